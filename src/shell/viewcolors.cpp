/*
 * Maps folder colour keys and priorities to colours of the current look, reading
 * ThemeColors::current() on every call.
 */
#include "viewcolors.h"

#include "themecolors.h"

#include <algorithm>

QColor accentBlue()
{
    return ThemeColors::current().accent;
}

QColor folderColor(const QString &key)
{
    // Applies the member pointer chosen by folderColorName to the current look.
    return ThemeColors::current().*folderColorName(key);
}

ThemeColors::Named folderColorName(const QString &key)
{
    if (key == QLatin1String("purple")) {
        return &ThemeColors::purple;
    }
    if (key == QLatin1String("pink")) {
        return &ThemeColors::pink;
    }
    if (key == QLatin1String("orange")) {
        return &ThemeColors::orange;
    }
    if (key == QLatin1String("green")) {
        return &ThemeColors::green;
    }
    if (key == QLatin1String("teal")) {
        return &ThemeColors::teal;
    }
    if (key == QLatin1String("gray")) {
        return &ThemeColors::gray;
    }
    // Matches are exact and case-sensitive; "blue" and every unknown key fall through to the
    // accent.
    return &ThemeColors::accent;
}

QString defaultFolderColor()
{
    return QStringLiteral("blue");
}

QColor priorityColor(qint64 priority)
{
    const ThemeColors &colors = ThemeColors::current();
    // Clamping folds out-of-range priorities onto the ends: -5 becomes 0 (secondary text) and 9
    // becomes 3 (red).
    switch (std::clamp<qint64>(priority, 0, 3)) {
    case 1:
        return colors.accent;
    case 2:
        return colors.orange;
    case 3:
        return colors.red;
    default:
        return colors.secondaryText;
    }
}

namespace Color {

QColor textBackground()
{
    return ThemeColors::current().textBackground;
}

QColor controlBackground()
{
    return ThemeColors::current().controlBackground;
}

QColor softSeparator()
{
    return ThemeColors::current().softSeparator;
}

} // namespace Color
