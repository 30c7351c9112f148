#pragma once

#include <QList>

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
};
