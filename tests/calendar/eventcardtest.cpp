/*
 * Tests the calendar's event card, from its static colour and time-text helpers to the widget's
 * completion button, tooltip and accessibility, and finally its context menu. Tests that need data
 * open a sample workspace in a StoreFixture pinned to kNow and wrap that store in a CalendarState
 * with the fixture's clock. The menu and accessibility tests also check that store changes arrive
 * through the event loop rather than during the handler, so they wait with QTRY macros.
 */
#include "calendar/eventcard.h"

#include "builders.h"
#include "calendar/calendarstate.h"
#include "dates.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include "data/store/store.h"
#include "shell/symbolbutton.h"
#include "shell/viewcolors.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QTest>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;
using Dates::iso;

namespace {

// Fixed clock instant shared by every fixture, so completion stamps and "today" are the same on
// each run.
const Instant kNow = iso(QStringLiteral("2026-12-16T10:30:00+08:00"));

// Builds an occurrence whose start and end may differ from the task's stored times, so tests can
// show the card reads the occurrence rather than the task.
TaskOccurrence occurrenceOf(const TaskItem &task, const QString &start, const QString &end)
{
    return TaskOccurrence { task, iso(start), iso(end) };
}

} // namespace

class EventCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The "blue" folder and the "odd" folder, whose colour string is Purple, both expect the
    // accent, while an id missing from the workspace expects gray.
    void cardColourIsTheFoldersOrTheAccent_data()
    {
        QTest::addColumn<QString>("folderID");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("no folder is the accent") << QString() << accentBlue();
        QTest::newRow("green folder") << QStringLiteral("green") << folderColor(QStringLiteral("green"));
        QTest::newRow("blue folder is the accent") << QStringLiteral("blue") << accentBlue();
        QTest::newRow("colour outside the palette is the accent") << QStringLiteral("odd") << accentBlue();
        QTest::newRow("vanished folder is gray") << QStringLiteral("gone") << folderColor(QStringLiteral("gray"));
    }

    void cardColourIsTheFoldersOrTheAccent()
    {
        QFETCH(QString, folderID);
        QFETCH(QColor, expected);

        StoreFixture fixture(kNow);
        // Three folders and no tasks: the task below is never added, so the colour comes only from
        // looking up its folder id in the store.
        Store &store = SampleWorkspace::open(fixture,
                                             makeWorkspace({ makeFolder(QStringLiteral("green"), QStringLiteral("绿"), QStringLiteral("green")),
                                                             makeFolder(QStringLiteral("blue"), QStringLiteral("蓝"), QStringLiteral("blue")),
                                                             makeFolder(QStringLiteral("odd"), QStringLiteral("怪"), QStringLiteral("Purple")) },
                                                           {}));
        TaskItem task = makeTask(QStringLiteral("T"));
        // The empty row leaves folderID as makeTask built it.
        if (!folderID.isEmpty()) {
            task.folderID = folderID;
        }
        QCOMPARE(EventCard::color(store, task), expected);
    }

    void timeTextShowsTheOccurrencesOwnTimes_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("hasEnd");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");

        // All-day shows a fixed label, a timed task without an end shows a due prefix with its
        // start, and a range shows the occurrence's start and end.
        QTest::newRow("all-day") << true << true << QStringLiteral("2026-12-16T00:00:00+08:00") << QStringLiteral("2026-12-17T00:00:00+08:00")
                                 << QStringLiteral("全天");
        QTest::newRow("timed due date") << false << false << QStringLiteral("2026-12-16T09:05:00+08:00") << QStringLiteral("2026-12-16T09:20:00+08:00")
                                        << QStringLiteral("需完成 09:05");
        QTest::newRow("short range shows the occurrence's end")
            << false << true << QStringLiteral("2026-12-16T14:00:00+08:00") << QStringLiteral("2026-12-16T14:15:00+08:00") << QStringLiteral("14:00 – 14:15");
    }

    void timeTextShowsTheOccurrencesOwnTimes()
    {
        QFETCH(bool, allDay);
        QFETCH(bool, hasEnd);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);

        TaskItem task = makeTask(QStringLiteral("T"));
        task.allDay = allDay;
        task.start = iso(start);
        if (hasEnd) {
            // The stored end differs from the occurrence's: the card shows the occurrence.
            task.end = iso(start).addingSeconds(60);
        }
        // The Asia/Shanghai calendar matches the +08:00 offsets, so the expected wall-clock times
        // read straight from the ISO strings.
        QCOMPARE(EventCard::timeText(occurrenceOf(task, start, end), Dates::calendar("Asia/Shanghai")), expected);
    }

    // Compact cards have no completion button, so their symbol column is empty and never checked.
    void formsAndAccessibleText_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("symbol");

        QTest::newRow("compact") << true << false << QString();
        QTest::newRow("full, open") << false << false << QStringLiteral("circle");
        QTest::newRow("full, completed") << false << true << QStringLiteral("checkmark.circle.fill");
    }

    void formsAndAccessibleText()
    {
        QFETCH(bool, compact);
        QFETCH(bool, completed);
        QFETCH(QString, symbol);

        StoreFixture fixture(kNow);
        TaskItem task = makeTask(QStringLiteral("T"), QStringLiteral("周报"));
        task.allDay = false;
        task.start = iso(QStringLiteral("2026-12-16T09:00:00+08:00"));
        task.end = iso(QStringLiteral("2026-12-16T10:00:00+08:00"));
        if (completed) {
            task.completedAt = kNow;
        }
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { task }));
        CalendarState state(store, fixture.clock);
        EventCard card(state, occurrenceOf(task, QStringLiteral("2026-12-16T09:00:00+08:00"), QStringLiteral("2026-12-16T10:00:00+08:00")), compact, true);
        // The completion button exists exactly when the card is not compact; it is null for
        // compact cards, hence the guard before using it.
        QCOMPARE(card.completionButton() != nullptr, !compact);
        if (!compact) {
            QCOMPARE(card.completionButton()->symbol(), symbol);
            QCOMPARE(card.completionButton()->toolTip(), QStringLiteral("完成任务"));
        }
        // The tooltip carries the title and a dated range, while the accessible description below
        // has only the times.
        QCOMPARE(card.toolTip(), QStringLiteral("周报\n12月16日 09:00 – 10:00"));

        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&card);
        QVERIFY(interface);
        QCOMPARE(interface->role(), QAccessible::Button);
        QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("周报"));
        QCOMPARE(interface->text(QAccessible::Description), QStringLiteral("09:00 – 10:00"));
        // Pressing it as a screen reader does selects the task, as a click does.
        interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // QTRY polls the event loop until the selection arrives, so the selection need not be set
        // before doAction returns.
        QTRY_COMPARE(store.selection(), QStringLiteral("T"));
    }

    void menuFollowsTheCompletionState_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("label");

        QTest::newRow("open task completes") << false << QStringLiteral("完成任务");
        QTest::newRow("completed task reopens") << true << QStringLiteral("重新打开");
    }

    void menuFollowsTheCompletionState()
    {
        QFETCH(bool, completed);
        QFETCH(QString, label);

        StoreFixture fixture(kNow);
        TaskItem task = makeTask(QStringLiteral("T"));
        if (completed) {
            task.completedAt = kNow;
        }
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { task }));
        CalendarState state(store, fixture.clock);
        QWidget parent;
        // The menu is parented to a local widget and deleted explicitly at the end of the test.
        QMenu *menu = EventCard::buildMenu(state, task, &parent);
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts.append(action->text());
        }
        // Order is view, complete-or-reopen, trash; the triggers below pick actions by index 1 and
        // 2, so this order must hold.
        QCOMPARE(texts, (QStringList { QStringLiteral("查看任务"), label, QStringLiteral("移到垃圾桶") }));
        menu->actions().at(1)->trigger();
        // The store is called from the event loop, after the menu's handler returned.
        QCOMPARE(store.data().task(QStringLiteral("T"))->isCompleted(), completed);
        // Waits for the queued store call to flip completion.
        QTRY_COMPARE(store.data().task(QStringLiteral("T"))->isCompleted(), !completed);
        menu->actions().at(2)->trigger();
        // Trashing is checked after the toggle, on the same task.
        QTRY_VERIFY(store.data().task(QStringLiteral("T"))->isTrashed());
        delete menu;
    }
};

// QTEST_MAIN creates the application object the widgets and accessibility queries require.
QTEST_MAIN(EventCardTest)
#include "eventcardtest.moc"
