/*
 * Lists the store operations that tests run against the same starting state. all() is a fixed,
 * named table, addRows() crosses that table with a list of views as QTest data rows, and random()
 * draws one call whose ids come from the store's current tasks and folders. Each Call pairs a
 * readable name with a function that takes the store and its fixture. workspace() extends the
 * sample with a due task, a completed task and a trashed task, and openAfterASave() opens the
 * store over it and makes one edit a second later.
 */
#include "storecalls.h"

#include "data/core/uuidtext.h"
#include "data/model/tasktiming.h"
#include "data/store/store.h"
#include "fakebackupdialogs.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "syncbuilders.h"
#include "taskbuilder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <thread>

namespace StoreCalls {

namespace {

// An id that no task in these workspaces has; random() draws it one time in ten.
const QString kUnknown = QStringLiteral("00000000-0000-4000-8000-00000000FFFF");

Instant daysFromNow(const Store &store, int days)
{
    // Whole days from the store's own now: days = 2 gives now plus 172800 seconds.
    return store.now().addingSeconds(86400.0 * days);
}

// Another device replaced every task: what a pull brings after that device's user cleared the
// list and wrote new tasks.
SyncSnapshot replacedList(Store &store, Instant when)
{
    // The replica has to exist before its snapshot is read through syncReplica().
    store.ensureSyncReplica();
    SyncSnapshot remote = store.syncReplica()->snapshot;
    Workspace changed = store.data();
    // Three tasks replace them all: R1, its sub-task R2, and R3, already in the trash; all are
    // created at `when`.
    changed.tasks = { TaskBuilder(QStringLiteral("R1")).titled(QStringLiteral("远端任务")).createdAt(when),
                      TaskBuilder(QStringLiteral("R2")).titled(QStringLiteral("远端子任务")).subtaskOf(QStringLiteral("R1")).createdAt(when),
                      TaskBuilder(QStringLiteral("R3")).titled(QStringLiteral("远端垃圾")).trashed(when).createdAt(when) };
    // The change from the current data to the new list is recorded as device Y's edits at `when`,
    // so applying this snapshot brings in another device's edits.
    remote.recordLocalEdits(store.data(), changed, SyncBuilders::deviceY(), when);
    return remote;
}

void mergeOnAnotherThread(RemoteMerge &merge, const SyncSnapshot &remote)
{
    // The thread is joined at once, so the references it captures outlive it; all that matters is
    // that the merge runs off the calling thread.
    std::thread([&merge, &remote] { Store::computeRemoteMerge(merge, remote); }).join();
}

// The pull merged as the sync cycle merges it, on another thread, with `moved` moved to another
// folder while the merge runs: the first result is refused, the merge is made again over the
// move.
void pullReplacedListWhileMoving(Store &store, Instant when, const QString &moved)
{
    const SyncSnapshot remote = replacedList(store, when);
    // The move comes after begin and before finish, the window in which the sync cycle's merge
    // runs.
    RemoteMerge stale = store.beginRemoteMerge();
    mergeOnAnotherThread(stale, remote);
    store.moveTaskToFolder(moved, QStringLiteral("F2"));
    // QFAIL returns from this function, so a merge that is wrongly accepted stops the call here.
    if (store.finishRemoteMerge(stale)) {
        QFAIL("a merge begun before an edit must not be swapped in over it");
    }
    // A merge begun after the move has to be accepted.
    RemoteMerge again = store.beginRemoteMerge();
    mergeOnAnotherThread(again, remote);
    QVERIFY(store.finishRemoteMerge(again));
}

// A plan as the voice capture builds it: one task renamed, one added.
Workspace voiceTarget(const Store &store, const QString &renamed)
{
    Workspace target = store.data();
    const qsizetype index = target.taskIndex(renamed);
    // An unknown id, such as kUnknown from random(), renames nothing, but a new task is still
    // appended.
    if (index >= 0) {
        target.tasks[index].title = QStringLiteral("语音改的标题");
    }
    // A freshly generated id, so the added task never reuses an existing id.
    target.tasks.append(TaskBuilder(UuidText::generate()).titled(QStringLiteral("语音新建")).createdAt(store.now()));
    return target;
}

void restoreBackup(Store &store, StoreFixture &fixture, const Workspace &backup)
{
    // The backup is written to a file and chosen through the fake panels, which confirm by
    // default, so the restore goes through the same path as from the panel.
    fixture.writeFile(QStringLiteral("backup.json"), Store::encodeBackup(backup));
    FakeBackupDialogs dialogs;
    dialogs.restoreFile = fixture.path(QStringLiteral("backup.json"));
    store.restoreBackup(dialogs);
}

void emptyTrash(Store &store)
{
    // No id asks for the whole trash; if that produces a request, the request is cleared and its
    // ids are confirmed for deletion.
    store.requestPermanentDeletion(std::nullopt);
    if (const auto request = store.trashDeletionRequest()) {
        store.setTrashDeletionRequest(std::nullopt);
        store.confirmPermanentDeletion(request->taskIDs);
    }
}

} // namespace

Workspace workspace()
{
    // Adds D, due two days after defaultNow, C, completed, and X, trashed in F1, all created at
    // the same time as the rest of the sample.
    Workspace workspace = SampleWorkspace::make();
    const Instant created = SampleWorkspace::created();
    workspace.tasks
        << TaskBuilder(QStringLiteral("D")).titled(QStringLiteral("交房租")).dueOn(StoreFixture::defaultNow().addingSeconds(86400 * 2)).createdAt(created)
        << TaskBuilder(QStringLiteral("C")).titled(QStringLiteral("买票")).completed(SampleWorkspace::earlier()).createdAt(created)
        << TaskBuilder(QStringLiteral("X"))
               .titled(QStringLiteral("旧任务"))
               .trashed(SampleWorkspace::earlier())
               .inFolder(QStringLiteral("F1"))
               .createdAt(created);
    return workspace;
}

Store &openAfterASave(StoreFixture &fixture)
{
    Store &store = SampleWorkspace::open(fixture, workspace());
    // The edit is made one second after the store opens and changes only N's notes.
    fixture.clock.advance(1);
    store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.notes = QStringLiteral("第一章"); });
    return store;
}

QList<Call> all()
{
    const QString n = QStringLiteral("N");
    const QString l = QStringLiteral("L");
    const QString p = QStringLiteral("P");
    // addRows() stores each entry's position as the call column, so an entry is identified by its
    // index in this list.
    return {
        { QStringLiteral("add"), [](Store &store, StoreFixture &) { store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled()); } },
        { QStringLiteral("add due today"),
          [](Store &store, StoreFixture &) { store.addTask(QStringLiteral("今天的任务"), TaskTiming::deadline(store.now(), true)); } },
        { QStringLiteral("edit in place"),
          [n](Store &store, StoreFixture &) { store.updateTask(true, n, [](TaskItem &t) { t.title = QStringLiteral("改过的标题"); }); } },
        { QStringLiteral("panel edit in place"), [l](Store &store, StoreFixture &) { store.updateTask(false, l, [](TaskItem &t) { t.title.clear(); }); } },
        { QStringLiteral("edit in place that moves the row"), [n](Store &store, StoreFixture &) { store.rescheduleTask(n, daysFromNow(store, 3), false); } },
        { QStringLiteral("edit of a sub-task in place"),
          [](Store &store, StoreFixture &) { store.updateTask(true, QStringLiteral("S1"), [](TaskItem &t) { t.title = QStringLiteral("子任务改名"); }); } },
        { QStringLiteral("edit that changes nothing"), [n](Store &store, StoreFixture &) { store.updateTask(true, n, [](TaskItem &) {}); } },
        { QStringLiteral("move to another folder"), [p](Store &store, StoreFixture &) { store.moveTaskToFolder(p, QStringLiteral("F2")); } },
        { QStringLiteral("complete"), [n](Store &store, StoreFixture &) { store.toggleCompletion(n); } },
        { QStringLiteral("complete a parent"), [p](Store &store, StoreFixture &) { store.toggleCompletion(p); } },
        { QStringLiteral("reopen"), [](Store &store, StoreFixture &) { store.toggleCompletion(QStringLiteral("C")); } },
        { QStringLiteral("complete an unknown id"), [](Store &store, StoreFixture &) { store.toggleCompletion(kUnknown); } },
        { QStringLiteral("trash"), [p](Store &store, StoreFixture &) { store.moveToTrash(p); } },
        { QStringLiteral("restore"), [](Store &store, StoreFixture &) { store.restoreFromTrash(QStringLiteral("X")); } },
        { QStringLiteral("restore a sub-task"), [](Store &store, StoreFixture &) { store.restoreFromTrash(QStringLiteral("S3")); } },
        { QStringLiteral("duplicate"), [p](Store &store, StoreFixture &) { store.duplicateTask(p); } },
        { QStringLiteral("reorder"), [n, l](Store &store, StoreFixture &) { store.reorderTask(n, l, false); } },
        // "L" already comes right before "N".
        { QStringLiteral("reorder to the same place"), [n, l](Store &store, StoreFixture &) { store.reorderTask(l, n, false); } },
        { QStringLiteral("reorder onto an unknown task"), [n](Store &store, StoreFixture &) { store.reorderTask(n, kUnknown, true); } },
        { QStringLiteral("deletion request for the whole trash"), [](Store &store, StoreFixture &) { store.requestPermanentDeletion(std::nullopt); } },
        { QStringLiteral("deletion request cancelled"),
          [](Store &store, StoreFixture &) {
              // The request is made and then dismissed, as when the deletion question is
              // cancelled.
              store.requestPermanentDeletion(std::nullopt);
              store.setTrashDeletionRequest(std::nullopt);
          } },
        { QStringLiteral("deletion request for an unknown id"),
          [](Store &store, StoreFixture &) {
              // A request naming no task in the workspace, then dismissed.
              store.requestPermanentDeletion(kUnknown);
              store.setTrashDeletionRequest(std::nullopt);
          } },
        { QStringLiteral("deletion request for a task outside the trash"), [n](Store &store, StoreFixture &) { store.requestPermanentDeletion(n); } },
        { QStringLiteral("deletion confirmed for unknown ids"),
          [n](Store &store, StoreFixture &) {
              // Both ids must be handled: one that matches no task, and one for a task that is not
              // in the trash.
              store.confirmPermanentDeletion({ kUnknown, n });
          } },
        { QStringLiteral("deletion of one task"), [](Store &store, StoreFixture &) { store.confirmPermanentDeletion({ QStringLiteral("X") }); } },
        { QStringLiteral("empty the trash"), [](Store &store, StoreFixture &) { emptyTrash(store); } },
        { QStringLiteral("undo"), [](Store &store, StoreFixture &) { store.undo(); } },
        { QStringLiteral("undo twice"),
          [](Store &store, StoreFixture &) {
              store.undo();
              store.undo();
          } },
        { QStringLiteral("restore a backup"), [](Store &store, StoreFixture &fixture) { restoreBackup(store, fixture, SampleWorkspace::make()); } },
        { QStringLiteral("restore a backup of the same data"), [](Store &store, StoreFixture &fixture) { restoreBackup(store, fixture, store.data()); } },
        { QStringLiteral("remote pull replacing the list"),
          [](Store &store, StoreFixture &fixture) { store.applyRemoteSnapshot(replacedList(store, fixture.clock.now().addingSeconds(60))); } },
        { QStringLiteral("remote pull merged on another thread while a task moves"),
          [n](Store &store, StoreFixture &fixture) { pullReplacedListWhileMoving(store, fixture.clock.now().addingSeconds(60), n); } },
        { QStringLiteral("remote pull that changes nothing"),
          [](Store &store, StoreFixture &) {
              // The store's own snapshot comes back, so the pull carries no edits from elsewhere.
              store.ensureSyncReplica();
              store.applyRemoteSnapshot(store.syncReplica()->snapshot);
          } },
        { QStringLiteral("voice plan"),
          [n](Store &store, StoreFixture &) {
              // The plan is applied against the data it was built from.
              const Workspace expected = store.data();
              store.applyVoicePlan(voiceTarget(store, n), expected, true);
          } },
        { QStringLiteral("voice plan taken back"),
          [n](Store &store, StoreFixture &) {
              const Workspace before = store.data();
              store.applyVoicePlan(voiceTarget(store, n), before, true);
              const Workspace after = store.data();
              // Taking it back applies the old data as a plan over the new, with false as the last
              // argument.
              store.applyVoicePlan(before, after, false);
          } },
        { QStringLiteral("delete the folder being viewed"),
          [](Store &store, StoreFixture &) {
              // The folder is the current view when it is deleted.
              store.setView(QStringLiteral("folder:F1"));
              store.deleteFolder(QStringLiteral("F1"));
          } },
        { QStringLiteral("create a folder"), [](Store &store, StoreFixture &) { store.createFolder(QStringLiteral("学习"), QStringLiteral("green")); } },
        { QStringLiteral("edit while saves fail"),
          [n](Store &store, StoreFixture &fixture) {
              // A directory where the file goes: the save fails, the edit stays in memory.
              QFile::remove(fixture.path(QStringLiteral("workspace.json")));
              QDir().mkpath(fixture.path(QStringLiteral("workspace.json")));
              store.updateTask(true, n, [](TaskItem &t) { t.title = QStringLiteral("未保存"); });
              // A second edit made while saving still fails.
              store.toggleCompletion(QStringLiteral("L"));
          } },
    };
}

void addRows(const QStringList &views)
{
    // Two columns: the view name and the index of the call in all(); rows are named "call, view".
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("call");
    const QList<Call> calls = all();
    for (const QString &view : views) {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QTest::addRow("%s, %s", qPrintable(calls.at(i).name), qPrintable(view)) << view << int(i);
        }
    }
}

Call random(QRandomGenerator &random, const Store &store)
{
    const QList<TaskItem> &tasks = store.data().tasks;
    const QList<TaskFolder> &folders = store.data().folders;
    const auto pickTask = [&]() -> QString {
        // With no tasks, or on one draw in ten, the unknown id is used; otherwise each task is
        // equally likely.
        if (tasks.isEmpty() || random.bounded(10) == 0) {
            return kUnknown;
        }
        return tasks.at(random.bounded(int(tasks.size()))).id;
    };
    const auto pickFolder = [&]() -> std::optional<QString> {
        // With no folders, or on one draw in four, there is no folder: it shows as "-", moves a
        // task out of any folder, and makes deleteFolder use kUnknown.
        if (folders.isEmpty() || random.bounded(4) == 0) {
            return std::nullopt;
        }
        return folders.at(random.bounded(int(folders.size()))).id;
    };
    // Ids are drawn once, from the data as it is at draw time, before the switch; the call runs
    // later against whatever the store then holds.
    const QString id = pickTask();
    const QString other = pickTask();
    const std::optional<QString> folder = pickFolder();
    const QString folderText = folder.value_or(QStringLiteral("-"));
    const auto named = [](const QString &what, const QStringList &arguments) -> QString {
        return what + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
    };

    // Draws 0 to 21: cases 0 to 20 are listed, and 21 falls to the default.
    switch (random.bounded(22)) {
    case 0:
        return { named(QStringLiteral("addTask"), {}), [](Store &s, StoreFixture &) { s.addTask(QStringLiteral("随机任务"), TaskTiming::unscheduled()); } };
    case 1: {
        // bounded(-3, 4) excludes 4, so days run from -3 to 3.
        const int days = random.bounded(-3, 4);
        return { named(QStringLiteral("addTask"), { QString::number(days) }),
                 [days](Store &s, StoreFixture &) { s.addTask(QStringLiteral("随机日期"), TaskTiming::deadline(daysFromNow(s, days), true)); } };
    }
    case 2: {
        const int n = random.bounded(1000);
        // Even n edits in place (first argument true), odd n edits from the panel; the new title
        // carries n.
        return { named(QStringLiteral("updateTask title"), { id, QString::number(n) }),
                 [id, n](Store &s, StoreFixture &) { s.updateTask(n % 2 == 0, id, [n](TaskItem &t) { t.title = QStringLiteral("标题%1").arg(n); }); } };
    }
    case 3: {
        const int days = random.bounded(-3, 4);
        // Even day counts pass true as the last argument, so both forms get drawn.
        return { named(QStringLiteral("rescheduleTask"), { id, QString::number(days) }),
                 [id, days](Store &s, StoreFixture &) { s.rescheduleTask(id, daysFromNow(s, days), days % 2 == 0); } };
    }
    case 4: {
        // Priorities 0 to 3.
        const qint64 priority = random.bounded(4);
        return { named(QStringLiteral("updateTask priority"), { id, QString::number(priority) }),
                 [id, priority](Store &s, StoreFixture &) { s.updateTask(false, id, [priority](TaskItem &t) { t.priority = priority; }); } };
    }
    case 5:
        return { named(QStringLiteral("moveTaskToFolder"), { id, folderText }), [id, folder](Store &s, StoreFixture &) { s.moveTaskToFolder(id, folder); } };
    case 6:
        return { named(QStringLiteral("toggleCompletion"), { id }), [id](Store &s, StoreFixture &) { s.toggleCompletion(id); } };
    case 7:
        return { named(QStringLiteral("moveToTrash"), { id }), [id](Store &s, StoreFixture &) { s.moveToTrash(id); } };
    case 8:
        return { named(QStringLiteral("restoreFromTrash"), { id }), [id](Store &s, StoreFixture &) { s.restoreFromTrash(id); } };
    case 9: {
        const bool after = random.bounded(2) == 1;
        return { named(QStringLiteral("reorderTask"), { id, other, after ? QStringLiteral("after") : QStringLiteral("before") }),
                 [id, other, after](Store &s, StoreFixture &) { s.reorderTask(id, other, after); } };
    }
    case 10: {
        const bool whole = random.bounded(2) == 1;
        // "-" means the whole trash, otherwise the drawn id; either way the request is dismissed
        // without deleting anything.
        return { named(QStringLiteral("requestPermanentDeletion, cancelled"), { whole ? QStringLiteral("-") : id }), [id, whole](Store &s, StoreFixture &) {
                    s.requestPermanentDeletion(whole ? std::nullopt : std::optional<QString>(id));
                    s.setTrashDeletionRequest(std::nullopt);
                } };
    }
    case 11:
        return { named(QStringLiteral("confirmPermanentDeletion"), { id, other }), [id, other](Store &s, StoreFixture &) {
                    s.confirmPermanentDeletion({ id, other });
                } };
    case 12:
        return { named(QStringLiteral("undo"), {}), [](Store &s, StoreFixture &) { s.undo(); } };
    case 13:
        return { named(QStringLiteral("duplicateTask"), { id }), [id](Store &s, StoreFixture &) { s.duplicateTask(id); } };
    case 14: {
        static const QStringList views { QStringLiteral("all"), QStringLiteral("today"), QStringLiteral("completed"), QStringLiteral("trash") };
        // A drawn folder's view is used half the time; otherwise one of the four fixed views.
        const QString view = folder && random.bounded(2) == 0 ? QStringLiteral("folder:") + *folder : views.at(random.bounded(int(views.size())));
        return { named(QStringLiteral("setView"), { view }), [view](Store &s, StoreFixture &) { s.setView(view); } };
    }
    case 15: {
        // Casts 0 to 3 into each enum.
        const auto sort = TaskList::Sort(random.bounded(4));
        const auto grouping = TaskList::Grouping(random.bounded(4));
        return { named(QStringLiteral("sort and grouping"), { QString::number(int(sort)), QString::number(int(grouping)) }),
                 [sort, grouping](Store &s, StoreFixture &) {
                     s.setTaskSort(sort);
                     s.setTaskGrouping(grouping);
                 } };
    }
    case 16:
        // With no drawn folder, the unknown id is passed for deletion.
        return { named(QStringLiteral("deleteFolder"), { folderText }), [folder](Store &s, StoreFixture &) { s.deleteFolder(folder.value_or(kUnknown)); } };
    case 17:
        return { named(QStringLiteral("createFolder"), {}),
                 [](Store &s, StoreFixture &) { s.createFolder(QStringLiteral("随机文件夹"), QStringLiteral("pink")); } };
    case 18:
        return { named(QStringLiteral("voice plan"), { id }), [id](Store &s, StoreFixture &) {
                    const Workspace expected = s.data();
                    s.applyVoicePlan(voiceTarget(s, id), expected, true);
                } };
    case 19:
        return { named(QStringLiteral("remote pull replacing the list"), {}),
                 [](Store &s, StoreFixture &fixture) { s.applyRemoteSnapshot(replacedList(s, fixture.clock.now().addingSeconds(60))); } };
    case 20:
        // Restores the extended workspace, not the plain sample.
        return { named(QStringLiteral("restore a backup"), {}), [](Store &s, StoreFixture &fixture) { restoreBackup(s, fixture, workspace()); } };
    default:
        // Draw 21 moves the date reference one day past the store's now.
        return { named(QStringLiteral("setDateReference"), {}), [](Store &s, StoreFixture &) { s.setDateReference(daysFromNow(s, 1)); } };
    }
}

} // namespace StoreCalls
