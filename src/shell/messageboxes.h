#pragma once

class QMessageBox;
class QString;

// The shared look of the app's message boxes.
namespace MessageBoxes {

// Qt sizes a message box from its text: a Chinese message without spaces then wraps every few
// characters in a box about 240 px wide.
inline constexpr int kMinimumWidth = 420;

// Shows the title as the box's bold first line, the way an alert shows its title.
void setTitle(QMessageBox *box, const QString &title);
// Messages carry file contents and service answers: set as plain text, never guessed rich text.
void setPlainInformativeText(QMessageBox *box, const QString &text);
// Keeps the box at least `width` wide whatever its text.
void keepMinimumWidth(QMessageBox *box, int width = kMinimumWidth);

} // namespace MessageBoxes
