#pragma once

#include "data/instant.h"
#include "data/taskitem.h"

#include <QSet>
#include <QString>

#include <optional>

class Store;

// The store operations and queries the shell's commands use, named as the store names them.
namespace StoreActions {

[[nodiscard]] std::optional<TaskItem> selectedTask(const Store &store);
[[nodiscard]] bool isToday(const Store &store, Instant date);
[[nodiscard]] qsizetype tasksMatching(const Store &store, const QString &listID, Instant date);
void toggleCompletion(Store &store, const QString &id);
std::optional<QString> duplicateTask(Store &store, const QString &id);
void confirmPermanentDeletion(Store &store, const QSet<QString> &ids);

} // namespace StoreActions
