#pragma once

#include <QList>
#include <QModelIndex>

#include <utility>

// How a list of rows turns into another: the rows before `prefix` and the last `suffix` rows
// keep their identity; the rows between are removed and the new ones inserted. Models use it
// to refresh without a reset, so views keep their scroll position, hover and index widgets.
struct RowChange
{
    qsizetype prefix = 0;
    qsizetype suffix = 0;

    template<typename Row, typename SameIdentity>
    [[nodiscard]] static RowChange between(const QList<Row> &before, const QList<Row> &after, SameIdentity same)
    {
        RowChange change;
        const qsizetype shorter = qMin(before.size(), after.size());
        while (change.prefix < shorter && same(before.at(change.prefix), after.at(change.prefix))) {
            ++change.prefix;
        }
        while (change.suffix < shorter - change.prefix && same(before.at(before.size() - 1 - change.suffix), after.at(after.size() - 1 - change.suffix))) {
            ++change.suffix;
        }
        return change;
    }

    // Turns `rows` into `next` inside `model` (a list model that befriends RowChange): removes and
    // inserts the rows between the kept head and tail and reports changed kept rows in runs.
    template<typename Model, typename Row, typename SameIdentity>
    static void apply(Model &model, QList<Row> &rows, const QList<Row> &next, SameIdentity same)
    {
        const RowChange change = between(rows, next, same);
        const qsizetype removed = rows.size() - change.prefix - change.suffix;
        const qsizetype inserted = next.size() - change.prefix - change.suffix;
        const int first = static_cast<int>(change.prefix);
        if (removed > 0) {
            model.beginRemoveRows(QModelIndex(), first, first + static_cast<int>(removed) - 1);
            rows.remove(change.prefix, removed);
            model.endRemoveRows();
        }
        if (inserted > 0) {
            model.beginInsertRows(QModelIndex(), first, first + static_cast<int>(inserted) - 1);
            rows.insert(change.prefix, inserted, Row());
            for (qsizetype i = 0; i < inserted; ++i) {
                rows[change.prefix + i] = next.at(change.prefix + i);
            }
            model.endInsertRows();
        }
        // Every row takes its new value, equal or not (a row may keep more than it shows); the
        // views hear of the rows that show something else.
        const QList<Row> kept = std::exchange(rows, next);
        qsizetype runStart = -1;
        for (qsizetype i = 0; i <= next.size(); ++i) {
            const bool changed = i < next.size() && !(next.at(i) == kept.at(i));
            if (changed) {
                if (runStart < 0) {
                    runStart = i;
                }
            } else if (runStart >= 0) {
                Q_EMIT model.dataChanged(model.index(static_cast<int>(runStart)), model.index(static_cast<int>(i - 1)));
                runStart = -1;
            }
        }
    }
};
