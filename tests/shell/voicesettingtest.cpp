/*
 * Tests seedVoiceAIEnabled, which on first launch sets the voice-input setting from whether a key
 * can be read, and otherwise leaves any stored value alone. The key reader is passed in as a
 * callable together with a timeout. A shared counter records whether the reader ran at all. A
 * hanging reader is modelled by a promise that is released only after seeding returns. init
 * removes the setting so each row starts as a first launch.
 */
#include "shell/voicesetting.h"

#include "shell/userdefaults.h"

#include "data/model/dataissue.h"

#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("voiceAIEnabled");

} // namespace

class VoiceSettingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }

    void init() { UserDefaults().remove(kKey); }

    void firstLaunchSeedsVoiceInputFromTheKeyAndLaterOnesKeepTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("keyReadFails");
        QTest::addColumn<bool>("expected");
        // keyRead says whether the reader is expected to be called; it is not called when a value
        // is already stored.
        QTest::addColumn<bool>("keyRead");

        QTest::newRow("first launch with a key") << QVariant() << QStringLiteral("sk-123") << false << true << true;
        // An empty key counts as no key, so voice input starts off.
        QTest::newRow("first launch without a key") << QVariant() << QString() << false << false << true;
        // A reader that throws is treated like one that returns no key, and a warning is logged.
        QTest::newRow("first launch, keyring fails") << QVariant() << QString() << true << false << true;
        QTest::newRow("stored false, key added since") << QVariant(false) << QStringLiteral("sk-123") << false << false << false;
        QTest::newRow("stored true, key removed since") << QVariant(true) << QString() << false << true << false;
        // Any value counts as set, whatever its type: the user's own settings are not overwritten.
        QTest::newRow("stored text") << QVariant(QStringLiteral("maybe")) << QStringLiteral("sk-123") << false << false << false;
    }

    void firstLaunchSeedsVoiceInputFromTheKeyAndLaterOnesKeepTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, key);
        QFETCH(bool, keyReadFails);
        QFETCH(bool, expected);
        QFETCH(bool, keyRead);
        UserDefaults defaults;
        if (stored.isValid()) {
            defaults.setValue(kKey, stored);
        }
        // Shared and atomic so the count stays valid if the reader runs on another thread or after
        // this function returns.
        auto reads = std::make_shared<std::atomic_int>(0);
        if (keyReadFails) {
            // Without the reason: a keyring's message could quote its entry.
            QTest::ignoreMessage(QtWarningMsg, "voice key not read; voice input starts off");
        }

        seedVoiceAIEnabled(
            defaults,
            [key, keyReadFails, reads] {
                ++*reads;
                if (keyReadFails) {
                    throw DataIssue(QStringLiteral("无法读取密钥环中的AI Key，请在设置中重新保存。"));
                }
                return key;
            },
            10s);

        QCOMPARE(reads->load() > 0, keyRead);
        if (stored.isValid()) {
            // Compared as text, so a non-Boolean stored value like "maybe" is also checked
            // unchanged.
            QCOMPARE(defaults.value(kKey).toString(), stored.toString());
        } else {
            QVERIFY(defaults.contains(kKey));
            // The fallback is the opposite of the expected value, so the check passes only if a
            // value was actually written.
            QCOMPARE(defaults.boolValue(kKey, !expected), expected);
        }
    }

    void a_hanging_keyring_counts_as_no_key()
    {
        UserDefaults defaults;
        // The promise stays unfulfilled until after seeding, so the reader blocks past the 1 ms
        // timeout.
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();

        QTest::ignoreMessage(QtWarningMsg, "keyring did not answer within 1 ms; voice input starts off");
        seedVoiceAIEnabled(
            defaults,
            [released] {
                released.wait();
                return QStringLiteral("sk-late");
            },
            1ms);

        QVERIFY(defaults.contains(kKey));
        // After the timeout the setting is written as off.
        QCOMPARE(defaults.boolValue(kKey, true), false);
        // The late answer changes nothing.
        release->set_value();
        QCOMPARE(defaults.boolValue(kKey, true), false);
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(VoiceSettingTest)
#include "voicesettingtest.moc"
