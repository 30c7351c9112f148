/*
 * Tags widgets with a frame name stored in a dynamic property. It later gathers every visible
 * tagged widget under a root into a map from name to rectangle in window coordinates. Positions
 * are read on each collect call, so the frames follow scrolling and replaced bodies. describe
 * turns frames or a point into compact text sorted by name.
 */
#include "calendarframes.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char kFrameProperty[] = "tamselCalendarFrame";

QString number(double value)
{
    // Uses up to 10 significant digits in 'g' form, so whole numbers such as 131 print without a
    // decimal point.
    return QString::number(value, 'g', 10);
}

void addFrame(CalendarDropGeometry::Frames &frames, const QWidget *widget)
{
    const QString name = widget->property(kFrameProperty).toString();
    // isVisible is false when any ancestor is hidden, so a whole hidden subtree drops out.
    if (name.isEmpty() || !widget->isVisible()) {
        return;
    }
    const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
    // insert replaces an existing name, so if two shown widgets share a name, the one found last
    // wins.
    frames.insert(name, QRectF(QPointF(origin), QSizeF(widget->size())));
}

} // namespace

namespace CalendarFrames {

void mark(QWidget *region, const QString &name)
{
    region->setProperty(kFrameProperty, name);
}

CalendarDropGeometry::Frames collect(const QWidget *root)
{
    CalendarDropGeometry::Frames frames;
    if (root == nullptr) {
        return frames;
    }
    addFrame(frames, root);
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        addFrame(frames, widget);
    }
    return frames;
}

QString describe(const CalendarDropGeometry::Frames &frames)
{
    QStringList names = frames.keys();
    // Sorted so the order of the text does not depend on the map's own order.
    std::sort(names.begin(), names.end());
    QStringList parts;
    for (const QString &name : std::as_const(names)) {
        const QRectF rect = frames.value(name);
        parts << QStringLiteral("%1=(%2,%3 %4x%5)").arg(name, number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString describe(QPointF point)
{
    return QStringLiteral("(%1,%2)").arg(number(point.x()), number(point.y()));
}

} // namespace CalendarFrames
