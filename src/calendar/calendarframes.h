#pragma once

#include "data/model/calendardropgeometry.h"

#include <QString>

class QWidget;

// The named frames of the calendar's drop targets ("month", "allday", "viewport", "timeline"),
// read from the live widgets when a drag ends, never cached: the timeline scrolls and the
// bodies come and go. Rectangles are in top-level window coordinates (mapTo(window(), …)),
// the space of a mouse event's scenePosition(); screen coordinates mean nothing offscreen or
// under Wayland.
namespace CalendarFrames {

// Names the region a widget covers.
void mark(QWidget *region, const QString &name);
// The named regions shown below `root` (itself included); hidden ones are left out, so a body
// that left the screen has no frames any more.
[[nodiscard]] CalendarDropGeometry::Frames collect(const QWidget *root);
// The text of the frames in a log line: "{allday=(0,131 921x98), timeline=(…)}", by name.
[[nodiscard]] QString describe(const CalendarDropGeometry::Frames &frames);
[[nodiscard]] QString describe(QPointF point);

} // namespace CalendarFrames
