/*
 * Tests TaskListView inside a shown TaskPane by sending real mouse and keyboard events to the
 * window. The tests cover dragging a top-level row to reorder it within its section, the distance
 * that separates a click from a drag, Escape, list changes and hiding ending a drag, the
 * accessible view of the selected row, and row heights after edits. Fixture builds the store, the
 * pane and the window, and its helpers map a task id to a row rectangle or point in window
 * coordinates, which QTest then uses on the window handle. The results are read back through
 * TaskDragState, the drag preview widget, the store's manual order and selection, and counts of
 * Store::dataChanged.
 */
#include "tasks/tasklistview.h"
#include "accessibility.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "storefixture.h"
#include "tasks/taskdragstate.h"
#include "tasks/tasklistmodel.h"
#include "tasks/taskpane.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

// Top-level "A" to "D" (orders 1 to 4, "A" of high priority) and "P" (order 5) with the
// sub-tasks "S1" and "S2", in a shown window with the task pane in manual order.
struct Fixture
{
    // Builds the tasks, opens the store, sets manual order with no grouping, then puts the pane in
    // the window and shows it; the tests still wait for the window to be exposed before sending
    // events.
    Fixture()
    {
        QList<TaskItem> tasks;
        const QStringList titles { QStringLiteral("写周报"), QStringLiteral("整理发票"), QStringLiteral("给妈妈打电话"), QStringLiteral("预约体检"),
                                   QStringLiteral("季度总结") };
        const QStringList ids { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("P") };
        for (int i = 0; i < ids.size(); ++i) {
            TaskItem task = makeTask(ids.at(i), titles.at(i));
            // Orders 1 to 5 follow the ids list, so the manual order starts as kInitialOrder.
            task.order = i + 1;
            tasks.append(task);
        }
        // Only A gets priority 3, which puts it in a section of its own when the tasks are grouped
        // by priority.
        tasks[0].priority = 3;
        for (int i = 1; i <= 2; ++i) {
            TaskItem subtask = makeTask(QStringLiteral("S%1").arg(i), QStringLiteral("子任务 %1").arg(i));
            // Both sub-tasks belong to P, with orders 1 and 2.
            subtask.parentID = QStringLiteral("P");
            subtask.order = i;
            tasks.append(subtask);
        }
        SampleWorkspace::open(fixture, makeWorkspace({}, tasks));
        store().setTaskSort(TaskList::Sort::Manual);
        store().setTaskGrouping(TaskList::Grouping::None);
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The pane shares the store and the defaults, and the window owns it through the layout.
        pane = new TaskPane(store(), defaults, &window);
        layout->addWidget(pane);
        window.resize(640, 720);
        window.show();
        // Made active so that key events such as Escape reach the window.
        QApplication::setActiveWindow(&window);
    }

    Store &store() { return fixture.store(); }
    [[nodiscard]] TaskDragState &drag() const { return *pane->dragState(); }
    // The QWindow that the QTest mouse and key events go to; the helpers below give points in its
    // coordinates.
    [[nodiscard]] QWindow *handle() const { return window.windowHandle(); }

    // The task's row in window coordinates.
    [[nodiscard]] QRect rowFrame(const QString &id) const
    {
        TaskListView *list = pane->listView();
        // visualRect is in viewport coordinates, so its top-left is mapped into the window before
        // use.
        const QRect rect = list->visualRect(pane->model()->index(pane->model()->rowOf(id)));
        return QRect(list->viewport()->mapTo(&window, rect.topLeft()), rect.size());
    }

    // A point of the task's row in window coordinates, `fraction` of the way down the row.
    [[nodiscard]] QPoint rowPoint(const QString &id, double fraction = 0.5) const
    {
        TaskListView *list = pane->listView();
        const QRect rect = list->visualRect(pane->model()->index(pane->model()->rowOf(id)));
        // A point 120 px in from the row's left edge; a fraction of 0.25 or 0.75 falls in the
        // upper or lower half of the row, which decides whether a drop goes before or after it.
        return list->viewport()->mapTo(&window, QPoint(rect.left() + 120, rect.top() + qRound(rect.height() * fraction)));
    }

    // The ids of the top-level tasks in manual order.
    [[nodiscard]] QStringList order()
    {
        QStringList ids;
        // The order is read back from the store rather than from the view, so it shows what a drop
        // saved.
        for (const TaskItem &task : store().queryTasks(TaskList::Sort::Manual, std::nullopt, store().dateReference())) {
            ids.append(task.id);
        }
        return ids;
    }

    // Declared before window, so it is destroyed after it; the pane, a child of window, goes first
    // and never outlives the store.
    StoreFixture fixture;
    UserDefaults defaults;
    QWidget window;
    TaskPane *pane = nullptr;
};

// The manual order of the top-level tasks as the Fixture builds them; the cases where nothing
// should move expect it unchanged.
const QStringList kInitialOrder { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("P") };

} // namespace

class TaskListViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Removes any stored voiceAIEnabled setting before each test, so every pane starts from the
    // same defaults.
    void init() { UserDefaults().remove(QStringLiteral("voiceAIEnabled")); }

    void draggingATopLevelRowReordersItWithinItsSection_data()
    {
        QTest::addColumn<TaskList::Grouping>("grouping");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("over");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("order");

        // A dropped on the lower part of C (0.75) lands after C.
        QTest::newRow("after a later row") << TaskList::Grouping::None << false << QStringLiteral("A") << QStringLiteral("C") << 0.75 << QStringLiteral("C")
                                           << QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("D"),
                                                            QStringLiteral("P") };
        // D dropped on the upper part of B (0.25) lands before B.
        QTest::newRow("before an earlier row") << TaskList::Grouping::None << false << QStringLiteral("D") << QStringLiteral("B") << 0.25 << QStringLiteral("B")
                                               << QStringList { QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("C"),
                                                                QStringLiteral("P") };
        // Over its own row there is no target, and the order stays as it was.
        QTest::newRow("over its own row") << TaskList::Grouping::None << false << QStringLiteral("B") << QStringLiteral("B") << 0.9 << QString()
                                          << kInitialOrder;
        // "A" is alone in "高优先级"; the others are in "无优先级".
        QTest::newRow("onto another section") << TaskList::Grouping::Priority << false << QStringLiteral("B") << QStringLiteral("A") << 0.25 << QString()
                                              << kInitialOrder;
        // With P expanded, a press on S1 starts no drag: no source, no auto-scroll and no preview.
        QTest::newRow("sub-task rows are no source") << TaskList::Grouping::None << true << QStringLiteral("S1") << QStringLiteral("A") << 0.25 << QString()
                                                     << kInitialOrder;
        // A can be dragged, but the sub-task row S2 never becomes a target.
        QTest::newRow("sub-task rows are no target") << TaskList::Grouping::None << true << QStringLiteral("A") << QStringLiteral("S2") << 0.25 << QString()
                                                     << kInitialOrder;
    }

    void draggingATopLevelRowReordersItWithinItsSection()
    {
        QFETCH(TaskList::Grouping, grouping);
        QFETCH(bool, expand);
        QFETCH(QString, source);
        QFETCH(QString, over);
        QFETCH(double, fraction);
        QFETCH(QString, target);
        QFETCH(QStringList, order);
        Fixture fixture;
        fixture.store().setTaskGrouping(grouping);
        if (expand) {
            fixture.pane->model()->toggleExpanded(QStringLiteral("P"));
        }
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        QSignalSpy dataChanged(&fixture.store(), &Store::dataChanged);
        // Every case except the S1 source starts a drag.
        const bool sourceIsRow = source != QLatin1String("S1");

        const QPoint start = fixture.rowPoint(source);
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        // Under 6 px it is still a click.
        QTest::mouseMove(fixture.handle(), start + QPoint(3, 4));
        QVERIFY(!fixture.drag().isDragging());
        // Six pixels straight down reaches the threshold, so a top-level row starts dragging and
        // auto-scroll runs.
        QTest::mouseMove(fixture.handle(), start + QPoint(0, 6));
        QCOMPARE(fixture.drag().sourceID(), sourceIsRow ? source : QString());
        QCOMPARE(fixture.drag().isAutoScrollRunning(), sourceIsRow);

        const QPoint end = fixture.rowPoint(over, fraction);
        QTest::mouseMove(fixture.handle(), end);
        QCOMPARE(fixture.drag().targetID(), target);
        if (!target.isEmpty()) {
            // after() is true for a point in the lower half of the target row, so 0.75 drops after
            // the target and 0.25 before it.
            QCOMPARE(fixture.drag().after(), fraction >= 0.5);
        }
        QCOMPARE(fixture.pane->dragPreview()->isVisible(), sourceIsRow);
        if (sourceIsRow) {
            const QRectF paneFrame(QPointF(fixture.pane->mapTo(&fixture.window, QPoint(0, 0))), QSizeF(fixture.pane->size()));
            // Only the horizontal centre of the preview is checked against previewCentre, to
            // within 1 px; its vertical place is checked against the rectangles below.
            const QPointF centre = TaskDragState::previewCentre(QPointF(end), paneFrame);
            QVERIFY(qAbs(fixture.pane->dragPreview()->geometry().center().x() - centre.x()) <= 1);
            // Beside the row under the pointer, never over it, and inside the list.
            QWidget *viewport = fixture.pane->listView()->viewport();
            const QRect card(fixture.pane->mapTo(&fixture.window, fixture.pane->dragPreview()->pos()), fixture.pane->dragPreview()->size());
            const QRect list(viewport->mapTo(&fixture.window, QPoint(0, 0)), viewport->size());
            QVERIFY(!card.intersects(fixture.rowFrame(over)));
            QVERIFY(list.contains(card));
        }

        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, end);
        QVERIFY(!fixture.drag().isDragging());
        QVERIFY(!fixture.drag().isAutoScrollRunning());
        QVERIFY(!fixture.pane->dragPreview()->isVisible());
        // With no target, the release must change nothing; processEvents lets any queued change
        // arrive before the count is read.
        if (target.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(dataChanged.count(), 0);
        } else {
            // QTRY waits, because the move can arrive after the release has returned.
            QTRY_COMPARE(dataChanged.count(), 1);
        }
        QCOMPARE(fixture.order(), order);
        // The gesture won over the row's click.
        QVERIFY(fixture.store().selection().isEmpty());
    }

    // A screen reader hears the open task as the selected row, selects another through the
    // row's action, and moves through the list with the keyboard; Return opens.
    void openTaskIsTheSelectedRow()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        TaskListView *list = fixture.pane->listView();
        // Finds the accessible list item by its title text.
        const auto row = [list](const char *title) { return Accessibility::find(list, QAccessible::ListItem, QString::fromUtf8(title)); };
        fixture.store().setSelection(QStringLiteral("B"));
        QVERIFY(row("整理发票")->state().selected);
        QVERIFY(!row("写周报")->state().selected);

        // WHEN a screen reader selects another row
        QVERIFY(Accessibility::doAction(row("给妈妈打电话"), QAccessibleActionInterface::toggleAction()));
        // The action goes through the event loop, so the test waits for the selection to change.
        QTRY_COMPARE(fixture.store().selection(), QStringLiteral("C"));
        QVERIFY(row("给妈妈打电话")->state().selected);
        QVERIFY(!row("整理发票")->state().selected);

        // WHEN the keyboard moves up one row: nothing opens until Return
        list->setFocus();
        // The current index starts on the selected row C.
        QCOMPARE(list->currentIndex().data(TaskListModel::TaskIDRole).toString(), QStringLiteral("C"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().data(TaskListModel::TaskIDRole).toString(), QStringLiteral("B"));
        QVERIFY(row("整理发票")->state().focused);
        QCoreApplication::processEvents();
        // Moving the current row does not change the store's selection.
        QCOMPARE(fixture.store().selection(), QStringLiteral("C"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(fixture.store().selection(), QStringLiteral("B"));
        QVERIFY(row("整理发票")->state().selected);
    }

    void rowsFollowEditsOfTheirHeight_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("heightChanges");
        // A title of about the same length keeps the row on one line.
        QTest::addRow("same height") << QStringLiteral("整理报销单") << QString() << false;
        // Thirty repeats make the title wrap onto more lines.
        QTest::addRow("title wraps") << QStringLiteral("整理发票").repeated(30) << QString() << true;
        // Notes add the second line to the row.
        QTest::addRow("notes line added") << QStringLiteral("整理发票") << QStringLiteral("周五前交给财务") << true;
    }

    void rowsFollowEditsOfTheirHeight()
    {
        QFETCH(QString, title);
        QFETCH(QString, notes);
        QFETCH(bool, heightChanges);
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        TaskListView *list = fixture.pane->listView();
        TaskListModel *model = fixture.pane->model();
        const int before = fixture.rowFrame(QStringLiteral("B")).height();

        fixture.store().updateTask(true, QStringLiteral("B"), [&](TaskItem &task) {
            task.title = title;
            task.notes = notes;
        });
        // Lets the view lay the rows out again before geometry is read.
        QCoreApplication::processEvents();

        // Every row is as tall as it asks to be, and the rows below follow without a gap.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            // sizeHintForIndex is the height the row asks for; visualRect is where the view
            // actually placed it.
            QCOMPARE(list->visualRect(index).height(), list->sizeHintForIndex(index).height());
            if (row > 0) {
                // QRect's bottom is top plus height minus one, so the next row starts at bottom +
                // 1.
                QCOMPARE(list->visualRect(index).top(), list->visualRect(model->index(row - 1)).bottom() + 1);
            }
        }
        QCOMPARE(fixture.rowFrame(QStringLiteral("B")).height() != before, heightChanges);
    }

    void moveGetsTheMidpointOrder()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        const QPoint start = fixture.rowPoint(QStringLiteral("A"));
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        // Ten pixels down passes the drag threshold.
        QTest::mouseMove(fixture.handle(), start + QPoint(0, 10));
        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("C"), 0.75));
        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, fixture.rowPoint(QStringLiteral("C"), 0.75));
        // A dropped after C (order 3) and before D (order 4) gets 3.5, so no other task's order
        // has to change.
        QTRY_COMPARE(fixture.store().data().task(QStringLiteral("A"))->order, 3.5);
        // The move goes through the store as an undoable change.
        QVERIFY(fixture.store().canUndo());
    }

    void shortMoveIsAClick()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        const QPoint start = fixture.rowPoint(QStringLiteral("B"));
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        // Five pixels is under the threshold, so the release is a click that selects B.
        QTest::mouseMove(fixture.handle(), start + QPoint(5, 0));
        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, start + QPoint(5, 0));
        QTRY_COMPARE(fixture.store().selection(), QStringLiteral("B"));
        QVERIFY(!fixture.drag().isDragging());
    }

    void escapeLeavesTheRestOfTheGestureInert()
    {
        Fixture fixture;
        // Waits for the window to be active, not only exposed, so that the Escape key reaches it.
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QSignalSpy dataChanged(&fixture.store(), &Store::dataChanged);
        const QPoint start = fixture.rowPoint(QStringLiteral("A"));
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        // A single move straight to C's lower part both starts the drag and picks C as the target.
        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("C"), 0.75));
        QCOMPARE(fixture.drag().targetID(), QStringLiteral("C"));

        QTest::keyClick(fixture.handle(), Qt::Key_Escape);
        QVERIFY(!fixture.drag().isDragging());
        QVERIFY(fixture.drag().targetID().isEmpty());
        QVERIFY(!fixture.pane->dragPreview()->isVisible());

        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("D"), 0.75));
        // Moves after Escape start no new drag while the button is still down.
        QVERIFY(!fixture.drag().isDragging());
        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, fixture.rowPoint(QStringLiteral("D"), 0.75));
        // Once the button is up the cancelled state is cleared, so the next gesture is not
        // blocked.
        QVERIFY(!fixture.drag().isCancelled());
        QCoreApplication::processEvents();
        QCOMPARE(dataChanged.count(), 0);
        QCOMPARE(fixture.order(), kInitialOrder);
        // The cancelled press does not fall back to a click either.
        QVERIFY(fixture.store().selection().isEmpty());

        // The next gesture works normally.
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("C"), 0.75));
        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, fixture.rowPoint(QStringLiteral("C"), 0.75));
        // The next gesture drops A after C, as in the first data case.
        QTRY_COMPARE(fixture.order(),
                     (QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("P") }));
    }

    void listChangesEndTheDrag_data()
    {
        QTest::addColumn<QString>("change");

        QTest::newRow("grouping") << QStringLiteral("grouping");
        QTest::newRow("sort") << QStringLiteral("sort");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("priority filter") << QStringLiteral("filter");
    }

    void listChangesEndTheDrag()
    {
        QFETCH(QString, change);
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        QSignalSpy dataChanged(&fixture.store(), &Store::dataChanged);
        const QPoint start = fixture.rowPoint(QStringLiteral("B"));
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("D"), 0.75));
        QCOMPARE(fixture.drag().targetID(), QStringLiteral("D"));

        // Each change rebuilds the list while the drag over D is under way.
        if (change == QLatin1String("grouping")) {
            fixture.store().setTaskGrouping(TaskList::Grouping::Folder);
        } else if (change == QLatin1String("sort")) {
            fixture.store().setTaskSort(TaskList::Sort::Title);
        } else if (change == QLatin1String("list")) {
            fixture.store().setView(QStringLiteral("today"));
        } else {
            // A filter set through the pane.
            fixture.pane->setFilterPriority(0);
        }
        QVERIFY(!fixture.drag().isDragging());
        QVERIFY(!fixture.drag().isAutoScrollRunning());
        QVERIFY(!fixture.pane->dragPreview()->isVisible());

        // The rest of the gesture starts no new drag and moves nothing.
        QTest::mouseMove(fixture.handle(), start + QPoint(0, 30));
        QVERIFY(!fixture.drag().isDragging());
        // Releasing after the change makes no move either, so dataChanged stays at zero.
        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, start + QPoint(0, 30));
        QCoreApplication::processEvents();
        QCOMPARE(dataChanged.count(), 0);
    }

    void hidingThePaneEndsTheDrag()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        const QPoint start = fixture.rowPoint(QStringLiteral("B"));
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("D"), 0.75));
        QVERIFY(fixture.drag().isDragging());

        // Hiding the pane ends the drag at once, without a release.
        fixture.pane->hide();
        QVERIFY(!fixture.drag().isDragging());
        // Hiding also removes the filter that catches Escape during a drag.
        QVERIFY(!fixture.drag().isEscapeFilterInstalled());
    }

    // A picture mid-drag for checking the look by eye under Xvfb: TAMSEL_SCREENSHOT_DIR=<dir>.
    void screenshot()
    {
        // The test is skipped unless this variable names a directory.
        const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
        if (directory.isEmpty()) {
            QSKIP("TAMSEL_SCREENSHOT_DIR is not set");
        }
        QDir().mkpath(directory);
        // The Fusion style and the light palette give the same look whatever the platform style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(ThemeProvider::lightPalette());
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        const QPoint start = fixture.rowPoint(QStringLiteral("A"));
        QTest::mousePress(fixture.handle(), Qt::LeftButton, {}, start);
        QTest::mouseMove(fixture.handle(), fixture.rowPoint(QStringLiteral("C"), 0.8));
        // Several event rounds, so the preview and the row under the pointer are painted before
        // the grab.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
        QVERIFY(fixture.window.grab().save(directory + QStringLiteral("/reorder-drag.png")));
        // The release ends the drag so the fixture is torn down with no gesture left open.
        QTest::mouseRelease(fixture.handle(), Qt::LeftButton, {}, fixture.rowPoint(QStringLiteral("C"), 0.8));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot in turn.
QTEST_MAIN(TaskListViewTest)
#include "tasklistviewtest.moc"
