/*
 * Exercises the calendar pane's week and day timeline body end to end, with real mouse, key,
 * wheel, drag-and-drop and accessibility events sent through the window. Each test builds a
 * TimelineFixture, which opens a workspace in a store with a fixed clock and zone and shows a
 * CalendarPane whose body is always a TimelineView. Results are checked in several ways: the
 * store's tasks and selection, widget geometry, the drop frames CalendarState publishes, and the
 * info lines caught by m_info. Each *_data table feeds the test function of the same name row by
 * row. Unless a row sets another zone and clock, the clock is fixed at Wednesday 10:30 in the
 * Shanghai zone.
 */
#include "calendar/timelineview.h"

#include "accessibility.h"
#include "builders.h"
#include "calendar/alldaycardlist.h"
#include "calendar/alldaycell.h"
#include "calendar/calendarpane.h"
#include "calendar/calendarsidecolumn.h"
#include "calendar/calendarstate.h"
#include "calendar/eventcard.h"
#include "calendar/monthdaycell.h"
#include "calendar/monthview.h"
#include "calendar/timelinecolumn.h"
#include "calendar/timelinegeometry.h"
#include "calendar/timelineslot.h"
#include "dates.h"
#include "infolines.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include "data/model/calendardropgeometry.h"
#include "data/store/store.h"
#include "shell/symbolbutton.h"
#include "shell/themecolors.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <optional>

using Builders::makeTask;
using Builders::makeWorkspace;
using Dates::iso;

namespace {

// Wednesday; the week shown runs from Monday 14 to Sunday 20 December.
const Instant kNow = iso(QStringLiteral("2026-12-16T10:30:00+08:00"));
// Indexes into the seven columns and all-day cells of the week, counted from Monday at 0; in day
// mode only index 0 exists.
constexpr int kWednesday = 2;
constexpr int kThursday = 3;

// An empty end gives a task due at a time with no end, which the timeline draws as a short card;
// otherwise the task spans start to end.
TaskItem timed(const QString &id, const QString &start, const QString &end)
{
    return TaskBuilder(id).titled(id).timed(iso(start), end.isEmpty() ? std::nullopt : std::optional<Instant>(iso(end)));
}

TaskItem allDay(const QString &id, const QString &day)
{
    // The day's midnight becomes the due date, so the tests expect this task in the all-day row
    // and not on the timeline.
    return TaskBuilder(id).titled(id).dueOn(iso(day));
}

// The pane with the real week and day body over a real store, shown in a window.
struct TimelineFixture
{
    // The zone is set on the store fixture before the workspace opens. The body factory is always
    // forced to TimelineView, whatever views the caller passes. The window must be exposed before
    // the mode is set and refreshed, so the body lays out at the real size. A Month fixture
    // therefore shows the month view and has no TimelineView.
    explicit TimelineFixture(const Workspace &workspace, CalendarState::Mode mode = CalendarState::Mode::Week, Instant now = kNow,
                             const QByteArray &zone = "Asia/Shanghai", CalendarViews views = {})
        : fixture(now)
    {
        fixture.setZone(zone);
        store = &SampleWorkspace::open(fixture, workspace);
        store->setModule(QStringLiteral("calendar"));
        views.timelineBody = &TimelineView::create;
        pane = std::make_unique<CalendarPane>(*store, fixture.clock, std::move(views));
        pane->resize(1200, 780);
        pane->show();
        Q_ASSERT(QTest::qWaitForWindowExposed(pane.get()));
        pane->state().setMode(mode);
        pane->refreshNow();
        // Runs the events posted by showing and refreshing, so tests can read geometry and scroll
        // values right after construction.
        QCoreApplication::processEvents();
    }

    ~TimelineFixture()
    {
        // The pane goes first, while the store it points at is still alive; the DeferredDelete
        // flush then removes widgets queued with deleteLater before the store fixture is
        // destroyed.
        pane.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Null when the body is not a TimelineView, as in month mode, so callers must be in week or
    // day mode.
    [[nodiscard]] TimelineView *view() const { return qobject_cast<TimelineView *>(pane->body()); }
    // Index 0 is Monday in week mode and the only column in day mode.
    [[nodiscard]] TimelineColumn *column(int index) const { return view()->columns().at(index); }
    // Slots are half-hour buttons counted from midnight: index 14 is 07:00, 19 is 09:30, 20 is
    // 10:00 and 47 is 23:30.
    [[nodiscard]] TimelineSlot *slot(int column, int index) const { return this->column(column)->slotButtons().at(index); }
    // Maps into the pane's coordinates, which are the window's, since the pane is the top-level
    // widget that is shown.
    [[nodiscard]] QPoint windowPoint(const QWidget *widget, QPoint local) const { return widget->mapTo(pane.get(), local); }
    [[nodiscard]] QPoint centre(const QWidget *widget) const { return windowPoint(widget, widget->rect().center()); }
    [[nodiscard]] QWindow *window() const { return pane->windowHandle(); }
    // Dereferences without a check, so the id must exist in the store's data.
    [[nodiscard]] const TaskItem &task(const QString &id) const { return *store->data().task(id); }

    // Press, four moves and a release through the window, as a pointer does.
    void drag(QPoint from, QPoint to) const
    {
        // The path is split into four equal steps instead of one jump; the integer division
        // happens after multiplying, so a 200 px move gives steps at 50, 100, 150 and 200 px.
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(window(), from + (to - from) * step / 4);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }

    // Owns the clock and zone. It is declared first so it is destroyed after the store pointer and
    // the pane.
    StoreFixture fixture;
    // Points into the workspace opened on fixture and is not owned here.
    Store *store = nullptr;
    std::unique_ptr<CalendarPane> pane;
};

// A crowded week: `timedCount` timed tasks on Wednesday (due times and ranges of 20, 60 and 150
// minutes at five-minute starts, some running into Thursday) and `allDayCount` all-day tasks,
// most of them on Wednesday. Titles are the ids, so a card's accessible name says which it is.
Workspace crowdedWeek(int timedCount, int allDayCount)
{
    // Midnight at the start of Wednesday; every timed start and all-day date below is an offset
    // from it.
    const Instant wednesday = iso(QStringLiteral("2026-12-16T00:00:00+08:00"));
    QList<TaskItem> tasks;
    for (int i = 0; i < timedCount; ++i) {
        const QString id = QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0'));
        // Each start steps 37 five-minute slots around the 288 slots of a day (288 × 300 s = 86400
        // s). Because 37 and 288 share no factor, the first 288 tasks take every slot once. For
        // example, i = 1 starts at 185 minutes (03:05), and i = 8 at 296 mod 288 = 8 slots
        // (00:40).
        const Instant start = wednesday.addingSeconds(((i * 37) % 288) * 300.0);
        static constexpr double kLengths[] = { 0, 20, 60, 150 };
        // Lengths cycle per task. For i = 0 the task is due at a time with no end; 1 runs 20
        // minutes, 2 an hour and 3 two and a half hours. A 150-minute task starting after 21:30
        // runs into Thursday.
        const double minutes = kLengths[i % 4];
        tasks.append(TaskBuilder(id).titled(id).timed(start, minutes > 0 ? std::optional(start.addingSeconds(minutes * 60)) : std::nullopt));
    }
    for (int i = 0; i < allDayCount; ++i) {
        const QString id = QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
        // Every tenth all-day task (i = 9, 19, 29 and so on) falls 86400 seconds later, on
        // Thursday, and the rest sit on Wednesday. So 30 all-day tasks give 27 on Wednesday and 3
        // on Thursday.
        tasks.append(TaskBuilder(id).titled(id).dueOn(wednesday.addingSeconds(i % 10 == 9 ? 86400 : 0)));
    }
    return makeWorkspace({}, tasks);
}

// What a screen reader finds of the body's events, with their places: each column's width, each
// timeline card as its name and frame relative to its column, and each all-day cell's events in
// order. Slots (described as "时间段") and the current-time line are left out.
QStringList readEvents(TimelineView *view)
{
    QStringList lines;
    // Looks only at direct children. A column's cards, including those with no widget, are its
    // immediate accessible children, and slots are told apart from cards by their description.
    const auto buttons = [](QObject *object) {
        QList<QAccessibleInterface *> found;
        QAccessibleInterface *parent = Accessibility::interfaceOf(object);
        for (int i = 0; i < parent->childCount(); ++i) {
            QAccessibleInterface *child = parent->child(i);
            if (child && child->role() == QAccessible::Button && child->text(QAccessible::Description) != QStringLiteral("时间段")) {
                found.append(child);
            }
        }
        return found;
    };
    // Each column gives one width line, then its cards in the order the column's interface lists
    // them.
    for (int c = 0; c < view->columns().size(); ++c) {
        TimelineColumn *column = view->columns().at(c);
        lines << QStringLiteral("w%1 %2").arg(c).arg(column->width());
        // Frames are taken relative to the column's own accessible rectangle, so the lines do not
        // depend on where the window sits on screen.
        const QPoint origin = Accessibility::interfaceOf(column)->rect().topLeft();
        for (QAccessibleInterface *card : buttons(column)) {
            const QRect frame = card->rect().translated(-origin);
            lines << QStringLiteral("c%1 %2 %3 %4 %5 %6")
                         .arg(c)
                         .arg(card->text(QAccessible::Name))
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height());
        }
    }
    for (int c = 0; c < view->allDayCells().size(); ++c) {
        QStringList names;
        // A breadth-first walk from each all-day cell. A button is an event and is not searched
        // further; any other child is queued and searched in turn, so events come out in tree
        // order.
        QList<QAccessibleInterface *> pending { Accessibility::interfaceOf(view->allDayCells().at(c)) };
        while (!pending.isEmpty()) {
            QAccessibleInterface *interface = pending.takeFirst();
            for (int i = 0; i < interface->childCount(); ++i) {
                QAccessibleInterface *child = interface->child(i);
                if (child && child->role() == QAccessible::Button) {
                    names << child->text(QAccessible::Name);
                } else if (child) {
                    pending.append(child);
                }
            }
        }
        // For example, a third cell holding A0000 and A0001 gives the line "a2 A0000 A0001".
        lines << QStringLiteral("a%1 %2").arg(c).arg(names.join(QLatin1Char(' ')));
    }
    return lines;
}

// The drop target Qt's window picks for a point: the widget under it, or its nearest ancestor
// that accepts drops.
QWidget *dropTargetAt(QWidget *window, QPoint point)
{
    // childAt returns the deepest visible child at a point in the window's coordinates, or null
    // over the window itself.
    QWidget *widget = window->childAt(point);
    // Climbs until some widget accepts drops; null means no widget on that path would receive the
    // drag.
    while (widget && !widget->acceptDrops()) {
        widget = widget->parentWidget();
    }
    return widget;
}

// The create sheet the tests hand to the pane: it records the day asked for.
struct SheetRecorder
{
    // Counts how many times the pane asked for a create sheet.
    int opened = 0;
    std::optional<Instant> day;
    // QPointer becomes null if the dialog is deleted, so close() never touches a destroyed sheet.
    QPointer<QDialog> last;

    CalendarViews views()
    {
        // Only the editor factory is set; the fixture fills in the timeline body.
        CalendarViews views;
        // Runs each time the pane opens its create sheet. It copies the draft date held by the
        // state at that moment and returns a plain dialog parented to the given widget.
        views.editor = [this](CalendarState &state, QWidget *parent) {
            ++opened;
            day = state.draftDate();
            last = new QDialog(parent);
            return last.data();
        };
        return views;
    }
    void close()
    {
        if (last) {
            // Rejecting closes the dialog, and processing events afterwards lets the pane handle
            // that before the next double-click.
            last->reject();
        }
        QCoreApplication::processEvents();
    }
};

} // namespace

class TimelineViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Emplacing replaces any earlier InfoLines, so each test function starts with a new one
        // and reads only what m_info collects from here on.
        m_info.emplace();
    }

    void cleanup()
    {
        // Unsetting the data directory variable keeps a test that sets it from affecting later
        // tests; those expect no log line unless they set it themselves.
        m_info.reset();
        qunsetenv("VELMO_DATA_DIR");
    }

    // --- Lanes ---

    void laneRectanglesForColumnWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("lane");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QRectF>("expected");

        // A one-lane, one-hour card at minute 540 starts at x = 2 and ends at 299 of the 305 px
        // column. Its height is 60 − 2 = 58 px, at one pixel per minute.
        QTest::newRow("one lane of a 305 px column") << 305.0 << 0 << 1 << 60.0 << QRectF(2, 540, 297, 58);
        // Three lanes step 100 px apart, each 97 px wide, starting at x = 2, 102 and 202.
        QTest::newRow("first of three lanes") << 305.0 << 0 << 3 << 60.0 << QRectF(2, 540, 97, 58);
        QTest::newRow("second of three lanes") << 305.0 << 1 << 3 << 60.0 << QRectF(102, 540, 97, 58);
        QTest::newRow("third of three lanes") << 305.0 << 2 << 3 << 60.0 << QRectF(202, 540, 97, 58);
        // In a 40 px column, three lanes would each be narrower than 18 px, so lanes keep an 18 px
        // step. The third lane starts at 2 + 2 × 18 = 38 and is 16 px wide, running past the
        // column's right edge at 40.
        QTest::newRow("narrow column keeps 18 px lanes") << 40.0 << 2 << 3 << 60.0 << QRectF(38, 540, 16, 58);
        // Fifteen minutes would give 15 − 2 = 13 px, but a card keeps at least 18 px; 35 minutes
        // gives the plain 35 − 2 = 33 px.
        QTest::newRow("15 minutes are 18 px tall") << 305.0 << 0 << 1 << 15.0 << QRectF(2, 540, 297, 18);
        QTest::newRow("35 minutes are 33 px tall") << 305.0 << 0 << 1 << 35.0 << QRectF(2, 540, 297, 33);
    }

    void laneRectanglesForColumnWidths()
    {
        QFETCH(double, width);
        QFETCH(int, lane);
        QFETCH(int, lanes);
        QFETCH(double, duration);
        QFETCH(QRectF, expected);
        // Only the fields the geometry reads are filled in; the rest keep their defaults.
        TimelinePlacement placement;
        placement.minute = 540;
        placement.duration = duration;
        placement.lane = lane;
        placement.lanes = lanes;
        QCOMPARE(TimelineGeometry::eventRect(placement, width), expected);
    }

    void cardSizeClasses_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("time");

        // The compact limit lies between these two rows: under 35 minutes a card is compact.
        QTest::newRow("34 minutes are compact") << 34.0 << 300.0 << 1 << true << true;
        QTest::newRow("35 minutes are full size") << 35.0 << 300.0 << 1 << false << true;
        // The time shows when the column gives each lane at least 100 px: 200 / 2 = 100 shows it,
        // while 199 / 2 = 99.5 does not.
        QTest::newRow("column per lane, not lane width, shows the time") << 15.0 << 200.0 << 2 << true << true;
        QTest::newRow("below 100 px per lane no time") << 15.0 << 199.0 << 2 << true << false;
    }

    void cardSizeClasses()
    {
        QFETCH(double, duration);
        QFETCH(double, width);
        QFETCH(int, lanes);
        QFETCH(bool, compact);
        QFETCH(bool, time);
        // The minute is left at its default because neither size class depends on it.
        TimelinePlacement placement;
        placement.duration = duration;
        placement.lanes = lanes;
        QCOMPARE(TimelineGeometry::isCompact(placement), compact);
        QCOMPARE(TimelineGeometry::showsCompactTime(placement, width), time);
    }

    void overlappingTasksSitSideBySideInTheRealColumn()
    {
        // A (09:00–10:00) and B (09:30–10:30) overlap, so they share two lanes. C starts at 10:30,
        // the moment B ends, so it does not overlap and gets a lane of its own. D is all-day.
        TimelineFixture env(
            makeWorkspace({},
                          { timed(QStringLiteral("A"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")),
                            timed(QStringLiteral("B"), QStringLiteral("2026-12-16T09:30:00+08:00"), QStringLiteral("2026-12-16T10:30:00+08:00")),
                            timed(QStringLiteral("C"), QStringLiteral("2026-12-16T10:30:00+08:00"), QStringLiteral("2026-12-16T10:45:00+08:00")),
                            allDay(QStringLiteral("D"), QStringLiteral("2026-12-16T00:00:00+08:00")) }));
        TimelineColumn *column = env.column(kWednesday);
        const QList<EventCard *> cards = column->cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(column->placements().size(), 3);
        // Cards and placements share one order. Each card's widget geometry is its placement's
        // rectangle rounded to whole pixels.
        for (int i = 0; i < cards.size(); ++i) {
            const TimelinePlacement &placement = column->placements().at(i);
            const QRectF frame = TimelineGeometry::eventRect(placement, column->width());
            QCOMPARE(cards.at(i)->occurrence(), placement.occurrence);
            QCOMPARE(cards.at(i)->geometry(), QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height())));
        }
        // A's group has two lanes, and B takes the second; C's single lane confirms that touching
        // ends do not count as overlap.
        QCOMPARE(column->placements().at(0).lanes, 2);
        QCOMPARE(column->placements().at(1).lane, 1);
        QCOMPARE(column->placements().at(2).lanes, 1);
        // A and B are full size; C (15 minutes) compact, with its time in a column of ~160 px.
        QVERIFY(!cards.at(0)->isCompact());
        QVERIFY(cards.at(2)->isCompact());
        QCOMPARE(cards.at(2)->showsCompactTime(), column->width() >= 100);
        // The all-day task is in the header, not on the timeline.
        QCOMPARE(env.view()->allDayCells().at(kWednesday)->headerEvents().size(), 1);
        QCOMPARE(env.view()->allDayCells().at(kWednesday)->headerEvents().first()->occurrence().task.id, QStringLiteral("D"));
    }

    // Every timeline card keeps the frame and lane the week gave it before cards were painted by
    // their column; the reference was read from the widgets of that week.
    void crowdedWeeksPlaceEveryCardAsBefore_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("timed");
        QTest::addColumn<int>("allDay");

        // Modes are stored as int in the table and cast back to CalendarState::Mode in the test.
        const int week = int(CalendarState::Mode::Week);
        const int day = int(CalendarState::Mode::Day);
        QTest::newRow("forty in a day, week") << week << QSize(1200, 780) << 40 << 12;
        QTest::newRow("forty in a day, narrowest week") << week << QSize(1000, 704) << 40 << 12;
        QTest::newRow("two thousand in a day, week") << week << QSize(1200, 780) << 2000 << 300;
        QTest::newRow("two thousand in a day, day") << day << QSize(1200, 780) << 2000 << 300;
        QTest::newRow("two hundred in a day, wide week") << week << QSize(1600, 980) << 200 << 30;
    }

    void crowdedWeeksPlaceEveryCardAsBefore()
    {
        QFETCH(int, mode);
        QFETCH(QSize, size);
        QFETCH(int, timed);
        QFETCH(int, allDay);
        TimelineFixture env(crowdedWeek(timed, allDay), CalendarState::Mode(mode));
        // The pane is resized after construction, so the body lays out again at the row's size
        // before it is read.
        env.pane->resize(size);
        QCoreApplication::processEvents();
        const QStringList lines = readEvents(env.view());

        // The data tag names the reference file: spaces become dashes and commas are dropped, so
        // "forty in a day, week" reads forty-in-a-day-week.txt.
        const QString name = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
        QFile reference(QStringLiteral(TAMSEL_CALENDAR_TEST_DATA "/crowdedweeks/") + name + QStringLiteral(".txt"));
        // With TAMSEL_RECORD_CROWDED_WEEKS set, the test writes the current reading as the new
        // reference and passes without comparing anything.
        if (qEnvironmentVariableIsSet("TAMSEL_RECORD_CROWDED_WEEKS")) {
            QDir().mkpath(QStringLiteral(TAMSEL_CALENDAR_TEST_DATA "/crowdedweeks"));
            QVERIFY(reference.open(QIODevice::WriteOnly | QIODevice::Truncate));
            reference.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
            return;
        }
        QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(reference.fileName()));
        // SkipEmptyParts drops the empty piece after the trailing newline written when recording.
        const QStringList expected = QString::fromUtf8(reference.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Sizes are compared first, then lines one by one, so a failure names the first line that
        // differs.
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines.at(i), expected.at(i));
        }
    }

    // A text dropped on the crowded Wednesday goes where it went when every card was a widget:
    // on a card nothing takes it, beside the cards the slot under the point does, and the part of
    // a lane that runs past the column's edge belongs to the next day.
    void dropsOnACrowdedWeekRouteAsBefore_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QPoint>("inColumn");
        QTest::addColumn<QString>("expected");

        // Points are in the column's own coordinates, and y is the minute at one pixel each. An
        // empty expectation means the store must stay unchanged.
        QTest::newRow("on the first card at 09:00") << kWednesday << QPoint(10, 545) << "";
        // x = −4 is 4 px inside the right edge, between lanes, where the slot rather than a card
        // is under the point; y = 545 lies in the 09:00 half hour.
        QTest::newRow("between two lanes at the column's edge") << kWednesday << QPoint(-4, 545) << "2026-12-16T09:00:00+08:00";
        // y = 185 is 03:05, inside Tuesday's 03:00 slot, which no card covers.
        QTest::newRow("slot left free at 03:00 on Tuesday") << 1 << QPoint(40, 185) << "2026-12-15T03:00:00+08:00";
        // y = 1000 is 16:40, inside the 16:30 slot. On Thursday the point lies where Wednesday's
        // overflowing lanes are drawn, yet the drop still goes to Thursday.
        QTest::newRow("past Wednesday's edge, on Thursday") << kThursday << QPoint(10, 1000) << "2026-12-17T16:30:00+08:00";
        QTest::newRow("on Thursday's card running in from Wednesday") << kThursday << QPoint(10, 8) << "";
        // y = 22 is below the card that runs in from Wednesday and inside Thursday's first slot,
        // midnight.
        QTest::newRow("below that card, on Thursday's slot") << kThursday << QPoint(10, 22) << "2026-12-17T00:00:00+08:00";
    }

    void dropsOnACrowdedWeekRouteAsBefore()
    {
        QFETCH(int, column);
        QFETCH(QPoint, inColumn);
        QFETCH(QString, expected);
        TimelineFixture env(
            [] {
                // 400 timed and 40 all-day tasks, plus the undated task U, which is the one that
                // gets dropped.
                Workspace workspace = crowdedWeek(400, 40);
                workspace.tasks.append(makeTask(QStringLiteral("U"), QStringLiteral("整理笔记")));
                return workspace;
            }());
        TimelineColumn *target = env.column(column);
        // Negative x counts from the column's right edge.
        const QPoint local(inColumn.x() < 0 ? target->width() + inColumn.x() : inColumn.x(), inColumn.y());
        // Scrolls so the point sits 100 px below the viewport's top; a negative value, as for y =
        // 8 or 22, is clamped to the top by the scroll bar.
        env.view()->scrollArea()->verticalScrollBar()->setValue(local.y() - 100);
        QCoreApplication::processEvents();
        const QPoint point = env.windowPoint(target, local);
        // A copy of the whole workspace, compared after the drop when no change is expected.
        const Workspace before = env.store->data();

        // Delivers the drag to the widget Qt would pick, not to a chosen one, so a card that
        // refuses drops passes the point on to an ancestor or to nothing.
        QWidget *receiver = dropTargetAt(env.pane.get(), point);
        QMimeData mime;
        mime.setText(QStringLiteral("U"));
        if (receiver) {
            const QPoint at = receiver->mapFrom(env.pane.get(), point);
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &enter);
            // As with a real drag, a drop is sent only after an accepted enter.
            if (enter.isAccepted()) {
                QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(receiver, &drop);
            }
        }
        QCoreApplication::processEvents();
        if (expected.isEmpty()) {
            QCOMPARE(env.store->data(), before);
        } else {
            // A dropped undated task becomes timed, starting at the slot's time.
            QCOMPARE(env.task(QStringLiteral("U")).start, std::optional(iso(expected)));
            QVERIFY(!env.task(QStringLiteral("U")).allDay);
        }
    }

    // Cards in lanes past the column's edge are never seen: they get no widget, yet a screen
    // reader finds each of them and its press selects the task as a click on the card would.
    void cardsPastTheColumnsEdgeAreReadAndPressedWithoutWidgets()
    {
        QList<TaskItem> tasks;
        // Forty tasks all due at 09:00 with no end overlap one another. Each needs its own lane,
        // and 40 lanes at an 18 px step is 720 px, far wider than a week column.
        for (int i = 0; i < 40; ++i) {
            const QString id = QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0'));
            tasks.append(TaskBuilder(id).titled(id).timed(iso(QStringLiteral("2026-12-16T09:00:00+08:00"))));
        }
        TimelineFixture env(makeWorkspace({}, tasks));
        TimelineColumn *column = env.column(kWednesday);
        QCOMPARE(column->placements().size(), 40);
        QCOMPARE(column->placements().first().lanes, 40);
        int seen = 0;
        for (qsizetype i = 0; i < column->placements().size(); ++i) {
            // Counts placements whose rectangle starts inside the column; only those get an
            // EventCard widget, which the next checks confirm.
            if (TimelineGeometry::eventRect(column->placements().at(i), column->width()).x() < column->width()) {
                ++seen;
            }
        }
        QVERIFY(seen < 40);
        QCOMPARE(column->cards().size(), seen);
        for (EventCard *card : column->cards()) {
            QVERIFY(card->x() < column->width());
        }

        // W0039 has the last lane, far past the edge, so its accessible interface exists without
        // any QObject behind it.
        const QList<QAccessibleInterface *> unseen = Accessibility::findAll(column, QAccessible::Button, QStringLiteral("W0039"));
        QCOMPARE(unseen.size(), 1);
        QVERIFY(!unseen.first()->object());
        // Its description still gives the due time, just as a card widget's would.
        QCOMPARE(unseen.first()->text(QAccessible::Description), QStringLiteral("需完成 09:00"));
        QVERIFY(unseen.first()->state().offscreen);
        QCOMPARE(unseen.first()->parent()->object(), column);
        QAccessibleInterface *parent = Accessibility::interfaceOf(column);
        // The interface can be found from its parent by index as well as upward through parent(),
        // so a walk of the column's children reaches it.
        QCOMPARE(parent->child(parent->indexOfChild(unseen.first())), unseen.first());
        QVERIFY(Accessibility::doAction(unseen.first(), QAccessibleActionInterface::pressAction()));
        // QTRY_COMPARE polls until the selection arrives or a timeout fails the test, so a press
        // handled through the event loop still counts.
        QTRY_COMPARE(env.store->selection(), QStringLiteral("W0039"));
    }

    // Only the cards around the part of the day in view are built; scrolling builds the rest.
    void scrollingBuildsTheCardsThatComeIntoView()
    {
        // One timed task for each five-minute start on Wednesday, spread across the whole day.
        TimelineFixture env(crowdedWeek(288, 0));
        TimelineColumn *column = env.column(kWednesday);
        // True when some built card overlaps a 10 × 15 px probe at the given minute; the probe's y
        // is the minute because the column has one pixel per minute.
        const auto builtAt = [column](int minute) {
            for (EventCard *card : column->cards()) {
                if (card->geometry().intersects(QRect(0, minute, 10, 15))) {
                    return true;
                }
            }
            return false;
        };
        // 07:00 is at the top of the view; 23:30 lies far below it.
        QVERIFY(builtAt(7 * 60 + 10));
        QVERIFY(!builtAt(23 * 60 + 30));
        QVERIFY(column->cards().size() < column->placements().size());
        // builtAt is checked straight after setValue with no event processing. The cards must
        // therefore be built by the time the value change returns.
        env.view()->scrollArea()->verticalScrollBar()->setValue(env.view()->scrollArea()->verticalScrollBar()->maximum());
        QVERIFY(builtAt(23 * 60 + 30));
    }

    // A 15-minute card (a task due at a time, 18 px tall) shows its title whole, in every font.
    void shortTimelineCardsShowTheirTitleWhole_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("mode");

        // Three families × four lengths × two modes give 24 rows. A length of 0 is a due time,
        // drawn as a 15-minute, 18 px card, and every length stays under the 35-minute compact
        // limit.
        for (const QString &family : { QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans") }) {
            for (const int minutes : { 0, 20, 30, 34 }) {
                QTest::addRow("%s, %d minutes, week", qPrintable(family), minutes) << family << minutes << int(CalendarState::Mode::Week);
                QTest::addRow("%s, %d minutes, day", qPrintable(family), minutes) << family << minutes << int(CalendarState::Mode::Day);
            }
        }
    }

    void shortTimelineCardsShowTheirTitleWhole()
    {
        QFETCH(QString, family);
        QFETCH(int, minutes);
        QFETCH(int, mode);
        const QFont appFont = QApplication::font();
        QApplication::setFont(QFont(family));
        // The guard restores the application font even when a check fails and the function returns
        // early.
        const auto restore = qScopeGuard([&appFont] { QApplication::setFont(appFont); });
        const QString start = QStringLiteral("2026-12-16T09:00:00+08:00");
        TimelineFixture env(makeWorkspace(
                                {}, { TaskBuilder(QStringLiteral("T")).titled(QStringLiteral("交报告")).timed(iso(start), minutes > 0 ? std::optional(iso(start).addingSeconds(minutes * 60)) : std::nullopt) }),
                            CalendarState::Mode(mode));
        // Day mode has a single column; in week mode the task sits on Wednesday.
        TimelineColumn *column = env.column(mode == int(CalendarState::Mode::Day) ? 0 : kWednesday);
        QCOMPARE(column->cards().size(), 1);
        EventCard *card = column->cards().first();
        QVERIFY(card->isCompact());
        const EventCard::CompactLayout layout = card->compactLayout();
        // The title rectangle must lie wholly inside the card. The failure message gives the
        // title's top, its height and the card's height.
        QVERIFY2(card->rect().contains(layout.title), qPrintable(QStringLiteral("title %1+%2 in a card %3 tall").arg(layout.title.y()).arg(layout.title.height()).arg(card->height())));
        // The title is exactly one line of its font high, so no part of a line is clipped.
        QCOMPARE(layout.title.height(), QFontMetrics(layout.titleFont).height());
        QVERIFY(layout.title.width() > 0);
        // The time line shows whole or not at all.
        QVERIFY(layout.time.isEmpty() || card->rect().contains(layout.time));
        QVERIFY(layout.time.isEmpty() || layout.time.top() > layout.title.bottom());
    }

    // The all-day row keeps its height; a day with more events than fit scrolls them with the
    // wheel and the keys, shows no classic scroll bar, and every event is found by a screen reader.
    void everyAllDayEventIsReachable()
    {
        // Thirty all-day tasks: 27 on Wednesday, and A0009, A0019 and A0029 on Thursday.
        TimelineFixture env(crowdedWeek(0, 30));
        AllDayCell *cell = env.view()->allDayCells().at(kWednesday);
        // The row keeps 98 px however many events a day holds.
        QCOMPARE(env.view()->allDayRow()->height(), 98);
        for (QScrollBar *bar : env.view()->allDayRow()->findChildren<QScrollBar *>()) {
            QVERIFY(!bar->isVisible());
        }
        QStringList expected;
        // Rebuilds the Wednesday ids the same way crowdedWeek spreads them.
        for (int i = 0; i < 30; ++i) {
            if (i % 10 != 9) {
                expected << QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
            }
        }
        QCOMPARE(Accessibility::namesOf(cell->cardList(), QAccessible::Button), expected);
        const QStringList lines = readEvents(env.view());
        QVERIFY(lines.contains(QStringLiteral("a%1 %2").arg(kWednesday).arg(expected.join(QLatin1Char(' ')))));
        // Only the cards around the visible part are widgets.
        QVERIFY(cell->headerEvents().size() < expected.size());
        QAccessibleInterface *last = Accessibility::find(cell->cardList(), QAccessible::Button, expected.last());
        QVERIFY(last);
        // The last event is pressed through its interface, even though it may have no widget.
        QVERIFY(Accessibility::doAction(last, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(env.store->selection(), expected.last());

        QScrollBar *bar = cell->eventArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > 0);
        QWidget *viewport = cell->eventArea()->viewport();
        const QPointF inside(20, 20);
        // One wheel notch down (angle delta −120) over the event area's viewport must move its
        // hidden scroll bar.
        QWheelEvent wheel(inside, viewport->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QVERIFY(bar->value() > 0);
        // Pages down until the end, capped at 40 pages, so a list that never reaches its maximum
        // fails the check below instead of looping forever.
        for (int page = 0; page < 40 && bar->value() < bar->maximum(); ++page) {
            QTest::keyClick(cell->eventArea(), Qt::Key_PageDown);
        }
        QCOMPARE(bar->value(), bar->maximum());
        // At the bottom, the last event has a widget and is visible inside the cell.
        QCOMPARE(cell->headerEvents().last()->occurrence().task.id, expected.last());
        QVERIFY(cell->headerEvents().last()->isVisibleTo(cell));
    }

    // --- Layout ---

    void allDayRowAndTimelineShareTheirColumns()
    {
        TimelineFixture env(makeWorkspace({}, {}));
        TimelineView *view = env.view();
        QVERIFY(view);
        // Frames are keyed by name in window coordinates, and the timeline body publishes exactly
        // these three.
        const CalendarDropGeometry::Frames frames = env.pane->state().dropFrames();
        QCOMPARE(QSet<QString>(frames.keyBegin(), frames.keyEnd()),
                 (QSet<QString> { QStringLiteral("allday"), QStringLiteral("timeline"), QStringLiteral("viewport") }));
        const QRectF allDayFrame = frames.value(QStringLiteral("allday"));
        const QRectF timelineFrame = frames.value(QStringLiteral("timeline"));
        const QRectF viewportFrame = frames.value(QStringLiteral("viewport"));
        // The spacer takes the scroll bar's width, outside the "allday" frame.
        QScrollBar *bar = view->scrollArea()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->width() > 0);
        // Without the spacer, the cells would also span the bar's width and no longer line up with
        // the columns, as the loop below checks.
        QCOMPARE(view->allDaySpacer()->width(), bar->width());
        QCOMPARE(allDayFrame.left(), timelineFrame.left());
        QCOMPARE(allDayFrame.width(), timelineFrame.width());
        QCOMPARE(viewportFrame.width(), timelineFrame.width());
        QCOMPARE(allDayFrame.height(), 98.0);
        // 1446 is 6 px more than the 1440 px column height, which is 24 hours at one pixel per
        // minute.
        QCOMPARE(timelineFrame.height(), 1446.0);
        // QRectF::right() is left + width, so the spacer's first pixel is where the all-day frame
        // ends.
        QCOMPARE(env.windowPoint(view->allDaySpacer(), QPoint()).x(), int(allDayFrame.right()));
        for (int i = 0; i < 7; ++i) {
            const QRect cell(env.windowPoint(view->allDayCells().at(i), QPoint()), view->allDayCells().at(i)->size());
            const QRect column(env.windowPoint(env.column(i), QPoint()), env.column(i)->size());
            QCOMPARE(cell.left(), column.left());
            QCOMPARE(cell.width(), column.width());
            QCOMPARE(env.column(i)->height(), 1440);
        }
        // QRect::right() is one less than left + width, so the last cell reaches the row's last
        // pixel.
        QCOMPARE(view->allDayCells().last()->geometry().right(), view->allDayRow()->width() - 1);
    }

    void framesFollowTheShownBody()
    {
        TimelineFixture env(makeWorkspace({}, {}), CalendarState::Mode::Month);
        CalendarState &state = env.pane->state();
        const auto names = [&state] {
            const CalendarDropGeometry::Frames frames = state.dropFrames();
            return QSet<QString>(frames.keyBegin(), frames.keyEnd());
        };
        // In month mode only the month frame exists, equal to the month view's rectangle in the
        // window.
        QCOMPARE(names(), QSet<QString> { QStringLiteral("month") });
        QCOMPARE(state.dropFrames().value(QStringLiteral("month")),
                 QRectF(QPointF(env.windowPoint(env.pane->monthView(), QPoint())), QSizeF(env.pane->monthView()->size())));
        state.setMode(CalendarState::Mode::Day);
        env.pane->refreshNow();
        // Switching to day mode replaces the month frame with the timeline body's three frames.
        QCOMPARE(names(), (QSet<QString> { QStringLiteral("allday"), QStringLiteral("timeline"), QStringLiteral("viewport") }));
        // The timeline's frame moves as it scrolls.
        const double top = state.dropFrames().value(QStringLiteral("timeline")).top();
        env.view()->scrollArea()->verticalScrollBar()->setValue(100);
        // The first scroll value is 426 (07:00). Moving to 100 scrolls up by 326 px, so the
        // timeline frame's top moves down by the same amount.
        QCOMPARE(state.dropFrames().value(QStringLiteral("timeline")).top(), top + 426 - 100);
    }

    void scrollsTo0700WhenShownAndKeepsThePlaceAcrossWeekAndDay()
    {
        TimelineFixture env(makeWorkspace({}, {}));
        QScrollBar *bar = env.view()->scrollArea()->verticalScrollBar();
        // 426 = 6 px + 7 hours × 60 px, which puts 07:00 at the viewport's top; the next line
        // checks this with slot 14.
        QCOMPARE(bar->value(), 6 + 7 * 60);
        QCOMPARE(env.windowPoint(env.slot(0, 14), QPoint()).y(), env.windowPoint(env.view()->scrollArea()->viewport(), QPoint()).y());
        bar->setValue(600);
        env.pane->state().setMode(CalendarState::Mode::Day);
        env.pane->refreshNow();
        QCOMPARE(env.view()->columns().size(), 1);
        QCOMPARE(env.view()->allDayCells().size(), 1);
        // The bar taken in week mode still reads 600 in day mode, so the switch keeps the scroll
        // area and its place.
        QCOMPARE(bar->value(), 600);
        // Day mode: one column as wide as the row less the label column.
        QCOMPARE(env.column(0)->width(), env.view()->content()->width() - 45);

        env.pane->state().setMode(CalendarState::Mode::Month);
        env.pane->refreshNow();
        env.pane->state().setMode(CalendarState::Mode::Week);
        env.pane->refreshNow();
        // Passing through month mode shows the body afresh, so the scroll goes back to 07:00
        // instead of keeping 600.
        QCOMPARE(env.view()->scrollArea()->verticalScrollBar()->value(), 6 + 7 * 60);
    }

    void hourLabelsTodayAndDayLabels()
    {
        TimelineFixture env(makeWorkspace({}, {}));
        QStringList hours;
        // Labels are found by object name. The checks below expect them in order from midnight,
        // one per hour, each 45 × 60 px.
        for (QLabel *label : env.view()->content()->findChildren<QLabel *>(QStringLiteral("hourLabel"))) {
            hours << label->text();
            QCOMPARE(label->width(), 45);
            QCOMPARE(label->height(), 60);
        }
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours.first(), QStringLiteral("00:00"));
        QCOMPARE(hours.at(9), QStringLiteral("09:00"));
        AllDayCell *today = env.view()->allDayCells().at(kWednesday);
        QCOMPARE(today->dayLabel()->text(), QStringLiteral("周三 16"));
        QVERIFY(today->isToday());
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(env.view()->allDayCells().at(i)->isToday(), i == kWednesday);
            QCOMPARE(env.column(i)->isToday(), i == kWednesday);
        }
        // Painted: the accent in today's label, the text colour in the others.
        const auto inks = [](QWidget *label) {
            QSet<QRgb> colours;
            const QImage image = label->grab().toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    colours.insert(image.pixel(x, y) & 0xFFFFFF);
                }
            }
            return colours;
        };
        QVERIFY(inks(today->dayLabel()).contains(ThemeColors::current().accent.rgb() & 0xFFFFFF));
        // Monday's label must not contain the accent colour, so the test catches an accent painted
        // on every day.
        QVERIFY(!inks(env.view()->allDayCells().at(0)->dayLabel()).contains(ThemeColors::current().accent.rgb() & 0xFFFFFF));
    }

    // --- Drop routing ---

    void dropRoutingAgainstTheRealFrames_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("expectedAllDay");

        const int week = int(CalendarState::Mode::Week);
        const int day = int(CalendarState::Mode::Day);
        const QByteArray shanghai = "Asia/Shanghai";
        const QString now = QStringLiteral("2026-12-16T10:30:00+08:00");
        // Each row says where in the window the point lies. An empty expectation means no drop
        // target, and the allDay column is then unused.
        QTest::newRow("all-day cell of Wednesday") << shanghai << now << week << "cell" << kWednesday << 0 << "2026-12-16T00:00:00+08:00" << true;
        QTest::newRow("all-day cell of Sunday") << shanghai << now << week << "cell" << 6 << 0 << "2026-12-20T00:00:00+08:00" << true;
        QTest::newRow("label column of the all-day row") << shanghai << now << week << "allDayLabel" << 0 << 0 << "" << true;
        QTest::newRow("spacer beside the all-day row") << shanghai << now << week << "spacer" << 0 << 0 << "" << true;
        // Slot indexes count half hours from midnight: 19 is 09:30 and 20 is 10:00.
        QTest::newRow("slot 19 of Wednesday") << shanghai << now << week << "slot" << kWednesday << 19 << "2026-12-16T09:30:00+08:00" << false;
        QTest::newRow("slot 20 of Monday") << shanghai << now << week << "slot" << 0 << 20 << "2026-12-14T10:00:00+08:00" << false;
        // After the first scroll the viewport starts at 07:00, so 15 px down lies inside the 07:00
        // slot and 45 px inside the 07:30 slot.
        QTest::newRow("15 px below the viewport top") << shanghai << now << week << "viewportTop" << kWednesday << 15 << "2026-12-16T07:00:00+08:00" << false;
        QTest::newRow("45 px below the viewport top") << shanghai << now << week << "viewportTop" << kWednesday << 45 << "2026-12-16T07:30:00+08:00" << false;
        QTest::newRow("hour label column of the timeline") << shanghai << now << week << "hourLabel" << 0 << 0 << "" << true;
        QTest::newRow("timeline's scroll bar") << shanghai << now << week << "scrollBar" << 0 << 0 << "" << true;
        QTest::newRow("footer below the timeline") << shanghai << now << week << "footer" << kWednesday << 0 << "" << true;
        // Slot 47 is the last half hour of the day, 23:30.
        QTest::newRow("day mode slot") << shanghai << now << day << "slot" << 0 << 47 << "2026-12-16T23:30:00+08:00" << false;
        // 28 March 2027: Berlin's clocks go from 02:00 to 03:00.
        const QByteArray berlin = "Europe/Berlin";
        const QString spring = QStringLiteral("2027-03-28T10:00:00+02:00");
        // In the spring gap, slots 4 (02:00) and 5 (02:30) name times that do not exist. Both
        // route to 03:00 at +02:00, the same as slot 6, while slot 3 is still 01:30 at +01:00.
        QTest::newRow("Berlin spring day slot 02:00 is 03:00") << berlin << spring << day << "slot" << 0 << 4 << "2027-03-28T03:00:00+02:00" << false;
        QTest::newRow("Berlin spring day slot 02:30 is 03:00") << berlin << spring << day << "slot" << 0 << 5 << "2027-03-28T03:00:00+02:00" << false;
        QTest::newRow("Berlin spring day slot 03:00") << berlin << spring << day << "slot" << 0 << 6 << "2027-03-28T03:00:00+02:00" << false;
        QTest::newRow("Berlin spring day slot 01:30") << berlin << spring << day << "slot" << 0 << 3 << "2027-03-28T01:30:00+01:00" << false;
        // In the autumn repeat, 02:30 occurs twice; the slot takes the first of the two, still at
        // +02:00.
        QTest::newRow("Berlin autumn day slot 02:30 is the first of two")
            << berlin << QStringLiteral("2027-10-31T10:00:00+01:00") << day << "slot" << 0 << 5 << "2027-10-31T02:30:00+02:00" << false;
        // The all-day cell's date is that day's midnight, at +01:00, before the clocks change.
        QTest::newRow("Berlin spring day all-day cell") << berlin << spring << day << "cell" << 0 << 0 << "2027-03-28T00:00:00+01:00" << true;
    }

    void dropRoutingAgainstTheRealFrames()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(int, mode);
        QFETCH(QString, where);
        QFETCH(int, column);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        QFETCH(bool, expectedAllDay);

        // Zone and clock come from the row, so the Berlin rows lay out the timeline on their own
        // days.
        TimelineFixture env(makeWorkspace({}, {}), CalendarState::Mode(mode), iso(now), zone);
        TimelineView *view = env.view();
        QWidget *viewport = view->scrollArea()->viewport();
        TimelineSlot *slot = nullptr;
        QPoint point;
        if (where == QLatin1String("cell")) {
            point = env.centre(view->allDayCells().at(column));
        } else if (where == QLatin1String("allDayLabel")) {
            // The point (20, 50) in the all-day row lies left of the first cell, in the row's
            // label column.
            point = env.windowPoint(view->allDayRow(), QPoint(20, 50));
        } else if (where == QLatin1String("spacer")) {
            point = env.centre(view->allDaySpacer());
        } else if (where == QLatin1String("slot")) {
            slot = env.slot(column, offset);
            // Brought into view, as a pointer could only reach it there.
            view->scrollArea()->ensureWidgetVisible(slot, 0, 0);
            point = env.centre(slot);
        } else if (where == QLatin1String("viewportTop")) {
            // x is the column's centre, and y is measured from the viewport's top rather than from
            // a slot.
            point = QPoint(env.centre(env.column(column)).x(), env.windowPoint(viewport, QPoint(0, offset)).y());
        } else if (where == QLatin1String("hourLabel")) {
            point = env.windowPoint(viewport, QPoint(20, 100));
        } else if (where == QLatin1String("scrollBar")) {
            point = env.centre(view->scrollArea()->verticalScrollBar());
        } else if (where == QLatin1String("footer")) {
            // The point is 10 px below the viewport's bottom, off the timeline.
            point = QPoint(env.centre(env.column(column)).x(), env.windowPoint(viewport, QPoint(0, viewport->height() + 10)).y());
        }
        CalendarState &state = env.pane->state();

        // Routing uses only the frames CalendarState publishes and its visible days, not the
        // widget under the point; the slot check below compares the two.
        const auto target = CalendarDropGeometry::target(state.dropFrames(), state.visibleDays(), false, QPointF(point), env.store->calendar());

        if (expected.isEmpty()) {
            // On a hit where none is expected, the message prints the date that was hit, in
            // seconds since the reference.
            QVERIFY2(!target, qPrintable(QStringLiteral("hit %1").arg(target ? target->date.secondsSinceReference() : 0)));
            return;
        }
        QVERIFY(target);
        QCOMPARE(target->date, iso(expected));
        QCOMPARE(target->allDay, expectedAllDay);
        if (slot) {
            // The slot under the point names the same time.
            QCOMPARE(slot->date(), std::optional(iso(expected)));
            // The widget under the point is the slot itself, so frame routing and the slot's own
            // date agree.
            QCOMPARE(env.pane->childAt(point), slot);
        }
    }

    void undatedRowDraggedThroughTheWindow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("expectedAllDay");

        QTest::newRow("week: Wednesday's 09:30 slot") << int(CalendarState::Mode::Week) << "slot"
                                                      << "2026-12-16T09:30:00+08:00" << false;
        QTest::newRow("week: Thursday's all-day cell") << int(CalendarState::Mode::Week) << "cell"
                                                       << "2026-12-17T00:00:00+08:00" << true;
        QTest::newRow("month: second cell of the third row") << int(CalendarState::Mode::Month) << "month"
                                                             << "2026-12-15T00:00:00+08:00" << true;
        QTest::newRow("month: weekday header") << int(CalendarState::Mode::Month) << "header"
                                               << "" << true;
        QTest::newRow("week: the footer") << int(CalendarState::Mode::Week) << "footer"
                                          << "" << true;
    }

    void undatedRowDraggedThroughTheWindow()
    {
        QFETCH(int, mode);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        QFETCH(bool, expectedAllDay);
        // The data directory variable is set, though empty, so the drag writes its pending line
        // for m_info to catch.
        qputenv("VELMO_DATA_DIR", QByteArray());

        TimelineFixture env(makeWorkspace({}, { makeTask(QStringLiteral("U"), QStringLiteral("整理笔记")) }), CalendarState::Mode(mode));
        const Workspace before = env.store->data();
        QCOMPARE(env.pane->sideColumn()->unscheduledRows().size(), 1);
        auto *row = qobject_cast<UnscheduledRow *>(env.pane->sideColumn()->unscheduledRows().first());
        QVERIFY(row);
        QPoint to;
        if (where == QLatin1String("slot")) {
            to = env.centre(env.slot(kWednesday, 19));
        } else if (where == QLatin1String("cell")) {
            to = env.centre(env.view()->allDayCells().at(kThursday));
        } else if (where == QLatin1String("month")) {
            // Month cells run from Monday of the first row shown, so index 15 is the third row's
            // second cell.
            to = env.centre(env.pane->monthView()->cells().at(15));
        } else if (where == QLatin1String("header")) {
            // The point (200, 12) lies in the weekday header strip at the top of the month view,
            // which takes no drop.
            to = env.windowPoint(env.pane->monthView(), QPoint(200, 12));
        } else {
            // The footer is found by object name, and (400, 15) lies inside it.
            to = env.windowPoint(env.pane->findChild<QWidget *>(QStringLiteral("calendarFooter")), QPoint(400, 15));
        }
        const QPoint from = env.centre(row);

        QTest::mousePress(env.window(), Qt::LeftButton, {}, from);
        // A 3 px move is too short to start moving the row, so a press with a small shake still
        // counts as a click.
        QTest::mouseMove(env.window(), from + QPoint(3, 3));
        QVERIFY(!row->isMoving());
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(env.window(), from + (to - from) * step / 4);
        }
        // The four steps carry the pointer past the start distance, so the row is moving before
        // release.
        QVERIFY(row->isMoving());
        QTest::mouseRelease(env.window(), Qt::LeftButton, {}, to);
        QVERIFY(!row->isMoving());

        // The pending line comes first, with the point and the frames of the shown body.
        QCOMPARE(m_info->lines().size(), 1);
        const QString line = m_info->lines().first();
        // The line begins with the release point in window coordinates, followed by the frames.
        QVERIFY2(line.startsWith(QStringLiteral("[QA] pending drop point=(%1,%2) frames={").arg(to.x()).arg(to.y())), qPrintable(line));
        // The line holds the month frame in month mode and the timeline frame otherwise, matching
        // the body that was shown.
        QCOMPARE(line.contains(QStringLiteral("month=(")), mode == int(CalendarState::Mode::Month));
        QCOMPARE(line.contains(QStringLiteral("timeline=(")), mode != int(CalendarState::Mode::Month));
        if (expected.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(env.store->data(), before);
        } else {
            QTRY_COMPARE(env.task(QStringLiteral("U")).start, std::optional(iso(expected)));
            QCOMPARE(env.task(QStringLiteral("U")).allDay, expectedAllDay);
            // An undated task placed at a slot gets the one-hour default.
            if (!expectedAllDay) {
                QCOMPARE(env.task(QStringLiteral("U")).end, std::optional(iso(expected).addingSeconds(3600)));
            }
        }
        // A drag is never a click.
        QCOMPARE(env.store->selection(), QString());
    }

    void undatedRowClickSelectsAndEscapeCancelsItsDrag()
    {
        TimelineFixture env(makeWorkspace({}, { makeTask(QStringLiteral("U"), QStringLiteral("整理笔记")) }));
        auto *row = qobject_cast<UnscheduledRow *>(env.pane->sideColumn()->unscheduledRows().first());
        const QPoint from = env.centre(row);
        const QPoint to = env.centre(env.slot(kWednesday, 19));
        QTest::mousePress(env.window(), Qt::LeftButton, {}, from);
        // A single jump to the slot is far enough to start the move.
        QTest::mouseMove(env.window(), to);
        QVERIFY(row->isMoving());
        // Escape ends the move before release, so the later release drops nothing and selects
        // nothing.
        QTest::keyClick(env.window(), Qt::Key_Escape);
        QVERIFY(!row->isMoving());
        QTest::mouseRelease(env.window(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        QVERIFY(!env.task(QStringLiteral("U")).start);
        QCOMPARE(env.store->selection(), QString());
        // No data directory variable: no log line.
        QVERIFY(m_info->lines().isEmpty());

        // A press and release in place is a click, and it selects the row's task.
        QTest::mouseClick(env.window(), Qt::LeftButton, {}, from);
        QTRY_COMPARE(env.store->selection(), QStringLiteral("U"));
    }

    void timelineCardDragged_data()
    {
        QTest::addColumn<double>("columns");
        QTest::addColumn<double>("pixelsDown");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("expected");

        // Columns are fractions of a column's width, and pixels are minutes. The result snaps to
        // half hours: 60 px down is two slots, 14 px rounds back to 09:00, and 15 px rounds up to
        // 09:30.
        QTest::newRow("one day and two slots") << 1.0 << 60.0 << false << "2026-12-17T10:00:00+08:00";
        QTest::newRow("14 px down keeps the start") << 0.0 << 14.0 << false << "2026-12-16T09:00:00+08:00";
        QTest::newRow("15 px down is half an hour later") << 0.0 << 15.0 << false << "2026-12-16T09:30:00+08:00";
        // Half a column to the right is enough to reach the next day.
        QTest::newRow("half a column right is a day later") << 0.5 << 0.0 << false << "2026-12-17T09:00:00+08:00";
        QTest::newRow("back one day and up one hour") << -1.0 << -60.0 << false << "2026-12-15T08:00:00+08:00";
        // A completed task is neither moved nor given a new updatedAt.
        QTest::newRow("a completed task stays") << 1.0 << 60.0 << true << "2026-12-16T09:00:00+08:00";
    }

    void timelineCardDragged()
    {
        QFETCH(double, columns);
        QFETCH(double, pixelsDown);
        QFETCH(bool, completed);
        QFETCH(QString, expected);

        TaskItem task = timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00"));
        if (completed) {
            task.completedAt = kNow;
        }
        TimelineFixture env(makeWorkspace({}, { task }));
        // Including completed tasks gives the completed row a card to drag.
        env.pane->state().setIncludeCompleted(true);
        env.pane->refreshNow();
        const Instant updatedBefore = env.task(QStringLiteral("T")).updatedAt;
        TimelineColumn *column = env.column(kWednesday);
        QCOMPARE(column->cards().size(), 1);
        EventCard *card = column->cards().first();
        // Presses 10 px below the card's top, at mid-width, inside the card.
        const QPoint from = env.windowPoint(card, QPoint(card->width() / 2, 10));
        // QPointF::toPoint rounds to whole pixels, so half a column's width lands on a pixel.
        const QPoint to = from + QPointF(columns * column->width(), pixelsDown).toPoint();

        QTest::mousePress(env.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(env.window(), from + (to - from) * step / 4);
        }
        if (from != to) {
            QVERIFY(card->isDragging());
            QVERIFY(env.view()->dragPreview() && env.view()->dragPreview()->isVisible());
            // The card left behind is an empty place, its completion button included.
            QVERIFY(!card->completionButton() || !card->completionButton()->isVisible());
        }
        QTest::mouseRelease(env.window(), Qt::LeftButton, {}, to);
        // Release removes the drag preview in every row, whether or not the task moved.
        QVERIFY(!env.view()->dragPreview());

        if (completed) {
            QCoreApplication::processEvents();
            QCOMPARE(env.task(QStringLiteral("T")).updatedAt, updatedBefore);
        } else {
            // Also a drag that rounds to no shift records an edit.
            QTRY_VERIFY(env.task(QStringLiteral("T")).updatedAt != updatedBefore);
        }
        // The hour-long length is kept, so end is always start plus 3600 seconds.
        QCOMPARE(env.task(QStringLiteral("T")).start, std::optional(iso(expected)));
        QCOMPARE(env.task(QStringLiteral("T")).end, std::optional(iso(expected).addingSeconds(3600)));
        QVERIFY(!env.task(QStringLiteral("T")).allDay);
        // Selection stays empty, because a drag is not a click.
        QCOMPARE(env.store->selection(), QString());
    }

    void escapeCancelsATimelineDrag()
    {
        TimelineFixture env(
            makeWorkspace({}, { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")) }));
        const Workspace before = env.store->data();
        EventCard *card = env.column(kWednesday)->cards().first();
        const QPoint from = env.centre(card);
        QTest::mousePress(env.window(), Qt::LeftButton, {}, from);
        // One jump of 200 × 90 px starts the drag.
        QTest::mouseMove(env.window(), from + QPoint(200, 90));
        QVERIFY(card->isDragging());
        QTest::keyClick(env.window(), Qt::Key_Escape);
        QVERIFY(!env.view()->dragPreview());
        QTest::mouseRelease(env.window(), Qt::LeftButton, {}, from + QPoint(200, 90));
        QCoreApplication::processEvents();
        // After Escape, the release must leave the whole workspace unchanged.
        QCOMPARE(env.store->data(), before);
    }

    void headerEventDragged_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("expectedAllDay");

        QTest::newRow("onto Thursday's 10:00 slot") << "slot"
                                                    << "2026-12-17T10:00:00+08:00" << false;
        QTest::newRow("onto Friday's all-day cell") << "cell"
                                                    << "2026-12-18T00:00:00+08:00" << true;
        QTest::newRow("onto the hour labels") << "labels"
                                              << "" << true;
    }

    void headerEventDragged()
    {
        QFETCH(QString, where);
        QFETCH(QString, expected);
        QFETCH(bool, expectedAllDay);
        qputenv("VELMO_DATA_DIR", QByteArray());

        TimelineFixture env(makeWorkspace({}, { allDay(QStringLiteral("A"), QStringLiteral("2026-12-16T00:00:00+08:00")) }));
        const Workspace before = env.store->data();
        AllDayCell *cell = env.view()->allDayCells().at(kWednesday);
        QCOMPARE(cell->headerEvents().size(), 1);
        EventCard *card = cell->headerEvents().first();
        const QPoint from = env.centre(card);
        QPoint to;
        if (where == QLatin1String("slot")) {
            // Slot 20 on Thursday is 10:00; all-day cell 4 is Friday.
            to = env.centre(env.slot(kThursday, 20));
        } else if (where == QLatin1String("cell")) {
            to = env.centre(env.view()->allDayCells().at(4));
        } else {
            // The point (20, 200) in the viewport lies in the hour label column, which takes no
            // drop.
            to = env.windowPoint(env.view()->scrollArea()->viewport(), QPoint(20, 200));
        }

        QTest::mousePress(env.window(), Qt::LeftButton, {}, from);
        // A move halfway to the target is enough to start the drag.
        QTest::mouseMove(env.window(), from + (to - from) / 2);
        QVERIFY(card->isDragging());
        // The header card fades while dragged, and the check after release shows it gets full
        // opacity back.
        QCOMPARE(card->opacity(), AllDayCell::kDraggedOpacity);
        QTest::mouseMove(env.window(), to);
        QTest::mouseRelease(env.window(), Qt::LeftButton, {}, to);
        QCOMPARE(card->opacity(), 1.0);
        // Only an undated row's drag writes the pending line.
        QVERIFY(m_info->lines().isEmpty());

        if (expected.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(env.store->data(), before);
            return;
        }
        QTRY_COMPARE(env.task(QStringLiteral("A")).start, std::optional(iso(expected)));
        QCOMPARE(env.task(QStringLiteral("A")).allDay, expectedAllDay);
        // Refreshing rebuilds the view from the store before the cards are counted.
        env.pane->refreshNow();
        // An event moved to a slot leaves the all-day row.
        QCOMPARE(env.view()->allDayCells().at(kWednesday)->headerEvents().size(), 0);
        // A timed move puts one card in Thursday's column; an all-day move to Friday leaves
        // Thursday's column empty.
        QCOMPARE(env.column(kThursday)->cards().size(), expectedAllDay ? 0 : 1);
    }

    void textDrops_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("expectedAllDay");

        // The dropped text is a task id, and the row names which task to check afterwards.
        QTest::newRow("undated task on Thursday's 10:00 slot") << "slot"
                                                               << "U"
                                                               << "U"
                                                               << "2026-12-17T10:00:00+08:00" << false;
        // An all-day task dropped on a slot becomes timed at the slot.
        QTest::newRow("all-day deadline on a slot becomes timed") << "slot"
                                                                  << "D"
                                                                  << "D"
                                                                  << "2026-12-17T10:00:00+08:00" << false;
        QTest::newRow("timed task on Thursday's all-day cell") << "cell"
                                                               << "T"
                                                               << "T"
                                                               << "2026-12-17T00:00:00+08:00" << true;
        // A trashed task's id is accepted, but the task keeps its all-day date.
        QTest::newRow("trashed task on a slot stays") << "slot"
                                                      << "X"
                                                      << "X"
                                                      << "2026-12-16T00:00:00+08:00" << true;
        QTest::newRow("trashed task on a cell stays") << "cell"
                                                      << "X"
                                                      << "X"
                                                      << "2026-12-16T00:00:00+08:00" << true;
        // A completed task keeps its 08:00 due time.
        QTest::newRow("completed task stays") << "slot"
                                              << "C"
                                              << "C"
                                              << "2026-12-16T08:00:00+08:00" << false;
        // Text with a trailing newline matches no id, so T stays where it was and the store is
        // unchanged.
        QTest::newRow("text from another application") << "slot"
                                                       << "T\n"
                                                       << "T"
                                                       << "2026-12-16T09:00:00+08:00" << false;
    }

    void textDrops()
    {
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(QString, task);
        QFETCH(QString, expected);
        QFETCH(bool, expectedAllDay);

        // X is an all-day task moved to the trash, and C is a completed task due at 08:00 with no
        // end.
        TaskItem trashed = allDay(QStringLiteral("X"), QStringLiteral("2026-12-16T00:00:00+08:00"));
        trashed.deletedAt = kNow;
        TaskItem completed = timed(QStringLiteral("C"), QStringLiteral("2026-12-16T08:00:00+08:00"), QString());
        completed.completedAt = kNow;
        TimelineFixture env(
            makeWorkspace({},
                          { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")),
                            allDay(QStringLiteral("D"), QStringLiteral("2026-12-16T00:00:00+08:00")), makeTask(QStringLiteral("U")), trashed, completed }));
        const Workspace before = env.store->data();
        // The receiver is Thursday's 10:00 slot or Thursday's all-day cell. Events go straight to
        // it, bypassing the window's hit test.
        QWidget *receiver = target == QLatin1String("slot") ? static_cast<QWidget *>(env.slot(kThursday, 20)) : env.view()->allDayCells().at(kThursday);

        QMimeData mime;
        mime.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &enter);
        // Enter and drop are both accepted for any text, even when the task then stays as it was.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &drop);
        QVERIFY(drop.isAccepted());
        QCoreApplication::processEvents();

        QCOMPARE(env.task(task).start, std::optional(iso(expected)));
        QCOMPARE(env.task(task).allDay, expectedAllDay);
        // When nothing should change, the whole store is compared, not just the one task's fields.
        if (task == QLatin1String("X") || task == QLatin1String("C") || text != task) {
            QCOMPARE(env.store->data(), before);
        }
    }

    void imageDropsAreRefused()
    {
        TimelineFixture env(makeWorkspace({}, {}));
        QMimeData mime;
        // Image data with no text: both a slot and an all-day cell refuse the enter.
        mime.setData(QStringLiteral("image/png"), QByteArray("x"));
        for (QWidget *receiver : { static_cast<QWidget *>(env.slot(0, 0)), static_cast<QWidget *>(env.view()->allDayCells().first()) }) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &enter);
            QVERIFY(!enter.isAccepted());
        }
    }

    void hostileTextDropWritesOneEscapedLine()
    {
        // A non-empty data directory also turns on the drop's log line.
        qputenv("VELMO_DATA_DIR", QByteArrayLiteral("/tmp/velmo"));
        TimelineFixture env(
            makeWorkspace({}, { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")) }));
        const Workspace before = env.store->data();
        // The text starts with a valid id and a newline. Then come a forged log prefix, a carriage
        // return, an escape sequence and a backslash, 25 characters in all, followed by 300 x.
        const QString hostile = QStringLiteral("T\n[QA] drop FORGED\r\x1b[31m\\") + QString(300, QLatin1Char('x'));
        QMimeData mime;
        mime.setText(hostile);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(env.slot(kThursday, 20), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(env.slot(kThursday, 20), &drop);
        QVERIFY(drop.isAccepted());
        QCoreApplication::processEvents();

        // Exactly one line is logged, so the embedded newline did not split the text into a forged
        // second line.
        QCOMPARE(m_info->lines().size(), 1);
        const QString line = m_info->lines().first();
        QVERIFY(!line.contains(QLatin1Char('\n')));
        QVERIFY(!line.contains(QLatin1Char('\r')));
        QVERIFY(!line.contains(QChar(0x1b)));
        // 200 characters of the text (the 25 before the x and 175 x), escaped, then "…".
        QCOMPARE(line, QStringLiteral("[QA] drop T\\n[QA] drop FORGED\\r\\u{1b}[31m\\\\") + QString(175, QLatin1Char('x')) + QStringLiteral("…"));
        // The whole text is not a task id, so no task moves.
        QCOMPARE(env.store->data(), before);
    }

    // --- Create ---

    void doubleClickOnASlotAndOnAnAllDayCellCreates()
    {
        SheetRecorder sheets;
        TimelineFixture env(makeWorkspace({}, {}), CalendarState::Mode::Week, kNow, "Asia/Shanghai", sheets.views());
        CalendarState &state = env.pane->state();
        // Double-clicking Wednesday's slot 19 opens the sheet with a timed draft at 09:30.
        QTest::mouseDClick(env.window(), Qt::LeftButton, {}, env.centre(env.slot(kWednesday, 19)));
        QTRY_COMPARE(sheets.opened, 1);
        QCOMPARE(sheets.day, iso(QStringLiteral("2026-12-16T09:30:00+08:00")));
        QVERIFY(state.draftTimed());
        sheets.close();

        // The point (40, 80) lies inside Thursday's all-day cell, whose draft is that day's
        // midnight and not timed.
        QTest::mouseDClick(env.window(), Qt::LeftButton, {}, env.windowPoint(env.view()->allDayCells().at(kThursday), QPoint(40, 80)));
        QTRY_COMPARE(sheets.opened, 2);
        QCOMPARE(sheets.day, iso(QStringLiteral("2026-12-17T00:00:00+08:00")));
        QVERIFY(!state.draftTimed());
        sheets.close();

        // A single click creates nothing.
        QTest::mouseClick(env.window(), Qt::LeftButton, {}, env.centre(env.slot(kWednesday, 21)));
        QCoreApplication::processEvents();
        QCOMPARE(sheets.opened, 2);
    }

    // --- Now line ---

    void nowLineFollowsTheFixedClock()
    {
        TimelineFixture env(makeWorkspace({}, {}));
        TimelineColumn *today = env.column(kWednesday);
        QVERIFY(today->nowLine()->isVisible());
        // At 10:30 the line sits at y = 630 (one pixel per minute from midnight), is 1 px tall and
        // spans the column.
        QCOMPARE(today->nowLine()->geometry(), QRect(0, 10 * 60 + 30, today->width(), 1));
        QCOMPARE(today->nowLine()->accessibleName(), QStringLiteral("当前时间 10:30"));
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(env.column(i)->nowLine()->isVisible(), i == kWednesday);
        }
        // Advancing the clock by 420 moves the line down 7 px, to 10:37. updateNowLine is called
        // directly, and the line is read right after.
        env.fixture.clock.advance(7 * 60);
        today->updateNowLine();
        QCOMPARE(today->nowLine()->y(), 10 * 60 + 37);
        // Drawn above the cards.
        QCOMPARE(today->children().last(), today->nowLine());
    }

    // --- Accessibility ---

    void paintedContentIsReadableAndSlotsAct()
    {
        SheetRecorder sheets;
        TimelineFixture env(
            makeWorkspace({},
                          { timed(QStringLiteral("T"), QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")),
                            allDay(QStringLiteral("A"), QStringLiteral("2026-12-16T00:00:00+08:00")) }),
            CalendarState::Mode::Week, kNow, "Asia/Shanghai", sheets.views());
        EventCard *card = env.column(kWednesday)->cards().first();
        // The card's accessible name is the task's title, and its description is the time range.
        QCOMPARE(Accessibility::interfaceOf(card)->text(QAccessible::Name), QStringLiteral("T"));
        QCOMPARE(Accessibility::interfaceOf(card)->text(QAccessible::Description), QStringLiteral("09:00 – 10:00"));
        EventCard *header = env.view()->allDayCells().at(kWednesday)->headerEvents().first();
        QCOMPARE(Accessibility::interfaceOf(header)->text(QAccessible::Name), QStringLiteral("A"));
        // A header card's description marks it as all-day instead of giving a time.
        QCOMPARE(Accessibility::interfaceOf(header)->text(QAccessible::Description), QStringLiteral("全天"));

        TimelineSlot *slot = env.slot(kThursday, 19);
        QAccessibleInterface *slotInterface = Accessibility::interfaceOf(slot);
        QCOMPARE(slotInterface->role(), QAccessible::Button);
        // A slot is named by its date and half-hour start, so a screen reader can tell slots
        // apart.
        QCOMPARE(slotInterface->text(QAccessible::Name), QStringLiteral("12月17日 09:30"));
        QVERIFY(slotInterface->actionInterface());
        // Pressing the slot through its action interface opens a timed draft at the slot's time,
        // just as a double-click does.
        slotInterface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(sheets.opened, 1);
        QCOMPARE(sheets.day, iso(QStringLiteral("2026-12-17T09:30:00+08:00")));
        QVERIFY(env.pane->state().draftTimed());
        sheets.close();

        AllDayCell *cell = env.view()->allDayCells().at(kWednesday);
        // The cell's name gives the day's date, its weekday and that it is today; its description
        // counts the day's all-day tasks.
        QCOMPARE(Accessibility::interfaceOf(cell)->text(QAccessible::Name), QStringLiteral("全天 12月16日 星期三，今天"));
        QCOMPARE(Accessibility::interfaceOf(cell)->text(QAccessible::Description), QStringLiteral("1 项全天任务"));
        // Pressing the cell opens an untimed draft at that day's midnight.
        Accessibility::interfaceOf(cell)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(sheets.opened, 2);
        QVERIFY(!env.pane->state().draftTimed());
        QCOMPARE(sheets.day, iso(QStringLiteral("2026-12-16T00:00:00+08:00")));
        sheets.close();
    }

private:
    // Holds the info lines for the current test; it is recreated in init and dropped in cleanup.
    std::optional<InfoLines> m_info;
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(TimelineViewTest)
#include "timelineviewtest.moc"
