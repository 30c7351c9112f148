#pragma once

#include "data/model/workspace.h"

// Small value builders with sensible defaults for tests.
namespace Builders {

// A top-level, unscheduled, open task created at reference second 0.
[[nodiscard]] TaskItem makeTask(const QString &id, const QString &title = QStringLiteral("任务"));
[[nodiscard]] TaskFolder makeFolder(const QString &id, const QString &name = QStringLiteral("文件夹"), const QString &color = QStringLiteral("blue"));
[[nodiscard]] Workspace makeWorkspace(const QList<TaskFolder> &folders, const QList<TaskItem> &tasks);
// Parses JSON text that the test knows to be an object.
[[nodiscard]] QJsonObject parseObject(const QByteArray &json);

} // namespace Builders
