#include "updates/versionedinstall.h"

#include "updatefixtures.h"
#include "updates/updatefailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class VersionedInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locatingFindsTheRootAndTheCurrentVersion_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("found");

        QTest::newRow("through the current link") << QStringLiteral("current/bin/tamsel") << true;
        QTest::newRow("the current version directly") << QStringLiteral("tamsel-1/bin/tamsel") << true;
        QTest::newRow("a version that is not current") << QStringLiteral("tamsel-0/bin/tamsel") << false;
        QTest::newRow("a build run in place") << QStringLiteral("build/src/app/tamsel") << false;
    }

    void locatingFindsTheRootAndTheCurrentVersion()
    {
        QFETCH(QString, program);
        QFETCH(bool, found);
        QTemporaryDir dir;
        makeInstalledTree(dir.path(), 1, "one");
        QDir(dir.path()).mkpath(QStringLiteral("tamsel-0/bin"));
        QDir(dir.path()).mkpath(QStringLiteral("build/src/app"));
        QFile(dir.filePath(QStringLiteral("tamsel-0/bin/tamsel"))).open(QIODevice::WriteOnly);
        QFile(dir.filePath(QStringLiteral("build/src/app/tamsel"))).open(QIODevice::WriteOnly);

        const std::optional<VersionedInstall> install = VersionedInstall::locate(dir.filePath(program));

        QCOMPARE(install.has_value(), found);
        if (found) {
            QCOMPARE(install->root(), QFileInfo(dir.path()).canonicalFilePath());
            QCOMPARE(install->currentVersion(), QStringLiteral("tamsel-1"));
        }
    }

    void switchingReplacesOnlyTheLinkAndOldVersionsGo()
    {
        QTemporaryDir dir;
        makeInstalledTree(dir.path(), 1, "one");
        QDir(dir.path()).mkpath(QStringLiteral("tamsel-2/bin"));
        QDir(dir.path()).mkpath(QStringLiteral("tamsel-3/bin"));
        const VersionedInstall install(dir.path());

        install.switchCurrent(QStringLiteral("tamsel-3"));
        install.removeOtherVersions(QStringLiteral("tamsel-1"));

        QCOMPARE(install.currentVersion(), QStringLiteral("tamsel-3"));
        QCOMPARE(QFile::symLinkTarget(dir.filePath(QStringLiteral("current"))), dir.filePath(QStringLiteral("tamsel-3")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                 (QStringList { QStringLiteral("current"), QStringLiteral("tamsel-1"), QStringLiteral("tamsel-3") }));
    }

    void unpackingTheCurrentVersionIsRefused()
    {
        QTemporaryDir dir;
        makeInstalledTree(dir.path(), 1, "one");
        const QString archive = dir.filePath(QStringLiteral("a.tar.gz"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(makeTarGz({ ArchiveEntry::program("#!/bin/sh\n") }));
        file.close();
        const QStringList before = treeListing(dir.path());

        QVERIFY_THROWS_EXCEPTION(UpdateFailure, (void)VersionedInstall(dir.path()).unpack(archive, 1));

        QCOMPARE(treeListing(dir.path()), before);
    }

    void aDamagedArchiveLeavesNothing()
    {
        QTemporaryDir dir;
        makeInstalledTree(dir.path(), 1, "one");
        QByteArray bytes = makeTarGz({ ArchiveEntry::program(QByteArray(4096, 'x')) });
        bytes.truncate(bytes.size() / 2);
        const QString archive = dir.filePath(QStringLiteral("a.tar.gz"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QStringList before = treeListing(dir.path());

        QVERIFY_THROWS_EXCEPTION(UpdateFailure, (void)VersionedInstall(dir.path()).unpack(archive, 2));

        QCOMPARE(treeListing(dir.path()), before);
    }
};

QTEST_GUILESS_MAIN(VersionedInstallTest)
#include "versionedinstalltest.moc"
