#include "data/model/taskjsoncache.h"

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
        m_entries.clear();
        m_format = format;
        m_depth = depth;
    }
}

qsizetype TaskJsonCache::prepare(const QList<TaskItem> &tasks, JsonWriter::Format format, int depth, qsizetype from, qsizetype count)
{
    reset(format, depth);
    if (m_entries.size() < tasks.size()) {
        m_entries.resize(tasks.size());
    }
    const qsizetype end = std::min(tasks.size(), from + std::max<qsizetype>(count, 0));
    JsonWriter fragment = JsonWriter::fragment(m_format, depth);
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i) {
        const TaskItem &task = tasks.at(i);
        Entry &entry = m_entries[i];
        if (!entry.bytes.isEmpty() && encodesIdentically(entry.task, task)) {
            continue;
        }
        try {
            task.write(fragment);
        } catch (const std::exception &) {
            // A value the file cannot hold: the save itself reports it.
            fragment = JsonWriter::fragment(m_format, depth);
            continue;
        }
        entry.bytes = fragment.takeFragment();
        entry.task = task;
    }
    return end;
}

void TaskJsonCache::write(JsonWriter &writer, const QList<TaskItem> &tasks)
{
    const int depth = writer.depth();
    reset(writer.format(), depth);
    // Updated in place: each entry always holds a task and its own encoding, so an encoding
    // error part-way leaves a cache that is still right for what it holds.
    m_entries.resize(tasks.size());
    JsonWriter fragment = JsonWriter::fragment(m_format, depth);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TaskItem &task = tasks.at(i);
        Entry &entry = m_entries[i];
        if (entry.bytes.isEmpty() || !encodesIdentically(entry.task, task)) {
            task.write(fragment);
            entry.bytes = fragment.takeFragment();
            entry.task = task;
        }
        writer.rawValue(entry.bytes);
    }
}
