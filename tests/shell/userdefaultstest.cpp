/*
 * Tests UserDefaults, a settings store whose file sits under XDG_CONFIG_HOME with fixed folder and
 * file names. It emits valueChanged only on real changes, returns fallbacks for absent or mistyped
 * values, and logs warnings when its file cannot be read or written. The environment is set once
 * before any QSettings exists. init removes the three keys the tests use, because every instance
 * shares one file.
 */
#include "shell/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Before the first QSettings of the process: Qt reads the config location once.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }

    void init()
    {
        UserDefaults defaults;
        // Removing through one instance affects later ones, since they all read the same file.
        for (const char *key : { "appTheme", "voiceAIEnabled", "voiceAIModel" }) {
            defaults.remove(QString::fromLatin1(key));
        }
    }

    void fileFollowsXdgConfigHomeWithFixedNames()
    {
        // Whatever names the running program gave itself.
        QCoreApplication::setOrganizationName(QStringLiteral("Other"));
        // The file path must ignore the application and organisation names set here.
        QCoreApplication::setApplicationName(QStringLiteral("other"));
        UserDefaults defaults;

        // The expected path is the config root plus a fixed folder and file name.
        QCOMPARE(defaults.fileName(), m_config.path() + QStringLiteral("/Tamsel/Tamsel.conf"));
    }

    void setValueEmitsOnRealChangeOnly()
    {
        UserDefaults defaults;
        QSignalSpy spy(&defaults, &UserDefaults::valueChanged);

        defaults.setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));
        defaults.setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));
        defaults.setValue(QStringLiteral("appTheme"), QStringLiteral("light"));

        // Two signals: the first write and the switch to light; repeating "dark" is silent.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("appTheme"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("appTheme"));
        QCOMPARE(defaults.stringValue(QStringLiteral("appTheme")), QStringLiteral("light"));
    }

    void removeEmitsOnlyWhenPresent()
    {
        UserDefaults defaults;
        defaults.setValue(QStringLiteral("voiceAIModel"), QStringLiteral("deepseek-chat"));
        QSignalSpy spy(&defaults, &UserDefaults::valueChanged);

        defaults.remove(QStringLiteral("voiceAIModel"));
        // The second remove finds nothing and must stay silent.
        defaults.remove(QStringLiteral("voiceAIModel"));

        QCOMPARE(spy.count(), 1);
        QVERIFY(!defaults.contains(QStringLiteral("voiceAIModel")));
    }

    void booleanSurvivesANewInstance_data()
    {
        QTest::addColumn<bool>("stored");

        QTest::newRow("true") << true;
        QTest::newRow("false") << false;
    }

    void booleanSurvivesANewInstance()
    {
        QFETCH(bool, stored);
        {
            // The writer goes out of scope before a second instance reads the same file.
            UserDefaults writer;
            writer.setValue(QStringLiteral("voiceAIEnabled"), stored);
        }

        UserDefaults reread;
        QSignalSpy spy(&reread, &UserDefaults::valueChanged);
        QVERIFY(reread.contains(QStringLiteral("voiceAIEnabled")));
        // The fallback is the opposite of the stored value, so the check passes only if the stored
        // value is really read.
        QCOMPARE(reread.boolValue(QStringLiteral("voiceAIEnabled"), !stored), stored);
        // The file gives the text back; writing the same Boolean again is no change.
        reread.setValue(QStringLiteral("voiceAIEnabled"), stored);
        QCOMPARE(spy.count(), 0);
    }

    void fallbacksForAbsentOrMistypedValues()
    {
        UserDefaults defaults;
        QCOMPARE(defaults.boolValue(QStringLiteral("voiceAIEnabled")), false);
        QCOMPARE(defaults.stringValue(QStringLiteral("voiceAIModel"), QStringLiteral("deepseek-chat")), QStringLiteral("deepseek-chat"));

        defaults.setValue(QStringLiteral("voiceAIEnabled"), QStringLiteral("yes"));
        // "yes" is not accepted as a Boolean, so the fallback comes back either way: false gives
        // false, true gives true.
        QCOMPARE(defaults.boolValue(QStringLiteral("voiceAIEnabled"), false), false);
        QCOMPARE(defaults.boolValue(QStringLiteral("voiceAIEnabled"), true), true);
    }

    void aSettingsFileThatCannotBeWrittenIsLoggedAndTheValueKeptForTheRun()
    {
        // A file where the settings folder belongs.
        const QString folder = m_config.filePath(QStringLiteral("Tamsel"));
        // Removes any folder left by earlier tests so that a plain file can take its place.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults defaults;

        // The expected warning must be registered before the write that logs it; escaping the path
        // makes its characters match literally.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^settings not saved: \"%1\" QSettings::AccessError$")
                                                    .arg(QRegularExpression::escape(folder + QStringLiteral("/Tamsel.conf")))));
        defaults.setValue(QStringLiteral("voiceAIModel"), QStringLiteral("deepseek-reasoner"));
        // The value stays readable for this run even though the file could not be saved.
        QCOMPARE(defaults.stringValue(QStringLiteral("voiceAIModel")), QStringLiteral("deepseek-reasoner"));

        // Removing the blocking file lets later tests create the folder again.
        QVERIFY(QFile::remove(folder));
    }

    void anUnreadableSettingsFileIsLoggedAndReadsAsDefaults()
    {
        // A folder where the settings file belongs.
        const QString file = m_config.filePath(QStringLiteral("Tamsel/Tamsel.conf"));
        // mkpath creates a directory at the settings file's own path, so opening that file fails.
        QVERIFY(QDir().mkpath(file));

        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^settings not read, defaults used: \"%1\" QSettings::AccessError$").arg(QRegularExpression::escape(file))));
        UserDefaults defaults;
        // The fallback true comes back because nothing could be read.
        QCOMPARE(defaults.boolValue(QStringLiteral("voiceAIEnabled"), true), true);

        // Removing the directory lets later tests write a real settings file there.
        QVERIFY(QDir(file).removeRecursively());
    }

private:
    QTemporaryDir m_config;
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "userdefaultstest.moc"
