/*
 * Builds sync snapshots from small record helpers and checks how materialize turns them into a
 * workspace. Items the previous workspace held keep its order, new ones follow by presence
 * revision and then by id, and tombstoned items drop out. The snapshot's content overrides the
 * previous workspace's, and broken folder and parent links are repaired. The ordering helpers
 * orderTasks and compareFolderIDsByPresence are also driven directly, and a last case checks the
 * live-folder limit that materialize enforces.
 */
#include "builders.h"
#include "data/model/dataissue.h"
#include "data/sync/syncsnapshot.h"
#include "syncbuilders.h"

#include <QTest>

using namespace SyncBuilders;
using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

// Lets SyncSnapshot serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(SyncSnapshot)

// SyncSnapshot::materialize with its ordering and link repairs.
class SyncMaterializeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldersKeepThePreviousOrderThenFollowTheirPresence();
    void tasksKeepThePreviousOrderThenFollowTheirPresence_data();
    void tasksKeepThePreviousOrderThenFollowTheirPresence();
    void snapshotContentWins();
    void materializingRepairsBrokenParentAndFolderLinks_data();
    void materializingRepairsBrokenParentAndFolderLinks();
    void tooManyLiveFolders();
};

namespace {
// A task's id and its two links; a link left unset means none.
struct TaskLinks
{
    QString id;
    std::optional<QString> folderID = {};
    std::optional<QString> parentID = {};
};

TaskItem makeLinkedTask(const TaskLinks &links)
{
    // Everything but the links comes from makeTask's defaults.
    TaskItem task = makeTask(links.id);
    task.folderID = links.folderID;
    task.parentID = links.parentID;
    return task;
}

// Every task and folder live at one presence, so the order is by id.
SyncSnapshot snapshotOf(const QStringList &folderIDs, const QList<TaskLinks> &tasks)
{
    SyncSnapshot snapshot;
    snapshot.clock = 1;
    for (const QString &id : folderIDs) {
        snapshot.folders.insert(id, folderRecord(makeFolder(id), revision(1, deviceX())));
    }
    for (const TaskLinks &links : tasks) {
        snapshot.tasks.insert(links.id, taskRecord(makeLinkedTask(links), revision(1, deviceX())));
    }
    return snapshot;
}

// Works on any list whose items have an id, tasks or folders alike.
QStringList ids(const auto &items)
{
    QStringList result;
    for (const auto &item : items) {
        result.append(item.id);
    }
    return result;
}

QString describeTask(const TaskItem &task)
{
    // Gives id/folder/parent with "-" for an unset link, e.g. "B/F/A" for sub-task B of A in
    // folder F.
    return task.id + QLatin1Char('/') + task.folderID.value_or(QStringLiteral("-")) + QLatin1Char('/') + task.parentID.value_or(QStringLiteral("-"));
}
} // namespace

void SyncMaterializeTest::foldersKeepThePreviousOrderThenFollowTheirPresence()
{
    SyncSnapshot snapshot;
    snapshot.clock = 10;
    for (const QString &id : { QStringLiteral("A"), QStringLiteral("C") }) {
        snapshot.folders.insert(id, folderRecord(makeFolder(id), revision(1, deviceX())));
    }
    // B was in the previous workspace but is tombstoned, so it is dropped from its previous place.
    snapshot.folders.insert(QStringLiteral("B"), tombstone<TaskFolder>(revision(2, deviceY())));
    // D and E are new to the previous workspace. E's presence tick 3 is below D's 5, so E comes
    // first even though D sorts first by id.
    snapshot.folders.insert(QStringLiteral("D"), folderRecord(makeFolder(QStringLiteral("D")), revision(5, deviceX())));
    snapshot.folders.insert(QStringLiteral("E"), folderRecord(makeFolder(QStringLiteral("E")), revision(3, deviceY())));
    const Workspace previous = makeWorkspace({ makeFolder(QStringLiteral("A")), makeFolder(QStringLiteral("B")), makeFolder(QStringLiteral("C")) }, {});

    const Workspace result = snapshot.materialize(previous);
    QCOMPARE(ids(result.folders), (QStringList { QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("D") }));
    // The comparer is a strict less-than: true for E before D, false the other way and false for
    // an item against itself.
    QVERIFY(SyncSnapshot::compareFolderIDsByPresence(snapshot.folders, QStringLiteral("E"), QStringLiteral("D")));
    QVERIFY(!SyncSnapshot::compareFolderIDsByPresence(snapshot.folders, QStringLiteral("D"), QStringLiteral("E")));
    QVERIFY(!SyncSnapshot::compareFolderIDsByPresence(snapshot.folders, QStringLiteral("D"), QStringLiteral("D")));
}

void SyncMaterializeTest::tasksKeepThePreviousOrderThenFollowTheirPresence_data()
{
    QTest::addColumn<SyncSnapshot>("snapshot");
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<QStringList>("expected");

    SyncSnapshot byPresence;
    byPresence.clock = 9;
    // At presence tick 4 the two ties differ only in device, and the expected order puts the
    // deviceX one first.
    const QList<std::pair<QString, SyncRevision>> presences {
        { QStringLiteral("late"), revision(9, deviceX()) },
        { QStringLiteral("tie-y"), revision(4, deviceY()) },
        { QStringLiteral("tie-x"), revision(4, deviceX()) },
        { QStringLiteral("early"), revision(2, deviceY()) },
    };
    for (const auto &[id, presence] : presences) {
        byPresence.tasks.insert(id, taskRecord(makeTask(id), presence));
    }
    QTest::newRow("new tasks by presence, then device")
        << byPresence << QStringList() << QStringList { QStringLiteral("early"), QStringLiteral("tie-x"), QStringLiteral("tie-y"), QStringLiteral("late") };
    // late keeps its previous first place, gone is not in the snapshot and vanishes, early
    // follows, and then the two new tasks come by presence.
    QTest::newRow("previous order first") << byPresence << QStringList { QStringLiteral("late"), QStringLiteral("gone"), QStringLiteral("early") }
                                          << QStringList { QStringLiteral("late"), QStringLiteral("early"), QStringLiteral("tie-x"), QStringLiteral("tie-y") };

    // Equal presence: by id as Unicode scalars. U+1F600 (a surrogate pair in UTF-16) sorts after
    // U+FF41 although its first code unit is smaller.
    const SyncSnapshot tied
        = snapshotOf({}, { { QStringLiteral("b") }, { QStringLiteral("a") }, { QStringLiteral("\U0001F600") }, { QStringLiteral("\uFF41") } });
    QTest::newRow("equal presence by id") << tied << QStringList()
                                          << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\uFF41"), QStringLiteral("\U0001F600") };
}

void SyncMaterializeTest::tasksKeepThePreviousOrderThenFollowTheirPresence()
{
    QFETCH(SyncSnapshot, snapshot);
    QFETCH(QStringList, previous);
    QFETCH(QStringList, expected);

    QList<TaskItem> previousTasks;
    for (const QString &id : previous) {
        previousTasks.append(makeTask(id));
    }
    // orderTasks takes the snapshot's records and the previous task list, so the ordering is
    // checked without materialising.
    QCOMPARE(ids(SyncSnapshot::orderTasks(snapshot.tasks, previousTasks)), expected);
}

void SyncMaterializeTest::snapshotContentWins()
{
    SyncSnapshot snapshot = snapshotOf({ QStringLiteral("F") }, { { QStringLiteral("T") } });
    // Only the snapshot's copy of T gets the new title; the previous workspace's T and folder F
    // carry stale text.
    snapshot.tasks.find(QStringLiteral("T"))->value->title = QStringLiteral("来自快照");
    TaskItem stale = makeTask(QStringLiteral("T"), QStringLiteral("旧的"));
    const Workspace result = snapshot.materialize(makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("旧名")) }, { stale }));
    QCOMPARE(result.tasks.at(0).title, QStringLiteral("来自快照"));
    // The folder name is the builder's default, not the previous workspace's, so folders also take
    // the snapshot's content.
    QCOMPARE(result.folders.at(0).name, makeFolder(QStringLiteral("F")).name);
    QCOMPARE(result.version, 2);
}

void SyncMaterializeTest::materializingRepairsBrokenParentAndFolderLinks_data()
{
    QTest::addColumn<SyncSnapshot>("snapshot");
    QTest::addColumn<QStringList>("expected"); // id/folder/parent per task, "-" for none

    const QString f = QStringLiteral("F");
    const QString g = QStringLiteral("G");
    QTest::newRow("sound links stay") << snapshotOf({ f }, { { QStringLiteral("A"), f, {} }, { QStringLiteral("B"), f, QStringLiteral("A") } })
                                      << QStringList { QStringLiteral("A/F/-"), QStringLiteral("B/F/A") };
    // B is a sub-task of A, so C, whose parent B is itself a sub-task, loses its parent: sub-tasks
    // are kept one level deep.
    QTest::newRow("sub-task of a sub-task becomes top-level")
        << snapshotOf({}, { { QStringLiteral("A") }, { QStringLiteral("B"), {}, QStringLiteral("A") }, { QStringLiteral("C"), {}, QStringLiteral("B") } })
        << QStringList { QStringLiteral("A/-/-"), QStringLiteral("B/-/A"), QStringLiteral("C/-/-") };
    // B sits in F but its parent A is in G, so B is moved to G.
    QTest::newRow("sub-task follows its parent's folder")
        << snapshotOf({ f, g }, { { QStringLiteral("A"), g, {} }, { QStringLiteral("B"), f, QStringLiteral("A") } })
        << QStringList { QStringLiteral("A/G/-"), QStringLiteral("B/G/A") };
    // The parent has no record in the snapshot, so only the parent link is cleared.
    QTest::newRow("sub-task of a missing parent keeps its folder")
        << snapshotOf({ f }, { { QStringLiteral("B"), f, QStringLiteral("gone") } }) << QStringList { QStringLiteral("B/F/-") };
    QTest::newRow("own parent becomes top-level") << snapshotOf({}, { { QStringLiteral("A"), {}, QStringLiteral("A") } })
                                                  << QStringList { QStringLiteral("A/-/-") };
    // G has no record, so A's folder link is cleared.
    QTest::newRow("deleted folder is dropped") << snapshotOf({ f }, { { QStringLiteral("A"), g, {} } }) << QStringList { QStringLiteral("A/-/-") };
    // A's folder G has no record, so A loses it, and B follows its parent and loses F even though
    // F exists. A comes before B since both share one presence and are ordered by id.
    QTest::newRow("parent and sub-task lose a deleted folder together")
        << snapshotOf({ f }, { { QStringLiteral("B"), f, QStringLiteral("A") }, { QStringLiteral("A"), g, {} } })
        << QStringList { QStringLiteral("A/-/-"), QStringLiteral("B/-/A") };

    SyncSnapshot trashedParent = snapshotOf({}, { { QStringLiteral("A") }, { QStringLiteral("B"), {}, QStringLiteral("A") } });
    // Replaces A's live record with a tombstone, so A is not materialised and B becomes top-level.
    trashedParent.tasks.insert(QStringLiteral("A"), tombstone<TaskItem>(revision(1, deviceY())));
    QTest::newRow("parent deleted for good") << trashedParent << QStringList { QStringLiteral("B/-/-") };
}

void SyncMaterializeTest::materializingRepairsBrokenParentAndFolderLinks()
{
    QFETCH(SyncSnapshot, snapshot);
    QFETCH(QStringList, expected);

    // An empty previous workspace leaves the order to presence and then id.
    const Workspace result = snapshot.materialize(Workspace());
    QStringList described;
    for (const TaskItem &task : result.tasks) {
        described.append(describeTask(task));
    }
    QCOMPARE(described, expected);
}

void SyncMaterializeTest::tooManyLiveFolders()
{
    SyncSnapshot snapshot;
    // One folder past kMaxFolders, all of them live.
    for (qsizetype i = 0; i <= Workspace::kMaxFolders; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        snapshot.folders.insert(id, folderRecord(makeFolder(id), revision(0, deviceX())));
    }
    // Called outside the try: the snapshot's own validation must accept this many folder records,
    // and only materialize refuses the live count.
    snapshot.validate();
    try {
        (void)snapshot.materialize(Workspace());
        QFAIL("materialised 10001 folders");
    } catch (const DataIssue &issue) {
        // The refusal comes as a DataIssue carrying the record-limit message.
        QCOMPARE(issue.message(), QStringLiteral("备份内容超过支持数量"));
    }
}

QTEST_GUILESS_MAIN(SyncMaterializeTest)
#include "syncmaterializetest.moc"
