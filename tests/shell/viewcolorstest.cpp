/*
 * Tests the colour helpers that views use: folder colours chosen by key, priority colours chosen
 * by level, and shared background and separator colours. Each helper is checked under both the
 * light and the dark palette. useScheme sets the application palette directly, without a provider.
 * The helpers are expected to read the current scheme from that palette at call time, so each row
 * sets its palette before calling.
 */
#include "shell/viewcolors.h"
#include "shell/themeprovider.h"

#include <QApplication>
#include <QTest>

#include <limits>

class ViewColorsTest : public QObject
{
    Q_OBJECT

private:
    // Any palette set on QApplication counts; the helpers must follow it without a ThemeProvider.
    static void useScheme(bool dark) { QApplication::setPalette(dark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette()); }

private Q_SLOTS:
    void folderColoursFollowTheKeyAndTheScheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("blue") << false << QStringLiteral("blue") << QColor(0x007AFF);
        // Empty, capitalised and unknown keys all fall back to the scheme's blue.
        QTest::newRow("empty key") << false << QString() << QColor(0x007AFF);
        QTest::newRow("capitalised Purple") << false << QStringLiteral("Purple") << QColor(0x007AFF);
        QTest::newRow("unknown key") << false << QStringLiteral("magenta") << QColor(0x007AFF);
        QTest::newRow("purple") << false << QStringLiteral("purple") << QColor(0xAF52DE);
        QTest::newRow("pink") << false << QStringLiteral("pink") << QColor(0xFF2D55);
        QTest::newRow("orange") << false << QStringLiteral("orange") << QColor(0xFF9500);
        QTest::newRow("green") << false << QStringLiteral("green") << QColor(0x34C759);
        QTest::newRow("teal") << false << QStringLiteral("teal") << QColor(0x30B0C7);
        QTest::newRow("gray") << false << QStringLiteral("gray") << QColor(0x8E8E93);
        QTest::newRow("dark blue") << true << QStringLiteral("blue") << QColor(0x0A84FF);
        // In the dark scheme an unknown key likewise falls back to the dark blue.
        QTest::newRow("dark unknown key") << true << QStringLiteral("Purple") << QColor(0x0A84FF);
        QTest::newRow("dark purple") << true << QStringLiteral("purple") << QColor(0xBF5AF2);
        QTest::newRow("dark pink") << true << QStringLiteral("pink") << QColor(0xFF375F);
        QTest::newRow("dark orange") << true << QStringLiteral("orange") << QColor(0xFF9F0A);
        QTest::newRow("dark green") << true << QStringLiteral("green") << QColor(0x30D158);
        QTest::newRow("dark teal") << true << QStringLiteral("teal") << QColor(0x40C8E0);
        // Gray is the same value in both schemes.
        QTest::newRow("dark gray") << true << QStringLiteral("gray") << QColor(0x8E8E93);
    }

    void folderColoursFollowTheKeyAndTheScheme()
    {
        QFETCH(bool, dark);
        QFETCH(QString, key);
        QFETCH(QColor, expected);
        useScheme(dark);

        // The global-scope qualifier calls the free function declared in the view colours header.
        QCOMPARE(::folderColor(key), expected);
    }

    // The default key is the one the fallback rows resolve to.
    void defaultFolderColorIsBlue() { QCOMPARE(defaultFolderColor(), QStringLiteral("blue")); }

    void priorityColoursClampOutOfRangeValues_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qint64>("priority");
        QTest::addColumn<QColor>("expected");

        // Priority none is shown as the text colour at half alpha, built here the same way so that
        // the whole colour, alpha included, can be compared.
        QColor lightSecondary(0x1D1D1F);
        lightSecondary.setAlphaF(0.5f);
        QColor darkSecondary(0xF2F2F7);
        darkSecondary.setAlphaF(0.5f);
        QTest::newRow("below range") << false << qint64(-1) << lightSecondary;
        // Extreme values test the clamping: every value at or below zero is treated as none.
        QTest::newRow("lowest qint64") << false << std::numeric_limits<qint64>::min() << lightSecondary;
        QTest::newRow("none") << false << qint64(0) << lightSecondary;
        QTest::newRow("low") << false << qint64(1) << QColor(0x007AFF);
        QTest::newRow("medium") << false << qint64(2) << QColor(0xFF9500);
        QTest::newRow("high") << false << qint64(3) << QColor(0xFF3B30);
        // Every value above 3, up to the largest qint64, is treated as high.
        QTest::newRow("above range") << false << qint64(7) << QColor(0xFF3B30);
        QTest::newRow("highest qint64") << false << std::numeric_limits<qint64>::max() << QColor(0xFF3B30);
        QTest::newRow("dark none") << true << qint64(0) << darkSecondary;
        QTest::newRow("dark low") << true << qint64(1) << QColor(0x0A84FF);
        QTest::newRow("dark medium") << true << qint64(2) << QColor(0xFF9F0A);
        QTest::newRow("dark high") << true << qint64(3) << QColor(0xFF453A);
    }

    void priorityColoursClampOutOfRangeValues()
    {
        QFETCH(bool, dark);
        QFETCH(qint64, priority);
        QFETCH(QColor, expected);
        useScheme(dark);

        QCOMPARE(::priorityColor(priority), expected);
    }

    void sharedBackgrounds_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("textBackground");
        QTest::addColumn<QColor>("softSeparator");

        QColor lightSoft(0x1D1D1F);
        lightSoft.setAlphaF(0.05f);
        QColor darkSoft(0xF2F2F7);
        darkSoft.setAlphaF(0.05f);
        QTest::newRow("light") << false << QColor(Qt::white) << lightSoft;
        QTest::newRow("dark") << true << QColor(0x1E1E1E) << darkSoft;
    }

    void sharedBackgrounds()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, textBackground);
        QFETCH(QColor, softSeparator);
        useScheme(dark);

        QCOMPARE(Color::textBackground(), textBackground);
        // In both schemes, control backgrounds are the same colour as text backgrounds.
        QCOMPARE(Color::controlBackground(), textBackground);
        // RGB and alpha are compared separately; an alpha of 0.05 rounds to 5 percent, which
        // absorbs small conversion differences.
        QCOMPARE(Color::softSeparator().rgb(), softSeparator.rgb());
        QCOMPARE(qRound(Color::softSeparator().alphaF() * 100), 5);
    }
};

QTEST_MAIN(ViewColorsTest)
#include "viewcolorstest.moc"
