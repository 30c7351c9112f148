#pragma once

#include <QAccessibleWidget>

class CardHost;

// The accessibility of a card host: its own child widgets other than cards, then every card in
// order, built or not.
class CardHostAccessible : public QAccessibleWidget
{
public:
    explicit CardHostAccessible(QWidget *widget);

    // Makes Qt build this interface for every CardHost; once per process.
    static void installFactory();

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;

private:
    [[nodiscard]] QList<QWidget *> otherChildren() const;
    // Looked up each time: while the widget is being destroyed it is no host any more.
    [[nodiscard]] CardHost *host() const;
};
