#pragma once

#include <QString>

class QObject;

// What an input method (IBus, Fcitx) sends while the user types Chinese.
namespace InputMethod {

// Shows `preedit` as the text being composed, cursor at its end.
void compose(QObject *editor, const QString &preedit);
// Ends the composition with `text` as the committed result.
void commit(QObject *editor, const QString &text);

} // namespace InputMethod
