/*
 * Holds the out-of-line destructor and wires an action to a controller's check and its
 * availability.
 */
#include "updatecontroller.h"

#include <QAction>
#include <QPointer>

UpdateController::~UpdateController() = default;

void UpdateController::bindCheckCommand(QAction *command, UpdateController *controller)
{
    // The QPointer lets refresh see a destroyed controller as null and disable the action rather
    // than call into it.
    const QPointer<UpdateController> updates = controller;
    const auto refresh = [command, updates] { command->setEnabled(updates && updates->canCheckForUpdates()); };
    refresh();
    if (controller) {
        connect(controller, &UpdateController::canCheckForUpdatesChanged, command, refresh);
        connect(command, &QAction::triggered, controller, &UpdateController::checkForUpdates);
    }
}
