/*
 * Sets up the label's plain text and font, then hands its WindowText colour to ThemeTint so the
 * tone follows later palette changes.
 */
#include "tonelabel.h"

#include "shell/themecolors.h"
#include "shell/themetint.h"

ToneLabel::ToneLabel(const QString &text, int pixelSize, QFont::Weight weight, Tone tone, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    setFont(font);
    // Every tone other than Tertiary gets the secondary text colour.
    ThemeTint::apply(this, QPalette::WindowText, tone == Tone::Tertiary ? &ThemeColors::tertiaryText : &ThemeColors::secondaryText);
}
