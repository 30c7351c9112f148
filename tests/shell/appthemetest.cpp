/*
 * Tests AppTheme's three cases in the order the picker shows them, with their stored raw values
 * and Chinese labels. It also checks that only a stored text matching a raw value exactly names a
 * case; anything else reads as "system", with no colour scheme and the system label.
 */
#include "shell/apptheme.h"

#include <QTest>

class AppThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesInPickerOrder()
    {
        QStringList rawValues;
        QStringList labels;
        // allCases fixes the picker order: system, then light, then dark.
        for (const AppTheme theme : AppTheme::allCases()) {
            rawValues << theme.rawValue();
            labels << theme.label();
        }
        QCOMPARE(rawValues, (QStringList { QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark") }));
        QCOMPARE(labels, (QStringList { QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色") }));
    }

    // Matching is exact: a capital letter, a leading space or an empty text each fail to name a
    // case, and then fall back to system.
    void storedThemeTextsReadExactlyOrAsSystem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("namesCase");
        QTest::addColumn<int>("scheme"); // -1 none, else ColorScheme
        QTest::addColumn<QString>("label");

        QTest::newRow("system") << QStringLiteral("system") << true << -1 << QStringLiteral("跟随系统");
        QTest::newRow("light") << QStringLiteral("light") << true << int(ColorScheme::Light) << QStringLiteral("浅色");
        QTest::newRow("dark") << QStringLiteral("dark") << true << int(ColorScheme::Dark) << QStringLiteral("深色");
        QTest::newRow("capitalised Dark") << QStringLiteral("Dark") << false << -1 << QStringLiteral("跟随系统");
        QTest::newRow("empty") << QString() << false << -1 << QStringLiteral("跟随系统");
        QTest::newRow("padded") << QStringLiteral(" dark") << false << -1 << QStringLiteral("跟随系统");
    }

    void storedThemeTextsReadExactlyOrAsSystem()
    {
        QFETCH(QString, stored);
        QFETCH(bool, namesCase);
        QFETCH(int, scheme);
        QFETCH(QString, label);

        // The helpers that take a stored text never fail; they fall back on their own, and the
        // scheme and label columns show the result.
        QCOMPARE(AppTheme::fromRawValue(stored).has_value(), namesCase);
        const std::optional<ColorScheme> colorScheme = AppTheme::colorSchemeFor(stored);
        QCOMPARE(colorScheme ? int(*colorScheme) : -1, scheme);
        QCOMPARE(AppTheme::labelFor(stored), label);
    }
};

QTEST_GUILESS_MAIN(AppThemeTest)
#include "appthemetest.moc"
