#include "appstyle.h"

#include "themecolors.h"

#include <QStyleOption>

AppStyle::AppStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Fusion outlines check boxes with the window colour made darker, which
    // vanishes on the dark palette's near-black text background.
    if (element == PE_IndicatorCheckBox && option && ThemeColors::schemeOf(option->palette) == ColorScheme::Dark) {
        // Copy the option as its real type: the base style reads the button's own fields.
        const auto draw = [&](auto adjusted) {
            adjusted.palette.setColor(QPalette::Window, QColor(0x8E8E93));
            QProxyStyle::drawPrimitive(element, &adjusted, painter, widget);
        };
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            draw(*button);
        } else {
            draw(*option);
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
