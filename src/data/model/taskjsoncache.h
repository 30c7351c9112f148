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

private:
    void reset(JsonWriter::Format format, int depth);

    struct Entry
    {
        TaskItem task;
        QByteArray bytes;
    };

    QList<Entry> m_entries; // by position in the last list written
    JsonWriter::Format m_format = JsonWriter::Format::Indented;
    int m_depth = -1;
};
