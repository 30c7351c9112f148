#pragma once

#include <QLabel>

// A plain-text label in the secondary or tertiary text colour at a pixel size, following the
// look when the palette changes.
class ToneLabel : public QLabel
{
    Q_OBJECT

public:
    enum class Tone {
        Secondary,
        Tertiary,
    };

    ToneLabel(const QString &text, int pixelSize, QFont::Weight weight, Tone tone, QWidget *parent = nullptr);
};
