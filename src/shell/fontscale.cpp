/*
 * Scales whichever size the font is set in: pixels are rounded and kept at least 1, points are
 * scaled unrounded, and a font with neither set is left unchanged.
 */
#include "shell/fontscale.h"

#include <QFont>

#include <algorithm>
#include <cmath>

void scaleFont(QFont &font, double factor)
{
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    }
}
