#pragma once

#include <QMetaType>

#include "data/core/json.h"
#include "data/core/jsonwriter.h"
#include "data/model/taskfolder.h"
#include "data/model/taskitem.h"

#include <QJsonObject>
#include <QList>

class TaskJsonCache;

// All of the planner's data: ordered folders and ordered tasks. Lists are implicitly
// shared, so keeping earlier workspaces (undo history) costs no deep copies.
struct Workspace
{
    static constexpr qint64 kCurrentVersion = 2;
    static constexpr qsizetype kMaxFolders = 10000;
    static constexpr qsizetype kMaxTasks = 100000;

    // One entry of the version-1 "lists" key, read only while migrating.
    struct LegacyList
    {
        QString id;
        QString name;
        QString color;
        std::optional<bool> archived;

        [[nodiscard]] static LegacyList decode(const QJsonObject &object);
    };

    qint64 version = kCurrentVersion;
    QList<TaskFolder> folders;
    QList<TaskItem> tasks;

    friend bool operator==(const Workspace &a, const Workspace &b) = default;

    // Reads version 2 or migrates version 1, then validates. Throws DataIssue or DecodingError.
    [[nodiscard]] static Workspace decode(const QJsonObject &object, Instant now);
    // The tasks of the "tasks" array, as decode() reads them (unvalidated). Throws DecodingError.
    [[nodiscard]] static QList<TaskItem> decodeTasks(const QJsonArray &array, Instant now);
    // Where the document holds integers ("version", each task's "priority"), for
    // Json::parseObject: written with a fraction or an exponent they fail to decode.
    [[nodiscard]] static QList<Json::KeyPath> integerPaths();
    // Always version 2, optional keys left out. Throws EncodingError for non-finite numbers.
    [[nodiscard]] QJsonObject encode() const;
    // The same document streamed: the members "folders", "tasks" and "version" in sorted order,
    // inside an object the caller has opened (so it can add keys that sort before them).
    // With a cache, tasks unchanged since its last use are copied from it instead of encoded.
    void writeMembers(JsonWriter &writer, TaskJsonCache *cache = nullptr) const;
    [[nodiscard]] QByteArray toJson(JsonWriter::Format format) const;

    // The gate every kept workspace passes: returns it unchanged or throws DataIssue naming the
    // first broken rule.
    const Workspace &validate() const;
    // The verdict validate() gives this workspace, when `valid` passes validate() and this one
    // differs from it only in the tasks at the positions `changed` (ascending) and in tasks
    // added after valid's last: the checks those can break, in validate()'s order, so the same
    // first broken rule is named. Any other difference (fewer tasks, ids, folders, version)
    // runs validate() itself.
    const Workspace &validateChanges(const Workspace &valid, const QList<qsizetype> &changed) const;
    // Throws what validate() would throw for this workspace, valid itself, with the task at
    // `index` replaced by `task`; the same checks as validateChanges().
    void validateReplacement(qsizetype index, const TaskItem &task) const;

    [[nodiscard]] const TaskItem *task(const QString &id) const;
    [[nodiscard]] const TaskFolder *folder(const QString &id) const;
    [[nodiscard]] qsizetype taskIndex(const QString &id) const;
    [[nodiscard]] qsizetype folderIndex(const QString &id) const;

    // Completes the first task with that id and its sub-tasks outside the trash, or reopens it alone.
    // A task in the trash or an unknown id changes nothing.
    void toggleCompletion(const QString &id, Instant now);
};

Q_DECLARE_METATYPE(Workspace)
