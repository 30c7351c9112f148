/*
 * Implements an editor kept in step both ways with an outside value. setValue writes into the
 * document under m_settingValue. The document's contentsChanged signal and a finished input method
 * both lead to reportIfChanged, which emits textEdited only when value() differs from m_value.
 * Three flags suppress reports: while the editor sets its own text, while an input method event is
 * handled, and while a composition stays open.
 */
#include "boundtextedit.h"

#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

BoundTextEdit::BoundTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setAutoFormatting(QTextEdit::AutoNone);
    connect(document(), &QTextDocument::contentsChanged, this, &BoundTextEdit::onContentsChanged);
}

QString BoundTextEdit::value() const
{
    // toRawText keeps characters such as no-break spaces; only U+2029 paragraph breaks become \n.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void BoundTextEdit::setValue(const QString &value)
{
    // A composition owns the text until it ends; the commit then reports the user's version.
    if (m_composing) {
        return;
    }
    const QString shown = displayForm(value);
    // When the text already matches, only m_value is updated, leaving the cursor and undo history
    // as they are.
    if (shown == this->value()) {
        m_value = shown;
        return;
    }
    const int position = textCursor().position();
    m_settingValue = true;
    setPlainText(shown);
    m_settingValue = false;
    m_value = shown;
    QTextCursor cursor = textCursor();
    // The old cursor position is clamped to the new length, so position 12 in a new 5-character
    // text becomes 5.
    cursor.setPosition(qBound(0, position, static_cast<int>(shown.size())));
    setTextCursor(cursor);
}

QString BoundTextEdit::displayForm(const QString &value)
{
    QString shown = value;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    shown.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return shown;
}

void BoundTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_inInputMethod = true;
    QTextEdit::inputMethodEvent(event);
    m_inInputMethod = false;
    // Composition is judged after the base handler, from the preedit string. An empty one means
    // the input method committed or cancelled, so any change is reported now.
    m_composing = !event->preeditString().isEmpty();
    if (!m_composing) {
        reportIfChanged();
    }
}

void BoundTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly()) {
        return;
    }
    QString text = source->text();
    // Plain text is preferred; HTML is used only when no text is offered, and is reduced to plain
    // text before insertion.
    if (text.isEmpty() && source->hasHtml()) {
        text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    }
    if (!text.isEmpty()) {
        textCursor().insertText(text);
        ensureCursorVisible();
    }
}

bool BoundTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && (source->hasText() || source->hasHtml());
}

void BoundTextEdit::onContentsChanged()
{
    if (m_settingValue || m_inInputMethod || m_composing) {
        return;
    }
    reportIfChanged();
}

void BoundTextEdit::reportIfChanged()
{
    const QString text = value();
    if (text == m_value) {
        return;
    }
    m_value = text;
    Q_EMIT textEdited(text);
}
