/*
 * Tests the date selection panel through its child widgets, found by object name, through its
 * accessors, and through its chosen and dismissRequested signals. A fake clock is fixed at
 * Thursday 5 March 2026 noon in Shanghai unless a test passes another time and zone. Each test
 * builds a fresh Fixture and asks it for a panel with a selection, a timed or date-only mode and
 * an optional minimum. It then drives the panel with typed text, mouse or key clicks,
 * accessibility actions, or direct calls such as pickDay and confirm. Timed panels move a draft
 * and commit only on confirm or Return, while date-only panels commit as soon as a day is picked.
 */
#include "tasks/dateselectionpanel.h"

#include "accessibility.h"
#include "dates.h"
#include "fakeclock.h"
#include "tasks/datepanelbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Dates::iso;

namespace {

// Thursday 5 March 2026, 12:00 in Shanghai.
const char *const kNow = "2026-03-05T12:00:00+08:00";

// Holds the fake clock and the date context built from it. clock must stay declared before
// context, because members are initialized in declaration order and the context is made from the
// clock.
struct Fixture
{
    // The defaults give the Shanghai noon of kNow. The daylight-saving tests pass a Berlin time
    // and zone instead, so day boundaries and offsets follow that calendar.
    explicit Fixture(const QString &now = QString::fromLatin1(kNow), const QByteArray &zone = "Asia/Shanghai")
        : clock(iso(now))
        , context(DateContext::make(clock, Dates::calendar(zone)))
    {
    }

    // Every panel gets the same label, and the minimum defaults to none, which leaves every day
    // cell and quick pick enabled. The panel is declared after the fixture in each test, so it is
    // destroyed first.
    std::unique_ptr<DateSelectionPanel> panel(Instant selection, bool includesTime, std::optional<Instant> minimum = std::nullopt)
    {
        return std::make_unique<DateSelectionPanel>(context, selection, includesTime, minimum, QStringLiteral("完成时间"));
    }

    FakeClock clock;
    DateContext context;
};

// Looks only at Day cells, so arrows, quick picks and month cells are never matched. Returns null
// when no cell in the visible six-week grid carries the name, and callers use the result without a
// null check, so they must name a day that the grid shows.
DatePanelButton *cellNamed(const DateSelectionPanel &panel, const QString &accessibleName)
{
    const QList<DatePanelButton *> cells = panel.findChildren<DatePanelButton *>();
    for (DatePanelButton *cell : cells) {
        if (cell->kind() == DatePanelButton::Kind::Day && cell->accessibleName() == accessibleName) {
            return cell;
        }
    }
    return nullptr;
}

} // namespace

// QTEST_MAIN runs each private slot in turn, and a slot with a matching _data slot runs once per
// row of that table.
class DateSelectionPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs typed text with the instant it must resolve to on the selection's day, 5
    // March, and an empty expected means the text is rejected. The rows accept a one- or two-digit
    // hour, an ASCII or full-width colon, and blanks around the text. They reject hour 24, a
    // missing colon, empty text and full-width digits.
    void typedTimeIsParsed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("one-digit hour") << QStringLiteral("9:30") << QStringLiteral("2026-03-05T09:30:00+08:00");
        QTest::newRow("full-width colon") << QStringLiteral("09：30") << QStringLiteral("2026-03-05T09:30:00+08:00");
        QTest::newRow("blanks around") << QStringLiteral(" 09:30 ") << QStringLiteral("2026-03-05T09:30:00+08:00");
        QTest::newRow("last minute") << QStringLiteral("23:59") << QStringLiteral("2026-03-05T23:59:00+08:00");
        QTest::newRow("24:00") << QStringLiteral("24:00") << QString();
        QTest::newRow("hour only") << QStringLiteral("9") << QString();
        QTest::newRow("no colon") << QStringLiteral("0930") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("full-width digits") << QStringLiteral("０９:３０") << QString();
    }

    // Only setText is called, so the panel must revalidate on every text change without waiting
    // for Return. isoOrNone turns an empty expected into no date, so that one value drives all
    // five checks: resolved date, blocked state, confirm button, message visibility and message
    // text.
    void typedTimeIsParsed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Fixture fixture;
        // The selection is 5 March 08:00 and only its time is replaced, so "9:30" resolves to
        // 2026-03-05T09:30+08:00.
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T08:00:00+08:00")), true);
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("timeField"));
        auto *confirm = panel->findChild<QPushButton *>(QStringLiteral("confirmDate"));
        auto *message = panel->findChild<QLabel *>(QStringLiteral("blockingMessage"));

        field->setText(text);

        QCOMPARE(panel->resolvedDate(), Dates::isoOrNone(expected));
        QCOMPARE(panel->isBlocked(), expected.isEmpty());
        QCOMPARE(confirm->isEnabled(), !expected.isEmpty());
        // isVisibleTo the panel is used instead of isVisible because the panel is never shown
        // here, and isVisible would then be false in every row.
        QCOMPARE(message->isVisibleTo(panel.get()), expected.isEmpty());
        QCOMPARE(message->text(), expected.isEmpty() ? QStringLiteral("请输入有效时间，如 09:30") : QString());
    }

    // The time text is zero-padded, 07:05 rather than 7:05, and the draft label shows month, day
    // and weekday without the year.
    void timeFieldStartsAtTheSelection()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T07:05:00+08:00")), true);

        QCOMPARE(panel->timeText(), QStringLiteral("07:05"));
        QVERIFY(!panel->isBlocked());
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("draftDate"))->text(), QStringLiteral("3月5日 星期四"));
    }

    // pickDay moves only the day of the draft and keeps the draft's own 09:00. The typed text is
    // raised only when it resolves to a time before the minimum on the minimum's day. Row one:
    // 09:00 typed on 5 March is before 10:00, so both draft and text become 10:00. Row two: 11:15
    // is not before the minimum, so the draft stays 5 March 09:00 and the text stays 11:15.
    void pickingADayRespectsTheMinimum_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("timeText");

        // Minimum: 5 March 10:00. The draft starts on 4 March at 09:00.
        QTest::newRow("minimum's day, typed earlier: raised to the minimum")
            << QStringLiteral("09:00") << QStringLiteral("2026-03-05T00:00:00+08:00") << QStringLiteral("2026-03-05T10:00:00+08:00") << QStringLiteral("10:00");
        QTest::newRow("minimum's day, typed later: kept")
            << QStringLiteral("11:15") << QStringLiteral("2026-03-05T00:00:00+08:00") << QStringLiteral("2026-03-05T09:00:00+08:00") << QStringLiteral("11:15");
        QTest::newRow("minimum's day, typed equal: kept")
            << QStringLiteral("10:00") << QStringLiteral("2026-03-05T00:00:00+08:00") << QStringLiteral("2026-03-05T09:00:00+08:00") << QStringLiteral("10:00");
        QTest::newRow("later day keeps the typed time")
            << QStringLiteral("09:00") << QStringLiteral("2026-03-06T00:00:00+08:00") << QStringLiteral("2026-03-06T09:00:00+08:00") << QStringLiteral("09:00");
        // The resolved date is what counts: the draft's own 09:00 is not compared.
        QTest::newRow("invalid text: nothing to compare, not raised")
            << QStringLiteral("9") << QStringLiteral("2026-03-05T00:00:00+08:00") << QStringLiteral("2026-03-05T09:00:00+08:00") << QStringLiteral("9");
    }

    // On a timed panel pickDay must never emit chosen; a commit waits for confirm.
    void pickingADayRespectsTheMinimum()
    {
        QFETCH(QString, typed);
        QFETCH(QString, day);
        QFETCH(QString, draft);
        QFETCH(QString, timeText);
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-04T09:00:00+08:00")), true, iso(QStringLiteral("2026-03-05T10:00:00+08:00")));
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);
        panel->findChild<QLineEdit *>(QStringLiteral("timeField"))->setText(typed);

        panel->pickDay(iso(day));

        QCOMPARE(panel->draft(), iso(draft));
        QCOMPARE(panel->timeText(), timeText);
        QCOMPARE(chosen.count(), 0);
    }

    // The selection equals the minimum, so the panel starts unblocked. Typing 09:30 blocks it, and
    // calling confirm directly still emits nothing, so the guard lives in confirm and not only in
    // the disabled button. Typing 10:00 then unblocks it, which shows that the bound is inclusive.
    void timeBeforeTheMinimumBlocks()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T10:00:00+08:00")), true, iso(QStringLiteral("2026-03-05T10:00:00+08:00")));
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("timeField"));
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);

        field->setText(QStringLiteral("09:30"));
        QCOMPARE(panel->blockingMessage(), QStringLiteral("结束时间不能早于开始时间"));
        QVERIFY(!panel->findChild<QPushButton *>(QStringLiteral("confirmDate"))->isEnabled());
        panel->confirm();
        QCOMPARE(chosen.count(), 0);

        field->setText(QStringLiteral("10:00"));
        QVERIFY(!panel->isBlocked());
        panel->confirm();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(QStringLiteral("2026-03-05T10:00:00+08:00")));
    }

    // Cells are disabled by whole day. 4 March lies before the minimum's day, but 5 March stays
    // enabled although its midnight is earlier than 10:00, because a time on that day can still
    // reach the minimum.
    void daysBeforeTheMinimumAreDisabled()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T10:00:00+08:00")), true, iso(QStringLiteral("2026-03-05T10:00:00+08:00")));

        QVERIFY(!cellNamed(*panel, QStringLiteral("2026年3月4日 星期三"))->isEnabled());
        QVERIFY(cellNamed(*panel, QStringLiteral("2026年3月5日 星期四"))->isEnabled());
        QVERIFY(cellNamed(*panel, QStringLiteral("2026年3月6日 星期五"))->isEnabled());
    }

    // The clock is on 5 March, so the quick picks are 5 March, 6 March and 12 March. A pick stays
    // enabled while its day is not before the minimum's day: a minimum of 12 March 23:59 keeps the
    // week pick enabled, but 13 March 00:00 disables it.
    void quickPicksBeforeTheMinimumAreDisabled_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("tomorrow");
        QTest::addColumn<bool>("week");

        QTest::newRow("no minimum") << QString() << true << true << true;
        QTest::newRow("minimum later today") << QStringLiteral("2026-03-05T23:00:00+08:00") << true << true << true;
        QTest::newRow("minimum just after midnight") << QStringLiteral("2026-03-06T00:30:00+08:00") << false << true << true;
        QTest::newRow("minimum in a week, late") << QStringLiteral("2026-03-12T23:59:00+08:00") << false << false << true;
        QTest::newRow("minimum after a week") << QStringLiteral("2026-03-13T00:00:00+08:00") << false << false << false;
    }

    // The selection of 20 March does not affect the quick picks, which are reckoned from the clock
    // and not from the draft.
    void quickPicksBeforeTheMinimumAreDisabled()
    {
        QFETCH(QString, minimum);
        QFETCH(bool, today);
        QFETCH(bool, tomorrow);
        QFETCH(bool, week);
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-20T09:00:00+08:00")), false, Dates::isoOrNone(minimum));

        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("quickPickToday"))->isEnabled(), today);
        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("quickPickTomorrow"))->isEnabled(), tomorrow);
        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("quickPickWeek"))->isEnabled(), week);
    }

    // The week pick is the clock's day plus seven, 12 March, and it keeps the draft's 08:15 from 1
    // February. The panel is date-only, so the click commits at once.
    void quickPickTakesTheDayAndKeepsTheDraftsTime()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-02-01T08:15:00+08:00")), false);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);

        QTest::mouseClick(panel->findChild<DatePanelButton *>(QStringLiteral("quickPickWeek")), Qt::LeftButton);

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(QStringLiteral("2026-03-12T08:15:00+08:00")));
    }

    // The first click commits 18 March with the selection's 09:30. The second click and Return
    // must add no further chosen signal.
    void dateOnlyPickCommitsExactlyOnce()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T09:30:00+08:00")), false);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);

        QTest::mouseClick(cellNamed(*panel, QStringLiteral("2026年3月18日 星期三")), Qt::LeftButton);
        QTest::mouseClick(cellNamed(*panel, QStringLiteral("2026年3月19日 星期四")), Qt::LeftButton);
        QTest::keyClick(panel.get(), Qt::Key_Return);

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(QStringLiteral("2026-03-18T09:30:00+08:00")));
    }

    void dayCellPicksByEveryMeans_data()
    {
        QTest::addColumn<bool>("throughAccessibility");
        QTest::newRow("mouse click") << false;
        QTest::newRow("accessibility toggle") << true;
    }

    // The "Toggle" action of a checkable cell emits toggled, never clicked: it must pick the day
    // as a click does, and the cells must show the draft, not the toggled state.
    void dayCellPicksByEveryMeans()
    {
        QFETCH(bool, throughAccessibility);
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T09:30:00+08:00")), true);
        // The panel must be shown and exposed before the accessibility tree can reach its cells.
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QString day = QStringLiteral("2026年3月18日 星期三");
        QAccessibleInterface *cell = Accessibility::find(panel.get(), QAccessible::CheckBox, day);
        QVERIFY(cell != nullptr);
        // The draft starts on 5 March, so the 18 March cell begins unchecked.
        QVERIFY(!cell->state().checked);

        if (throughAccessibility) {
            QVERIFY(Accessibility::doAction(cell, QAccessibleActionInterface::toggleAction()));
        } else {
            QTest::mouseClick(cellNamed(*panel, day), Qt::LeftButton);
        }

        QCOMPARE(panel->draft(), iso(QStringLiteral("2026-03-18T09:30:00+08:00")));
        QVERIFY(cell->state().checked);
        // Checked state follows the draft, so the previously selected 5 March cell loses its
        // check.
        QVERIFY(!Accessibility::find(panel.get(), QAccessible::CheckBox, QStringLiteral("2026年3月5日 星期四"))->state().checked);

        // Toggling the picked day again keeps it picked.
        if (throughAccessibility) {
            // A second toggle would uncheck a plain checkable button, so the panel has to restore
            // the check from the draft, which stays on 18 March.
            QVERIFY(Accessibility::doAction(cell, QAccessibleActionInterface::toggleAction()));
        } else {
            QTest::mouseClick(cellNamed(*panel, day), Qt::LeftButton);
        }
        QCOMPARE(panel->draft(), iso(QStringLiteral("2026-03-18T09:30:00+08:00")));
        QVERIFY(cell->state().checked);
    }

    // Picking the minimum's day commits the later of that day at the selection's time and the
    // minimum. 08:00 is before 10:00, so the minimum is committed; 11:00 is after it, so 11:00 is
    // kept.
    void dateOnlyWithMinimumCommitsTheLater_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("expected");

        // Minimum: 5 March 10:00.
        QTest::newRow("earlier time of day: the minimum") << QStringLiteral("2026-03-01T08:00:00+08:00") << QStringLiteral("2026-03-05T10:00:00+08:00");
        QTest::newRow("later time of day: kept") << QStringLiteral("2026-03-01T11:00:00+08:00") << QStringLiteral("2026-03-05T11:00:00+08:00");
    }

    void dateOnlyWithMinimumCommitsTheLater()
    {
        QFETCH(QString, selection);
        QFETCH(QString, expected);
        Fixture fixture;
        auto panel = fixture.panel(iso(selection), false, iso(QStringLiteral("2026-03-05T10:00:00+08:00")));
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);

        QTest::mouseClick(cellNamed(*panel, QStringLiteral("2026年3月5日 星期四")), Qt::LeftButton);

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(expected));
    }

    // Picking 10 March moves the draft with its own 09:30 and not the typed 18:45. The typed time
    // is joined to the draft only on confirm, which gives 10 March 18:45.
    void timedPickMovesTheDraftOnlyUntilConfirmed()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T09:30:00+08:00")), true);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("timeField"));
        field->setText(QStringLiteral("18:45"));

        QTest::mouseClick(cellNamed(*panel, QStringLiteral("2026年3月10日 星期二")), Qt::LeftButton);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(panel->draft(), iso(QStringLiteral("2026-03-10T09:30:00+08:00")));
        QCOMPARE(panel->timeText(), QStringLiteral("18:45"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("draftDate"))->text(), QStringLiteral("3月10日 星期二"));

        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("confirmDate")), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(QStringLiteral("2026-03-10T18:45:00+08:00")));
    }

    // "8" does not parse, so Return emits nothing. After valid text, Return commits once, and the
    // Enter that follows must not commit again.
    void returnInTheTimeFieldConfirmsOnce()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T09:30:00+08:00")), true);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("timeField"));

        field->setText(QStringLiteral("8"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);

        field->setText(QStringLiteral("08:05"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(QStringLiteral("2026-03-05T08:05:00+08:00")));
    }

    // Each row expects the wall-clock time to be kept on the picked day, and the offsets in the
    // rows show where it changes. 02:30 does not exist on 30 March, so the next existing time,
    // 03:00+02:00, is used. 02:30 occurs twice on 26 October, and the first occurrence, at +02:00,
    // is used.
    void pickKeepsTheWallClockTimeAcrossDaylightSaving_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ordinary day") << QStringLiteral("2025-03-27T09:30:00+01:00") << QStringLiteral("2025-03-31T00:00:00+02:00")
                                      << QStringLiteral("2025-03-31T09:30:00+02:00");
        QTest::newRow("across the spring change") << QStringLiteral("2025-03-29T22:15:00+01:00") << QStringLiteral("2025-03-30T00:00:00+01:00")
                                                  << QStringLiteral("2025-03-30T22:15:00+02:00");
        QTest::newRow("time skipped in spring: the next existing time")
            << QStringLiteral("2025-03-29T02:30:00+01:00") << QStringLiteral("2025-03-30T00:00:00+01:00") << QStringLiteral("2025-03-30T03:00:00+02:00");
        QTest::newRow("time repeated in autumn: the first")
            << QStringLiteral("2025-10-25T02:30:00+02:00") << QStringLiteral("2025-10-26T00:00:00+02:00") << QStringLiteral("2025-10-26T02:30:00+02:00");
    }

    // The panel is date-only, so pickDay commits at once and chosen carries the resolved instant.
    void pickKeepsTheWallClockTimeAcrossDaylightSaving()
    {
        QFETCH(QString, selection);
        QFETCH(QString, day);
        QFETCH(QString, expected);
        Fixture fixture(QStringLiteral("2025-03-01T12:00:00+01:00"), "Europe/Berlin");
        auto panel = fixture.panel(iso(selection), false);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);

        panel->pickDay(iso(day));

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Instant>(), iso(expected));
    }

    // March 2026 starts on a Sunday, so the grid starts on the Monday before it, 23 February. 42
    // cells later it ends on Sunday 5 April. Cells outside the month are marked as such but stay
    // enabled when there is no minimum.
    void gridShowsSixWeeksFromMonday()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-18T09:00:00+08:00")), false);
        const QList<DatePanelButton *> cells = [&panel] {
            QList<DatePanelButton *> found;
            for (int index = 0; index < 42; ++index) {
                found.append(panel->findChild<DatePanelButton *>(QStringLiteral("day%1").arg(index)));
            }
            return found;
        }();

        QCOMPARE(panel->gridDays().size(), 42);
        QCOMPARE(cells.first()->accessibleName(), QStringLiteral("2026年2月23日 星期一"));
        QCOMPARE(cells.last()->accessibleName(), QStringLiteral("2026年4月5日 星期日"));
        QVERIFY(!cells.first()->isInMonth());
        QVERIFY(cells.first()->isEnabled());

        // 5 March (today) is ringed, 18 March (the draft) filled; the rest plain.
        for (DatePanelButton *cell : cells) {
            QCOMPARE(cell->isToday(), cell->accessibleName() == QStringLiteral("2026年3月5日 星期四"));
            QCOMPARE(cell->isSelected(), cell->accessibleName() == QStringLiteral("2026年3月18日 星期三"));
            // Checked state mirrors selection, so accessibility reports the draft day and nothing
            // else.
            QCOMPARE(cell->isChecked(), cell->isSelected());
        }
        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("monthTitle"))->text(), QStringLiteral("2026年3月"));
    }

    // day0 is 23 February, and picking it moves the shown month to February, anchored at midnight
    // on the 1st.
    void pickOutsideTheMonthMovesTheGrid()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-18T09:00:00+08:00")), true);

        QTest::mouseClick(panel->findChild<DatePanelButton *>(QStringLiteral("day0")), Qt::LeftButton);

        QCOMPARE(panel->month(), iso(QStringLiteral("2026-02-01T00:00:00+08:00")));
        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("monthTitle"))->text(), QStringLiteral("2026年2月"));
    }

    // The selection is 31 January, but the arrows step the shown month from its first day. Back
    // gives 1 December 2025, and two steps forward land on February without any day overflow.
    void monthArrowsMoveByAMonth()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-01-31T09:00:00+08:00")), false);
        auto *previous = panel->findChild<DatePanelButton *>(QStringLiteral("previousPage"));
        auto *next = panel->findChild<DatePanelButton *>(QStringLiteral("nextPage"));
        QCOMPARE(previous->toolTip(), QStringLiteral("上个月"));
        QCOMPARE(next->accessibleName(), QStringLiteral("下个月"));

        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(panel->month(), iso(QStringLiteral("2025-12-01T00:00:00+08:00")));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(panel->month(), iso(QStringLiteral("2026-02-01T00:00:00+08:00")));
    }

    // The title switches to jump mode, where it shows the year, the arrows step by years with year
    // tooltips, and the cell for the selection's month is current. Picking month12 in 2027 leaves
    // jump mode and shows December 2027. That grid begins on Monday 29 November, because 1
    // December 2027 is a Wednesday.
    void jumpModeMovesByYearsAndPicksAMonth()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-18T09:00:00+08:00")), false);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);
        auto *title = panel->findChild<DatePanelButton *>(QStringLiteral("monthTitle"));
        auto *next = panel->findChild<DatePanelButton *>(QStringLiteral("nextPage"));
        QCOMPARE(title->toolTip(), QStringLiteral("跳转到指定月份"));

        QTest::mouseClick(title, Qt::LeftButton);
        QVERIFY(panel->isJumping());
        QCOMPARE(title->text(), QStringLiteral("2026年"));
        QCOMPARE(title->accessibleDescription(), QStringLiteral("2026年"));
        QCOMPARE(next->toolTip(), QStringLiteral("下一年"));
        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("previousPage"))->accessibleName(), QStringLiteral("上一年"));
        QVERIFY(panel->findChild<DatePanelButton *>(QStringLiteral("month3"))->isCurrent());
        QVERIFY(!panel->findChild<DatePanelButton *>(QStringLiteral("month12"))->isCurrent());

        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(title->text(), QStringLiteral("2027年"));
        QTest::mouseClick(panel->findChild<DatePanelButton *>(QStringLiteral("month12")), Qt::LeftButton);

        QVERIFY(!panel->isJumping());
        QCOMPARE(panel->month(), iso(QStringLiteral("2027-12-01T00:00:00+08:00")));
        QCOMPARE(title->text(), QStringLiteral("2027年12月"));
        QCOMPARE(next->toolTip(), QStringLiteral("下个月"));
        QCOMPARE(panel->findChild<DatePanelButton *>(QStringLiteral("day0"))->accessibleName(), QStringLiteral("2027年11月29日 星期一"));
        // Browsing is not picking: nothing was chosen and the draft is where it was.
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(panel->draft(), iso(QStringLiteral("2026-03-18T09:00:00+08:00")));
    }

    // The close button and Escape in the time field each emit dismissRequested once. Neither emits
    // chosen, even though the time field holds a valid time.
    void closeButtonAndEscapeDismissWithoutChoosing()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T09:30:00+08:00")), true);
        QSignalSpy chosen(panel.get(), &DateSelectionPanel::chosen);
        QSignalSpy dismissed(panel.get(), &DateSelectionPanel::dismissRequested);
        auto *close = panel->findChild<DatePanelButton *>(QStringLiteral("closeDatePanel"));
        QCOMPARE(close->toolTip(), QStringLiteral("关闭日期选择"));

        QTest::mouseClick(close, Qt::LeftButton);
        QTest::keyClick(panel->findChild<QLineEdit *>(QStringLiteral("timeField")), Qt::Key_Escape);

        QCOMPARE(dismissed.count(), 2);
        QCOMPARE(chosen.count(), 0);
    }

    // Date-only panels create no time field or confirm button at all, show a hint instead, and
    // keep the fixed kWidth.
    void dateOnlyPanelShowsTheHintInsteadOfTheTime()
    {
        Fixture fixture;
        auto panel = fixture.panel(iso(QStringLiteral("2026-03-05T09:30:00+08:00")), false);

        QVERIFY(!panel->findChild<QLineEdit *>(QStringLiteral("timeField")));
        QVERIFY(!panel->findChild<QPushButton *>(QStringLiteral("confirmDate")));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("dateOnlyHint"))->text(), QStringLiteral("选择日期即可完成"));
        QCOMPARE(panel->width(), DateSelectionPanel::kWidth);
    }

    // The selection is damaged. The panel still opens, falls back to the clock's month, leaves the
    // time empty and starts blocked, so confirm cannot emit.
    void damagedSelectionStillOpens()
    {
        Fixture fixture;
        auto panel = fixture.panel(Instant::fromSecondsSinceReference(1e300), true);

        QCOMPARE(panel->month(), iso(QStringLiteral("2026-03-01T00:00:00+08:00")));
        QCOMPARE(panel->timeText(), QString());
        QVERIFY(panel->isBlocked());
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this source file rather
// than in a header.
QTEST_MAIN(DateSelectionPanelTest)
#include "dateselectionpaneltest.moc"
