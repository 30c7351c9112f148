/*
 * Sets up the notes editor as a frameless text edit that wraps at its width, with a transparent
 * base, a 13-pixel font and 5-pixel top and bottom viewport insets. It switches between editing
 * and selection-only reading.
 */
#include "notestexteditor.h"

#include "shell/themecolors.h"

#include <QScrollBar>

namespace {

constexpr int kFontSize = 13;
constexpr int kVerticalInset = 5;

} // namespace

NotesTextEditor::NotesTextEditor(QWidget *parent)
    : BoundTextEdit(parent)
{
    setObjectName(QStringLiteral("notesEditor"));
    setAccessibleName(QStringLiteral("任务备注"));
    setPlaceholderText(QStringLiteral("添加说明、链接或想法…"));
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With a zero document margin, text starts flush with the panel; the vertical room comes from
    // the viewport margins instead.
    document()->setDocumentMargin(0);
    setViewportMargins(0, kVerticalInset, 0, kVerticalInset);

    QFont notesFont = font();
    notesFont.setPixelSize(kFontSize);
    setFont(notesFont);

    // Drawn on the panel's own background; the caret takes the accent.
    QPalette palette = this->palette();
    // A transparent base plus no auto-fill on both the viewport and the widget lets the panel's
    // background show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Setting the document margin leaves an undo step; the user's undo starts empty.
    document()->clearUndoRedoStacks();
}

void NotesTextEditor::setEditable(bool editable)
{
    // An unchanged state returns before the interaction flags are reset.
    if (editable == isEditable()) {
        return;
    }
    setReadOnly(!editable);
    // Read-only keeps selection by mouse and keyboard, so the text can still be copied.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}
