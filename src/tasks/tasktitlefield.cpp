/*
 * Makes the title field's height follow its wrapped text. fitHeight fixes the widget to
 * heightForLines whenever the document's layout size changes or the widget is resized, and both
 * size hints report that same height so layouts agree with it. Return and Enter are swallowed
 * before the base class sees them.
 */
#include "tasktitlefield.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>

#include <cmath>

namespace {

constexpr int kFontSize = 15;

} // namespace

TaskTitleField::TaskTitleField(QWidget *parent)
    : BoundTextEdit(parent)
{
    setObjectName(QStringLiteral("detailTitleField"));
    setAccessibleName(QStringLiteral("任务标题"));
    setPlaceholderText(QStringLiteral("任务标题"));
    setFrameShape(QFrame::NoFrame);
    // Tab moves focus instead of inserting a tab character.
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With no document margin the document height is just the height of its lines, which is what
    // heightForLines measures.
    document()->setDocumentMargin(0);

    QFont titleFont = font();
    titleFont.setPixelSize(kFontSize);
    titleFont.setWeight(QFont::Medium);
    setFont(titleFont);

    QPalette palette = this->palette();
    // A transparent base and no auto-filled background let the panel behind the field show
    // through.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    // Wrapping changes the document height as the text grows; this connection turns each change
    // into a new fixed height.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &TaskTitleField::fitHeight);
    fitHeight();
    // Setting the document margin leaves an undo step; the user's undo starts empty.
    document()->clearUndoRedoStacks();
}

QSize TaskTitleField::sizeHint() const
{
    return QSize(QTextEdit::sizeHint().width(), heightForLines());
}

QSize TaskTitleField::minimumSizeHint() const
{
    return QSize(QTextEdit::minimumSizeHint().width(), heightForLines());
}

void TaskTitleField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    BoundTextEdit::keyPressEvent(event);
}

void TaskTitleField::resizeEvent(QResizeEvent *event)
{
    BoundTextEdit::resizeEvent(event);
    // A change of width rewraps the text, so the height is recomputed after the base class has
    // handled the resize.
    fitHeight();
}

void TaskTitleField::fitHeight()
{
    const int height = heightForLines();
    // minimumHeight is checked as well, so the height gets fixed even when the current height
    // already matches.
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
    }
}

int TaskTitleField::heightForLines() const
{
    const int lineHeight = fontMetrics().lineSpacing();
    const double documentHeight = document()->size().height();
    // A non-finite document height falls back to one line; a finite one is clamped to 0…1e6 before
    // the cast so it cannot overflow int.
    const int content = std::isfinite(documentHeight) ? static_cast<int>(std::ceil(qBound(0.0, documentHeight, 1e6))) : lineHeight;
    const int frame = 2 * frameWidth();
    // Example: 20-pixel lines and a document height of 75.3 give content 76, inside 20…200, so the
    // field is 76 pixels plus the frame; past ten lines it stops growing and the vertical scroll
    // bar takes over.
    return frame + qBound(lineHeight, content, kMaximumLines * lineHeight);
}
