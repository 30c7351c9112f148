/*
 * Builds the named colours of a look from a colour scheme and a primary text colour, and keeps one
 * copy for the application's current palette. The text shades and separators are the text colour
 * at reduced alpha, so they follow whatever text colour the palette supplies. current() rebuilds
 * its copy only when the palette's cache key changes.
 */
#include "themecolors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

ThemeColors ThemeColors::make(ColorScheme scheme, const QColor &text)
{
    const bool dark = scheme == ColorScheme::Dark;
    ThemeColors colors;
    colors.scheme = scheme;
    colors.accent = accentFor(scheme);
    colors.red = QColor(dark ? 0xFF453A : 0xFF3B30);
    colors.orange = QColor(dark ? 0xFF9F0A : 0xFF9500);
    colors.green = QColor(dark ? 0x30D158 : 0x34C759);
    colors.purple = QColor(dark ? 0xBF5AF2 : 0xAF52DE);
    colors.pink = QColor(dark ? 0xFF375F : 0xFF2D55);
    colors.teal = QColor(dark ? 0x40C8E0 : 0x30B0C7);
    colors.gray = QColor(0x8E8E93);
    colors.text = text;
    // The alpha replaces the text colour's own alpha rather than multiplying it.
    colors.secondaryText = withAlpha(text, 0.5);
    colors.tertiaryText = withAlpha(text, 0.26);
    colors.separator = withAlpha(text, 0.1);
    // This is half the separator's alpha: 0.1 × 0.5 = 0.05.
    colors.softSeparator = withAlpha(colors.separator, colors.separator.alphaF() * 0.5);
    colors.textBackground = dark ? QColor(0x1E1E1E) : QColor(Qt::white);
    colors.controlBackground = dark ? QColor(0x1E1E1E) : QColor(Qt::white);
    return colors;
}

ThemeColors ThemeColors::forPalette(const QPalette &palette)
{
    return make(schemeOf(palette), palette.color(QPalette::Active, QPalette::WindowText));
}

const ThemeColors &ThemeColors::current()
{
    // Keyed by the palette's cache key rather than refreshed from the change event, so a widget
    // that repaints before the provider hears of the change still gets the new colours.
    static qint64 s_key = -1;
    // The fallback until a GUI application exists. It is also the object current() hands out and
    // reassigns on a rebuild, so a caller that reads through the returned reference at paint time
    // sees the newest colours.
    static ThemeColors s_colors = make(ColorScheme::Light, QColor(0x1D1D1F));
    // Without a QGuiApplication there is no application palette to read, so the fallback is
    // returned. The key starts at -1 so that the first call with one always rebuilds.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        return s_colors;
    }
    const QPalette palette = QGuiApplication::palette();
    if (palette.cacheKey() != s_key) {
        s_key = palette.cacheKey();
        s_colors = forPalette(palette);
    }
    return s_colors;
}

ColorScheme ThemeColors::schemeOf(const QPalette &palette)
{
    // QColor lightness runs from 0 to 255; a window of lightness 127 counts as Dark and one of 128
    // counts as Light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
}

QColor ThemeColors::accentFor(ColorScheme scheme)
{
    return QColor(scheme == ColorScheme::Dark ? 0x0A84FF : 0x007AFF);
}
