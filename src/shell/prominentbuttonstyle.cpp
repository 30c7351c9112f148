/*
 * Paints a confirming push button as a filled, rounded accent panel on top of Fusion. apply hands
 * out one lazily created style shared by all buttons and sets white button text. drawPrimitive
 * replaces the command panel and drops the default and bevel frames, leaving every other element
 * to Fusion.
 */
#include "prominentbuttonstyle.h"

#include "themecolors.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>

namespace {

constexpr qreal kCornerRadius = 6;

} // namespace

ProminentButtonStyle::ProminentButtonStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

void ProminentButtonStyle::apply(QPushButton *button)
{
    // Parented to the application so it outlives every button that uses it.
    static ProminentButtonStyle *s_style = [] {
        auto *style = new ProminentButtonStyle;
        style->setParent(qApp);
        return style;
    }();
    QPalette palette = button->palette();
    // Only the Active and Inactive groups are set, so the Disabled group keeps the palette's own
    // text colour for a blocked button.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
    button->setStyle(s_style);
}

void ProminentButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_PanelButtonCommand: {
        const ThemeColors &colors = ThemeColors::current();
        QColor fill;
        // Disabled: the theme text colour at 10 % alpha, a faint grey in either look.
        if (!(option->state & State_Enabled)) {
            fill = colors.text;
            fill.setAlphaF(0.1f);
        } else {
            // Read at paint time, so the accent follows the light and dark look.
            fill = (option->state & State_Sunken) ? colors.accent.darker(118) : colors.accent;
        }
        QPainterPath shape;
        // The half-pixel inset keeps the antialiased rounded edge inside option->rect.
        shape.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
        // save and restore keep the antialiasing hint from leaking into Fusion's drawing of the
        // label.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(shape, fill);
        if ((option->state & State_HasFocus) && (option->state & State_Enabled)) {
            // Fusion draws its focus ring inside the panel this replaces.
            painter->strokePath(shape, QPen(colors.accent.darker(150), 2));
        }
        painter->restore();
        return;
    }
    // Drawing nothing here drops Fusion's default-button and bevel frames around the filled panel.
    case PE_FrameDefaultButton:
    case PE_FrameButtonBevel:
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}
