/*
 * Exercises the versioned install layout: each build sits in its own tamsel-<build> directory
 * under a root, and a current symbolic link names the active one. The tests locate an install from
 * a program path, switch the link and prune other versions. They also unpack archives into new
 * version directories, checking that a refusal, a damaged archive, a size limit or a lack of free
 * space throws UpdateFailure and leaves the tree listing unchanged. The last test covers
 * removeLeftovers, which clears the hidden remains of an interrupted install unless they are in
 * use or the root directory is locked.
 */
#include "updates/versionedinstall.h"

#include "updatefixtures.h"
#include "updates/updateengine.h"
#include "updates/updatefailure.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Callers pass the outer temporary directory, so the archive stays outside the install root and
// out of its listing. Any open or write failure ends the whole run through qFatal.
QString writeArchive(const QTemporaryDir &dir, const QList<ArchiveEntry> &entries)
{
    const QString path = dir.filePath(QStringLiteral("update.tar.gz"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(makeTarGz(entries)) < 0) {
        qFatal("cannot write the archive");
    }
    return path;
}

// A minimal release, a bin directory and its program, followed by the extra entries, so each
// size-limit row differs only in what it adds.
QList<ArchiveEntry> programWith(const QList<ArchiveEntry> &more)
{
    return QList<ArchiveEntry> { ArchiveEntry::directory(QStringLiteral("bin")), ArchiveEntry::program("#!/bin/sh\n") } + more;
}

} // namespace

// Lets a list of entries serve as a QTest data column.
Q_DECLARE_METATYPE(QList<ArchiveEntry>)

class VersionedInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locatingFindsTheRootAndTheCurrentVersion_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("found");

        // Only paths into the version that current names count. Running an older version or a
        // build tree in place gives no install.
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
        // tamsel-0 and the build tree get real program files, so their negative result comes from
        // the layout rule and not from a missing file.
        QFile(dir.filePath(QStringLiteral("tamsel-0/bin/tamsel"))).open(QIODevice::WriteOnly);
        QFile(dir.filePath(QStringLiteral("build/src/app/tamsel"))).open(QIODevice::WriteOnly);

        const std::optional<VersionedInstall> install = VersionedInstall::locate(dir.filePath(program));

        QCOMPARE(install.has_value(), found);
        if (found) {
            // Compared canonically, since the temporary path may pass through symbolic links.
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

        // tamsel-1 is kept by the remove call even though it is no longer current, and tamsel-2 is
        // the only version deleted.
        install.switchCurrent(QStringLiteral("tamsel-3"));
        install.removeOtherVersions(QStringLiteral("tamsel-1"));

        QCOMPARE(install.currentVersion(), QStringLiteral("tamsel-3"));
        QCOMPARE(QFile::symLinkTarget(dir.filePath(QStringLiteral("current"))), dir.filePath(QStringLiteral("tamsel-3")));
        // Hidden and system entries are listed too, so a temporary link left behind by the switch
        // would fail this comparison.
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

        // Build 1 is already the current version, so unpacking it again must throw before anything
        // in tamsel-1 is touched.
        QVERIFY_THROWS_EXCEPTION(UpdateFailure, (void)VersionedInstall(dir.path()).unpack(archive, 1));

        // The listing carries content hashes, so even a rewritten file would show up here.
        QCOMPARE(treeListing(dir.path()), before);
    }

    void aDamagedArchiveLeavesNothing()
    {
        QTemporaryDir dir;
        makeInstalledTree(dir.path(), 1, "one");
        QByteArray bytes = makeTarGz({ ArchiveEntry::program(QByteArray(4096, 'x')) });
        // Halving the compressed bytes cuts the gzip stream, so extraction must fail partway and
        // unpack must clear what it had written.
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

    void unpackingKeepsWithinTheSizeLimits_data()
    {
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        QTest::addColumn<qint64>("maximumBytes");
        QTest::addColumn<qint64>("maximumRatio");
        QTest::addColumn<bool>("installed");

        const QList<ArchiveEntry> small = programWith({ ArchiveEntry::file(QStringLiteral("share/readme"), QByteArray("a few words\n")) });
        // Deflate squeezes 256 KiB of zeros to a tiny fraction of that, so the expansion ratio
        // lies far above 50 but well under 100000.
        const QList<ArchiveEntry> zeros = programWith({ ArchiveEntry::file(QStringLiteral("share/zeros"), QByteArray(256 * 1024, '\0')) });
        QList<ArchiveEntry> many = programWith({});
        // Eight 8 KiB files hold 65536 bytes, and the program "#!/bin/sh\n" adds 10, giving 65546,
        // exactly the 64 KiB + 10 cap of the last row.
        for (int i = 0; i < 8; ++i) {
            many.append(ArchiveEntry::file(QStringLiteral("share/part-%1").arg(i), QByteArray(8 * 1024, char('a' + i))));
        }
        QTest::newRow("an ordinary release") << small << (qint64(1) << 30) << qint64(50) << true;
        QTest::newRow("compressed zeros, past the ratio") << zeros << (qint64(1) << 30) << qint64(50) << false;
        QTest::newRow("compressed zeros, allowed by both") << zeros << (qint64(1) << 30) << qint64(100000) << true;
        // A 128 KiB cap is below the 256 KiB of zeros, so the byte cap alone refuses this row.
        QTest::newRow("compressed zeros, past the byte cap") << zeros << qint64(128 * 1024) << qint64(100000) << false;
        // The 60 KiB cap is crossed only by the sum of the files, after the seventh of eight; no
        // single file comes near it.
        QTest::newRow("files that add up past the byte cap") << many << qint64(60 * 1024) << qint64(100000) << false;
        QTest::newRow("files that add up to just the byte cap") << many << qint64(64 * 1024 + 10) << qint64(100000) << true;
    }

    void unpackingKeepsWithinTheSizeLimits()
    {
        // Regression: a signed archive of the release plus 2 GiB of zeros was unpacked whole.
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(qint64, maximumBytes);
        QFETCH(qint64, maximumRatio);
        QFETCH(bool, installed);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("install"));
        makeInstalledTree(root, 1, "one");
        const QString archive = writeArchive(dir, entries);
        const QStringList before = treeListing(root);
        VersionedInstall install(root);
        // The byte cap comes first, then the ratio.
        install.setSizeLimits({ maximumBytes, maximumRatio });

        // Either branch decides the row. Success must return the new version's name; failure must
        // be InstallationFailed and must restore the listing.
        try {
            QCOMPARE(install.unpack(archive, 2), QStringLiteral("tamsel-2"));
            QVERIFY(installed);
        } catch (const UpdateFailure &failure) {
            QVERIFY2(!installed, qPrintable(failure.description()));
            QCOMPARE(failure.code(), UpdateErrorCode::InstallationFailed);
            // A refusal must also remove whatever was written before the limit was hit.
            QCOMPARE(treeListing(root), before);
        }
    }

    void unpackingNeedsTheRoomFirst()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(root));
        const QByteArray mountPoint = QFile::encodeName(root);
        // mount needs privileges and tmpfs support, hence the skip. At 256 KiB, the file system is
        // too small for the archive's 512 KiB of zeros.
        if (::mount("tamsel-test", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0) {
            QSKIP("no small tmpfs can be mounted here");
        }
        // The guard is destroyed before QTemporaryDir, so the mount is gone before the directory
        // is deleted. MNT_DETACH lets it go even while files there are still open.
        const auto unmount = qScopeGuard([&mountPoint] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        makeInstalledTree(root, 1, "one");
        // Allowed by the limits, but larger than the whole file system.
        const QString archive = writeArchive(dir, programWith({ ArchiveEntry::file(QStringLiteral("share/zeros"), QByteArray(512 * 1024, '\0')) }));
        const QStringList before = treeListing(root);
        VersionedInstall install(root);
        // A 1 GiB cap and a ratio of 100000 let the archive through both limits, so only the
        // free-space check can refuse it.
        install.setSizeLimits({ qint64(1) << 30, 100000 });

        try {
            (void)install.unpack(archive, 2);
            QFAIL("an archive larger than the disk was unpacked");
        } catch (const UpdateFailure &failure) {
            // Refused before a byte was written, not by the disk running full.
            QVERIFY2(failure.description().contains(QLatin1String("free space")), qPrintable(failure.description()));
        }
        // The tree must be unchanged, so nothing may have been written before the refusal.
        QCOMPARE(treeListing(root), before);
    }

    void startRemovesWhatAnInterruptedInstallLeft_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // "tree", "link" or "file"
        QTest::addColumn<QString>("situation"); // "", "running", "current" or "installing"
        QTest::addColumn<bool>("removed");

        // Removable leftovers here are hidden .incoming- trees with a six-character suffix and
        // hidden .current- links. Each row that keeps its entry breaks one of these forms or puts
        // the entry in use.
        QTest::newRow("half unpacked tree") << QStringLiteral(".incoming-AbC123") << QStringLiteral("tree") << QString() << true;
        QTest::newRow("link not yet current") << QStringLiteral(".current-tamsel-2") << QStringLiteral("link") << QString() << true;
        QTest::newRow("tree holding the running program") << QStringLiteral(".incoming-AbC123") << QStringLiteral("tree") << QStringLiteral("running")
                                                           << false;
        QTest::newRow("tree that current names") << QStringLiteral(".incoming-AbC123") << QStringLiteral("tree") << QStringLiteral("current") << false;
        QTest::newRow("while another process installs") << QStringLiteral(".incoming-AbC123") << QStringLiteral("tree") << QStringLiteral("installing")
                                                        << false;
        QTest::newRow("the previous version") << QStringLiteral("tamsel-0") << QStringLiteral("tree") << QString() << false;
        QTest::newRow("not hidden") << QStringLiteral("incoming-AbC123") << QStringLiteral("tree") << QString() << false;
        QTest::newRow("short suffix") << QStringLiteral(".incoming-AbC12") << QStringLiteral("tree") << QString() << false;
        QTest::newRow("another hidden file") << QStringLiteral(".current-notes") << QStringLiteral("file") << QString() << false;
    }

    void startRemovesWhatAnInterruptedInstallLeft()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, situation);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        makeInstalledTree(dir.path(), 1, "one");
        const QString path = dir.filePath(name);
        if (kind == QLatin1String("tree")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/bin")));
            QFile program(path + QStringLiteral("/bin/tamsel"));
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.write("half");
            program.close();
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(QStringLiteral("tamsel-2"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Points current at the leftover, making it the active version that must survive.
        if (situation == QLatin1String("current")) {
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("current"))));
            QVERIFY(QFile::link(name, dir.filePath(QStringLiteral("current"))));
        }
        // This separate descriptor conflicts with any flock taken through another descriptor, even
        // in the same process, so locking it stands for another installer at work.
        const int other = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(other >= 0);
        const auto closeOther = qScopeGuard([other] { ::close(other); });
        if (situation == QLatin1String("installing")) {
            QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        }
        // Outside the running row, the running program lies in the current version, which is never
        // a leftover.
        const QString running = situation == QLatin1String("running") ? path + QStringLiteral("/bin/tamsel") : dir.filePath(QStringLiteral("current/bin/tamsel"));

        const QStringList gone = VersionedInstall(dir.path()).removeLeftovers(running);

        // The returned list names exactly what was deleted, by its name within the root.
        QCOMPARE(gone, removed ? QStringList { name } : QStringList());
        // isSymLink is checked too, because exists follows links and the .current- link points at
        // a tamsel-2 that does not exist.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        // The active version must survive every row.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("tamsel-1/bin/tamsel"))));
    }
};

QTEST_GUILESS_MAIN(VersionedInstallTest)
#include "versionedinstalltest.moc"
