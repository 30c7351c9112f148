/*
 * Exercises SingleInstance, which decides at start whether a process owns a data directory
 * (Primary), hands a show request to the owner and ends (Secondary), runs without a lock
 * (Unguarded) or refuses to start (Blocked). Tests mix in-process SingleInstance objects with real
 * launches of the app through QProcess, all under one temporary home whose data subdirectory init
 * wipes before each test. Ownership is observed with isListening, which probes the local server
 * named after the directory. A forwarded request shows up as the showRequested signal, or as the
 * "[QA] show request" line on the first app's stderr.
 */
#include "shell/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The sanitizer build starts slowly; these are upper bounds for waits on conditions, not
// expectations of speed.
constexpr int kLaunchTimeoutMs = 60000;

// Tries to connect for at most 200 ms to the server named after directory, then aborts so the
// probe leaves no open connection behind; no server, or a refused connection, gives false once the
// wait ends.
bool isListening(const QString &directory)
{
    QLocalSocket probe;
    probe.connectToServer(SingleInstance::serverName(directory));
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test object, so it persists across tests and data rows; only its data
    // subdirectory is reset in init, and entries such as "file" and "link" stay.
    QTemporaryDir m_home;

    [[nodiscard]] QString dataDirectory() const { return m_home.filePath(QStringLiteral("data")); }

    // Runs the app headless with its data and config directories under m_home, so it shares the
    // directory the in-process instances use; a failed QVERIFY here only returns from this helper,
    // not from the calling test.
    void launch(QProcess &process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VELMO_DATA_DIR"), dataDirectory());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(TAMSEL_APP_PATH));
        process.start();
        QVERIFY(process.waitForStarted());
    }

    // Kills the process and waits, so it is reaped before the QProcess goes out of scope; kill
    // gives no chance to clean up, as a crash would.
    static void stop(QProcess &process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        // Starts each test without a lock file or data left by the previous one.
        QDir(dataDirectory()).removeRecursively();
    }

    void aSecondLaunchAsksTheFirstAndEnds()
    {
        // The test process itself takes the primary role, so the launched app can only be the
        // secondary.
        SingleInstance first(dataDirectory());
        QCOMPARE(first.start(), SingleInstance::Role::Primary);
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        QProcess second;
        launch(second);

        // The secondary must end by itself, with exit code 0, after handing the request over.
        QVERIFY(second.waitForFinished(kLaunchTimeoutMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // QTRY because the request is delivered through this process's event loop, possibly after
        // the second process has already exited.
        QTRY_COMPARE(shown.count(), 1);
        // It never got as far as the store: no workspace file or backup was touched.
        QVERIFY(!QFile::exists(QDir(dataDirectory()).filePath(QStringLiteral("last-launch-backup.json"))));
    }

    void twoLaunchesOfTheAppLeaveOneRunning()
    {
        QProcess first;
        launch(first);
        // Waits until the first app serves, so the second launch finds an owner rather than
        // competing to become one.
        QTRY_VERIFY_WITH_TIMEOUT(isListening(dataDirectory()), kLaunchTimeoutMs);

        QProcess second;
        launch(second);
        QVERIFY(second.waitForFinished(kLaunchTimeoutMs));

        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QByteArray firstLog;
        // readAllStandardError drains what it returns, so each retry appends to firstLog; checking
        // only the latest read could miss the line.
        QTRY_VERIFY_WITH_TIMEOUT((firstLog += first.readAllStandardError()).contains("[QA] show request"), kLaunchTimeoutMs);
        QVERIFY(!second.readAllStandardError().contains("[QA] show request"));
        stop(first);
    }

    void aLockLeftByADeadProcessIsTakenOver()
    {
        QProcess crashed;
        launch(crashed);
        QTRY_VERIFY_WITH_TIMEOUT(isListening(dataDirectory()), kLaunchTimeoutMs);
        // Killing leaves tamsel.lock in place, as the next line confirms, so the takeover below
        // starts from a stale lock.
        stop(crashed);
        QVERIFY(QFile::exists(QDir(dataDirectory()).filePath(QStringLiteral("tamsel.lock"))));

        SingleInstance next(dataDirectory());

        // A lock with no live owner does not hold the directory: the new instance becomes primary
        // and its server answers.
        QCOMPARE(next.start(), SingleInstance::Role::Primary);
        QVERIFY(isListening(dataDirectory()));
    }

    void anUnusableDirectoryRunsUnguarded()
    {
        // A plain file named "file" makes "file/data" impossible to create as a directory.
        QFile blocker(m_home.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        SingleInstance instance(m_home.filePath(QStringLiteral("file/data")));

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^data directory not created, running without the instance lock: \".*/file/data\"$")));
        QCOMPARE(instance.start(), SingleInstance::Role::Unguarded);
    }

    void aLockNameTakenByADirectoryIsReported()
    {
        // Regression: every launch waited six seconds for an answer and ended without a word.
        const QString lock = QDir(dataDirectory()).filePath(QStringLiteral("tamsel.lock"));
        // A directory stands where the lock file belongs.
        QVERIFY(QDir().mkpath(lock));
        SingleInstance instance(dataDirectory());

        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("instance lock is not a file, not starting: \"%1\"").arg(lock)));
        // Blocked carries a user-facing problem text that starts with a fixed message and ends
        // with the lock's path.
        QCOMPARE(instance.start(), SingleInstance::Role::Blocked);
        QVERIFY(instance.problem().startsWith(QStringLiteral("数据文件夹中的“tamsel.lock”不是文件")));
        QVERIFY(instance.problem().endsWith(lock));
        QVERIFY(QFileInfo(lock).isDir()); // left as it was
    }

    void anotherSpellingOfTheDirectoryRaisesTheFirstWindow_data()
    {
        // Each row spells the same data directory differently: trailing slash, dot segments, or a
        // symbolic link to it.
        QTest::addColumn<QString>("spelling"); // relative to the temporary home
        QTest::newRow("trailing slash") << QStringLiteral("data/");
        QTest::newRow("dot segments") << QStringLiteral("./data/../data");
        QTest::newRow("symbolic link") << QStringLiteral("link");
    }

    void anotherSpellingOfTheDirectoryRaisesTheFirstWindow()
    {
        QFETCH(QString, spelling);
        QVERIFY(QDir().mkpath(dataDirectory()));
        // QFile::link fails when the path already exists, and m_home keeps the previous row's
        // link, so it is removed first.
        QFile::remove(m_home.filePath(QStringLiteral("link")));
        QVERIFY(QFile::link(dataDirectory(), m_home.filePath(QStringLiteral("link"))));
        SingleInstance first(dataDirectory());
        QCOMPARE(first.start(), SingleInstance::Role::Primary);
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        SingleInstance second(m_home.path() + QLatin1Char('/') + spelling);

        // Secondary for every spelling shows the lock identifies the directory itself, not the
        // string it was given.
        QCOMPARE(second.start(), SingleInstance::Role::Secondary);
        QTRY_COMPARE(shown.count(), 1);
    }

    void serverNameDependsOnTheDirectoryOnly()
    {
        // Pure check on the name function alone; no server or file is involved.
        QCOMPARE(SingleInstance::serverName(QStringLiteral("/a/b")), SingleInstance::serverName(QStringLiteral("/a/b")));
        QVERIFY(SingleInstance::serverName(QStringLiteral("/a/b")) != SingleInstance::serverName(QStringLiteral("/a/c")));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "singleinstancetest.moc"
