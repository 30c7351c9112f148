/*
 * Unit tests for TaskDragState, which tracks a task row being dragged. beginDrag fixes the source
 * and the sibling rows it may land on, and later calls only move the pointer. setFrames supplies
 * row rectangles in window coordinates, from which the target row and the before/after side are
 * recomputed. With a scroll area attached, the pointer must lie in the viewport to target
 * anything, and a timer scrolls the list while the pointer rests within 44 px of an edge. An
 * Escape filter exists only during a drag, cancels it and takes the key; resetDrag ends the
 * gesture and clears the cancellation.
 */
#include "tasks/taskdragstate.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "tasks/taskdetail.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Builders::makeTask;

namespace {

using Frames = QHash<QString, QRectF>;

// A missing parentID makes the task top-level; drop targets are chosen among peers sharing the
// source's parent, so this is the only field the tests vary.
TaskItem task(const QString &id, const std::optional<QString> &parentID = std::nullopt)
{
    TaskItem item = makeTask(id);
    item.parentID = parentID;
    return item;
}

// Three rows of one section ("A", "B", "C") and one of another ("X"), 44 px high, in window
// coordinates.
Frames rowFrames()
{
    return Frames {
        { QStringLiteral("A"), QRectF(0, 100, 400, 44) },
        { QStringLiteral("B"), QRectF(0, 144, 400, 44) },
        { QStringLiteral("C"), QRectF(0, 188, 400, 44) },
        { QStringLiteral("X"), QRectF(0, 232, 400, 44) },
    };
}

// All three peers are top-level, so dragging one allows the other two; X is absent here, which is
// why its frame never becomes a target.
QList<TaskItem> sectionPeers()
{
    return { task(QStringLiteral("A")), task(QStringLiteral("B")), task(QStringLiteral("C")) };
}

// A scrolled list stand-in: a 300 px high viewport at window y 50 over 3000 px of content.
struct ScrollWindow
{
    // The top margin of 50 places the viewport at window y 50, and a scroll value of 100 leaves
    // room to scroll both up to 0 and down, so the auto-scroll tests can see movement either way.
    ScrollWindow()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 50, 0, 0);
        area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setFixedSize(300, 3000);
        area->setWidget(content);
        layout->addWidget(area);
        window.resize(320, 350);
        window.show();
        area->verticalScrollBar()->setValue(100);
    }

    // A window point `fromTop` below the viewport's top edge.
    [[nodiscard]] QPointF belowTop(double fromTop) const { return QPointF(100, 50 + fromTop); }
    // Live viewport height, so distances from the bottom edge are measured rather than assumed.
    [[nodiscard]] int height() const { return area->viewport()->height(); }

    QWidget window;
    QScrollArea *area = nullptr;
};

} // namespace

class TaskDragStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the peers, the dragged ID and the IDs expected to accept a drop: peers whose
    // parent equals the source's after Unicode normalisation, minus the source itself. A source
    // absent from the peers is treated as having no parent.
    void onlySiblingsInTheSameSectionAreDropTargets_data()
    {
        QTest::addColumn<QList<TaskItem>>("peers");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSet<QString>>("allowed");

        const QString p = QStringLiteral("P");
        QTest::newRow("top-level peers, source left out")
            << sectionPeers() << QStringLiteral("A") << QSet<QString> { QStringLiteral("B"), QStringLiteral("C") };
        QTest::newRow("only siblings of the same parent") << QList<TaskItem> { task(QStringLiteral("S1"), p), task(QStringLiteral("S2"), p),
                                                                               task(QStringLiteral("T"), QStringLiteral("Q")), task(QStringLiteral("N")) }
                                                          << QStringLiteral("S1") << QSet<QString> { QStringLiteral("S2") };
        QTest::newRow("top-level source beside listed sub-tasks")
            << QList<TaskItem> { task(QStringLiteral("A")), task(QStringLiteral("S1"), p), task(QStringLiteral("B")) } << QStringLiteral("A")
            << QSet<QString> { QStringLiteral("B") };
        // "é" precomposed and decomposed name the same parent.
        QTest::newRow("parents compared canonically") << QList<TaskItem> { task(QStringLiteral("S1"), QStringLiteral("\u00e9")),
                                                                           task(QStringLiteral("S2"), QStringLiteral("e\u0301")) }
                                                      << QStringLiteral("S1") << QSet<QString> { QStringLiteral("S2") };
        QTest::newRow("source not among the peers counts as top-level")
            << QList<TaskItem> { task(QStringLiteral("A")), task(QStringLiteral("S1"), p) } << QStringLiteral("Z") << QSet<QString> { QStringLiteral("A") };
        QTest::newRow("alone in its section") << QList<TaskItem> { task(QStringLiteral("A")) } << QStringLiteral("A") << QSet<QString>();
    }

    // sourceIDChanged must have fired once only, for the first beginDrag, since the second call
    // with another ID and peer list changes nothing but the location.
    void onlySiblingsInTheSameSectionAreDropTargets()
    {
        QFETCH(QList<TaskItem>, peers);
        QFETCH(QString, source);
        QFETCH(QSet<QString>, allowed);
        TaskDragState state;
        QSignalSpy sourceChanged(&state, &TaskDragState::sourceIDChanged);

        state.beginDrag(source, peers, QPointF(10, 10));
        QCOMPARE(state.sourceID(), source);
        QCOMPARE(state.allowedIDs(), allowed);

        // Later changes of the same drag move the pointer only.
        state.beginDrag(QStringLiteral("other"), sectionPeers(), QPointF(20, 20));
        QCOMPARE(state.sourceID(), source);
        QCOMPARE(state.allowedIDs(), allowed);
        QCOMPARE(state.location(), QPointF(20, 20));
        QCOMPARE(sourceChanged.count(), 1);
    }

    // With A dragged, B spans y 144..188 with its midpoint at 166, so 150 is before and 166 or
    // 187.5 are after; 144, where A ends and B starts, targets B. x 400 misses every 400-wide
    // frame, so the right edge lies outside a row. A is the source and X is not allowed, so both
    // give no target.
    void theRowUnderThePointerDecidesBeforeOrAfter_data()
    {
        QTest::addColumn<QPointF>("location");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("after");

        QTest::newRow("upper half: before") << QPointF(50, 150) << QStringLiteral("B") << false;
        QTest::newRow("top edge belongs to the lower row") << QPointF(50, 144) << QStringLiteral("B") << false;
        QTest::newRow("vertical middle: after") << QPointF(50, 166) << QStringLiteral("B") << true;
        QTest::newRow("lower half: after") << QPointF(50, 187.5) << QStringLiteral("B") << true;
        QTest::newRow("last row, upper half") << QPointF(399, 190) << QStringLiteral("C") << false;
        QTest::newRow("over the source itself") << QPointF(50, 120) << QString() << false;
        QTest::newRow("row of another section") << QPointF(50, 250) << QString() << false;
        QTest::newRow("beside every row") << QPointF(400, 150) << QString() << false;
        QTest::newRow("below every row") << QPointF(50, 400) << QString() << false;
    }

    // Frames are set before beginDrag, so the target is computed from the first pointer location.
    void theRowUnderThePointerDecidesBeforeOrAfter()
    {
        QFETCH(QPointF, location);
        QFETCH(QString, target);
        QFETCH(bool, after);
        TaskDragState state;
        state.setFrames(rowFrames());
        // No scroll view: the edge test is skipped, targeting by frames still works.
        state.beginDrag(QStringLiteral("A"), sectionPeers(), location);

        QCOMPARE(state.targetID(), target);
        QCOMPARE(state.after(), after);
    }

    // setFrames alone must retarget: the pointer stays at y 150, and after every frame moves up 44
    // px, C spans 144..188 under it; targetIDChanged fires once, for B to C.
    void scrollingRetargetsTheDragUnderAStillPointer()
    {
        TaskDragState state;
        state.setFrames(rowFrames());
        state.beginDrag(QStringLiteral("A"), sectionPeers(), QPointF(50, 150));
        QCOMPARE(state.targetID(), QStringLiteral("B"));
        QSignalSpy targetChanged(&state, &TaskDragState::targetIDChanged);

        // The list scrolled up by 44 px: C now lies under the pointer.
        const Frames frames = rowFrames();
        Frames scrolled;
        for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
            scrolled.insert(it.key(), it.value().translated(0, -44));
        }
        state.setFrames(scrolled);
        QCOMPARE(state.targetID(), QStringLiteral("C"));
        QCOMPARE(targetChanged.count(), 1);
    }

    // B's frame starts 10 px above the viewport, so a pointer 4 px above the top lies inside B's
    // frame yet must not target it, while offset 0 does: the viewport's top edge is inclusive.
    void noTargetOutsideTheVisibleList_data()
    {
        QTest::addColumn<double>("fromTop");
        QTest::addColumn<bool>("targeted");

        QTest::newRow("above the viewport, over the row's hidden part") << -4.0 << false;
        QTest::newRow("viewport's first line") << 0.0 << true;
        QTest::newRow("inside") << 10.0 << true;
    }

    void noTargetOutsideTheVisibleList()
    {
        QFETCH(double, fromTop);
        QFETCH(bool, targeted);
        ScrollWindow list;
        TaskDragState state;
        state.setScrollView(list.area);
        // B is partly scrolled out of sight: it starts 10 px above the viewport.
        state.setFrames(Frames { { QStringLiteral("B"), QRectF(0, 40, 300, 44) } });
        state.beginDrag(QStringLiteral("A"), sectionPeers(), list.belowTop(fromTop));

        QCOMPARE(state.targetID(), targeted ? QStringLiteral("B") : QString());
    }

    // A distance d inside a 44 px band gives a step of 14 × (1 − d/44), negative at the top: 11 px
    // gives 10.5, 22 px gives 7, and 44 px or more gives 0. From a scroll value of 100, two steps
    // of −14 reach 72 and two of 10.5 reach 121. The last line is 1 px from the bottom, giving
    // about 13.68 and 127 after two ticks. Pointers outside the viewport give 0.
    void dragsNearAnEdgeScrollFasterTheCloserTheyGet_data()
    {
        QTest::addColumn<double>("fromTop");
        QTest::addColumn<bool>("fromBottom");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("afterTwoTicks");

        QTest::newRow("at the top edge") << 0.0 << false << -14.0 << 72;
        QTest::newRow("11 px below the top") << 11.0 << false << -10.5 << 79;
        QTest::newRow("22 px below the top") << 22.0 << false << -7.0 << 86;
        QTest::newRow("44 px below the top") << 44.0 << false << 0.0 << 100;
        QTest::newRow("middle") << 150.0 << false << 0.0 << 100;
        QTest::newRow("11 px above the bottom") << 11.0 << true << 10.5 << 121;
        QTest::newRow("last line") << 1.0 << true << (1 - 1.0 / 44) * 14 << 127;
        QTest::newRow("44 px above the bottom") << 44.0 << true << 0.0 << 100;
        QTest::newRow("above the list") << -1.0 << false << 0.0 << 100;
        QTest::newRow("below the list") << 0.0 << true << 0.0 << 100;
    }

    void dragsNearAnEdgeScrollFasterTheCloserTheyGet()
    {
        QFETCH(double, fromTop);
        QFETCH(bool, fromBottom);
        QFETCH(double, step);
        QFETCH(int, afterTwoTicks);
        ScrollWindow list;
        TaskDragState state;
        state.setScrollView(list.area);
        // For bottom rows, fromTop is the distance up from the viewport's bottom edge, so 11
        // becomes y = height − 11.
        const double y = fromBottom ? list.height() - fromTop : fromTop;
        state.beginDrag(QStringLiteral("A"), sectionPeers(), list.belowTop(y));
        // A 1000 px tall B covers the whole viewport, set after beginDrag, so every pointer inside
        // the viewport targets it with no further pointer move.
        state.setFrames(Frames { { QStringLiteral("B"), QRectF(0, 0, 300, 1000) } });
        // Half-open range: y 0 is inside, y equal to the height is not, matching the zero step of
        // the "below the list" row.
        const bool inside = y >= 0 && y < list.height();
        QCOMPARE(state.targetID(), inside ? QStringLiteral("B") : QString());

        QCOMPARE(state.autoScrollStep(), step);
        // This second call's return value is ignored; only its scrolling counts toward
        // afterTwoTicks.
        state.autoScrollStep();
        // Fractions are carried over: two ticks of 10.5 px move 21 px, not 20 or 22.
        QCOMPARE(list.area->verticalScrollBar()->value(), afterTwoTicks);
    }

    // Starting at 5 with the pointer on the top edge, a step of −14 leaves the scroll bar at 0,
    // not below it, and a further tick keeps it there.
    void autoScrollStopsAtTheEnds()
    {
        ScrollWindow list;
        TaskDragState state;
        state.setScrollView(list.area);
        list.area->verticalScrollBar()->setValue(5);
        state.beginDrag(QStringLiteral("A"), sectionPeers(), list.belowTop(0));

        state.autoScrollStep();
        QCOMPARE(list.area->verticalScrollBar()->value(), 0);
        state.autoScrollStep();
        QCOMPARE(list.area->verticalScrollBar()->value(), 0);
    }

    // No beginDrag has been made: the step is 0 and the scroll value stays at 100 even though a
    // scroll view is attached.
    void nothingScrollsWithoutADrag()
    {
        ScrollWindow list;
        TaskDragState state;
        state.setScrollView(list.area);
        QCOMPARE(state.autoScrollStep(), 0.0);
        QCOMPARE(list.area->verticalScrollBar()->value(), 100);
    }

    // The timer and filter start with beginDrag, not with setScrollView. QTRY_COMPARE runs the
    // event loop while polling, so the timer's own ticks, with no direct autoScrollStep calls,
    // carry the value from 100 to 0.
    void timerAndFilterExistOnlyDuringADrag()
    {
        ScrollWindow list;
        TaskDragState state;
        state.setScrollView(list.area);
        QVERIFY(!state.isAutoScrollRunning());
        QVERIFY(!state.isEscapeFilterInstalled());

        state.beginDrag(QStringLiteral("A"), sectionPeers(), list.belowTop(0));
        QVERIFY(state.isAutoScrollRunning());
        QVERIFY(state.isEscapeFilterInstalled());
        // The timer scrolls by itself while the pointer rests at the edge.
        QTRY_COMPARE(list.area->verticalScrollBar()->value(), 0);

        state.resetDrag();
        QVERIFY(!state.isAutoScrollRunning());
        QVERIFY(!state.isEscapeFilterInstalled());
        QVERIFY(state.sourceID().isEmpty());
        QVERIFY(state.allowedIDs().isEmpty());
    }

    // A TaskDetail panel showing the selected task closes and clears the selection on Escape; the
    // test checks that a running drag's filter gets the key first.
    void escapeCancelsBeforeTheDetailPanel()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *detail = new TaskDetail(store, &window);
        layout->addWidget(detail);
        window.resize(320, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Selecting N opens the panel, and isPresent confirms that before Escape is sent.
        store.setSelection(QStringLiteral("N"));
        QVERIFY(detail->isPresent());

        TaskDragState state;
        state.setFrames(rowFrames());
        state.beginDrag(QStringLiteral("A"), sectionPeers(), QPointF(50, 150));
        QCOMPARE(state.targetID(), QStringLiteral("B"));
        QSignalSpy cancelled(&state, &TaskDragState::cancelled);
        // The spy is created after beginDrag, so its single count below is the cancel clearing the
        // source.
        QSignalSpy sourceChanged(&state, &TaskDragState::sourceIDChanged);

        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(sourceChanged.count(), 1);
        QVERIFY(state.sourceID().isEmpty());
        QVERIFY(state.targetID().isEmpty());
        QVERIFY(state.isCancelled());
        QVERIFY(!state.isAutoScrollRunning());
        // The key went to the drag alone: the panel's Escape did not close it.
        QVERIFY(detail->isPresent());
        QCOMPARE(store.selection(), QStringLiteral("N"));
        // QTRY_VERIFY allows the filter to be removed after the key event has returned rather than
        // within it.
        QTRY_VERIFY(!state.isEscapeFilterInstalled());

        // The rest of the gesture is inert.
        state.beginDrag(QStringLiteral("A"), sectionPeers(), QPointF(50, 190));
        QVERIFY(state.sourceID().isEmpty());
        QVERIFY(state.targetID().isEmpty());

        // Its end clears the cancellation; the next drag works, and without one Escape is the
        // panel's again.
        state.resetDrag();
        // Only resetDrag clears isCancelled; the next drag at y 190 then targets C, which spans
        // 188..232.
        QVERIFY(!state.isCancelled());
        state.beginDrag(QStringLiteral("A"), sectionPeers(), QPointF(50, 190));
        QCOMPARE(state.targetID(), QStringLiteral("C"));
        state.resetDrag();
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!detail->isPresent());
        QVERIFY(store.selection().isEmpty());
        // With no drag running, Escape reaches the panel, and cancelled keeps its count of 1.
        QCOMPARE(cancelled.count(), 1);
    }

    // The expected centres fit x = pane-local pointer x + 120, held between 180 and 420 (600 −
    // 180): local 200 gives 320, local 30 gives 180 instead of 150, and local 590 gives 420
    // instead of 710. y is the pane-local pointer y, e.g. 300 − 40 = 260.
    void previewFollowsThePointerInsideThePane_data()
    {
        QTest::addColumn<QPointF>("location");
        QTest::addColumn<QPointF>("centre");

        // The pane spans x 200…800 and y 40…840 of the window.
        QTest::newRow("30 px right of the leading edge") << QPointF(230, 300) << QPointF(180, 260);
        QTest::newRow("left of the pane") << QPointF(150, 40) << QPointF(180, 0);
        QTest::newRow("middle: right of the pointer") << QPointF(400, 500) << QPointF(320, 460);
        QTest::newRow("near the trailing edge") << QPointF(790, 100) << QPointF(420, 60);
    }

    // previewCentre is static, takes a window-space pointer and returns a pane-local point.
    void previewFollowsThePointerInsideThePane()
    {
        QFETCH(QPointF, location);
        QFETCH(QPointF, centre);
        QCOMPARE(TaskDragState::previewCentre(location, QRectF(200, 40, 600, 800)), centre);
    }

    // Expected frames are pane-local. Below the row, the top is 324 + 8 = 332, or 292 in the pane.
    // Near the list's bottom, a card below would end at 792, past 740, so it goes above at 680 − 8
    // − 60 = 612, or 572 in the pane. With no row, the card is pinned to the list's bottom (680,
    // local 640) or top (140, local 100). x 150 is the centre 320 minus half of 340.
    void previewFrameLeavesThePointersRowFree_data()
    {
        QTest::addColumn<QPointF>("location");
        QTest::addColumn<QRectF>("row");
        QTest::addColumn<QRectF>("frame");

        // The pane spans x 200…800 and y 40…840 of the window, its list y 140…740; the card is
        // 340 × 60 and lies 8 px from the row under the pointer.
        QTest::newRow("below the row") << QPointF(400, 300) << QRectF(220, 280, 560, 44) << QRectF(150, 292, 340, 60);
        QTest::newRow("above the row near the list's bottom") << QPointF(400, 700) << QRectF(220, 680, 560, 44) << QRectF(150, 572, 340, 60);
        QTest::newRow("inside the list when the pointer leaves it at the bottom") << QPointF(400, 900) << QRectF() << QRectF(150, 640, 340, 60);
        QTest::newRow("inside the list when the pointer leaves it at the top") << QPointF(400, 20) << QRectF() << QRectF(150, 100, 340, 60);
    }

    void previewFrameLeavesThePointersRowFree()
    {
        QFETCH(QPointF, location);
        QFETCH(QRectF, row);
        QFETCH(QRectF, frame);
        const QRectF pane(200, 40, 600, 800);
        const QRectF list(200, 140, 600, 600);

        const QRectF placed = TaskDragState::previewFrame(location, QSizeF(340, 60), pane, list, row);

        QCOMPARE(placed, frame);
        // Row and list are in window coordinates, so the result is moved back by the pane origin.
        // An empty row intersects nothing, so the last two rows test only the list bound.
        const QRectF inWindow = placed.translated(pane.topLeft());
        QVERIFY(!inWindow.intersects(row));
        QVERIFY(list.contains(inWindow));
    }
};

// QTEST_MAIN creates a QApplication, which these tests need because they show widgets and send key
// events.
QTEST_MAIN(TaskDragStateTest)
#include "taskdragstatetest.moc"
