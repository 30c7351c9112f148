/*
 * Answers a screen reader's questions about one card by its index into a CardHost, reading the
 * host's occurrence and frame on each call instead of keeping copies. Text, frame and press first
 * check that index against the host's current card count, so an interface that outlives a shrink
 * of the card list gives empty text, an empty rect and no action. It has no QObject and no
 * children; its parent is the host widget's interface.
 */
#include "virtualcardaccessible.h"

#include "calendarstate.h"
#include "cardhost.h"
#include "eventcard.h"

#include "data/store/store.h"

#include <QWidget>

VirtualCardAccessible::VirtualCardAccessible(CardHost &host, qsizetype index)
    : m_host(host)
    , m_index(index)
{
}

// Only the upper bound is checked, against the count at the time of the call.
bool VirtualCardAccessible::isValid() const
{
    return m_index < m_host.cardCount();
}

QWindow *VirtualCardAccessible::window() const
{
    // The host widget's top-level window gives the native window; without one there is no window
    // handle.
    QWidget *top = m_host.hostWidget()->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface *VirtualCardAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_host.hostWidget());
}

QString VirtualCardAccessible::text(QAccessible::Text kind) const
{
    if (!isValid()) {
        return QString();
    }
    const TaskOccurrence &occurrence = m_host.cardOccurrence(m_index);
    switch (kind) {
    case QAccessible::Name:
        return occurrence.task.title;
    case QAccessible::Description:
        // The description is the card's time text, formatted with the store's calendar.
        return EventCard::timeText(occurrence, m_host.calendarState().store().calendar());
    default:
        return QString();
    }
}

QRect VirtualCardAccessible::rect() const
{
    if (!isValid()) {
        return QRect();
    }
    const QRect frame = m_host.cardFrame(m_index);
    // The host's frame is in host widget coordinates; only its corner is mapped, so the size stays
    // unchanged on screen.
    return QRect(m_host.hostWidget()->mapToGlobal(frame.topLeft()), frame.size());
}

QAccessible::State VirtualCardAccessible::state() const
{
    QAccessible::State state;
    // Never drawn: past the column's edge or scrolled far out of view.
    state.offscreen = true;
    return state;
}

void *VirtualCardAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; every other interface type gets null.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList VirtualCardAccessible::actionNames() const
{
    return { pressAction() };
}

void VirtualCardAccessible::doAction(const QString &name)
{
    if (name == pressAction() && isValid()) {
        // Selects through the state by the task's id, as the press action of an unbuilt card.
        m_host.calendarState().queueSelect(m_host.cardOccurrence(m_index).task.id);
    }
}
