#include "tonelabel.h"

#include "shell/themecolors.h"

#include <QEvent>

ToneLabel::ToneLabel(const QString &text, int pixelSize, QFont::Weight weight, Tone tone, QWidget *parent)
    : QLabel(text, parent)
    , m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    setFont(font);
    applyTone();
}

void ToneLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying) {
        applyTone();
    }
}

void ToneLabel::applyTone()
{
    m_applying = true;
    QPalette palette = this->palette();
    const ThemeColors &colors = ThemeColors::current();
    palette.setColor(QPalette::WindowText, m_tone == Tone::Tertiary ? colors.tertiaryText : colors.secondaryText);
    setPalette(palette);
    m_applying = false;
}
