#pragma once

#include "data/core/instant.h"
#include "data/model/calendardropgeometry.h"
#include "data/model/taskoccurrence.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class PlannerCalendar;
class Store;

// What the calendar pane shows and where, without any widget: the mode and anchor, the visible
// days and title, stepping through periods, the folder filter and "显示已完成", the occurrences
// of the visible days, the undated list, the folder proposed for new tasks and the requests to
// open the agenda and the create sheet. Lives as long as the pane: the next visit starts afresh.
//
// The occurrences are expanded once per store change, visible range, filter and completed switch,
// and each visible day's events are bucketed at the same time, so the views ask for a day's
// events as often as they like without expanding anything. The undated list is made when first
// asked for after a store or filter change.
class CalendarState : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Day,
        Week,
        Month,
    };
    Q_ENUM(Mode)

    // The folder entry of tasks without a folder.
    static inline const QString unfiledEntry = QStringLiteral("__unfiled__");
    // The only member of the filter after everything was unticked: matches nothing.
    static inline const QString noneEntry = QStringLiteral("__none__");

    CalendarState(Store &store, const Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] Store &store() const { return m_store; }
    [[nodiscard]] Instant now() const;

    // --- Period ---
    [[nodiscard]] Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // A moment inside the period shown, never normalised (its time of day survives steps).
    [[nodiscard]] Instant anchor() const { return m_anchor; }
    void setAnchor(Instant anchor);
    // -1 or +1: a month in month mode, seven days in week mode, a day in day mode, by calendar
    // addition (31 January + 1 month is the last day of February).
    void step(int direction);
    // "今天": the current instant, time of day included.
    void goToToday();
    // 1, 7 or 42 days, each at its start; empty when the anchor has no calendar form.
    [[nodiscard]] QList<Instant> visibleDays() const;
    [[nodiscard]] QString title() const;

    // --- Filter ---
    [[nodiscard]] const QSet<QString> &selectedFolders() const { return m_selectedFolders; }
    // A folder id or unfiledEntry: from "everything" first fills the set with every entry, then
    // flips the entry; an emptied set becomes { noneEntry }.
    void toggleFolder(const QString &entry);
    // "全部": the empty set.
    void showAllFolders();
    // Whether the entry's row shows a ticked box.
    [[nodiscard]] bool isEntryTicked(const QString &entry) const;
    [[nodiscard]] bool includeCompleted() const { return m_includeCompleted; }
    void setIncludeCompleted(bool include);
    [[nodiscard]] bool includesTask(const TaskItem &task) const;
    // The workspace's tasks that pass includesTask, in stored order.
    [[nodiscard]] QList<TaskItem> filteredTasks() const;
    // The folder proposed for new tasks: the filter's one member when that is a folder id.
    [[nodiscard]] std::optional<QString> defaultFolderID() const;

    // --- Content (cached) ---
    // The filtered tasks' occurrences over the visible days, by start, then by order.
    [[nodiscard]] const QList<TaskOccurrence> &occurrences() const;
    // The occurrences that touch the day (start before the next day, end after the day's start).
    [[nodiscard]] QList<TaskOccurrence> events(Instant day) const;
    // Filtered tasks without start and without completion, in stored order.
    [[nodiscard]] const QList<TaskItem> &unscheduledList() const;
    // How many times the occurrences were expanded; for tests of the cache.
    [[nodiscard]] int expansionCount() const { return m_expansions; }

    // --- Sheets ---
    // The day whose agenda is open; none while it is closed.
    [[nodiscard]] std::optional<Instant> agendaDate() const { return m_agendaDate; }
    void setAgendaDate(std::optional<Instant> day);
    [[nodiscard]] bool showCreate() const { return m_showCreate; }
    void setShowCreate(bool show);
    [[nodiscard]] Instant draftDate() const { return m_draftDate; }
    [[nodiscard]] bool draftTimed() const { return m_draftTimed; }
    // The create sheet for a day (timed false: its start) or a moment (timed true).
    void openCreate(Instant date, bool timed);
    // The timeline's variant: a slot's date and time unchanged, timed.
    void createTimed(Instant date);
    // The new-task command while the calendar is on screen: an all-day entry on the anchor's day.
    void handleCreateSignal();
    // --- Rescheduling ---
    // Store::rescheduleTask for the task with that id, unless it is in the trash: the store's own
    // operation does not exclude trashed tasks, and dropped text can come from any application.
    void reschedule(const QString &taskID, Instant date, std::optional<bool> timed);
    // The same from the event loop: the views that ask may be rebuilt by what the store publishes.
    void queueReschedule(const QString &taskID, Instant date, std::optional<bool> timed);
    // A month card dragged by whole days: its start moved that many calendar days, keeping the
    // time of day, queued. Nothing for a completed task or for 0 days.
    void moveByDays(const TaskOccurrence &occurrence, int days);
    // A timeline card dragged by whole days and half-hour slots: its start plus `days` calendar
    // days, then plus slots × 30 minutes, timed, queued; also when both are 0 (the store then
    // records an edit of the modification time only). Nothing for a completed task.
    void moveInTimeline(const TaskOccurrence &occurrence, int days, int slots);
    // Store::selection from the event loop.
    void queueSelect(const QString &taskID);

    // --- Drops by point ---
    using FrameSource = std::function<CalendarDropGeometry::Frames()>;
    // Where the named frames come from: the pane reads them from its widgets on demand.
    void setFrameSource(FrameSource source) { m_frameSource = std::move(source); }
    [[nodiscard]] CalendarDropGeometry::Frames dropFrames() const;
    // The end of an undated row's drag at a point in window coordinates. While VELMO_DATA_DIR is
    // present it first writes "[QA] pending drop point=… frames=…", also when nothing is hit;
    // then the task goes to the day (all-day) or slot (timed) under the point, the month grid
    // counting only in month mode.
    void dropUnscheduled(const QString &taskID, QPointF point);
    // The end of an all-day header event's drag: the same without the log line, the month grid
    // never counting.
    void dropHeaderEvent(const TaskOccurrence &occurrence, QPointF point);

    // Stops following the store (the pane leaves the screen); nothing reacts any more.
    void detach();

Q_SIGNALS:
    void modeChanged();
    void anchorChanged();
    void selectedFoldersChanged();
    void includeCompletedChanged();
    // The occurrences or the undated list may differ: the data, the range or the filter changed.
    void contentChanged();
    void agendaDateChanged();
    void showCreateChanged();

private:
    // The occurrence's start moved by `days` calendar days at the same time of day; none when that
    // day has no such time.
    [[nodiscard]] std::optional<Instant> startMovedByDays(const TaskOccurrence &occurrence, int days) const;
    struct Cache
    {
        bool valid = false;
        QList<Instant> days;
        QList<Instant> dayEnds;
        QHash<double, int> dayIndex;
        QList<TaskOccurrence> occurrences;
        QList<QList<TaskOccurrence>> buckets;
    };

    // The days shown changed: the occurrences are expanded again.
    void invalidate();
    // The data or the filter changed: the undated list too.
    void invalidateAll();
    void ensureCache() const;
    void setSelectedFolders(const QSet<QString> &folders);
    [[nodiscard]] QString folderEntry(const TaskItem &task) const;
    void dropAtPoint(const QString &taskID, QPointF point, bool monthShowing);

    Store &m_store;
    const Clock &m_clock;
    Mode m_mode = Mode::Month;
    Instant m_anchor;
    QSet<QString> m_selectedFolders;
    bool m_includeCompleted = false;
    std::optional<Instant> m_agendaDate;
    bool m_showCreate = false;
    Instant m_draftDate;
    bool m_draftTimed = false;
    QList<QMetaObject::Connection> m_storeConnections;
    FrameSource m_frameSource;
    mutable Cache m_cache;
    // Made when asked for; it does not depend on the days shown, so stepping keeps it.
    mutable std::optional<QList<TaskItem>> m_unscheduled;
    mutable int m_expansions = 0;
};
