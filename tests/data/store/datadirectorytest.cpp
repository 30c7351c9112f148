/*
 * Checks that DataDirectory::removeLeftovers deletes only regular files whose names mark them as
 * temporary files of interrupted writes, and returns their names. Each row creates a real
 * workspace.json plus one named entry, either a file, a folder or a symlink. It then runs the
 * cleanup on that directory. Afterwards it checks the returned list, whether the entry still
 * exists, that workspace.json survived, and, for links, that the target in another directory
 * survived.
 */
#include "data/store/datadirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class DataDirectoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchRemovesOnlyTemporaryFilesOfInterruptedWrites_data();
    void launchRemovesOnlyTemporaryFilesOfInterruptedWrites();
};

// Each row gives an entry's name, what to create under it, and whether the cleanup must remove it.
void DataDirectoryTest::launchRemovesOnlyTemporaryFilesOfInterruptedWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // "file", "folder" or "link"
    QTest::addColumn<bool>("removed");

    // A hidden name with the writer's prefix and a .tmp ending is removed. The "not hidden" row
    // below shows that the leading dot is required.
    QTest::newRow("current writer's file") << QStringLiteral(".tamsel-write-0123456789abcdef.tmp") << QStringLiteral("file") << true;
    QTest::newRow("earlier version, workspace") << QStringLiteral("workspace.json.aFsTYI") << QStringLiteral("file") << true;
    QTest::newRow("earlier version, list preferences") << QStringLiteral("list-preferences.json.qWeRty") << QStringLiteral("file") << true;
    QTest::newRow("earlier version, launch copy") << QStringLiteral("last-launch-backup.json.xYzAbC") << QStringLiteral("file") << true;
    QTest::newRow("earlier version, upgrade backup") << QStringLiteral("升级前备份-20261217-050800-123.json.aBcDeF") << QStringLiteral("file") << true;
    QTest::newRow("earlier version, safety backup") << QStringLiteral("恢复前备份-20261217-050800-123.json.ZzTopQ") << QStringLiteral("file") << true;
    QTest::newRow("earlier version, unreadable copy") << QStringLiteral("读取失败备份-20261217-050800-123.json.mNoPqR") << QStringLiteral("file") << true;

    // The rows from here on must be kept. Hand-made six-letter words such as backup are kept
    // whatever their case, and so are suffixes of five or seven letters, suffixes containing
    // digits, anything after the suffix, and known suffixes placed after names outside the fixed
    // set.
    QTest::newRow("the workspace") << QStringLiteral("workspace.json") << QStringLiteral("file") << false;
    QTest::newRow("launch copy") << QStringLiteral("last-launch-backup.json") << QStringLiteral("file") << false;
    QTest::newRow("a backup") << QStringLiteral("恢复前备份-20261217-050800-123.json") << QStringLiteral("file") << false;
    QTest::newRow("sync settings") << QStringLiteral("sync-folder.json") << QStringLiteral("file") << false;
    QTest::newRow("a copy named by hand") << QStringLiteral("workspace.json.backup") << QStringLiteral("file") << false;
    QTest::newRow("a capitalised copy") << QStringLiteral("workspace.json.Backup") << QStringLiteral("file") << false;
    QTest::newRow("an upper-case copy") << QStringLiteral("workspace.json.BACKUP") << QStringLiteral("file") << false;
    QTest::newRow("short suffix") << QStringLiteral("workspace.json.aFsTY") << QStringLiteral("file") << false;
    QTest::newRow("long suffix") << QStringLiteral("workspace.json.aFsTYIx") << QStringLiteral("file") << false;
    QTest::newRow("digits in the suffix") << QStringLiteral("workspace.json.aF1TYI") << QStringLiteral("file") << false;
    QTest::newRow("with an ending") << QStringLiteral("workspace.json.aFsTYI.json") << QStringLiteral("file") << false;
    QTest::newRow("another file's suffix") << QStringLiteral("notes.json.aFsTYI") << QStringLiteral("file") << false;
    QTest::newRow("exported backup's suffix") << QStringLiteral("Tamsel备份-20261217-050800-123.json.aFsTYI") << QStringLiteral("file") << false;
    QTest::newRow("not hidden") << QStringLiteral("tamsel-write-0123456789abcdef.tmp") << QStringLiteral("file") << false;
    QTest::newRow("folder under our name") << QStringLiteral(".tamsel-write-0123456789abcdef.tmp") << QStringLiteral("folder") << false;
    QTest::newRow("link under our name") << QStringLiteral("workspace.json.aFsTYI") << QStringLiteral("link") << false;
}

void DataDirectoryTest::launchRemovesOnlyTemporaryFilesOfInterruptedWrites()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // workspace.json always exists with valid content, so each row also shows that the real data
    // file is never touched.
    const QString kept = dir.filePath(QStringLiteral("workspace.json"));
    QFile workspace(kept);
    QVERIFY(workspace.open(QIODevice::WriteOnly));
    workspace.write("{}");
    workspace.close();
    const QString path = dir.filePath(name);
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    // For a link, the bytes go to a target in a separate temporary directory, so deleting the link
    // can be told apart from deleting what it points to.
    QFile file(kind == QLatin1String("link") ? target : path);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(name));
    } else if (path != kept) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"partial\":");
        file.close();
    }
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path));
    }

    const QStringList gone = DataDirectory::removeLeftovers(dir.path());

    // The return value must name exactly the removed entry, and be empty when nothing was removed.
    QCOMPARE(gone, removed ? QStringList { name } : QStringList());
    // exists() follows symlinks, so isSymLink is also checked to count a surviving link as
    // present.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QVERIFY(QFileInfo::exists(kept));
    if (kind == QLatin1String("link")) {
        // The target surviving shows that the cleanup removed at most the link and did not follow
        // it.
        QVERIFY(QFileInfo::exists(target));
    }
}

QTEST_GUILESS_MAIN(DataDirectoryTest)
#include "datadirectorytest.moc"
