#include "viewcolors.h"

#include "themecolors.h"

#include <algorithm>

QColor accentBlue()
{
    return ThemeColors::current().accent;
}

QColor folderColor(const QString &key)
{
    const ThemeColors &colors = ThemeColors::current();
    if (key == QLatin1String("purple")) {
        return colors.purple;
    }
    if (key == QLatin1String("pink")) {
        return colors.pink;
    }
    if (key == QLatin1String("orange")) {
        return colors.orange;
    }
    if (key == QLatin1String("green")) {
        return colors.green;
    }
    if (key == QLatin1String("teal")) {
        return colors.teal;
    }
    if (key == QLatin1String("gray")) {
        return colors.gray;
    }
    return colors.accent;
}

QString defaultFolderColor()
{
    return QStringLiteral("blue");
}

QColor priorityColor(qint64 priority)
{
    const ThemeColors &colors = ThemeColors::current();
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
