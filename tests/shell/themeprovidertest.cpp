/*
 * Tests ThemeProvider, which chooses a light, dark or platform palette and applies it to
 * QApplication together with ThemeColors and the named accent colours. The choice comes from three
 * inputs: an explicit appearance, a system preference reported by the portal, and a stored
 * setting. initTestCase redirects the config folder and records the platform palette before any
 * theme is applied; later tests compare against that recording. init resets to no portal
 * preference and the System appearance, so each test starts from the platform palette.
 */
#include "shell/themeprovider.h"
#include "shell/themecolors.h"
#include "shell/userdefaults.h"
#include "shell/viewcolors.h"

#include <QApplication>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class ThemeProviderTest : public QObject
{
    Q_OBJECT

private:
    // Reads the scheme from whatever palette QApplication holds right now.
    static ColorScheme appScheme() { return ThemeColors::schemeOf(QApplication::palette()); }

    // The roles a platform palette defines; the accent roles are ours in every appearance.
    static void compareWithoutAccent(const QPalette &actual, const QPalette &expected)
    {
        // All three colour groups are compared, because a palette can differ between active,
        // inactive and disabled states.
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            // Highlight and the other accent roles are left out because the provider sets them
            // even in System mode, as darkThenSystemRestoresThePlatformPalette shows for
            // Highlight.
            for (const QPalette::ColorRole role : { QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::AlternateBase, QPalette::Text,
                                                    QPalette::Button, QPalette::ButtonText, QPalette::Mid, QPalette::Dark, QPalette::PlaceholderText }) {
                QCOMPARE(actual.color(group, role), expected.color(group, role));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        m_provider = std::make_unique<ThemeProvider>();
        // What the platform (with Fusion) gives before anyone sets a palette.
        m_platformPalette = QApplication::palette();
    }

    void init()
    {
        // Together these restore the defaults: with no portal preference, System means the
        // platform palette.
        m_provider->setSystemPreference(std::nullopt);
        m_provider->setAppearance(AppTheme::System);
    }

    void stylesBuildOnFusion()
    {
        // qobject_cast gives null for any style that is not a QProxyStyle, so the test fails there
        // instead of crashing on baseStyle.
        const auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name(), QStringLiteral("fusion"));
    }

    void namedColoursFollowTheLightOrDarkScheme_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("red");
        QTest::addColumn<QColor>("green");
        QTest::addColumn<QColor>("textBackground");

        QTest::newRow("light") << int(AppTheme::Light) << QColor(0x007AFF) << QColor(0xFF3B30) << QColor(0x34C759) << QColor(Qt::white);
        QTest::newRow("dark") << int(AppTheme::Dark) << QColor(0x0A84FF) << QColor(0xFF453A) << QColor(0x30D158) << QColor(0x1E1E1E);
    }

    void namedColoursFollowTheLightOrDarkScheme()
    {
        QFETCH(int, appearance);
        QFETCH(QColor, accent);
        QFETCH(QColor, red);
        QFETCH(QColor, green);
        QFETCH(QColor, textBackground);

        // Appearance values travel through the data table as int and are cast back here.
        m_provider->setAppearance(AppTheme::Value(appearance));

        const ThemeColors &colors = ThemeColors::current();
        QCOMPARE(colors.accent, accent);
        // The free accent function must agree with the ThemeColors struct and with the palette's
        // Highlight role.
        QCOMPARE(accentBlue(), accent);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), accent);
        QCOMPARE(colors.red, red);
        QCOMPARE(colors.green, green);
        QCOMPARE(colors.textBackground, textBackground);
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        QCOMPARE(colors.text, text);
        // Secondary text keeps the text colour's RGB and lowers only its alpha; rgb() ignores
        // alpha, which is checked separately.
        QCOMPARE(colors.secondaryText.rgb(), text.rgb());
        // Alpha is compared as a rounded percentage to absorb the colour's limited alpha
        // precision, e.g. roughly 0.5 gives 50.
        QCOMPARE(qRound(colors.secondaryText.alphaF() * 100), 50);
        QCOMPARE(qRound(colors.tertiaryText.alphaF() * 100), 26);
        QCOMPARE(qRound(colors.separator.alphaF() * 100), 10);
    }

    void appearanceSwitchesLive()
    {
        // The spy should record exactly one changed signal for each appearance switch.
        QSignalSpy spy(m_provider.get(), &ThemeProvider::changed);

        m_provider->setAppearance(AppTheme::Dark);
        QCOMPARE(appScheme(), ColorScheme::Dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), ThemeProvider::darkPalette().color(QPalette::Window));
        QCOMPARE(spy.count(), 1);

        m_provider->setAppearance(AppTheme::Light);
        QCOMPARE(appScheme(), ColorScheme::Light);
        QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(spy.count(), 2);
    }

    void darkThenSystemRestoresThePlatformPalette()
    {
        // platformPalette() must report the palette captured before any theme was applied.
        QCOMPARE(m_provider->platformPalette().color(QPalette::Window), m_platformPalette.color(QPalette::Window));
        m_provider->setAppearance(AppTheme::Dark);
        QCOMPARE(accentBlue(), QColor(0x0A84FF));

        m_provider->setAppearance(AppTheme::System);

        compareWithoutAccent(QApplication::palette(), m_platformPalette);
        // After returning to System the other roles match the platform, but Highlight carries the
        // light accent instead of the platform's own.
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(0x007AFF));
        QCOMPARE(accentBlue(), QColor(0x007AFF));
    }

    void systemFollowsThePortal_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::addColumn<int>("portal"); // -1 no preference
        QTest::addColumn<int>("expected");

        // The offscreen platform palette is light.
        QTest::newRow("system, no preference") << int(AppTheme::System) << -1 << int(ColorScheme::Light);
        QTest::newRow("system, portal dark") << int(AppTheme::System) << int(ColorScheme::Dark) << int(ColorScheme::Dark);
        QTest::newRow("system, portal light") << int(AppTheme::System) << int(ColorScheme::Light) << int(ColorScheme::Light);
        // An explicit Light or Dark appearance overrides whatever the portal reports.
        QTest::newRow("light wins over portal dark") << int(AppTheme::Light) << int(ColorScheme::Dark) << int(ColorScheme::Light);
        QTest::newRow("dark wins over portal light") << int(AppTheme::Dark) << int(ColorScheme::Light) << int(ColorScheme::Dark);
    }

    void systemFollowsThePortal()
    {
        QFETCH(int, appearance);
        QFETCH(int, portal);
        QFETCH(int, expected);
        // Precondition for the expected values below: the platform palette is light.
        QCOMPARE(ThemeColors::schemeOf(m_platformPalette), ColorScheme::Light);

        m_provider->setAppearance(AppTheme::Value(appearance));
        // Maps -1 to no preference; any other value is cast to ColorScheme.
        m_provider->setSystemPreference(portal < 0 ? std::nullopt : std::optional(ColorScheme(portal)));

        QCOMPARE(int(appScheme()), expected);
        // The provider's reported scheme must agree with the palette it applied.
        QCOMPARE(int(m_provider->colorScheme()), expected);
    }

    void portalLosingItsPreferenceRestoresThePlatformPalette()
    {
        // With the System appearance set by init, a dark portal preference makes the application
        // dark.
        m_provider->setSystemPreference(ColorScheme::Dark);
        QCOMPARE(appScheme(), ColorScheme::Dark);

        // Losing the preference returns to the captured platform palette, not to the provider's
        // light palette.
        m_provider->setSystemPreference(std::nullopt);

        compareWithoutAccent(QApplication::palette(), m_platformPalette);
    }

    void followsTheStoredSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");

        QTest::newRow("dark") << QStringLiteral("dark") << int(ColorScheme::Dark);
        QTest::newRow("light") << QStringLiteral("light") << int(ColorScheme::Light);
        QTest::newRow("system") << QStringLiteral("system") << int(ColorScheme::Light);
        // Stored values are case-sensitive; an unknown string falls back to System, which is light
        // here.
        QTest::newRow("capitalised Dark is system") << QStringLiteral("Dark") << int(ColorScheme::Light);
    }

    void followsTheStoredSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        UserDefaults defaults;
        // All data rows share one settings file, so the previous row's value is removed first.
        defaults.remove(QStringLiteral("appTheme"));
        // A separate provider follows this store; the member provider does not follow any store in
        // this test case.
        ThemeProvider provider;
        provider.followDefaults(defaults);
        QCOMPARE(appScheme(), ColorScheme::Light);

        // Writing "dark" first makes each row's later write a real change, so even the system rows
        // must switch back to light.
        defaults.setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));
        QCOMPARE(appScheme(), ColorScheme::Dark);
        defaults.setValue(QStringLiteral("appTheme"), stored);

        QCOMPARE(int(appScheme()), expected);
        // The stored appearance equals the parsed raw value, or System when parsing fails.
        QCOMPARE(provider.appearance().rawValue(), AppTheme::fromRawValue(stored).value_or(AppTheme::System).rawValue());
    }

    void coloursFollowAPaletteSetByAnyone()
    {
        // The accent follows the application palette even when something other than the provider
        // sets it.
        QApplication::setPalette(ThemeProvider::darkPalette());
        QCOMPARE(accentBlue(), QColor(0x0A84FF));
        QApplication::setPalette(ThemeProvider::lightPalette());
        QCOMPARE(accentBlue(), QColor(0x007AFF));
    }

private:
    QTemporaryDir m_config;
    QPalette m_platformPalette;
    std::unique_ptr<ThemeProvider> m_provider;
};

QTEST_MAIN(ThemeProviderTest)
#include "themeprovidertest.moc"
