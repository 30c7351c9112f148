#pragma once

#include <QProxyStyle>

class QAbstractButton;

// The quiet, borderless button look: the label padded 10 left and right and 6 top and bottom,
// on a rounded rectangle (radius 7) of the primary colour at 9 % opacity while pressed and
// 4.5 % otherwise, with no animation. Works for QPushButton and QToolButton.
class QuietButtonStyle : public QProxyStyle
{
    Q_OBJECT
public:
    QuietButtonStyle();

    // Gives the button the shared instance (a widget does not own its style).
    static void apply(QAbstractButton *button);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize, const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
};
