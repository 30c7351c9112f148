/*
 * Drives a seeded Simulation. setUp makes the devices, and run alternates clock ticks with either
 * a local edit or an exchange of snapshot files for a random number of steps. converge then has
 * every device merge every other one. Each device keeps a workspace, the snapshot stamped from its
 * edits and merges, and a short history for undo-like edits, all changed only through edit and
 * exchange. Property checks return a failure text instead of asserting, so the first broken
 * property stops the run and reaches QVERIFY2 with its step.
 */
#include "data/model/dataissue.h"
#include "data/sync/syncissue.h"
#include "data/sync/syncsnapshot.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <random>

// Seeded simulations of 2–4 devices that edit on their own clocks and exchange snapshots in
// random order. Checks the algebra of the merge on engine-made snapshots and that every
// device ends on the same data. A failure names its seed; rerun with that row alone.
class SyncPropertyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomEditsAndMergesOnSeveralDevicesConverge_data();
    void randomEditsAndMergesOnSeveralDevicesConverge();
};

namespace {
constexpr double kStart = 1704067200.0; // 2024-01-01 UTC, seconds since 1970

// One simulated device: its identifier, wall clock, the workspace it shows, its snapshot, and the
// workspaces it held before its own edits, newest last.
struct Device
{
    QUuid id;
    double wall = kStart; // this device's clock, seconds since 1970
    Workspace workspace;
    SyncSnapshot snapshot;
    // Filled by edit() before each accepted change and cleared by exchange() when a merge changes
    // the workspace.
    QList<Workspace> history;
};

QString revisionKey(const SyncRevision &revision)
{
    // Tick and device text joined into one string, so revisions can go into a QSet and be compared
    // across snapshots.
    return QString::number(revision.tick) + QLatin1Char('@') + revision.deviceText();
}

template<typename T>
void collectRevisions(const SyncRecordMap<T> &records, QSet<QString> &into)
{
    // Each record contributes its presence revision and every edit revision, tombstones included.
    for (const auto &entry : records) {
        into.insert(revisionKey(entry.record.presence));
        for (const SyncRevision &edit : entry.record.edits) {
            into.insert(revisionKey(edit));
        }
    }
}

QSet<QString> revisionsOf(const SyncSnapshot &snapshot)
{
    QSet<QString> result;
    collectRevisions(snapshot.folders, result);
    collectRevisions(snapshot.tasks, result);
    return result;
}

template<typename T>
QHash<QString, T> byID(const QList<T> &items)
{
    // Keys items by id, a later duplicate replacing an earlier one; used to compare workspaces
    // regardless of their order.
    QHash<QString, T> result;
    for (const T &item : items) {
        result.insert(item.id, item);
    }
    return result;
}

class Simulation
{
public:
    // The whole run depends only on the seed through m_random. Any change in how many values are
    // drawn, or in what order, changes what each seed simulates.
    explicit Simulation(quint64 seed)
        : m_random(seed)
    {
    }

    // The first property that failed, or an empty text.
    QString run()
    {
        setUp();
        // Between 40 and 99 steps.
        const int steps = 40 + int(below(60));
        for (int step = 0; step < steps; ++step) {
            m_step = step;
            tick();
            // Each step edits one random device with odds of 65 in 100, and otherwise exchanges
            // between two devices.
            const QString failure = below(100) < 65 ? edit(m_devices[below(m_devices.size())]) : exchangeRandom();
            if (!failure.isEmpty()) {
                return failure;
            }
        }
        return converge();
    }

private:
    // Modulo of the next 64-bit value. The bound must not be zero, which is why callers check a
    // list for emptiness before drawing an index into it.
    quint64 below(quint64 bound) { return m_random() % bound; }
    bool chance(int percent) { return below(100) < quint64(percent); }

    // During converge m_step is -1, so failures there read "step -1".
    QString fail(const QString &what) const { return QStringLiteral("step %1: %2").arg(m_step).arg(what); }

    Instant now(const Device &device) const { return Instant::fromSecondsSince1970(device.wall); }

    // One counter serves every device, so new ids never collide across devices; only revived
    // tombstone ids repeat.
    QString newID(const QString &prefix) { return prefix + QString::number(m_nextID++); }

    TaskItem newTask(const Device &device, const Workspace &workspace)
    {
        TaskItem task;
        // Now and then a deleted identifier comes back, as an undo of a deletion would.
        const QStringList known = knownTaskIDs(device);
        // A revived id is one that this device's snapshot holds as a tombstone.
        task.id = (!known.isEmpty() && chance(15)) ? known.at(below(known.size())) : newID(QStringLiteral("T"));
        task.title = QStringLiteral("任务%1").arg(below(5));
        task.createdAt = now(device);
        task.updatedAt = now(device);
        // Only four values, so equal orders among tasks are common.
        task.order = double(below(4)); // equal orders happen
        if (!workspace.folders.isEmpty() && chance(50)) {
            task.folderID = workspace.folders.at(below(workspace.folders.size())).id;
        }
        return task;
    }

    QStringList knownTaskIDs(const Device &device) const
    {
        // Ids whose record in the device's snapshot is a tombstone.
        QStringList ids;
        for (const auto &entry : device.snapshot.tasks) {
            if (entry.record.isTombstone()) {
                ids.append(entry.id);
            }
        }
        return ids;
    }

    void setUp()
    {
        // Two to four devices.
        const int count = 2 + int(below(3));
        Workspace shared;
        for (int i = 0; i < 2; ++i) {
            shared.folders.append(TaskFolder { newID(QStringLiteral("F")), QStringLiteral("文件夹"), QStringLiteral("blue") });
        }
        for (int i = 0; i < 3; ++i) {
            // A throwaway device whose clock is 100 seconds before kStart, so the shared tasks are
            // dated before every device's starting clock; its empty snapshot offers no ids to
            // revive.
            Device seedDevice;
            seedDevice.wall = kStart - 100;
            shared.tasks.append(newTask(seedDevice, shared));
        }
        for (int i = 0; i < count; ++i) {
            Device device;
            // Sixteen bytes for fromRfc4122, made from the decimal digits of a random number,
            // zero-padded on the left and cut to 16.
            device.id = QUuid::fromRfc4122(QByteArray::number(quint64(m_random())).rightJustified(16, '0', true));
            device.wall = kStart + double(below(5));
            // Device 0 has data; the others start empty, or from the same backup.
            device.workspace = (i == 0 || chance(30)) ? shared : Workspace();
            // Each device seeds its snapshot from its own starting workspace and identifier, so
            // devices starting from the shared backup hold separately seeded records that merging
            // has to reconcile.
            device.snapshot = SyncSnapshot::seed(device.workspace, device.id);
            m_devices.append(device);
        }
    }

    // Clocks move on by a little, sometimes not at all, sometimes backwards, sometimes to
    // another device's reading.
    void tick()
    {
        for (Device &device : m_devices) {
            const int roll = int(below(100));
            // 10 in 100: back by up to 4.999 s; 10: copy any device's wall, perhaps its own; 65:
            // forward by up to 1.999 s; the remaining 15 leave the clock as it is.
            if (roll < 10) {
                device.wall -= double(below(5000)) / 1000.0;
            } else if (roll < 20) {
                device.wall = m_devices.at(below(m_devices.size())).wall;
            } else if (roll < 85) {
                device.wall += double(below(2000)) / 1000.0;
            }
        }
    }

    QString edit(Device &device)
    {
        Workspace next = device.workspace;
        change(device, next);
        // An edit that changed nothing, for example a reorder to the same value, is not stamped.
        if (next == device.workspace) {
            return {};
        }
        try {
            // The candidate workspace is checked first, so only workspaces the data model accepts
            // get stamped.
            next.validate();
        } catch (const DataIssue &) {
            return {}; // the store would refuse this edit too
        }
        try {
            // Stamps against the workspace before the edit, then validates the snapshot; any
            // failure here is a property failure, not a skipped edit.
            device.snapshot.recordLocalEdits(device.workspace, next, device.id, now(device));
            device.snapshot.validate();
        } catch (const Error &error) {
            return fail(QStringLiteral("stamping failed: ") + error.message());
        }
        // The old workspace goes into history only once the stamp has succeeded.
        device.history.append(device.workspace);
        device.workspace = next;
        return {};
    }

    void change(Device &device, Workspace &next)
    {
        // Every change works on the copy in next; the device's own workspace stays untouched until
        // edit() accepts it.
        QList<TaskItem> &tasks = next.tasks;
        const auto touch = [&](TaskItem &task) { task.updatedAt = now(device); };
        // kind picks the change: 0 adds a task, 1 to 8 follow the cases below, and 9 reorders.
        const int kind = int(below(10));
        if (kind == 0 || tasks.isEmpty()) {
            TaskItem task = newTask(device, next);
            // A revived id may already be live in this workspace; then nothing is added and edit()
            // sees no change.
            if (next.taskIndex(task.id) < 0) {
                tasks.append(task);
            }
            return;
        }
        // A reference into next.tasks, valid until a case removes items from that list.
        TaskItem &task = tasks[below(tasks.size())];
        switch (kind) {
        case 1: {
            const int field = int(below(6));
            if (field == 0) {
                task.title = QStringLiteral("改%1").arg(below(5));
            } else if (field == 1) {
                task.notes = QStringLiteral("备注%1").arg(below(3));
            } else if (field == 2) {
                task.priority = qint64(below(4));
            } else if (field == 3) {
                task.order = double(below(6)) / 2.0;
            } else if (field == 4) {
                // Toggles: a completed task is reopened, and an open one is completed now.
                task.completedAt = task.completedAt ? std::nullopt : std::optional(now(device));
            } else {
                task.createdAt = now(device);
            }
            touch(task);
            break;
        }
        case 2: {
            const int timing = int(below(3));
            // timing 0 clears start and end, 1 sets a start only, and 2 sets a start and an end 0,
            // 30 or 60 minutes later.
            task.start = timing == 0 ? std::nullopt : std::optional(Instant::fromSecondsSinceReference(double(below(10)) * 3600));
            task.end = timing == 2 ? std::optional(task.start->addingSeconds(double(below(3)) * 1800)) : std::nullopt;
            task.allDay = chance(50);
            touch(task);
            break;
        }
        case 3: { // reparent: under a top-level task of the same folder, or back to top level
            if (task.parentID || chance(30)) {
                task.parentID.reset();
            } else {
                // Any task may be drawn, the task itself or a sub-task included; whether the
                // result is accepted is left to next.validate() in edit().
                const TaskItem &parent = tasks.at(below(tasks.size()));
                task.parentID = parent.id;
                // The sub-task takes its parent's folder.
                task.folderID = parent.folderID;
            }
            touch(task);
            break;
        }
        case 4: { // trash or restore with the sub-tasks
            // The chosen task decides the direction: if it is trashed, it and its direct sub-tasks
            // are restored, otherwise all of them are trashed now.
            const std::optional<Instant> deletedAt = task.deletedAt ? std::nullopt : std::optional(now(device));
            const QString id = task.id;
            for (TaskItem &item : tasks) {
                if (item.id == id || item.parentID == id) {
                    item.deletedAt = deletedAt;
                    touch(item);
                }
            }
            break;
        }
        case 5: { // delete for good with the sub-tasks
            // The id is copied first because removeIf may remove the task that the reference
            // names.
            const QString id = task.id;
            tasks.removeIf([&](const TaskItem &item) { return item.id == id || item.parentID == id; });
            break;
        }
        case 6: { // move to another folder with the sub-tasks
            // Sub-tasks are not moved on their own; they follow their parent.
            if (task.parentID) {
                break;
            }
            // No folder with odds of 20 in 100, or when none exist.
            const std::optional<QString> folder
                = next.folders.isEmpty() || chance(20) ? std::nullopt : std::optional(next.folders.at(below(next.folders.size())).id);
            const QString id = task.id;
            for (TaskItem &item : tasks) {
                if (item.id == id || item.parentID == id) {
                    item.folderID = folder;
                    touch(item);
                }
            }
            break;
        }
        case 7: { // folders: create, rename, recolour or delete
            const int what = int(below(4));
            if (what == 0 || next.folders.isEmpty()) {
                next.folders.append(TaskFolder { newID(QStringLiteral("F")), QStringLiteral("新文件夹"), QStringLiteral("green") });
            } else {
                TaskFolder &folder = next.folders[below(next.folders.size())];
                if (what == 1) {
                    folder.name = QStringLiteral("名%1").arg(below(4));
                } else if (what == 2) {
                    folder.color = chance(50) ? QStringLiteral("pink") : QStringLiteral("teal");
                } else {
                    const QString id = folder.id;
                    // Deleting a folder also clears it from every task filed in it.
                    next.folders.removeIf([&](const TaskFolder &f) { return f.id == id; });
                    for (TaskItem &item : tasks) {
                        if (item.folderID == id) {
                            item.folderID.reset();
                        }
                    }
                }
            }
            break;
        }
        case 8: // undo-like: an earlier state comes back and is stamped afresh
            if (!device.history.isEmpty()) {
                // Picks one of at most the last four states: with six entries, index 5, 4, 3 or 2.
                // edit() then appends the current workspace, so this undo can itself be undone.
                next = device.history.at(device.history.size() - 1 - qsizetype(below(std::min<qsizetype>(device.history.size(), 4))));
            }
            break;
        default: // reorder
            task.order = double(below(8)) - 2.0;
            touch(task);
            break;
        }
    }

    QString exchangeRandom()
    {
        const qsizetype receiver = below(m_devices.size());
        // Draws from one fewer device and skips over the receiver: with three devices and receiver
        // 1, a draw of 0 gives 0 and a draw of 1 gives 2.
        qsizetype sender = below(m_devices.size() - 1);
        if (sender >= receiver) {
            ++sender;
        }
        return exchange(receiver, sender, true);
    }

    // The receiver reads the sender's file and merges it, as the store's sync bridge does.
    QString exchange(qsizetype receiverIndex, qsizetype senderIndex, bool checkAlgebra)
    {
        Device &receiver = m_devices[receiverIndex];
        const SyncSnapshot &sent = m_devices.at(senderIndex).snapshot;
        SyncSnapshot received;
        try {
            // The snapshot goes through its JSON text, as it would through a shared file, and must
            // come back equal.
            received = SyncSnapshot::fromJson(sent.toJson());
        } catch (const Error &error) {
            return fail(QStringLiteral("file did not read back: ") + error.message());
        }
        if (!(received == sent)) {
            return fail(QStringLiteral("file round trip changed the snapshot"));
        }
        const SyncSnapshot &mine = receiver.snapshot;
        try {
            // Merges the received snapshot into the receiver's own; the receiver's state is
            // replaced only after the merge and the materialisation have both succeeded.
            const SyncSnapshot merged = mine.merging(received);
            if (checkAlgebra) {
                if (const QString failure = checkMerge(mine, received, merged); !failure.isEmpty()) {
                    return fail(failure);
                }
            }
            // The receiver's current workspace supplies the previous order that materialize keeps.
            const Workspace workspace = merged.materialize(receiver.workspace);
            if (!(workspace == receiver.workspace)) {
                // Once a merge changes the workspace, earlier states are dropped, so an undo-like
                // edit never brings back a state from before that merge.
                receiver.history.clear();
            }
            receiver.snapshot = merged;
            receiver.workspace = workspace;
        } catch (const Error &error) {
            return fail(QStringLiteral("merge or materialisation failed: ") + error.message());
        }
        return {};
    }

    QString checkMerge(const SyncSnapshot &a, const SyncSnapshot &b, const SyncSnapshot &merged)
    {
        // Swapped operands must give the same result.
        if (!(b.merging(a) == merged)) {
            return QStringLiteral("merge is not commutative");
        }
        if (!(a.merging(a) == a)) {
            return QStringLiteral("merge is not idempotent");
        }
        // Merging b into a result that already holds b must change nothing.
        if (!(merged.merging(b) == merged)) {
            return QStringLiteral("merging the same snapshot again changed the result");
        }
        const SyncSnapshot empty;
        // A default snapshot must be a neutral element on either side.
        if (!(a.merging(empty) == a) || !(empty.merging(a) == a)) {
            return QStringLiteral("the empty snapshot is no identity");
        }
        if (merged.clock != std::max(a.clock, b.clock)) {
            return QStringLiteral("merged clock is not the larger clock");
        }
        QSet<QString> inputs = revisionsOf(a);
        inputs.unite(revisionsOf(b));
        // Every revision in the result must come from a or b; contains with a set checks that it
        // is a subset.
        if (!inputs.contains(revisionsOf(merged))) {
            return QStringLiteral("the merge made a revision of its own");
        }
        // A third snapshot from a random device, possibly the same as a or b, for the
        // associativity check.
        const SyncSnapshot &c = m_devices.at(below(m_devices.size())).snapshot;
        if (!(a.merging(b).merging(c) == a.merging(b.merging(c)))) {
            return QStringLiteral("merge is not associative");
        }
        return {};
    }

    QString converge()
    {
        m_step = -1;
        // Two full rounds: every device merges every other device's current snapshot.
        for (int round = 0; round < 2; ++round) {
            for (qsizetype i = 0; i < m_devices.size(); ++i) {
                for (qsizetype j = 0; j < m_devices.size(); ++j) {
                    if (i != j) {
                        // The algebra checks are off here; only convergence is checked.
                        if (const QString failure = exchange(i, j, false); !failure.isEmpty()) {
                            return failure;
                        }
                    }
                }
            }
        }
        const Device &first = m_devices.constFirst();
        for (const Device &device : std::as_const(m_devices)) {
            // Snapshots must match exactly, but workspaces only by id, since each device keeps the
            // order of its own previous workspace.
            if (!(device.snapshot == first.snapshot)) {
                return QStringLiteral("snapshots did not converge");
            }
            if (byID(device.workspace.tasks) != byID(first.workspace.tasks) || byID(device.workspace.folders) != byID(first.workspace.folders)) {
                return QStringLiteral("workspaces did not converge");
            }
        }
        // One more exchange changes nothing.
        const QList<Device> settled = m_devices;
        // Each device merges its ring neighbour's snapshot, this time with the algebra checks, and
        // must end as it was.
        for (qsizetype i = 0; i < m_devices.size(); ++i) {
            if (const QString failure = exchange(i, (i + 1) % m_devices.size(), true); !failure.isEmpty()) {
                return failure;
            }
            if (!(m_devices.at(i).snapshot == settled.at(i).snapshot) || !(m_devices.at(i).workspace == settled.at(i).workspace)) {
                return QStringLiteral("an exchange after convergence changed a device");
            }
        }
        return {};
    }

    // Seeded in the constructor; the only source of randomness.
    std::mt19937_64 m_random;
    QList<Device> m_devices;
    // Next number for newID, shared by folders and tasks.
    int m_nextID = 0;
    // The step shown in failure texts.
    int m_step = 0;
};
} // namespace

void SyncPropertyTest::randomEditsAndMergesOnSeveralDevicesConverge_data()
{
    QTest::addColumn<quint64>("seed");
    // Sixty fixed seeds, so every run simulates the same cases and a failing row can be rerun
    // alone.
    for (quint64 seed = 1; seed <= 60; ++seed) {
        QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << seed;
    }
}

void SyncPropertyTest::randomEditsAndMergesOnSeveralDevicesConverge()
{
    QFETCH(quint64, seed);
    const QString failure = Simulation(seed).run();
    // The failure text names the seed as well as the step.
    QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("seed %1, %2").arg(seed).arg(failure)));
}

QTEST_GUILESS_MAIN(SyncPropertyTest)
#include "syncpropertytest.moc"
