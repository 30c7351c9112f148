#include "sync/synccycle.h"

#include "heldwrite.h"
#include "syncharness.h"
#include "workerwrites.h"

#include "sync/systemerror.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kSynced = QStringLiteral("已同步");
const QString kFailurePrefix = QStringLiteral("暂时无法同步，本机数据已保留。\n");

// Inode and times of a file: whether it was written since.
struct Written
{
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    friend bool operator==(const Written &, const Written &) = default;
};

Written writtenOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return Written { info.st_ino, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec };
}

int fullReads(SyncDevice &device)
{
    return device.sync().folder().pullMemory()->fullReads();
}

// Two machines over one folder, both synced; the files are taken as settled at once, since a
// test's files are all new.
struct Pair
{
    QTemporaryDir root;
    SyncDevice a { root.path() };
    SyncDevice b { root.path() };

    bool connect()
    {
        for (SyncDevice *device : { &a, &b }) {
            device->sync().folder().pullMemory()->setSettleNanoseconds(0);
        }
        a.addTask(QStringLiteral("甲的任务"));
        b.addTask(QStringLiteral("乙的任务"));
        return a.connect() && b.connect() && a.cycle() && b.cycle() && a.cycle();
    }
};

} // namespace

class SyncCycleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quietCycleReadsMergesAndWritesNothing();
    void quietCycleStillSeesEachChange_data();
    void quietCycleStillSeesEachChange();
    void halfWrittenPeerFileFailsThenIsReadWhole();
    void editWhileTheMergeRunsIsKeptAndTheMergeIsMadeAgain();
    void folderRemovedWhileTheMergeRunsFailsThePublishOnly();
};

void SyncCycleTest::quietCycleReadsMergesAndWritesNothing()
{
    Pair pair;
    QVERIFY(pair.connect());
    QCOMPARE(pair.a.sync().status(), kSynced);
    const int reads = fullReads(pair.a);
    const Written workspace = writtenOf(pair.a.fixture.path(QStringLiteral("workspace.json")));
    const Written published = writtenOf(pair.a.deviceFile());
    const std::optional<LocalSyncReplica> replica = pair.a.store().syncReplica();

    for (int i = 0; i < 3; ++i) {
        QVERIFY(pair.a.cycle());
    }

    QCOMPARE(fullReads(pair.a), reads);
    QVERIFY(pair.a.store().syncReplica() == replica);
    QCOMPARE(writtenOf(pair.a.fixture.path(QStringLiteral("workspace.json"))), workspace);
    QCOMPARE(writtenOf(pair.a.deviceFile()), published);
    QCOMPARE(pair.a.sync().status(), kSynced);
}

void SyncCycleTest::quietCycleStillSeesEachChange_data()
{
    QTest::addColumn<std::function<void(Pair &)>>("change");
    // A title the cycle must bring to this machine, or none when the cycle must fail.
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("reread");

    // A peer's sync client drops a new file in place.
    QTest::newRow("peer file replaced by rename") << std::function<void(Pair &)>([](Pair &pair) {
        pair.b.fixture.clock.advance(60);
        pair.b.store().updateTask(true, pair.b.store().data().tasks.first().id, [](TaskItem &task) { task.title = QStringLiteral("乙改的"); });
        QVERIFY(pair.b.cycle());
    }) << QStringLiteral("乙改的") << true;
    QTest::newRow("peer file rewritten in place, same size, modification time put back")
        << std::function<void(Pair &)>([](Pair &pair) {
               const QString path = pair.b.deviceFile();
               struct stat before = {};
               QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
               QByteArray bytes;
               {
                   QFile file(path);
                   QVERIFY(file.open(QIODevice::ReadOnly));
                   bytes = file.readAll();
               }
               // Same length in UTF-8, another title under the same revisions (which the
               // merge then keeps as ours: only the read is looked at).
               bytes.replace(QStringLiteral("乙的任务").toUtf8(), QStringLiteral("丁的任务").toUtf8());
               QFile file(path);
               QVERIFY(file.open(QIODevice::ReadWrite));
               QCOMPARE(file.write(bytes), bytes.size());
               file.close();
               const timespec times[2] = { before.st_atim, before.st_mtim };
               // File times move in clock ticks: repeat until the change time has moved on.
               QTRY_VERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0
                           && writtenOf(path).changed != qint64(before.st_ctim.tv_sec) * 1'000'000'000 + before.st_ctim.tv_nsec);
               QCOMPARE(writtenOf(path).modified, qint64(before.st_mtim.tv_sec) * 1'000'000'000 + before.st_mtim.tv_nsec);
               QCOMPARE(QFileInfo(path).size(), qint64(before.st_size));
           })
        << QStringLiteral("乙的任务") << true;
    QTest::newRow("peer file touched") << std::function<void(Pair &)>([](Pair &pair) {
        const QString path = pair.b.deviceFile();
        const Written before = writtenOf(path);
        QTRY_VERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0 && !(writtenOf(path) == before));
    }) << QStringLiteral("乙的任务") << true;
    QTest::newRow("peer file truncated") << std::function<void(Pair &)>([](Pair &pair) {
        QFile file(pair.b.deviceFile());
        QVERIFY(file.resize(10));
    }) << QString() << true;
    QTest::newRow("our own edit") << std::function<void(Pair &)>([](Pair &pair) { pair.a.addTask(QStringLiteral("本机新任务")); })
                                  << QStringLiteral("本机新任务") << false;
}

void SyncCycleTest::quietCycleStillSeesEachChange()
{
    QFETCH(std::function<void(Pair &)>, change);
    QFETCH(QString, title);
    QFETCH(bool, reread);
    Pair pair;
    QVERIFY(pair.connect());
    QVERIFY(pair.a.cycle());
    const int reads = fullReads(pair.a);
    const Written published = writtenOf(pair.a.deviceFile());

    change(pair);
    QVERIFY(pair.a.cycle());

    if (title.isEmpty()) {
        // A truncated file is read and refused, as every broken file is.
        QVERIFY(fullReads(pair.a) > reads);
        QVERIFY(pair.a.sync().status().startsWith(kFailurePrefix));
        return;
    }
    QCOMPARE(pair.a.sync().status(), kSynced);
    QVERIFY(titlesOf(pair.a.store()).contains(title));
    if (reread) {
        QVERIFY(fullReads(pair.a) > reads);
    } else {
        // Our own edit alone: nothing is read, and our file is published.
        QCOMPARE(fullReads(pair.a), reads);
        QVERIFY(!(writtenOf(pair.a.deviceFile()) == published));
    }
}

void SyncCycleTest::halfWrittenPeerFileFailsThenIsReadWhole()
{
    Pair pair;
    QVERIFY(pair.connect());
    pair.b.fixture.clock.advance(60);
    pair.b.addTask(QStringLiteral("乙的新任务"));
    QVERIFY(pair.b.cycle());
    const QString path = pair.b.deviceFile();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();

    // WHEN a's cycle finds the file half written by b's sync client
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(whole.left(whole.size() / 2)), whole.size() / 2);
    file.close();
    QVERIFY(pair.a.cycle());
    QVERIFY(pair.a.sync().status().startsWith(kFailurePrefix));
    QVERIFY(!titlesOf(pair.a.store()).contains(QStringLiteral("乙的新任务")));

    // THEN the next cycle reads it again once it is whole
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(whole.mid(whole.size() / 2)), whole.size() - whole.size() / 2);
    file.close();
    QVERIFY(pair.a.cycle());
    QCOMPARE(pair.a.sync().status(), kSynced);
    QVERIFY(titlesOf(pair.a.store()).contains(QStringLiteral("乙的新任务")));
}

void SyncCycleTest::editWhileTheMergeRunsIsKeptAndTheMergeIsMadeAgain()
{
    Pair pair;
    QVERIFY(pair.connect());
    const QString id = pair.a.store().data().tasks.first().id;
    pair.b.fixture.clock.advance(60);
    pair.b.store().updateTask(true, id, [](TaskItem &task) { task.priority = 3; });
    QVERIFY(pair.b.cycle());
    HeldWrite held;
    WorkerWrites merges(QStringLiteral("workspace.json"), [&held](int count) {
        if (count == 1) {
            held.hold();
        }
    });
    QCOMPARE(pair.a.sleeper.fire(), 1);
    QTRY_COMPARE(merges.count(), 1);

    // WHEN the user edits while the worker writes the merged file
    pair.a.fixture.clock.advance(30);
    pair.a.store().updateTask(true, id, [](TaskItem &task) { task.title = QStringLiteral("合并时改的"); });
    // THEN the edit is in memory and on disk while the cycle still runs
    QCOMPARE(pair.a.store().data().task(id)->title, QStringLiteral("合并时改的"));
    QVERIFY(pair.a.fixture.readFile(QStringLiteral("workspace.json")).contains(QStringLiteral("合并时改的").toUtf8()));
    QVERIFY(pair.a.sync().isSyncing());
    held.release();
    QVERIFY(pair.a.finishCycle());

    // THEN the merge was made again over the edit, which is kept and published
    QCOMPARE(merges.count(), 2);
    const TaskItem *task = pair.a.store().data().task(id);
    QCOMPARE(task->title, QStringLiteral("合并时改的"));
    QCOMPARE(task->priority, 3);
    QCOMPARE(pair.a.sync().status(), kSynced);
    QVERIFY(pair.b.cycle());
    QCOMPARE(contentOf(pair.b.store()), contentOf(pair.a.store()));
}

void SyncCycleTest::folderRemovedWhileTheMergeRunsFailsThePublishOnly()
{
    Pair pair;
    QVERIFY(pair.connect());
    pair.b.addTask(QStringLiteral("乙的新任务"));
    QVERIFY(pair.b.cycle());
    pair.a.addTask(QStringLiteral("待发布"));
    const QString folder = pair.root.path() + QStringLiteral("/TaskSync-v1");
    const WorkerWrites merges(QStringLiteral("workspace.json"), [folder](int) { QDir(folder).removeRecursively(); });

    QVERIFY(pair.a.cycle());

    // The merge itself touches no file of the folder: it is kept, in memory and on disk, and
    // only the publish that follows it fails.
    QCOMPARE(merges.count(), 1);
    QCOMPARE(pair.a.sync().status(), kFailurePrefix + SystemError::describe(ENOENT));
    const QStringList titles = titlesOf(pair.a.store());
    QVERIFY(titles.contains(QStringLiteral("待发布")) && titles.contains(QStringLiteral("乙的新任务")));
    const QByteArray saved = pair.a.fixture.readFile(QStringLiteral("workspace.json"));
    QVERIFY(saved.contains(QStringLiteral("待发布").toUtf8()) && saved.contains(QStringLiteral("乙的新任务").toUtf8()));
    QVERIFY(!pair.a.store().hasUnsavedChanges());

    // WHEN the next cycle finds the folder gone: it makes it again and publishes
    QVERIFY(pair.a.cycle());
    QCOMPARE(pair.a.sync().status(), kSynced);
    QVERIFY(QFileInfo::exists(pair.a.deviceFile()));
}

QTEST_MAIN(SyncCycleTest)
#include "synccycletest.moc"
