#pragma once

class QObject;
class QWidget;

// The painted ornaments of the voice panels (the motion, the failure badge, the notice's icon,
// dividers) say nothing that the panel's texts do not, so assistive technology never meets them:
// a marked widget reports itself invisible and without children, and a voice card leaves marked
// widgets out of its accessible children.
namespace VoiceDecoration {

// Both take effect only before the widget's accessible interface exists: call them right after
// construction, before anything names the widget or announces a change of it.

// Marks `widget` (and so everything inside it) as an ornament.
void mark(QWidget *widget);
[[nodiscard]] bool isMarked(const QObject *object);

// Makes `card` a container whose accessible children are its unmarked child widgets.
void makeCard(QWidget *card);

} // namespace VoiceDecoration
