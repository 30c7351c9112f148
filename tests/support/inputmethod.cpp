/*
 * Sends input method events straight to the editor: a preedit with a cursor attribute at its end
 * while composing, then an event that carries only the commit string.
 */
#include "inputmethod.h"

#include <QCoreApplication>
#include <QInputMethodEvent>

namespace InputMethod {

void compose(QObject *editor, const QString &preedit)
{
    QInputMethodEvent event(preedit, { QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1) });
    QCoreApplication::sendEvent(editor, &event);
}

void commit(QObject *editor, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(editor, &event);
}

} // namespace InputMethod
