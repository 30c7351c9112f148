#pragma once

#include <QProxyStyle>

// Fusion with the flat look of the view kit for Qt's own controls, so they sit beside the
// painted ones without a second style: push buttons, pop-up combo boxes and framed line edits as
// a flat rounded panel with a hairline border, check boxes as a rounded square filled with the accent when
// on, and slim scroll bars with a rounded handle and no arrow buttons (wheel, drag, page clicks
// and keys still scroll). Colours come from the option's palette at paint time.
class AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget = nullptr) const override;
    [[nodiscard]] QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                       const QWidget *widget = nullptr) const override;
    [[nodiscard]] int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;

    static constexpr int kScrollBarExtent = 10;
    static constexpr qreal kCornerRadius = 6;
};
