#pragma once

#include "colorscheme.h"

#include <QColor>

class QPalette;

// The named colours of one look. Custom painting reads them at paint time through current(),
// so they follow every palette change without anyone caching a stale copy.
struct ThemeColors
{
    ColorScheme scheme = ColorScheme::Light;
    QColor accent;
    QColor red;
    QColor orange;
    QColor green;
    QColor purple;
    QColor pink;
    QColor teal;
    QColor gray;
    QColor text;
    QColor secondaryText;
    QColor tertiaryText;
    QColor separator;
    QColor softSeparator;
    QColor textBackground;
    QColor controlBackground;

    // One of the colours above by name, for views that read it again whenever the look changes.
    using Named = QColor ThemeColors::*;

    // The colours of a scheme around the given primary text colour.
    [[nodiscard]] static ThemeColors make(ColorScheme scheme, const QColor &text);
    [[nodiscard]] static ThemeColors forPalette(const QPalette &palette);
    // For the application's palette; rebuilt only when that palette changed.
    [[nodiscard]] static const ThemeColors &current();
    // Dark when the window colour is dark, whoever made the palette.
    [[nodiscard]] static ColorScheme schemeOf(const QPalette &palette);
    // The accent of a scheme (the system blue), known before any palette exists.
    [[nodiscard]] static QColor accentFor(ColorScheme scheme);
};
