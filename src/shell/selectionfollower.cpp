#include "selectionfollower.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTimer>

SelectionFollower::SelectionFollower(QAbstractItemView &view, Locate locate, Choose choose)
    : QObject(&view)
    , m_view(view)
    , m_locate(std::move(locate))
    , m_choose(std::move(choose))
{
    QAbstractItemModel *model = view.model();
    Q_ASSERT(model != nullptr && view.selectionModel() != nullptr);
    // Connected after the selection model's own handlers, so those run first.
    connect(model, &QAbstractItemModel::modelReset, this, &SelectionFollower::follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, &SelectionFollower::follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SelectionFollower::follow);
    connect(model, &QAbstractItemModel::rowsMoved, this, &SelectionFollower::follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, &SelectionFollower::follow);
    connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this, &SelectionFollower::onSelectionChanged);
    follow();
}

void SelectionFollower::follow()
{
    QItemSelectionModel *selection = m_view.selectionModel();
    const QModelIndex index = m_locate();
    m_following = true;
    if (!index.isValid()) {
        if (selection->hasSelection()) {
            selection->clearSelection();
        }
    } else if (selection->selectedIndexes() != QModelIndexList { index }) {
        selection->select(index, QItemSelectionModel::ClearAndSelect);
    }
    // Tabbing into the list lands on the selected row; while the list has the focus, the
    // current row is the user's.
    if (index.isValid() && !m_view.hasFocus() && selection->currentIndex() != index) {
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    m_following = false;
}

void SelectionFollower::onSelectionChanged()
{
    if (m_following) {
        return;
    }
    // Model changes move the selection too; only another row is a choice.
    const QModelIndexList chosen = m_view.selectionModel()->selectedIndexes();
    if (!chosen.isEmpty() && chosen.first() != m_locate()) {
        m_choose(chosen.first());
    }
    // After whatever the choice queued: the selection shows the state it left.
    QTimer::singleShot(0, this, &SelectionFollower::follow);
}
