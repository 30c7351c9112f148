#pragma once

#include "themecolors.h"

#include <QColor>
#include <QString>

// The colours the views share. Each call reads the current look (ThemeColors::current()),
// so callers ask at paint time and never keep the result across a palette change.

// The app's accent, the system blue.
[[nodiscard]] QColor accentBlue();
// The colour of a folder colour key: "purple", "pink", "orange", "green", "teal", "gray" give
// their standard colours; any other text ("blue", "", "Purple") gives accentBlue().
[[nodiscard]] QColor folderColor(const QString &key);
// The same colour by name, for views that read it again when the look changes.
[[nodiscard]] ThemeColors::Named folderColorName(const QString &key);
// The colour key of a new folder.
[[nodiscard]] QString defaultFolderColor();
// The colour of a priority clamped to 0…3: secondary text, blue, orange, red.
[[nodiscard]] QColor priorityColor(qint64 priority);

namespace Color {
[[nodiscard]] QColor textBackground();
[[nodiscard]] QColor controlBackground();
// The separator at half its opacity.
[[nodiscard]] QColor softSeparator();
} // namespace Color
