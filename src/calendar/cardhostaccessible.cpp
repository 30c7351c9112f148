#include "cardhostaccessible.h"

#include "cardhost.h"
#include "eventcard.h"

CardHostAccessible::CardHostAccessible(QWidget *widget)
    : QAccessibleWidget(widget)
{
}

CardHost *CardHostAccessible::host() const
{
    return dynamic_cast<CardHost *>(object());
}

void CardHostAccessible::installFactory()
{
    // A function-local static runs its initialiser once, even with concurrent first calls, so the
    // factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            auto *widget = qobject_cast<QWidget *>(object);
            auto *host = dynamic_cast<CardHost *>(object);
            // The object must be both a QWidget and a CardHost whose host widget is that same
            // object; any other object falls through to the other factories.
            return widget && host && host->hostWidget() == widget ? new CardHostAccessible(widget) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

QList<QWidget *> CardHostAccessible::otherChildren() const
{
    QList<QWidget *> children;
    for (QObject *object : widget()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // Cards are left out here because they are counted by index below. Top-level children such
        // as dialogs parented to the host are not part of its tree.
        if (child && !child->isWindow() && !qobject_cast<EventCard *>(child)) {
            children.append(child);
        }
    }
    return children;
}

int CardHostAccessible::childCount() const
{
    const CardHost *cards = host();
    return int(otherChildren().size() + (cards ? cards->cardCount() : 0));
}

QAccessibleInterface *CardHostAccessible::child(int index) const
{
    const QList<QWidget *> others = otherChildren();
    if (index < 0) {
        return nullptr;
    }
    if (index < others.size()) {
        return QAccessible::queryAccessibleInterface(others.at(index));
    }
    CardHost *cards = host();
    // For example, with two other children, child index 2 is card 0 and child index 5 is card 3.
    const qsizetype card = index - others.size();
    if (!cards || card >= cards->cardCount()) {
        return nullptr;
    }
    if (EventCard *built = cards->cardWidget(card)) {
        return QAccessible::queryAccessibleInterface(built);
    }
    return cards->standIn(card);
}

int CardHostAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child) {
        return -1;
    }
    const QList<QWidget *> others = otherChildren();
    const CardHost *cards = host();
    // A card widget is located by scanning the host's slots; a card that is not in them gives -1.
    if (auto *card = qobject_cast<EventCard *>(child->object())) {
        for (qsizetype i = 0; cards && i < cards->cardCount(); ++i) {
            if (cards->cardWidget(i) == card) {
                return int(others.size() + i);
            }
        }
        return -1;
    }
    // Any other interface with an object is matched among the plain children.
    if (child->object()) {
        return int(others.indexOf(qobject_cast<QWidget *>(child->object())));
    }
    const qsizetype standIn = cards ? cards->indexOfStandIn(child) : -1;
    return standIn < 0 ? -1 : int(others.size() + standIn);
}
