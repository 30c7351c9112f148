/*
 * Runs VoiceKeyStore and its VoiceKeyringBackend against a real gnome-keyring-daemon on a private
 * bus. initTestCase starts both through startDaemons and skips the whole test when either is
 * missing or silent; it then builds one backend shared by the store and the slots. The slots run
 * in declaration order and share the keyring's item, so later ones expect what earlier ones
 * stored. The backend is also called directly to add, update, find and remove items the store
 * would not write.
 */
#include "voice/service/voicekeyringbackend.h"

#include "voice/service/voicekeystore.h"

#include "privatesessionbus.h"

#include "data/model/dataissue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

// The key store against a real gnome-keyring, started for this test alone on a private D-Bus
// session in a temporary home, so the user's own keyring is never touched. Skips when the
// daemons are not installed or do not come up.
class VoiceKeyringTest : public QObject
{
    Q_OBJECT

private:
    // Returns false, with the reason in why, at the first step that fails. Each step needs the one
    // before, since the daemon is pointed at the bus address from PrivateSessionBus.
    bool startDaemons(QString &why)
    {
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty()) {
            why = QStringLiteral("gnome-keyring-daemon is not installed");
            return false;
        }
        if (!m_home.isValid()) {
            why = QStringLiteral("no temporary directory");
            return false;
        }
        m_address = PrivateSessionBus::start(m_home.filePath(QStringLiteral("bus")), why);
        if (m_address.isEmpty()) {
            return false;
        }
        m_keyring.setChildProcessModifier([] {
            // A session of its own: on its way out the keyring signals its whole process group.
            ::setsid();
        });

        // The daemon inherits the system environment, but with the bus address and every data
        // location moved into the temporary home, so its keyring files are written there.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        // The runtime directory is created and limited to owner read, write and search before the
        // daemon is started with it.
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_keyring.setProcessEnvironment(environment);
        m_keyring.setProgram(keyring);
        // The login password on stdin creates and unlocks the test's login keyring.
        m_keyring.setArguments({ QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        m_keyring.start();
        if (!m_keyring.waitForStarted(5000)) {
            why = QStringLiteral("gnome-keyring-daemon did not start");
            return false;
        }
        m_keyring.write("tamsel-test");
        // Closing stdin marks the end of the password.
        m_keyring.closeWriteChannel();

        // Polls every 50 ms, up to 100 times or about five seconds, for the Secret Service name to
        // appear on the private bus.
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("keyring-probe"));
        bool registered = false;
        for (int i = 0; i < 100 && !registered; ++i) {
            registered = probe.isConnected() && probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
            if (!registered) {
                QTest::qWait(50);
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-probe"));
        if (!registered) {
            why = QStringLiteral("the keyring did not offer the Secret Service");
            return false;
        }
        // Read by the Secret Service client when it first connects, which is after this.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return true;
    }

    // Sends terminate first and kills only if the process has not finished within three seconds.
    static void stopProcess(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    // The empty text on success, else the refusal's message.
    QString save(const QString &typed) const
    {
        try {
            m_store->saveKey(typed);
            return QString();
        } catch (const DataIssue &issue) {
            return issue.message();
        }
    }

    // The prefix keeps a failure apart from a read that gives a key or empty text.
    QString readOrFailure() const
    {
        try {
            return m_store->readKey();
        } catch (const DataIssue &issue) {
            return QStringLiteral("failed: ") + issue.message();
        }
    }

    QTemporaryDir m_home;
    QProcess m_keyring;
    QString m_address;
    // Held apart from the store so the slots can reach the keyring without the store's checks.
    std::shared_ptr<VoiceKeyringBackend> m_backend;
    std::unique_ptr<VoiceKeyStore> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!startDaemons(why)) {
            QSKIP(qPrintable(why));
        }
        m_backend = std::make_shared<VoiceKeyringBackend>(10s);
        m_store = std::make_unique<VoiceKeyStore>(m_backend);
    }

    void cleanupTestCase() { stopProcess(m_keyring); }

    // Runs first, on the fresh keyring: with no item stored, the read gives empty text, not a
    // failure.
    void readingWithoutAnItemGivesEmptyText() { QCOMPARE(readOrFailure(), QString()); }

    void aSavedKeyIsReadBackTrimmed()
    {
        QCOMPARE(save(QStringLiteral(" sk-keyring-test\n")), QString());
        QCOMPARE(readOrFailure(), QStringLiteral("sk-keyring-test"));
    }

    void savingAgainReplacesTheOneItem()
    {
        QCOMPARE(save(QStringLiteral("sk-second")), QString());
        QCOMPARE(readOrFailure(), QStringLiteral("sk-second"));
        // update on the existing item replaces its value, and the store then reads the new one.
        QCOMPARE(m_backend->update(VoiceKeyStore::keychainQuery(), QByteArray("sk-third")), VoiceKeyBackend::Status::Success);
        QCOMPARE(readOrFailure(), QStringLiteral("sk-third"));
    }

    void anInvalidKeyLeavesTheStoredOne()
    {
        QCOMPARE(save(QStringLiteral("sk-with space")), QStringLiteral("请填写有效的DeepSeek API Key。"));
        // Relies on sk-third left by the previous slot: a refused key leaves the stored one
        // unchanged.
        QCOMPARE(readOrFailure(), QStringLiteral("sk-third"));
    }

    void clearingTwiceSucceedsAndUpdateThenFindsNothing()
    {
        // Empty or blank text clears the item, and clearing when nothing is stored still succeeds.
        QCOMPARE(save(QString()), QString());
        QCOMPARE(readOrFailure(), QString());
        QCOMPARE(save(QStringLiteral("  ")), QString());
        QCOMPARE(readOrFailure(), QString());
        // With no item stored, update does not create one; it reports ItemNotFound.
        QCOMPARE(m_backend->update(VoiceKeyStore::keychainQuery(), QByteArray("sk-x")), VoiceKeyBackend::Status::ItemNotFound);
        QCOMPARE(readOrFailure(), QString());
    }

    void bytesThatAreNotUtf8FailTheRead()
    {
        // add skips the store's checks to plant bytes that are not valid UTF-8, so the read must
        // fail rather than decode them.
        QCOMPARE(m_backend->add(VoiceKeyStore::keychainQuery(), QByteArray("sk-\xff\xfe")), VoiceKeyBackend::Status::Success);
        QCOMPARE(readOrFailure(), QStringLiteral("failed: 无法读取密钥环中的AI Key，请在设置中重新保存。"));
        QCOMPARE(save(QString()), QString());
        QCOMPARE(readOrFailure(), QString());
    }

    void otherItemsOfTheKeyringAreNotTouched()
    {
        // A query distinct from keychainQuery, which the store's save and clear must leave alone.
        const VoiceKeyQuery other { QStringLiteral("local.velmo.other"), QStringLiteral("deepseek") };
        QCOMPARE(m_backend->add(other, QByteArray("sk-other")), VoiceKeyBackend::Status::Success);
        QCOMPARE(save(QStringLiteral("sk-mine")), QString());
        QCOMPARE(save(QString()), QString());
        const VoiceKeyBackend::Found found = m_backend->find(other);
        QCOMPARE(found.status, VoiceKeyBackend::Status::Success);
        QCOMPARE(found.data, std::optional<QByteArray>(QByteArray("sk-other")));
        // Removed at the end so the keyring keeps nothing from this slot.
        QCOMPARE(m_backend->remove(other), VoiceKeyBackend::Status::Success);
    }
};

QTEST_GUILESS_MAIN(VoiceKeyringTest)
#include "voicekeyringtest.moc"
