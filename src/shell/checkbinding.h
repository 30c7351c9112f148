#pragma once

#include <functional>

class QAbstractButton;
class QObject;

// Check-like buttons change state three ways: a click, the keyboard and assistive technology,
// whose only action for them ("Toggle") calls toggle(): it emits toggled, never clicked. Views
// therefore react to the state change and show the state their data holds through show(), so
// the control's state and the app's state never disagree.
namespace CheckBinding {

// Runs `changed(checked)` on every change of state the view did not make through show().
void onToggled(QAbstractButton *button, QObject *context, std::function<void(bool)> changed);

// A checkable button standing for one choice among several (a module, a day, a colour):
// checking or unchecking it by any means runs `choose`, then the button shows `isCurrent()`
// again; it never unchecks itself.
void bindChoice(QAbstractButton *button, QObject *context, std::function<void()> choose, std::function<bool()> isCurrent);

// Shows a state read from the data; no handler runs.
void show(QAbstractButton *button, bool checked);

} // namespace CheckBinding
