/*
 * Drives one TaskComposer over a fresh store through its own widgets, the way a user would: typing
 * in the title field, choosing a mode in the strip's picker, clicking the all-day box and picking
 * days in the date buttons' panels. The tests then check the composer's mode, dates and timing,
 * and the tasks it writes to the store. Fixture builds and shows the composer, and its pick and
 * chooseMode helpers are the user gestures the tests share. Several tests move the store's date
 * reference to check that dates the user has not picked follow it while picked ones stay put. Each
 * slot builds its own Fixture, so no state carries from one slot to the next.
 */
#include "tasks/taskcomposer.h"

#include "accessibility.h"
#include "dates.h"
#include "storefixture.h"
#include "tasks/dateselectionpanel.h"
#include "tasks/datevaluebutton.h"
#include "tasks/taskdatevalues.h"
#include "tasks/tasktimingstrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using Dates::iso;

namespace {

// Seconds in one hour. The tests expect the default end to be the start plus this, so the
// fixture's 10:00 start gives an 11:00 end.
constexpr double kHour = 3600;

// A composer over a fresh store; the clock stands at 2025-03-05 10:00 in Shanghai.
struct Fixture
{
    // The store fixture is opened before the composer is built, so the composer gets an opened
    // store from its first line.
    Fixture()
    {
        fixture.open();
        composer = std::make_unique<TaskComposer>(fixture.store());
        // Wide enough for the full date labels; shown, so clicks land where the user's would.
        composer->resize(900, composer->sizeHint().height());
        composer->show();
    }

    Store &store() { return fixture.store(); }

    // What the user does to pick a value in one of the strip's date buttons.
    static void pick(DateValueButton *button, const QString &day, const QString &time = QString())
    {
        // The day is picked first. Only a button that includes a time gets its time field filled
        // and the panel confirmed. For a date-only panel the tests rely on the day pick taking
        // effect without a confirm call.
        DateSelectionPanel *panel = button->openPanel();
        panel->pickDay(iso(day));
        if (panel->includesTime()) {
            // The time goes in as typed text such as "14:00", into the child found by the object
            // name timeField.
            panel->findChild<QLineEdit *>(QStringLiteral("timeField"))->setText(time);
            panel->confirm();
        }
    }

    // Emits activated for the index whose item data equals mode, as a user's choice does, without
    // calling setCurrentIndex. findData gives -1 for a mode that is not in the picker.
    void chooseMode(const QString &mode)
    {
        QComboBox *picker = composer->strip()->modePicker();
        Q_EMIT picker->activated(picker->findData(mode));
    }

    // The strip's date values widget, which holds the date and end buttons that the tests read and
    // pick from.
    [[nodiscard]] TaskDateValues *values() const { return composer->strip()->dateValues(); }

    StoreFixture fixture;
    std::unique_ptr<TaskComposer> composer;
};

} // namespace

class TaskComposerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Default state: deadline mode and all day, with the date at the store fixture's clock and the
    // end one kHour later. choseDate is false because nothing has been picked yet.
    void startsAtNowAndAnHourLater()
    {
        Fixture fixture;

        QCOMPARE(fixture.composer->mode(), QStringLiteral("deadline"));
        QVERIFY(fixture.composer->isAllDay());
        QCOMPARE(fixture.composer->date(), StoreFixture::defaultNow());
        QCOMPARE(fixture.composer->end(), StoreFixture::defaultNow().addingSeconds(kHour));
        QVERIFY(!fixture.composer->choseDate());
        QCOMPARE(fixture.values()->dateButton()->selection(), StoreFixture::defaultNow());
        QCOMPARE(fixture.values()->dateButton()->labelText(), QStringLiteral("3月5日 · 周三"));
        QCOMPARE(fixture.composer->titleField()->placeholderText(), QStringLiteral("添加任务…"));
        QCOMPARE(fixture.composer->titleField()->accessibleName(), QStringLiteral("新任务标题"));
        QCOMPARE(fixture.composer->addButton()->toolTip(), QStringLiteral("添加任务 · 回车"));
    }

    // An empty title and titles made only of spaces, line breaks or tabs must leave the add button
    // disabled. Text, even with blanks around it, enables the button.
    void addButtonNeedsATitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << QStringLiteral("   ") << false;
        QTest::newRow("line break and tab") << QStringLiteral("\n\t") << false;
        QTest::newRow("text") << QStringLiteral("买牛奶") << true;
        QTest::newRow("text with blanks") << QStringLiteral("  买牛奶 ") << true;
    }

    void addButtonNeedsATitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        Fixture fixture;

        fixture.composer->titleField()->setText(title);

        QCOMPARE(fixture.composer->addButton()->isEnabled(), enabled);
    }

    // Until the user picks a date, the composer's date tracks the store's date reference, but only
    // once that reference reaches a new day.
    void followsTheReferenceDayUntilADateIsPicked()
    {
        Fixture fixture;
        // Five seconds past midnight after the clock's day, so this reference crosses into the
        // next day.
        const Instant nextMorning = iso(QStringLiteral("2025-03-06T00:00:05+08:00"));

        // Later on the same day: already today, nothing moves.
        fixture.store().setDateReference(iso(QStringLiteral("2025-03-05T18:00:00+08:00")));
        // An 18:00 reference on the clock's own day leaves the date at 10:00 rather than moving it
        // to 18:00.
        QCOMPARE(fixture.composer->date(), StoreFixture::defaultNow());

        // Over midnight: the new reference moment itself, and an hour after it.
        fixture.store().setDateReference(nextMorning);
        // The end keeps its one-hour offset from the new date, so 00:00:05 gives 01:00:05, and
        // both buttons show the same values.
        QCOMPARE(fixture.composer->date(), nextMorning);
        QCOMPARE(fixture.composer->end(), nextMorning.addingSeconds(kHour));
        QCOMPARE(fixture.values()->dateButton()->selection(), nextMorning);
        QCOMPARE(fixture.values()->endButton()->selection(), nextMorning.addingSeconds(kHour));
    }

    // Switching to range and unticking all day are choices of timing, not of a date. choseDate
    // therefore stays false and the date still follows a new reference.
    void switchingModeOrAllDayKeepsFollowing()
    {
        Fixture fixture;

        fixture.chooseMode(QStringLiteral("range"));
        // The click at (4, 4) lands inside the check box and toggles all day from its default on
        // to off.
        QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(fixture.composer->mode(), QStringLiteral("range"));
        QVERIFY(!fixture.composer->isAllDay());
        QVERIFY(!fixture.composer->choseDate());

        const Instant nextMorning = iso(QStringLiteral("2025-03-06T07:00:00+08:00"));
        fixture.store().setDateReference(nextMorning);
        QCOMPARE(fixture.composer->date(), nextMorning);
    }

    // One row picks the start, the other only the end. The test expects either pick to set
    // choseDate.
    void pickedDateNoLongerFollows_data()
    {
        QTest::addColumn<bool>("pickEnd");

        QTest::newRow("date picked") << false;
        QTest::newRow("end picked") << true;
    }

    void pickedDateNoLongerFollows()
    {
        QFETCH(bool, pickEnd);
        Fixture fixture;
        fixture.chooseMode(QStringLiteral("range"));

        if (pickEnd) {
            // No time is given because the composer is still all day here, so the panels take a
            // day only.
            Fixture::pick(fixture.values()->endButton(), QStringLiteral("2025-03-08T00:00:00+08:00"));
        } else {
            Fixture::pick(fixture.values()->dateButton(), QStringLiteral("2025-03-06T00:00:00+08:00"));
        }
        QVERIFY(fixture.composer->choseDate());
        const Instant date = fixture.composer->date();
        const Instant end = fixture.composer->end();

        // The picked day becomes today, then passes: the composer stays where the user put it.
        fixture.store().setDateReference(iso(QStringLiteral("2025-03-06T00:00:01+08:00")));
        fixture.store().setDateReference(iso(QStringLiteral("2025-03-07T00:00:01+08:00")));
        // Date and end are compared with the values read right after the pick. Neither of the two
        // reference moves may shift them, including the move onto the picked day.
        QCOMPARE(fixture.composer->date(), date);
        QCOMPARE(fixture.composer->end(), end);
    }

    // Each row moves the start to a day and time in timed range mode, starting from 10:00 to
    // 11:00. A start at or past the old end takes the end along one hour later: 12:30 gives 13:30.
    // A start before the end leaves the end where it was.
    void endStaysAfterTheStart_data()
    {
        QTest::addColumn<QString>("startDay");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("expectedEnd");

        // Start 5 March 10:00, end 11:00.
        QTest::newRow("start moved past the end") << QStringLiteral("2025-03-05T00:00:00+08:00") << QStringLiteral("12:30")
                                                  << QStringLiteral("2025-03-05T13:30:00+08:00");
        // A start equal to the old 11:00 end also pushes the end, to 12:00, so a range of zero
        // length is not kept.
        QTest::newRow("start moved onto the end") << QStringLiteral("2025-03-05T00:00:00+08:00") << QStringLiteral("11:00")
                                                  << QStringLiteral("2025-03-05T12:00:00+08:00");
        // On a later day the end follows the start to that day: 08:00 gives 09:00.
        QTest::newRow("start moved to a later day") << QStringLiteral("2025-03-09T00:00:00+08:00") << QStringLiteral("08:00")
                                                    << QStringLiteral("2025-03-09T09:00:00+08:00");
        // An earlier start leaves the range valid, so the end keeps its 11:00.
        QTest::newRow("start moved earlier: end stays")
            << QStringLiteral("2025-03-04T00:00:00+08:00") << QStringLiteral("08:00") << QStringLiteral("2025-03-05T11:00:00+08:00");
    }

    // After the start is picked, the end must lie strictly after it, and the start becomes the end
    // button's minimum.
    void endStaysAfterTheStart()
    {
        QFETCH(QString, startDay);
        QFETCH(QString, startTime);
        QFETCH(QString, expectedEnd);
        Fixture fixture;
        fixture.chooseMode(QStringLiteral("range"));
        // Unticking all day makes the panels include a time, so pick fills the time field and
        // confirms.
        QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));

        Fixture::pick(fixture.values()->dateButton(), startDay, startTime);

        QCOMPARE(fixture.composer->end(), iso(expectedEnd));
        QCOMPARE(fixture.values()->endButton()->selection(), iso(expectedEnd));
        QCOMPARE(fixture.values()->endButton()->minimum(), fixture.composer->date());
    }

    // In none mode the date values and the all-day box are hidden and a label is shown in their
    // place. Timing is then unscheduled. Going back to deadline shows the dates again.
    void noneModeShowsNoDates()
    {
        Fixture fixture;

        fixture.chooseMode(QStringLiteral("none"));

        TaskTimingStrip *strip = fixture.composer->strip();
        QVERIFY(!strip->dateValues()->isVisible());
        QVERIFY(!strip->allDayBox()->isVisible());
        auto *label = strip->findChild<QLabel *>(QStringLiteral("noDateLabel"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("暂不设置日期"));
        QCOMPARE(fixture.composer->timing(), TaskTiming::unscheduled());

        fixture.chooseMode(QStringLiteral("deadline"));
        QVERIFY(strip->dateValues()->isVisible());
        QVERIFY(strip->allDayBox()->isVisible());
    }

    // timing() mirrors the mode and the all-day state. Deadline gives a deadline at the start,
    // range adds the one-hour end, and the all-day flag turns with the box.
    void timingFollowsTheChoices()
    {
        Fixture fixture;
        const Instant now = StoreFixture::defaultNow();

        QCOMPARE(fixture.composer->timing(), TaskTiming::deadline(now, true));
        fixture.chooseMode(QStringLiteral("range"));
        QCOMPARE(fixture.composer->timing(), TaskTiming::range(now, now.addingSeconds(kHour), true));
        QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(fixture.composer->timing(), TaskTiming::range(now, now.addingSeconds(kHour), false));
    }

    // Shrinks the composer 5 pixels at a time, from 900 down to its minimum size hint width, and
    // records each fit in the order the fits are met.
    void narrowComposerFitsItsDateButtons()
    {
        Fixture fixture;
        fixture.chooseMode(QStringLiteral("range"));
        QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));
        // Waits until the window is exposed, so the fits are read from a shown window while it is
        // resized.
        QVERIFY(QTest::qWaitForWindowExposed(fixture.composer.get()));

        // Narrowing the pane goes through the three fits in order, each one reached.
        QList<TaskDateValues::Fit> seen;
        for (int width = 900; width >= fixture.composer->minimumSizeHint().width(); width -= 5) {
            fixture.composer->resize(width, fixture.composer->height());
            const TaskDateValues::Fit fit = fixture.values()->fit();
            // Only changes are recorded. The list therefore reads Full, Compact, Scrolling only if
            // each fit is reached once and in that order; a fit that came back would add a fourth
            // entry and fail the comparison.
            if (seen.isEmpty() || seen.last() != fit) {
                seen.append(fit);
            }
        }
        const QList<TaskDateValues::Fit> expected = { TaskDateValues::Fit::Full, TaskDateValues::Fit::Compact, TaskDateValues::Fit::Scrolling };
        QCOMPARE(seen, expected);
    }

    // Return in the focused title field adds a task using the default deadline timing, all day.
    void addsAnAllDayTaskDueToday()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.composer.get()));
        fixture.composer->focusTitle();
        fixture.composer->titleField()->setText(QStringLiteral("买牛奶"));

        QTest::keyClick(fixture.composer->titleField(), Qt::Key_Return);

        QCOMPARE(fixture.store().data().tasks.size(), 1);
        const TaskItem &task = fixture.store().data().tasks.first();
        QCOMPARE(task.title, QStringLiteral("买牛奶"));
        // The composer's date is 10:00, yet the stored start of an all-day deadline is midnight of
        // that day in the fixture's time zone, and there is no end.
        QCOMPARE(task.start, iso(QStringLiteral("2025-03-05T00:00:00+08:00")));
        QCOMPARE(task.end, std::nullopt);
        QVERIFY(task.allDay);
        // Ready for the next entry: title cleared, focus kept, timing choices as they were.
        QCOMPARE(fixture.composer->title(), QString());
        QVERIFY(fixture.composer->titleField()->hasFocus());
        QCOMPARE(fixture.composer->mode(), QStringLiteral("deadline"));
        QCOMPARE(fixture.composer->date(), StoreFixture::defaultNow());
    }

    void allDayFollowsItsCheckBoxThroughAccessibility_data()
    {
        QTest::addColumn<bool>("throughAccessibility");
        QTest::newRow("mouse click") << false;
        QTest::newRow("accessibility toggle") << true;
    }

    // The "Toggle" action of a check box emits toggled, never clicked: box and composer must
    // not disagree.
    void allDayFollowsItsCheckBoxThroughAccessibility()
    {
        QFETCH(bool, throughAccessibility);
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.composer.get()));
        // Found by role and accessible name, as assistive tools find it. The box starts checked
        // because all day is the default.
        QAccessibleInterface *box = Accessibility::find(fixture.composer.get(), QAccessible::CheckBox, QStringLiteral("仅日期"));
        QVERIFY(box != nullptr);
        QVERIFY(box->state().checked);

        // Both paths must leave the box unchecked and the composer's all-day flag off.
        if (throughAccessibility) {
            QVERIFY(Accessibility::doAction(box, QAccessibleActionInterface::toggleAction()));
        } else {
            QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));
        }

        QVERIFY(!box->state().checked);
        QVERIFY(!fixture.composer->isAllDay());
        fixture.composer->titleField()->setText(QStringLiteral("开会"));
        // addTaskFromList adds the task without a key press. The stored task must come out timed,
        // which shows that the composer read the box's new state.
        fixture.composer->addTaskFromList();
        QCOMPARE(fixture.store().data().tasks.size(), 1);
        QVERIFY(!fixture.store().data().tasks.first().allDay);
    }

    // In none mode a task is added with neither start nor end, and the mode stays none for the
    // next entry.
    void addsAnUnscheduledTask()
    {
        Fixture fixture;
        fixture.chooseMode(QStringLiteral("none"));
        fixture.composer->titleField()->setText(QStringLiteral("想一想"));

        QTest::mouseClick(fixture.composer->addButton(), Qt::LeftButton);

        QCOMPARE(fixture.store().data().tasks.size(), 1);
        const TaskItem &task = fixture.store().data().tasks.first();
        QCOMPARE(task.start, std::nullopt);
        QCOMPARE(task.end, std::nullopt);
        QCOMPARE(fixture.composer->mode(), QStringLiteral("none"));
    }

    // Timed range with a 14:00 start on the next day. The end follows one hour later, to 15:00,
    // because the new start lies past the old 11:00 end.
    void addsATimedRange()
    {
        Fixture fixture;
        fixture.chooseMode(QStringLiteral("range"));
        QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));
        Fixture::pick(fixture.values()->dateButton(), QStringLiteral("2025-03-06T00:00:00+08:00"), QStringLiteral("14:00"));
        fixture.composer->titleField()->setText(QStringLiteral("开会"));

        fixture.composer->addTaskFromList();

        QCOMPARE(fixture.store().data().tasks.size(), 1);
        const TaskItem &task = fixture.store().data().tasks.first();
        QCOMPARE(task.start, iso(QStringLiteral("2025-03-06T14:00:00+08:00")));
        QCOMPARE(task.end, iso(QStringLiteral("2025-03-06T15:00:00+08:00")));
        QVERIFY(!task.allDay);
    }

    // A refused add must keep the title, so the user can change the timing and try again. The
    // store's error is set and no task is written.
    void refusedAddKeepsTheTitle()
    {
        Fixture fixture;
        fixture.chooseMode(QStringLiteral("range"));
        QTest::mouseClick(fixture.composer->strip()->allDayBox(), Qt::LeftButton, {}, QPoint(4, 4));
        // The end's panel accepts the start itself; the store refuses a timed range of no length.
        Fixture::pick(fixture.values()->endButton(), QStringLiteral("2025-03-05T00:00:00+08:00"), QStringLiteral("10:00"));
        // Start and end are both 10:00, a range of zero length.
        QCOMPARE(fixture.composer->end(), fixture.composer->date());
        fixture.composer->titleField()->setText(QStringLiteral("开会"));

        fixture.composer->addTaskFromList();

        QVERIFY(fixture.store().data().tasks.isEmpty());
        QVERIFY(!fixture.store().error().isEmpty());
        QCOMPARE(fixture.composer->title(), QStringLiteral("开会"));
    }

    // A title of two blanks plus Return adds nothing, and it leaves the blanks and the focus as
    // they were. A successful add, by contrast, clears the title.
    void blankReturnAddsNothing()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.composer.get()));
        fixture.composer->focusTitle();
        QTest::keyClicks(fixture.composer->titleField(), QStringLiteral("  "));

        QTest::keyClick(fixture.composer->titleField(), Qt::Key_Return);

        QVERIFY(fixture.store().data().tasks.isEmpty());
        QCOMPARE(fixture.composer->title(), QStringLiteral("  "));
        QVERIFY(fixture.composer->titleField()->hasFocus());
    }
};

// Creates the application object and runs every private slot, each once per row of its _data
// function.
QTEST_MAIN(TaskComposerTest)
#include "taskcomposertest.moc"
