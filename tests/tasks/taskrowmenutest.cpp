/*
 * Checks that TaskRowMenu::build gives a task row a context menu whose actions depend on the
 * task's state, and that triggering those actions changes the Store. Each test opens the sample
 * workspace through a StoreFixture and builds a menu for a task id under a local parent widget. It
 * then reads the menu back by action text through the two helpers. Because the offered actions
 * change with the task's state, the command test builds a fresh menu before each step. A menu
 * built before its task changes must leave the workspace as it is when triggered.
 */
#include "tasks/taskrowmenu.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QMenu>
#include <QTest>

namespace {

// Separators carry no text, so they are written as "—", which lets the expected lists in the data
// rows show where a separator sits.
QStringList textsOf(const QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions()) {
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return texts;
}

QAction *actionNamed(const QMenu &menu, const QString &text)
{
    // The first action with exactly this text wins, and nullptr is returned when none has it, so a
    // renamed label changes what the tests find.
    for (QAction *action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

class TaskRowMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows cover an open task, a completed sub-task and a trashed task. The folder column is
    // read only when the menu has a move-to-folder entry, so the trash row's false is never
    // checked.
    void menuOffersWhatTheTasksStateAllows_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("folderMenuEnabled");

        const QString move = QStringLiteral("移动到文件夹");
        QTest::newRow("open") << QStringLiteral("N")
                              << QStringList { QStringLiteral("完成任务"), QStringLiteral("复制任务"), move, QStringLiteral("—"), QStringLiteral("移到垃圾桶") }
                              << true;
        QTest::newRow("completed sub-task") << QStringLiteral(
            "S2") << QStringList { QStringLiteral("重新打开"), QStringLiteral("复制任务"), move, QStringLiteral("—"), QStringLiteral("移到垃圾桶") }
                                            << false;
        QTest::newRow("in the trash") << QStringLiteral("S3") << QStringList { QStringLiteral("恢复任务"), QStringLiteral("—"), QStringLiteral("彻底删除…") }
                                      << false;
    }

    void menuOffersWhatTheTasksStateAllows()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, texts);
        QFETCH(bool, folderMenuEnabled);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        QWidget parent;

        QMenu *menu = TaskRowMenu::build(store, id, &parent);

        QCOMPARE(textsOf(*menu), texts);
        // The submenu is checked only when the entry exists. It lists the no-folder choice first,
        // then the sample workspace's folders.
        if (QAction *move = actionNamed(*menu, QStringLiteral("移动到文件夹"))) {
            QCOMPARE(move->isEnabled(), folderMenuEnabled);
            QCOMPARE(textsOf(*move->menu()), (QStringList { QStringLiteral("无文件夹"), QStringLiteral("工作"), QStringLiteral("生活") }));
        }
    }

    void unknownTaskHasNoMenu()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        QWidget parent;
        // An id that matches no task yields nullptr rather than an empty menu.
        QCOMPARE(TaskRowMenu::build(store, QStringLiteral("NOPE"), &parent), nullptr);
    }

    void menuCommandsActOnTheStore()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        QWidget parent;

        // Triggering the first entry of an open task's menu marks that task completed in the
        // store.
        actionNamed(*TaskRowMenu::build(store, QStringLiteral("N"), &parent), QStringLiteral("完成任务"))->trigger();
        QVERIFY(store.data().task(QStringLiteral("N"))->isCompleted());

        QMenu *menu = TaskRowMenu::build(store, QStringLiteral("L"), &parent);
        // Choosing a folder in the submenu sets the task's folderID, which here is F1 for the
        // entry chosen.
        actionNamed(*actionNamed(*menu, QStringLiteral("移动到文件夹"))->menu(), QStringLiteral("工作"))->trigger();
        QCOMPARE(store.data().task(QStringLiteral("L"))->folderID, std::optional<QString>(QStringLiteral("F1")));

        const qsizetype before = store.data().tasks.size();
        // Duplicating adds exactly one task and selects the copy, whose title gets a suffix added
        // to the original.
        actionNamed(*TaskRowMenu::build(store, QStringLiteral("L"), &parent), QStringLiteral("复制任务"))->trigger();
        QCOMPARE(store.data().tasks.size(), before + 1);
        QCOMPARE(store.selectedTask()->title, QStringLiteral("买菜（副本）"));

        // After L is trashed, its menus offer restore and permanent delete instead of complete,
        // copy and move.
        actionNamed(*TaskRowMenu::build(store, QStringLiteral("L"), &parent), QStringLiteral("移到垃圾桶"))->trigger();
        QVERIFY(store.data().task(QStringLiteral("L"))->isTrashed());

        // Permanent delete leaves the task in place and records a trash deletion request that
        // carries the task's title, and only that request is checked here.
        actionNamed(*TaskRowMenu::build(store, QStringLiteral("L"), &parent), QStringLiteral("彻底删除…"))->trigger();
        QCOMPARE(store.trashDeletionRequest()->taskTitle, std::optional<QString>(QStringLiteral("买菜")));

        actionNamed(*TaskRowMenu::build(store, QStringLiteral("L"), &parent), QStringLiteral("恢复任务"))->trigger();
        QVERIFY(!store.data().task(QStringLiteral("L"))->isTrashed());
    }

    void menuOutlivingItsRow()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        QWidget parent;
        QMenu *menu = TaskRowMenu::build(store, QStringLiteral("N"), &parent);

        // While the menu is open the task goes to the trash elsewhere: its row is gone.
        store.moveToTrash(QStringLiteral("N"));
        // The snapshot is taken after the trash move, so the comparison shows that the stale
        // complete action changed nothing more.
        const Workspace before = store.data();
        actionNamed(*menu, QStringLiteral("完成任务"))->trigger();

        QCOMPARE(store.data(), before);
    }
};

QTEST_MAIN(TaskRowMenuTest)
#include "taskrowmenutest.moc"
