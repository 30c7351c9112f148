#pragma once

#include <QStringList>

class QPalette;
class QWidget;

// Compares two copies of a view built alike, one built before a change of look and one after,
// to find colours the change left behind.
namespace LookComparison {

// Makes `palette` the application's, as a change of theme does, and lets every widget hear of it.
void switchTo(const QPalette &palette);
// The widgets under the two roots whose colour roles differ, and the innermost widgets whose
// pixels differ; empty when both look the same. Takes the keyboard focus away first, so no
// text cursor is drawn in either.
[[nodiscard]] QStringList differences(QWidget *switched, QWidget *fresh);

} // namespace LookComparison
