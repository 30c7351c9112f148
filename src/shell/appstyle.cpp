#include "appstyle.h"

#include "themecolors.h"

#include <QStyleOption>

AppStyle::AppStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Fusion outlines check boxes and radio buttons with the window colour made darker, which
    // vanishes on the dark palette's near-black text background.
    if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) && option
        && ThemeColors::schemeOf(option->palette) == ColorScheme::Dark) {
        QStyleOption adjusted(*option);
        adjusted.palette.setColor(QPalette::Window, QColor(0x8E8E93));
        QProxyStyle::drawPrimitive(element, &adjusted, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
