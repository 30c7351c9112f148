/*
 * Checks that a model's rows stay readable during its about-to notices. The constructor records
 * every row's description, and each finished change (insert, remove, move, layout, reset or data
 * change) adds the new descriptions to the set of rows seen. Each about-to notice counts itself,
 * describes all rows again and reports any description that was never seen. A description joins
 * every role's value with '|'.
 */
#include "noticeprobe.h"

#include "data/model/taskitem.h"

#include <QAbstractItemModel>
#include <QJsonDocument>

namespace {

QString describe(const QVariant &value)
{
    // Only a value that is exactly a task is described by its encoded JSON, so every encoded field
    // takes part in the comparison.
    if (value.canConvert<TaskItem>() && value.metaType() == QMetaType::fromType<TaskItem>()) {
        return QString::fromUtf8(QJsonDocument(value.value<TaskItem>().encode()).toJson(QJsonDocument::Compact));
    }
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        return QLatin1Char('[') + value.toStringList().join(QLatin1Char(';')) + QLatin1Char(']');
    }
    if (!value.isValid()) {
        return QStringLiteral("<none>");
    }
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

} // namespace

NoticeProbe::NoticeProbe(const QAbstractItemModel &model, QList<int> roles)
    : m_model(model)
    , m_roles(std::move(roles))
{
    remember();
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { readInside("rowsAboutToBeInserted"); });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { readInside("rowsAboutToBeRemoved"); });
    connect(&model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { readInside("rowsAboutToBeMoved"); });
    connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { readInside("layoutAboutToBeChanged"); });
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { readInside("modelAboutToBeReset"); });
    connect(&model, &QAbstractItemModel::rowsInserted, this, &NoticeProbe::remember);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &NoticeProbe::remember);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &NoticeProbe::remember);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &NoticeProbe::remember);
    connect(&model, &QAbstractItemModel::modelReset, this, &NoticeProbe::remember);
    connect(&model, &QAbstractItemModel::dataChanged, this, &NoticeProbe::remember);
}

QStringList NoticeProbe::describeRows(const QAbstractItemModel &model, const QList<int> &roles)
{
    QStringList rows;
    // Only top-level rows in column 0 are read; child rows and other columns are never described.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        QStringList parts;
        for (const int role : roles) {
            parts.append(describe(index.data(role)));
        }
        rows.append(parts.join(QLatin1Char('|')));
    }
    return rows;
}

void NoticeProbe::remember()
{
    for (const QString &row : describeRows(m_model, m_roles)) {
        // The set only grows, so a row passes if it matches any earlier consistent state, not just
        // the latest one.
        m_shown.insert(row);
    }
}

void NoticeProbe::readInside(const char *notice)
{
    ++m_notices;
    const QStringList rows = describeRows(m_model, m_roles);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Example: with "A" and "B" seen, a row 1 that gives "C" during a removal notice adds
        // "rowsAboutToBeRemoved: row 1 gives C".
        if (!m_shown.contains(rows.at(row))) {
            m_failures.append(QString::fromLatin1(notice) + QStringLiteral(": row ") + QString::number(row) + QStringLiteral(" gives ") + rows.at(row));
        }
    }
}
