#include "voice/service/voicekeyringbackend.h"

#include "privatesessionbus.h"

#include "voice/service/voicekeystore.h"

#include "data/model/dataissue.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A Secret Service that takes every call and never answers, as one waiting for an unlock
// prompt does.
class SilentSecretService final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

} // namespace

class VoiceKeyringHangTest : public QObject
{
    Q_OBJECT

private:
    // The refusal's message, or "ok" when the operation succeeded.
    template<typename Operation>
    static QString outcomeOf(Operation operation)
    {
        try {
            operation();
            return QStringLiteral("ok");
        } catch (const DataIssue &issue) {
            return issue.message();
        }
    }

    QTemporaryDir m_home;
    SilentSecretService m_service;
    std::unique_ptr<VoiceKeyStore> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QString why;
        const QString address = PrivateSessionBus::start(m_home.filePath(QStringLiteral("bus")), why);
        if (address.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("silent-secrets"));
        QVERIFY(connection.isConnected());
        QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &m_service, QDBusConnection::SubPath));
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        m_store = std::make_unique<VoiceKeyStore>(std::make_shared<VoiceKeyringBackend>(300ms));
    }

    void everyOperationEndsWithItsFailureMessage_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("failure");

        // The first call hangs in the keyring; the later ones queue behind it and give up too.
        QTest::newRow("read") << 0 << QStringLiteral("无法读取密钥环中的AI Key，请在设置中重新保存。");
        QTest::newRow("save") << 1 << QStringLiteral("AI Key保存失败，请重试。");
        QTest::newRow("clear") << 2 << QStringLiteral("无法清除AI Key，请重试。");
        QTest::newRow("read again") << 0 << QStringLiteral("无法读取密钥环中的AI Key，请在设置中重新保存。");
    }

    void everyOperationEndsWithItsFailureMessage()
    {
        QFETCH(int, operation);
        QFETCH(QString, failure);
        QElapsedTimer elapsed;
        elapsed.start();

        const QString outcome = outcomeOf([this, operation] {
            switch (operation) {
            case 0:
                (void)m_store->readKey();
                break;
            case 1:
                m_store->saveKey(QStringLiteral("sk-never-stored"));
                break;
            default:
                m_store->saveKey(QString());
                break;
            }
        });

        QCOMPARE(outcome, failure);
        // Not a speed target: the client library's own D-Bus time-out is 25 seconds, so an
        // answer well before it can only come from the store's bound.
        QVERIFY(elapsed.elapsed() < 20000);
    }
};

QTEST_GUILESS_MAIN(VoiceKeyringHangTest)
#include "voicekeyringhangtest.moc"
