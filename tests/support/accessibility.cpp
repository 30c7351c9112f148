/*
 * Test helpers that walk a widget's accessibility tree depth-first from a root object. They find
 * nodes by role and name, list the names of nodes with a given role, report nodes without a name,
 * and trigger accessible actions. Every search goes through collect, which skips null, invalid and
 * invisible nodes together with their whole subtrees and goes no deeper than depth 64.
 */
#include "accessibility.h"

#include <QTest>

#include <QObject>

#include <functional>

namespace Accessibility {

namespace {

// Visits each node before its children, and the children in index order.
void collect(QAccessibleInterface *interface, const std::function<void(QAccessibleInterface *)> &visit, int depth)
{
    // Item views hand out cells as children; the depth bounds a cycle a broken tree could make.
    if (interface == nullptr || !interface->isValid() || depth > 64 || interface->state().invisible) {
        // An invisible node's children are skipped too, even when they are visible themselves.
        return;
    }
    visit(interface);
    const int count = interface->childCount();
    for (int i = 0; i < count; ++i) {
        collect(interface->child(i), visit, depth + 1);
    }
}

} // namespace

QList<QAccessibleInterface *> findAll(QObject *root, QAccessible::Role role, const QString &name)
{
    QList<QAccessibleInterface *> found;
    collect(
        QAccessible::queryAccessibleInterface(root),
        [&](QAccessibleInterface *interface) {
            if (interface->role() == role && interface->text(QAccessible::Name) == name) {
                found.append(interface);
            }
        },
        0);
    return found;
}

QAccessibleInterface *find(QObject *root, QAccessible::Role role, const QString &name)
{
    const QList<QAccessibleInterface *> found = findAll(root, role, name);
    // Returns null both when nothing matches and when several nodes match, so a caller never acts
    // on the wrong one of two nodes with the same name.
    return found.size() == 1 ? found.first() : nullptr;
}

QStringList actionNames(QAccessibleInterface *interface)
{
    QAccessibleActionInterface *actions = interface != nullptr ? interface->actionInterface() : nullptr;
    // A null interface, or one without actions, gives an empty list.
    return actions != nullptr ? actions->actionNames() : QStringList();
}

QAccessibleInterface *interfaceOf(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    // Checked only in debug builds; in a release build a null would reach the caller.
    Q_ASSERT(interface);
    return interface;
}

void doAction(QObject *object, const QString &action)
{
    QAccessibleActionInterface *actions = interfaceOf(object)->actionInterface();
    // QVERIFY returns from this void function on failure, so doAction below is never reached
    // without an action interface.
    QVERIFY(actions);
    // On failure the message lists the available action names, separated by commas.
    QVERIFY2(actions->actionNames().contains(action), qPrintable(actions->actionNames().join(u',')));
    actions->doAction(action);
}

bool doAction(QAccessibleInterface *interface, const QString &action)
{
    // A null interface also gives false here, because actionNames returns an empty list for it.
    if (!actionNames(interface).contains(action)) {
        return false;
    }
    interface->actionInterface()->doAction(action);
    return true;
}

QStringList namesOf(QObject *root, QAccessible::Role role)
{
    QStringList names;
    collect(
        QAccessible::queryAccessibleInterface(root),
        [&](QAccessibleInterface *interface) {
            if (interface->role() == role) {
                names.append(interface->text(QAccessible::Name));
            }
        },
        0);
    return names;
}

QStringList unnamed(QObject *root)
{
    QStringList found;
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(root);
    collect(
        top,
        [&](QAccessibleInterface *interface) {
            // The root itself is excluded, and a name made only of whitespace counts as unnamed.
            if (interface != top && interface->text(QAccessible::Name).trimmed().isEmpty()) {
                QObject *object = interface->object();
                // Each entry holds the role number, class name and object name; the last two are
                // empty for nodes without an object, such as item view cells.
                found.append(QStringLiteral("%1 %2 %3")
                                 .arg(int(interface->role()))
                                 .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QString(), object ? object->objectName() : QString()));
            }
        },
        0);
    return found;
}

} // namespace Accessibility
