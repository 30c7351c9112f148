/*
 * Exercises the sidebar against a real Store opened on a sample or hand-built workspace. It covers
 * the list model's counts and badges, clicks, drags dropped on folder rows, the folder menu, the
 * new-folder buttons and editor, what the accessibility layer exposes, keyboard movement, and the
 * modules and footer widgets. Each test builds its own StoreFixture and widget, acts through
 * mouse, keys, synthetic drag events or accessibility actions, then reads back the store's view,
 * selection, data and status. Checks that depend on work finished from the event loop use QTRY_*
 * or process events first.
 */
#include "shell/sidebar.h"
#include "accessibility.h"
#include "builders.h"
#include "data/store/store.h"
#include "fakebackupdialogs.h"
#include "sampleworkspace.h"
#include "shell/foldereditor.h"
#include "shell/sidebarlistmodel.h"
#include "shell/sidebarlistview.h"
#include "shell/symbolbutton.h"
#include "shell/workspacefooter.h"
#include "shell/workspacemodules.h"
#include "storefixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

// The exact message the store is expected to report when a sub-task is dropped on a folder; the
// drop test compares store.error() with it.
const QString kSubtaskRefused = QStringLiteral("子任务沿用父任务的文件夹，请移动父任务。");

using Counts = QList<std::pair<QString, qsizetype>>;

// A task due on the fixture's day (5 March 2025 in Shanghai), all-day.
TaskItem dueToday(const QString &id, const std::optional<QString> &parent = std::nullopt)
{
    // makeTask gives a top-level task, and a given parent ID turns it into a sub-task of that
    // task.
    TaskItem task = makeTask(id);
    task.parentID = parent;
    // 10 * 3600 is 36000 seconds, ten hours, before the fixture's default now.
    task.start = StoreFixture::defaultNow().addingSeconds(-10 * 3600);
    return task;
}

Counts shownCounts(const SidebarListModel &model)
{
    Counts counts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>() == SidebarListModel::Kind::List) {
            counts.append({ index.data().toString(), index.data(SidebarListModel::CountRole).toLongLong() });
        }
    }
    return counts;
}

// Delivers a drag the way the window system does: Qt sends a Drop only to the widget that
// took the DragEnter.
bool dropOn(SidebarListView &view, const QPoint &point, const QMimeData &mime)
{
    // Each event is sent synchronously to the viewport, where QAbstractItemView handles drags; the
    // Drop's accepted flag afterwards tells whether the view took it.
    QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(point, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(point, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &drop);
    return drop.isAccepted();
}

QPoint centreOf(const SidebarListView &view, int row)
{
    // The centre of the row's visual rect, in viewport coordinates, which is what both mouse
    // clicks on the viewport and dropOn expect.
    return view.visualRect(view.model()->index(row, 0)).center();
}

} // namespace

class SidebarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsCarryTheListCountsWithABadgeFromOneTaskUp_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<bool>("newFolderButton");

        // With folders present, no NewFolder row is expected, and the two folder rows 工作 and 生活
        // sit between 今天 and 已完成.
        QTest::newRow("sample") << SampleWorkspace::make()
                                << Counts { { QStringLiteral("全部任务"), 3 }, { QStringLiteral("今天"), 0 },   { QStringLiteral("工作"), 1 },
                                            { QStringLiteral("生活"), 1 },     { QStringLiteral("已完成"), 1 }, { QStringLiteral("垃圾桶"), 1 } }
                                << false;
        // An empty workspace shows only the four fixed lists, all at zero, plus a NewFolder row.
        QTest::newRow("no folders") << makeWorkspace(
            {},
            {}) << Counts { { QStringLiteral("全部任务"), 0 }, { QStringLiteral("今天"), 0 }, { QStringLiteral("已完成"), 0 }, { QStringLiteral("垃圾桶"), 0 } }
                                    << true;
        // A parent and its sub-task, both due today, still count as 1 in 全部任务 and in 今天.
        QTest::newRow("parent and sub-task due today")
            << makeWorkspace({}, { dueToday(QStringLiteral("P")), dueToday(QStringLiteral("S"), QStringLiteral("P")) })
            << Counts { { QStringLiteral("全部任务"), 1 }, { QStringLiteral("今天"), 1 }, { QStringLiteral("已完成"), 0 }, { QStringLiteral("垃圾桶"), 0 } }
            << true;
        // With an undated parent, the sub-task due today is enough for 今天 to show 1.
        TaskItem undatedParent = makeTask(QStringLiteral("P"));
        QTest::newRow("only the sub-task due today") << makeWorkspace({}, { undatedParent, dueToday(QStringLiteral("S"), QStringLiteral("P")) })
                                                     << Counts { { QStringLiteral("全部任务"), 1 },
                                                                 { QStringLiteral("今天"), 1 },
                                                                 { QStringLiteral("已完成"), 0 },
                                                                 { QStringLiteral("垃圾桶"), 0 } }
                                                     << true;
    }

    void rowsCarryTheListCountsWithABadgeFromOneTaskUp()
    {
        QFETCH(Workspace, workspace);
        QFETCH(Counts, counts);
        QFETCH(bool, newFolderButton);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, workspace);
        Sidebar sidebar(store);
        // Parented to the sidebar so it lives as long as the model; in QtTest mode any
        // inconsistent model signal fails this test.
        new QAbstractItemModelTester(sidebar.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest, &sidebar);

        QCOMPARE(shownCounts(*sidebar.listModel()), counts);
        // rowOfKind gives -1 when no row of that kind exists, so the comparison turns it into
        // presence.
        QCOMPARE(sidebar.listModel()->rowOfKind(SidebarListModel::Kind::NewFolder) >= 0, newFolderButton);
        // A badge only from one task up: nothing to read for an empty list.
        for (int row = 0; row < sidebar.listModel()->rowCount(); ++row) {
            const QModelIndex index = sidebar.listModel()->index(row);
            const qsizetype count = index.data(SidebarListModel::CountRole).toLongLong();
            // A count of 3 must read as "3" and a count of 0 as an empty description; rows with no
            // count convert to 0 and so must stay empty too.
            QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), count >= 1 ? QString::number(count) : QString());
        }
    }

    void countsFollowEditsWithoutReset()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        Sidebar sidebar(store);
        new QAbstractItemModelTester(sidebar.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest, &sidebar);
        QSignalSpy resets(sidebar.listModel(), &SidebarListModel::modelReset);
        QSignalSpy changes(sidebar.listModel(), &SidebarListModel::dataChanged);

        // Completing N moves 全部任务 from 3 to 2; the model must report such changes through
        // dataChanged on the affected rows, never through a reset.
        store.toggleCompletion(QStringLiteral("N"));

        QCOMPARE(shownCounts(*sidebar.listModel()).at(0).second, 2);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 2); // "全部任务" and "已完成"
    }

    void clickingARowSelectsTheListAndClearsTheTask()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        // A task is selected first so the click can be seen to clear it.
        store.setSelection(QStringLiteral("N"));
        SidebarListView *list = sidebar.listView();

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*list, sidebar.listModel()->rowOf(QStringLiteral("all"))));
        QCOMPARE(store.view(), QStringLiteral("all"));
        QCOMPARE(store.selection(), QString());

        // A folder row is addressed by the folder: prefix plus its ID; clicking it switches the
        // view and marks that row through SelectedRole.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*list, sidebar.listModel()->rowOf(QStringLiteral("folder:F2"))));
        QCOMPARE(store.view(), QStringLiteral("folder:F2"));
        QVERIFY(sidebar.listModel()->index(sidebar.listModel()->rowOf(QStringLiteral("folder:F2"))).data(SidebarListModel::SelectedRole).toBool());
    }

    void droppingATopLevelTaskOnAFolderMovesItAndSubtasksAreRefused_data()
    {
        QTest::addColumn<QString>("taskID");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expectedFolder");
        QTest::addColumn<QString>("error");

        // N is top-level and moves to F2; S1 is a sub-task, so it stays in F1 and the store
        // reports the refusal; NOPE names no task, so the store must emit no dataChanged at all.
        QTest::newRow("top-level task moves") << QStringLiteral("N") << QStringLiteral("F2") << QStringLiteral("F2") << QString();
        QTest::newRow("sub-task is refused") << QStringLiteral("S1") << QStringLiteral("F2") << QStringLiteral("F1") << kSubtaskRefused;
        QTest::newRow("unknown id changes nothing") << QStringLiteral("NOPE") << QStringLiteral("F2") << QString() << QString();
    }

    void droppingATopLevelTaskOnAFolderMovesItAndSubtasksAreRefused()
    {
        QFETCH(QString, taskID);
        QFETCH(QString, folder);
        QFETCH(QString, expectedFolder);
        QFETCH(QString, error);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        SidebarListView *list = sidebar.listView();
        QSignalSpy edits(&store, &Store::dataChanged);

        QMimeData mime;
        mime.setText(taskID);
        // In all three rows the view accepts the text drop, and any refusal shows later in the
        // store, not in the drop result.
        QVERIFY(dropOn(*list, centreOf(*list, sidebar.listModel()->rowOf(QStringLiteral("folder:") + folder)), mime));

        if (!error.isEmpty()) {
            // QTRY_ because the store's reaction to the drop may arrive from the event loop.
            QTRY_COMPARE(store.error(), error);
        } else if (!expectedFolder.isEmpty()) {
            QTRY_COMPARE(store.data().task(taskID)->folderID.value_or(QString()), expectedFolder);
        } else {
            // Events are processed first so that a late edit would still be counted.
            QCoreApplication::processEvents();
            QCOMPARE(edits.count(), 0);
        }
    }

    void dropsThatAreRefused_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("row");

        // A drop carrying no text, and a text drop on the fixed today row, which is not a folder,
        // must both be rejected by the view itself.
        QTest::newRow("image only") << false << QStringLiteral("folder:F2");
        QTest::newRow("text on a fixed list") << true << QStringLiteral("today");
    }

    void dropsThatAreRefused()
    {
        QFETCH(bool, text);
        QFETCH(QString, row);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QSignalSpy edits(&store, &Store::dataChanged);

        QMimeData mime;
        if (text) {
            mime.setText(QStringLiteral("N"));
        } else {
            mime.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
        }
        QVERIFY(!dropOn(*sidebar.listView(), centreOf(*sidebar.listView(), sidebar.listModel()->rowOf(row)), mime));
        QCoreApplication::processEvents();

        QCOMPARE(edits.count(), 0);
    }

    void folderMenuEditsOrDeletesTheFolderKeepingItsTasks()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        store.setView(QStringLiteral("folder:F1"));
        Sidebar sidebar(store);
        QMenu *menu = sidebar.folderMenu(QStringLiteral("F1"), &sidebar);
        const QList<QAction *> actions = menu->actions();
        // The two actions come in a fixed order: edit first, then delete while keeping the tasks.
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("编辑文件夹"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("删除文件夹（保留任务）"));

        actions.at(0)->trigger();
        QVERIFY(sidebar.folderEditor() != nullptr);
        // The edit action opens the editor prefilled with the folder's name 工作.
        QCOMPARE(sidebar.folderEditor()->name(), QStringLiteral("工作"));
        sidebar.folderEditor()->reject();

        // Deleting F1 while it is the current view leaves one folder, falls back to the all view,
        // and clears P's folder instead of deleting P.
        actions.at(1)->trigger();
        QCOMPARE(store.data().folders.size(), 1);
        QCOMPARE(store.view(), QStringLiteral("all"));
        QVERIFY(!store.data().task(QStringLiteral("P"))->folderID);
        QCOMPARE(sidebar.listModel()->rowOf(QStringLiteral("folder:F1")), -1);
    }

    void bothNewFolderButtonsOpenTheEditorAndSwitchToTheNewFolder()
    {
        StoreFixture fixture;
        // With no folders, the large empty-state button is present next to the plus.
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        auto *empty = sidebar.findChild<SymbolButton *>(QStringLiteral("emptyNewFolderButton"));
        QVERIFY(empty != nullptr);
        QTest::mouseClick(empty, Qt::LeftButton);
        QVERIFY(sidebar.folderEditor() != nullptr);
        auto *name = sidebar.folderEditor()->findChild<QLineEdit *>(QStringLiteral("folderNameField"));
        name->insert(QStringLiteral("家"));
        // Return in the name field commits the editor; the test does not know the new folder's ID
        // in advance, so the expected view is built from folders.at(0).id.
        QTest::keyClick(name, Qt::Key_Return);

        QCOMPARE(store.data().folders.size(), 1);
        QCOMPARE(store.view(), QStringLiteral("folder:") + store.data().folders.at(0).id);
        // With a folder present, the NewFolder row is gone and only the plus button remains.
        QCOMPARE(sidebar.listModel()->rowOfKind(SidebarListModel::Kind::NewFolder), -1);
        auto *plus = sidebar.findChild<SymbolButton *>(QStringLiteral("newFolderButton"));
        QVERIFY(plus != nullptr);
        QCOMPARE(plus->accessibleName(), QStringLiteral("新建文件夹"));
    }

    void newFolderButtonsAreRealButtons_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<QStringList>("objectNames");

        QTest::newRow("no folder: the plus and the large button")
            << makeWorkspace({}, {}) << QStringList { QStringLiteral("newFolderButton"), QStringLiteral("emptyNewFolderButton") };
        QTest::newRow("folders: the plus only") << SampleWorkspace::make() << QStringList { QStringLiteral("newFolderButton") };
    }

    // Found as a screen reader finds them, pressed through their action, reached by Tab.
    void newFolderButtonsAreRealButtons()
    {
        QFETCH(Workspace, workspace);
        QFETCH(QStringList, objectNames);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, workspace);
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        const QList<QAccessibleInterface *> buttons = Accessibility::findAll(&sidebar, QAccessible::Button, QStringLiteral("新建文件夹"));
        QStringList found;
        for (QAccessibleInterface *button : buttons) {
            found.append(button->object()->objectName());
            // Each button must carry the same tooltip as its accessible name and accept Tab focus,
            // not only click focus.
            QCOMPARE(static_cast<QWidget *>(button->object())->toolTip(), QStringLiteral("新建文件夹"));
            QVERIFY(button->state().focusable);
            QVERIFY(static_cast<QWidget *>(button->object())->focusPolicy() & Qt::TabFocus);
        }
        QCOMPARE(found, objectNames);
        // Tab goes from the list to each of them.
        QStringList chain;
        // Walks the focus chain once round, from the widget after the list back to the list,
        // keeping only the expected buttons in the order Tab reaches them.
        for (QWidget *widget = sidebar.listView()->nextInFocusChain(); widget != sidebar.listView(); widget = widget->nextInFocusChain()) {
            if (objectNames.contains(widget->objectName())) {
                chain.append(widget->objectName());
            }
        }
        QCOMPARE(chain, objectNames);

        for (QAccessibleInterface *button : buttons) {
            // Each press must open an empty editor; closing it and waiting until the sidebar
            // reports no editor lets the next button start from the same state.
            QVERIFY(Accessibility::doAction(button, QAccessibleActionInterface::pressAction()));
            QTRY_VERIFY(sidebar.folderEditor() != nullptr);
            QCOMPARE(sidebar.folderEditor()->name(), QString());
            sidebar.folderEditor()->close();
            QTRY_VERIFY(sidebar.folderEditor() == nullptr);
        }
    }

    void newFolderButtonsFollowTheirRowsAndStayInsideTheList()
    {
        StoreFixture fixture;
        QList<TaskFolder> folders;
        // Thirty folders in a 600-pixel-high sidebar make the list long enough to scroll the
        // folder header away.
        for (int i = 0; i < 30; ++i) {
            folders.append(makeFolder(QStringLiteral("F%1").arg(i), QStringLiteral("文件夹%1").arg(i)));
        }
        Store &store = SampleWorkspace::open(fixture, makeWorkspace(folders, {}));
        Sidebar sidebar(store);
        sidebar.resize(224, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        auto *plus = sidebar.findChild<SymbolButton *>(QStringLiteral("newFolderButton"));
        SidebarListView *list = sidebar.listView();
        const auto headerRect = [&] {
            // The header row's rect is mapped from viewport to sidebar coordinates so it can be
            // compared with the plus button's rect mapped the same way.
            const QRect item = list->visualRect(sidebar.listModel()->index(sidebar.listModel()->rowOfKind(SidebarListModel::Kind::FolderHeader)));
            return QRect(list->viewport()->mapTo(&sidebar, item.topLeft()), item.size());
        };
        QTRY_VERIFY(plus->isVisible());
        // The plus button must sit wholly inside the header row, not merely overlap it.
        QVERIFY(headerRect().contains(QRect(plus->mapTo(&sidebar, QPoint(0, 0)), plus->size())));

        // WHEN the list scrolls the header out of sight
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // At the bottom the header row is off screen, and the plus must hide with it rather than
        // float over other rows.
        QTRY_VERIFY(!plus->isVisible());

        // WHEN it scrolls back
        list->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(plus->isVisible());
        QVERIFY(headerRect().contains(QRect(plus->mapTo(&sidebar, QPoint(0, 0)), plus->size())));
    }

    // What a screen reader reads of the list: every row named, no divider, the current list
    // selected.
    void listRowsAsAScreenReaderSeesThem()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        store.setView(QStringLiteral("today"));
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        // The folder header 文件夹 is read as a row between 今天 and 工作.
        QCOMPARE(Accessibility::namesOf(sidebar.listView(), QAccessible::ListItem),
                 (QStringList { QStringLiteral("全部任务"), QStringLiteral("今天"), QStringLiteral("文件夹"), QStringLiteral("工作"), QStringLiteral("生活"),
                                QStringLiteral("已完成"), QStringLiteral("垃圾桶") }));
        QVERIFY(Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("今天"))->state().selected);
        QVERIFY(!Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("全部任务"))->state().selected);

        // No event loop runs between setView and the check, so the accessible selected state must
        // follow the store immediately.
        store.setView(QStringLiteral("folder:F2"));
        QVERIFY(Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("生活"))->state().selected);
        QVERIFY(!Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("今天"))->state().selected);
    }

    void selectingARowThroughAccessibilityShowsTheList()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        // A selected task is set first so the toggle can be seen to clear it.
        store.setSelection(QStringLiteral("N"));
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        QVERIFY(Accessibility::doAction(Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("已完成")),
                                        QAccessibleActionInterface::toggleAction()));

        // QTRY_ allows the view change to completed to arrive from the event loop.
        QTRY_COMPARE(store.view(), QStringLiteral("completed"));
        QCOMPARE(store.selection(), QString());
        QVERIFY(Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("已完成"))->state().selected);
    }

    void newFolderRowOpensTheEditorThroughItsAction()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        // In an empty workspace the new-folder prompt is itself a list row, and toggling it opens
        // the editor instead of changing the view, so 全部任务 stays selected.
        QVERIFY(Accessibility::doAction(Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("新建文件夹")),
                                        QAccessibleActionInterface::toggleAction()));

        QTRY_VERIFY(sidebar.folderEditor() != nullptr);
        QCOMPARE(store.view(), QStringLiteral("all"));
        QTRY_VERIFY(Accessibility::find(sidebar.listView(), QAccessible::ListItem, QStringLiteral("全部任务"))->state().selected);
    }

    void keyboardMovesThroughTheListAndReturnOpens()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        Sidebar sidebar(store);
        sidebar.resize(224, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        SidebarListView *list = sidebar.listView();
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        list->setFocus();
        // Focusing the list puts its current row on all before any key is pressed.
        QCOMPARE(list->currentIndex().data(SidebarListModel::IdentifierRole).toString(), QStringLiteral("all"));

        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data(SidebarListModel::IdentifierRole).toString(), QStringLiteral("today"));
        // Moving alone opens nothing.
        QCOMPARE(store.view(), QStringLiteral("all"));
        QVERIFY(Accessibility::find(list, QAccessible::ListItem, QStringLiteral("今天"))->state().focused);

        // Return on the current row opens it, making it the store's view and the selected row.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(store.view(), QStringLiteral("today"));
        QVERIFY(Accessibility::find(list, QAccessible::ListItem, QStringLiteral("今天"))->state().selected);
    }

    void modulesFollowAnAccessibilityToggle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("module");

        QTest::newRow("calendar") << QStringLiteral("日历") << QStringLiteral("calendar");
        // Toggling the already checked 任务 button must leave tasks as the module.
        QTest::newRow("tasks again: stays") << QStringLiteral("任务") << QStringLiteral("tasks");
    }

    // The "Toggle" action of a checkable button emits toggled, never clicked.
    void modulesFollowAnAccessibilityToggle()
    {
        QFETCH(QString, name);
        QFETCH(QString, module);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        WorkspaceModules modules(store);
        modules.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modules));
        QAccessibleInterface *button = Accessibility::find(&modules, QAccessible::CheckBox, name);
        QVERIFY(button != nullptr);

        QVERIFY(Accessibility::doAction(button, QAccessibleActionInterface::toggleAction()));

        // Only the button matching the module may be checked, so exactly one of the two is checked
        // in both rows.
        QCOMPARE(store.module(), module);
        QCOMPARE(Accessibility::find(&modules, QAccessible::CheckBox, QStringLiteral("任务"))->state().checked, module == QLatin1String("tasks"));
        QCOMPARE(Accessibility::find(&modules, QAccessible::CheckBox, QStringLiteral("日历"))->state().checked, module == QLatin1String("calendar"));
    }

    void modulesSetTheModuleOnly()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        store.setSelection(QStringLiteral("N"));
        WorkspaceModules modules(store);

        // Clicking the calendar button must leave the selected task N in place.
        QTest::mouseClick(modules.calendarButton(), Qt::LeftButton);

        QCOMPARE(store.module(), QStringLiteral("calendar"));
        QCOMPARE(store.selection(), QStringLiteral("N"));
        QVERIFY(modules.calendarButton()->isChecked());
        QVERIFY(!modules.tasksButton()->isChecked());
        // The tooltip opens with the module name and a separator before whatever follows.
        QVERIFY(modules.tasksButton()->toolTip().startsWith(QStringLiteral("任务 · ")));
    }

    void footerShowsTheStatusWithItsSymbolAndItsButtonOpensPreferences()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        WorkspaceFooter footer(store);

        // Completing a task leads to a save, after which the store's saved status is shown in the
        // footer's own wording with the checkmark symbol.
        store.toggleCompletion(QStringLiteral("N"));
        QCOMPARE(store.status(), QStringLiteral("所有更改已保存"));
        QCOMPARE(footer.statusText(), QStringLiteral("已保存到本机"));
        QCOMPARE(footer.statusSymbol(), QStringLiteral("checkmark.circle.fill"));

        // A success message other than the saved state still shows with the orange symbol.
        FakeBackupDialogs dialogs;
        // exportLocation points the fake dialogs at a file inside the fixture's directory.
        dialogs.exportLocation = fixture.path(QStringLiteral("backup.json"));
        store.exportBackup(dialogs);
        QCOMPARE(store.status(), QStringLiteral("备份已导出"));
        QCOMPARE(footer.statusText(), QStringLiteral("备份已导出"));
        QCOMPARE(footer.statusSymbol(), QStringLiteral("exclamationmark.circle"));

        QTest::mouseClick(footer.settingsButton(), Qt::LeftButton);
        // The click is seen through the store's showPreferences flag.
        QVERIFY(store.showPreferences());
        QCOMPARE(footer.settingsButton()->accessibleName(), QStringLiteral("设置与备份"));
    }

    void readOnlyFooterShowsTheFailedLoadWithTheWarningSymbol()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::openReadOnly(fixture);
        WorkspaceFooter footer(store);

        // A read-only open reports its failed load in status(), which the footer must repeat word
        // for word.
        QCOMPARE(footer.statusText(), store.status());
        QCOMPARE(footer.statusSymbol(), QStringLiteral("exclamationmark.circle"));
    }
};

// QTEST_MAIN supplies main and the application object these widget tests need.
QTEST_MAIN(SidebarTest)
#include "sidebartest.moc"
