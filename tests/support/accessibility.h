#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QObject;

// Finds controls the way a screen reader does: through the accessibility tree, by role and
// name, and drives them through the actions they offer.
namespace Accessibility {

// The object's interface; every widget has one.
[[nodiscard]] QAccessibleInterface *interfaceOf(QObject *object);
// Runs the object's action as a screen reader does; fails the running test, naming the actions
// offered, when it does not offer that one.
void doAction(QObject *object, const QString &action);
// Every shown interface below `root` (the widget's own included) with that role and name,
// depth first.
[[nodiscard]] QList<QAccessibleInterface *> findAll(QObject *root, QAccessible::Role role, const QString &name);
// The only such interface; nullptr when there is none or more than one.
[[nodiscard]] QAccessibleInterface *find(QObject *root, QAccessible::Role role, const QString &name);
// The actions the interface offers; empty without an action interface.
[[nodiscard]] QStringList actionNames(QAccessibleInterface *interface);
// Runs the action when the interface offers it; false otherwise.
bool doAction(QAccessibleInterface *interface, const QString &action);
// The names of the shown interfaces below `root`, depth first, that have this role.
[[nodiscard]] QStringList namesOf(QObject *root, QAccessible::Role role);
// The shown interfaces below `root` (not itself) that have no name, each as its role number,
// class and object name: what a screen reader would announce as an unlabelled element.
[[nodiscard]] QStringList unnamed(QObject *root);

} // namespace Accessibility
