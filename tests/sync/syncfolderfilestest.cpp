/*
 * Tests SyncFolderFiles. It classifies the names listed in a sync folder as device files or
 * placeholders, pulls and merges every device's snapshot within limits on count, kind and size,
 * creates the folder one level deep, and publishes this device's snapshot. outcomeOf turns
 * whatever a call throws into a short label, so data rows state the expected result as text.
 * Folder gives each test a fresh root with the subfolder already made; tests that need the
 * subfolder missing or replaced change it first. Publish tests compare the folder's entries before
 * and after a call, so a leftover temporary file or a write through a link shows up.
 */
#include "sync/syncfolderfiles.h"
#include "data/model/tasktiming.h"
#include "sync/systemerror.h"

#include "builders.h"
#include "storefixture.h"
#include "syncbuilders.h"

#include "data/core/decodingerror.h"
#include "data/core/uuidtext.h"
#include "data/sync/syncissue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace SyncBuilders;

namespace {

// What a call threw, as one comparable text.
template<typename F>
QString outcomeOf(F &&call)
{
    // Each exception type maps to its own label. Any exception type not caught here escapes to
    // QTest and fails the test.
    try {
        call();
    } catch (const SyncIssue &issue) {
        switch (issue.issueCase()) {
        case SyncIssue::Case::invalidData:
            return QStringLiteral("invalidData");
        case SyncIssue::Case::incompatibleVersion:
            return QStringLiteral("incompatibleVersion");
        case SyncIssue::Case::readOnly:
            return QStringLiteral("readOnly");
        case SyncIssue::Case::unavailable:
            return QStringLiteral("unavailable");
        case SyncIssue::Case::messageTooLarge:
            return QStringLiteral("messageTooLarge");
        }
    } catch (const SystemError &error) {
        // Rows build the same text from an errno constant such as ENOENT, so code() is compared as
        // that number.
        return QStringLiteral("system:%1").arg(error.code());
    } catch (const DecodingError &) {
        return QStringLiteral("decoding");
    } catch (const SyncCancelled &) {
        return QStringLiteral("cancelled");
    }
    // "ok" is returned only when the call finishes without throwing.
    return QStringLiteral("ok");
}

SyncSnapshot snapshotWith(const QString &taskID, const QString &title, const QUuid &device)
{
    TaskItem task = Builders::makeTask(taskID, title);
    // A fixed updatedAt means the snapshot does not depend on the current time when it is compared
    // against a pull's result.
    task.updatedAt = Instant::fromSecondsSince1970(1'700'000'000);
    return SyncSnapshot::seed(Builders::makeWorkspace({}, { task }), device);
}

// Two different task ids, so merging a snapshot for each yields two tasks instead of one.
const QString kTaskA = QStringLiteral("11111111-0000-4000-8000-00000000000A");
const QString kTaskB = QStringLiteral("11111111-0000-4000-8000-00000000000B");

// A root with its "TaskSync-v1" folder.
class Folder
{
public:
    Folder() { QDir(m_root.path()).mkdir(SyncFolderFiles::folderName()); }

    [[nodiscard]] QString root() const { return m_root.path(); }
    // An empty name yields the folder itself; any other name yields a path inside it.
    [[nodiscard]] QString path(const QString &name = QString()) const
    {
        const QString folder = m_root.path() + u'/' + SyncFolderFiles::folderName();
        return name.isEmpty() ? folder : folder + u'/' + name;
    }
    // Opening WriteOnly truncates any existing file of that name before the bytes are written.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void writeSnapshot(const QUuid &device, const SyncSnapshot &snapshot) const { write(SyncFolderFiles::deviceFileName(device), snapshot.toJson()); }
    [[nodiscard]] QStringList entries() const
    {
        // Includes hidden and system entries and sorts them by name, so a leftover dot-prefixed
        // temporary file changes the list.
        return QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir m_root;
};

QString nameOf(const QUuid &device)
{
    return SyncFolderFiles::deviceFileName(device);
}

} // namespace

class SyncFolderFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesListedNames_data();
    void classifiesListedNames();
    void pullOfAnEmptyFolderIsEmpty();
    void pullCountsAFileAndItsPlaceholderOnce();
    void pullReportsPlaceholdersAsPending_data();
    void pullReportsPlaceholdersAsPending();
    void pullMergesEveryDeviceAndKeepsOurOwnFile();
    void pullRefusesMoreThanSixtyFourDevices_data();
    void pullRefusesMoreThanSixtyFourDevices();
    void pullRefusesHostileEntries_data();
    void pullRefusesHostileEntries();
    void pullBoundsTheFileSize_data();
    void pullBoundsTheFileSize();
    void pullRefusesBadContent_data();
    void pullRefusesBadContent();
    void pullFailsWhenTheFolderCannotBeListed_data();
    void pullFailsWhenTheFolderCannotBeListed();
    void pullStopsBeforeAFileWhenCancelled();
    void createFolderMakesOneLevelOnly_data();
    void createFolderMakesOneLevelOnly();
    void publishWritesTheDeviceFile();
    void publishReplacesAPlantedLinkWithoutWritingThroughIt();
    void failedPublishLeavesTheOldFileAndNoTemporaryFile_data();
    void failedPublishLeavesTheOldFileAndNoTemporaryFile();
    void twoDataDirectoriesMeetInOneFolder();
};

void SyncFolderFilesTest::classifiesListedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("placeholder");

    // The canonical text of the device UUID. Later rows lowercase or brace it to show that only
    // the exact form used by deviceFileName counts.
    const QString upper = UuidText::format(deviceX());
    const QString file = nameOf(deviceX());
    QTest::newRow("device file") << file << true << false;
    // A counted placeholder is either a leading dot plus a known suffix or the file name plus a
    // known suffix. Either way it still maps to the device.
    QTest::newRow("hidden placeholder") << (u'.' + file + QStringLiteral(".icloud")) << true << true;
    QTest::newRow("Nextcloud virtual file") << (file + QStringLiteral(".nextcloud")) << true << true;
    QTest::newRow("ownCloud virtual file") << (file + QStringLiteral(".owncloud")) << true << true;
    QTest::newRow("lower-case UUID") << (QStringLiteral("velmo-sync-v1-") + upper.toLower() + QStringLiteral(".json")) << false << false;
    QTest::newRow("braced UUID") << (QStringLiteral("velmo-sync-v1-{") + upper + QStringLiteral("}.json")) << false << false;
    QTest::newRow("lower-case placeholder") << (QStringLiteral(".velmo-sync-v1-") + upper.toLower() + QStringLiteral(".json.icloud")) << false << false;
    QTest::newRow("Syncthing conflict copy") << (QStringLiteral("velmo-sync-v1-") + upper + QStringLiteral(".sync-conflict-20261216-101010-ABCDEFG.json"))
                                             << false << false;
    QTest::newRow("Nextcloud conflict copy") << (QStringLiteral("velmo-sync-v1-") + upper + QStringLiteral(" (conflicted copy 2026-12-16 101010).json"))
                                             << false << false;
    QTest::newRow("Syncthing temporary file") << (QStringLiteral(".syncthing.") + file + QStringLiteral(".tmp")) << false << false;
    QTest::newRow("Nextcloud temporary file") << (u'.' + file + QStringLiteral(".~1a2b3c")) << false << false;
    QTest::newRow("our own temporary file") << QStringLiteral(".tamsel-write-00000000000000ab.tmp") << false << false;
    // A leading dot without a known placeholder suffix is not counted.
    QTest::newRow("hidden device file without placeholder ending") << (u'.' + file) << false << false;
    QTest::newRow("other prefix") << (QStringLiteral("other-sync-v1-") + upper + QStringLiteral(".json")) << false << false;
    QTest::newRow("middle not a UUID") << QStringLiteral("velmo-sync-v1-notauuid.json") << false << false;
    // Only one placeholder suffix is removed, so a suffix stacked on another one is not counted.
    QTest::newRow("placeholder of a placeholder") << (u'.' + file + QStringLiteral(".nextcloud.icloud")) << false << false;
}

void SyncFolderFilesTest::classifiesListedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, counts);
    QFETCH(bool, placeholder);

    // classify returns an optional, and device and placeholder are checked only when the name
    // counts.
    const auto listed = SyncFolderFiles::classify(name);
    QCOMPARE(listed.has_value(), counts);
    if (listed) {
        QCOMPARE(listed->device, deviceX());
        QCOMPARE(listed->placeholder, placeholder);
    }
}

void SyncFolderFilesTest::pullOfAnEmptyFolderIsEmpty()
{
    Folder folder;
    // In an empty folder the snapshot is the default one and every flag is false.
    const CloudPull pull = SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag());
    QCOMPARE(pull.snapshot, SyncSnapshot());
    QVERIFY(!pull.published);
    QVERIFY(!pull.pendingFiles);
    QVERIFY(!pull.pendingOwnFile);
}

void SyncFolderFilesTest::pullCountsAFileAndItsPlaceholderOnce()
{
    Folder folder;
    const SyncSnapshot theirs = snapshotWith(kTaskA, QStringLiteral("周报"), deviceY());
    folder.writeSnapshot(deviceY(), theirs);
    // An empty placeholder sits beside the real file for the same device.
    folder.write(u'.' + nameOf(deviceY()) + QStringLiteral(".icloud"), QByteArray());

    const CloudPull pull = SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag());
    // The placeholder adds nothing and does not set pendingFiles: a device whose real file is
    // present counts once.
    QCOMPARE(pull.snapshot, SyncSnapshot().merging(theirs));
    QVERIFY(!pull.pendingFiles);
    QVERIFY(!pull.published);
}

void SyncFolderFilesTest::pullReportsPlaceholdersAsPending_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("own");

    QTest::newRow("other device, hidden placeholder") << QStringLiteral(".icloud") << true << false;
    QTest::newRow("own device, hidden placeholder") << QStringLiteral(".icloud") << true << true;
    QTest::newRow("own device, Nextcloud virtual file") << QStringLiteral(".nextcloud") << false << true;
    QTest::newRow("other device, ownCloud virtual file") << QStringLiteral(".owncloud") << false << false;
}

void SyncFolderFilesTest::pullReportsPlaceholdersAsPending()
{
    QFETCH(QString, ending);
    QFETCH(bool, hidden);
    QFETCH(bool, own);

    Folder folder;
    const QUuid device = own ? deviceX() : deviceY();
    // The content is not a snapshot, so the pull must not read placeholders; reading one would
    // throw a decoding error.
    folder.write((hidden ? QStringLiteral(".") : QString()) + nameOf(device) + ending, QByteArray("not a snapshot"));

    const CloudPull pull = SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag());
    // A placeholder on its own marks files as pending, marks pendingOwnFile only when it belongs
    // to our device, and leaves the snapshot empty.
    QVERIFY(pull.pendingFiles);
    QCOMPARE(pull.pendingOwnFile, own);
    QVERIFY(!pull.published);
    QCOMPARE(pull.snapshot, SyncSnapshot());
}

void SyncFolderFilesTest::pullMergesEveryDeviceAndKeepsOurOwnFile()
{
    Folder folder;
    const SyncSnapshot ours = snapshotWith(kTaskA, QStringLiteral("周报"), deviceX());
    const SyncSnapshot theirs = snapshotWith(kTaskB, QStringLiteral("采购"), deviceY());
    folder.writeSnapshot(deviceX(), ours);
    folder.writeSnapshot(deviceY(), theirs);

    const CloudPull pull = SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag());
    // Our own file is merged like any peer's file and is also returned as published.
    QCOMPARE(pull.snapshot, SyncSnapshot().merging(ours).merging(theirs));
    QCOMPARE(pull.snapshot.tasks.size(), 2);
    QCOMPARE(pull.published, ours);
}

void SyncFolderFilesTest::pullRefusesMoreThanSixtyFourDevices_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("64 devices") << 64 << QStringLiteral("ok");
    // The files hold no JSON: refusing before reading shows as invalidData, not a decoding error.
    QTest::newRow("65 devices") << 65 << QStringLiteral("invalidData");
}

void SyncFolderFilesTest::pullRefusesMoreThanSixtyFourDevices()
{
    QFETCH(int, devices);
    QFETCH(QString, outcome);

    Folder folder;
    for (int i = 0; i < devices; ++i) {
        // The index is padded to 12 decimal digits, giving distinct UUIDs; for example, i = 7
        // gives CCCCCCCC-0000-4000-8000-000000000007.
        const QUuid device = SyncBuilders::device(QStringLiteral("CCCCCCCC-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
        // With 65 devices each file holds only "{", which would be a decoding error if read. The
        // expected invalidData therefore shows the count is checked before any file is read.
        folder.write(nameOf(device), devices > 64 ? QByteArray("{") : SyncSnapshot().toJson());
    }
    // The same device again as a placeholder does not count twice.
    folder.write(QStringLiteral(".") + nameOf(SyncBuilders::device(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000000"))) + QStringLiteral(".icloud"), {});
    QCOMPARE(outcomeOf([&] { (void)SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag()); }), outcome);
}

void SyncFolderFilesTest::pullRefusesHostileEntries_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("link to a valid snapshot outside the folder") << QStringLiteral("outside");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("directory") << QStringLiteral("directory");
}

void SyncFolderFilesTest::pullRefusesHostileEntries()
{
    QFETCH(QString, kind);

    Folder folder;
    // The file outside holds a valid snapshot, so following the link would have pulled it.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("secret.json"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(snapshotWith(kTaskA, QStringLiteral("别处的文件"), deviceY()).toJson());
    }
    // Each kind of entry takes the exact name of a device file, and every one of them must be
    // refused as invalidData instead of being read.
    const QByteArray entry = QFile::encodeName(folder.path(nameOf(deviceY())));
    if (kind == u"outside") {
        QVERIFY(::symlink(QFile::encodeName(target).constData(), entry.constData()) == 0);
    } else if (kind == u"fifo") {
        QVERIFY(::mkfifo(entry.constData(), 0644) == 0);
    } else if (kind == u"zero") {
        QVERIFY(::symlink("/dev/zero", entry.constData()) == 0);
    } else {
        QVERIFY(::mkdir(entry.constData(), 0755) == 0);
    }
    QCOMPARE(outcomeOf([&] { (void)SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag()); }), QStringLiteral("invalidData"));
}

void SyncFolderFilesTest::pullBoundsTheFileSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<QString>("outcome");

    // A valid snapshot padded with spaces to exactly the limit is read.
    QTest::newRow("exactly the limit") << SyncFolderFiles::kSizeLimit << false << QStringLiteral("ok");
    // The sparse file is only resized: it holds zero bytes, not JSON. Being refused as too large
    // rather than as undecodable shows the size is checked before decoding.
    QTest::newRow("one byte more") << SyncFolderFiles::kSizeLimit + 1 << false << QStringLiteral("messageTooLarge");
    QTest::newRow("sparse, one byte more") << SyncFolderFiles::kSizeLimit + 1 << true << QStringLiteral("messageTooLarge");
}

void SyncFolderFilesTest::pullBoundsTheFileSize()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    QFETCH(QString, outcome);

    Folder folder;
    {
        QFile file(folder.path(nameOf(deviceY())));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (sparse) {
            QVERIFY(file.resize(size));
        } else {
            const QByteArray json = snapshotWith(kTaskA, QStringLiteral("周报"), deviceY()).toJson();
            QCOMPARE(file.write(json), json.size());
            // Padding goes in 1 MiB blocks of spaces, which count as JSON whitespace after the
            // object. The last block is cut to what is left; for example, 1.5 MiB left writes 1
            // MiB and then 0.5 MiB.
            const QByteArray spaces(1 << 20, ' ');
            for (qint64 left = size - json.size(); left > 0; left -= spaces.size()) {
                file.write(spaces.constData(), std::min<qint64>(left, spaces.size()));
            }
            QCOMPARE(file.size(), size);
        }
    }
    // Declared outside the lambda so the "ok" row can inspect the result.
    CloudPull pull;
    QCOMPARE(outcomeOf([&] { pull = SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag()); }), outcome);
    if (outcome == u"ok") {
        QCOMPARE(pull.snapshot.tasks.size(), 1);
    }
}

void SyncFolderFilesTest::pullRefusesBadContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("outcome");

    const QByteArray valid = snapshotWith(kTaskA, QStringLiteral("周报"), deviceY()).toJson();
    QTest::newRow("truncated JSON") << valid.left(valid.size() / 2) << QStringLiteral("decoding");
    QTest::newRow("not JSON") << QByteArray("velmo") << QStringLiteral("decoding");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("decoding");
    QTest::newRow("JSON array") << QByteArray("[]") << QStringLiteral("decoding");
    // The clock is a string instead of a number, which is a decoding error.
    QTest::newRow("wrong type") << QByteArray(R"({"version":1,"clock":"0","folders":{},"tasks":{}})") << QStringLiteral("decoding");
    // A higher version is reported as incompatibleVersion, not as a decoding error.
    QTest::newRow("newer version") << QByteArray(R"({"version":2,"clock":0,"folders":{},"tasks":{}})") << QStringLiteral("incompatibleVersion");
    // A negative clock decodes but is rejected afterwards as invalidData.
    QTest::newRow("negative clock") << QByteArray(R"({"version":1,"clock":-5,"folders":{},"tasks":{}})") << QStringLiteral("invalidData");
}

void SyncFolderFilesTest::pullRefusesBadContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, outcome);

    Folder folder;
    // A valid own file sits beside the bad one, so a single bad peer file fails the whole pull.
    folder.writeSnapshot(deviceX(), snapshotWith(kTaskB, QStringLiteral("采购"), deviceX()));
    folder.write(nameOf(deviceY()), content);
    QCOMPARE(outcomeOf([&] { (void)SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag()); }), outcome);
}

void SyncFolderFilesTest::pullFailsWhenTheFolderCannotBeListed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");

    // Listing errors surface as SystemError with their errno. When the folder itself is a link,
    // even to a real directory, the outcome is unavailable instead.
    QTest::newRow("folder missing") << QStringLiteral("missing") << QStringLiteral("system:%1").arg(ENOENT);
    QTest::newRow("folder is a file") << QStringLiteral("file") << QStringLiteral("system:%1").arg(ENOTDIR);
    QTest::newRow("folder is a link") << QStringLiteral("link") << QStringLiteral("unavailable");
    QTest::newRow("permission removed") << QStringLiteral("permission") << QStringLiteral("system:%1").arg(EACCES);
}

void SyncFolderFilesTest::pullFailsWhenTheFolderCannotBeListed()
{
    QFETCH(QString, kind);
    QFETCH(QString, outcome);

    Folder folder;
    QTemporaryDir elsewhere;
    const QByteArray path = QFile::encodeName(folder.path());
    if (kind == u"missing") {
        QVERIFY(::rmdir(path.constData()) == 0);
    } else if (kind == u"file") {
        QVERIFY(::rmdir(path.constData()) == 0);
        QFile file(folder.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == u"link") {
        QVERIFY(::rmdir(path.constData()) == 0);
        QVERIFY(::symlink(QFile::encodeName(elsewhere.path()).constData(), path.constData()) == 0);
    } else {
        // Under effective uid 0 the mode does not stop listing, so the permission row is skipped.
        if (::geteuid() == 0) {
            QSKIP("root reads any folder whatever its mode");
        }
        QVERIFY(::chmod(path.constData(), 0) == 0);
    }
    QCOMPARE(outcomeOf([&] { (void)SyncFolderFiles::pull(folder.path(), deviceX(), makeCancelFlag()); }), outcome);
    ::chmod(path.constData(), 0755);
}

void SyncFolderFilesTest::pullStopsBeforeAFileWhenCancelled()
{
    Folder folder;
    folder.write(nameOf(deviceY()), QByteArray("{"));
    const CancelFlag cancel = makeCancelFlag();
    // The flag is set before the call. The file holds only "{", so "cancelled" rather than
    // "decoding" shows the flag is checked before the file is read.
    cancel->store(true);
    QCOMPARE(outcomeOf([&] { (void)SyncFolderFiles::pull(folder.path(), deviceX(), cancel); }), QStringLiteral("cancelled"));
}

void SyncFolderFilesTest::createFolderMakesOneLevelOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("new folder") << QStringLiteral("new") << QStringLiteral("ok");
    QTest::newRow("existing folder") << QStringLiteral("existing") << QStringLiteral("ok");
    QTest::newRow("root not mounted") << QStringLiteral("missing root") << QStringLiteral("system:%1").arg(ENOENT);
    QTest::newRow("folder is a link") << QStringLiteral("link") << QStringLiteral("unavailable");
    QTest::newRow("folder is a file") << QStringLiteral("file") << QStringLiteral("system:%1").arg(ENOTDIR);
}

void SyncFolderFilesTest::createFolderMakesOneLevelOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, outcome);

    QTemporaryDir base;
    QString root = base.path();
    const QByteArray folder = QFile::encodeName(root + QStringLiteral("/TaskSync-v1"));
    if (kind == u"existing") {
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    } else if (kind == u"missing root") {
        // The parent of the root does not exist, and createFolder fails with ENOENT instead of
        // making the parents.
        root = base.filePath(QStringLiteral("mnt/share"));
    } else if (kind == u"link") {
        // A link where the folder goes, pointing back at the base, is refused as unavailable.
        QVERIFY(::symlink(QFile::encodeName(base.path()).constData(), folder.constData()) == 0);
    } else if (kind == u"file") {
        QFile file(QString::fromUtf8(folder));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(outcomeOf([&] { SyncFolderFiles::createFolder(root + QStringLiteral("/TaskSync-v1"), makeCancelFlag()); }), outcome);
    if (outcome == u"ok") {
        QVERIFY(QFileInfo(QString::fromUtf8(folder)).isDir());
    }
    // Never re-creates the parents of a share that is not mounted.
    QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("mnt"))));
}

void SyncFolderFilesTest::publishWritesTheDeviceFile()
{
    Folder folder;
    const LocalSyncReplica replica { deviceX(), snapshotWith(kTaskA, QStringLiteral("周报"), deviceX()) };
    // After publishing, the folder holds exactly the device file, and reading it back gives the
    // same snapshot.
    SyncFolderFiles::publish(replica, folder.path(), makeCancelFlag());

    QCOMPARE(folder.entries(), QStringList { nameOf(deviceX()) });
    QCOMPARE(SyncFolderFiles::readSnapshot(folder.path(), nameOf(deviceX())), replica.snapshot);
}

void SyncFolderFilesTest::publishReplacesAPlantedLinkWithoutWritingThroughIt()
{
    Folder folder;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    // A link at the device file's name points to a file outside the folder.
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder.path(nameOf(deviceX()))).constData()) == 0);

    const LocalSyncReplica replica { deviceX(), snapshotWith(kTaskA, QStringLiteral("周报"), deviceX()) };
    SyncFolderFiles::publish(replica, folder.path(), makeCancelFlag());

    // The target keeps its bytes, and the name now holds a regular file. The file was therefore
    // replaced instead of being written through the link.
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("untouched"));
    const QFileInfo published(folder.path(nameOf(deviceX())));
    QVERIFY(!published.isSymLink());
    QVERIFY(published.isFile());
    QCOMPARE(folder.entries(), QStringList { nameOf(deviceX()) });
}

void SyncFolderFilesTest::failedPublishLeavesTheOldFileAndNoTemporaryFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("a folder where the file goes") << QStringLiteral("directory") << QStringLiteral("system:%1").arg(EISDIR);
    QTest::newRow("cancelled") << QStringLiteral("cancelled") << QStringLiteral("cancelled");
    QTest::newRow("sync folder is a link") << QStringLiteral("link") << QStringLiteral("unavailable");
}

void SyncFolderFilesTest::failedPublishLeavesTheOldFileAndNoTemporaryFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, outcome);

    Folder folder;
    QTemporaryDir elsewhere;
    const QByteArray old = snapshotWith(kTaskB, QStringLiteral("旧内容"), deviceX()).toJson();
    const CancelFlag cancel = makeCancelFlag();
    if (kind == u"directory") {
        // A non-empty directory at the device file's name cannot be replaced by a file, which
        // gives EISDIR.
        QVERIFY(QDir(folder.path()).mkpath(nameOf(deviceX()) + QStringLiteral("/inside")));
    } else if (kind == u"link") {
        QVERIFY(QDir(folder.path()).removeRecursively());
        // The folder is replaced by a link to another directory, which publish must refuse without
        // writing into it.
        QVERIFY(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(folder.path()).constData()) == 0);
    } else {
        folder.write(nameOf(deviceX()), old);
        // The flag is set after the old file exists, so publish must leave those old bytes in
        // place.
        cancel->store(true);
    }
    // Taken before the call, so the comparison after it shows nothing was added, such as a
    // temporary file, and nothing was removed.
    const QStringList before = folder.entries();

    const LocalSyncReplica replica { deviceX(), snapshotWith(kTaskA, QStringLiteral("周报"), deviceX()) };
    QCOMPARE(outcomeOf([&] { SyncFolderFiles::publish(replica, folder.path(), cancel); }), outcome);
    QCOMPARE(folder.entries(), before);
    // The directory behind the link stays empty, so nothing was written through it.
    QVERIFY(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (kind == u"cancelled") {
        QFile file(folder.path(nameOf(deviceX())));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
}

void SyncFolderFilesTest::twoDataDirectoriesMeetInOneFolder()
{
    Folder folder;
    // Two fixtures stand for two data directories, each with its own replica and device.
    StoreFixture first;
    StoreFixture second;
    Store &a = first.open();
    Store &b = second.open();
    a.createTask(QStringLiteral("第一台的任务"), TaskTiming::unscheduled(), std::nullopt, QString());
    const LocalSyncReplica replicaA = a.ensureSyncReplica();
    const LocalSyncReplica replicaB = b.ensureSyncReplica();
    SyncFolderFiles::publish(replicaA, folder.path(), makeCancelFlag());

    const CloudPull pull = SyncFolderFiles::pull(folder.path(), replicaB.device, makeCancelFlag());
    // The second device has no file in the folder, so published stays empty and the first device's
    // file counts as a peer's.
    QVERIFY(!pull.published);
    // Applying the pulled snapshot brings the task created on the first store into the second.
    b.applyRemoteSnapshot(pull.snapshot);
    QCOMPARE(b.data().tasks.size(), 1);
    QCOMPARE(b.data().tasks.first().title, QStringLiteral("第一台的任务"));
}

QTEST_GUILESS_MAIN(SyncFolderFilesTest)
#include "syncfolderfilestest.moc"
