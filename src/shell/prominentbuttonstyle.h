#pragma once

#include <QProxyStyle>

class QPushButton;

// The prominent look of a confirming button: white text on the accent, the same in an active
// and an inactive window. Fusion would lighten and desaturate the accent into a pale blue that
// reads as disabled. Disabled, the button is a faint grey with the palette's disabled text, so a
// blocked confirm reads as blocked.
class ProminentButtonStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ProminentButtonStyle();

    // Gives the button the shared instance (a widget does not own its style) and white text.
    static void apply(QPushButton *button);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget = nullptr) const override;
};
