/*
 * Checks SymbolButton's geometry and accessibility for buttons showing a symbol, text, or both.
 * For symbol and text, the natural width must fit the text unelided at its pixel size. A lone
 * symbol gets a fixed square box, and wrapping text gets a height that grows as the width shrinks.
 * Other tests cover the strike-out flag and the accessible name, role and press action.
 */
#include "shell/symbolbutton.h"

#include "accessibility.h"

#include <QFontMetrics>
#include <QTest>

class SymbolButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void naturalWidthNeverElides_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("textSize");

        // Rows pair CJK and Latin text, including runs of narrow letters whose advances are
        // fractional, at different pixel sizes.
        QTest::newRow("symbol and Chinese text") << QStringLiteral("line.3.horizontal.decrease") << QStringLiteral("筛选") << 12;
        QTest::newRow("parent link, Latin text of fractional width") << QStringLiteral("arrow.turn.up.left") << QStringLiteral("Weekly review iii") << 11;
        QTest::newRow("text alone") << QString() << QStringLiteral("Illiterate lilies 读书") << 13;
    }

    // A width rounded down from the text's fractional advance cut the last character off.
    void naturalWidthNeverElides()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QFETCH(int, textSize);
        SymbolButton button(symbol, text);
        button.setSymbolSize(textSize);
        button.setTextSize(textSize);
        button.setSymbolGap(5);

        QFont font = button.font();
        font.setPixelSize(textSize);
        // The symbol's share of the width is taken as symbol size plus gap, both set above; at 12
        // px that is 12 + 5 = 17.
        const int symbolAdvance = symbol.isEmpty() ? 0 : textSize + 5;
        const int available = button.sizeHint().width() - symbolAdvance;
        // elidedText returns the text unchanged only if it fits in available, so a width rounded
        // down by even a fraction would add an ellipsis.
        QCOMPARE(QFontMetrics(font).elidedText(text, Qt::ElideRight, available), text);
    }

    void loneSymbolFillsItsBox_data()
    {
        QTest::addColumn<int>("symbolSize");
        QTest::addColumn<int>("boxSide");
        QTest::addColumn<QMargins>("padding");
        QTest::addColumn<QSize>("size");

        // The expected side is the larger of the symbol and the box, plus padding: max(12, 24) =
        // 24, max(20, 16) = 20, and 12 + 4 + 4 = 20.
        QTest::newRow("box larger than the symbol") << 12 << 24 << QMargins() << QSize(24, 24);
        QTest::newRow("symbol larger than the box") << 20 << 16 << QMargins() << QSize(20, 20);
        QTest::newRow("padding around the symbol") << 12 << 0 << QMargins(4, 4, 4, 4) << QSize(20, 20);
    }

    void loneSymbolFillsItsBox()
    {
        QFETCH(int, symbolSize);
        QFETCH(int, boxSide);
        QFETCH(QMargins, padding);
        QFETCH(QSize, size);
        SymbolButton button(QStringLiteral("xmark"), QString());
        button.setSymbolSize(symbolSize);
        button.setBoxSide(boxSide);
        button.setPadding(padding);

        QCOMPARE(button.sizeHint(), size);
        QCOMPARE(button.minimumSizeHint(), size);
        // A lone symbol has a fixed square size, so its height does not depend on its width.
        QVERIFY(!button.hasHeightForWidth());
    }

    void wrappingTextGrowsDownward()
    {
        SymbolButton button(QString(), QStringLiteral("整理第三季度的发票并交给财务部门审核"));
        button.setTextSize(12);
        button.setWrapping(true);
        QVERIFY(button.hasHeightForWidth());
        QFont font = button.font();
        font.setPixelSize(12);
        const int line = QFontMetrics(font).height();

        // At width 1000 the text fits on one line; at width 80 it needs at least three lines of
        // that height.
        const int oneLine = button.heightForWidth(1000);
        QVERIFY(oneLine >= line && oneLine < 2 * line);
        QVERIFY(button.heightForWidth(80) >= 3 * oneLine);
        // Expanding lets a layout widen it, which shortens the wrapped height.
        QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    void strikeOutIsKeptAndReported()
    {
        SymbolButton button(QString(), QStringLiteral("完成的子任务"));
        QVERIFY(!button.isStrikeOut());
        button.setStrikeOut(true);
        QVERIFY(button.isStrikeOut());
    }

    void accessibleNameIsTheTextOrTheGivenName()
    {
        SymbolButton text(QStringLiteral("folder.badge.plus"), QStringLiteral("新建文件夹"));
        SymbolButton icon(QStringLiteral("gearshape"), QString());
        icon.setAccessibleName(QStringLiteral("设置与备份"));

        // With text, the accessible name is the text; an icon-only button uses the name set on it.
        QCOMPARE(QAccessible::queryAccessibleInterface(&text)->text(QAccessible::Name), QStringLiteral("新建文件夹"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&icon)->text(QAccessible::Name), QStringLiteral("设置与备份"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&icon)->role(), QAccessible::Button);
        // The icon button must expose the press action to assistive tools.
        QVERIFY(Accessibility::actionNames(QAccessible::queryAccessibleInterface(&icon)).contains(QAccessibleActionInterface::pressAction()));
    }
};

QTEST_MAIN(SymbolButtonTest)
#include "symbolbuttontest.moc"
