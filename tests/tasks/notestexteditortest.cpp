/*
 * Tests NotesTextEditor, the plain-text notes field built on BoundTextEdit, mostly through the
 * textEdited signal it reports and the value it reads back. A value set from outside must never be
 * reported back as an edit. Typing, pasting and committed input-method text each report the whole
 * resulting text once. Input-method composition is simulated with the compose and commit helpers:
 * nothing is reported while composing, and outside values wait until the composition ends. The
 * tests also check that rich text is reduced to plain text and that read-only notes stay
 * selectable.
 */
#include "inputmethod.h"
#include "tasks/notestexteditor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

using InputMethod::commit;
using InputMethod::compose;

class NotesTextEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyWithItsPlaceholder()
    {
        NotesTextEditor editor;

        QCOMPARE(editor.placeholderText(), QStringLiteral("添加说明、链接或想法…"));
        QCOMPARE(editor.accessibleName(), QStringLiteral("任务备注"));
        QVERIFY(editor.minimumHeight() >= NotesTextEditor::kMinimumHeight);
        QVERIFY(editor.value().isEmpty());
        // Rich text is refused at the editor level as well; the paste test checks what actually
        // lands in the document.
        QVERIFY(!editor.acceptRichText());
    }

    void typingReportsEachChange()
    {
        NotesTextEditor editor;
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);

        QTest::keyClicks(&editor, QStringLiteral("ab"));
        QTest::keyClick(&editor, Qt::Key_Backspace);

        // One signal per change, each carrying the full text after it, including the backspace
        // back to "a".
        QCOMPARE(edited.size(), 3);
        QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(edited.at(1).at(0).toString(), QStringLiteral("ab"));
        QCOMPARE(edited.at(2).at(0).toString(), QStringLiteral("a"));
    }

    void inputMethodReportsOnlyTheCommit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("preedits");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("expected");

        // Several preedits grow the composition before a single commit. Only the commit may
        // produce a signal, carrying the full text with the existing text before it.
        QTest::newRow("pinyin into an empty note") << QString() << QStringList { QStringLiteral("b"), QStringLiteral("bei"), QStringLiteral("bei'j") }
                                                   << QStringLiteral("北京") << QStringLiteral("北京");
        QTest::newRow("after existing text") << QStringLiteral("去") << QStringList { QStringLiteral("sh"), QStringLiteral("shang") } << QStringLiteral("上海")
                                             << QStringLiteral("去上海");
        // Committing an empty string cancels the composition. The test takes this branch because
        // expected is empty: nothing is reported and the old value stays.
        QTest::newRow("composition cancelled") << QStringLiteral("去") << QStringList { QStringLiteral("sh") } << QString() << QString();
    }

    void inputMethodReportsOnlyTheCommit()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, preedits);
        QFETCH(QString, committed);
        QFETCH(QString, expected);
        NotesTextEditor editor;
        editor.setValue(before);
        editor.moveCursor(QTextCursor::End);
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);

        for (const QString &preedit : preedits) {
            compose(&editor, preedit);
            QVERIFY(editor.isComposing());
        }
        // Preedit text is never reported, however many steps it takes.
        QCOMPARE(edited.size(), 0);

        commit(&editor, committed);

        QVERIFY(!editor.isComposing());
        if (expected.isEmpty()) {
            QCOMPARE(edited.size(), 0);
            QCOMPARE(editor.value(), before);
        } else {
            QCOMPARE(edited.size(), 1);
            QCOMPARE(edited.at(0).at(0).toString(), expected);
        }
    }

    void anOutsideValueWaitsForTheComposition()
    {
        NotesTextEditor editor;
        editor.setValue(QStringLiteral("旧"));
        editor.moveCursor(QTextCursor::End);
        compose(&editor, QStringLiteral("xin"));

        // Another device's edit arrives mid-composition: the composition keeps the text.
        editor.setValue(QStringLiteral("别处的改动"));
        // While composing, setValue is ignored, so the preedit is not overwritten under the input
        // method.
        QCOMPARE(editor.value(), QStringLiteral("旧"));

        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);
        commit(&editor, QStringLiteral("新"));
        QCOMPARE(edited.size(), 1);
        // The commit reports the old text plus the committed word. The outside value set during
        // composition is not kept.
        QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("旧新"));

        // Once it ended, an outside value shows again.
        editor.setValue(QStringLiteral("别处的改动"));
        QCOMPARE(editor.value(), QStringLiteral("别处的改动"));
    }

    void identicalValueKeepsCursorAndUndo()
    {
        NotesTextEditor editor;
        QTest::keyClicks(&editor, QStringLiteral("hello"));
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(2);
        editor.setTextCursor(cursor);
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);

        // An equal value leaves the document alone, so the cursor stays at 2 and the undo history
        // survives.
        editor.setValue(QStringLiteral("hello"));

        QCOMPARE(editor.textCursor().position(), 2);
        QVERIFY(editor.document()->isUndoAvailable());
        QCOMPARE(edited.size(), 0);
    }

    void outsideValueIsNotReportedBack()
    {
        NotesTextEditor editor;
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);

        editor.setValue(QStringLiteral("第一行\n第二行"));

        QCOMPARE(editor.value(), QStringLiteral("第一行\n第二行"));
        QCOMPARE(edited.size(), 0);
    }

    void valuesReadBackAsShown_data()
    {
        QTest::addColumn<QString>("value");

        QTest::newRow("plain") << QStringLiteral("a b");
        QTest::newRow("no-break space") << QStringLiteral("a\u00a0b");
        QTest::newRow("line feed") << QStringLiteral("a\nb");
        QTest::newRow("carriage return and line feed") << QStringLiteral("a\r\nb");
        QTest::newRow("carriage return") << QStringLiteral("a\rb");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b");
        QTest::newRow("trailing line break") << QStringLiteral("a\n");
        QTest::newRow("straight quotes") << QStringLiteral("\"a\" 'b'");
        QTest::newRow("tab") << QStringLiteral("a\tb");
    }

    void valuesReadBackAsShown()
    {
        QFETCH(QString, value);
        NotesTextEditor editor;
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);

        editor.setValue(value);

        // Setting the same value again must find it identical, or every refresh would reset it.
        QCOMPARE(editor.value(), BoundTextEdit::displayForm(value));
        const int position = 1;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(position);
        editor.setTextCursor(cursor);
        // Setting the same raw value again must count as identical to the shown form, or the
        // cursor at 1 would be reset.
        editor.setValue(value);
        QCOMPARE(editor.textCursor().position(), position);
        QCOMPARE(edited.size(), 0);
    }

    void pastedRichTextArrivesPlain_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("html and text") << QStringLiteral("<b>粗体</b> <a href=\"x\">链接</a>") << QStringLiteral("粗体 链接") << QStringLiteral("粗体 链接");
        QTest::newRow("html only") << QStringLiteral("<p><i>斜体</i></p>") << QString() << QStringLiteral("斜体");
        QTest::newRow("quotes stay straight") << QString() << QStringLiteral("\"引号\"") << QStringLiteral("\"引号\"");
    }

    void pastedRichTextArrivesPlain()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        NotesTextEditor editor;
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);
        // The clipboard takes ownership of the QMIME data once it is set, so it is not deleted
        // here.
        auto *data = new QMimeData;
        if (!html.isEmpty()) {
            data->setHtml(html);
        }
        if (!text.isEmpty()) {
            data->setText(text);
        }
        QApplication::clipboard()->setMimeData(data);

        editor.paste();

        QCOMPARE(editor.value(), expected);
        // The document's HTML has no bold tag or link left, whatever the clipboard offered.
        QCOMPARE(editor.toHtml().contains(QStringLiteral("<b>")), false);
        QCOMPARE(editor.toHtml().contains(QStringLiteral("href")), false);
        // A paste is a user edit, so exactly one textEdited fires.
        QCOMPARE(edited.size(), 1);
    }

    void readOnlyNotesCanBeSelectedButNotChanged()
    {
        NotesTextEditor editor;
        editor.setValue(QStringLiteral("只读"));
        // Typing and pasting below must change nothing and report nothing.
        editor.setEditable(false);
        QSignalSpy edited(&editor, &BoundTextEdit::textEdited);

        QTest::keyClicks(&editor, QStringLiteral("x"));
        QApplication::clipboard()->setText(QStringLiteral("粘贴"));
        editor.paste();

        QCOMPARE(editor.value(), QStringLiteral("只读"));
        QCOMPARE(edited.size(), 0);
        // Both keyboard and mouse selection stay on, so read-only text can still be copied.
        QVERIFY(editor.textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QVERIFY(editor.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }
};

QTEST_MAIN(NotesTextEditorTest)
#include "notestexteditortest.moc"
