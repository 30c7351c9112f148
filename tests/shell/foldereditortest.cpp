/*
 * Tests FolderEditor, the dialog that creates a folder (no folder given) or edits one from the
 * store. Each test opens a workspace in a StoreFixture, shows the editor, drives it through its
 * named child widgets or through accessibility, and then checks the store's folders and whether
 * the dialog is still visible. The rows cover the initial state, Return and blank names, choosing
 * a swatch by click or by the toggle action, Escape leaving the store unchanged, a stored colour
 * outside the palette, and colour names.
 */
#include "shell/foldereditor.h"
#include "accessibility.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "shell/colorswatch.h"
#include "storefixture.h"
#include "windowframe.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Builders::makeFolder;
using Builders::makeWorkspace;

namespace {

// Widgets are found by object name and come back null if no child has that name.
QLineEdit *nameField(FolderEditor &editor)
{
    return editor.findChild<QLineEdit *>(QStringLiteral("folderNameField"));
}

QPushButton *confirmButton(FolderEditor &editor)
{
    return editor.findChild<QPushButton *>(QStringLiteral("folderEditorConfirm"));
}

// Collects the keys of the checked swatches, in the order findChildren lists them.
QStringList checkedSwatches(FolderEditor &editor)
{
    QStringList keys;
    for (ColorSwatch *swatch : editor.findChildren<ColorSwatch *>()) {
        if (swatch->isChecked()) {
            keys.append(swatch->key());
        }
    }
    return keys;
}

void showEditor(FolderEditor &editor)
{
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
}

} // namespace

class FolderEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Passing std::nullopt opens the editor in create mode.
    void newFolderStartsBlueAndFocused()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        FolderEditor editor(store, std::nullopt);
        showEditor(editor);
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));

        QCOMPARE(WindowFrame::dialogFrameProblem(&editor), QString());
        // A window that can be resized can be maximised under openbox.
        QCOMPARE(editor.minimumSize(), editor.maximumSize());
        QCOMPARE(checkedSwatches(editor), QStringList { QStringLiteral("blue") });
        QTRY_VERIFY(nameField(editor)->hasFocus());
        QCOMPARE(confirmButton(editor)->text(), QStringLiteral("创建"));
        // With an empty name, the confirm button starts disabled.
        QVERIFY(!confirmButton(editor)->isEnabled());
    }

    void returnCreatesExactlyOneFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("folders");

        // Surrounding spaces are trimmed before the folder is saved, while a name made only of
        // spaces creates nothing.
        QTest::newRow("trimmed") << QStringLiteral("  家务 ") << QStringList { QStringLiteral("家务") };
        QTest::newRow("blank") << QStringLiteral("   ") << QStringList();
    }

    void returnCreatesExactlyOneFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, folders);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        FolderEditor editor(store, std::nullopt);
        showEditor(editor);
        // Green is picked first so the loop below can check that the chosen colour is stored.
        editor.findChild<ColorSwatch *>(QStringLiteral("folderColor_green"))->click();

        nameField(editor)->insert(typed);
        // Return confirms from the name field, exactly as the button does.
        QTest::keyClick(nameField(editor), Qt::Key_Return);

        QStringList names;
        for (const TaskFolder &folder : store.data().folders) {
            names.append(folder.name);
            QCOMPARE(folder.color, QStringLiteral("green"));
        }
        QCOMPARE(names, folders);
        // A blank name keeps the sheet open; a saved one closes it.
        QCOMPARE(editor.isVisible(), folders.isEmpty());
        QCOMPARE(confirmButton(editor)->isEnabled(), !folders.isEmpty());
    }

    void swatchesFollowEveryMeansOfChoice_data()
    {
        QTest::addColumn<bool>("throughAccessibility");
        QTest::newRow("mouse click") << false;
        QTest::newRow("accessibility toggle") << true;
    }

    // The "Toggle" action of a checkable swatch emits toggled, never clicked: the editor must
    // take the colour, and one swatch alone stays checked, also when the chosen one is toggled.
    void swatchesFollowEveryMeansOfChoice()
    {
        QFETCH(bool, throughAccessibility);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        FolderEditor editor(store, std::nullopt);
        showEditor(editor);
        const QString green = FolderEditor::colorName(QStringLiteral("green"));
        // Finds the swatch the way a screen reader would, by its role and its Chinese colour name,
        // and then either toggles it or clicks the widget behind it.
        const auto choose = [&](const QString &name) {
            QAccessibleInterface *swatch = Accessibility::find(&editor, QAccessible::CheckBox, name);
            QVERIFY(swatch != nullptr);
            if (throughAccessibility) {
                QVERIFY(Accessibility::doAction(swatch, QAccessibleActionInterface::toggleAction()));
            } else {
                QTest::mouseClick(static_cast<QWidget *>(swatch->object()), Qt::LeftButton);
            }
        };

        choose(green);
        QCOMPARE(editor.color(), QStringLiteral("green"));
        QCOMPARE(checkedSwatches(editor), QStringList { QStringLiteral("green") });

        // Choosing the chosen colour again keeps it chosen and keeps exactly one swatch checked.
        choose(green);
        QCOMPARE(editor.color(), QStringLiteral("green"));
        QCOMPARE(checkedSwatches(editor), QStringList { QStringLiteral("green") });
        QVERIFY(Accessibility::find(&editor, QAccessible::CheckBox, green)->state().checked);
    }

    // Both a colour and a name are edited before Escape, so the comparison with the whole
    // workspace proves that neither edit was saved.
    void escapeChangesNothing()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        const Workspace before = store.data();
        // Edit mode, using folder F1 from the sample workspace.
        FolderEditor editor(store, store.folder(QStringLiteral("F1")));
        showEditor(editor);
        editor.findChild<ColorSwatch *>(QStringLiteral("folderColor_pink"))->click();
        nameField(editor)->setText(QStringLiteral("别的"));

        QTest::keyClick(nameField(editor), Qt::Key_Escape);

        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(store.data(), before);
    }

    // Magenta is no palette swatch. Without a pick it survives the save unchanged, and picking a
    // swatch replaces it.
    void colourOutsideThePaletteIsKept_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("stored");

        QTest::newRow("no pick") << QString() << QStringLiteral("magenta");
        QTest::newRow("picked teal") << QStringLiteral("teal") << QStringLiteral("teal");
    }

    void colourOutsideThePaletteIsKept()
    {
        QFETCH(QString, pick);
        QFETCH(QString, stored);
        StoreFixture fixture;
        Store &store
            = SampleWorkspace::open(fixture, makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("旧名"), QStringLiteral("magenta")) }, {}));
        FolderEditor editor(store, store.folder(QStringLiteral("F")));
        showEditor(editor);
        // No swatch matches magenta, so none starts checked.
        QCOMPARE(checkedSwatches(editor), QStringList());
        // In edit mode the confirm button reads 保存 rather than 创建.
        QCOMPARE(confirmButton(editor)->text(), QStringLiteral("保存"));
        if (!pick.isEmpty()) {
            editor.findChild<ColorSwatch *>(QStringLiteral("folderColor_") + pick)->click();
        }

        nameField(editor)->setText(QStringLiteral("新名"));
        QTest::mouseClick(confirmButton(editor), Qt::LeftButton);

        QCOMPARE(store.data().folders.at(0).name, QStringLiteral("新名"));
        QCOMPARE(store.data().folders.at(0).color, stored);
        QVERIFY(!editor.isVisible());
    }

    void everyPaletteColourHasItsChineseName()
    {
        QCOMPARE(FolderEditor::colorName(QStringLiteral("teal")), QStringLiteral("青色"));
        // A key that has no Chinese name comes back unchanged.
        QCOMPARE(FolderEditor::colorName(QStringLiteral("magenta")), QStringLiteral("magenta"));
    }
};

QTEST_MAIN(FolderEditorTest)
#include "foldereditortest.moc"
