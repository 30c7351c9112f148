#pragma once

#include "data/model/taskitem.h"
#include "data/store/tasklistlease.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class Store;

// The task pane's list as one flat model: a header row per section, then its task rows, each
// expanded parent followed by its live sub-tasks. A refresh replaces only the rows between
// the unchanged head and tail and updates the rest in place, so a view over it keeps its
// scroll position and hover through an edit. Rows are identified by task id.
// Rows point into the store's task list, kept alive by a lease: until its own refresh has sent
// its notices, every row gives what it showed when built, whatever the store did meanwhile.
class TaskListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind {
        Section,
        Task,
        Subtask,
    };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        TaskIDRole,
        // The whole TaskItem.
        TaskRole,
        // Section rows: the number of tasks, sub-task rows left out.
        CountRole,
        // Section rows: whether it is the list's first section.
        FirstSectionRole,
        // The notes on one line; empty without notes.
        NotesLineRole,
        // "done/total" of the live sub-tasks; empty without any.
        ProgressRole,
        // Task rows with live sub-tasks show the chevron; sub-task rows never do.
        ExpandableRole,
        ExpandedRole,
        SelectedRole,
        CompletedRole,
        TrashedRole,
        PriorityRole,
        TimeLabelsRole,
        TimeValuesRole,
        OverdueRole,
        TimeToolTipRole,
        AllDayRole,
        // Whether the task has an end: its time column has two lines.
        HasEndRole,
    };

    explicit TaskListModel(Store &store, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What a row's height depends on, read without a QVariant per role: laying out 100,000 rows
    // asks for each of them. The same values data() gives for those roles.
    struct RowShape
    {
        Kind kind = Kind::Section;
        bool firstSection = false;
        // Qt::DisplayRole: the model's own text where it has one (not copied for each of
        // 100,000 rows), else `title`.
        const QString *titleRef = nullptr;
        QString title;
        // A task row's task, in the store's list as of the last refresh.
        const TaskItem *task = nullptr;
        [[nodiscard]] const QString &text() const { return titleRef ? *titleRef : title; }
        // A notes or progress line under the title.
        bool secondLine = false;
        bool allDay = false;
        bool expandable = false;
        bool hasEnd = false;
    };
    // Empty for a row that does not exist.
    [[nodiscard]] std::optional<RowShape> rowShape(int row) const;
    // Qt::DisplayRole of every task and sub-task row, in row order.
    [[nodiscard]] QStringList taskRowTitles() const;

    // -1 for every priority, 0…3 for one.
    [[nodiscard]] int filterPriority() const { return m_filterPriority; }
    void setFilterPriority(int priority);
    [[nodiscard]] const QSet<QString> &expanded() const { return m_expanded; }
    void toggleExpanded(const QString &taskID);

    // The listed top-level tasks, sorted, before sectioning, as of the last refresh: valid until
    // the next refresh.
    [[nodiscard]] const QList<const TaskItem *> &visibleTasks() const { return m_visible; }
    [[nodiscard]] QStringList sectionTitles() const;
    // The top-level tasks of the section that lists the task at the top level, in list order;
    // empty when it is not listed there.
    [[nodiscard]] QList<TaskItem> sectionTasks(const QString &taskID) const;
    // The first row showing the task (top-level or sub-task row), -1 when none.
    [[nodiscard]] int rowOf(const QString &taskID) const;

    // Recomputes the rows from the store.
    void refresh();
    // True while a refresh reports its changes: the rows are not all consistent until
    // refreshed().
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }

Q_SIGNALS:
    void filterPriorityChanged();
    // After every refresh, once the rows are consistent.
    void refreshed();

private:
    struct Row
    {
        Kind kind = Kind::Task;
        QString key;
        QString title;
        qsizetype count = 0;
        bool firstSection = false;
        // Into the store's task list as of the last refresh (see m_lease); the fingerprint tells a refresh
        // which rows an in-place edit changed without keeping a copy of the task.
        const TaskItem *task = nullptr;
        size_t fingerprint = 0;
        qsizetype liveSubtasks = 0;
        qsizetype doneSubtasks = 0;
        bool expanded = false;

        // Rows that show the same: `task` only follows the store's list, which a change of the
        // whole workspace replaces, and `fingerprint` stands for everything shown of the task.
        friend bool operator==(const Row &a, const Row &b)
        {
            return a.kind == b.kind && a.key == b.key && a.title == b.title && a.count == b.count && a.firstSection == b.firstSection
                   && a.fingerprint == b.fingerprint && a.liveSubtasks == b.liveSubtasks && a.doneSubtasks == b.doneSubtasks
                   && a.expanded == b.expanded;
        }
    };

    [[nodiscard]] QList<Row> buildRows();
    // After the store replaced one task in place: updates or removes its row alone when that
    // gives the rows a full refresh would. False when the full refresh is needed. `before` is
    // the task as it was, held by the caller through the notices.
    bool refreshReplacedTask(const TaskItem &before);
    // The task the store replaced in place since the rows were built, when that was its only
    // change: the rows still point at its slot, which holds the new value.
    [[nodiscard]] const TaskItem *replacedSinceBuild() const;
    // Whether the task passes the list's view and priority filter, as a refresh would keep it.
    [[nodiscard]] bool isListed(const TaskItem &task) const;
    [[nodiscard]] std::optional<qint64> priorityFilter() const;
    void onSelectionChanged();
    void onDateReferenceChanged();

    Store &m_store;
    int m_filterPriority = -1;
    QSet<QString> m_expanded;
    QList<const TaskItem *> m_visible;
    QList<Row> m_rows;
    // Keeps the storage that m_rows and m_visible point into until the next refresh.
    TaskListLease m_lease;

    friend struct RowChange; // refreshes m_rows through the model's protected row signals
    QString m_selection;
    bool m_refreshing = false;
    // What the rows were built from: the store's data version and the time that sections of
    // timed tasks were judged by.
    quint64 m_builtVersion = 0;
    Instant m_builtNow;
};
