/*
 * Builds model values for tests: a task whose creation and update times are reference second 0 and
 * whose order is that instant's seconds since 1970, folders from their three fields, workspaces
 * from given lists, and JSON objects parsed from text.
 */
#include "builders.h"

#include <QJsonDocument>

namespace Builders {

TaskItem makeTask(const QString &id, const QString &title)
{
    TaskItem task;
    task.id = id;
    task.title = title;
    task.createdAt = Instant::fromSecondsSinceReference(0);
    task.updatedAt = task.createdAt;
    task.order = task.createdAt.secondsSince1970();
    return task;
}

TaskFolder makeFolder(const QString &id, const QString &name, const QString &color)
{
    return TaskFolder { id, name, color };
}

Workspace makeWorkspace(const QList<TaskFolder> &folders, const QList<TaskItem> &tasks)
{
    Workspace workspace;
    workspace.folders = folders;
    workspace.tasks = tasks;
    return workspace;
}

QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace Builders
