/*
 * Changes Fusion's drawing for a handful of elements: button panels, check boxes, framed line
 * edits, pop-up combo boxes and scroll bars. drawPrimitive and drawComplexControl hand these to
 * the painting helpers here and leave everything else to Fusion. Each helper reads its colours
 * from the option's palette at paint time and restores the painter state when done. subControlRect
 * and pixelMetric give scroll bars a groove with no arrow buttons and a proportional handle, and
 * the handle painting uses that same geometry.
 */
#include "appstyle.h"

#include "themecolors.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include <algorithm>

namespace {

// Shortest handle in pixels, also reported as PM_ScrollBarSliderMin; in a bar shorter than this,
// the handle shrinks to the bar's length.
constexpr int kScrollBarSliderMinimum = 24;

QColor withAlpha(QColor colour, double alpha)
{
    // Scales the existing alpha rather than replacing it, so a half-transparent colour at 0.5 ends
    // at 0.25.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

// The flat panel of a push button or a pop-up combo box.
void drawPanel(const QStyleOption *option, QPainter *painter)
{
    const ThemeColors colors = ThemeColors::forPalette(option->palette);
    const bool enabled = option->state & QStyle::State_Enabled;
    // State_On counts as pressed, so a checked toggle button keeps the pressed overlay.
    const bool pressed = option->state & (QStyle::State_Sunken | QStyle::State_On);
    QPainterPath shape;
    // The half-pixel inset puts the 1 px border on pixel centres, so it covers one row of pixels
    // instead of blurring across two.
    shape.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), AppStyle::kCornerRadius, AppStyle::kCornerRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, option->palette.color(QPalette::Button));
    if (pressed) {
        painter->fillPath(shape, withAlpha(colors.text, 0.08));
    }
    painter->setPen(QPen(withAlpha(colors.text, enabled ? 0.18 : 0.09), 1));
    painter->drawPath(shape);
    // The ring is drawn only when focus came from the keyboard, so clicking a button leaves no
    // ring on it.
    if (enabled && (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange)) {
        painter->setPen(QPen(withAlpha(colors.accent, 0.6), 2));
        painter->drawPath(shape);
    }
    painter->restore();
}

// A framed line edit: the text background in a rounded hairline border, the accent while it has
// the focus, so a field stays visible on the rounded boxes of the forms, which share its colour.
void drawLineEditPanel(const QStyleOption *option, QPainter *painter)
{
    const ThemeColors colors = ThemeColors::forPalette(option->palette);
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool focused = enabled && (option->state & QStyle::State_HasFocus);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), AppStyle::kCornerRadius, AppStyle::kCornerRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, option->palette.color(QPalette::Base));
    // Focus swaps the grey border for the accent at the same 1 px width, so the field keeps its
    // size.
    painter->setPen(QPen(focused ? colors.accent : withAlpha(colors.text, enabled ? 0.22 : 0.1), 1));
    painter->drawPath(shape);
    painter->restore();
}

void drawCheckBox(const QStyleOption *option, QPainter *painter)
{
    const ThemeColors colors = ThemeColors::forPalette(option->palette);
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool on = option->state & QStyle::State_On;
    const bool partial = option->state & QStyle::State_NoChange;
    // The box is the largest square that fits, minus one pixel, centred in the rect; for example,
    // a 16 × 20 rect gives a 15 px square.
    const qreal side = std::min(option->rect.width(), option->rect.height()) - 1;
    const QRectF box(QRectF(option->rect).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (on || partial) {
        painter->fillPath(shape, enabled ? colors.accent : withAlpha(colors.accent, 0.4));
        painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The partial (NoChange) state draws a dash inset 28% from each side instead of the check.
        if (partial) {
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()), QPointF(box.right() - side * 0.28, box.center().y()));
        } else {
            QPainterPath check;
            // The check's points are fractions of the side, so the mark scales with the indicator.
            check.moveTo(box.left() + side * 0.26, box.top() + side * 0.52);
            check.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            check.lineTo(box.left() + side * 0.75, box.top() + side * 0.32);
            painter->drawPath(check);
        }
    } else {
        painter->fillPath(shape, option->palette.color(QPalette::Base));
        if (option->state & QStyle::State_Sunken) {
            painter->fillPath(shape, withAlpha(colors.text, 0.08));
        }
        painter->setPen(QPen(withAlpha(colors.text, enabled ? 0.35 : 0.15), 1));
        painter->drawPath(shape);
    }
    painter->restore();
}

void drawChevron(const QRect &area, const QColor &colour, QPainter *painter)
{
    const QPointF centre = QRectF(area).center();
    QPainterPath chevron;
    // A downward V, 7 px wide and 3.5 px tall, centred in the area.
    chevron.moveTo(centre + QPointF(-3.5, -1.75));
    chevron.lineTo(centre + QPointF(0, 1.75));
    chevron.lineTo(centre + QPointF(3.5, -1.75));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPath(chevron);
    painter->restore();
}

} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
        drawPanel(option, painter);
        return;
    case PE_FrameDefaultButton:
    case PE_FrameButtonBevel:
        // Nothing is drawn for these frames, so the flat panel's hairline is the button's only
        // outline.
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        drawCheckBox(option, painter);
        return;
    case PE_PanelLineEdit: {
        // Frameless fields (painted by their owner) keep the plain fill.
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        // A lineWidth of 0 marks a frameless field, which falls through to Fusion.
        if (frame && frame->lineWidth > 0) {
            drawLineEditPanel(option, painter);
            return;
        }
        break;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ComboBox) {
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        // Editable combo boxes fall through to Fusion's drawing.
        if (combo && !combo->editable) {
            drawPanel(option, painter);
            const ThemeColors colors = ThemeColors::forPalette(option->palette);
            const bool enabled = option->state & State_Enabled;
            drawChevron(subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget), withAlpha(colors.text, enabled ? 0.6 : 0.3), painter);
            return;
        }
    }
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (bar) {
            // With no range, nothing is drawn at all, neither groove nor handle.
            if (bar->maximum <= bar->minimum) {
                return;
            }
            const ThemeColors colors = ThemeColors::forPalette(option->palette);
            // The handle shows as active while it is dragged, or while the pointer is over the
            // handle itself rather than elsewhere on the bar.
            const bool active = (bar->state & State_Sunken) || ((bar->state & State_MouseOver) && (bar->activeSubControls & SC_ScrollBarSlider));
            // A 2 px inset on each side leaves a gap between the handle and the bar's edge; a
            // radius of half the short side makes the ends fully round.
            const QRectF handle = QRectF(subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
            const qreal radius = std::min(handle.width(), handle.height()) / 2;
            QPainterPath shape;
            shape.addRoundedRect(handle, radius, radius);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(shape, withAlpha(colors.text, active ? 0.45 : 0.25));
            painter->restore();
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    const auto *bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider *>(option) : nullptr;
    if (!bar) {
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
    // The whole length is the groove: there are no arrow buttons.
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int sliderLength = length;
    if (range > 0) {
        // The handle length is length × pageStep / (range + pageStep), computed in 64 bits, then
        // clamped between the minimum (or the length, if that is shorter) and the full length.
        // Example: length 200, range 900, pageStep 100 gives 200 × 100 / 1000 = 20, which is
        // raised to 24.
        const qint64 proportional = qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep);
        sliderLength = int(std::clamp<qint64>(proportional, std::min(kScrollBarSliderMinimum, length), length));
    }
    // The handle travels over the length minus its own length, so at the maximum its end meets the
    // groove's end; upsideDown reverses the mapping.
    const int position = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - sliderLength, bar->upsideDown);
    const auto along = [&](int start, int extent) {
        return horizontal ? QRect(groove.x() + start, groove.y(), extent, groove.height()) : QRect(groove.x(), groove.y() + start, groove.width(), extent);
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return along(position, sliderLength);
    case SC_ScrollBarSubPage:
        return along(0, position);
    case SC_ScrollBarAddPage:
        // The page areas fill the groove before and after the handle, so clicks on them still page
        // the bar.
        return along(position + sliderLength, length - position - sliderLength);
    default:
        return {};
    }
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kScrollBarSliderMinimum;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
