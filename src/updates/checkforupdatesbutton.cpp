/*
 * Ties a push button to an update controller: a click asks the controller to check, and its
 * canCheckForUpdatesChanged signal makes the button re-read whether it is enabled.
 */
#include "checkforupdatesbutton.h"

#include "shell/symbolfont.h"
#include "shell/updatecontroller.h"

#include <QEvent>

CheckForUpdatesButton::CheckForUpdatesButton(UpdateController &updates, QWidget *parent)
    : QPushButton(QStringLiteral("检查更新…"), parent)
    , m_updates(&updates)
{
    setObjectName(QStringLiteral("checkForUpdates"));
    setAccessibleName(text());
    // Not auto-default, so pressing Return in a dialog does not start a check just because this
    // button has focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, &updates, &UpdateController::checkForUpdates);
    connect(&updates, &UpdateController::canCheckForUpdatesChanged, this, &CheckForUpdatesButton::refreshEnabled);
    refreshEnabled();
    refreshIcon();
}

void CheckForUpdatesButton::refreshEnabled()
{
    // m_updates is a QPointer, so once the controller is destroyed the button stays disabled
    // instead of reading a dangling object.
    setEnabled(m_updates && m_updates->canCheckForUpdates());
}

void CheckForUpdatesButton::refreshIcon()
{
    setIcon(SymbolFont::shared().icon(QStringLiteral("arrow.triangle.2.circlepath"), 14, palette().color(QPalette::ButtonText)));
}

void CheckForUpdatesButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The symbol is drawn in the text colour, so it follows light and dark.
    if (event->type() == QEvent::PaletteChange) {
        refreshIcon();
    }
}
