#pragma once

#include "data/core/clock.h"
#include "data/model/plannercalendar.h"
#include "data/model/taskjsoncache.h"
#include "data/model/tasklist.h"
#include "data/model/workspace.h"
#include "data/store/leasedworkspace.h"
#include "data/store/listcounts.h"
#include "data/store/remotemerge.h"
#include "data/store/trashdeletionrequest.h"
#include "data/store/undohistory.h"
#include "data/sync/localsyncreplica.h"
#include "data/sync/syncrecordjsoncache.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BackupDialogs;
class ContinuousTimer;
class QThread;
class TaskTiming;
namespace FileStore {
class PendingWrite;
}

// The one observable state object: it owns the workspace, the undo history, the sync replica
// and the data directory, and alone writes the directory's files (apart from the sync
// settings). Views read its properties and change the workspace only through its operations.
// Operations started from the interface never throw: they report through `error` and `status`.
// Text properties use the empty string for "none" (an id or a message is never empty).
class Store : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Workspace data READ data NOTIFY dataChanged)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString module READ module WRITE setModule NOTIFY moduleChanged)
    Q_PROPERTY(QString view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(TaskList::Sort taskSort READ taskSort WRITE setTaskSort NOTIFY taskSortChanged)
    Q_PROPERTY(TaskList::Grouping taskGrouping READ taskGrouping WRITE setTaskGrouping NOTIFY taskGroupingChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool showPreferences READ showPreferences WRITE setShowPreferences NOTIFY showPreferencesChanged)
    Q_PROPERTY(int createSignal READ createSignal WRITE setCreateSignal NOTIFY createSignalChanged)
    Q_PROPERTY(
        std::optional<TrashDeletionRequest> trashDeletionRequest READ trashDeletionRequest WRITE setTrashDeletionRequest NOTIFY trashDeletionRequestChanged)
    Q_PROPERTY(Instant dateReference READ dateReference WRITE setDateReference NOTIFY dateReferenceChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)

public:
    using CalendarProvider = std::function<PlannerCalendar()>;

    static constexpr qsizetype kHistoryLimit = 40;
    static constexpr qint64 kBackupSizeLimit = 100'000'000;

    // Loads the data directory at once (launch load). `calendar` gives the planner calendar for
    // each computation; production passes PlannerCalendar::system.
    Store(const QString &directory, const Clock &clock, CalendarProvider calendar, QObject *parent = nullptr);
    ~Store() override;

    // The process's store over DataDirectory::path() and the system clock, built on first use.
    [[nodiscard]] static Store &shared();

    // --- State ---
    [[nodiscard]] const Workspace &data() const { return m_data; }
    // Changes with every change of data().
    [[nodiscard]] quint64 dataVersion() const { return m_workspace.version(); }
    // Where TaskListLease registers: the leases the task list's storage is handed to before it goes.
    [[nodiscard]] const std::shared_ptr<TaskLeaseRegistry> &taskLeases() const { return m_workspace.registry(); }
    // When the last change of data() replaced one task in its place, the list otherwise the same:
    // where, and the task as it was. Views update that one row instead of querying everything.
    struct TaskReplacement
    {
        qsizetype index = -1;
        TaskItem before;
    };
    [[nodiscard]] const std::optional<TaskReplacement> &lastReplacement() const { return m_lastReplacement; }
    // Whether that replaced task is, before and after, neither a sub-task nor any task's parent:
    // then only its own rows and counts can have changed.
    [[nodiscard]] bool lastReplacementIsLone() const;
    [[nodiscard]] const QString &selection() const { return m_selection; }
    void setSelection(const QString &selection);
    [[nodiscard]] const QString &module() const { return m_module; }
    void setModule(const QString &module);
    [[nodiscard]] const QString &view() const { return m_view; }
    void setView(const QString &view);
    [[nodiscard]] TaskList::Sort taskSort() const { return m_taskSort; }
    void setTaskSort(TaskList::Sort sort);
    [[nodiscard]] TaskList::Grouping taskGrouping() const { return m_taskGrouping; }
    void setTaskGrouping(TaskList::Grouping grouping);
    [[nodiscard]] const QString &error() const { return m_error; }
    void setError(const QString &error);
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] bool showPreferences() const { return m_showPreferences; }
    void setShowPreferences(bool show);
    [[nodiscard]] int createSignal() const { return m_createSignal; }
    void setCreateSignal(int value);
    [[nodiscard]] const std::optional<TrashDeletionRequest> &trashDeletionRequest() const { return m_trashDeletionRequest; }
    void setTrashDeletionRequest(const std::optional<TrashDeletionRequest> &request);
    [[nodiscard]] Instant dateReference() const { return m_dateReference; }
    void setDateReference(Instant date);
    [[nodiscard]] bool canUndo() const { return !m_history.isEmpty(); }
    // Every undo step's workspace, oldest first (built from the steps; for tests).
    [[nodiscard]] QList<Workspace> history() const { return m_history.workspaces(m_data); }
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    // The last save failed, so memory is ahead of "workspace.json".
    [[nodiscard]] bool hasUnsavedChanges() const { return m_saveFailed; }
    [[nodiscard]] const std::optional<LocalSyncReplica> &syncReplica() const { return m_syncReplica; }
    [[nodiscard]] const QString &directory() const { return m_directory; }

    [[nodiscard]] const Clock &clock() const { return m_clock; }
    [[nodiscard]] Instant now() const { return m_clock.now(); }
    [[nodiscard]] PlannerCalendar calendar() const { return m_calendar(); }

    // --- List preferences ---
    void saveListPreferences();

    // --- Edit pipeline ---
    // One edit step: refuse while read-only, apply `change` to a copy, skip a no-op, validate,
    // push undo history when asked, stamp the replica, publish and save. Returns whether the
    // workspace changed (a failed save still counts: the change is in memory).
    bool mutate(bool recordUndo, const std::function<void(Workspace &)> &change);
    void commitSave();
    // Writes "workspace.json" (pretty-printed, sorted keys) atomically. Throws.
    void writeWorkspace(const Workspace &workspace, const std::optional<LocalSyncReplica> &replica);
    // Saves the current state; throws DataIssue while read-only, else the write's error.
    void save();
    // The replica after recording old → new (none without a replica). Throws when the change
    // cannot be stamped within the sync limits.
    [[nodiscard]] std::optional<LocalSyncReplica> stampReplica(const Workspace &before, const Workspace &after) const;
    void undo();

    // --- Task edits shared by the operations ---
    // One edit of the task with `id`: `change` runs on it, `updatedAt` becomes now and a folder
    // change carries over to its sub-tasks. Panel edits pass recordUndo = false.
    void updateTask(bool recordUndo, const QString &id, const std::function<void(TaskItem &)> &change);
    static void applyTaskChange(Workspace &workspace, const QString &id, const std::function<void(TaskItem &)> &change, Instant now);
    // Puts `task` at `index`; its sub-tasks follow it when its folder changed.
    static void placeTask(Workspace &workspace, qsizetype index, TaskItem task);

    // --- Backups ---
    void exportBackup(BackupDialogs &dialogs);
    void restoreBackup(BackupDialogs &dialogs);
    // Throws the validation, encoding or file error; on success the backup is in memory and on disk.
    void replaceWithBackup(const Workspace &workspace);
    [[nodiscard]] static QByteArray encodeBackup(const Workspace &workspace);
    // "yyyyMMdd-HHmmss-SSS" in the zone, Gregorian, ASCII digits: file names must not depend on
    // the user's calendar or digits.
    [[nodiscard]] static QString backupTimestamp(Instant now, const QTimeZone &zone);

    // --- Day tracking ---
    // Keeps dateReference on the current day while it runs: wakes at each calendar midnight,
    // counting through system sleep. `now` gives the current date.
    void trackDayChange(std::function<Instant()> now);
    void stopTrackingDayChange();

    // --- Sync bridge ---
    // Throws SyncIssue(readOnly) or the write error.
    LocalSyncReplica ensureSyncReplica();
    // Merges a snapshot received from another device. Throws; memory unchanged on failure.
    LocalSyncReplica applyRemoteSnapshot(const SyncSnapshot &snapshot);
    // applyRemoteSnapshot in three steps, so that the merge, the materialisation and the
    // writing of the file run on another thread while the window goes on. Begin: the replica
    // (made if needed, throwing as ensureSyncReplica does) and the workspace to merge into.
    [[nodiscard]] RemoteMerge beginRemoteMerge();
    // On any thread: the merge, the materialised workspace and, when either changed, the new
    // "workspace.json" written beside the old one. Gives up early, setting `overtaken`, once
    // the store's workspace changed. Throws the merge's, materialisation's or encoding's error;
    // finishRemoteMerge throws the write's.
    static void computeRemoteMerge(RemoteMerge &merge, const SyncSnapshot &snapshot);
    // Swaps the result in, the file first. False, with nothing done, when the workspace or the
    // replica changed since the merge began: begin again. Throws the file's error, memory and
    // file unchanged.
    bool finishRemoteMerge(RemoteMerge &merge);
    [[nodiscard]] bool isSyncActive() const { return m_syncReplica.has_value(); }

    // --- Task operations ---
    // Each is one edit step with an undo step; refusals go to `error`. Results are the new id,
    // none when nothing was added.
    // Adds to the folder of the current "folder:<id>" list, else to no folder.
    std::optional<QString> addTask(const QString &title, const TaskTiming &timing);
    std::optional<QString> createTask(const QString &title, const TaskTiming &timing, const std::optional<QString> &folderID, const QString &notes);
    void toggleCompletion(const QString &id);
    // `timed`: true for a time slot, false for a day (all-day), none to keep the task's own mode.
    void rescheduleTask(const QString &id, Instant date, std::optional<bool> timed);
    std::optional<QString> duplicateTask(const QString &id);
    void moveTaskToFolder(const QString &id, const std::optional<QString> &folderID);
    void moveToTrash(const QString &id);
    void restoreFromTrash(const QString &id);

    // --- Folder operations ---
    void createFolder(const QString &name, const QString &color);
    void updateFolder(const QString &id, const QString &name, const QString &color);
    // Keeps the folder's tasks, now without a folder.
    void deleteFolder(const QString &id);

    // --- Permanent deletion ---
    // Publishes the confirmation for one trashed task and its trashed sub-tasks, or for the whole
    // trash when `id` is none; publishes nothing when there is nothing to delete.
    void requestPermanentDeletion(const std::optional<QString> &id);
    // Deletes those of `ids` still in the trash: writes the file first, then clears the undo
    // history. Cannot be undone; reports through `status` and `error`.
    void confirmPermanentDeletion(const QSet<QString> &ids);

    // --- Manual order ---
    // Moves a task directly before (after = false) or after the target among its siblings.
    void reorderTask(const QString &movingID, const QString &targetID, bool after);

    // --- Queries ---
    // Size of a list at a date, a sub-task not counted where its parent is in the same list.
    [[nodiscard]] qsizetype tasksMatching(const QString &listID, Instant date) const;
    // Every sidebar row's tasksMatching at the date, from one pass over the tasks.
    [[nodiscard]] ListCounts listCounts(Instant date) const;
    // The current list's top-level tasks at the date, filtered by exact priority, sorted.
    [[nodiscard]] QList<TaskItem> queryTasks(TaskList::Sort sortMode, std::optional<qint64> priority, Instant date) const;
    // queryTasks without copies, into the store's task list: whoever keeps them across events
    // holds a TaskListLease taken before the query.
    [[nodiscard]] QList<const TaskItem *> queryTaskPointers(TaskList::Sort sortMode, std::optional<qint64> priority, Instant date) const;
    // The list order of two tasks; queryTasks sorts without rebuilding the collators per pair.
    [[nodiscard]] bool compareTasks(const TaskItem &a, const TaskItem &b, TaskList::Sort sortMode) const;
    [[nodiscard]] std::optional<TaskItem> selectedTask() const;
    [[nodiscard]] std::optional<TaskFolder> folder(const QString &id) const;
    // The sub-tasks outside the trash by `order`, stored order among equal values.
    [[nodiscard]] QList<TaskItem> subtasks(const QString &id) const;
    // subtasks without copies, kept as queryTaskPointers' are.
    [[nodiscard]] QList<const TaskItem *> subtaskPointers(const QString &id) const;
    [[nodiscard]] qsizetype trashCount() const;
    [[nodiscard]] bool isToday(Instant date) const;

    // --- Voice plans ---
    // Replaces the workspace `expected` by `target` as one operation, writing the file first.
    // recordUndo true applies a plan; false takes one back. Throws DataIssue or the write error;
    // nothing changes on failure. Never sets `error`.
    void applyVoicePlan(const Workspace &target, const Workspace &expected, bool recordUndo);

Q_SIGNALS:
    void dataChanged();
    void selectionChanged();
    void moduleChanged();
    void viewChanged();
    void taskSortChanged();
    void taskGroupingChanged();
    void errorChanged();
    void statusChanged();
    void showPreferencesChanged();
    void createSignalChanged();
    void trashDeletionRequestChanged();
    void dateReferenceChanged();
    void canUndoChanged();

private:
    // A panel edit made without an undo step, replayed on top of whatever undo restores.
    struct UnrecordedEdit
    {
        qint64 sequence;
        QString taskID;
        std::function<void(TaskItem &)> change;
    };

    void load();
    // Encodes every task for the first save on a thread of its own while the window is built,
    // and touches the pages of the buffer that save writes into: neither waits for the user.
    void startCacheWarmUp();
    // Takes over what the warm-up prepared, waiting for it first. Before the task list is
    // changed in place (the warm-up shares it) and before the encoding cache is used.
    void finishCacheWarmUp();
    // The warm-up is done while nothing waits for it: takes it over, unless a save came first.
    void onCacheWarmedUp();
    // Returns what the launch freed to the system, once the window is up.
    void giveBackLaunchMemory();
    void failLoad(const QString &cause);
    // The copy of the file as launch read it takes its name beside it, on a thread of its own:
    // the window need not wait for the disk.
    void commitLaunchCopy(std::unique_ptr<FileStore::PendingWrite> copy);
    // Waits until the launch copy is on disk or has failed, and reports a failure. Nothing may
    // replace "workspace.json" before that copy is durable.
    void awaitLaunchCopy();
    void readListPreferences();
    void setStatus(const QString &status);
    void setData(const Workspace &data);
    // Makes `data` the workspace, known to differ, and tells the views; returns the one replaced.
    Workspace replaceData(Workspace data);
    // After the history changed: drops unrecorded edits no step can replay, tells canUndo.
    void historyChanged(bool couldUndo);
    void clearHistory();
    // updateTask's edit of one task that keeps its folder, made in place: the task list is
    // neither copied nor compared as a whole, and only what the change can break is checked.
    bool replaceTask(bool recordUndo, qsizetype index, TaskItem task);
    // An edit that breaks a rule: logged and shown, nothing changed.
    void refuseEdit(const std::exception &error);
    // After an edit changed m_data: saves, then tells the undo command and the views.
    void publishEdit(bool recordUndo, bool couldUndo);
    void reportSaveResult(bool saved, const QString &cause);
    void scheduleDayWake();
    void onDayWake();
    [[nodiscard]] QString filePath(const QString &name) const;
    [[nodiscard]] QString backupTimestamp() const;
    [[nodiscard]] Workspace replayUnrecordedEdits(Workspace workspace, qint64 since, Instant now) const;

    const Clock &m_clock;
    CalendarProvider m_calendar;
    QString m_directory;

    // Always passes Workspace::validate(): edits are checked against it incrementally. Changed
    // only through m_workspace; m_data reads it, so no read can copy the tasks' storage away from
    // under the pointers the leases cover.
    LeasedWorkspace m_workspace;
    const Workspace &m_data = m_workspace.value();
    QString m_selection;
    QString m_module = QStringLiteral("tasks");
    QString m_view = QStringLiteral("all");
    TaskList::Sort m_taskSort = TaskList::Sort::Date;
    TaskList::Grouping m_taskGrouping = TaskList::Grouping::Date;
    QString m_error;
    QString m_status;
    bool m_showPreferences = false;
    int m_createSignal = 0;
    std::optional<TrashDeletionRequest> m_trashDeletionRequest;
    Instant m_dateReference;

    // Each step marked with the sequence number of the next unrecorded edit when it was pushed.
    UndoHistory m_history;
    QList<UnrecordedEdit> m_unrecordedEdits;
    qint64 m_nextEditSequence = 0;

    bool m_readOnly = false;
    // The last save failed and memory is ahead of the file; kept apart from the status text,
    // which later messages replace.
    bool m_saveFailed = false;
    std::optional<LocalSyncReplica> m_syncReplica;

    // Saving rewrites the whole file on every edit: the last encoding's buffer and tasks are
    // reused (see TaskJsonCache).
    mutable QByteArray m_writeBuffer;
    mutable TaskJsonCache m_taskJsonCache;
    mutable SyncRecordJsonCache m_recordJsonCache;
    // Counts once per change of the data and day: the sidebar and the tray both ask after each
    // change, and at 100,000 tasks a count is a pass over all of them.
    struct CountsCache
    {
        quint64 dataVersion = 0;
        std::optional<Instant> nextDay;
        QByteArray zone;
        ListCounts counts;
    };
    mutable std::optional<CountsCache> m_countsCache;
    std::optional<TaskReplacement> m_lastReplacement;
    // The warm-up's thread and what it prepares: m_taskJsonCache to be.
    std::unique_ptr<QThread> m_cacheWarmer;
    TaskJsonCache m_warmCache;
    std::unique_ptr<QThread> m_memoryTrimmer;

    std::function<Instant()> m_dayNow;
    ContinuousTimer *m_dayTimer = nullptr;

    // The launch copy being written, the thread that names it and what that thread threw.
    // The text it copies becomes the first save's buffer: its memory is in use already.
    std::unique_ptr<FileStore::PendingWrite> m_launchCopy;
    QByteArray m_launchText;
    std::unique_ptr<QThread> m_launchCopyThread;
    std::exception_ptr m_launchCopyFailure;
};
