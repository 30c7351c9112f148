/*
 * Exercises AtomicFile, which writes new contents for a name inside a directory that is passed in
 * as an open descriptor, and only puts those contents under that name on commit. Each test builds
 * a QTemporaryDir, opens it with openDirectory and wraps that descriptor in FileDescriptor. It
 * then hands AtomicFile that descriptor and a bare file name, and afterwards inspects the
 * directory through plain QFile and QDir reads. The full sequence used is write, sync, commit,
 * syncDirectory. Tests that stop before commit, or kill the process, check that the old contents
 * and the directory listing are unchanged. A data-driven test pins down which names isLeftover
 * treats as its own temporary files.
 */
#include "data/core/atomicfile.h"

#include "data/core/filedescriptor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file shows up as a content
// mismatch in the caller rather than as a failure here.
QByteArray readPlain(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE only return from this helper; QTest still records the failure, but the
// calling test goes on running.
void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden and System are included so that dot-prefixed temporary files or odd leftover entries
// appear in the listing; NoDotAndDotDot keeps . and .. out, so an empty directory gives an empty
// list.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// O_DIRECTORY makes open return -1 unless the path is a directory; O_CLOEXEC stops the descriptor
// from surviving an exec in a forked child.
int openDirectory(const QTemporaryDir &dir)
{
    return ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

class AtomicFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commitReplacesTheFileAndKeepsItsPermissions();
    void droppedWriteLeavesTheOldFileAlone();
    void aProcessKilledWhileWritingLeavesNoName();
    void aFolderUnderTheNameIsRefused();
    void aLinkUnderTheNameIsReplacedNotFollowed();
    void recognisesOnlyItsOwnTemporaryNames_data();
    void recognisesOnlyItsOwnTemporaryNames();
};

void AtomicFileTest::commitReplacesTheFileAndKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    writePlain(path, "old");
    // Narrow the file to owner read and write so the test can see whether the replacement carries
    // these bits over.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const FileDescriptor directory(openDirectory(dir));

    AtomicFile file(directory.get(), QStringLiteral("workspace.json"));
    file.write(QByteArray(70000, 'n'));
    file.sync();
    file.commit();
    file.syncDirectory();

    QCOMPARE(readPlain(path), QByteArray(70000, 'n'));
    // For a file the test process owns, QFile::permissions reports the User bits alongside the
    // Owner bits, so an owner-only file yields these four flags.
    QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Only the target name is left, so nothing written on the way to the commit remains beside it.
    QCOMPARE(entries(dir), QStringList { QStringLiteral("workspace.json") });
}

void AtomicFileTest::droppedWriteLeavesTheOldFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    writePlain(path, "old");
    const FileDescriptor directory(openDirectory(dir));
    {
        // The object is destroyed at the end of this block without commit, and the checks below
        // require that this leaves the old bytes and no extra entry.
        AtomicFile file(directory.get(), QStringLiteral("workspace.json"));
        file.write("new");
    }
    QCOMPARE(readPlain(path), QByteArray("old"));
    QCOMPARE(entries(dir), QStringList { QStringLiteral("workspace.json") });
}

void AtomicFileTest::aProcessKilledWhileWritingLeavesNoName()
{
    // Regression: kill -9 during saves left "workspace.json.aFsTYI" behind for good.
    QTemporaryDir dir;
    const FileDescriptor directory(openDirectory(dir));
    // A forked child can die by SIGKILL mid-write, where no destructor or handler runs; the child
    // uses its own copy of the directory descriptor.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        AtomicFile file(directory.get(), QStringLiteral("workspace.json"));
        // One MiB (1 << 20 bytes), written without sync or commit before the child kills itself.
        file.write(QByteArray(1 << 20, 'x'));
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child must have died from the signal rather than reaching _exit(0), or the test would
    // not have covered a killed writer.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Not even the target name exists, so whatever the killed writer held was never reachable
    // under any name it could leave behind.
    QCOMPARE(entries(dir), QStringList());
}

void AtomicFileTest::aFolderUnderTheNameIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("workspace.json")));
    const FileDescriptor directory(openDirectory(dir));
    // The constructor alone must throw std::system_error carrying EISDIR, before any write is
    // attempted.
    try {
        AtomicFile file(directory.get(), QStringLiteral("workspace.json"));
        QFAIL("a folder under the name was accepted");
    } catch (const std::system_error &error) {
        QCOMPARE(error.code().value(), EISDIR);
    }
    // The folder is still the only entry, so the refusal created nothing next to it.
    QCOMPARE(entries(dir), QStringList { QStringLiteral("workspace.json") });
}

void AtomicFileTest::aLinkUnderTheNameIsReplacedNotFollowed()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    writePlain(target, "theirs");
    // device.json is a symbolic link into a different temporary directory.
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("device.json"))));
    const FileDescriptor directory(openDirectory(dir));

    AtomicFile file(directory.get(), QStringLiteral("device.json"));
    file.write("ours");
    file.commit();

    // The link's target keeps its bytes and the name is now a regular file, so commit replaced the
    // link entry instead of writing through it.
    QCOMPARE(readPlain(target), QByteArray("theirs"));
    QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("device.json"))).isSymLink());
    QCOMPARE(readPlain(dir.filePath(QStringLiteral("device.json"))), QByteArray("ours"));
}

void AtomicFileTest::recognisesOnlyItsOwnTemporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    // Accepted names are hidden, carry this exact prefix, have exactly sixteen lower-case hex
    // digits, and end in .tmp with nothing after it. Each refused row breaks exactly one of those
    // rules or is some other kind of name.
    QTest::newRow("ours") << QStringLiteral(".tamsel-write-0123456789abcdef.tmp") << true;
    QTest::newRow("ours, zeros") << QStringLiteral(".tamsel-write-0000000000000000.tmp") << true;
    QTest::newRow("upper-case hex") << QStringLiteral(".tamsel-write-0123456789ABCDEF.tmp") << false;
    QTest::newRow("one digit short") << QStringLiteral(".tamsel-write-0123456789abcde.tmp") << false;
    QTest::newRow("not hidden") << QStringLiteral("tamsel-write-0123456789abcdef.tmp") << false;
    QTest::newRow("another ending") << QStringLiteral(".tamsel-write-0123456789abcdef.tmp.json") << false;
    QTest::newRow("Qt's temporary name") << QStringLiteral("workspace.json.aFsTYI") << false;
    QTest::newRow("the file itself") << QStringLiteral("workspace.json") << false;
}

void AtomicFileTest::recognisesOnlyItsOwnTemporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    // isLeftover is static and judges only the bare name, with no directory access.
    QCOMPARE(AtomicFile::isLeftover(name), ours);
}

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "atomicfiletest.moc"
