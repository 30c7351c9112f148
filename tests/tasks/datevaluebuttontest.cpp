/*
 * Tests DateValueButton: how its label, tooltip and accessible texts read for a given clock and
 * selection, and how the popup DateSelectionPanel it opens edits, commits or drops a value. Each
 * test builds a Fixture, which pins the clock at a fixed instant in the Asia/Shanghai calendar and
 * holds a titled, timed button with a fixed selection; tests that open a popup call show() first.
 * Tests then either drive the panel through its children and key events or call the panel's
 * methods directly, and check the button's signals and state. The last test calls the static
 * placement function with a made-up screen and no widgets.
 */
#include "tasks/datevaluebutton.h"

#include "dates.h"
#include "fakeclock.h"
#include "tasks/datepanelbutton.h"
#include "tasks/dateselectionpanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Dates::iso;

namespace {

// A shown window holding one button, as a popup needs a window to open from.
struct Fixture
{
    // The default now is 2026-03-01 noon in Shanghai, four days before the default selection of
    // 2026-03-05 09:30. The clock is declared before the window and button, so it is constructed
    // before the button that is built from it.
    explicit Fixture(const QString &now = QStringLiteral("2026-03-01T12:00:00+08:00"))
        : clock(iso(now))
        , window(std::make_unique<QWidget>())
        , button(new DateValueButton(DateContext::make(clock, Dates::calendar("Asia/Shanghai")), window.get()))
    {
        button->setTitle(QStringLiteral("完成时间"));
        button->setIncludesTime(true);
        button->setSelection(iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
        button->move(20, 20);
        window->resize(400, 300);
    }

    void show()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Members are destroyed in reverse order, so the window, and with it the button it parents,
    // goes before the clock.
    FakeClock clock;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent–child deletion, not by the fixture.
    DateValueButton *button;
};

} // namespace

class DateValueButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The year shows only when the selection lies outside the current year in the calendar's zone.
    // Compact swaps the "月日" form for slashes and drops the weekday, and the time follows only
    // when includesTime is set.
    void labelShowsTheYearOnlyOutsideThisYearAndDropsTheWeekdayWhenCompact_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("includesTime");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("label");

        const QString now = QStringLiteral("2026-03-01T12:00:00+08:00");
        const QString fifth = QStringLiteral("2026-03-05T09:30:00+08:00");
        QTest::newRow("timed") << now << fifth << true << false << QStringLiteral("3月5日 09:30");
        QTest::newRow("timed, compact") << now << fifth << true << true << QStringLiteral("3/5 09:30");
        QTest::newRow("date only") << now << fifth << false << false << QStringLiteral("3月5日 · 周四");
        QTest::newRow("date only, compact: no weekday") << now << fifth << false << true << QStringLiteral("3/5");
        QTest::newRow("last day of this year") << now << QStringLiteral("2026-12-31T09:30:00+08:00") << false << false << QStringLiteral("12月31日 · 周四");
        QTest::newRow("last day of last year") << now << QStringLiteral("2025-12-31T09:30:00+08:00") << false << false
                                               << QStringLiteral("2025年12月31日 · 周三");
        QTest::newRow("other year, timed, compact") << now << QStringLiteral("2025-03-05T09:30:00+08:00") << true << true << QStringLiteral("2025/3/5 09:30");
        QTest::newRow("other year, date only, compact") << now << QStringLiteral("2025-03-05T09:30:00+08:00") << false << true << QStringLiteral("2025/3/5");
        QTest::newRow("next year") << now << QStringLiteral("2027-01-02T09:30:00+08:00") << true << false << QStringLiteral("2027年1月2日 09:30");
        // Just after midnight on 1 January in Shanghai, still 2025 in UTC: the year is the zone's.
        QTest::newRow("new year in the zone, this year")
            << QStringLiteral("2026-01-01T00:30:00+08:00") << fifth << true << false << QStringLiteral("3月5日 09:30");
        // 00:30 on 1 January at +08:00 is 16:30 on 31 December in UTC. 2025-12-31 therefore counts
        // as last year and gets its year, though in UTC it would be the same day.
        QTest::newRow("new year in the zone, last year") << QStringLiteral("2026-01-01T00:30:00+08:00") << QStringLiteral("2025-12-31T23:00:00+08:00") << true
                                                         << false << QStringLiteral("2025年12月31日 23:00");
    }

    void labelShowsTheYearOnlyOutsideThisYearAndDropsTheWeekdayWhenCompact()
    {
        QFETCH(QString, now);
        QFETCH(QString, selection);
        QFETCH(bool, includesTime);
        QFETCH(bool, compact);
        QFETCH(QString, label);
        // The clock is fixed per row, because the current year is read from the clock and the row
        // may move it to New Year's night.
        Fixture fixture(now);

        fixture.button->setSelection(iso(selection));
        fixture.button->setIncludesTime(includesTime);
        fixture.button->setCompact(compact);

        QCOMPARE(fixture.button->labelText(), label);
        // The button's own text matches labelText(), so what is drawn and what is reported agree.
        QCOMPARE(fixture.button->text(), label);
    }

    void tooltipAndReaderTexts_data()
    {
        QTest::addColumn<bool>("includesTime");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("description");

        // The tooltip carries the title and a full-width colon, and it and the description give
        // the year even for this year, unlike the label. The accessible name is the title alone.
        QTest::newRow("timed") << true << QStringLiteral("完成时间：2026年3月5日 09:30") << QStringLiteral("2026年3月5日 09:30");
        QTest::newRow("date only") << false << QStringLiteral("完成时间：2026年3月5日") << QStringLiteral("2026年3月5日");
    }

    void tooltipAndReaderTexts()
    {
        QFETCH(bool, includesTime);
        QFETCH(QString, tooltip);
        QFETCH(QString, description);
        Fixture fixture;

        fixture.button->setIncludesTime(includesTime);

        QCOMPARE(fixture.button->toolTip(), tooltip);
        QCOMPARE(fixture.button->accessibleName(), QStringLiteral("完成时间"));
        QCOMPARE(fixture.button->accessibleDescription(), description);
    }

    void compactIsNarrower()
    {
        Fixture fixture;

        // Only the width is compared, since the compact label is shorter in each row of the label
        // test.
        QVERIFY(fixture.button->sizeFor(true).width() < fixture.button->sizeFor(false).width());
        fixture.button->setCompact(true);
        QCOMPARE(fixture.button->sizeHint(), fixture.button->sizeFor(true));
        // The minimum hint equals the size hint, so a layout cannot squeeze the button below its
        // label.
        QCOMPARE(fixture.button->minimumSizeHint(), fixture.button->sizeHint());
    }

    void clickOpensAPanelOnTheCurrentValue()
    {
        Fixture fixture;
        fixture.show();
        // The minimum is set after the fixture, so this also checks that the panel reads it when
        // opening rather than at construction.
        fixture.button->setMinimum(iso(QStringLiteral("2026-03-02T08:00:00+08:00")));
        QSignalSpy presented(fixture.button, &DateValueButton::presentedChanged);

        QTest::mouseClick(fixture.button, Qt::LeftButton);

        DateSelectionPanel *panel = fixture.button->panel();
        QVERIFY(panel);
        QVERIFY(fixture.button->isPresented());
        // One presentedChanged for the open; nothing has closed it yet.
        QCOMPARE(presented.count(), 1);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->windowType(), Qt::Popup);
        // The draft starts from the button's current selection, not from the clock.
        QCOMPARE(panel->draft(), iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
        QCOMPARE(panel->minimum(), iso(QStringLiteral("2026-03-02T08:00:00+08:00")));
        QCOMPARE(panel->title(), QStringLiteral("完成时间"));
        QVERIFY(panel->includesTime());
        // Below the button, its arrow side on the button's bottom edge.
        const QRect anchor(fixture.button->mapToGlobal(QPoint(0, 0)), fixture.button->size());
        // The panel's top sits kPanelGap pixels below the button's last row of pixels.
        // QRect::bottom() is top + height − 1, hence the + 1.
        QCOMPARE(panel->geometry().top(), anchor.bottom() + 1 + DateValueButton::kPanelGap);
    }

    void dateOnlyCommitWritesOnceAndCloses()
    {
        Fixture fixture;
        fixture.show();
        fixture.button->setIncludesTime(false);
        QSignalSpy chosen(fixture.button, &DateValueButton::selectionChosen);

        // openPanel() skips the click and returns the same panel that panel() would give.
        DateSelectionPanel *panel = fixture.button->openPanel();
        QPointer<DateSelectionPanel> guard(panel);
        // The fixed now is 2026-03-01, so "tomorrow" is 2026-03-02. It keeps the 09:30 of the
        // existing selection, as the next line expects.
        QTest::mouseClick(panel->findChild<DatePanelButton *>(QStringLiteral("quickPickTomorrow")), Qt::LeftButton);

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(QStringLiteral("2026-03-02T09:30:00+08:00")));
        QCOMPARE(fixture.button->selection(), iso(QStringLiteral("2026-03-02T09:30:00+08:00")));
        QVERIFY(!fixture.button->isPresented());
        QCOMPARE(fixture.button->labelText(), QStringLiteral("3月2日 · 周一"));
        // The panel is gone only after a later event-loop turn, hence the guarded pointer and the
        // retrying check.
        QTRY_VERIFY(guard.isNull());
    }

    void timedCommitWritesTheTypedTime()
    {
        Fixture fixture;
        fixture.show();
        QSignalSpy chosen(fixture.button, &DateValueButton::selectionChosen);
        DateSelectionPanel *panel = fixture.button->openPanel();
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("timeField"));

        // With includesTime set, picking a day changes only the draft. Nothing is chosen, and the
        // panel stays open until the time is confirmed.
        panel->pickDay(iso(QStringLiteral("2026-03-09T00:00:00+08:00")));
        QCOMPARE(chosen.count(), 0);
        QVERIFY(fixture.button->isPresented());
        // The typed time uses a full-width colon, as a Chinese input method gives, and is still
        // read as 21:05 on the picked day.
        field->setText(QStringLiteral("21：05"));
        QTest::keyClick(field, Qt::Key_Return);

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(fixture.button->selection(), iso(QStringLiteral("2026-03-09T21:05:00+08:00")));
        QVERIFY(!fixture.button->isPresented());
    }

    void escapeFromTheTimeFieldClosesWithoutWriting()
    {
        Fixture fixture;
        fixture.show();
        QSignalSpy chosen(fixture.button, &DateValueButton::selectionChosen);
        QSignalSpy presented(fixture.button, &DateValueButton::presentedChanged);
        DateSelectionPanel *panel = fixture.button->openPanel();
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("timeField"));
        // The time field takes focus only after the popup is shown, so the check retries until it
        // does.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        panel->pickDay(iso(QStringLiteral("2026-03-20T00:00:00+08:00")));
        QTest::keyClicks(field, QStringLiteral("7"));
        QTest::keyClick(field, Qt::Key_Escape);

        QVERIFY(!fixture.button->isPresented());
        // Two changes, one for opening and one for closing. The picked day and the typed "7" are
        // dropped, and the old selection stays.
        QCOMPARE(presented.count(), 2);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(fixture.button->selection(), iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
    }

    void clickOutsideClosesWithoutWriting()
    {
        Fixture fixture;
        fixture.show();
        QSignalSpy chosen(fixture.button, &DateValueButton::selectionChosen);
        DateSelectionPanel *panel = fixture.button->openPanel();
        panel->pickDay(iso(QStringLiteral("2026-03-20T00:00:00+08:00")));

        // Through the window system, as a real click: the popup sees a press outside itself.
        QTest::mouseClick(fixture.window->windowHandle(), Qt::LeftButton, {}, QPoint(390, 290));

        // (390, 290) lies inside the 400×300 window but far from the button at (20, 20), so the
        // press lands outside both the popup and the button.
        QTRY_VERIFY(!fixture.button->isPresented());
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(fixture.button->selection(), iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
        // The popup took the mouse while open, so the button must not be left looking hovered
        // after it closes.
        QVERIFY(!fixture.button->isHovered());
    }

    void reopeningStartsAfresh()
    {
        Fixture fixture;
        fixture.show();
        DateSelectionPanel *first = fixture.button->openPanel();
        first->pickDay(iso(QStringLiteral("2026-03-20T00:00:00+08:00")));
        // Closing the panel directly still ends the presented state, with no commit.
        first->close();
        QVERIFY(!fixture.button->isPresented());

        DateSelectionPanel *second = fixture.button->openPanel();

        // A new panel is built from the selection again. The day picked in the first one and its
        // time text are not carried over.
        QCOMPARE(second->draft(), iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
        QCOMPARE(second->timeText(), QStringLiteral("09:30"));
    }

    void panelStaysOnScreenNearTheBottomEdge()
    {
        Fixture fixture;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        fixture.window->resize(300, 80);
        // The window is moved so the button ends up near the bottom-right corner of the available
        // screen area. With little room below it, the panel must open above.
        fixture.window->move(available.right() - 320, available.bottom() - 100);
        fixture.show();
        fixture.button->move(260, 40);

        DateSelectionPanel *panel = fixture.button->openPanel();

        QVERIFY2(available.contains(panel->frameGeometry()),
                 qPrintable(QStringLiteral("panel %1,%2 %3x%4 on %5x%6")
                                .arg(panel->x())
                                .arg(panel->y())
                                .arg(panel->width())
                                .arg(panel->height())
                                .arg(available.width())
                                .arg(available.height())));
        const QRect anchor(fixture.button->mapToGlobal(QPoint(0, 0)), fixture.button->size());
        // Above the button and not overlapping it, while still inside the available area.
        QVERIFY(panel->geometry().bottom() < anchor.top());
    }

    void panelFitsWhatItShowsAndStaysAttached()
    {
        Fixture fixture;
        fixture.show();
        DateSelectionPanel *panel = fixture.button->openPanel();
        const int dayHeight = panel->height();
        const QRect anchor(fixture.button->mapToGlobal(QPoint(0, 0)), fixture.button->size());

        // The jumping view is shorter than the day view, and the panel resizes to what it shows.
        panel->setJumping(true);
        QVERIFY(panel->height() < dayHeight);
        panel->findChild<QLineEdit *>(QStringLiteral("timeField"))->setText(QStringLiteral("9"));
        panel->setJumping(false);
        // After leaving jumping with "9" in the time field, the panel ends taller than the first
        // day view.
        QVERIFY(panel->height() > dayHeight);

        QCOMPARE(panel->width(), DateSelectionPanel::kWidth);
        // The width stays fixed through these changes, and the top stays attached below the button
        // after each resize.
        QCOMPARE(panel->geometry().top(), anchor.bottom() + 1 + DateValueButton::kPanelGap);
    }

    void panelOpensBelowTheButtonOrAboveAndStaysOnScreen_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("expected");

        // Screen 0,0 1000×800; panel 320×400.
        QTest::newRow("room below: centred under the button") << QRect(400, 100, 100, 30) << QPoint(290, 134);
        // The anchor's bottom edge is at 730, with no room for 400 below. The panel goes above:
        // 700 − 4 − 400 = 296, the same 4-pixel gap as the row above, where 134 is 4 below 130. x
        // stays 450 − 160 = 290.
        QTest::newRow("near the bottom: above the button") << QRect(400, 700, 100, 30) << QPoint(290, 296);
        // Centring gives 30 − 160 = −130, which is clamped to the screen's left edge at 0.
        QTest::newRow("near the left edge: pushed right") << QRect(0, 100, 60, 30) << QPoint(0, 134);
        // Centring gives 975 − 160 = 815, and 815 + 320 passes 1000. The panel is pushed left to
        // 1000 − 320 = 680.
        QTest::newRow("near the right edge: pushed left") << QRect(950, 100, 50, 30) << QPoint(680, 134);
        // Below would end at 414 + 400 = 814 > 800, and above would start at 380 − 4 − 400 = −24 <
        // 0. y is clamped to 800 − 400 = 400, so the panel covers the button.
        QTest::newRow("no room either way: kept inside") << QRect(400, 380, 100, 30) << QPoint(290, 400);
    }

    void panelOpensBelowTheButtonOrAboveAndStaysOnScreen()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, expected);

        // A pure function of the button's global rectangle, the panel size and the available
        // screen area, so it is tested without widgets.
        QCOMPARE(DateValueButton::panelPosition(anchor, QSize(320, 400), QRect(0, 0, 1000, 800)), expected);
    }
};

QTEST_MAIN(DateValueButtonTest)
#include "datevaluebuttontest.moc"
