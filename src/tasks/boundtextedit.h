#pragma once

#include <QTextEdit>

class QInputMethodEvent;
class QMimeData;

// A plain-text editor kept in step with a value held elsewhere (a task's title or notes).
// Only the user's changes are reported, through textEdited(), and never while an input method
// is composing: the committed text is reported once the composition ends. setValue() leaves
// the editor alone while composing and when it already shows the value, so a refresh neither
// moves the cursor nor clears the editor's own undo. Pasted or dropped rich text arrives as
// plain text.
class BoundTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit BoundTextEdit(QWidget *parent = nullptr);

    // The text as shown, line breaks as "\n", other characters as typed (no-break spaces
    // stay; QTextEdit::toPlainText would turn them into blanks).
    [[nodiscard]] QString value() const;
    void setValue(const QString &value);
    [[nodiscard]] bool isComposing() const { return m_composing; }

    // What the editor shows for a value: the document keeps every line break as a paragraph,
    // so "\r\n", "\r" and U+2029 read back as "\n".
    [[nodiscard]] static QString displayForm(const QString &value);

Q_SIGNALS:
    // The user changed the text (typing, pasting, deleting, an input method's commit).
    void textEdited(const QString &text);

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    void onContentsChanged();
    void reportIfChanged();

    // The value last reported or set: a change is reported only when the text differs from it.
    QString m_value;
    bool m_composing = false;
    bool m_inInputMethod = false;
    bool m_settingValue = false;
};
