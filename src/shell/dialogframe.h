#pragma once

class QWidget;

// The frame of the app's dialogs and sheets: a title and a close button, never minimise or
// maximise. Without CustomizeWindowHint Qt asks the window manager for every button, and
// openbox then offers to minimise a settings sheet or a confirmation.
namespace DialogFrame {

// Before the dialog is first shown: changing window flags hides a shown window.
void apply(QWidget *dialog);

} // namespace DialogFrame
