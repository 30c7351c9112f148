/*
 * Gives push and tool buttons a borderless, faintly tinted rounded panel on top of Fusion. apply
 * installs one shared, lazily created instance, and drawPrimitive paints the tint and drops the
 * frames. sizeFromContents adds fixed padding, and pixelMetric keeps the label from shifting when
 * pressed.
 */
#include "quietbuttonstyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace {

constexpr int kHorizontalPadding = 10;
constexpr int kVerticalPadding = 6;
constexpr qreal kCornerRadius = 7;

} // namespace

QuietButtonStyle::QuietButtonStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

void QuietButtonStyle::apply(QAbstractButton *button)
{
    // Parented to the application so it outlives every button that uses it.
    static QuietButtonStyle *s_style = [] {
        auto *style = new QuietButtonStyle;
        style->setParent(qApp);
        return style;
    }();
    button->setStyle(s_style);
}

void QuietButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
    case PE_PanelButtonTool: {
        const bool pressed = option->state & State_Sunken;
        // The tint comes from the palette's WindowText, so it darkens the panel in a light look
        // and lightens it in a dark one.
        QColor fill = option->palette.color(QPalette::WindowText);
        fill.setAlphaF(pressed ? 0.09f : 0.045f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option->rect), kCornerRadius, kCornerRadius);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(shape, fill);
        painter->restore();
        return;
    }
    case PE_FrameDefaultButton:
    case PE_FrameButtonBevel:
    // Frames are skipped entirely, so the tinted panel is the button's only outline.
    case PE_FrameButtonTool:
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

QSize QuietButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize, const QWidget *widget) const
{
    if (type == CT_PushButton || type == CT_ToolButton) {
        // The padding replaces Fusion's size computation for buttons: for example, a 60×16 label
        // yields an 80×28 button.
        return contentsSize + QSize(2 * kHorizontalPadding, 2 * kVerticalPadding);
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

int QuietButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // A zero shift keeps the label still while pressed, so only the tint changes.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
