#pragma once

#include "data/model/workspace.h"

#include <QList>

#include <optional>

// The undo steps, oldest first: for each, the workspace before it and the edit sequence mark.
// A step that changed a few tasks keeps just those tasks as they were, relative to the state
// after it (the next step's state, or the current workspace for the newest): a whole copy of
// a 100,000-task list per step made memory grow by tens of megabytes with every edit.
class UndoHistory
{
public:
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    // The sequence mark of the oldest step; the history must not be empty.
    [[nodiscard]] qint64 oldestMark() const { return m_entries.first().mark; }

    // Appends the step that went from `before` to `after`, now the current workspace, and
    // drops the oldest steps beyond `limit`. `changed`: the task positions below the smaller
    // count where they may differ; found by comparing when not given. Tasks added at the end
    // are not kept: undo cuts them off.
    void push(const Workspace &before, const Workspace &after, qint64 mark, qsizetype limit, const QList<qsizetype> *changed = nullptr);
    // The same for an edit that put a new task at `index` of the current workspace: `old` was there.
    void pushTask(const Workspace &after, qsizetype index, const TaskItem &old, qint64 mark, qsizetype limit);
    // The current workspace went from `from` to `to` without a step of its own (an edit
    // without undo, a replayed edit, a merged sync): the newest step now leads to `to`.
    void follow(const Workspace &from, const Workspace &to, const QList<qsizetype> *changed = nullptr);
    // The same when the task at `index` of the current workspace was replaced; `old` was there.
    void followTask(qsizetype index, const TaskItem &old);

    // The workspace before the newest step, given the current one; the history must not be empty.
    [[nodiscard]] Workspace last(const Workspace &current) const;
    [[nodiscard]] qint64 lastMark() const { return m_entries.last().mark; }
    void removeLast() { m_entries.removeLast(); }
    void clear() { m_entries.clear(); }
    // Every step's workspace, oldest first.
    [[nodiscard]] QList<Workspace> workspaces(const Workspace &current) const;

    // The positions where two task lists of the same count may differ: all but those holding
    // the very same value (the same text buffers, or exactly equal fields).
    [[nodiscard]] static QList<qsizetype> changedPositions(const QList<TaskItem> &a, const QList<TaskItem> &b);

private:
    struct Entry
    {
        qint64 mark = 0;
        // The whole workspace before the step, or its version, folders and the tasks at
        // `positions` with every other task as in the state after it, up to `count` tasks.
        std::optional<Workspace> whole;
        qsizetype count = -1;
        qint64 version = Workspace::kCurrentVersion;
        QList<TaskFolder> folders;
        QList<qsizetype> positions;
        QList<TaskItem> tasks;
    };

    [[nodiscard]] static Workspace apply(const Entry &entry, const Workspace &after);
    void append(Entry entry, qsizetype limit);

    QList<Entry> m_entries;
};
