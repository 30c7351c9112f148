#pragma once

#include "data/model/taskfolder.h"
#include "data/model/taskitem.h"

#include <QList>
#include <QString>
#include <QStringList>

// One unit of a folder or task that devices merge on its own: its name is the key of its
// revision in a record's edits.
template<typename T>
struct SyncField
{
    QString name;
    // True when the unit differs between the two values.
    bool (*changed)(const T &a, const T &b) = nullptr;
    // Sets the unit of `target` to that of `source`.
    void (*copy)(T &target, const T &source) = nullptr;
};

// The two constant tables, built once on first use (safe against concurrent first use) and
// shared by stamping, merging and validation. Their order is the order every algorithm walks.
namespace SyncFields {

[[nodiscard]] const QList<SyncField<TaskFolder>> &folderFields();
[[nodiscard]] const QList<SyncField<TaskItem>> &taskFields();
[[nodiscard]] const QStringList &folderFieldNames();
[[nodiscard]] const QStringList &taskFieldNames();

// The table of T, for code written once for folders and tasks.
template<typename T>
const QList<SyncField<T>> &table();
template<>
[[nodiscard]] inline const QList<SyncField<TaskFolder>> &table<TaskFolder>()
{
    return folderFields();
}
template<>
[[nodiscard]] inline const QList<SyncField<TaskItem>> &table<TaskItem>()
{
    return taskFields();
}

template<typename T>
const QStringList &names();
template<>
[[nodiscard]] inline const QStringList &names<TaskFolder>()
{
    return folderFieldNames();
}
template<>
[[nodiscard]] inline const QStringList &names<TaskItem>()
{
    return taskFieldNames();
}

} // namespace SyncFields
