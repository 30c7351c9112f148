/*
 * Checks folder creation, update and deletion against the sample workspace. Names are trimmed and
 * blank ones ignored. A new folder gets a generated 36-character upper-case id and becomes the
 * shown view. Updates that change nothing, name an unknown id or give a blank name record no undo
 * step. Deleting a folder takes its tasks out of it without re-dating them. Each case opens a
 * fresh StoreFixture, snapshots the data before acting and compares afterwards.
 */
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The same read-only error text the store sets.
const QString kReadOnlyEdit = QStringLiteral("数据读取失败时不能编辑。请先在设置中恢复备份。");
}

class StoreFolderOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creatingAFolderTrimsItsNameAndIgnoresBlankOnes_data();
    void creatingAFolderTrimsItsNameAndIgnoresBlankOnes();
    void createWhileReadOnlyStillSwitchesView();
    void updatingAFolderSavesOnlyRealChangesToKnownFolders_data();
    void updatingAFolderSavesOnlyRealChangesToKnownFolders();
    void deletingAFolderKeepsItsTasksWithoutAFolderAndLeavesItsList_data();
    void deletingAFolderKeepsItsTasksWithoutAFolderAndLeavesItsList();
};

void StoreFolderOperationsTest::creatingAFolderTrimsItsNameAndIgnoresBlankOnes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored"); // "" when nothing is created

    // Leading and trailing spaces and the newline are stripped before the name is stored.
    QTest::newRow("trimmed") << QStringLiteral("  读书会 \n") << QStringLiteral("读书会");
    // A whitespace-only name creates nothing, so no undo step is recorded and the view stays
    // "all".
    QTest::newRow("blank is ignored") << QStringLiteral(" \n ") << QString();
}

void StoreFolderOperationsTest::creatingAFolderTrimsItsNameAndIgnoresBlankOnes()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();

    store.createFolder(name, QStringLiteral("teal"));

    if (stored.isEmpty()) {
        QVERIFY(store.data() == before);
        QCOMPARE(store.view(), QStringLiteral("all"));
        QVERIFY(!store.canUndo());
        return;
    }
    QCOMPARE(store.data().folders.size(), before.folders.size() + 1);
    const TaskFolder &folder = store.data().folders.last();
    QCOMPARE(folder.name, stored);
    QCOMPARE(folder.color, QStringLiteral("teal"));
    // The id is generated: 36 characters with no lower-case letters.
    QCOMPARE(folder.id.size(), 36);
    QCOMPARE(folder.id.toUpper(), folder.id);
    // The view becomes "folder:" followed by the new id, so the new folder is shown at once.
    QCOMPARE(store.view(), QStringLiteral("folder:") + folder.id);
    QCOMPARE(store.history().size(), 1);
}

void StoreFolderOperationsTest::createWhileReadOnlyStillSwitchesView()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::openReadOnly(fixture);

    store.createFolder(QStringLiteral("读书会"), QStringLiteral("blue"));

    QVERIFY(store.data().folders.isEmpty());
    QCOMPARE(store.error(), kReadOnlyEdit);
    // Even though the folder itself is refused, the view switches to a fresh folder id: 7
    // characters for "folder:" plus 36 for the id, 43 in all.
    QVERIFY(store.view().startsWith(QStringLiteral("folder:")));
    QCOMPARE(store.view().size(), 7 + 36);
}

void StoreFolderOperationsTest::updatingAFolderSavesOnlyRealChangesToKnownFolders_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("changed");

    // The name is stored trimmed; the comparison below expects `name.trimmed()`.
    QTest::newRow("rename and recolour") << QStringLiteral("F2") << QStringLiteral(" 家务 ") << QStringLiteral("pink") << true;
    // A colour string outside the palette is stored as given.
    QTest::newRow("colour outside the palette is kept") << QStringLiteral("F2") << QStringLiteral("生活") << QStringLiteral("magenta") << true;
    // The values F2 already holds, so nothing is recorded.
    QTest::newRow("same name and colour") << QStringLiteral("F2") << QStringLiteral("生活") << QStringLiteral("blue") << false;
    QTest::newRow("unknown id") << QStringLiteral("X") << QStringLiteral("家务") << QStringLiteral("pink") << false;
    // A blank name is refused rather than clearing the folder's name.
    QTest::newRow("blank name") << QStringLiteral("F2") << QStringLiteral("  ") << QStringLiteral("pink") << false;
}

void StoreFolderOperationsTest::updatingAFolderSavesOnlyRealChangesToKnownFolders()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QFETCH(bool, changed);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();

    store.updateFolder(id, name, color);

    // The store starts with empty history, so canUndo is true only when this update recorded a
    // change.
    QCOMPARE(store.canUndo(), changed);
    if (!changed) {
        QVERIFY(store.data() == before);
        return;
    }
    QCOMPARE(*store.folder(id), (TaskFolder { id, name.trimmed(), color }));
    // The first folder is unchanged, so the update touches only the named one.
    QCOMPARE(store.data().folders.first(), before.folders.first());
}

void StoreFolderOperationsTest::deletingAFolderKeepsItsTasksWithoutAFolderAndLeavesItsList_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("viewAfter");

    // Deleting the folder currently shown falls back to the "all" view.
    QTest::newRow("shown folder switches to all") << QStringLiteral("folder:F1") << QStringLiteral("all");
    QTest::newRow("other folder keeps the view") << QStringLiteral("folder:F2") << QStringLiteral("folder:F2");
}

void StoreFolderOperationsTest::deletingAFolderKeepsItsTasksWithoutAFolderAndLeavesItsList()
{
    QFETCH(QString, view);
    QFETCH(QString, viewAfter);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    store.setView(view);
    const Workspace before = store.data();

    store.deleteFolder(QStringLiteral("F1"));

    QCOMPARE(store.view(), viewAfter);
    QCOMPARE(store.data().folders.size(), 1);
    QCOMPARE(store.data().folders.first().id, QStringLiteral("F2"));
    QCOMPARE(store.data().tasks.size(), before.tasks.size());
    for (const TaskItem &task : store.data().tasks) {
        // No task is removed, so looking up each id in `before` always finds it.
        const TaskItem &old = *before.task(task.id);
        // Open, completed and trashed tasks and sub-tasks all lose the folder; nothing is re-dated.
        QCOMPARE(task.folderID, old.folderID == QStringLiteral("F1") ? std::nullopt : old.folderID);
        QCOMPARE(task.updatedAt, old.updatedAt);
    }
    QCOMPARE(store.history().size(), 1);

    // One undo reverses both the folder removal and every task's folder change.
    store.undo();
    QVERIFY(store.data() == before);
}

QTEST_GUILESS_MAIN(StoreFolderOperationsTest)
#include "storefolderoperationstest.moc"
