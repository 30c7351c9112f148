/*
 * Tests FolderSyncTransport, which keeps a chosen root folder in a settings file under a data
 * directory and derives an account identity and a sync-folder lookup from that root. Two helpers
 * catch the CloudConnectionIssue that either call may throw and turn it into a value, so each test
 * can compare the outcome directly. The tests check that the identity depends only on the cleaned
 * path string and never on the folder's state. They check that the lookup needs a readable and
 * writable root, and that a choice is saved and announced only when it really changes. They also
 * check that a failed save or unreadable settings leaves no choice.
 */
#include "sync/foldersynctransport.h"

#include "sync/cloudconnectionissue.h"
#include "sync/systemerror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls accountIdentity only to see whether it throws. It returns the issue's case when a
// CloudConnectionIssue escapes and nullopt when an identity is produced. Exceptions of any other
// type pass through to QTest.
std::optional<CloudConnectionIssue::Case> accountIssue(const FolderSyncTransport &transport)
{
    try {
        (void)transport.accountIdentity();
    } catch (const CloudConnectionIssue &issue) {
        return issue.issueCase();
    }
    return std::nullopt;
}

// The folder lookup's result, or the case it failed with.
QString lookup(const FolderSyncTransport &transport)
{
    try {
        // syncFolder() returns a callable that is invoked at once, so a throw from either step
        // lands in the catch below.
        return transport.syncFolder()();
    } catch (const CloudConnectionIssue &issue) {
        // Every case other than unavailableContainer collapses to "other", so callers compare
        // plain strings.
        return issue.issueCase() == CloudConnectionIssue::Case::unavailableContainer ? QStringLiteral("unavailableContainer") : QStringLiteral("other");
    }
}

} // namespace

// Each slot ending in _data fills rows for the slot of the same name, and QTest runs that slot
// once per row.
class FolderSyncTransportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutAFolderThereIsNoAccount();
    void identityIsTheDigestOfTheCleanedPath_data();
    void identityIsTheDigestOfTheCleanedPath();
    void syncFolderNeedsAReadableWritableRoot_data();
    void syncFolderNeedsAReadableWritableRoot();
    void choosingAnotherFolderPersistsAndAnnouncesIt();
    void failedChoiceChangesNothing();
    void unreadableSettingsCountAsNoChoice_data();
    void unreadableSettingsCountAsNoChoice();
    void nothingEverWaitsForUpload();
    void connectionMessagesNameTheSyncFolder_data();
    void connectionMessagesNameTheSyncFolder();
};

// A fresh data directory has no settings file. The same missing choice then shows as two different
// cases: unavailableAccount for the identity and unavailableContainer for the lookup.
void FolderSyncTransportTest::withoutAFolderThereIsNoAccount()
{
    QTemporaryDir data;
    FolderSyncTransport transport(data.path());
    QCOMPARE(transport.root(), QString());
    QCOMPARE(accountIssue(transport), CloudConnectionIssue::Case::unavailableAccount);
    QCOMPARE(lookup(transport), QStringLiteral("unavailableContainer"));
}

void FolderSyncTransportTest::identityIsTheDigestOfTheCleanedPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("same");
    QTest::addColumn<bool>("equal");

    // The "./x/.." segments and the trailing slash clean away, so both strings reduce to the same
    // path and give the same digest.
    QTest::newRow("trailing slash and dot segments") << QStringLiteral("/mnt/share/Tamsel") << QStringLiteral("/mnt/share/./x/../Tamsel/") << true;
    // Not resolved through the file system: an unmounted share keeps its identity.
    QTest::newRow("missing folder") << QStringLiteral("/mnt/not-mounted/Tamsel") << QStringLiteral("/mnt/not-mounted//Tamsel") << true;
    QTest::newRow("another folder") << QStringLiteral("/mnt/share/Tamsel") << QStringLiteral("/mnt/share/Other") << false;
    // The paths are compared as strings, so a difference in case alone gives another identity.
    QTest::newRow("case differs") << QStringLiteral("/mnt/share/Tamsel") << QStringLiteral("/mnt/share/tamsel") << false;
}

void FolderSyncTransportTest::identityIsTheDigestOfTheCleanedPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, same);
    QFETCH(bool, equal);

    QTemporaryDir data;
    FolderSyncTransport transport(data.path());
    transport.setRoot(chosen);
    const QString identity = transport.accountIdentity();
    // The identity is a fixed prefix followed by 64 lowercase hex digits, the length of a SHA-256
    // hash written in hex.
    QVERIFY(QRegularExpression(QStringLiteral("^SHA256 digest: [0-9a-f]{64}$")).match(identity).hasMatch());
    // identityOf is static, so a peer can compute the same digest for a path without building a
    // transport.
    QCOMPARE(identity, FolderSyncTransport::identityOf(chosen));
    QCOMPARE(identity == FolderSyncTransport::identityOf(same), equal);
}

void FolderSyncTransportTest::syncFolderNeedsAReadableWritableRoot_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("available");

    QTest::newRow("directory") << QStringLiteral("directory") << true;
    QTest::newRow("link to a directory") << QStringLiteral("link") << true;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
    QTest::newRow("a regular file") << QStringLiteral("file") << false;
    QTest::newRow("not writable") << QStringLiteral("read-only") << false;
}

void FolderSyncTransportTest::syncFolderNeedsAReadableWritableRoot()
{
    QFETCH(QString, kind);
    QFETCH(bool, available);

    QTemporaryDir data;
    QTemporaryDir base;
    // The root lives under its own temporary directory, apart from the data directory that holds
    // the settings file.
    const QString root = base.filePath(QStringLiteral("root"));
    const QByteArray rootPath = QFile::encodeName(root);
    if (kind == u"directory" || kind == u"read-only") {
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("root")));
    } else if (kind == u"link") {
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("target")));
        // The root is a symlink to a real directory, and this row expects the lookup to succeed
        // through it.
        QVERIFY(::symlink(QFile::encodeName(base.filePath(QStringLiteral("target"))).constData(), rootPath.constData()) == 0);
    } else if (kind == u"file") {
        QFile file(root);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (kind == u"read-only") {
        // Under effective uid 0 the mode bits do not stop writes, so the read-only row could not
        // fail and is skipped.
        if (::geteuid() == 0) {
            QSKIP("root may write whatever the mode");
        }
        // Mode 0500 keeps read and search permission but removes write permission for the owner.
        QVERIFY(::chmod(rootPath.constData(), 0500) == 0);
    }
    FolderSyncTransport transport(data.path());
    transport.setRoot(root);
    // The identity never depends on the folder's state.
    QCOMPARE(accountIssue(transport), std::nullopt);
    // When available, the lookup yields the root plus the fixed subfolder name, even though the
    // subfolder was never created here.
    QCOMPARE(lookup(transport), available ? root + QStringLiteral("/TaskSync-v1") : QStringLiteral("unavailableContainer"));
    ::chmod(rootPath.constData(), 0700);
}

void FolderSyncTransportTest::choosingAnotherFolderPersistsAndAnnouncesIt()
{
    QTemporaryDir data;
    QTemporaryDir root;
    FolderSyncTransport transport(data.path());
    QSignalSpy changed(&transport, &CloudSyncTransport::identityChanged);

    // The trailing slash is cleaned off before the root is stored. The second setRoot, with the
    // already-clean path, is therefore no change and emits nothing, which keeps the count at 1.
    transport.setRoot(root.path() + QStringLiteral("/"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(transport.root(), root.path());
    transport.setRoot(root.path());
    QCOMPARE(changed.count(), 1);

    // A second transport over the same data directory reads the saved choice back from disk.
    const FolderSyncTransport reopened(data.path());
    QCOMPARE(reopened.root(), root.path());
    QCOMPARE(reopened.accountIdentity(), transport.accountIdentity());
    // Only the settings file is written; no temporary file is left.
    QCOMPARE(QDir(data.path()).entryList(QDir::Files | QDir::Hidden), QStringList { FolderSyncTransport::settingsFileName() });
}

void FolderSyncTransportTest::failedChoiceChangesNothing()
{
    QTemporaryDir base;
    QFile blocker(base.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // The data directory below a regular file: every write there fails, even as root.
    FolderSyncTransport transport(base.filePath(QStringLiteral("data/inner")));
    QSignalSpy changed(&transport, &CloudSyncTransport::identityChanged);

    // setRoot throws SystemError when the settings file cannot be written. The checks after it
    // show that the stored root and the signal change only after a successful write.
    QVERIFY_THROWS_EXCEPTION(SystemError, transport.setRoot(base.path()));
    QCOMPARE(transport.root(), QString());
    QCOMPARE(changed.count(), 0);
}

void FolderSyncTransportTest::unreadableSettingsCountAsNoChoice_data()
{
    QTest::addColumn<QByteArray>("content");

    // Each row fails in its own way: truncated JSON, a non-string folder, a relative path, and a
    // top-level array.
    QTest::newRow("not JSON") << QByteArray("{\"folder\":");
    QTest::newRow("wrong type") << QByteArray(R"({"folder":5})");
    QTest::newRow("relative path") << QByteArray(R"({"folder":"share/Tamsel"})");
    QTest::newRow("array") << QByteArray(R"(["/mnt/share"])");
}

void FolderSyncTransportTest::unreadableSettingsCountAsNoChoice()
{
    QFETCH(QByteArray, content);

    QTemporaryDir data;
    QFile file(data.filePath(FolderSyncTransport::settingsFileName()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    const FolderSyncTransport transport(data.path());
    QCOMPARE(transport.root(), QString());
    // Settings that cannot be used behave exactly like a missing settings file.
    QCOMPARE(accountIssue(transport), CloudConnectionIssue::Case::unavailableAccount);
}

void FolderSyncTransportTest::nothingEverWaitsForUpload()
{
    QTemporaryDir data;
    const FolderSyncTransport transport(data.path());
    // needsUpload is false even for a file that does not exist.
    QVERIFY(!transport.needsUpload(data.filePath(QStringLiteral("missing.json"))));
}

void FolderSyncTransportTest::connectionMessagesNameTheSyncFolder_data()
{
    QTest::addColumn<CloudConnectionIssue::Case>("issue");
    QTest::addColumn<QString>("message");

    // The messages are compared text for text, so any wording change must be made here as well.
    QTest::newRow("no folder chosen") << CloudConnectionIssue::Case::unavailableAccount
                                      << QStringLiteral("请在设置的「文件夹同步」中选择同步文件夹，并确认各设备使用同一个同步文件夹。");
    QTest::newRow("folder not reachable") << CloudConnectionIssue::Case::unavailableContainer
                                          << QStringLiteral("暂时无法访问所选的同步文件夹。请确认它存在、已挂载，且Tamsel可以读写。");
    QTest::newRow("another folder") << CloudConnectionIssue::Case::changedAccount
                                    << QStringLiteral("当前同步文件夹与这台设备原先同步的文件夹不同。请选回原文件夹，或在设置中更换同步文件夹。");
    QTest::newRow("legacy files downloading") << CloudConnectionIssue::Case::pendingMigration << QStringLiteral("正在下载旧版同步数据。下载后会自动继续。");
}

void FolderSyncTransportTest::connectionMessagesNameTheSyncFolder()
{
    QFETCH(CloudConnectionIssue::Case, issue);
    QFETCH(QString, message);
    QCOMPARE(CloudConnectionIssue(issue).message(), message);
    // No message may contain the word searched for here.
    QVERIFY(!message.contains(QStringLiteral("iCloud")));
}

// Runs with a QCoreApplication, which is enough for signals and QSignalSpy.
QTEST_GUILESS_MAIN(FolderSyncTransportTest)
#include "foldersynctransporttest.moc"
