#pragma once

#include <QString>

#include <functional>

class QDropEvent;
class QMimeData;
class QObject;

// Takes the task identifier a drop carries (task rows offer it as text/plain). The text is read
// at once, since the drop's data dies when the drop event returns; the handler runs later, from
// the event loop, and only while the context object lives, so it may rebuild the drop target.
// While VELMO_DATA_DIR is present (even empty) each taken drop writes "[QA] drop <text>", the
// text as logText() gives it.
// Returns whether the drop is taken: false without data or without text, and then the handler
// never runs.
bool loadFirstStringItem(const QMimeData *mimeData, QObject *context, std::function<void(const QString &)> handler);
// A drop target's drop: loadFirstStringItem on the event's data, then the drop accepted when
// taken and ignored otherwise.
void takeStringDrop(QDropEvent *event, QObject *context, std::function<void(const QString &)> handler);
// A drag entering or moving over a drop target: accepted when it carries text.
void acceptTextDrag(QDropEvent *event);

// Dropped text comes from any application: in a log line it is cut after 200 user-perceived
// characters (and 1000 UTF-16 units, against endless combining marks) with "…", and control
// characters, line and paragraph separators and the backslash are escaped (a line break as \n,
// ESC as \u{1b}, a backslash as \\), so a line break cannot forge further log lines.
[[nodiscard]] QString logText(const QString &text);
