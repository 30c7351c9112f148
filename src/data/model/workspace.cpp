/*
 * Reads, writes and checks the planner's whole data set. decode() takes a version-2 document, or
 * turns a version-1 document's "lists" into folders, then sends the result through validate().
 * validate() checks, in a fixed order, the version, the counts, unique folder and task ids, folder
 * names and then each task's own rules, so the first broken rule is the one reported. It builds a
 * TaskIndex of task ids on several threads and checks the tasks in pieces of 8192, also in
 * parallel. validateChanges() and validateReplacement() reach the same verdict after an edit by
 * rechecking only the tasks the edit can affect, through positionsToCheck() and checkTasks().
 */
#include "data/model/workspace.h"

#include "data/core/idkeys.h"
#include "data/core/json.h"
#include "data/core/parallel.h"
#include "data/core/text.h"
#include "data/model/dataissue.h"
#include "data/model/taskjsoncache.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <exception>
#include <unordered_map>
#include <vector>

namespace {
namespace Messages {
const QString incompatibleVersion = QStringLiteral("备份版本不兼容");
const QString legacyListsBroken = QStringLiteral("旧版分类数据不完整或标识重复");
const QString tooMany = QStringLiteral("备份内容超过支持数量");
const QString folderBroken = QStringLiteral("文件夹名称为空或标识重复");
const QString taskBroken = QStringLiteral("任务字段或文件夹关联无效");
const QString endBeforeStart = QStringLiteral("任务结束时间早于开始时间");
const QString subtaskBroken = QStringLiteral("子任务关联无效");
} // namespace Messages

} // namespace

// Every key but "archived" is required. The archived flag is read, but decode() below does not
// carry it into the folder it makes.
Workspace::LegacyList Workspace::LegacyList::decode(const QJsonObject &object)
{
    LegacyList list;
    list.id = Json::requiredString(object, QLatin1StringView("id"));
    list.name = Json::requiredString(object, QLatin1StringView("name"));
    list.color = Json::requiredString(object, QLatin1StringView("color"));
    list.archived = Json::optionalBool(object, QLatin1StringView("archived"));
    return list;
}

// Tasks are decoded before any folder or list, so a broken task is reported ahead of a broken
// folder list. The version read here only chooses the layout: the result keeps kCurrentVersion, so
// a version-1 document comes back as version 2 and passes validate()'s version check.
Workspace Workspace::decode(const QJsonObject &object, Instant now)
{
    const qint64 version = Json::requiredInteger(object, QLatin1StringView("version"));
    if (version != 1 && version != 2) {
        throw DataIssue(Messages::incompatibleVersion);
    }
    Workspace workspace;
    workspace.tasks = decodeTasks(Json::requiredArray(object, QLatin1StringView("tasks")), now);
    if (version == 2) {
        workspace.folders = Json::decodeObjects<TaskFolder>(object, QLatin1StringView("folders"), &TaskFolder::decode);
    } else {
        // Version 1: list ids must be unique by Text::key and must include "inbox". Every list but
        // the inbox becomes a folder, in the lists' order.
        const auto lists = Json::decodeObjects<LegacyList>(object, QLatin1StringView("lists"), &LegacyList::decode);
        QSet<QString> ids;
        for (const LegacyList &list : lists) {
            const QString key = Text::key(list.id);
            if (ids.contains(key)) {
                throw DataIssue(Messages::legacyListsBroken);
            }
            ids.insert(key);
        }
        // The inbox must be present even though it is the one list not turned into a folder. A
        // document without it gets the same message as a repeated id.
        if (!ids.contains(QStringLiteral("inbox"))) {
            throw DataIssue(Messages::legacyListsBroken);
        }
        for (const LegacyList &list : lists) {
            if (!Text::equivalent(list.id, QStringLiteral("inbox"))) {
                workspace.folders.append(TaskFolder { list.id, list.name, list.color });
            }
        }
    }
    workspace.validate();
    return workspace;
}

// Every element is read with the same `now`, so defaults taken from it agree across the whole
// array.
QList<TaskItem> Workspace::decodeTasks(const QJsonArray &array, Instant now)
{
    return Json::decodeObjects<TaskItem>(array, QLatin1StringView("tasks"), [now](const QJsonObject &o) { return TaskItem::decode(o, now); });
}

// The "*" step stands for each element of the tasks array, so every task's priority must be
// written as an integer.
QList<Json::KeyPath> Workspace::integerPaths()
{
    return {
        { QLatin1StringView("version") },
        { QLatin1StringView("tasks"), QLatin1StringView("*"), QLatin1StringView("priority") },
    };
}

// Folders and tasks keep their list order in the arrays. "version" is this workspace's field, not
// the constant.
QJsonObject Workspace::encode() const
{
    QJsonArray folderArray;
    for (const TaskFolder &folder : folders) {
        folderArray.append(folder.encode());
    }
    QJsonArray taskArray;
    for (const TaskItem &task : tasks) {
        taskArray.append(task.encode());
    }
    return QJsonObject {
        { QStringLiteral("version"), version },
        { QStringLiteral("folders"), folderArray },
        { QStringLiteral("tasks"), taskArray },
    };
}

// Members go out in key order (folders, tasks, version), which is what lets a caller add
// earlier-sorting keys before calling. Without a cache, every task is encoded afresh.
void Workspace::writeMembers(JsonWriter &writer, TaskJsonCache *cache) const
{
    writer.key(u"folders");
    writer.beginArray();
    for (const TaskFolder &folder : folders) {
        folder.write(writer);
    }
    writer.endArray();
    writer.key(u"tasks");
    writer.beginArray();
    if (cache) {
        cache->write(writer, tasks);
    } else {
        for (const TaskItem &task : tasks) {
            task.write(writer);
        }
    }
    writer.endArray();
    writer.key(u"version");
    writer.value(version);
}

// The whole document as one object. No cache is passed, so every task is encoded.
QByteArray Workspace::toJson(JsonWriter::Format format) const
{
    JsonWriter writer(format);
    writer.beginObject();
    writeMembers(writer);
    writer.endObject();
    return writer.take();
}

namespace {
// The rules of one task. `parentOf` is asked only for a sub-task and gives its parent, or none
// when the parent is missing or is the task itself.
template<typename ParentOf>
void checkTask(const TaskItem &task, const IdSet &folderIDs, IdKeys &keyOf, ParentOf parentOf)
{
    // Each check throws at once, so a task with several faults reports the first in this order:
    // empty id, unknown folder, priority outside 0…3, a bad end, then its parent.
    if (task.id.isEmpty()) {
        throw DataIssue(Messages::taskBroken);
    }
    if (task.folderID && !folderIDs.contains(keyOf(*task.folderID))) {
        throw DataIssue(Messages::taskBroken);
    }
    if (task.priority < 0 || task.priority > 3) {
        throw DataIssue(Messages::taskBroken);
    }
    // An end with no start is refused with the end-before-start message as well.
    if (task.end && (!task.start || *task.end < *task.start)) {
        throw DataIssue(Messages::endBeforeStart);
    }
    // The parent lookup runs only for sub-tasks. A sub-task's parent must itself have no parent
    // and must share its folder, so sub-tasks nest one level deep.
    if (task.parentID) {
        const TaskItem *parent = parentOf();
        if (!parent || parent->parentID || !Text::equivalent(parent->folderID, task.folderID)) {
            throw DataIssue(Messages::subtaskBroken);
        }
    }
}
} // namespace

namespace {
// The tasks by id key, for a check of every task: built in parts on several threads when the
// tasks are many, as a launch validates 100,000 tasks before it shows any.
class TaskIndex
{
public:
    // Tasks per piece. Each piece gets its own IdKeys store, so threads that fill keys never share
    // one. For example, 20,000 tasks make three pieces: 0…8191, 8192…16383 and 16384…19999.
    static constexpr qsizetype kPiece = 8192;

    // Two passes. First, each piece's ids are keyed and hashed into m_keys at their task
    // positions. Then each part's thread walks all the keys and files only those whose hash modulo
    // the thread count equals its part number. Every key lands in exactly one map, and no map is
    // written by two threads. A key already present in its map marks a repeated id.
    explicit TaskIndex(const QList<TaskItem> &tasks)
        : m_keyStores(size_t((tasks.size() + kPiece - 1) / kPiece))
        , m_keys(size_t(tasks.size()))
        , m_parts(size_t(Parallel::threadsFor(tasks.size(), kPiece)))
    {
        const qsizetype count = tasks.size();
        const qsizetype threads = this->threads();
        Parallel::forEach(qsizetype(m_keyStores.size()), threads, [this, &tasks, count](qsizetype piece) {
            IdKeys &keyOf = m_keyStores[size_t(piece)];
            for (qsizetype i = piece * kPiece; i < std::min(count, (piece + 1) * kPiece); ++i) {
                m_keys[size_t(i)] = hashed(keyOf(tasks.at(i).id));
            }
        });
        // Each thread files the keys of one share of the hashes.
        std::vector<char> repeated(m_parts.size(), 0);
        Parallel::forEach(threads, threads, [this, &tasks, count, threads, &repeated](qsizetype part) {
            Part &map = m_parts[size_t(part)];
            // Each part expects about an even share of the keys.
            map.reserve(size_t(count / threads + 1));
            for (qsizetype i = 0; i < count; ++i) {
                const Hashed &key = m_keys[size_t(i)];
                if (qsizetype(key.hash % size_t(threads)) == part && !map.emplace(key, &tasks.at(i)).second) {
                    repeated[size_t(part)] = 1;
                }
            }
        });
        m_repeated = std::find(repeated.begin(), repeated.end(), 1) != repeated.end();
    }

    // One a share of the hashes.
    [[nodiscard]] qsizetype threads() const { return qsizetype(m_parts.size()); }
    // Whether two tasks have equivalent ids.
    [[nodiscard]] bool hasRepeatedID() const { return m_repeated; }
    // The task whose id is equivalent to `id`, or null; `keyOf` is the calling thread's own.
    [[nodiscard]] const TaskItem *find(const QString &id, IdKeys &keyOf) const
    {
        // Same hash and same part choice as the constructor, so only the one map that could hold
        // the key is searched.
        const Hashed key = hashed(keyOf(id));
        const Part &map = m_parts[key.hash % m_parts.size()];
        const auto found = map.find(key);
        return found == map.end() ? nullptr : found->second;
    }

private:
    // The hash is computed once per key and stored, so the maps never hash again. Equality still
    // compares the keys themselves, so two ids with equal hashes stay distinct.
    struct Hashed
    {
        IdKeys::Key key;
        size_t hash = 0;
        friend bool operator==(const Hashed &a, const Hashed &b) { return a.key == b.key; }
    };
    // Hands back the stored hash.
    struct HashOf
    {
        size_t operator()(const Hashed &key) const { return key.hash; }
    };
    using Part = std::unordered_map<Hashed, const TaskItem *, HashOf>;

    static Hashed hashed(IdKeys::Key key) { return Hashed { key, std::hash<IdKeys::Key>()(key) }; }

    std::deque<IdKeys> m_keyStores; // the normalised ids the keys view, one store a piece
    // One hashed key per task, at the task's position.
    std::vector<Hashed> m_keys;
    // One map per thread, each holding the keys whose hash falls to it.
    std::vector<Part> m_parts;
    bool m_repeated = false;
};
} // namespace

// Order of checks: version, counts, folder ids, task ids, folder names, then the tasks one by one.
// validateChanges() follows this order so that it names the same first fault.
const Workspace &Workspace::validate() const
{
    if (version != kCurrentVersion) {
        throw DataIssue(Messages::incompatibleVersion);
    }
    if (folders.size() > kMaxFolders || tasks.size() > kMaxTasks) {
        throw DataIssue(Messages::tooMany);
    }

    // Runs on every edit.
    IdKeys keyOf;
    // Folder keys, also used by every task check to find its folder.
    IdSet folderIDs;
    folderIDs.reserve(folders.size());
    for (const TaskFolder &folder : folders) {
        // Two folders whose ids give the same key count as a repeat.
        if (!folderIDs.insert(keyOf(folder.id)).second) {
            throw DataIssue(Messages::folderBroken);
        }
    }

    // Any two tasks with equivalent ids fail here, before any task's own fields are looked at.
    const TaskIndex byID(tasks);
    if (byID.hasRepeatedID()) {
        throw DataIssue(Messages::folderBroken);
    }

    // Runs after both id checks: an empty id or a name Text::isBlank accepts fails.
    for (const TaskFolder &folder : folders) {
        if (folder.id.isEmpty() || Text::isBlank(folder.name)) {
            throw DataIssue(Messages::folderBroken);
        }
    }

    // In pieces on the index's threads; the first fault of the first piece with one is the
    // first fault in the tasks' order.
    const qsizetype count = tasks.size();
    // Number of pieces, rounded up. For example, 8193 tasks make two pieces, the second holding
    // one task.
    const qsizetype pieces = (count + TaskIndex::kPiece - 1) / TaskIndex::kPiece;
    // One slot per piece, so no two threads write the same slot.
    std::vector<std::exception_ptr> faults(static_cast<size_t>(pieces));
    Parallel::forEach(pieces, byID.threads(), [this, &byID, &folderIDs, &faults, count](qsizetype piece) {
        // Each piece has its own IdKeys, since find() needs the calling thread's own.
        IdKeys keyOf;
        for (qsizetype i = piece * TaskIndex::kPiece; i < std::min(count, (piece + 1) * TaskIndex::kPiece); ++i) {
            const TaskItem &task = tasks.at(i);
            try {
                // A task that names itself as parent gets null back and fails the sub-task rule.
                checkTask(task, folderIDs, keyOf, [&] {
                    const TaskItem *parent = byID.find(*task.parentID, keyOf);
                    return parent == &task ? nullptr : parent;
                });
            } catch (...) {
                // The piece stops at its first fault, because no later task of that piece can come
                // first.
                faults[size_t(piece)] = std::current_exception();
                return;
            }
        }
    });
    // Pieces are scanned in ascending order, so the rethrown fault is the earliest by position,
    // whichever thread finished first.
    for (const std::exception_ptr &fault : faults) {
        if (fault) {
            std::rethrow_exception(fault);
        }
    }
    return *this;
}

namespace {
// Whether `id` names the task whose id key is `key`.
bool namesKey(const QString &id, const QString &key)
{
    // An id that needs no normalization is treated as its own key: plain equality decides, and
    // Text::key runs only for ids that need it.
    return id == key || (Text::needsNormalization(id) && Text::key(id) == key);
}

// The checks validate() runs per task, for the tasks at `check` (ascending) of a workspace whose
// tasks are `at(0)`…`at(count - 1)`. Every other task passed them in a valid workspace with the
// same ids and folders and is unaffected by the changes, so the first failure here is the first
// validate() meets.
template<typename TaskAt>
void checkTasks(const QList<TaskFolder> &folders, qsizetype count, TaskAt at, const QList<qsizetype> &check)
{
    // Folder ids are only collected, not checked for repeats: they belong to a workspace that
    // already passed validate().
    IdKeys keyOf;
    IdSet folderIDs;
    folderIDs.reserve(size_t(folders.size()));
    for (const TaskFolder &folder : folders) {
        folderIDs.insert(keyOf(folder.id));
    }
    for (const qsizetype index : check) {
        const TaskItem &task = at(index);
        // The parent is found by a linear scan over all tasks, taking the first whose id names the
        // parent's key. Finding the task itself means a self-parent, which yields null and fails.
        checkTask(task, folderIDs, keyOf, [&]() -> const TaskItem * {
            const QString parentKey = Text::key(*task.parentID);
            for (qsizetype i = 0; i < count; ++i) {
                if (namesKey(at(i).id, parentKey)) {
                    return i == index ? nullptr : &at(i);
                }
            }
            return nullptr;
        });
    }
}

// The positions to check after the tasks at `changed` were replaced: those, and the sub-tasks
// of each whose parent or folder changed (their own rule reads both).
template<typename TaskAt>
QList<qsizetype> positionsToCheck(const QList<TaskItem> &before, qsizetype count, TaskAt at, const QList<qsizetype> &changed)
{
    // Example: if task 4 gains a parent and tasks 7 and 9 name task 4 as their parent, the result
    // is {4, 7, 9}, sorted and without repeats.
    QList<qsizetype> check = changed;
    for (const qsizetype index : changed) {
        const TaskItem &now = at(index);
        const TaskItem &old = before.at(index);
        // A sub-task's rule reads only whether its parent has a parent, and the parent's folder. A
        // change to neither leaves the sub-tasks' verdicts as they were.
        if (now.parentID.has_value() == old.parentID.has_value() && Text::equivalent(now.folderID, old.folderID)) {
            continue;
        }
        // The new id is equivalent to the old one, so children name it either way.
        const QString key = Text::key(now.id);
        for (qsizetype i = 0; i < count; ++i) {
            const TaskItem &task = at(i);
            if (task.parentID && namesKey(*task.parentID, key)) {
                check.append(i);
            }
        }
    }
    std::sort(check.begin(), check.end());
    check.erase(std::unique(check.begin(), check.end()), check.end());
    return check;
}
} // namespace

const Workspace &Workspace::validateChanges(const Workspace &valid, const QList<qsizetype> &changed) const
{
    const qsizetype kept = valid.tasks.size();
    // The fast path needs the same version, no fewer tasks and the very same folder storage.
    // Comparing the data pointers of the shared lists proves the folders unchanged without
    // comparing them. Equal folders held in separate storage take validate().
    bool sameShape
        = version == kCurrentVersion && tasks.size() >= kept && folders.constData() == valid.folders.constData() && folders.size() == valid.folders.size();
    // `changed` must be strictly ascending, in range, and keep each task's id equivalent. For
    // example, {2, 5} passes, while {5, 2} or {2, 2} falls back to validate().
    for (qsizetype i = 0; sameShape && i < changed.size(); ++i) {
        const qsizetype index = changed.at(i);
        sameShape = index >= 0 && index < kept && (i == 0 || changed.at(i - 1) < index) && Text::equivalent(tasks.at(index).id, valid.tasks.at(index).id);
    }
    if (!sameShape) {
        return validate();
    }
    // Folder count and version are unchanged, so only the task count can newly break its limit. It
    // is checked here, first, as in validate().
    if (tasks.size() > kMaxTasks) {
        throw DataIssue(Messages::tooMany);
    }
    const auto at = [this](qsizetype i) -> const TaskItem & { return tasks.at(i); };
    QList<qsizetype> check = positionsToCheck(valid.tasks, tasks.size(), at, changed);
    // Added tasks must differ from each other and from every kept task. Kept tasks are already
    // unique among themselves, and changed ones keep their ids, so this covers every repeat
    // validate() could find.
    if (tasks.size() > kept) {
        // validate() refuses an id used twice before it looks at any task.
        IdKeys keyOf;
        IdSet added;
        for (qsizetype i = kept; i < tasks.size(); ++i) {
            if (!added.insert(keyOf(tasks.at(i).id)).second) {
                throw DataIssue(Messages::folderBroken);
            }
            // Each added task also gets the per-task checks.
            check.append(i);
        }
        for (qsizetype i = 0; i < kept; ++i) {
            if (added.contains(keyOf(tasks.at(i).id))) {
                throw DataIssue(Messages::folderBroken);
            }
        }
    }
    // The same per-task checks validate() runs, limited to these positions.
    checkTasks(folders, tasks.size(), at, check);
    return *this;
}

void Workspace::validateReplacement(qsizetype index, const TaskItem &task) const
{
    // Without the same id at an in-range position, or with another version, the fast path's
    // assumptions fail, and a copy with the replacement applied goes through validate().
    if (index < 0 || index >= tasks.size() || !Text::equivalent(tasks.at(index).id, task.id) || version != kCurrentVersion) {
        // The copy shares the lists. Only assigning the task makes the task list detach.
        Workspace next = *this;
        if (index >= 0 && index < tasks.size()) {
            next.tasks[index] = task;
        }
        next.validate();
        return;
    }
    // The replacement is seen in place through `at`, so no task list is copied. The current tasks
    // serve as the "before" state for positionsToCheck.
    const auto at = [this, index, &task](qsizetype i) -> const TaskItem & { return i == index ? task : tasks.at(i); };
    checkTasks(folders, tasks.size(), at, positionsToCheck(tasks, tasks.size(), at, { index }));
}

// Null when no task id is equivalent to `id`.
const TaskItem *Workspace::task(const QString &id) const
{
    const qsizetype index = taskIndex(id);
    return index < 0 ? nullptr : &tasks.at(index);
}

// Null when no folder id is equivalent to `id`.
const TaskFolder *Workspace::folder(const QString &id) const
{
    const qsizetype index = folderIndex(id);
    return index < 0 ? nullptr : &folders.at(index);
}

// A linear scan that returns the position of the first task whose id is equivalent to `id`, or -1;
// each call costs time in proportion to the task count.
qsizetype Workspace::taskIndex(const QString &id) const
{
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (Text::equivalent(tasks.at(i).id, id)) {
            return i;
        }
    }
    return -1;
}

// A linear scan that returns the position of the first equivalent folder id, or -1.
qsizetype Workspace::folderIndex(const QString &id) const
{
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (Text::equivalent(folders.at(i).id, id)) {
            return i;
        }
    }
    return -1;
}
