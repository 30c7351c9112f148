#pragma once

#include <QModelIndex>
#include <QObject>

#include <functional>

class QAbstractItemView;

// Keeps an item view's selection on the row the app's state names (the current list, the open
// task), so a screen reader hears what a delegate paints as selected: a highlight painted in a
// view without selection is not "selected" for it. The view stays in SingleSelection mode and
// returns NoUpdate from selectionCommand(), so its own clicks and keys only move the current
// row; it opens rows through its own signals (clicked, activated on Return). A selection made
// by assistive technology (a list item's "Toggle" action) is handed to `choose`, and the
// selection follows the state again afterwards.
class SelectionFollower : public QObject
{
    Q_OBJECT

public:
    // The row the state selects now; invalid for none.
    using Locate = std::function<QModelIndex()>;
    // Runs inside the selection change: queue anything that rebuilds the view.
    using Choose = std::function<void(const QModelIndex &)>;

    SelectionFollower(QAbstractItemView &view, Locate locate, Choose choose);

    // Selects the row the state names now. Model changes are followed by themselves; call it
    // when the state changes.
    void follow();

private:
    void onSelectionChanged();

    QAbstractItemView &m_view;
    Locate m_locate;
    Choose m_choose;
    bool m_following = false;
};
