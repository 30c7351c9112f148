/*
 * Tests TaskDetail, the panel that shows the store's selected task, over the sample workspace in a
 * shown, active window. Fixture builds the panel and finds its children by object name, and it
 * drives the panel's combo boxes and actions menu. Tests select tasks through the store, then
 * check labels, enablement and menu items, what each edit writes and whether it adds an undo step.
 * Other tests cover theme switches compared with a fresh build, input-method composition,
 * accessibility actions and the schedule sheet. Screenshots are written only when an environment
 * variable names a directory.
 */
#include "tasks/taskdetail.h"
#include "inputmethod.h"

#include "accessibility.h"
#include "builders.h"
#include "dates.h"
#include "lookcomparison.h"
#include "sampleworkspace.h"
#include "shell/symbolbutton.h"
#include "shell/themeprovider.h"
#include "storefixture.h"
#include "tasks/dateselectionpanel.h"
#include "tasks/datevaluebutton.h"
#include "tasks/notestexteditor.h"
#include "tasks/scheduleeditor.h"
#include "tasks/taskdaterow.h"
#include "tasks/taskdatevalues.h"
#include "tasks/tasktitlefield.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextCursor>

using Dates::iso;

namespace {

// The sample workspace: "P" in folder F1 "工作" with the open sub-task S1, the completed S2 and
// the trashed S3; "L" in F2 "生活"; "N" without folder. The panel sits in a shown, active
// window, as beside the task list.
struct Fixture
{
    // The default argument builds the sample workspace. Tests that need a completed L and a
    // trashed N pass withCompletedAndTrashed, and others pass a built workspace.
    explicit Fixture(const Workspace &workspace = SampleWorkspace::make())
    {
        SampleWorkspace::open(fixture, workspace);
        detail = new TaskDetail(store(), &window);
        window.resize(320, 900);
        detail->resize(320, 900);
        window.show();
        // Activating the window is for the tests that send keys or wait for an active window.
        QApplication::setActiveWindow(&window);
    }

    Store &store() { return fixture.store(); }
    // Dereferences the store's lookup with no check, so only pass an ID the workspace holds.
    [[nodiscard]] const TaskItem &task(const QString &id) { return *store().data().task(id); }

    // First descendant of the panel with this object name and type, searched recursively; null
    // when none matches.
    template<typename T>
    [[nodiscard]] T *find(const QString &name) const
    {
        return detail->findChild<T *>(name);
    }

    // Texts of the actions menu's visible actions that are not separators, in menu order.
    [[nodiscard]] QStringList visibleMenuItems() const
    {
        QStringList items;
        for (QAction *action : detail->actionsMenu()->actions()) {
            if (action->isVisible() && !action->isSeparator()) {
                items.append(action->text());
            }
        }
        return items;
    }

    // First action whose text matches exactly, whether visible or not; null when there is none.
    [[nodiscard]] QAction *menuAction(const QString &text) const
    {
        for (QAction *action : detail->actionsMenu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    // Only rows named subtaskRow that are visible within the panel are kept, so hidden rows do not
    // count as listed sub-tasks.
    [[nodiscard]] QList<QWidget *> subtaskRows() const
    {
        QList<QWidget *> rows;
        for (QWidget *row : detail->findChildren<QWidget *>(QStringLiteral("subtaskRow"))) {
            if (row->isVisibleTo(detail)) {
                rows.append(row);
            }
        }
        return rows;
    }

    // Sets the current index first so the picker shows the choice, then emits activated as a
    // user's pick does. setCurrentIndex on its own never emits activated.
    static void choose(QComboBox *picker, int index)
    {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }

    // Members are destroyed in reverse order, so window goes before the store fixture the panel
    // was built over.
    StoreFixture fixture;
    QWidget window;
    TaskDetail *detail = nullptr;
};

// The sample workspace with L completed and N trashed, both at SampleWorkspace::earlier().
// Sub-task states stay as they are in the sample.
Workspace withCompletedAndTrashed()
{
    Workspace workspace = SampleWorkspace::make();
    TaskItem &done = workspace.tasks[workspace.taskIndex(QStringLiteral("L"))];
    done.completedAt = SampleWorkspace::earlier();
    TaskItem &trashed = workspace.tasks[workspace.taskIndex(QStringLiteral("N"))];
    trashed.deletedAt = SampleWorkspace::earlier();
    return workspace;
}

} // namespace

using InputMethod::commit;
using InputMethod::compose;

class TaskDetailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row builds a panel in one palette, switches to the other, and compares the panel with
    // one built fresh in that palette. The rows cover a parent with sub-tasks, a trashed sub-task
    // and a task without a folder.
    void everyColourFollowsAThemeSwitch_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<QString>("id");

        QTest::newRow("浅色 → 深色, with sub-tasks") << true << QStringLiteral("P");
        QTest::newRow("深色 → 浅色, with sub-tasks") << false << QStringLiteral("P");
        QTest::newRow("浅色 → 深色, trashed sub-task") << true << QStringLiteral("S3");
        QTest::newRow("深色 → 浅色, without folder") << false << QStringLiteral("N");
    }

    // Any colour the panel set only at build time would keep the old theme and show up as a
    // difference.
    void everyColourFollowsAThemeSwitch()
    {
        QFETCH(bool, toDark);
        QFETCH(QString, id);
        const QPalette start = QApplication::palette();
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        Fixture switched;
        switched.store().setSelection(id);

        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        Fixture fresh;
        fresh.store().setSelection(id);
        const QStringList differences = LookComparison::differences(switched.detail, fresh.detail);
        // The palette is restored before QVERIFY2, so a failure does not leave the other theme for
        // the slots that follow.
        LookComparison::switchTo(start);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // An empty selection and an ID that no task holds.
    void drawsNothingWithoutATask_data()
    {
        QTest::addColumn<QString>("selection");

        QTest::newRow("no selection") << QString();
        QTest::newRow("unknown id") << QStringLiteral("GONE");
    }

    // Either way the panel has no task: it is not present, its ID is empty and its title field is
    // hidden.
    void drawsNothingWithoutATask()
    {
        QFETCH(QString, selection);
        Fixture fixture;

        fixture.store().setSelection(selection);

        QVERIFY(!fixture.detail->isPresent());
        QVERIFY(fixture.detail->taskID().isEmpty());
        QVERIFY(!fixture.find<QWidget>(QStringLiteral("detailTitleField"))->isVisible());
    }

    // Per task, the columns give the header text, the completion symbol and label, whether fields
    // are editable, whether the folder picker is enabled, the visible menu texts and whether the
    // trash footer shows.
    void enablementFollowsTheTaskState_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("completionLabel");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("folderEnabled");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<bool>("trashFooter");

        const QStringList openMenu { QStringLiteral("复制任务"), QStringLiteral("移到垃圾桶") };
        const QStringList trashMenu { QStringLiteral("恢复任务"), QStringLiteral("彻底删除…") };
        // An open top-level task: every field is editable.
        QTest::newRow("open") << QStringLiteral("P") << QStringLiteral("任务详情") << QStringLiteral("circle") << QStringLiteral("切换完成状态") << true << true
                              << openMenu << false;
        QTest::newRow("completed") << QStringLiteral("L") << QStringLiteral("任务详情") << QStringLiteral("checkmark.circle.fill")
                                   << QStringLiteral("切换完成状态") << true << true << openMenu << false;
        // A sub-task keeps its fields editable but its folder picker disabled. A folder change on
        // the parent reaches its sub-tasks, as folderChangeCarriesOverToSubtasks checks.
        QTest::newRow("sub-task") << QStringLiteral("S1") << QStringLiteral("任务详情") << QStringLiteral("circle") << QStringLiteral("切换完成状态") << true
                                  << false << openMenu << false;
        // Trashed tasks, sub-tasks included, are read-only and offer restore and permanent
        // deletion in both the menu and the footer.
        QTest::newRow("trashed") << QStringLiteral("N") << QStringLiteral("垃圾桶中的任务") << QStringLiteral("arrow.uturn.backward.circle")
                                 << QStringLiteral("恢复任务") << false << false << trashMenu << true;
        QTest::newRow("trashed sub-task") << QStringLiteral("S3") << QStringLiteral("垃圾桶中的任务") << QStringLiteral("arrow.uturn.backward.circle")
                                          << QStringLiteral("恢复任务") << false << false << trashMenu << true;
    }

    void enablementFollowsTheTaskState()
    {
        QFETCH(QString, id);
        QFETCH(QString, header);
        QFETCH(QString, symbol);
        QFETCH(QString, completionLabel);
        QFETCH(bool, editable);
        QFETCH(bool, folderEnabled);
        QFETCH(QStringList, menu);
        QFETCH(bool, trashFooter);
        Fixture fixture(withCompletedAndTrashed());

        fixture.store().setSelection(id);

        QVERIFY(fixture.detail->isPresent());
        QCOMPARE(fixture.find<QLabel>(QStringLiteral("detailHeaderTitle"))->text(), header);
        auto *completion = fixture.find<SymbolButton>(QStringLiteral("detailCompletionButton"));
        QCOMPARE(completion->symbol(), symbol);
        QCOMPARE(completion->accessibleName(), completionLabel);
        QCOMPARE(completion->toolTip(), completionLabel);
        // The completion button stays enabled in every row; for a trashed task it restores the
        // task.
        QVERIFY(completion->isEnabled());
        QCOMPARE(fixture.detail->titleField()->isEnabled(), editable);
        QCOMPARE(fixture.find<TaskDateRow>(QStringLiteral("detailDateRow"))->isEnabled(), editable);
        QCOMPARE(fixture.find<QComboBox>(QStringLiteral("detailFolderPicker"))->isEnabled(), folderEnabled);
        QCOMPARE(fixture.find<QComboBox>(QStringLiteral("detailPriorityPicker"))->isEnabled(), editable);
        QCOMPARE(fixture.detail->notesEditor()->isEditable(), editable);
        QCOMPARE(fixture.visibleMenuItems(), menu);
        QCOMPARE(fixture.find<QWidget>(QStringLiteral("detailAutosaveNote"))->isVisible(), !trashFooter);
        QCOMPARE(fixture.find<QPushButton>(QStringLiteral("detailRestoreButton"))->isVisible(), trashFooter);
        QCOMPARE(fixture.find<QPushButton>(QStringLiteral("detailDeleteButton"))->isVisible(), trashFooter);
    }

    // Selecting every task in turn and moving the date reference must neither emit dataChanged,
    // change the data nor rewrite workspace.json.
    void showingTasksWritesNothing()
    {
        Fixture fixture(withCompletedAndTrashed());
        const QByteArray file = fixture.fixture.readFile(QStringLiteral("workspace.json"));
        const Workspace data = fixture.store().data();
        QSignalSpy changes(&fixture.store(), &Store::dataChanged);

        // P comes again at the end, so going back to a task shown earlier is covered too.
        for (const QString &id : { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("L"),
                                   QStringLiteral("N"), QStringLiteral("P") }) {
            fixture.store().setSelection(id);
        }
        fixture.store().setDateReference(iso(QStringLiteral("2025-03-06T00:00:01+08:00")));

        QCOMPARE(changes.size(), 0);
        QCOMPARE(fixture.store().data(), data);
        QCOMPARE(fixture.fixture.readFile(QStringLiteral("workspace.json")), file);
    }

    void fieldEditsAreSavedWithoutUndo_data()
    {
        QTest::addColumn<QString>("field");

        QTest::newRow("title") << QStringLiteral("title");
        QTest::newRow("notes") << QStringLiteral("notes");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("priority") << QStringLiteral("priority");
    }

    // Each field edit on N is saved at once, sets updatedAt and leaves no undo step.
    void fieldEditsAreSavedWithoutUndo()
    {
        QFETCH(QString, field);
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        const QByteArray file = fixture.fixture.readFile(QStringLiteral("workspace.json"));
        QSignalSpy changes(&fixture.store(), &Store::dataChanged);

        if (field == QStringLiteral("title")) {
            // The cursor is moved to the end first, so the typed character is appended to the
            // title.
            fixture.detail->titleField()->moveCursor(QTextCursor::End);
            QTest::keyClicks(fixture.detail->titleField(), QStringLiteral("!"));
            QCOMPARE(fixture.task(QStringLiteral("N")).title, QStringLiteral("读书!"));
        } else if (field == QStringLiteral("notes")) {
            QTest::keyClicks(fixture.detail->notesEditor(), QStringLiteral("ab"));
            QCOMPARE(fixture.task(QStringLiteral("N")).notes, QStringLiteral("ab"));
        } else if (field == QStringLiteral("folder")) {
            // Index 2 is the second folder, F2, because index 0 is the no-folder entry (see
            // pickersOfferFoldersAndPriorities).
            Fixture::choose(fixture.find<QComboBox>(QStringLiteral("detailFolderPicker")), 2);
            QCOMPARE(fixture.task(QStringLiteral("N")).folderID, std::optional<QString>(QStringLiteral("F2")));
        } else {
            // The priority picker's index is the stored priority, so index 3 gives 3.
            Fixture::choose(fixture.find<QComboBox>(QStringLiteral("detailPriorityPicker")), 3);
            QCOMPARE(fixture.task(QStringLiteral("N")).priority, 3);
        }

        // Each keystroke or pick is an edit and a save of its own.
        QVERIFY(changes.size() >= 1);
        // Two keystrokes into the notes give two saves. The other fields take one keystroke or one
        // pick each.
        QCOMPARE(changes.size(), field == QStringLiteral("notes") ? 2 : 1);
        // updatedAt takes the store fixture's clock value.
        QCOMPARE(fixture.task(QStringLiteral("N")).updatedAt, StoreFixture::defaultNow());
        QVERIFY(fixture.fixture.readFile(QStringLiteral("workspace.json")) != file);
        QVERIFY(!fixture.store().canUndo());
    }

    // Choosing the folder and the priority that L already shows must write nothing.
    void pickingTheShownValueWritesNothing()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("L"));
        QSignalSpy changes(&fixture.store(), &Store::dataChanged);

        Fixture::choose(fixture.find<QComboBox>(QStringLiteral("detailFolderPicker")), 2);
        Fixture::choose(fixture.find<QComboBox>(QStringLiteral("detailPriorityPicker")), 0);

        QCOMPARE(changes.size(), 0);
    }

    // The folder picker lists the no-folder entry, then the workspace's folders, with L's folder
    // as current. The priority picker has four entries, from index 0 for none to index 3.
    void pickersOfferFoldersAndPriorities()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("L"));
        auto *folders = fixture.find<QComboBox>(QStringLiteral("detailFolderPicker"));
        auto *priorities = fixture.find<QComboBox>(QStringLiteral("detailPriorityPicker"));

        QCOMPARE(folders->count(), 3);
        QCOMPARE(folders->itemText(0), QStringLiteral("无文件夹"));
        QCOMPARE(folders->itemText(1), QStringLiteral("工作"));
        QCOMPARE(folders->itemText(2), QStringLiteral("生活"));
        QCOMPARE(folders->currentText(), QStringLiteral("生活"));
        QCOMPARE(folders->accessibleName(), QStringLiteral("文件夹"));
        QCOMPARE(priorities->count(), 4);
        QCOMPARE(priorities->itemText(0), QStringLiteral("无优先级"));
        QCOMPARE(priorities->itemText(3), QStringLiteral("高优先级"));
        QCOMPARE(priorities->accessibleName(), QStringLiteral("优先级"));
    }

    // Moving parent P to F2 moves all three sub-tasks with it, the completed S2 and the trashed S3
    // included, and adds no undo step.
    void folderChangeCarriesOverToSubtasks()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("P"));

        Fixture::choose(fixture.find<QComboBox>(QStringLiteral("detailFolderPicker")), 2);

        for (const QString &id : { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3") }) {
            QCOMPARE(fixture.task(id).folderID, std::optional<QString>(QStringLiteral("F2")));
        }
        QVERIFY(!fixture.store().canUndo());
    }

    // Takes one task through duplicate, trash, restore from the menu and from the footer, then
    // permanent deletion, which only files a request and removes no task.
    void menuDuplicatesTrashesAndRestoresTheTask()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("L"));

        // "复制任务" shows the copy.
        fixture.menuAction(QStringLiteral("复制任务"))->trigger();
        // The copy gets a new ID and becomes the selection, and the panel follows it.
        const QString copy = fixture.store().selection();
        QVERIFY(copy != QStringLiteral("L"));
        QCOMPARE(fixture.detail->taskID(), copy);
        QCOMPARE(fixture.task(copy).title, QStringLiteral("买菜（副本）"));

        // "移到垃圾桶" closes the panel.
        fixture.menuAction(QStringLiteral("移到垃圾桶"))->trigger();
        QVERIFY(fixture.task(copy).isTrashed());
        QVERIFY(!fixture.detail->isPresent());

        // A trashed task: restore from the menu, and from the footer.
        fixture.store().setSelection(copy);
        fixture.menuAction(QStringLiteral("恢复任务"))->trigger();
        QVERIFY(!fixture.task(copy).isTrashed());
        // Trashed again and reselected, so the footer's restore button is the path under test.
        fixture.store().moveToTrash(copy);
        fixture.store().setSelection(copy);
        QTest::mouseClick(fixture.find<QPushButton>(QStringLiteral("detailRestoreButton")), Qt::LeftButton);
        QVERIFY(!fixture.task(copy).isTrashed());

        // "彻底删除…" only asks for the confirmation.
        fixture.store().moveToTrash(copy);
        fixture.store().setSelection(copy);
        const qsizetype tasks = fixture.store().data().tasks.size();
        fixture.menuAction(QStringLiteral("彻底删除…"))->trigger();
        QVERIFY(fixture.store().trashDeletionRequest().has_value());
        QCOMPARE(fixture.store().data().tasks.size(), tasks);
        // The request is cleared so that the request made by the footer button is seen on its own.
        fixture.store().setTrashDeletionRequest(std::nullopt);
        QTest::mouseClick(fixture.find<QPushButton>(QStringLiteral("detailDeleteButton")), Qt::LeftButton);
        QVERIFY(fixture.store().trashDeletionRequest().has_value());
    }

    void completionButtonTogglesCompletionAndShowsWhenItWasDone()
    {
        // P is open in this workspace. A click completes it and shows the completion time at the
        // clock's 10:00; a second click reopens it and hides the time.
        Fixture fixture(withCompletedAndTrashed());
        fixture.store().setSelection(QStringLiteral("P"));
        auto *completion = fixture.find<SymbolButton>(QStringLiteral("detailCompletionButton"));
        auto *completedAt = fixture.find<QLabel>(QStringLiteral("detailCompletedAt"));
        QVERIFY(!completedAt->isVisibleTo(fixture.detail));

        QTest::mouseClick(completion, Qt::LeftButton);
        QVERIFY(fixture.task(QStringLiteral("P")).isCompleted());
        QCOMPARE(completion->symbol(), QStringLiteral("checkmark.circle.fill"));
        QVERIFY(completedAt->isVisibleTo(fixture.detail));
        QCOMPARE(completedAt->text(), QStringLiteral("完成于 3月5日 10:00"));

        QTest::mouseClick(completion, Qt::LeftButton);
        QVERIFY(!fixture.task(QStringLiteral("P")).isCompleted());
        QVERIFY(!completedAt->isVisibleTo(fixture.detail));

        // A trashed task's button restores it.
        fixture.store().setSelection(QStringLiteral("N"));
        // N is trashed here, so its completion button restores it.
        QTest::mouseClick(completion, Qt::LeftButton);
        QVERIFY(!fixture.task(QStringLiteral("N")).isTrashed());
    }

    void subtaskListAndProgress()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("P"));
        auto *count = fixture.find<QLabel>(QStringLiteral("detailSubtaskCount"));

        // S3 is in the trash: two listed, one of them completed.
        QList<QWidget *> rows = fixture.subtaskRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(count->text(), QStringLiteral("1/2"));
        QCOMPARE(rows.at(0)->findChild<SymbolButton *>(QStringLiteral("subtaskTitle"))->text(), QStringLiteral("打开的子任务"));
        QVERIFY(!rows.at(0)->findChild<SymbolButton *>(QStringLiteral("subtaskTitle"))->isStrikeOut());
        QVERIFY(rows.at(1)->findChild<SymbolButton *>(QStringLiteral("subtaskTitle"))->isStrikeOut());
        QCOMPARE(rows.at(1)->findChild<SymbolButton *>(QStringLiteral("subtaskToggle"))->symbol(), QStringLiteral("checkmark.circle.fill"));

        // Its circle toggles the sub-task, as one undo step.
        QTest::mouseClick(rows.at(0)->findChild<SymbolButton *>(QStringLiteral("subtaskToggle")), Qt::LeftButton);
        // Unlike the field edits above, toggling a sub-task records an undo step.
        QVERIFY(fixture.task(QStringLiteral("S1")).isCompleted());
        QCOMPARE(count->text(), QStringLiteral("2/2"));
        QVERIFY(fixture.store().canUndo());

        // "minus.circle" trashes only that sub-task.
        QTest::mouseClick(fixture.subtaskRows().at(1)->findChild<SymbolButton *>(QStringLiteral("subtaskTrash")), Qt::LeftButton);
        // Row 1 is S2. Once it is trashed only S1 is listed, the parent stays shown and the count
        // reads 1/1.
        QVERIFY(fixture.task(QStringLiteral("S2")).isTrashed());
        QVERIFY(!fixture.task(QStringLiteral("P")).isTrashed());
        QCOMPARE(fixture.detail->taskID(), QStringLiteral("P"));
        QCOMPARE(fixture.subtaskRows().size(), 1);
        QCOMPARE(count->text(), QStringLiteral("1/1"));

        // Its title shows the sub-task, whose parent link leads back.
        QTest::mouseClick(fixture.subtaskRows().at(0)->findChild<SymbolButton *>(QStringLiteral("subtaskTitle")), Qt::LeftButton);
        // Showing a sub-task hides the sub-task section and shows a link named after its parent.
        QCOMPARE(fixture.detail->taskID(), QStringLiteral("S1"));
        QVERIFY(!fixture.find<QWidget>(QStringLiteral("detailSubtasks"))->isVisibleTo(fixture.detail));
        auto *parentLink = fixture.find<SymbolButton>(QStringLiteral("detailParentLink"));
        QVERIFY(parentLink->isVisibleTo(fixture.detail));
        QCOMPARE(parentLink->text(), QStringLiteral("项目"));
        QTest::mouseClick(parentLink, Qt::LeftButton);
        QCOMPARE(fixture.detail->taskID(), QStringLiteral("P"));
    }

    void noSubtaskSectionWithoutListedSubtasks()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        QVERIFY(!fixture.find<QWidget>(QStringLiteral("detailSubtasks"))->isVisibleTo(fixture.detail));
        QVERIFY(!fixture.find<QWidget>(QStringLiteral("detailParentLink"))->isVisibleTo(fixture.detail));
    }

    // Composition text from an input method saves nothing. Only the commit writes, once, appended
    // at the cursor, with no undo step.
    void titleInputMethodSavesTheCommitOnce()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        TaskTitleField *title = fixture.detail->titleField();
        title->moveCursor(QTextCursor::End);
        QSignalSpy changes(&fixture.store(), &Store::dataChanged);

        compose(title, QStringLiteral("b"));
        compose(title, QStringLiteral("biji"));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(fixture.task(QStringLiteral("N")).title, QStringLiteral("读书"));

        // Another edit reaches the store mid-composition: the field keeps the composition.
        fixture.store().updateTask(false, QStringLiteral("N"), [](TaskItem &task) { task.priority = 2; });
        // A store change during composition emits a dataChanged of its own. The commit must still
        // land and keep priority 2.
        QCOMPARE(changes.size(), 1);

        commit(title, QStringLiteral("笔记"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(fixture.task(QStringLiteral("N")).title, QStringLiteral("读书笔记"));
        QCOMPARE(fixture.task(QStringLiteral("N")).priority, 2);
        QVERIFY(!fixture.store().canUndo());
    }

    // The same for notes: two compositions save nothing and the commit saves once.
    void notesInputMethodSavesTheCommitOnce()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        NotesTextEditor *notes = fixture.detail->notesEditor();
        QSignalSpy changes(&fixture.store(), &Store::dataChanged);

        compose(notes, QStringLiteral("zhong"));
        compose(notes, QStringLiteral("zhongwen"));
        QCOMPARE(changes.size(), 0);

        commit(notes, QStringLiteral("中文"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(fixture.task(QStringLiteral("N")).notes, QStringLiteral("中文"));
    }

    // Typing x after the first character saves the title. The cursor stays at 2 and the field's
    // own undo history survives the store update.
    void typingKeepsTheCursorThroughTheRefresh()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        TaskTitleField *title = fixture.detail->titleField();
        QTextCursor cursor = title->textCursor();
        cursor.setPosition(1);
        title->setTextCursor(cursor);

        QTest::keyClicks(title, QStringLiteral("x"));

        QCOMPARE(fixture.task(QStringLiteral("N")).title, QStringLiteral("读x书"));
        QCOMPARE(title->textCursor().position(), 2);
        QVERIFY(title->document()->isUndoAvailable());
    }

    // Another task gets a new notes editor object, empty and with no undo history, so typing on N
    // cannot be undone into L.
    void anotherTaskGetsFreshEditors()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        QTest::keyClicks(fixture.detail->notesEditor(), QStringLiteral("note"));
        NotesTextEditor *before = fixture.detail->notesEditor();

        fixture.store().setSelection(QStringLiteral("L"));

        QVERIFY(fixture.detail->notesEditor() != before);
        QVERIFY(fixture.detail->notesEditor()->value().isEmpty());
        QVERIFY(!fixture.detail->notesEditor()->document()->isUndoAvailable());
        QCOMPARE(fixture.detail->titleField()->value(), QStringLiteral("买菜"));
    }

    void escapeAndCloseClearTheSelection_data()
    {
        QTest::addColumn<bool>("escape");

        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }

    // Escape in the notes editor and the close button both clear the selection and emit
    // presentChanged exactly once, with false.
    void escapeAndCloseClearTheSelection()
    {
        QFETCH(bool, escape);
        Fixture fixture;
        // Waits for the window to be active before focusing the editor and sending the key.
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.store().setSelection(QStringLiteral("N"));
        QSignalSpy present(fixture.detail, &TaskDetail::presentChanged);
        auto *close = fixture.find<SymbolButton>(QStringLiteral("detailCloseButton"));
        QCOMPARE(close->toolTip(), QStringLiteral("关闭详情 · Esc"));
        QCOMPARE(close->accessibleName(), QStringLiteral("关闭详情"));

        if (escape) {
            fixture.detail->notesEditor()->setFocus();
            QTest::keyClick(fixture.detail->notesEditor(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(close, Qt::LeftButton);
        }

        QVERIFY(fixture.store().selection().isEmpty());
        QVERIFY(!fixture.detail->isPresent());
        QCOMPARE(present.size(), 1);
        QCOMPARE(present.at(0).at(0).toBool(), false);
    }

    // Completing N adds an undo step and typing notes does not. Undo therefore reverts only the
    // completion and keeps the notes, and the panel is expected to be gone afterwards.
    void undoKeepsPanelEdits()
    {
        Fixture fixture;
        fixture.store().setSelection(QStringLiteral("N"));
        QTest::mouseClick(fixture.find<SymbolButton>(QStringLiteral("detailCompletionButton")), Qt::LeftButton);
        QVERIFY(fixture.task(QStringLiteral("N")).isCompleted());

        QTest::keyClicks(fixture.detail->notesEditor(), QStringLiteral("return it"));
        fixture.store().undo();

        QVERIFY(!fixture.task(QStringLiteral("N")).isCompleted());
        QCOMPARE(fixture.task(QStringLiteral("N")).notes, QStringLiteral("return it"));
        QVERIFY(!fixture.detail->isPresent());
    }

    // The row opens a window-modal ScheduleEditor for the shown task. The QPointer turns null once
    // the sheet is deleted, which QTRY_VERIFY polls for.
    void dateRowOpensTheScheduleSheet()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.store().setSelection(QStringLiteral("N"));

        QTest::mouseClick(fixture.find<TaskDateRow>(QStringLiteral("detailDateRow")), Qt::LeftButton);

        QPointer<ScheduleEditor> sheet = fixture.detail->scheduleEditor();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->task().id, QStringLiteral("N"));
        QCOMPARE(QApplication::activeModalWidget(), sheet.data());

        // Escape belongs to the sheet while it is open: the panel stays.
        QTest::keyClick(sheet.data(), Qt::Key_Escape);
        QCOMPARE(fixture.store().selection(), QStringLiteral("N"));
        QTRY_VERIFY(!sheet);

        // Showing another task closes a sheet opened for the previous one.
        sheet = fixture.detail->openScheduleEditor();
        fixture.store().setSelection(QStringLiteral("L"));
        QTRY_VERIFY(!sheet);
    }

    // Rows pair a task's start, end and all-day flag with the lines the row lists and whether it
    // is overdue against the 10:00 clock. An empty string means no date.
    void dateRowListsTheTimingAndMarksItOverdue_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("overdue");

        QTest::newRow("no dates") << QString() << QString() << true << QStringList { QStringLiteral("完成 未设置时间") } << false;
        // Due today is not overdue, even though its midnight start lies before 10:00.
        QTest::newRow("all-day, due today") << QStringLiteral("2025-03-05T00:00:00+08:00") << QString() << true << QStringList { QStringLiteral("完成 3月5日") }
                                            << false;
        // The range ends at 09:30, before the clock's 10:00, so it is overdue.
        QTest::newRow("timed range, ended") << QStringLiteral("2025-03-05T08:00:00+08:00") << QStringLiteral("2025-03-05T09:30:00+08:00") << false
                                            << QStringList { QStringLiteral("开始 3月5日 08:00"), QStringLiteral("结束 3月5日 09:30") } << true;
        QTest::newRow("all-day, due yesterday") << QStringLiteral("2025-03-04T00:00:00+08:00") << QString() << true
                                                << QStringList { QStringLiteral("完成 3月4日") } << true;
    }

    void dateRowListsTheTimingAndMarksItOverdue()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, allDay);
        QFETCH(QStringList, lines);
        QFETCH(bool, overdue);
        // A workspace that holds only T, built by Builders.
        TaskItem task = Builders::makeTask(QStringLiteral("T"));
        task.start = Dates::isoOrNone(start);
        task.end = Dates::isoOrNone(end);
        task.allDay = allDay;
        Fixture fixture(Builders::makeWorkspace({}, { task }));

        fixture.store().setSelection(QStringLiteral("T"));

        auto *row = fixture.find<TaskDateRow>(QStringLiteral("detailDateRow"));
        QStringList shown;
        for (const TaskTimeLine &line : row->lines()) {
            // Label and value are joined by one space to match the expected lines.
            shown.append(line.label + QLatin1Char(' ') + line.value);
        }
        QCOMPARE(shown, lines);
        QCOMPARE(row->isOverdue(), overdue);
        QCOMPARE(row->accessibleName(), QStringLiteral("编辑日期与时间"));
    }

    void readOnlyStoreShowsNothing()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::openReadOnly(fixture);
        TaskDetail detail(store);
        // The error left by the read-only load is kept, so selecting must not replace it.
        const QString loadError = store.error();
        // A read-only store has no tasks to show; the panel stays blank and writes nothing.
        store.setSelection(QStringLiteral("N"));
        QVERIFY(!detail.isPresent());
        QCOMPARE(store.error(), loadError);
    }

    // Pictures for checking the look by eye under Xvfb: TAMSEL_SCREENSHOT_DIR=<dir>.
    void screenshots()
    {
        // Skipped unless the variable names a directory; mkpath creates the directory when it is
        // missing.
        const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
        if (directory.isEmpty()) {
            QSKIP("TAMSEL_SCREENSHOT_DIR is not set");
        }
        QDir().mkpath(directory);
        // The Fusion style and the light palette are application-wide and stay in place for the
        // slots after this one.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(ThemeProvider::lightPalette());
        Workspace workspace = withCompletedAndTrashed();
        TaskItem &parent = workspace.tasks[workspace.taskIndex(QStringLiteral("P"))];
        parent.notes = QStringLiteral("季度总结：整理数据，写初稿，周五前发给团队。");
        parent.priority = 2;
        parent.start = iso(QStringLiteral("2025-03-07T09:00:00+08:00"));
        parent.end = iso(QStringLiteral("2025-03-07T11:30:00+08:00"));
        parent.allDay = false;
        Fixture fixture(workspace);
        fixture.window.resize(290, 820);
        fixture.detail->resize(290, 820);

        // Layouts settle in the event loop, as they would on screen.
        const auto settle = [] {
            // Three passes of processEvents let posted layout requests run before each grab.
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
        };
        fixture.store().setSelection(QStringLiteral("P"));
        settle();
        QVERIFY(fixture.detail->grab().save(directory + QStringLiteral("/detail-open.png")));
        fixture.store().setSelection(QStringLiteral("S1"));
        settle();
        QVERIFY(fixture.detail->grab().save(directory + QStringLiteral("/detail-subtask.png")));
        fixture.store().setSelection(QStringLiteral("N"));
        settle();
        QVERIFY(fixture.detail->grab().save(directory + QStringLiteral("/detail-trashed.png")));

        // The end is picked at 09:00 on P's start day, equal to P's 09:00 start, which the sheet
        // reports as an invalid range.
        fixture.store().setSelection(QStringLiteral("P"));
        ScheduleEditor *sheet = fixture.detail->openScheduleEditor();
        DateSelectionPanel *panel = sheet->dateValues()->endButton()->openPanel();
        panel->pickDay(iso(QStringLiteral("2025-03-07T00:00:00+08:00")));
        panel->findChild<QLineEdit *>(QStringLiteral("timeField"))->setText(QStringLiteral("09:00"));
        panel->confirm();
        QVERIFY(sheet->isInvalidRange());
        settle();
        QVERIFY(sheet->grab().save(directory + QStringLiteral("/schedule-warning.png")));
    }

    // Rows pair an object name and an accessible name with the effect that pressing the button
    // must have.
    void panelButtonsWorkThroughAccessibility_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("effect");

        QTest::newRow("close") << QStringLiteral("detailCloseButton") << QStringLiteral("关闭详情") << QStringLiteral("dismissed");
        QTest::newRow("completion") << QStringLiteral("detailCompletionButton") << QStringLiteral("切换完成状态") << QStringLiteral("P completed");
        QTest::newRow("sub-task completion") << QStringLiteral("subtaskToggle") << QStringLiteral("切换完成状态") << QStringLiteral("S1 completed");
        QTest::newRow("sub-task trash") << QStringLiteral("subtaskTrash") << QStringLiteral("删除子任务") << QStringLiteral("S1 trashed");
        QTest::newRow("sub-task title") << QStringLiteral("subtaskTitle") << QStringLiteral("打开的子任务") << QStringLiteral("S1 selected");
        QTest::newRow("date row") << QStringLiteral("detailDateRow") << QStringLiteral("编辑日期与时间") << QStringLiteral("schedule editor");
    }

    // Found by role and name as a screen reader finds them; their press action does what a
    // click does.
    void panelButtonsWorkThroughAccessibility()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        QFETCH(QString, effect);
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        fixture.store().setSelection(QStringLiteral("P"));
        QAccessibleInterface *button = nullptr;
        // Several buttons share a name, such as P's completion button and S1's toggle, so the
        // object name picks the one under test.
        for (QAccessibleInterface *candidate : Accessibility::findAll(fixture.detail, QAccessible::Button, name)) {
            if (candidate->object()->objectName() == objectName) {
                button = candidate;
                break;
            }
        }
        // On failure the message lists the name of every button found.
        QVERIFY2(button != nullptr, qPrintable(Accessibility::namesOf(fixture.detail, QAccessible::Button).join(u',')));

        QVERIFY(Accessibility::doAction(button, QAccessibleActionInterface::pressAction()));

        // QTRY_ macros poll, so an effect that arrives through the event loop is still seen.
        if (effect == QLatin1String("dismissed")) {
            QTRY_COMPARE(fixture.store().selection(), QString());
        } else if (effect == QLatin1String("P completed")) {
            QTRY_VERIFY(fixture.task(QStringLiteral("P")).isCompleted());
        } else if (effect == QLatin1String("S1 completed")) {
            QTRY_VERIFY(fixture.task(QStringLiteral("S1")).isCompleted());
        } else if (effect == QLatin1String("S1 trashed")) {
            QTRY_VERIFY(fixture.task(QStringLiteral("S1")).deletedAt.has_value());
        } else if (effect == QLatin1String("S1 selected")) {
            QTRY_COMPARE(fixture.store().selection(), QStringLiteral("S1"));
        } else {
            QTRY_VERIFY(fixture.detail->scheduleEditor() != nullptr);
        }
    }
};

QTEST_MAIN(TaskDetailTest)
#include "taskdetailtest.moc"
