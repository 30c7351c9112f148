/*
 * Decides whether a task belongs to one named list. The constructor turns the view text once into
 * a list kind, plus the start of the next day for "today" or the folder key for a folder, and
 * matches() tests each task against those. Trash and completion are checked before the list kind.
 */
#include "data/model/tasklistmatcher.h"

#include "data/model/plannercalendar.h"
#include "data/model/taskitem.h"
#include "data/core/text.h"

TaskListMatcher::TaskListMatcher(const QString &view, Instant reference, const PlannerCalendar &calendar)
{
    static const QString folderPrefix = QStringLiteral("folder:");
    if (view == QLatin1String("all")) {
        m_list = List::All;
    } else if (view == QLatin1String("today")) {
        m_list = List::Today;
        m_nextDay = calendar.startOfDay(reference, 1);
    } else if (view == QLatin1String("completed")) {
        m_list = List::Completed;
    } else if (view == QLatin1String("trash")) {
        m_list = List::Trash;
    } else if (view.startsWith(folderPrefix)) {
        m_list = List::Folder;
        m_folderKey = Text::key(view.mid(folderPrefix.size()));
    }
}

bool TaskListMatcher::matches(const TaskItem &task) const
{
    if (m_list == List::Trash) {
        return task.isTrashed();
    }
    // Every list but Trash drops trashed tasks, and every list but Completed drops completed ones.
    // A view the constructor did not recognise stays None and matches nothing.
    if (task.isTrashed()) {
        return false;
    }
    if (m_list == List::Completed) {
        return task.isCompleted();
    }
    if (task.isCompleted()) {
        return false;
    }
    switch (m_list) {
    case List::All:
        return true;
    case List::Today:
        // Everything due or begun on the reference day or earlier, overdue tasks without limit.
        return task.start && m_nextDay && *task.start < *m_nextDay;
    case List::Folder:
        return task.folderID && Text::key(*task.folderID) == m_folderKey;
    case List::Completed:
    case List::Trash:
    case List::None:
        break;
    }
    return false;
}
