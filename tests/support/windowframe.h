#pragma once

#include <QString>

class QWidget;

namespace WindowFrame {

// What keeps `window` from being framed as a dialog (a title and a close button, no minimise
// or maximise); empty when nothing does.
[[nodiscard]] QString dialogFrameProblem(const QWidget *window);

} // namespace WindowFrame
