#pragma once

#include "data/core/jsonwriter.h"
#include "data/model/taskitem.h"

#include <QByteArray>
#include <QList>

// Whether `a` certainly encodes exactly like `b`: the same text buffers (a QString never
// changes a shared buffer in place, so sharing one means the same content) and equal other
// fields. Cheaper than comparing text; a false "no" only costs a re-encode.
[[nodiscard]] bool encodesIdentically(const TaskItem &a, const TaskItem &b);

// The encoded form of each task of the last save, reused for the tasks that are still the
// same value. An edit changes one task or a few, while every save rewrites all of them:
// without this, encoding dominated the cost of an edit in a large workspace.
class TaskJsonCache
{
public:
    // Writes `tasks` as the elements of the array open in `writer`.
    void write(JsonWriter &writer, const QList<TaskItem> &tasks);
    // Encodes up to `count` tasks from `from` ahead of a write at `depth` open containers, so
    // the first save after launch costs what later ones do. Returns where to go on; equal to
    // tasks.size() when done. An entry that goes stale meanwhile is simply re-encoded.
    qsizetype prepare(const QList<TaskItem> &tasks, JsonWriter::Format format, int depth, qsizetype from, qsizetype count);
    // prepare() of every task, spread over up to `threads` threads.
    void prepareAll(const QList<TaskItem> &tasks, JsonWriter::Format format, int depth, qsizetype threads);

    // Before `tasks`, the list last written or prepared, is changed in place at `index`: the
    // cache lets go of its share of the list, so that change does not copy every task, and
    // re-encodes `index` when that same list comes back. Whoever calls this must not let the
    // list go and another take its place before the next write() or forgetReleased().
    void release(const QList<TaskItem> &tasks, qsizetype index);
    // Since release(), the list may have been replaced: nothing held is trusted any more.
    void forgetReleased();
    // Describes `tasks` from now on, as a write of them would, without encoding any: taken back
    // after release(), `tasks` being that list, so that a copy of the cache can serve a write of
    // a list made from them on another thread.
    void settle(const QList<TaskItem> &tasks);

    // The encoded bytes held, for measuring the cache against them.
    [[nodiscard]] qsizetype heldBytes() const;

private:
    void reset(JsonWriter::Format format, int depth);
    // Makes the entries describe `tasks`, dropping those whose task may differ.
    void adopt(const QList<TaskItem> &tasks);
    // Encodes the tasks in [from, end) not held yet into `bytes`, the entries' storage.
    void encode(const QList<TaskItem> &tasks, qsizetype from, qsizetype end, QByteArray *bytes) const;

    // By position: the encoding of m_basis's task there, or empty when not encoded. Only the
    // bytes are kept per task; the list they encode is held once, shared with the workspace.
    QList<QByteArray> m_bytes;
    QList<TaskItem> m_basis;
    // Set by release(): the list's storage and size, and the positions changed since.
    const TaskItem *m_releasedData = nullptr;
    qsizetype m_releasedSize = 0;
    QList<qsizetype> m_releasedChanges;
    bool m_released = false;
    JsonWriter::Format m_format = JsonWriter::Format::Indented;
    int m_depth = -1;
};
