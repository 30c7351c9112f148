/*
 * Checks the update settings bundled with the build and those read from raw JSON. The bundled ones
 * must echo the feed address, public key, feedback address and version numbers that the test build
 * was configured with. Validation must pass once the feed address and key equal the expected ones.
 * Input that does not parse to a JSON object must give empty settings, build number zero and an
 * address issue.
 */
#include "updates/updatesettings.h"

#include "updates/updateconfiguration.h"

#include <QTest>

class UpdateSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bundledSettingsCarryTheBuildValuesAndTheFixedChoices()
    {
        using namespace UpdateConfiguration;
        const UpdateSettings &settings = UpdateSettings::bundled();
        const QVariantMap &information = settings.information();

        // The raw map and the typed accessors must agree, so a change to either key name shows up
        // here.
        QCOMPARE(information.value(QLatin1String(kFeedAddress)).toString(), settings.builtInFeedAddress());
        QCOMPARE(information.value(QLatin1String(kPublicKey)).toString(), settings.builtInPublicKey());
        QCOMPARE(settings.builtInFeedAddress(), QStringLiteral(TAMSEL_TEST_FEED_ADDRESS));
        QCOMPARE(settings.feedbackAddress(), QStringLiteral(TAMSEL_TEST_FEEDBACK_ADDRESS));
        QCOMPARE(settings.shortVersion(), QStringLiteral(TAMSEL_TEST_VERSION));
        QCOMPARE(settings.buildVersion(), QStringLiteral(TAMSEL_TEST_BUILD_NUMBER));
        // A real build reports at least one; zero is what settings read from a broken document
        // give.
        QVERIFY(settings.buildNumber() >= 1);
        // With the build's own address and key, only those two can fail the check.
        QVariantMap withValues = information;
        withValues.insert(QLatin1String(kFeedAddress), QStringLiteral("https://updates.example.org/updates/korvo/appcast.xml"));
        withValues.insert(QLatin1String(kPublicKey), QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA="));
        // validate gives nullopt when nothing is wrong. The expected address and key passed beside
        // the map are the very values just inserted.
        QCOMPARE(validate(withValues, QStringLiteral("https://updates.example.org/updates/korvo/appcast.xml"),
                          QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=")),
                 std::nullopt);
    }

    void documentsThatAreNoObjectGiveEmptySettings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("array") << QByteArray("[1]");
        // A truncated object must be treated like no document at all, not like a partly read one.
        QTest::newRow("broken") << QByteArray("{\"UpdateFeedAddress\":");
        QTest::newRow("empty") << QByteArray();
    }

    void documentsThatAreNoObjectGiveEmptySettings()
    {
        QFETCH(QByteArray, json);

        const UpdateSettings settings = UpdateSettings::fromJson(json);

        QVERIFY(settings.information().isEmpty());
        QCOMPARE(settings.buildNumber(), 0);
        // For an empty map with empty expected values, the issue reported is the address one.
        QCOMPARE(UpdateConfiguration::validate(settings.information(), QString(), QString()), UpdateConfiguration::addressIssue());
    }
};

QTEST_GUILESS_MAIN(UpdateSettingsTest)
#include "updatesettingstest.moc"
