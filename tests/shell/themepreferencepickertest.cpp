/*
 * Tests the theme picker widget against a UserDefaults store kept in a temporary XDG config
 * folder. A ThemeProvider follows the same store, so a choice made in the picker reaches the
 * application palette. initTestCase must point XDG_CONFIG_HOME at the temporary folder before any
 * store is built, and init clears "appTheme" so each test starts with no stored choice. The tests
 * cover three things: a stored value is shown without being written back, keyboard choices write
 * the raw value and switch the scheme, and the picker follows writes made elsewhere.
 */
#include "shell/themepreferencepicker.h"
#include "shell/themecolors.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class ThemePreferencePickerTest : public QObject
{
    Q_OBJECT

private:
    // Returns an empty string when the widget has no accessible interface, so the comparison then
    // fails instead of dereferencing null.
    static QString accessibleValue(QWidget *widget)
    {
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
        return interface ? interface->text(QAccessible::Value) : QString();
    }

    // Reads the scheme from the live application palette, so it shows what the provider actually
    // applied.
    static ColorScheme appScheme() { return ThemeColors::schemeOf(QApplication::palette()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set before the provider and store exist, so their settings file lands in the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        m_provider = std::make_unique<ThemeProvider>();
        m_defaults = std::make_unique<UserDefaults>();
        // From here on the provider reacts to every write to the store, which is how picker
        // choices change the palette.
        m_provider->followDefaults(*m_defaults);
    }

    void init() { m_defaults->remove(QStringLiteral("appTheme")); }

    void showsTheStoredChoice_data()
    {
        QTest::addColumn<QString>("stored"); // empty: absent
        QTest::addColumn<QString>("shown");

        QTest::newRow("absent") << QString() << QStringLiteral("跟随系统");
        QTest::newRow("system") << QStringLiteral("system") << QStringLiteral("跟随系统");
        QTest::newRow("light") << QStringLiteral("light") << QStringLiteral("浅色");
        QTest::newRow("dark") << QStringLiteral("dark") << QStringLiteral("深色");
        // Matching is case-sensitive: "Dark" is not a known value and shows as the system choice.
        QTest::newRow("capitalised Dark") << QStringLiteral("Dark") << QStringLiteral("跟随系统");
    }

    void showsTheStoredChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        if (!stored.isEmpty()) {
            m_defaults->setValue(QStringLiteral("appTheme"), stored);
        }
        // The spy is attached after the seeding write, so it counts only writes made by the picker
        // itself.
        QSignalSpy writes(m_defaults.get(), &UserDefaults::valueChanged);

        ThemePreferencePicker picker(*m_defaults);
        auto *combo = picker.findChild<QComboBox *>(QStringLiteral("appThemePicker"));

        QVERIFY(combo);
        QCOMPARE(combo->accessibleName(), QStringLiteral("主题"));
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(accessibleValue(combo), shown);
        QCOMPARE(combo->count(), 3);
        // Showing the value never writes it back, not even an unknown one.
        QCOMPARE(writes.count(), 0);
        // When nothing was stored the key stays absent, so building the picker creates no entry.
        QCOMPARE(m_defaults->contains(QStringLiteral("appTheme")), !stored.isEmpty());
    }

    void choosingWritesTheRawValueAndAppliesIt()
    {
        ThemePreferencePicker picker(*m_defaults);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QComboBox *combo = picker.picker();
        combo->setFocus();
        // With no stored choice the provider follows the platform palette, which is light here.
        QCOMPARE(appScheme(), ColorScheme::Light);

        // Down twice on the closed pop-up: 跟随系统 → 浅色 → 深色, each an activation.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(m_defaults->stringValue(QStringLiteral("appTheme")), QStringLiteral("light"));
        QTest::keyClick(combo, Qt::Key_Down);

        QCOMPARE(m_defaults->stringValue(QStringLiteral("appTheme")), QStringLiteral("dark"));
        QCOMPARE(appScheme(), ColorScheme::Dark);

        // Home jumps to the first item, the system choice, which brings back the platform's light
        // scheme.
        QTest::keyClick(combo, Qt::Key_Home);

        QCOMPARE(m_defaults->stringValue(QStringLiteral("appTheme")), QStringLiteral("system"));
        QCOMPARE(appScheme(), ColorScheme::Light);
    }

    void followsAChangeMadeElsewhere()
    {
        ThemePreferencePicker picker(*m_defaults);
        QSignalSpy writes(m_defaults.get(), &UserDefaults::valueChanged);

        m_defaults->setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));

        QCOMPARE(picker.picker()->currentText(), QStringLiteral("深色"));
        // Only the external write is counted, because the picker updates its display without
        // writing the value again.
        QCOMPARE(writes.count(), 1);
    }

private:
    QTemporaryDir m_config;
    std::unique_ptr<ThemeProvider> m_provider;
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_MAIN(ThemePreferencePickerTest)
#include "themepreferencepickertest.moc"
