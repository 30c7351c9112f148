/*
 * Exercises the calendar pane at widget level. Each slot opens a sample workspace in a store whose
 * clock reads kNow. It then builds a CalendarPane, or a bare MonthView or RootView, and drives it
 * with mouse, drag-and-drop, key, accessibility or palette events. Afterwards it checks the store,
 * the CalendarState and the widgets. PaneFixture holds the shared setup, and SheetRecorder
 * supplies agenda and editor sheet hooks that count and record each opening. After a state change
 * the widgets show it only once refreshNow runs. Actions the pane carries out from the event loop
 * are awaited with the QTRY macros.
 */
#include "calendar/calendarpane.h"

#include "accessibility.h"
#include "builders.h"
#include "calendar/calendarsidecolumn.h"
#include "calendar/calendarstate.h"
#include "calendar/eventcard.h"
#include "calendar/minicalendar.h"
#include "calendar/monthdaycell.h"
#include "calendar/monthgridgeometry.h"
#include "calendar/monthview.h"
#include "dates.h"
#include "lookcomparison.h"
#include "sampleworkspace.h"
#include "shell/textbutton.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include "data/store/store.h"
#include "shell/rootview.h"
#include "shell/symbolbutton.h"
#include "shell/themeprovider.h"
#include "tasks/taskdetail.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;
using Dates::iso;

namespace {

// Fixed instant used as every store clock, so "today" is Wednesday 16 December 2026 and the anchor
// starts in that month; every expected date below is relative to it.
const Instant kNow = iso(QStringLiteral("2026-12-16T10:30:00+08:00"));
// December 2026 begins on a Tuesday: the grid starts on Monday 30 November, so 16 December is
// cell 16 (third row, third column).
constexpr int kTodayCell = 16;

// Builds a timed task titled by its own id; an empty end string gives no end (std::nullopt)
// instead of being parsed.
TaskItem timed(const QString &id, const QString &start, const QString &end)
{
    return TaskBuilder(id).titled(id).timed(iso(start), end.isEmpty() ? std::nullopt : std::optional<Instant>(iso(end)));
}

// Builds a task dated with dueOn on the given day, titled by its id; the drop test treats such a
// task as the all-day case.
TaskItem allDay(const QString &id, const QString &day)
{
    return TaskBuilder(id).titled(id).dueOn(iso(day));
}

// Member order matters: fixture is built first and destroyed last, and pane, declared last, is
// destroyed first, before the store it was built on goes away.
struct PaneFixture
{
    // Defaults to a 1200×780 window and default-constructed CalendarViews, which the tests treat
    // as having no agenda or editor sheet.
    explicit PaneFixture(const Workspace &workspace, CalendarViews views = {}, QSize size = QSize(1200, 780))
        : fixture(kNow)
    {
        store = &SampleWorkspace::open(fixture, workspace);
        store->setModule(QStringLiteral("calendar"));
        pane = std::make_unique<CalendarPane>(*store, fixture.clock, std::move(views));
        pane->resize(size);
        pane->show();
        Q_ASSERT(QTest::qWaitForWindowExposed(pane.get()));
        // Refreshing before the constructor returns means cells and cards already match the store
        // when a test first reads them.
        pane->refreshNow();
    }

    // Index 0 is Monday 30 November, so index n is n days later (cell 5 is 5 December, cell 20 is
    // 20 December); this is only usable while the pane shows the month view, since monthView() is
    // null in week mode.
    [[nodiscard]] MonthDayCell *cell(int index) const { return pane->monthView()->cells().at(index); }
    // The pane is the top-level window, so mapping into it gives the coordinates QTest expects
    // when sending events to its window handle.
    [[nodiscard]] QPoint windowPoint(QWidget *widget, QPoint local) const { return widget->mapTo(pane.get(), local); }

    StoreFixture fixture;
    Store *store = nullptr;
    std::unique_ptr<CalendarPane> pane;
};

// A sheet the tests hand to the pane: it records what the pane asked for.
struct SheetRecorder
{
    // Number of sheets opened through this recorder's hooks.
    int opened = 0;
    // The date the state held when the last sheet was requested.
    std::optional<Instant> day;
    // QPointer turns null if the dialog is deleted, for example together with its parent.
    QPointer<QDialog> last;

    // The hook captures this, so the recorder must outlive any pane that holds it; the dialog is
    // parented to the widget the pane passes in, so Qt deletes it with that parent.
    CalendarViews::Sheet agenda()
    {
        return [this](CalendarState &state, QWidget *parent) {
            ++opened;
            day = state.agendaDate();
            last = new QDialog(parent);
            return last.data();
        };
    }
    // Same as agenda, but records the draft date that creation uses.
    CalendarViews::Sheet editor()
    {
        return [this](CalendarState &state, QWidget *parent) {
            ++opened;
            day = state.draftDate();
            last = new QDialog(parent);
            return last.data();
        };
    }
};

} // namespace

// Every slot builds its own store and widgets, so no slot depends on the order in which the others
// run.
class CalendarPaneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A cell shows whole cards only, as many as fit in the font's real line height, then the
    // count of the rest; nothing is cut or drawn over the next row.
    void monthCellsListWholeCardsOnly_data()
    {
        // Columns: the application font family, the size of the bare month grid, and how many
        // timed events fall on today.
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("gridHeight");
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<int>("events");

        // Fonts with different line heights change the card heights the layout must fit.
        const QStringList families { QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans") };
        for (const QString &family : families) {
            // The height 30 + 6 * 111 = 696 gives rows of exactly 111 pixels under the 30-pixel
            // header assumed at the drag test's row formula; the other heights make fractional or
            // cramped rows.
            for (const int height : { 400, 30 + 6 * 111, 560, 760, 1000 }) {
                for (const int width : { 700, 560 }) {
                    for (const int events : { 1, 2, 3, 5, 12 }) {
                        // 3 families × 5 heights × 2 widths × 5 counts give 150 rows.
                        QTest::addRow("%s, grid %d×%d, %d events", qPrintable(family), width, height, events) << family << height << width << events;
                    }
                }
            }
        }
    }

    void monthCellsListWholeCardsOnly()
    {
        QFETCH(QString, family);
        QFETCH(int, gridHeight);
        QFETCH(int, gridWidth);
        QFETCH(int, events);

        const QFont appFont = QApplication::font();
        QFont font(family);
        QApplication::setFont(font);
        // The guard puts the old font back on every exit, including the early return of a failed
        // QCOMPARE, so later rows and slots are not laid out in this font.
        const auto restore = qScopeGuard([&appFont] { QApplication::setFont(appFont); });
        QList<TaskItem> tasks;
        for (int i = 0; i < events; ++i) {
            // Event i runs from 09:i to 10:i with id Ti padded to two digits (T00, T01 … T11), so
            // T00 starts first.
            tasks.append(timed(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("2026-12-16T09:%1:00+08:00").arg(i, 2, 10, QLatin1Char('0')),
                               QStringLiteral("2026-12-16T10:%1:00+08:00").arg(i, 2, 10, QLatin1Char('0'))));
        }
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, tasks));
        // A bare MonthView over its own CalendarState makes gridWidth×gridHeight the grid's whole
        // size, with no side column or header taking space.
        CalendarState state(store, fixture.clock);
        MonthView view(state);
        view.resize(gridWidth, gridHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.refresh();

        MonthDayCell *cell = view.cells().at(kTodayCell);
        const QList<EventCard *> cards = cell->cards();
        // Each event is either a visible card or counted in the hidden total; none may be dropped.
        QCOMPARE(cards.size() + cell->hiddenCount(), events);
        // However short the cell, it lists one card; the time line gives way for it if need be.
        QVERIFY(!cards.isEmpty());
        const int overflowHeight = cell->overflowButton()->sizeHint().height();
        // Asks the grid geometry whether at least one row fits with the taller card that shows the
        // time, with the overflow button reserved for the full count; if not, cards must drop the
        // time line.
        const bool timeFits = MonthGridGeometry::eventRows(cell->height(), EventCard::compactHeight(true), overflowHeight, events) > 0;
        // The count button shows exactly when something is hidden.
        QCOMPARE(cell->overflowButton()->isVisibleTo(cell), cell->hiddenCount() > 0);
        // The first card is expected at y 31, three pixels below a 28-pixel top strip; each
        // following card starts 3 pixels below the previous bottom, for example a card at 31 that
        // is 20 tall moves bottom to 51 and the next card to 54.
        int bottom = 28;
        for (EventCard *card : cards) {
            QVERIFY(card->isVisibleTo(cell));
            // An empty mask means the card is drawn whole, not clipped to fit.
            QVERIFY(card->mask().isEmpty());
            // Whole: as tall as its content needs, below the previous card, inside the cell.
            QCOMPARE(card->height(), card->minimumSizeHint().height());
            QCOMPARE(card->y(), bottom + 3);
            bottom = card->geometry().bottom() + 1;
            // Two pixels at the cell's foot stay free, so no card touches the next row.
            QVERIFY2(bottom <= cell->height() - 2, qPrintable(QStringLiteral("card ends at %1 in a cell of %2").arg(bottom).arg(cell->height())));
            // The time line is shown only when the cell is at least 100 pixels wide and a card
            // with time fits.
            QCOMPARE(card->showsCompactTime(), cell->width() >= 100 && timeFits);
        }
        // Uses the height of the cards actually shown, so the check below matches the mode the
        // cell chose.
        const int cardHeight = EventCard::compactHeight(cards.first()->showsCompactTime());
        if (cell->hiddenCount() > 0) {
            // The label counts the hidden events, e.g. 12 events with 3 cards shown reads 9.
            QCOMPARE(cell->overflowButton()->text(), QStringLiteral("还有 %1 项…").arg(cell->hiddenCount()));
            const QRect overflow = cell->overflowButton()->geometry();
            QCOMPARE(overflow.top(), bottom + 3);
            QCOMPARE(overflow.height(), cell->overflowButton()->sizeHint().height());
            QVERIFY(overflow.bottom() + 1 <= cell->height() - 2);
            // No room for one more card above the count.
            QVERIFY(overflow.bottom() + 1 + cardHeight + 3 > cell->height() - 2);
        } else if (!cards.isEmpty()) {
            // With nothing hidden, cards are in start order, so the earliest event comes first.
            QCOMPARE(cards.first()->occurrence().task.id, QStringLiteral("T00"));
        }
    }

    void monthDragMovesTheTaskByDays_data()
    {
        // Movement is given in cells: columns across, rows down, each a fraction of a cell.
        QTest::addColumn<double>("columns");
        QTest::addColumn<double>("rows");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("expected");

        // Down one row is +7 days and two cells left is -2, so 16 December becomes 21 December at
        // the same time of day.
        QTest::newRow("one row down and two cells left is five days later") << -2.0 << 1.0 << false << QStringLiteral("2026-12-21T09:00:00+08:00");
        // 0.6 of a cell rounds to one day, while 0.4 across and -0.4 down round to zero.
        QTest::newRow("a little more than half a cell right is a day later") << 0.6 << 0.0 << false << QStringLiteral("2026-12-17T09:00:00+08:00");
        QTest::newRow("less than half a cell changes nothing") << 0.4 << -0.4 << false << QStringLiteral("2026-12-16T09:00:00+08:00");
        // The card is moved a whole cell, yet a completed task keeps its date.
        QTest::newRow("a completed task stays") << 1.0 << 0.0 << true << QStringLiteral("2026-12-16T09:00:00+08:00");
    }

    void monthDragMovesTheTaskByDays()
    {
        QFETCH(double, columns);
        QFETCH(double, rows);
        QFETCH(bool, completed);
        QFETCH(QString, expected);

        TaskItem task = timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00"));
        if (completed) {
            task.completedAt = kNow;
        }
        PaneFixture env(makeWorkspace({}, { task }));
        // Completed tasks are shown so the completed case still has a card to drag.
        env.pane->state().setIncludeCompleted(true);
        env.pane->refreshNow();
        MonthView *view = env.pane->monthView();
        MonthDayCell *cell = env.cell(kTodayCell);
        QCOMPARE(cell->cards().size(), 1);
        EventCard *card = cell->cards().first();
        const QPoint start = env.windowPoint(card, card->rect().center());
        // Column width is the view width over 7, and row height is the view height less 30, over
        // 6, but at least 80, so fractions map to whole cells only if the grid is laid out this
        // way.
        const QPointF translation(columns * view->width() / 7.0, rows * std::max((view->height() - 30) / 6.0, 80.0));
        QWindow *window = env.pane->windowHandle();

        // Press, then four moves at quarters of the way without a release, so the drag starts and
        // the preview follows before the drop.
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(window, start + (translation * step / 4).toPoint());
        }
        QVERIFY(card->isDragging());
        QVERIFY(view->dragPreview() && view->dragPreview()->isVisible());
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + translation.toPoint());
        // The preview exists only during the drag and is gone right after the release.
        QVERIFY(!view->dragPreview());
        // Waiting for the new start and checking again once queued events run catches a second,
        // late write that would move the task again.
        QTRY_COMPARE(env.store->data().task(QStringLiteral("T"))->start, iso(expected));
        QCoreApplication::processEvents();
        QCOMPARE(env.store->data().task(QStringLiteral("T"))->start, iso(expected));
        // A release after a drag is never a click.
        QCOMPARE(env.store->selection(), QString());
    }

    void clickOnACardSelectsAndShowsTheDetailPanel()
    {
        PaneFixture env(
            makeWorkspace({}, { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")) }));
        EventCard *card = env.cell(kTodayCell)->cards().first();
        QWindow *window = env.pane->windowHandle();
        const QPoint point = env.windowPoint(card, card->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, point);
        // A 3-pixel move with the button down is expected to stay a click, not start a drag.
        QTest::mouseMove(window, point + QPoint(3, 3));
        QTest::mouseRelease(window, Qt::LeftButton, {}, point + QPoint(3, 3));
        QTRY_COMPARE(env.store->selection(), QStringLiteral("T"));
        QVERIFY(env.pane->detailPanel());
        QCOMPARE(env.pane->detailPanel()->taskID(), QStringLiteral("T"));
        // Opening the detail panel must not squeeze the month view below the pane's minimum main
        // width, allowing one pixel of rounding.
        QVERIFY(env.pane->monthView()->width() >= CalendarPane::kMainMinimumWidth - 1);

        // Dismissing the panel clears the selection and removes the panel.
        env.pane->detailPanel()->dismiss();
        QCOMPARE(env.store->selection(), QString());
        QVERIFY(!env.pane->detailPanel());
    }

    void escapeCancelsAMonthDrag()
    {
        PaneFixture env(
            makeWorkspace({}, { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")) }));
        EventCard *card = env.cell(kTodayCell)->cards().first();
        QWindow *window = env.pane->windowHandle();
        const QPoint point = env.windowPoint(card, card->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, point);
        // 200 pixels is enough to start a drag.
        QTest::mouseMove(window, point + QPoint(200, 0));
        QVERIFY(card->isDragging());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!card->isDragging());
        QTest::mouseRelease(window, Qt::LeftButton, {}, point + QPoint(200, 0));
        // Flushing queued events first means any write the cancelled drag queued would show up in
        // the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(env.store->data().task(QStringLiteral("T"))->start, iso(QStringLiteral("2026-12-16T09:00:00+08:00")));
        QCOMPARE(env.store->selection(), QString());
    }

    void droppingATaskOnADayCellMovesItThereKeepingItsMode_data()
    {
        // Columns: the MIME text dropped, the task whose start is read afterwards, and the start
        // expected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("expected");

        // Cell 3 is Thursday 3 December; a timed task keeps 09:00 on the new day.
        QTest::newRow("a timed task keeps its time of day") << QStringLiteral("T") << QStringLiteral("T") << QStringLiteral("2026-12-03T09:00:00+08:00");
        QTest::newRow("an all-day task stays all-day") << QStringLiteral("D") << QStringLiteral("D") << QStringLiteral("2026-12-03T00:00:00+08:00");
        // makeTask gives a task with no start; it gets midnight of the day it was dropped on.
        QTest::newRow("an undated task gets the day") << QStringLiteral("U") << QStringLiteral("U") << QStringLiteral("2026-12-03T00:00:00+08:00");
        QTest::newRow("a trashed task changes nothing") << QStringLiteral("X") << QStringLiteral("X") << QStringLiteral("2026-12-16T00:00:00+08:00");
        // The text is not a bare task id, so it names no task, and T keeps its date.
        QTest::newRow("text from another application changes nothing")
            << QStringLiteral("<b>T</b>\n") << QStringLiteral("T") << QStringLiteral("2026-12-16T09:00:00+08:00");
    }

    void droppingATaskOnADayCellMovesItThereKeepingItsMode()
    {
        QFETCH(QString, text);
        QFETCH(QString, task);
        QFETCH(QString, expected);

        TaskItem trashed = allDay(QStringLiteral("X"), QStringLiteral("2026-12-16T00:00:00+08:00"));
        trashed.deletedAt = kNow;
        PaneFixture env(makeWorkspace({},
                                      { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")),
                                        allDay(QStringLiteral("D"), QStringLiteral("2026-12-16T00:00:00+08:00")), makeTask(QStringLiteral("U")), trashed }));
        // A copy of the whole workspace lets the rejected cases prove that nothing at all changed.
        const Workspace before = env.store->data();
        MonthDayCell *cell = env.cell(3); // Thursday 3 December
        QCOMPARE(cell->date(), iso(QStringLiteral("2026-12-03T00:00:00+08:00")));

        QMimeData mime;
        mime.setText(text);
        // Even for text that names no task, the enter event is accepted and the cell marks itself
        // as a target; the drop clears that mark.
        QDragEnterEvent enter(QPoint(20, 40), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(cell->isTargeted());
        QDropEvent drop(QPointF(20, 40), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(!cell->isTargeted());
        QCoreApplication::processEvents();
        QCOMPARE(env.store->data().task(task)->start, std::optional(iso(expected)));
        // A trashed task and foreign text must leave the workspace untouched; otherwise the task
        // is all-day after the drop if it was all-day before or had no start, so U becomes all-day
        // and T stays timed.
        if (task == QLatin1String("X") || text != task) {
            QCOMPARE(env.store->data(), before);
        } else {
            QCOMPARE(env.store->data().task(task)->allDay, before.task(task)->allDay || !before.task(task)->start);
        }
    }

    void headerControlsThroughAssistiveTechnology()
    {
        PaneFixture env(makeWorkspace({}, {}));
        CalendarPane *pane = env.pane.get();
        // The title shows the anchor's year and month.
        QCOMPARE(pane->titleLabel()->text(), QStringLiteral("2026年12月"));
        QCOMPARE(pane->newTaskButton()->toolTip(), QStringLiteral("新建任务 · Ctrl+N"));
        QCOMPARE(Accessibility::interfaceOf(pane->newTaskButton())->text(QAccessible::Name), QStringLiteral("新建任务"));

        QCOMPARE(Accessibility::interfaceOf(pane->nextButton())->role(), QAccessible::Button);
        QCOMPARE(Accessibility::interfaceOf(pane->nextButton())->text(QAccessible::Name), QStringLiteral("下一周期"));
        // A pressed button clicks as a short animation does, from the event loop.
        Accessibility::doAction(pane->nextButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(pane->state().title(), QStringLiteral("2027年1月"));
        // The state's title changes first; the label follows only after a refresh.
        pane->refreshNow();
        QCOMPARE(pane->titleLabel()->text(), QStringLiteral("2027年1月"));
        QCOMPARE(Accessibility::interfaceOf(pane->previousButton())->text(QAccessible::Name), QStringLiteral("上一周期"));
        Accessibility::doAction(pane->previousButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(pane->state().title(), QStringLiteral("2026年12月"));
        Accessibility::doAction(pane->previousButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(pane->state().title(), QStringLiteral("2026年11月"));
        // Today returns the anchor to kNow itself, not to the start of the day, even from two
        // months away.
        Accessibility::doAction(pane->todayButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(pane->state().anchor(), kNow);

        // Three mode buttons; index 1 is week and index 2, checked at start, is month.
        QCOMPARE(pane->modeButtons().size(), 3);
        QAbstractButton *week = pane->modeButtons().at(1);
        QCOMPARE(Accessibility::interfaceOf(week)->text(QAccessible::Name), QStringLiteral("周"));
        QVERIFY(Accessibility::interfaceOf(pane->modeButtons().at(2))->state().checked);
        // The toggle changes the mode at once, with no wait.
        Accessibility::doAction(week, QAccessibleActionInterface::toggleAction());
        QCOMPARE(pane->state().mode(), CalendarState::Mode::Week);
        pane->refreshNow();
        // The week title covers Monday 14 to Sunday 20 December, the week holding the 16th.
        QCOMPARE(pane->titleLabel()->text(), QStringLiteral("12月14日 – 12月20日"));
        // In week mode the month grid is gone and the body is the timeline.
        QVERIFY(!pane->monthView());
        QCOMPARE(pane->body()->objectName(), QStringLiteral("timelineBody"));
        QVERIFY(Accessibility::interfaceOf(week)->state().checked);
        QVERIFY(!Accessibility::interfaceOf(pane->modeButtons().at(2))->state().checked);
        // Runs pending deleteLater calls while the pane still exists, before the fixture is
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cellsAndCardsAreReadable()
    {
        PaneFixture env(makeWorkspace({},
                                      { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")),
                                        allDay(QStringLiteral("A"), QStringLiteral("2026-12-16T00:00:00+08:00")),
                                        allDay(QStringLiteral("B"), QStringLiteral("2026-12-16T00:00:00+08:00")),
                                        allDay(QStringLiteral("C"), QStringLiteral("2026-12-16T00:00:00+08:00")) }),
                        {}, QSize(1000, 680));
        MonthDayCell *cell = env.cell(kTodayCell);
        // The name joins the date, the weekday and a today marker, and the next day's name has no
        // marker; the description counts all four tasks, hidden ones included.
        QCOMPARE(Accessibility::interfaceOf(cell)->text(QAccessible::Name), QStringLiteral("12月16日 星期三，今天"));
        QCOMPARE(Accessibility::interfaceOf(cell)->text(QAccessible::Description), QStringLiteral("4 项任务"));
        QCOMPARE(Accessibility::interfaceOf(env.cell(kTodayCell + 1))->text(QAccessible::Name), QStringLiteral("12月17日 星期四"));
        QVERIFY(cell->isToday());
        // Cell 0 is 30 November, outside the anchor's month.
        QVERIFY(!env.cell(0)->isInAnchorMonth());

        // All-day A is listed ahead of timed T even though T was added first.
        EventCard *first = cell->cards().first();
        QCOMPARE(Accessibility::interfaceOf(first)->text(QAccessible::Name), QStringLiteral("A"));
        QCOMPARE(Accessibility::interfaceOf(first)->text(QAccessible::Description), QStringLiteral("全天"));

        QVERIFY(cell->hiddenCount() > 0);
        TextButton *overflow = cell->overflowButton();
        QCOMPARE(Accessibility::interfaceOf(overflow)->text(QAccessible::Name), QStringLiteral("还有 %1 项…").arg(cell->hiddenCount()));
        // The overflow button requests the agenda through the state's agenda date.
        QSignalSpy agenda(&env.pane->state(), &CalendarState::agendaDateChanged);
        Accessibility::doAction(overflow, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!agenda.isEmpty());
        // Without an agenda sheet the request closes again, so the next one is a change too.
        QTRY_COMPARE(agenda.count(), 2);
        QVERIFY(!env.pane->state().agendaDate());

        // The add button asks to create a task on this cell's day, as an untimed draft.
        SymbolButton *add = cell->addButton();
        QCOMPARE(Accessibility::interfaceOf(add)->text(QAccessible::Name), QStringLiteral("12月16日新建任务"));
        QCOMPARE(add->toolTip(), QStringLiteral("在这一天新建任务"));
        QSignalSpy create(&env.pane->state(), &CalendarState::showCreateChanged);
        Accessibility::doAction(add, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!create.isEmpty());
        QCOMPARE(env.pane->state().draftDate(), cell->date());
        QVERIFY(!env.pane->state().draftTimed());
    }

    void sheetsOpenThroughTheirHooks()
    {
        SheetRecorder agenda;
        SheetRecorder editor;
        CalendarViews views;
        views.agenda = agenda.agenda();
        views.editor = editor.editor();
        PaneFixture env(makeWorkspace({}, {}), std::move(views));
        CalendarState &state = env.pane->state();

        // A double-click on cell 20 opens the editor for 20 December through the editor hook.
        QTest::mouseDClick(env.cell(20), Qt::LeftButton, {}, QPoint(40, 60));
        QCOMPARE(editor.opened, 1);
        QCOMPARE(editor.day, std::optional(env.cell(20)->date()));
        QVERIFY(state.showCreate());
        // Rejecting the editor sheet ends the create request in the state.
        editor.last->reject();
        QVERIFY(!state.showCreate());

        // The header's new-task button drafts on today at midnight, not at kNow's time of day.
        env.pane->newTaskButton()->click();
        QCOMPARE(editor.opened, 2);
        QCOMPARE(editor.day, std::optional(iso(QStringLiteral("2026-12-16T00:00:00+08:00"))));
        editor.last->accept();

        // Setting the agenda date opens the agenda sheet at once; rejecting it clears the date.
        state.setAgendaDate(env.cell(5)->date());
        QCOMPARE(agenda.opened, 1);
        QCOMPARE(agenda.day, std::optional(env.cell(5)->date()));
        agenda.last->reject();
        QVERIFY(!state.agendaDate());
    }

    void paneBeingReplacedIgnoresTheNewTaskSignal()
    {
        SheetRecorder editor;
        CalendarViews views;
        views.editor = editor.editor();
        PaneFixture env(makeWorkspace({}, {}), std::move(views));
        // Bumping the store's create counter opens the editor right away while the pane is shown.
        env.store->setCreateSignal(env.store->createSignal() + 1);
        QCOMPARE(editor.opened, 1);
        editor.last->reject();

        // The root view hides the pane it replaces and deletes it later.
        env.pane->hide();
        env.store->setCreateSignal(env.store->createSignal() + 1);
        // A hidden pane must neither open a sheet nor raise the create flag.
        QCOMPARE(editor.opened, 1);
        QVERIFY(!env.pane->state().showCreate());
    }

    void rootViewReplacesThePaneOnTheNewTaskCommand()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        SheetRecorder editor;
        RootView::Services services;
        // The factory captures locals by reference; they are declared before root, so they outlive
        // it and every pane it builds.
        services.views.calendarPane = [&store, &fixture, &editor](QWidget *parent) {
            CalendarViews views;
            views.editor = editor.editor();
            return new CalendarPane(store, fixture.clock, std::move(views), parent);
        };
        RootView root(store, std::move(services));
        root.resize(1200, 780);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Switching the module makes the root view build a calendar pane through the factory.
        store.setModule(QStringLiteral("calendar"));
        QPointer<CalendarPane> pane = qobject_cast<CalendarPane *>(root.content());
        QVERIFY(pane);

        // The shell's command: the task list first, then the signal, in one step.
        store.setModule(QStringLiteral("tasks"));
        store.setCreateSignal(store.createSignal() + 1);
        // The editor opens only for the pane that is current; the replaced calendar pane ignores
        // the signal, then is deleted later, which QTRY waits for through the QPointer.
        QCOMPARE(editor.opened, 0);
        QTRY_VERIFY(!pane);

        // Back in the calendar, a fresh pane from the factory opens the editor for today.
        store.setModule(QStringLiteral("calendar"));
        store.setCreateSignal(store.createSignal() + 1);
        QCOMPARE(editor.opened, 1);
        QCOMPARE(editor.day, std::optional(iso(QStringLiteral("2026-12-16T00:00:00+08:00"))));
        editor.last->reject();
    }

    void sideColumnFilterAndUndatedList()
    {
        TaskItem inA = allDay(QStringLiteral("inA"), QStringLiteral("2026-12-16T00:00:00+08:00"));
        inA.folderID = QStringLiteral("A");
        TaskItem undated = makeTask(QStringLiteral("U"), QStringLiteral("整理书架"));
        undated.folderID = QStringLiteral("B");
        PaneFixture env(makeWorkspace({ makeFolder(QStringLiteral("A"), QStringLiteral("工作"), QStringLiteral("green")),
                                        makeFolder(QStringLiteral("B"), QStringLiteral("家"), QStringLiteral("pink")) },
                                      { inA, undated }));
        CalendarSideColumn *side = env.pane->sideColumn();
        // Only U has no date, so the unscheduled count is one.
        QCOMPARE(side->unscheduledCount()->text(), QStringLiteral("1"));
        QCOMPARE(side->unscheduledHint()->text(), QStringLiteral("拖入日历，安排日期与时间"));
        QCOMPARE(side->unscheduledRows().size(), 1);
        QCOMPARE(Accessibility::interfaceOf(side->unscheduledRows().first())->text(QAccessible::Name), QStringLiteral("整理书架"));

        const QList<FolderFilterRow *> rows = side->filterRows();
        // Three filter rows: the unfiled entry first, then folders A and B in workspace order.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(Accessibility::interfaceOf(rows.at(0))->text(QAccessible::Name), QStringLiteral("无文件夹"));
        QCOMPARE(Accessibility::interfaceOf(rows.at(2))->text(QAccessible::Name), QStringLiteral("家"));
        for (FolderFilterRow *row : rows) {
            QVERIFY(Accessibility::interfaceOf(row)->state().checked);
        }

        // WHEN the screen reader unticks "家"
        Accessibility::doAction(rows.at(2), QAccessibleActionInterface::toggleAction());
        // Once any row is unticked, the selection lists the ticked entries explicitly, the unfiled
        // entry included.
        QCOMPARE(env.pane->state().selectedFolders(), (QSet<QString> { QStringLiteral("A"), CalendarState::unfiledEntry }));
        env.pane->refreshNow();
        QVERIFY(!Accessibility::interfaceOf(rows.at(2))->state().checked);
        QVERIFY(Accessibility::interfaceOf(rows.at(1))->state().checked);
        QCOMPARE(side->unscheduledCount()->text(), QStringLiteral("0"));
        // U is in folder B, so hiding B leaves no unscheduled task and the hint switches text.
        QCOMPARE(side->unscheduledHint()->text(), QStringLiteral("所有任务都已安排日期"));

        // WHEN it also unticks "工作": the month shows nothing
        Accessibility::doAction(rows.at(1), QAccessibleActionInterface::toggleAction());
        env.pane->refreshNow();
        QVERIFY(env.cell(kTodayCell)->cards().isEmpty());

        // Show all empties the selection; an empty set means every folder is shown, so all rows
        // are checked again and today's card comes back.
        Accessibility::doAction(side->showAllButton(), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(env.pane->state().selectedFolders().isEmpty());
        env.pane->refreshNow();
        QCOMPARE(env.cell(kTodayCell)->cards().size(), 1);
        for (FolderFilterRow *row : rows) {
            QVERIFY(Accessibility::interfaceOf(row)->state().checked);
        }

        QCheckBox *completed = side->completedToggle();
        QCOMPARE(Accessibility::interfaceOf(completed)->text(QAccessible::Name), QStringLiteral("显示已完成"));
        // The completed toggle feeds the state's includeCompleted flag directly.
        Accessibility::doAction(completed, QAccessibleActionInterface::toggleAction());
        QVERIFY(env.pane->state().includeCompleted());
    }

    void everyColourFollowsAThemeSwitch_data()
    {
        // Six rows: each of the three modes switched in each direction.
        QTest::addColumn<CalendarState::Mode>("mode");
        QTest::addColumn<bool>("toDark");

        for (const bool toDark : { true, false }) {
            const char *direction = toDark ? "浅色 → 深色" : "深色 → 浅色";
            QTest::addRow("month, %s", direction) << CalendarState::Mode::Month << toDark;
            QTest::addRow("week, %s", direction) << CalendarState::Mode::Week << toDark;
            QTest::addRow("day, %s", direction) << CalendarState::Mode::Day << toDark;
        }
    }

    // The side column's folder rows and a hovered cell's add button kept the colours of the look
    // the pane was built in.
    void everyColourFollowsAThemeSwitch()
    {
        QFETCH(CalendarState::Mode, mode);
        // A pane built in one palette then switched is compared with a pane built fresh in the
        // target palette; any colour that did not follow the switch shows up as a difference.
        QFETCH(bool, toDark);
        const QPalette start = QApplication::palette();
        // The guard restores the starting palette on every exit, so the remaining rows and slots
        // are not drawn in the switched look.
        const auto restore = qScopeGuard([&start] { LookComparison::switchTo(start); });
        // The tasks cover a foldered timed event, an unfiled timed task, an all-day task in B and
        // an undated task in B, so every kind of card, filter row and unscheduled row is present.
        const TaskItem meeting = TaskBuilder(QStringLiteral("M"))
                                     .titled(QStringLiteral("周会"))
                                     .timed(iso(QStringLiteral("2026-12-16T09:00:00+08:00")), iso(QStringLiteral("2026-12-16T10:00:00+08:00")))
                                     .inFolder(QStringLiteral("A"));
        const TaskItem due = TaskBuilder(QStringLiteral("D")).titled(QStringLiteral("交报告")).timed(iso(QStringLiteral("2026-12-16T14:00:00+08:00")));
        const TaskItem allDayInB = TaskBuilder(QStringLiteral("B1"))
                                       .titled(QStringLiteral("搬家"))
                                       .dueOn(iso(QStringLiteral("2026-12-16T00:00:00+08:00")))
                                       .inFolder(QStringLiteral("B"));
        const TaskItem undated = TaskBuilder(QStringLiteral("U")).titled(QStringLiteral("整理书架")).inFolder(QStringLiteral("B"));
        const Workspace workspace = makeWorkspace({ makeFolder(QStringLiteral("A"), QStringLiteral("工作"), QStringLiteral("green")),
                                                    makeFolder(QStringLiteral("B"), QStringLiteral("家"), QStringLiteral("pink")) },
                                                  { meeting, due, allDayInB, undated });
        // Returns the fixture by unique_ptr so both panes stay alive together for the comparison.
        const auto build = [&workspace, mode] {
            auto env = std::make_unique<PaneFixture>(workspace);
            env->pane->state().setMode(mode);
            env->pane->refreshNow();
            if (mode == CalendarState::Mode::Month) {
                // The pointer over today shows the cell's add button in the accent.
                QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
                QApplication::sendEvent(env->cell(kTodayCell), &enter);
            }
            return env;
        };
        // The first pane is built in the palette opposite the target, e.g. light when testing
        // light to dark.
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        const std::unique_ptr<PaneFixture> switched = build();

        // The already built pane must restyle itself from this switch alone.
        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        const std::unique_ptr<PaneFixture> fresh = build();
        const QStringList differences = LookComparison::differences(switched->pane.get(), fresh->pane.get());
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    void longUndatedListIsMadeAsItScrolls()
    {
        QList<TaskItem> tasks;
        for (int i = 0; i < 250; ++i) {
            // Ids run U000 to U249 with titles numbered 0 to 249.
            tasks.append(makeTask(QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("未排期任务 %1").arg(i)));
        }
        PaneFixture env(makeWorkspace({}, tasks));
        CalendarSideColumn *side = env.pane->sideColumn();
        QCOMPARE(side->unscheduledCount()->text(), QStringLiteral("250"));
        // Only the first chunk of rows is made although all 250 are counted.
        QCOMPARE(side->unscheduledRows().size(), CalendarSideColumn::kRowChunk);
        QScrollBar *bar = side->scrollArea()->verticalScrollBar();
        int previousMaximum = 0;
        for (qsizetype expected : { qsizetype(200), qsizetype(250) }) {
            // The new rows lengthen the content once the layout has run.
            QTRY_VERIFY(bar->maximum() > previousMaximum);
            previousMaximum = bar->maximum();
            bar->setValue(bar->maximum());
            QCOMPARE(side->unscheduledRows().size(), expected);
        }
        QCOMPARE(Accessibility::interfaceOf(side->unscheduledRows().last())->text(QAccessible::Name), QStringLiteral("未排期任务 249"));

        // Completing one rebuilds the list from its start.
        env.store->toggleCompletion(QStringLiteral("U000"));
        env.pane->refreshNow();
        QCOMPARE(side->unscheduledCount()->text(), QStringLiteral("249"));
        QCOMPARE(side->unscheduledRows().size(), CalendarSideColumn::kRowChunk);
    }

    void miniCalendarMovesTheAnchor()
    {
        PaneFixture env(makeWorkspace({}, {}));
        MiniCalendar *mini = env.pane->sideColumn()->miniCalendar();
        QCOMPARE(mini->headerText(), QStringLiteral("2026年12月"));
        // Paging the mini calendar shows another month but does not move the pane's anchor.
        Accessibility::doAction(mini->nextButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(mini->headerText(), QStringLiteral("2027年1月"));
        QCOMPARE(env.pane->state().anchor(), kNow);

        // January 2027 starts on a Friday, so its grid begins on Monday 28 December; index 4 is 1
        // January and index 10 is 7 January.
        MiniDayButton *day = mini->dayButtons().at(10);
        QCOMPARE(Accessibility::interfaceOf(day)->text(QAccessible::Name), QStringLiteral("2027年1月7日"));
        Accessibility::doAction(day, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(env.pane->state().anchor(), iso(QStringLiteral("2027-01-07T00:00:00+08:00")));
        env.pane->refreshNow();
        QCOMPARE(env.pane->titleLabel()->text(), QStringLiteral("2027年1月"));
        // After the refresh the picked day is marked as the selected one.
        QVERIFY(mini->dayButtons().at(10)->isSelectedDay());

        // The pane's own navigation brings the paged mini calendar back to the anchor's month.
        Accessibility::doAction(mini->previousButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(mini->headerText(), QStringLiteral("2026年12月"));
        Accessibility::doAction(mini->previousButton(), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(mini->headerText(), QStringLiteral("2026年11月"));
        // The pane's today button moves the mini calendar back to December immediately, with no
        // wait.
        env.pane->todayButton()->click();
        QCOMPARE(mini->headerText(), QStringLiteral("2026年12月"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot; the moc include
// supplies the meta-object code for the Q_OBJECT class in this file.
QTEST_MAIN(CalendarPaneTest)
#include "calendarpanetest.moc"
