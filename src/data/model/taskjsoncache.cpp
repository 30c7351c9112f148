#include "data/model/taskjsoncache.h"

#include "data/core/parallel.h"

#include <algorithm>

namespace {
bool sameBuffer(const QString &a, const QString &b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

bool sameBuffer(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || sameBuffer(*a, *b));
}

} // namespace

bool encodesIdentically(const TaskItem &a, const TaskItem &b)
{
    const auto sameInstant = [](const std::optional<Instant> &x, const std::optional<Instant> &y) {
        return x.has_value() == y.has_value() && (!x || x->secondsSinceReference() == y->secondsSinceReference());
    };
    return sameBuffer(a.id, b.id) && sameBuffer(a.title, b.title) && sameBuffer(a.notes, b.notes) && sameBuffer(a.folderID, b.folderID)
        && sameBuffer(a.parentID, b.parentID) && a.priority == b.priority && sameInstant(a.start, b.start) && sameInstant(a.end, b.end) && a.allDay == b.allDay
        && sameInstant(a.completedAt, b.completedAt) && sameInstant(a.deletedAt, b.deletedAt)
        && a.createdAt.secondsSinceReference() == b.createdAt.secondsSinceReference()
        && a.updatedAt.secondsSinceReference() == b.updatedAt.secondsSinceReference() && a.order == b.order;
}

void TaskJsonCache::reset(JsonWriter::Format format, int depth)
{
    if (m_format != format || m_depth != depth) {
        m_bytes.clear();
        m_format = format;
        m_depth = depth;
    }
}

void TaskJsonCache::adopt(const QList<TaskItem> &tasks)
{
    if (m_released) {
        // The released list comes back with only the recorded positions changed; anything else
        // cannot be told apart from it, so nothing held is used.
        if (tasks.constData() == m_releasedData && tasks.size() == m_releasedSize) {
            for (const qsizetype index : std::as_const(m_releasedChanges)) {
                if (index < m_bytes.size()) {
                    m_bytes[index].clear();
                }
            }
        } else {
            m_bytes.clear();
        }
        m_released = false;
        m_releasedData = nullptr;
        m_releasedChanges.clear();
    } else if (m_basis.constData() != tasks.constData() || m_basis.size() != tasks.size()) {
        // m_basis keeps its texts alive, so equal buffers mean equal texts.
        const qsizetype common = std::min({ m_basis.size(), tasks.size(), m_bytes.size() });
        for (qsizetype i = 0; i < common; ++i) {
            if (!m_bytes.at(i).isEmpty() && !encodesIdentically(m_basis.at(i), tasks.at(i))) {
                m_bytes[i].clear();
            }
        }
        for (qsizetype i = common; i < m_bytes.size(); ++i) {
            m_bytes[i].clear();
        }
    }
    m_basis = tasks;
    m_bytes.resize(tasks.size());
}

void TaskJsonCache::release(const QList<TaskItem> &tasks, qsizetype index)
{
    if (m_released) {
        if (tasks.constData() == m_releasedData && tasks.size() == m_releasedSize) {
            m_releasedChanges.append(index);
        } else {
            forgetReleased();
        }
        return;
    }
    if (m_basis.constData() != tasks.constData() || m_basis.size() != tasks.size()) {
        return; // not shared: the change leaves m_basis as it is, and adopt() compares
    }
    m_basis = QList<TaskItem>();
    if (!tasks.isDetached()) {
        // Shared elsewhere too (a merge running on another thread): the change copies the list
        // whatever this does, and a copy is a list that a released cache cannot use.
        m_basis = tasks;
        return;
    }
    m_released = true;
    m_releasedData = tasks.constData();
    m_releasedSize = tasks.size();
    m_releasedChanges = { index };
}

void TaskJsonCache::forgetReleased()
{
    if (m_released) {
        m_bytes.clear();
        m_released = false;
        m_releasedData = nullptr;
        m_releasedChanges.clear();
    }
}

void TaskJsonCache::settle(const QList<TaskItem> &tasks)
{
    adopt(tasks);
}

qsizetype TaskJsonCache::heldBytes() const
{
    qsizetype total = 0;
    for (const QByteArray &bytes : m_bytes) {
        total += bytes.size();
    }
    return total;
}

qsizetype TaskJsonCache::prepare(const QList<TaskItem> &tasks, JsonWriter::Format format, int depth, qsizetype from, qsizetype count)
{
    reset(format, depth);
    adopt(tasks);
    const qsizetype end = std::min(tasks.size(), from + std::max<qsizetype>(count, 0));
    encode(tasks, std::max<qsizetype>(from, 0), end, m_bytes.data());
    return end;
}

void TaskJsonCache::prepareAll(const QList<TaskItem> &tasks, JsonWriter::Format format, int depth, qsizetype threads)
{
    static constexpr qsizetype kRun = 1000;
    reset(format, depth);
    adopt(tasks);
    // Each run writes only its own entries, through storage that no longer changes.
    QByteArray *bytes = m_bytes.data();
    const qsizetype runs = (tasks.size() + kRun - 1) / kRun;
    Parallel::forEach(runs, threads, [this, &tasks, bytes](qsizetype run) { encode(tasks, run * kRun, std::min(tasks.size(), (run + 1) * kRun), bytes); });
}

void TaskJsonCache::encode(const QList<TaskItem> &tasks, qsizetype from, qsizetype end, QByteArray *bytes) const
{
    JsonWriter fragment = JsonWriter::fragment(m_format, m_depth);
    for (qsizetype i = from; i < end; ++i) {
        if (!bytes[i].isEmpty()) {
            continue;
        }
        try {
            tasks.at(i).write(fragment);
        } catch (const std::exception &) {
            // A value the file cannot hold: the save itself reports it.
            fragment = JsonWriter::fragment(m_format, m_depth);
            continue;
        }
        bytes[i] = fragment.takeFragment();
    }
}

void TaskJsonCache::write(JsonWriter &writer, const QList<TaskItem> &tasks)
{
    const int depth = writer.depth();
    reset(writer.format(), depth);
    // Each entry holds its task's encoding or nothing, so an encoding error part-way leaves a
    // cache that is still right for what it holds.
    adopt(tasks);
    JsonWriter fragment = JsonWriter::fragment(m_format, depth);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (m_bytes.at(i).isEmpty()) {
            tasks.at(i).write(fragment);
            m_bytes[i] = fragment.takeFragment();
        }
        writer.rawValue(m_bytes.at(i));
    }
}
