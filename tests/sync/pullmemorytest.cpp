#include "sync/pullmemory.h"

#include "builders.h"
#include "syncbuilders.h"

#include "sync/syncfolderfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace SyncBuilders;

namespace {

// A sync folder holding one peer's device file, written just now.
struct Folder
{
    QTemporaryDir root;
    QString path;

    Folder()
    {
        QDir(root.path()).mkdir(SyncFolderFiles::folderName());
        path = root.filePath(SyncFolderFiles::folderName());
        const SyncSnapshot snapshot = SyncSnapshot::seed(Builders::makeWorkspace({}, { Builders::makeTask(QStringLiteral("T"), QStringLiteral("周报")) }), deviceY());
        QFile file(path + u'/' + SyncFolderFiles::deviceFileName(deviceY()));
        if (!file.open(QIODevice::WriteOnly) || file.write(snapshot.toJson()) < 0) {
            qFatal("cannot write the device file");
        }
    }

    CloudPull pull(PullMemory &memory) const { return SyncFolderFiles::pull(path, deviceX(), makeCancelFlag(), &memory); }
};

} // namespace

class PullMemoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unchangedFilesAreNotReadAgain();
    void filesChangedJustBeforeTheirReadAreReadAgain();
};

void PullMemoryTest::unchangedFilesAreNotReadAgain()
{
    Folder folder;
    PullMemory memory;
    memory.setSettleNanoseconds(0);

    const CloudPull first = folder.pull(memory);
    const CloudPull second = folder.pull(memory);

    QCOMPARE(memory.fullReads(), 1);
    QVERIFY(!first.unchanged);
    QVERIFY(second.unchanged);
    QCOMPARE(second.snapshot, first.snapshot);
    QCOMPARE(second.published, first.published);
    QCOMPARE(second.snapshot, SyncFolderFiles::pull(folder.path, deviceX(), makeCancelFlag()).snapshot);
}

// Times move in clock ticks: a file written in the tick of its read could be written again in
// that tick with the same times, so it is not remembered until it is older than that.
void PullMemoryTest::filesChangedJustBeforeTheirReadAreReadAgain()
{
    Folder folder;
    PullMemory memory;

    QVERIFY(!folder.pull(memory).unchanged);
    QVERIFY(!folder.pull(memory).unchanged);
    QCOMPARE(memory.fullReads(), 2);
}

QTEST_GUILESS_MAIN(PullMemoryTest)
#include "pullmemorytest.moc"
