/*
 * Turns the store's listed tasks into flat rows for the task pane and keeps them current.
 * buildRows queries the sorted visible tasks, groups them with TaskSections, adds sub-task rows
 * under expanded parents, counts live and completed sub-tasks in one pass over all tasks, and
 * hashes each task row's fingerprint in parallel. refresh runs on every store signal that can
 * change the list: when the only change since the build is one task replaced in place,
 * refreshReplacedTask updates or removes that task's rows alone; otherwise the rows are rebuilt
 * and RowChange::apply reports the differences, matching rows by kind and key. data() reads each
 * row's task pointer, and the time roles are worked out only when asked.
 */
#include "tasklistmodel.h"

#include "data/core/parallel.h"
#include "data/core/text.h"
#include "data/model/tasklistmatcher.h"
#include "data/store/store.h"
#include "data/store/taskqueries.h"
#include "shell/rowchange.h"
#include "tasksections.h"
#include "tasktimecolumn.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

const QString &displayTitle(const TaskItem &task)
{
    // A function-local static, so the reference returned by displayTitle outlives the call and
    // rowShape can keep a pointer to it.
    static const QString untitled = QStringLiteral("无标题任务");
    return task.title.isEmpty() ? untitled : task.title;
}

size_t hashInstant(const std::optional<Instant> &instant, size_t seed)
{
    // A presence flag is hashed first, so an absent value and a present one hash differently.
    return instant ? qHashMulti(seed, true, instant->secondsSinceReference()) : qHash(false, seed);
}

size_t hashText(const std::optional<QString> &text, size_t seed)
{
    return text ? qHashMulti(seed, true, *text) : qHash(false, seed);
}

// Every field a row can show, so an edit of any of them changes it.
size_t fingerprint(const TaskItem &task)
{
    size_t seed = qHashMulti(0, task.id, task.title, task.notes, task.priority, task.allDay, task.createdAt.secondsSinceReference(),
                             task.updatedAt.secondsSinceReference(), task.order);
    seed = hashText(task.folderID, seed);
    seed = hashText(task.parentID, seed);
    seed = hashInstant(task.start, seed);
    seed = hashInstant(task.end, seed);
    seed = hashInstant(task.completedAt, seed);
    return hashInstant(task.deletedAt, seed);
}

} // namespace

TaskListModel::TaskListModel(Store &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_lease(store)
    , m_selection(store.selection())
{
    (void)m_lease.renew();
    m_rows = buildRows();
    connect(&m_store, &Store::dataChanged, this, &TaskListModel::refresh);
    connect(&m_store, &Store::viewChanged, this, &TaskListModel::refresh);
    connect(&m_store, &Store::taskSortChanged, this, &TaskListModel::refresh);
    connect(&m_store, &Store::taskGroupingChanged, this, &TaskListModel::refresh);
    // A new reference date also renotifies the time roles; a selection change touches SelectedRole
    // alone, without a rebuild.
    connect(&m_store, &Store::dateReferenceChanged, this, &TaskListModel::onDateReferenceChanged);
    connect(&m_store, &Store::selectionChanged, this, &TaskListModel::onSelectionChanged);
}

int TaskListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and any with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row &row = m_rows.at(index.row());
    if (row.kind == Kind::Section) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.title;
        case Qt::AccessibleDescriptionRole:
        case CountRole:
            // Example: a section of 3 tasks gives the integer 3 for CountRole and the text "3" as
            // its accessible description.
            return role == CountRole ? QVariant(row.count) : QVariant(QString::number(row.count));
        case KindRole:
            return QVariant::fromValue(row.kind);
        case FirstSectionRole:
            return row.firstSection;
        default:
            return {};
        }
    }

    // Every non-section row gets its task from taskRow in buildRows.
    const TaskItem &task = *row.task;
    switch (role) {
    case Qt::DisplayRole:
        return displayTitle(task);
    case Qt::AccessibleTextRole:
        return displayTitle(task);
    case Qt::AccessibleDescriptionRole: {
        QStringList parts;
        // Built from the other roles through data() itself, so it reads what the row shows; the
        // time tooltip is always included, even when both other parts are empty.
        const QString notes = data(index, NotesLineRole).toString();
        if (!notes.isEmpty()) {
            parts.append(notes);
        }
        const QString progress = data(index, ProgressRole).toString();
        if (!progress.isEmpty()) {
            parts.append(progress);
        }
        parts.append(data(index, TimeToolTipRole).toString());
        return parts.join(QLatin1Char('\n'));
    }
    case KindRole:
        return QVariant::fromValue(row.kind);
    case TaskIDRole:
        return task.id;
    case TaskRole:
        return QVariant::fromValue(task);
    case NotesLineRole:
        return QString(task.notes).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case ProgressRole:
        // Example: 5 live sub-tasks of which 2 are completed give "2/5".
        return row.liveSubtasks > 0 ? QString::number(row.doneSubtasks) + QLatin1Char('/') + QString::number(row.liveSubtasks) : QString();
    case ExpandableRole:
        return row.kind == Kind::Task && row.liveSubtasks > 0;
    case ExpandedRole:
        return row.expanded;
    case SelectedRole:
        // With no selection no row is selected, not even one whose id is empty.
        return !m_selection.isEmpty() && task.id == m_selection;
    case CompletedRole:
        return task.isCompleted();
    case TrashedRole:
        return task.isTrashed();
    case PriorityRole:
        return task.priority;
    case AllDayRole:
        return task.allDay;
    case HasEndRole:
        return task.end.has_value();
    case TimeLabelsRole:
    case TimeValuesRole:
    case OverdueRole:
    case TimeToolTipRole: {
        // Worked out when asked, so only rows that are drawn pay for their dates.
        const TaskTimeColumn column(task, m_store.dateReference(), m_store.now(), m_store.calendar());
        if (role == OverdueRole) {
            return column.isOverdue();
        }
        if (role == TimeToolTipRole) {
            return column.toolTip();
        }
        QStringList texts;
        for (const TaskTimeLine &line : column.lines()) {
            texts.append(role == TimeLabelsRole ? line.label : line.value);
        }
        return texts;
    }
    default:
        return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return Qt::NoItemFlags;
    }
    // Headers can be neither selected nor dragged.
    if (m_rows.at(index.row()).kind == Kind::Section) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

std::optional<TaskListModel::RowShape> TaskListModel::rowShape(int row) const
{
    if (row < 0 || row >= m_rows.size()) {
        return std::nullopt;
    }
    const Row &entry = m_rows.at(row);
    RowShape shape;
    shape.kind = entry.kind;
    if (entry.kind == Kind::Section) {
        shape.firstSection = entry.firstSection;
        // titleRef points into m_rows or at the static placeholder, so it is valid only until the
        // rows change.
        shape.titleRef = &entry.title;
        return shape;
    }
    const TaskItem &task = *entry.task;
    shape.task = &task;
    shape.titleRef = &displayTitle(task);
    // The notes line only turns line breaks into spaces, so it is empty exactly when the notes are.
    shape.secondLine = !task.notes.isEmpty() || entry.liveSubtasks > 0;
    shape.allDay = task.allDay;
    shape.expandable = entry.kind == Kind::Task && entry.liveSubtasks > 0;
    shape.hasEnd = task.end.has_value();
    return shape;
}

QStringList TaskListModel::taskRowTitles() const
{
    QStringList titles;
    // Reserves for every row, section headers included, as an upper bound.
    titles.reserve(m_rows.size());
    for (const Row &row : m_rows) {
        if (row.kind != Kind::Section) {
            titles.append(displayTitle(*row.task));
        }
    }
    return titles;
}

void TaskListModel::setFilterPriority(int priority)
{
    // Example: −5 → −1, 7 → 3, 2 → 2. The rows are refreshed before the signal, so its listeners
    // see the filtered list.
    const int value = priority < 0 ? -1 : qMin(priority, 3);
    if (value == m_filterPriority) {
        return;
    }
    m_filterPriority = value;
    refresh();
    Q_EMIT filterPriorityChanged();
}

void TaskListModel::toggleExpanded(const QString &taskID)
{
    // QSet::remove returns false when the id was absent, so the id is inserted instead; a refresh
    // follows even for a task with no sub-tasks.
    if (!m_expanded.remove(taskID)) {
        m_expanded.insert(taskID);
    }
    refresh();
}

QStringList TaskListModel::sectionTitles() const
{
    QStringList titles;
    for (const Row &row : m_rows) {
        if (row.kind == Kind::Section) {
            titles.append(row.title);
        }
    }
    return titles;
}

QList<TaskItem> TaskListModel::sectionTasks(const QString &taskID) const
{
    QList<TaskItem> section;
    bool found = false;
    for (const Row &row : m_rows) {
        // Collects the top-level tasks of each section in turn, restarting at every header and
        // stopping at the next header once the task has been seen; a task shown only as a sub-task
        // never sets found.
        if (row.kind == Kind::Section) {
            if (found) {
                break;
            }
            section.clear();
        } else if (row.kind == Kind::Task) {
            section.append(*row.task);
            found = found || row.key == taskID;
        }
    }
    return found ? section : QList<TaskItem>();
}

int TaskListModel::rowOf(const QString &taskID) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The first match wins, whether it is a top-level or a sub-task row.
        if (m_rows.at(i).kind != Kind::Section && m_rows.at(i).key == taskID) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TaskListModel::refresh()
{
    // Readers of the rows inside the notices below (views, the accessibility bridge, proxies)
    // read what the rows showed: storage the store let go since is held until they are sent,
    // and a task replaced in place is read from a copy of its old value.
    const QList<TaskItem> previous = m_lease.renew();
    // The fast path is tried only when renewing the lease gave nothing back, so the storage the
    // rows point into is unchanged.
    const TaskItem *replaced = previous.isEmpty() ? replacedSinceBuild() : nullptr;
    std::optional<TaskItem> before;
    if (replaced) {
        // `before` lives until refresh returns, which covers the notices of both the fast path and
        // RowChange::apply.
        before = m_store.lastReplacement()->before;
        if (refreshReplacedTask(*before)) {
            Q_EMIT refreshed();
            return;
        }
        // The slot now holds the new value; rows pointing at it are moved to the copy so the
        // notices read the old task.
        for (Row &row : m_rows) {
            if (row.task == replaced) {
                row.task = &*before;
            }
        }
    }
    const QList<Row> rows = buildRows();
    m_refreshing = true;
    // Identity is kind and key, so a renamed section is removed and inserted; Row::operator== then
    // decides which kept rows changed.
    RowChange::apply(*this, m_rows, rows, [](const Row &a, const Row &b) { return a.kind == b.kind && a.key == b.key; });
    m_refreshing = false;
    Q_EMIT refreshed();
}

QList<TaskListModel::Row> TaskListModel::buildRows()
{
    const std::optional<qint64> filter = priorityFilter();
    // Recorded for replacedSinceBuild and for judging later whether timed sections still hold.
    m_builtVersion = m_store.dataVersion();
    m_builtNow = m_store.now();
    m_visible = m_store.queryTaskPointers(m_store.taskSort(), filter, m_store.dateReference());
    const QList<TaskPointerSection> sections = TaskSections::build(m_store, m_visible, m_builtNow);

    // Live sub-task counts of every parent from one pass.
    struct Progress
    {
        qsizetype live = 0;
        qsizetype done = 0;
    };
    QHash<QString, Progress> progress;
    // Counts every task in the store, listed or not; trashed sub-tasks are left out, completed
    // ones count as live and done.
    for (const TaskItem &task : m_store.data().tasks) {
        if (task.parentID && !task.isTrashed()) {
            Progress &entry = progress[Text::key(*task.parentID)];
            ++entry.live;
            if (task.isCompleted()) {
                ++entry.done;
            }
        }
    }
    auto taskRow = [&progress](Kind kind, const TaskItem &task) {
        Row row;
        row.kind = kind;
        row.key = task.id;
        row.task = &task;
        // Skips the lookup when no task has a parent.
        if (!progress.isEmpty()) {
            const auto found = progress.constFind(Text::key(task.id));
            if (found != progress.constEnd()) {
                row.liveSubtasks = found->live;
                row.doneSubtasks = found->done;
            }
        }
        return row;
    };

    QList<Row> rows;
    rows.reserve(m_visible.size() + sections.size());
    for (const TaskPointerSection &section : sections) {
        Row header;
        header.kind = Kind::Section;
        header.key = section.title;
        header.title = section.title;
        header.count = section.tasks.size();
        // True only for the first header appended.
        header.firstSection = rows.isEmpty();
        rows.append(header);
        for (const TaskItem *task : section.tasks) {
            Row row = taskRow(Kind::Task, *task);
            row.expanded = m_expanded.contains(task->id);
            // An expanded id with no live sub-tasks shows nothing extra; sub-task rows are never
            // expanded themselves.
            const bool showSubtasks = row.expanded && row.liveSubtasks > 0;
            rows.append(std::move(row));
            if (showSubtasks) {
                for (const TaskItem *subtask : m_store.subtaskPointers(task->id)) {
                    rows.append(taskRow(Kind::Subtask, *subtask));
                }
            }
        }
    }
    // Hashing the texts of every row is much of a long list's build: on several threads.
    static constexpr qsizetype kRowsPerPiece = 8192;
    Row *const data = rows.data();
    const qsizetype size = rows.size();
    // Example: 20,000 rows give 3 pieces: 0–8191, 8192–16383 and 16384–19999. Each piece writes
    // only its own rows.
    const qsizetype pieces = (size + kRowsPerPiece - 1) / kRowsPerPiece;
    Parallel::forEach(pieces, Parallel::threadsFor(size, kRowsPerPiece), [data, size](qsizetype piece) {
        for (qsizetype i = piece * kRowsPerPiece; i < std::min(size, (piece + 1) * kRowsPerPiece); ++i) {
            // Header rows have no task and keep fingerprint 0.
            if (data[i].task) {
                data[i].fingerprint = fingerprint(*data[i].task);
            }
        }
    });
    return rows;
}

std::optional<qint64> TaskListModel::priorityFilter() const
{
    return m_filterPriority < 0 ? std::nullopt : std::optional<qint64>(m_filterPriority);
}

bool TaskListModel::isListed(const TaskItem &task) const
{
    return TaskQueries::isListed(task, TaskListMatcher(m_store.view(), m_store.dateReference(), m_store.calendar()), priorityFilter());
}

const TaskItem *TaskListModel::replacedSinceBuild() const
{
    const std::optional<Store::TaskReplacement> &replaced = m_store.lastReplacement();
    // Exactly one version step since the build means the replacement was the store's only change.
    if (!replaced || m_store.dataVersion() != m_builtVersion + 1) {
        return nullptr;
    }
    // Same address the rows hold, since the storage was not replaced.
    return &m_store.data().tasks.at(replaced->index);
}

bool TaskListModel::refreshReplacedTask(const TaskItem &before)
{
    const TaskItem &task = m_store.data().tasks.at(m_store.lastReplacement()->index);
    // A different task now in the slot needs the full refresh.
    if (!Text::equivalent(task.id, before.id)) {
        return false;
    }
    const Instant now = m_store.now();
    // Time may have moved a timed task into another section since the build.
    if (!TaskSections::sameSectionsAt(m_store, m_visible, m_builtNow, now)) {
        return false;
    }
    // Everything that places a task (list, order, section, parent, its parent's progress) is as
    // it was: at most the texts of its row changed.
    const bool samePlace = task.start == before.start && task.end == before.end && task.allDay == before.allDay
                           && task.completedAt == before.completedAt && task.deletedAt == before.deletedAt
                           && task.folderID == before.folderID && task.parentID == before.parentID && task.priority == before.priority
                           && (task.order == before.order || (std::isnan(task.order) && std::isnan(before.order)))
                           && (m_store.taskSort() != TaskList::Sort::Title || task.title == before.title);
    // samePlace counts two NaN orders as equal because NaN compares unequal to itself; the title
    // matters only when the list is sorted by it.
    qsizetype row = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // With samePlace every row showing the task is updated; otherwise the first one is taken
        // for removal.
        if (m_rows.at(i).task != &task) {
            continue;
        }
        if (!samePlace) {
            row = i;
            break;
        }
        // The new fingerprint keeps a later full refresh from reporting this row again.
        m_rows[i].fingerprint = fingerprint(task);
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed);
    }
    if (samePlace) {
        // Rebased so the next lone replacement can take this path too.
        m_builtVersion = m_store.dataVersion();
        m_builtNow = now;
        return true;
    }

    // The task left the list (completed, reopened out of the completed list, trashed). A
    // sub-task or a parent changes other rows too: progress, or which tasks stand alone.
    if (row < 0 || m_rows.at(row).kind != Kind::Task || isListed(task) || !m_store.lastReplacementIsLone()) {
        return false;
    }
    // Walks back to the header of the row's section.
    qsizetype header = row - 1;
    while (header >= 0 && m_rows.at(header).kind != Kind::Section) {
        --header;
    }
    if (header < 0) {
        return false;
    }
    // Sections are ordered by their first task (where it comes, or its date): without it, the
    // section may move.
    if (header == row - 1 && m_rows.at(header).count > 1) {
        return false;
    }
    // The removed row reads the old task while the removal notices are sent.
    m_visible.removeOne(&task);
    m_rows[row].task = &before;
    m_refreshing = true;
    if (m_rows.at(header).count == 1) {
        const bool wasFirst = m_rows.at(header).firstSection;
        // Header and task row go as one range.
        beginRemoveRows(QModelIndex(), static_cast<int>(header), static_cast<int>(row));
        m_rows.remove(header, row - header + 1);
        endRemoveRows();
        // The header that moves up into the first slot takes over the flag, as a rebuild would set
        // it.
        if (wasFirst && header < m_rows.size()) {
            m_rows[header].firstSection = true;
            Q_EMIT dataChanged(index(static_cast<int>(header)), index(static_cast<int>(header)));
        }
    } else {
        beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
        m_rows.remove(row);
        endRemoveRows();
        // A header's count is not part of identity, so it changes in place with dataChanged.
        --m_rows[header].count;
        Q_EMIT dataChanged(index(static_cast<int>(header)), index(static_cast<int>(header)));
    }
    m_refreshing = false;
    // Rebased as on the in-place path.
    m_builtVersion = m_store.dataVersion();
    m_builtNow = now;
    return true;
}

void TaskListModel::onSelectionChanged()
{
    const QString before = m_selection;
    m_selection = m_store.selection();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        // Only rows of the old and new selected ids change, sub-task rows included.
        if (row.kind != Kind::Section && (row.key == before || row.key == m_selection)) {
            const QModelIndex changed = index(static_cast<int>(i));
            Q_EMIT dataChanged(changed, changed, { SelectedRole });
        }
    }
}

void TaskListModel::onDateReferenceChanged()
{
    refresh();
    // Time texts and overdue colours follow the reference date even where no row changed.
    if (!m_rows.isEmpty()) {
        // Header rows are in the range too; they return nothing for these roles.
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), { TimeValuesRole, OverdueRole, TimeToolTipRole });
    }
}
