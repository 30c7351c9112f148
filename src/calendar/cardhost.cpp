#include "cardhost.h"

#include "cardhostaccessible.h"
#include "eventcard.h"
#include "virtualcardaccessible.h"

#include <QWidget>

CardHost::CardHost(QWidget *self, CalendarState &state)
    : m_self(self)
    , m_state(state)
{
    // The factory is installed before any host widget is queried, so Qt builds a
    // CardHostAccessible for it; the call only registers once per process.
    CardHostAccessible::installFactory();
}

CardHost::~CardHost()
{
    dropStandIns();
}

QAccessibleInterface *CardHost::standIn(qsizetype index)
{
    if (index < 0 || index >= cardCount()) {
        return nullptr;
    }
    const auto found = m_standIns.constFind(index);
    if (found != m_standIns.cend()) {
        return QAccessible::accessibleInterface(*found);
    }
    // Once registered, the interface belongs to Qt's registry; only its id is kept here, and later
    // calls map the id back to the interface.
    auto *interface = new VirtualCardAccessible(*this, index);
    m_standIns.insert(index, QAccessible::registerAccessibleInterface(interface));
    return interface;
}

qsizetype CardHost::indexOfStandIn(const QAccessibleInterface *interface) const
{
    for (auto it = m_standIns.cbegin(); it != m_standIns.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == interface) {
            return it.key();
        }
    }
    return -1;
}

EventCard *CardHost::cardWidget(qsizetype index) const
{
    return index >= 0 && index < m_cards.size() ? m_cards.at(index).data() : nullptr;
}

QList<EventCard *> CardHost::cards() const
{
    QList<EventCard *> cards;
    for (const QPointer<EventCard> &card : m_cards) {
        if (card) {
            cards.append(card);
        }
    }
    return cards;
}

void CardHost::setBuiltSpan(int top, int bottom)
{
    // With an unchanged span there is no build pass.
    if (top == m_spanTop && bottom == m_spanBottom) {
        return;
    }
    m_spanTop = top;
    m_spanBottom = bottom;
    buildCardsInSpan();
}

void CardHost::setBuilt(qsizetype index, EventCard *card)
{
    m_cards[index] = card;
}

void CardHost::replaceCards(qsizetype count)
{
    // QPointer turns to null for cards already destroyed elsewhere, hence the check.
    for (const QPointer<EventCard> &card : std::as_const(m_cards)) {
        if (card) {
            card->hide();
            card->deleteLater();
        }
    }
    m_cards.clear();
    // The resize leaves every slot a null QPointer, so isBuilt is false for all count places until
    // setBuilt fills them.
    m_cards.resize(count);
    dropStandIns();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(m_self, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void CardHost::dropStandIns()
{
    for (const QAccessible::Id id : std::as_const(m_standIns)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    m_standIns.clear();
}
