/*
 * Checks that UpdateConfiguration::validate accepts the expected settings map and otherwise
 * reports one of three group messages, and that decodeStrictBase64 only accepts strict, padded
 * base64. Each data row starts from goodSettings(), applies a list of changes, and compares the
 * result with the expected message, where an empty string means accepted. The rows also pin the
 * order of the checks: address faults are reported before signature faults, and signature faults
 * before installation faults.
 */
#include "updates/updateconfiguration.h"

#include <QTest>

namespace {

const QString kFeed = QStringLiteral("https://updates.example.org/updates/korvo/appcast.xml");
// 32 bytes of 0x01..0x20 in base64.
const QString kKey = QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");

// Returns the nine settings the validator accepts when it is given kFeed and kKey as the expected
// address and built-in key. Each data row changes this map.
QVariantMap goodSettings()
{
    using namespace UpdateConfiguration;
    return {
        { QLatin1String(kFeedAddress), kFeed },          { QLatin1String(kPublicKey), kKey },
        { QLatin1String(kRequireSignedFeed), true },     { QLatin1String(kVerifyBeforeExtraction), true },
        { QLatin1String(kSignedFeedFailureExpiry), 0 },  { QLatin1String(kAllowAutomaticInstall), false },
        { QLatin1String(kInstallAutomatically), false }, { QLatin1String(kSendSystemProfile), false },
        { QLatin1String(kUseInstallerService), true },
    };
}

// Changes applied to the good settings: a key and its new value; an invalid QVariant removes it.
using Changes = QList<std::pair<QString, QVariant>>;

} // namespace

class UpdateConfigurationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsAreRefusedForTheFirstUnsafeOrMissingValue_data()
    {
        using namespace UpdateConfiguration;
        // Each change sets a key to a value, or removes the key when its QVariant is invalid.
        QTest::addColumn<Changes>("changes");
        // An empty string expects acceptance. Any other value is the issue message of the first
        // group that fails.
        QTest::addColumn<QString>("expected");

        const QString address = addressIssue();
        const QString signature = signatureIssue();
        const QString installation = installationIssue();
        const auto key = [](const char *name) { return QLatin1String(name); };

        // No changes at all, so validate returns no issue.
        QTest::newRow("all nine as required") << Changes {} << QString();
        QTest::newRow("address missing") << Changes { { key(kFeedAddress), QVariant() } } << address;
        // The right address given as a QUrl instead of a QString still fails, so the value's type
        // is checked as well as its text.
        QTest::newRow("address not text") << Changes { { key(kFeedAddress), QVariant(QUrl(kFeed)) } } << address;
        // Replacing the first five characters turns the https scheme into http and leaves the rest
        // of the address as it is.
        QTest::newRow("address over http") << Changes { { key(kFeedAddress), QString(kFeed).replace(0, 5, QStringLiteral("http")) } } << address;
        QTest::newRow("address with a query") << Changes { { key(kFeedAddress), QString(kFeed + QStringLiteral("?a=1")) } } << address;
        QTest::newRow("address with a fragment") << Changes { { key(kFeedAddress), QString(kFeed + QStringLiteral("#top")) } } << address;
        QTest::newRow("address with a user") << Changes { { key(kFeedAddress), QStringLiteral("https://me@updates.example.org/updates/korvo/appcast.xml") } }
                                             << address;
        QTest::newRow("address with an empty user") << Changes { { key(kFeedAddress),
                                                                   QStringLiteral("https://@updates.example.org/updates/korvo/appcast.xml") } }
                                                    << address;
        QTest::newRow("address of another host") << Changes { { key(kFeedAddress), QStringLiteral("https://evil.example.org/updates/korvo/appcast.xml") } }
                                                 << address;
        QTest::newRow("address without host") << Changes { { key(kFeedAddress), QStringLiteral("https:///updates/korvo/appcast.xml") } } << address;
        QTest::newRow("address empty") << Changes { { key(kFeedAddress), QString() } } << address;
        // The first failing group wins: a wrong address hides every later fault.
        QTest::newRow("address and key wrong") << Changes { { key(kFeedAddress), QString() }, { key(kPublicKey), QString() } } << address;

        // Changing one character keeps the key well-formed base64 but no longer equal to the
        // built-in key. Pairing it with a bad installer setting shows that the signature group is
        // reported before the installation group.
        QString oneOff = kKey;
        oneOff[3] = QLatin1Char('E');
        QTest::newRow("key differs in one character, installation wrong too")
            << Changes { { key(kPublicKey), oneOff }, { key(kUseInstallerService), false } } << signature;
        QTest::newRow("key missing") << Changes { { key(kPublicKey), QVariant() } } << signature;
        QTest::newRow("signed feed not required") << Changes { { key(kRequireSignedFeed), false } } << signature;
        // The integer 1 and the string "true" both fail, so the flag has to be a real Boolean
        // true.
        QTest::newRow("signed feed as the number 1") << Changes { { key(kRequireSignedFeed), 1 } } << signature;
        QTest::newRow("signed feed as text") << Changes { { key(kRequireSignedFeed), QStringLiteral("true") } } << signature;
        QTest::newRow("verify before extraction missing") << Changes { { key(kVerifyBeforeExtraction), QVariant() } } << signature;
        // These rows pin which fractional expiry values the validator accepts, next to 1 and a
        // huge value that it refuses.
        QTest::newRow("expiry 0.5 passes") << Changes { { key(kSignedFeedFailureExpiry), 0.5 } } << QString();
        QTest::newRow("expiry -0.9 passes") << Changes { { key(kSignedFeedFailureExpiry), -0.9 } } << QString();
        QTest::newRow("expiry 1") << Changes { { key(kSignedFeedFailureExpiry), 1 } } << signature;
        QTest::newRow("expiry huge") << Changes { { key(kSignedFeedFailureExpiry), 1e300 } } << signature;
        // A Boolean false and the text "0" both fail, so the expiry has to be numeric.
        QTest::newRow("expiry as a Boolean") << Changes { { key(kSignedFeedFailureExpiry), false } } << signature;
        QTest::newRow("expiry as text") << Changes { { key(kSignedFeedFailureExpiry), QStringLiteral("0") } } << signature;

        QTest::newRow("automatic install allowed") << Changes { { key(kAllowAutomaticInstall), true } } << installation;
        QTest::newRow("installs automatically") << Changes { { key(kInstallAutomatically), true } } << installation;
        QTest::newRow("sends the system profile") << Changes { { key(kSendSystemProfile), true } } << installation;
        QTest::newRow("installer service missing") << Changes { { key(kUseInstallerService), QVariant() } } << installation;
        QTest::newRow("installer service as the number 1") << Changes { { key(kUseInstallerService), 1 } } << installation;
    }

    void settingsAreRefusedForTheFirstUnsafeOrMissingValue()
    {
        QFETCH(Changes, changes);
        QFETCH(QString, expected);
        QVariantMap settings = goodSettings();
        // Changes are applied in row order, so a later entry for the same key overrides an earlier
        // one.
        for (const auto &[key, value] : std::as_const(changes)) {
            if (value.isValid()) {
                settings.insert(key, value);
            } else {
                settings.remove(key);
            }
        }

        // The second and third arguments are the expected feed address and the built-in public
        // key.
        const std::optional<QString> issue = UpdateConfiguration::validate(settings, kFeed, kKey);

        // value_or maps "no issue" to an empty string, so it compares equal to the accepted rows.
        QCOMPARE(issue.value_or(QString()), expected);
    }

    // An empty map fails in the address group first, before any other key is looked at.
    void emptySettingsFailTheAddressGroup() { QCOMPARE(UpdateConfiguration::validate({}, kFeed, kKey), UpdateConfiguration::addressIssue()); }

    void aKeyOfTheWrongLengthFailsEvenWhenBuiltIn()
    {
        // 31 bytes: equal to the built-in value is not enough.
        const QString shortKey = QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHw==");
        QVariantMap settings = goodSettings();
        settings.insert(QLatin1String(UpdateConfiguration::kPublicKey), shortKey);

        // The short key is passed as the built-in key too, so the settings match it exactly. The
        // failure therefore comes from the decoded length alone.
        QCOMPARE(UpdateConfiguration::validate(settings, kFeed, shortKey), UpdateConfiguration::signatureIssue());
    }

    void keysMustBeStrictPaddedBase64_data()
    {
        QTest::addColumn<QString>("text");
        // Expected decoded size in bytes, or -1 when decoding must be refused.
        QTest::addColumn<int>("bytes");

        QTest::newRow("32 bytes") << kKey << 32;
        // chopped(1) drops the final '=' padding character.
        QTest::newRow("missing padding") << kKey.chopped(1) << -1;
        QTest::newRow("inner space") << QString(kKey).insert(10, QLatin1Char(' ')) << -1;
        QTest::newRow("trailing newline") << kKey + QLatin1Char('\n') << -1;
        // Uses '-' and '_' from the URL-safe alphabet in place of '+' and '/'.
        QTest::newRow("url alphabet") << QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHy-_") << -1;
        // Swaps the first letter for its full-width form, which is outside the ASCII base64
        // alphabet.
        QTest::newRow("full-width letter") << QString(kKey).replace(0, 1, QStringLiteral("Ａ")) << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void keysMustBeStrictPaddedBase64()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);

        const std::optional<QByteArray> decoded = UpdateConfiguration::decodeStrictBase64(text);

        // A refused decode is mapped to -1 so that it can be compared with the expected size.
        QCOMPARE(decoded ? int(decoded->size()) : -1, bytes);
    }
};

QTEST_GUILESS_MAIN(UpdateConfigurationTest)
#include "updateconfigurationtest.moc"
