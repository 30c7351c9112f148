/*
 * Drives a ScheduleEditor sheet over a sample store holding one task and checks what it shows on
 * opening, how its mode picker, all-day box and date buttons react to one another, and what it
 * writes back. Each test builds a Fixture, which loads the workspace, shows a parent window and
 * opens the sheet window-modal on the stored task. Helpers then act as a user would, through the
 * picker's activated signal, a click on the box or a date panel. Results are read from the
 * editor's getters, from child widgets found by object name, and from the store's task, history
 * and undo state.
 */
#include "tasks/scheduleeditor.h"

#include "accessibility.h"
#include "builders.h"
#include "dates.h"
#include "lookcomparison.h"
#include "sampleworkspace.h"
#include "shell/symbollabel.h"
#include "shell/themeprovider.h"
#include "storefixture.h"
#include "tasks/dateselectionpanel.h"
#include "tasks/datevaluebutton.h"
#include "tasks/taskdatevalues.h"
#include "windowframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Dates::iso;

namespace {

constexpr double kHour = 3600;
// The id of the single task each fixture stores; every lookup in the store goes through it.
const QString kID = QStringLiteral("T");

// How a stored task is timed, written as the rows of the tables: "" for none.
struct Timing
{
    QString start;
    QString end;
    // Defaults to true, so Fixture({}) gives an unscheduled task marked all-day, the same shape a
    // cleared task is saved in.
    bool allDay = true;
};

// Empty rows in the timing become no date through Dates::isoOrNone, so a row such as { start, "" }
// gives a task with a start and no end.
TaskItem makeTask(const Timing &timing)
{
    TaskItem task = Builders::makeTask(kID, QStringLiteral("写报告"));
    task.start = Dates::isoOrNone(timing.start);
    task.end = Dates::isoOrNone(timing.end);
    task.allDay = timing.allDay;
    return task;
}

// A sheet opened window-modal over a shown window, as the detail panel opens it, for a store
// holding one task. The clock stands at 2025-03-05 10:00 in Shanghai.
struct Fixture
{
    // The workspace is loaded before the sheet is opened, since openSheet reads the task back out
    // of the store.
    explicit Fixture(const Timing &timing)
    {
        SampleWorkspace::open(fixture, Builders::makeWorkspace({}, { makeTask(timing) }));
        window.resize(800, 600);
        window.show();
        openSheet();
    }

    // open() returns at once, unlike exec(), so the test keeps control while the sheet is shown;
    // WA_DeleteOnClose deletes the sheet once it closes, which is why editor is a QPointer.
    void openSheet()
    {
        editor = new ScheduleEditor(store(), *store().data().task(kID), &window);
        editor->setWindowModality(Qt::WindowModal);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
    }

    Store &store() { return fixture.store(); }
    // Looks the task up afresh on each call, so after a save or an undo it returns the store's
    // current value; the result is dereferenced unchecked, so the task must still exist.
    [[nodiscard]] const TaskItem &stored() { return *store().data().task(kID); }

    // QComboBox emits activated only for user choices, not for setCurrentIndex, so the signal is
    // emitted by hand to run the same reaction a user's pick would.
    void chooseMode(const QString &mode) const
    {
        QComboBox *picker = editor->modePicker();
        picker->setCurrentIndex(picker->findData(mode));
        Q_EMIT picker->activated(picker->currentIndex());
    }

    // Clicks near the left edge at half height, where the check indicator sits, so the box toggles
    // and emits clicked as it would under a real mouse.
    void clickAllDay() const { QTest::mouseClick(editor->allDayBox(), Qt::LeftButton, {}, QPoint(4, editor->allDayBox()->height() / 2)); }

    // What the user does to commit a value in one of the sheet's date buttons.
    static void pick(DateValueButton *button, const QString &day, const QString &time = QString())
    {
        DateSelectionPanel *panel = button->openPanel();
        panel->pickDay(iso(day));
        // An all-day panel commits on the day pick alone, so time is ignored there; a timed panel
        // needs the time field filled and confirm() called before the button takes the value.
        if (panel->includesTime()) {
            panel->findChild<QLineEdit *>(QStringLiteral("timeField"))->setText(time);
            panel->confirm();
        }
    }

    [[nodiscard]] DateValueButton *startButton() const { return editor->dateValues()->dateButton(); }
    [[nodiscard]] DateValueButton *endButton() const { return editor->dateValues()->endButton(); }
    // isVisible is true only while the sheet itself is shown, which openSheet ensures before any
    // test reads this.
    [[nodiscard]] bool warningShown() const { return editor->findChild<SymbolLabel *>(QStringLiteral("rangeWarning"))->isVisible(); }

    // Declared first so it is destroyed last: window goes before it and takes the sheet parented
    // to it, so neither outlives the store.
    StoreFixture fixture;
    QWidget window;
    // Turns null once the sheet is deleted on close, so tests can check whether a key press closed
    // it.
    QPointer<ScheduleEditor> editor;
};

} // namespace

class ScheduleEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a stored timing and the mode and values the sheet should open with: a start
    // alone opens as a due date, a start and an end as a range, no start as none.
    void opensFromTheTask_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");

        // No dates: now and an hour later, hidden behind the note.
        QTest::newRow("unscheduled") << QString() << QString() << true << QStringLiteral("none") << QStringLiteral("2025-03-05T10:00:00+08:00")
                                     << QStringLiteral("2025-03-05T11:00:00+08:00");
        // An all-day due date keeps its midnight start, and the hidden end sits one hour on at
        // 01:00.
        QTest::newRow("all-day due date") << QStringLiteral("2025-03-07T00:00:00+08:00") << QString() << true << QStringLiteral("deadline")
                                          << QStringLiteral("2025-03-07T00:00:00+08:00") << QStringLiteral("2025-03-07T01:00:00+08:00");
        // Opening runs no reaction: a timed task keeps its 14:30, not the 09:00 of "仅日期".
        QTest::newRow("timed due date") << QStringLiteral("2025-03-07T14:30:00+08:00") << QString() << false << QStringLiteral("deadline")
                                        << QStringLiteral("2025-03-07T14:30:00+08:00") << QStringLiteral("2025-03-07T15:30:00+08:00");
        // A range that starts and ends at the same midnight is a valid one-day all-day range, and
        // its end is shown as stored.
        QTest::newRow("one-day all-day range") << QStringLiteral("2025-03-07T00:00:00+08:00") << QStringLiteral("2025-03-07T00:00:00+08:00") << true
                                               << QStringLiteral("range") << QStringLiteral("2025-03-07T00:00:00+08:00")
                                               << QStringLiteral("2025-03-07T00:00:00+08:00");
        QTest::newRow("timed range") << QStringLiteral("2025-03-07T09:00:00+08:00") << QStringLiteral("2025-03-07T17:45:00+08:00") << false
                                     << QStringLiteral("range") << QStringLiteral("2025-03-07T09:00:00+08:00") << QStringLiteral("2025-03-07T17:45:00+08:00");
    }

    void opensFromTheTask()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, allDay);
        QFETCH(QString, mode);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedEnd);
        Fixture fixture({ start, end, allDay });
        ScheduleEditor *editor = fixture.editor;

        QCOMPARE(editor->mode(), mode);
        QCOMPARE(editor->start(), iso(expectedStart));
        QCOMPARE(editor->end(), iso(expectedEnd));
        QCOMPARE(editor->isAllDay(), allDay);
        QCOMPARE(editor->modePicker()->currentData().toString(), mode);
        QCOMPARE(editor->allDayBox()->isChecked(), allDay);
        // In none mode the all-day box is disabled and the date buttons give way to the note; the
        // end button exists only in range mode.
        const bool none = mode == QStringLiteral("none");
        QCOMPARE(editor->allDayBox()->isEnabled(), !none);
        QCOMPARE(editor->dateValues()->isVisible(), !none);
        QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("scheduleNoDateNote"))->isVisible(), none);
        QCOMPARE(editor->dateValues()->hasEnd(), mode == QStringLiteral("range"));
        // Whatever the stored timing, the freshly opened sheet shows no warning and can be saved.
        QVERIFY(!fixture.warningShown());
        QVERIFY(editor->saveButton()->isEnabled());
        // Opening the sheet writes nothing.
        QCOMPARE(fixture.store().canUndo(), false);
    }

    void modeRowOffersTheThreeModes()
    {
        Fixture fixture({});
        QComboBox *picker = fixture.editor->modePicker();

        // Only the text and order are checked here; other tests pick items through their data
        // ("deadline", "range", "none"), not by index.
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(0), QStringLiteral("完成时间"));
        QCOMPARE(picker->itemText(1), QStringLiteral("起止时间"));
        QCOMPARE(picker->itemText(2), QStringLiteral("不设时间"));
        QCOMPARE(picker->accessibleName(), QStringLiteral("时间方式"));
        QCOMPARE(fixture.editor->findChild<QLabel *>(QStringLiteral("scheduleNoDateNote"))->text(), QStringLiteral("保存后，任务将不设置日期。"));
    }

    void everyColourFollowsAThemeSwitch_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<QString>("mode");

        // Six rows: each of the three modes, switched each way between the two palettes.
        for (const bool toDark : { true, false }) {
            for (const char *mode : { "deadline", "range", "none" }) {
                QTest::addRow("%s, %s", mode, toDark ? "浅色 → 深色" : "深色 → 浅色") << toDark << QString::fromLatin1(mode);
            }
        }
    }

    // One sheet is opened under the first palette and then lives through a switch; a second is
    // opened fresh under the new palette. LookComparison::differences must find nothing between
    // them, so no widget may keep a colour from the palette it was built under.
    void everyColourFollowsAThemeSwitch()
    {
        QFETCH(bool, toDark);
        QFETCH(QString, mode);
        const QPalette start = QApplication::palette();
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        Fixture switched({});
        switched.chooseMode(mode);

        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        Fixture fresh({});
        fresh.chooseMode(mode);
        // Both sheets must be shown before their looks are compared.
        QTRY_VERIFY(switched.editor->isVisible() && fresh.editor->isVisible());
        const QStringList differences = LookComparison::differences(switched.editor, fresh.editor);
        // The starting palette is restored before the verdict, since QVERIFY2 returns on failure
        // and would otherwise leave the switched theme for later tests.
        LookComparison::switchTo(start);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // "清除日期" once looked disabled (grey text, no frame) while it worked.
    void everyButtonLooksEnabledAndTheSheetIsADialog()
    {
        Fixture fixture({});
        auto *clear = fixture.editor->findChild<QPushButton *>(QStringLiteral("scheduleClearButton"));
        auto *cancel = fixture.editor->findChild<QPushButton *>(QStringLiteral("scheduleCancelButton"));
        QVERIFY(clear && cancel);
        QVERIFY(clear->isEnabled());

        QCOMPARE(clear->isFlat(), cancel->isFlat());
        QCOMPARE(clear->style(), cancel->style());
        QCOMPARE(clear->palette().color(QPalette::ButtonText), cancel->palette().color(QPalette::ButtonText));
        // Comparing with the Disabled group catches an enabled button drawn in disabled grey,
        // which isEnabled alone would not show.
        QVERIFY(clear->palette().color(QPalette::ButtonText) != clear->palette().color(QPalette::Disabled, QPalette::ButtonText));
        // An empty string means the sheet passes the dialog frame check.
        QCOMPARE(WindowFrame::dialogFrameProblem(fixture.editor), QString());
    }

    void switchingToRangeShowsTheEnd()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T00:00:00+08:00"), QString(), true });

        fixture.chooseMode(QStringLiteral("range"));

        QVERIFY(fixture.editor->dateValues()->hasEnd());
        // From a due date at midnight on 7 March, the new end is one hour on at 01:00, and the end
        // button will not accept anything before the start.
        QCOMPARE(fixture.endButton()->selection(), iso(QStringLiteral("2025-03-07T01:00:00+08:00")));
        QCOMPARE(fixture.endButton()->minimum(), std::optional<Instant>(iso(QStringLiteral("2025-03-07T00:00:00+08:00"))));
    }

    void movingTheStartKeepsTheEndAfterIt_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");

        // The stored range runs from 09:00 to 10:00 on 7 March, or over that day.
        QTest::newRow("timed, past the end") << false << QStringLiteral("2025-03-08T00:00:00+08:00") << QStringLiteral("11:00")
                                             << QStringLiteral("2025-03-08T11:00:00+08:00") << QStringLiteral("2025-03-08T12:00:00+08:00");
        // Landing exactly on the end also pushes it: a 10:00 start gives an 11:00 end, because an
        // end equal to the start is invalid.
        QTest::newRow("timed, onto the end") << false << QStringLiteral("2025-03-07T00:00:00+08:00") << QStringLiteral("10:00")
                                             << QStringLiteral("2025-03-07T10:00:00+08:00") << QStringLiteral("2025-03-07T11:00:00+08:00");
        // An earlier start leaves the end where it was, at 10:00 on 7 March.
        QTest::newRow("timed, earlier") << false << QStringLiteral("2025-03-06T00:00:00+08:00") << QStringLiteral("08:00")
                                        << QStringLiteral("2025-03-06T08:00:00+08:00") << QStringLiteral("2025-03-07T10:00:00+08:00");
        // All-day: a start on 9 March past the 7 March end drags the end to the same day, 9 March
        // at midnight, with no hour added.
        QTest::newRow("all-day, past the end") << true << QStringLiteral("2025-03-09T00:00:00+08:00") << QString()
                                               << QStringLiteral("2025-03-09T00:00:00+08:00") << QStringLiteral("2025-03-09T00:00:00+08:00");
    }

    void movingTheStartKeepsTheEndAfterIt()
    {
        QFETCH(bool, allDay);
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedEnd);
        const Timing timing = allDay ? Timing { QStringLiteral("2025-03-07T00:00:00+08:00"), QStringLiteral("2025-03-07T00:00:00+08:00"), true }
                                     : Timing { QStringLiteral("2025-03-07T09:00:00+08:00"), QStringLiteral("2025-03-07T10:00:00+08:00"), false };
        Fixture fixture(timing);

        Fixture::pick(fixture.startButton(), day, time);

        QCOMPARE(fixture.editor->start(), iso(expectedStart));
        QCOMPARE(fixture.editor->end(), iso(expectedEnd));
        // The end button must show the moved end as well, and no warning may show, since the end
        // was moved rather than left before the start.
        QCOMPARE(fixture.endButton()->selection(), iso(expectedEnd));
        QVERIFY(!fixture.warningShown());
    }

    void clearingDateOnlyStartsAtNine_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");

        // Leaving all-day on a one-day range puts the start at 09:00 and the end one hour later,
        // 10:00, on the same day.
        QTest::newRow("one-day range") << QStringLiteral("2025-03-07T00:00:00+08:00") << QStringLiteral("2025-03-07T00:00:00+08:00")
                                       << QStringLiteral("2025-03-07T09:00:00+08:00") << QStringLiteral("2025-03-07T10:00:00+08:00");
        // An end of 9 March at midnight is already after 09:00 on the 7th, so it is kept
        // unchanged.
        QTest::newRow("end on a later day stays") << QStringLiteral("2025-03-07T00:00:00+08:00") << QStringLiteral("2025-03-09T00:00:00+08:00")
                                                  << QStringLiteral("2025-03-07T09:00:00+08:00") << QStringLiteral("2025-03-09T00:00:00+08:00");
    }

    void clearingDateOnlyStartsAtNine()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedEnd);
        Fixture fixture({ start, end, true });

        // The stored task is all-day, so this click unchecks the box.
        fixture.clickAllDay();

        QVERIFY(!fixture.editor->isAllDay());
        QCOMPARE(fixture.editor->start(), iso(expectedStart));
        QCOMPARE(fixture.editor->end(), iso(expectedEnd));
        QVERIFY(fixture.startButton()->includesTime());
    }

    void settingDateOnlyKeepsTheTimes()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T14:30:00+08:00"), QStringLiteral("2025-03-07T16:00:00+08:00"), false });

        // Checking the box changes only how the buttons show the values: start and end keep 14:30
        // and 16:00 inside the sheet rather than moving to midnight.
        fixture.clickAllDay();

        QVERIFY(fixture.editor->isAllDay());
        QCOMPARE(fixture.editor->start(), iso(QStringLiteral("2025-03-07T14:30:00+08:00")));
        QCOMPARE(fixture.editor->end(), iso(QStringLiteral("2025-03-07T16:00:00+08:00")));
        QVERIFY(!fixture.startButton()->includesTime());
    }

    // The "Toggle" action of the check box emits toggled, never clicked: the sheet must follow
    // it as it follows a click, and save what the box shows.
    void allDayFollowsAnAccessibilityToggle()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T00:00:00+08:00"), QString(), true });
        QAccessibleInterface *box = Accessibility::find(fixture.editor, QAccessible::CheckBox, fixture.editor->allDayBox()->text());
        QVERIFY(box != nullptr);

        // The task is all-day, so the toggle unchecks the box.
        QVERIFY(Accessibility::doAction(box, QAccessibleActionInterface::toggleAction()));

        QVERIFY(!box->state().checked);
        QVERIFY(!fixture.editor->isAllDay());
        // As with a mouse click, leaving all-day puts the start at 09:00 on the same day.
        QCOMPARE(fixture.editor->start(), iso(QStringLiteral("2025-03-07T09:00:00+08:00")));
        QVERIFY(fixture.startButton()->includesTime());
        QTest::mouseClick(fixture.editor->findChild<QPushButton *>(QStringLiteral("scheduleSaveButton")), Qt::LeftButton);
        // What is saved matches the box after the toggle, not the task's original all-day flag.
        QVERIFY(!fixture.stored().allDay);
    }

    void endAtTheStartIsAnInvalidRange()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T09:00:00+08:00"), QStringLiteral("2025-03-07T10:00:00+08:00"), false });

        // The end's panel accepts the start itself.
        Fixture::pick(fixture.endButton(), QStringLiteral("2025-03-07T00:00:00+08:00"), QStringLiteral("09:00"));

        // 09:00 to 09:00 makes the range invalid: the end must be strictly later than the start.
        QVERIFY(fixture.editor->isInvalidRange());
        QVERIFY(fixture.warningShown());
        QCOMPARE(fixture.editor->findChild<SymbolLabel *>(QStringLiteral("rangeWarning"))->text(), QStringLiteral("结束时间需要晚于开始时间"));
        QVERIFY(!fixture.editor->saveButton()->isEnabled());

        // Return does nothing while the range is invalid.
        fixture.editor->saveButton()->setFocus();
        QTest::keyClick(fixture.editor, Qt::Key_Return);
        // editor is a QPointer, so this fails if Return closed and deleted the sheet.
        QVERIFY(fixture.editor);
        QVERIFY(fixture.editor->isVisible());
        // The stored end is still 10:00 and nothing was added to history.
        QCOMPARE(fixture.stored().end, std::optional<Instant>(iso(QStringLiteral("2025-03-07T10:00:00+08:00"))));
        QVERIFY(!fixture.store().canUndo());

        // One minute later, 09:01, is enough for the range to be valid again.
        Fixture::pick(fixture.endButton(), QStringLiteral("2025-03-07T00:00:00+08:00"), QStringLiteral("09:01"));
        QVERIFY(!fixture.warningShown());
        QVERIFY(fixture.editor->saveButton()->isEnabled());
    }

    void savesTheTiming_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("savedStart");
        QTest::addColumn<QString>("savedEnd");
        QTest::addColumn<bool>("savedAllDay");

        // The sheet holds 14:30 to 16:00 on 7 March.
        QTest::newRow("timed due date") << QStringLiteral("deadline") << false << QStringLiteral("2025-03-07T14:30:00+08:00") << QString() << false;
        // An all-day save puts the start at midnight of its day, although the sheet held 14:30,
        // and a due date saves no end.
        QTest::newRow("all-day due date") << QStringLiteral("deadline") << true << QStringLiteral("2025-03-07T00:00:00+08:00") << QString() << true;
        QTest::newRow("timed range") << QStringLiteral("range") << false << QStringLiteral("2025-03-07T14:30:00+08:00")
                                     << QStringLiteral("2025-03-07T16:00:00+08:00") << false;
        // An all-day range over one day saves both ends at midnight on 7 March.
        QTest::newRow("all-day range") << QStringLiteral("range") << true << QStringLiteral("2025-03-07T00:00:00+08:00")
                                       << QStringLiteral("2025-03-07T00:00:00+08:00") << true;
        // Mode none saves no dates and stores allDay true whatever the box showed, the same shape
        // clearing gives.
        QTest::newRow("no dates") << QStringLiteral("none") << false << QString() << QString() << true;
    }

    void savesTheTiming()
    {
        QFETCH(QString, mode);
        QFETCH(bool, allDay);
        QFETCH(QString, savedStart);
        QFETCH(QString, savedEnd);
        QFETCH(bool, savedAllDay);
        Fixture fixture({ QStringLiteral("2025-03-07T14:30:00+08:00"), QStringLiteral("2025-03-07T16:00:00+08:00"), false });
        // The mode is set before the box is clicked; no row with allDay true uses none, where the
        // box is disabled.
        fixture.chooseMode(mode);
        if (allDay) {
            fixture.clickAllDay();
        }
        QSignalSpy finished(fixture.editor.data(), &QDialog::finished);

        // Return saves: the sheet's one default path.
        QTest::keyClick(fixture.editor, Qt::Key_Return);

        QCOMPARE(finished.size(), 1);
        QCOMPARE(fixture.stored().start, Dates::isoOrNone(savedStart));
        QCOMPARE(fixture.stored().end, Dates::isoOrNone(savedEnd));
        QCOMPARE(fixture.stored().allDay, savedAllDay);
        // updatedAt takes the store fixture's fixed now, and one save makes exactly one history
        // entry.
        QCOMPARE(fixture.stored().updatedAt, StoreFixture::defaultNow());
        QCOMPARE(fixture.store().history().size(), 1);
    }

    void saveCanBeUndone()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T14:30:00+08:00"), QString(), false });
        const TaskItem before = fixture.stored();
        // Moves the due date to 10 March at 08:15 so the save has something to undo.
        Fixture::pick(fixture.startButton(), QStringLiteral("2025-03-10T00:00:00+08:00"), QStringLiteral("08:15"));

        QTest::mouseClick(fixture.editor->saveButton(), Qt::LeftButton);
        QCOMPARE(fixture.stored().start, std::optional<Instant>(iso(QStringLiteral("2025-03-10T08:15:00+08:00"))));

        fixture.store().undo();
        // Undo brings back a task equal to the copy taken before the save.
        QCOMPARE(fixture.stored(), before);
    }

    void clearDatesStoresAnUnscheduledTask()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T09:00:00+08:00"), QStringLiteral("2025-03-07T10:00:00+08:00"), false });
        // Even an invalid range in the sheet cannot stop clearing.
        Fixture::pick(fixture.endButton(), QStringLiteral("2025-03-07T00:00:00+08:00"), QStringLiteral("09:00"));
        QSignalSpy finished(fixture.editor.data(), &QDialog::finished);

        QTest::mouseClick(fixture.editor->findChild<QPushButton *>(QStringLiteral("scheduleClearButton")), Qt::LeftButton);

        // The clear button closes the sheet and stores no start, no end and allDay true; undo then
        // restores the old 09:00 start.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!fixture.stored().start);
        QVERIFY(!fixture.stored().end);
        QVERIFY(fixture.stored().allDay);
        fixture.store().undo();
        QCOMPARE(fixture.stored().start, std::optional<Instant>(iso(QStringLiteral("2025-03-07T09:00:00+08:00"))));
    }

    void cancelAndEscapeChangeNothing_data()
    {
        QTest::addColumn<bool>("escape");

        QTest::newRow("取消") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeChangeNothing()
    {
        QFETCH(bool, escape);
        Fixture fixture({ QStringLiteral("2025-03-07T14:30:00+08:00"), QString(), false });
        const TaskItem before = fixture.stored();
        // Choosing none first gives the sheet an unsaved change, so the test shows that closing
        // drops it.
        fixture.chooseMode(QStringLiteral("none"));
        QSignalSpy finished(fixture.editor.data(), &QDialog::finished);

        if (escape) {
            QTest::keyClick(fixture.editor, Qt::Key_Escape);
        } else {
            QTest::mouseClick(fixture.editor->findChild<QPushButton *>(QStringLiteral("scheduleCancelButton")), Qt::LeftButton);
        }

        QCOMPARE(finished.size(), 1);
        // finished carries the dialog's result; both the button and Escape end with Rejected.
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QCOMPARE(fixture.stored(), before);
        QVERIFY(!fixture.store().canUndo());
    }

    void allDayRangeEndingEarlierIsRefusedWithTheSheetOpen()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T00:00:00+08:00"), QStringLiteral("2025-03-09T00:00:00+08:00"), true });
        const TaskItem before = fixture.stored();
        // The first sheet is closed, and deleted through WA_DeleteOnClose; the new one is opened
        // on a task whose start, 10 March, lies after its end, 9 March.
        fixture.editor->close();
        // The sheet's inputs keep an end after its start, so a range ending on an earlier day
        // only comes in with the task the sheet is opened for.
        TaskItem shown = before;
        shown.start = iso(QStringLiteral("2025-03-10T00:00:00+08:00"));
        fixture.editor = new ScheduleEditor(fixture.store(), shown, &fixture.window);
        fixture.editor->setWindowModality(Qt::WindowModal);
        fixture.editor->open();
        // The sheet itself does not flag this all-day range as invalid, so the save reaches the
        // store, which refuses it.
        QVERIFY(!fixture.editor->isInvalidRange());
        QSignalSpy finished(fixture.editor.data(), &QDialog::finished);

        // The refusal is logged as a warning; ignoreMessage also fails the test if that warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "schedule refused: \"结束时间必须晚于开始时间\"");
        QTest::mouseClick(fixture.editor->saveButton(), Qt::LeftButton);

        // On refusal the store holds the error, the sheet stays open and modal, and nothing is
        // stored or added to history.
        QCOMPARE(fixture.store().error(), QStringLiteral("结束时间必须晚于开始时间"));
        QCOMPARE(finished.size(), 0);
        QVERIFY(fixture.editor->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), fixture.editor.data());
        QCOMPARE(fixture.stored(), before);
        QVERIFY(!fixture.store().canUndo());
    }

    void errorAlertGoesAboveTheSheet()
    {
        Fixture fixture({});

        // The root view parents its alert to the active modal widget: the sheet.
        QCOMPARE(QApplication::activeModalWidget(), fixture.editor.data());
        // The sheet is the active modal widget because openSheet opened it window-modal over the
        // shown window.
        QCOMPARE(fixture.editor->windowModality(), Qt::WindowModal);
    }

    void savingKeepsChangesMadeWhileTheSheetWasOpen()
    {
        Fixture fixture({ QStringLiteral("2025-03-07T14:30:00+08:00"), QString(), false });
        // A sync merge or a voice plan changes the task behind the open sheet.
        fixture.store().updateTask(true, kID, [](TaskItem &task) {
            task.title = QStringLiteral("别处改过的标题");
            task.priority = 3;
            task.notes = QStringLiteral("别处的备注");
        });
        // Switching to range gives an end one hour after 14:30, at 15:30.
        fixture.chooseMode(QStringLiteral("range"));

        QTest::mouseClick(fixture.editor->saveButton(), Qt::LeftButton);

        // The save writes only the timing onto the store's current task, so the title, priority
        // and notes changed behind the sheet survive.
        QCOMPARE(fixture.stored().title, QStringLiteral("别处改过的标题"));
        QCOMPARE(fixture.stored().priority, 3);
        QCOMPARE(fixture.stored().notes, QStringLiteral("别处的备注"));
        QCOMPARE(fixture.stored().end, std::optional<Instant>(iso(QStringLiteral("2025-03-07T15:30:00+08:00"))));
    }
};

QTEST_MAIN(ScheduleEditorTest)
#include "scheduleeditortest.moc"
