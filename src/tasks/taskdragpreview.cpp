/*
 * Paints the card shown under the pointer while a task is dragged: it measures the title in a 13
 * px medium font, sizes a fixed-width card to one or two lines plus padding, then fills a rounded
 * rectangle, strokes a faint accent border and draws the wrapped title.
 */
#include "taskdragpreview.h"

#include "shell/themecolors.h"
#include "shell/viewcolors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

QPixmap TaskDragPreview::render(const QString &title, const QFont &base, qreal devicePixelRatio)
{
    const ThemeColors &colors = ThemeColors::current();
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);
    // The measured width leaves 16 px of padding on each side.
    const QRect textBounds = metrics.boundingRect(QRect(0, 0, kWidth - 32, metrics.height() * 2), Qt::TextWordWrap | Qt::AlignLeft, title);
    // A title with 16 px lines wrapping to three lines still gets 32 px; the rest is cut off.
    const int textHeight = qBound(metrics.height(), textBounds.height(), metrics.height() * 2);
    // The extra 24 px is 12 px above and below the text.
    const QSize size(kWidth, textHeight + 24);

    // The pixmap is allocated in device pixels, and its ratio lets the painter use logical
    // coordinates.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the 1 px border on pixel centres.
    card.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    painter.fillPath(card, colors.controlBackground);
    QColor border = accentBlue();
    border.setAlphaF(0.25f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(card);
    painter.setFont(font);
    painter.setPen(colors.text);
    painter.drawText(QRect(16, 12, kWidth - 32, textHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, title);
    return pixmap;
}
