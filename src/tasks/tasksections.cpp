/*
 * Groups tasks into titled sections for the task pane and gives the pane's title and subtitle.
 * build() makes one GroupContext per pass, asks it for each task's title, and appends tasks to
 * sections in first-seen order, with a hash from title to section index. Under date grouping the
 * sections are then stable-sorted by a fixed rank of titles and, within a rank, by the first
 * task's date. The completed and trash views put every task under one title whatever the grouping.
 * sameSectionsAt tells whether the passing of time between two instants could move a timed task
 * between date sections.
 */
#include "tasksections.h"

#include "data/core/text.h"
#include "data/store/store.h"
#include "shell/dateformat.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString kOverdue = QStringLiteral("已过期");
const QString kToday = QStringLiteral("今天");
const QString kTomorrow = QStringLiteral("明天");
const QString kUnscheduled = QStringLiteral("未设置时间");
const QString kInvalidDate = QStringLiteral("日期无效");
const QString kNoFolder = QStringLiteral("无文件夹");
const QString kFolderPrefix = QStringLiteral("folder:");

// When a timed task falls due; none for all-day and unscheduled tasks.
std::optional<Instant> timedDue(const TaskItem &task)
{
    if (task.allDay || !task.start) {
        return std::nullopt;
    }
    return task.end.value_or(*task.start);
}

// What grouping one pass needs, worked out once: day boundaries instead of a calendar
// conversion per task, folder names by id, and one formatted title per day.
class GroupContext
{
public:
    // Day boundaries are optional and may be missing. Folder names are only gathered for folder
    // grouping, keyed through Text::key exactly as title() looks them up.
    GroupContext(const Store &store, Instant now)
        : m_view(store.view())
        , m_grouping(store.taskGrouping())
        , m_reference(store.dateReference())
        , m_now(now)
        , m_calendar(store.calendar())
        , m_todayStart(m_calendar.startOfDay(m_reference, 0))
        , m_tomorrowStart(m_calendar.startOfDay(m_reference, 1))
        , m_dayAfterStart(m_calendar.startOfDay(m_reference, 2))
    {
        if (m_grouping == TaskList::Grouping::Folder) {
            for (const TaskFolder &folder : store.data().folders) {
                m_folderNames.insert(Text::key(folder.id), folder.name);
            }
        }
    }

    [[nodiscard]] bool isDateGrouping() const { return m_grouping == TaskList::Grouping::Date; }

    // The view is checked before the grouping, so the completed and trash views always yield one
    // section.
    QString title(const TaskItem &task)
    {
        if (m_view == QLatin1String("completed")) {
            return QStringLiteral("完成记录");
        }
        if (m_view == QLatin1String("trash")) {
            return QStringLiteral("已删除任务 · 可恢复");
        }
        switch (m_grouping) {
        case TaskList::Grouping::Priority:
            return TaskSections::priorityTitle(task.priority);
        case TaskList::Grouping::Folder: {
            // A task without a folder and a task whose folder id is unknown both land in the
            // no-folder section.
            if (!task.folderID) {
                return kNoFolder;
            }
            const auto name = m_folderNames.constFind(Text::key(*task.folderID));
            return name == m_folderNames.constEnd() ? kNoFolder : *name;
        }
        case TaskList::Grouping::None:
            return QStringLiteral("所有任务");
        case TaskList::Grouping::Date:
            break;
        }
        return dateTitle(task);
    }

private:
    QString dateTitle(const TaskItem &task)
    {
        // Overdue is checked first, so a timed task due at 9:00 today is filed as overdue at 10:00
        // rather than under today.
        if (isOverdue(task)) {
            return kOverdue;
        }
        if (!task.start) {
            return kUnscheduled;
        }
        const Instant key = task.end.value_or(*task.start);
        // Today is the half-open range [todayStart, tomorrowStart). Because the key is the end
        // when set, a task running from yesterday into today counts as today. If a boundary is
        // missing, the task falls through to a per-day title.
        if (m_todayStart && m_tomorrowStart && key >= *m_todayStart && key < *m_tomorrowStart) {
            return kToday;
        }
        if (m_tomorrowStart && m_dayAfterStart && key >= *m_tomorrowStart && key < *m_dayAfterStart) {
            return kTomorrow;
        }
        const auto day = m_calendar.dayOf(key);
        if (!day) {
            // A damaged date (1e300 from a broken file) has no day to name.
            return kInvalidDate;
        }
        // Each calendar day is formatted once per pass, however many tasks share it.
        auto cached = m_dayTitles.constFind(*day);
        if (cached == m_dayTitles.constEnd()) {
            cached = m_dayTitles.insert(*day, formatDate(key, QStringLiteral("yyyy年M月d日"), m_calendar));
        }
        return *cached;
    }

    // All-day tasks are judged by day against the reference date, timed ones against now.
    [[nodiscard]] bool isOverdue(const TaskItem &task) const
    {
        // Completed and unscheduled tasks are never overdue.
        if (!task.start || task.isCompleted()) {
            return false;
        }
        if (const std::optional<Instant> due = timedDue(task)) {
            // Strictly before now: a task due exactly at now is not yet overdue.
            return *due < m_now;
        }
        if (m_todayStart) {
            // All-day tasks are overdue once their end (or start) precedes the start of the
            // reference day. Without that boundary, the decision is left to the task's own check.
            return task.end.value_or(*task.start) < *m_todayStart;
        }
        return task.isOverdue(m_reference, m_calendar);
    }

    QString m_view;
    TaskList::Grouping m_grouping;
    Instant m_reference;
    Instant m_now;
    PlannerCalendar m_calendar;
    std::optional<Instant> m_todayStart;
    std::optional<Instant> m_tomorrowStart;
    std::optional<Instant> m_dayAfterStart;
    QHash<QString, QString> m_folderNames;
    QHash<QDate, QString> m_dayTitles;
};

} // namespace

QString TaskSections::priorityTitle(qint64 priority)
{
    // Out-of-range priorities are clamped: -2 gives the default title and 7 gives the same title
    // as 3.
    switch (std::clamp<qint64>(priority, 0, 3)) {
    case 1:
        return QStringLiteral("低优先级");
    case 2:
        return QStringLiteral("中优先级");
    case 3:
        return QStringLiteral("高优先级");
    default:
        return QStringLiteral("无优先级");
    }
}

QString TaskSections::paneTitle(const Store &store)
{
    const QString &view = store.view();
    if (view == QLatin1String("today")) {
        return QStringLiteral("今天");
    }
    if (view == QLatin1String("completed")) {
        return QStringLiteral("已完成");
    }
    if (view == QLatin1String("trash")) {
        return QStringLiteral("垃圾桶");
    }
    // The folder id is the text after the prefix; a folder the store no longer knows shows the
    // no-folder title.
    if (view.startsWith(kFolderPrefix)) {
        const auto folder = store.folder(view.mid(kFolderPrefix.size()));
        return folder ? folder->name : kNoFolder;
    }
    return QStringLiteral("全部任务");
}

QString TaskSections::paneSubtitle(const Store &store, qsizetype visibleCount)
{
    const QString &view = store.view();
    if (view == QLatin1String("today")) {
        // The today view shows the reference date instead of a count.
        return formatDate(store.dateReference(), QStringLiteral("M月d日 · EEEE"), store.calendar());
    }
    QString kind = QStringLiteral("待办任务");
    if (view == QLatin1String("completed")) {
        kind = QStringLiteral("已完成");
    } else if (view == QLatin1String("trash")) {
        kind = QStringLiteral("可恢复的任务");
    }
    return QString::number(visibleCount) + QStringLiteral(" 项") + kind;
}

// Only four titles have their own ranks. Every other title, including per-day titles and the
// invalid-date title, gets 3, so these sort between tomorrow and unscheduled.
int TaskSections::dateGroupRank(const QString &title)
{
    if (title == kOverdue) {
        return 0;
    }
    if (title == kToday) {
        return 1;
    }
    if (title == kTomorrow) {
        return 2;
    }
    if (title == kUnscheduled) {
        return 4;
    }
    return 3;
}

// Ties in rank fall back to the first date, so dated days come out in chronological order.
bool TaskSections::sectionOrder(const QString &a, Instant aFirstDate, const QString &b, Instant bFirstDate)
{
    const int rankA = dateGroupRank(a);
    const int rankB = dateGroupRank(b);
    if (rankA != rankB) {
        return rankA < rankB;
    }
    return aFirstDate < bFirstDate;
}

// A whole context is built per call, folder names included; build() shares one context across many
// tasks.
QString TaskSections::groupTitle(const Store &store, const TaskItem &task, Instant now)
{
    GroupContext context(store, now);
    return context.title(task);
}

// The pointers point into `tasks` and are used only within this call; each task is then copied
// back out into the returned sections.
QList<TaskSection> TaskSections::build(const Store &store, const QList<TaskItem> &tasks, Instant now)
{
    QList<const TaskItem *> pointers;
    pointers.reserve(tasks.size());
    for (const TaskItem &task : tasks) {
        pointers.append(&task);
    }
    QList<TaskSection> sections;
    for (const TaskPointerSection &section : build(store, pointers, now)) {
        TaskSection copy { section.title, {} };
        copy.tasks.reserve(section.tasks.size());
        for (const TaskItem *task : section.tasks) {
            copy.tasks.append(*task);
        }
        sections.append(copy);
    }
    return sections;
}

bool TaskSections::sameSectionsAt(const Store &store, const QList<const TaskItem *> &tasks, Instant then, Instant now)
{
    // Only date grouping depends on the clock; the other groupings never change with time.
    if (store.taskGrouping() != TaskList::Grouping::Date) {
        return true;
    }
    // False once any timed task is due within [then, now). For example, with then 9:59, now 10:01
    // and a task due at 10:00, that task has moved into the overdue section. Only timed due times
    // are checked here.
    return std::none_of(tasks.cbegin(), tasks.cend(), [then, now](const TaskItem *task) {
        const std::optional<Instant> due = timedDue(*task);
        return due && !(*due < then) && *due < now;
    });
}

QList<TaskPointerSection> TaskSections::build(const Store &store, const QList<const TaskItem *> &tasks, Instant now)
{
    GroupContext context(store, now);
    QList<TaskPointerSection> sections;
    QHash<QString, qsizetype> sectionOf;
    for (const TaskItem *task : tasks) {
        const QString title = context.title(*task);
        auto found = sectionOf.constFind(title);
        // A section is created only together with its first task, so no section is ever empty and
        // constFirst() below is always valid.
        if (found == sectionOf.constEnd()) {
            found = sectionOf.insert(title, sections.size());
            sections.append(TaskPointerSection { title, {} });
        }
        sections[*found].tasks.append(task);
    }
    if (context.isDateGrouping()) {
        // A section whose first task has no date sorts as if dated in the distant future.
        const Instant distantFuture = Instant::fromSecondsSinceReference(std::numeric_limits<double>::max());
        auto firstDate = [distantFuture](const TaskPointerSection &section) {
            const TaskItem &first = *section.tasks.constFirst();
            return first.end ? *first.end : first.start.value_or(distantFuture);
        };
        // A stable sort keeps first-seen order for sections that compare equal.
        std::stable_sort(sections.begin(), sections.end(), [&firstDate](const TaskPointerSection &a, const TaskPointerSection &b) {
            return TaskSections::sectionOrder(a.title, firstDate(a), b.title, firstDate(b));
        });
    }
    return sections;
}
