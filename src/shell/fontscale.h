#pragma once

class QFont;

// Scales a font by `factor`. The app's fonts are sized in pixels, where pointSizeF() is -1:
// scaling the point size would ask for a negative size, which Qt ignores with a warning.
void scaleFont(QFont &font, double factor);
