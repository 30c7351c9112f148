/*
 * Replaces a dialog's window flags so its frame offers only a title and a close button.
 */
#include "dialogframe.h"

#include <QWidget>

namespace DialogFrame {

void apply(QWidget *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

} // namespace DialogFrame
