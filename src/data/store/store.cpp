#include "data/store/store.h"

#include "data/core/json.h"
#include "data/core/jsonwriter.h"
#include "data/core/logging.h"
#include "data/core/parallel.h"
#include "data/core/systemclock.h"
#include "data/core/text.h"
#include "data/core/uuidtext.h"
#include "data/model/dataissue.h"
#include "data/model/tasktextreader.h"
#include "data/store/backupdialogs.h"
#include "data/store/continuoustimer.h"
#include "data/store/datadirectory.h"
#include "data/store/filestore.h"
#include "data/store/listpreferences.h"
#include "data/sync/localeditstamp.h"
#include "data/sync/syncissue.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <malloc.h>
#include <string_view>
#include <utility>
#include <vector>

namespace {
const QString kWorkspaceFile = QStringLiteral("workspace.json");
const QString kListPreferencesFile = QStringLiteral("list-preferences.json");
const QString kLastLaunchBackupFile = QStringLiteral("last-launch-backup.json");
constexpr QLatin1StringView kReplicaKey("_velmoSync");
// After the encoding warm-up, long enough for the window to be up.
constexpr int kLaunchMemoryTrimDelayMs = 1500;

const QString kSaved = QStringLiteral("所有更改已保存");
const QString kSaveFailedStatus = QStringLiteral("保存失败，请导出备份");
const QString kLoadFailedPrefix = QStringLiteral("无法读取本地数据，已暂停写入以保护原文件。请从设置恢复有效备份。\n");
const QString kLaunchCopyFailedPrefix = QStringLiteral("无法写入本次启动的备份“last-launch-backup.json”。本地数据已正常读取，可以继续编辑。\n");
const QString kReadOnlyEdit = QStringLiteral("数据读取失败时不能编辑。请先在设置中恢复备份。");
const QString kExportFailedPrefix = QStringLiteral("备份导出失败：");
const QString kRestoreFailedPrefix = QStringLiteral("恢复失败，当前数据未替换：");

// The content of workspace.json: the workspace's keys plus the replica.
struct StoredWorkspace
{
    Workspace workspace;
    std::optional<LocalSyncReplica> replica;
};

// Integers of workspace.json: the workspace's own and those of the replica's snapshot.
const QList<Json::KeyPath> &storedIntegerPaths()
{
    static const QList<Json::KeyPath> paths
        = Workspace::integerPaths() + Json::prefixed({ kReplicaKey, QLatin1StringView("snapshot") }, SyncSnapshot::integerPaths());
    return paths;
}

StoredWorkspace decodeStored(const QJsonObject &object, Instant now)
{
    StoredWorkspace stored;
    stored.workspace = Workspace::decode(object, now);
    if (const auto replica = Json::optionalObject(object, kReplicaKey)) {
        stored.replica = LocalSyncReplica::decode(*replica);
        stored.replica->snapshot.validate();
    }
    return stored;
}

QByteArray encodeStored(const Workspace &workspace, const std::optional<LocalSyncReplica> &replica, QByteArray buffer, TaskJsonCache *taskCache,
                        SyncRecordJsonCache *recordCache)
{
    JsonWriter writer(JsonWriter::Format::Indented, std::move(buffer));
    writer.beginObject();
    if (replica) {
        // "_velmoSync" sorts before the workspace's own keys.
        writer.key(QString(kReplicaKey));
        replica->write(writer, recordCache);
    }
    workspace.writeMembers(writer, taskCache);
    writer.endObject();
    return writer.take();
}

// Whether a task key of the first format may be in the text: spelled out, or through a \u
// escape (no other escape gives a letter). Most files have neither, and then no task object
// needs a look.
bool mayHoldLegacyTaskKeys(QByteArrayView text)
{
    // A file of 100,000 tasks is some 40 MB: the searches skip ahead by whole names.
    const std::string_view all(text.data(), size_t(text.size()));
    for (const std::string_view name : { std::string_view("reminderMinutes"), std::string_view("repeatRule"), std::string_view("nextID") }) {
        if (std::search(all.begin(), all.end(), std::boyer_moore_horspool_searcher(name.begin(), name.end())) != all.end()) {
            return true;
        }
    }
    for (size_t at = all.find('\\'); at != std::string_view::npos; at = all.find('\\', at + 2)) {
        if (at + 1 < all.size() && all[at + 1] == 'u') {
            return true;
        }
    }
    return false;
}

// A legacy file is upgraded (and backed up first) even when it reads as version 2. `text` is
// the document's JSON text.
bool isLegacy(const QJsonObject &object, QByteArrayView text)
{
    const QJsonValue tasks = object.value(QStringLiteral("tasks"));
    if (tasks.isArray() && mayHoldLegacyTaskKeys(text)) {
        const QJsonArray array = tasks.toArray();
        const bool allObjects = std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); });
        if (allObjects) {
            for (const QJsonValue &task : array) {
                const QJsonObject taskObject = task.toObject();
                if (taskObject.contains(QStringLiteral("reminderMinutes")) || taskObject.contains(QStringLiteral("repeatRule"))
                    || taskObject.contains(QStringLiteral("nextID"))) {
                    return true;
                }
            }
        }
    }
    const QJsonValue version = object.value(QStringLiteral("version"));
    return version.isDouble() && version.toInteger(0) == 1 && version.toInteger(2) == 1;
}

// decodeStored() of the file's text with its tasks parsed and decoded on several threads. Nothing
// when the text does not split so, or holds tasks of the first format (the whole path upgrades
// those), or fails to decode: the whole path then reads it or names the fault.
std::optional<StoredWorkspace> decodeStoredInRuns(const QByteArray &bytes, Instant now)
{
    // About 2,500 tasks a run at the least: a few milliseconds of parsing against a thread's
    // start. Several runs a thread: one that finishes early takes another, so a thread slowed
    // down (the machine runs other work too) holds the launch up less.
    static constexpr qsizetype kRunBytes = 1 << 20;
    const qsizetype maxRuns = 4 * std::max(1, QThread::idealThreadCount());
    std::vector<QList<TaskItem>> runs(static_cast<size_t>(maxRuns));
    const std::optional<QJsonObject> rest = Json::parseObjectInRuns(
        bytes, QLatin1StringView("tasks"), storedIntegerPaths(), maxRuns, kRunBytes,
        [&runs, now](qsizetype run, const QJsonArray &elements, QByteArrayView text) {
            if (mayHoldLegacyTaskKeys(text)) {
                return false;
            }
            runs[size_t(run)] = Workspace::decodeTasks(elements, now);
            return true;
        },
        // It takes no task with a key of the first format.
        [&runs, now](qsizetype run, QByteArrayView text) {
            std::optional<QList<TaskItem>> tasks = TaskTextReader::read(text, now);
            if (tasks) {
                runs[size_t(run)] = std::move(*tasks);
            }
            return tasks.has_value();
        });
    // The runs held no first-format task key, so only the version can make the file legacy.
    if (!rest || isLegacy(*rest, {})) {
        return std::nullopt;
    }
    try {
        StoredWorkspace stored = decodeStored(*rest, now);
        QList<TaskItem> &tasks = stored.workspace.tasks;
        qsizetype count = 0;
        for (const QList<TaskItem> &run : runs) {
            count += run.size();
        }
        tasks.reserve(count);
        for (QList<TaskItem> &run : runs) {
            tasks.append(std::move(run));
        }
        stored.workspace.validate();
        return stored;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString describe(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const Error *>(&error)) {
        return ours->message();
    }
    return QString::fromUtf8(error.what());
}

// Workspaces that differ only in tasks' `updatedAt`.
bool differOnlyInUpdatedAt(const Workspace &a, const Workspace &b)
{
    if (a.version != b.version || a.folders != b.folders || a.tasks.size() != b.tasks.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.tasks.size(); ++i) {
        TaskItem task = b.tasks.at(i);
        task.updatedAt = a.tasks.at(i).updatedAt;
        if (!(task == a.tasks.at(i))) {
            return false;
        }
    }
    return true;
}
} // namespace

Store::Store(const QString &directory, const Clock &clock, CalendarProvider calendar, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_calendar(std::move(calendar))
    , m_directory(directory)
    , m_status(kSaved)
    , m_dateReference(clock.now())
{
    load();
    if (!m_readOnly && !m_data.tasks.isEmpty()) {
        startCacheWarmUp();
    }
}

void Store::startCacheWarmUp()
{
    m_cacheWarmer.reset(QThread::create([this, tasks = m_data.tasks] {
        // The tasks array sits inside the document's root object: two containers deep.
        m_warmCache.prepareAll(tasks, JsonWriter::Format::Indented, 2, Parallel::threadsFor(tasks.size(), 5000));
    }));
    connect(m_cacheWarmer.get(), &QThread::finished, this, &Store::onCacheWarmedUp);
    m_cacheWarmer->start();
    if (!m_cacheWarmer->isRunning() && !m_cacheWarmer->isFinished()) {
        m_cacheWarmer.reset(); // no thread to be had: the first save encodes everything
    }
}

void Store::finishCacheWarmUp()
{
    if (!m_cacheWarmer) {
        return;
    }
    m_cacheWarmer->wait();
    // Lets go of the warm-up's share of the task list.
    m_cacheWarmer.reset();
    // Whatever m_taskJsonCache holds (nothing, or a remote merge's encodings) is given up for the
    // warm one: the cache tells what changed since by comparing its tasks with those it is given.
    m_taskJsonCache = std::exchange(m_warmCache, TaskJsonCache());
}

void Store::onCacheWarmedUp()
{
    QTimer::singleShot(kLaunchMemoryTrimDelayMs, this, &Store::giveBackLaunchMemory);
    if (!m_cacheWarmer) {
        return; // an edit took it over already, and saved
    }
    finishCacheWarmUp();
}

void Store::giveBackLaunchMemory()
{
    if (m_memoryTrimmer) {
        return;
    }
    // The launch's parsed documents are gone, but their memory lies between the tasks in the
    // heaps of the threads that parsed them, where glibc keeps it from the system unless asked.
    // Asked once the window is up, on a thread of its own: each page range given back flushes
    // every CPU's view of the process's memory, which slowed the launch's other threads.
    m_memoryTrimmer.reset(QThread::create([] { ::malloc_trim(0); }));
    m_memoryTrimmer->start();
}

Store::~Store()
{
    if (m_launchCopyThread) {
        m_launchCopyThread->wait();
    }
    if (m_cacheWarmer) {
        m_cacheWarmer->wait();
    }
    if (m_memoryTrimmer) {
        m_memoryTrimmer->wait();
    }
}

Store &Store::shared()
{
    static Store store(DataDirectory::path(), SystemClock::instance(), &PlannerCalendar::system);
    return store;
}

QString Store::filePath(const QString &name) const
{
    return QDir(m_directory).filePath(name);
}

// --- Launch load ---

void Store::load()
{
    if (!QDir().mkpath(m_directory) || !QFileInfo(m_directory).isDir()) {
        qCWarning(lcData) << "data directory not created, read-only:" << m_directory;
        failLoad(QStringLiteral("无法创建数据文件夹：") + m_directory);
        return;
    }
    readListPreferences();

    const QString workspacePath = filePath(kWorkspaceFile);
    if (!QFileInfo::exists(workspacePath)) {
        return;
    }
    try {
        const QByteArray bytes = FileStore::read(workspacePath, FileStore::Room::ForRewrite);
        // Copied to disk while the text is decoded; the copy takes its name only once the text
        // proved good, so a bad file never replaces the last good copy.
        auto launchCopy = std::make_unique<FileStore::PendingWrite>(filePath(kLastLaunchBackupFile), bytes);
        bool legacy = false;
        std::optional<StoredWorkspace> decoded = decodeStoredInRuns(bytes, now());
        if (!decoded) {
            // Parsed once: the legacy test looks at the same document.
            const QJsonObject document = Json::parseObject(bytes, storedIntegerPaths());
            decoded = decodeStored(document, now());
            legacy = isLegacy(document, bytes);
        }
        StoredWorkspace &stored = *decoded;
        m_syncReplica = stored.replica;
        if (m_syncReplica) {
            // Catch the replica up with edits that reached the file without it.
            const Workspace described = m_syncReplica->snapshot.materialize(stored.workspace);
            m_syncReplica = stampReplica(described, stored.workspace);
        }
        m_launchText = bytes;
        commitLaunchCopy(std::move(launchCopy));
        if (legacy) {
            FileStore::writeAtomically(filePath(QStringLiteral("升级前备份-") + backupTimestamp() + QStringLiteral(".json")), bytes);
            writeWorkspace(stored.workspace, m_syncReplica);
        }
        setData(stored.workspace);
    } catch (const std::exception &error) {
        qCWarning(lcData) << "launch load failed, read-only:" << workspacePath << describe(error);
        failLoad(describe(error));
    }
}

void Store::commitLaunchCopy(std::unique_ptr<FileStore::PendingWrite> copy)
{
    m_launchCopy = std::move(copy);
    m_launchCopyThread.reset(QThread::create([this] {
        try {
            m_launchCopy->commit();
        } catch (...) {
            m_launchCopyFailure = std::current_exception();
        }
    }));
    connect(m_launchCopyThread.get(), &QThread::finished, this, &Store::awaitLaunchCopy);
    m_launchCopyThread->start();
    if (!m_launchCopyThread->isRunning() && !m_launchCopyThread->isFinished()) {
        awaitLaunchCopy(); // no thread to be had
    }
}

void Store::awaitLaunchCopy()
{
    if (!m_launchCopyThread) {
        return;
    }
    if (!m_launchCopyThread->isFinished()) {
        qCDebug(lcData) << "waiting for the launch copy:" << filePath(kLastLaunchBackupFile);
    }
    m_launchCopyThread->wait();
    if (!m_launchCopyThread->isFinished()) {
        // No thread could be started: named here, then.
        try {
            m_launchCopy->commit();
        } catch (...) {
            m_launchCopyFailure = std::current_exception();
        }
    }
    m_launchCopyThread.reset();
    m_launchCopy.reset();
    // Ours alone now: a save writes into it without a copy. A fresh buffer would cost the first
    // save a page fault every 4 KB, which on a virtual machine is most of its time.
    if (m_writeBuffer.capacity() < m_launchText.capacity()) {
        m_writeBuffer = std::exchange(m_launchText, {});
    }
    m_launchText = QByteArray();
    if (const std::exception_ptr failure = std::exchange(m_launchCopyFailure, nullptr)) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            // The file itself read fine: a missing copy of it is no reason to lock the user out.
            // Were the directory unwritable, the first save reports that on its own.
            qCWarning(lcData) << "launch copy not written:" << filePath(kLastLaunchBackupFile) << describe(error);
            setError(kLaunchCopyFailedPrefix + describe(error));
        }
    }
}

void Store::failLoad(const QString &cause)
{
    m_readOnly = true;
    setError(kLoadFailedPrefix + cause);
    setStatus(QStringLiteral("数据读取失败"));
}

void Store::readListPreferences()
{
    // A missing file is the first launch: defaults, and nothing worth a warning.
    if (!QFileInfo::exists(filePath(kListPreferencesFile))) {
        return;
    }
    ListPreferences preferences;
    try {
        preferences = ListPreferences::decode(FileStore::read(filePath(kListPreferencesFile)));
    } catch (const std::exception &error) {
        // A bad file keeps the defaults without telling the user.
        qCWarning(lcData) << "list preferences ignored:" << filePath(kListPreferencesFile) << describe(error);
        return;
    }
    setTaskSort(preferences.sort);
    setTaskGrouping(preferences.grouping);
}

void Store::saveListPreferences()
{
    try {
        FileStore::writeAtomically(filePath(kListPreferencesFile), ListPreferences { m_taskSort, m_taskGrouping }.encode());
    } catch (const std::exception &error) {
        qCWarning(lcData) << "list preferences not saved:" << filePath(kListPreferencesFile) << describe(error);
        setError(QStringLiteral("排序设置保存失败：") + describe(error));
    }
}

// --- Published state ---

void Store::setSelection(const QString &selection)
{
    if (m_selection != selection) {
        m_selection = selection;
        Q_EMIT selectionChanged();
    }
}

void Store::setModule(const QString &module)
{
    if (m_module != module) {
        m_module = module;
        Q_EMIT moduleChanged();
    }
}

void Store::setView(const QString &view)
{
    if (m_view != view) {
        m_view = view;
        Q_EMIT viewChanged();
    }
}

void Store::setTaskSort(TaskList::Sort sort)
{
    if (m_taskSort != sort) {
        m_taskSort = sort;
        Q_EMIT taskSortChanged();
        saveListPreferences();
    }
}

void Store::setTaskGrouping(TaskList::Grouping grouping)
{
    if (m_taskGrouping != grouping) {
        m_taskGrouping = grouping;
        Q_EMIT taskGroupingChanged();
        saveListPreferences();
    }
}

void Store::setError(const QString &error)
{
    if (m_error != error) {
        m_error = error;
        Q_EMIT errorChanged();
    }
}

void Store::setStatus(const QString &status)
{
    if (m_status != status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void Store::setShowPreferences(bool show)
{
    if (m_showPreferences != show) {
        m_showPreferences = show;
        Q_EMIT showPreferencesChanged();
    }
}

void Store::setCreateSignal(int value)
{
    if (m_createSignal != value) {
        m_createSignal = value;
        Q_EMIT createSignalChanged();
    }
}

void Store::setTrashDeletionRequest(const std::optional<TrashDeletionRequest> &request)
{
    if (m_trashDeletionRequest != request) {
        m_trashDeletionRequest = request;
        Q_EMIT trashDeletionRequestChanged();
    }
}

void Store::setDateReference(Instant date)
{
    if (!(m_dateReference == date)) {
        m_dateReference = date;
        Q_EMIT dateReferenceChanged();
        if (m_dayNow) {
            scheduleDayWake();
        }
    }
}

void Store::setData(const Workspace &data)
{
    if (!(m_data == data)) {
        m_taskJsonCache.forgetReleased();
        (void)replaceData(data);
    }
}

Workspace Store::replaceData(Workspace data)
{
    Workspace previous = m_workspace.assign(std::move(data));
    m_lastReplacement.reset();
    Q_EMIT dataChanged();
    return previous;
}

void Store::historyChanged(bool couldUndo)
{
    if (m_history.isEmpty()) {
        m_unrecordedEdits.clear();
    } else {
        // Edits older than the oldest entry can never be replayed again.
        const qint64 oldest = m_history.oldestMark();
        m_unrecordedEdits.removeIf([oldest](const UnrecordedEdit &edit) { return edit.sequence < oldest; });
    }
    if (couldUndo != canUndo()) {
        Q_EMIT canUndoChanged();
    }
}

void Store::clearHistory()
{
    const bool could = canUndo();
    m_history.clear();
    historyChanged(could);
}

// --- Edit pipeline ---

bool Store::mutate(bool recordUndo, const std::function<void(Workspace &)> &change)
{
    if (m_readOnly) {
        setError(kReadOnlyEdit);
        return false;
    }
    const Workspace &previous = m_data;
    Workspace next = previous;
    change(next);
    // With the same task count, only the positions not holding the very same task can differ:
    // the no-op test, the validation and the undo step look at those alone.
    const bool sameCount = next.tasks.size() == previous.tasks.size();
    // New tasks go at the end: the ones before them are compared as for an edit.
    const bool grown = next.tasks.size() > previous.tasks.size();
    const QList<qsizetype> changed = sameCount || grown ? UndoHistory::changedPositions(previous.tasks, next.tasks) : QList<qsizetype>();
    bool same = sameCount && next.version == previous.version && next.folders == previous.folders;
    for (qsizetype k = 0; same && k < changed.size(); ++k) {
        same = next.tasks.at(changed.at(k)) == previous.tasks.at(changed.at(k));
    }
    if (same) {
        return false;
    }
    try {
        if (sameCount || grown) {
            next.validateChanges(previous, changed);
        } else {
            next.validate();
        }
        if (m_syncReplica && (sameCount || grown)) {
            // Stamped where it lies: a copy would copy every record of the replica per edit.
            LocalEditStamp::recordChangedTasks(m_syncReplica->snapshot, previous, next, changed, m_syncReplica->device, now());
        } else if (m_syncReplica) {
            m_syncReplica = stampReplica(previous, next);
        }
    } catch (const std::exception &error) {
        refuseEdit(error);
        return false;
    }
    const bool could = canUndo();
    if (recordUndo) {
        m_history.push(previous, next, m_nextEditSequence, kHistoryLimit, sameCount || grown ? &changed : nullptr);
    } else {
        m_history.follow(previous, next, sameCount ? &changed : nullptr);
    }
    // Known to differ: publish without comparing the whole workspace again.
    m_taskJsonCache.forgetReleased();
    m_workspace.assign(std::move(next));
    m_lastReplacement.reset();
    publishEdit(recordUndo, could);
    return true;
}

bool Store::replaceTask(bool recordUndo, qsizetype index, TaskItem task)
{
    const TaskItem &old = m_data.tasks.at(index);
    if (old == task) {
        return false;
    }
    try {
        m_data.validateReplacement(index, task);
        if (m_syncReplica) {
            LocalEditStamp::recordTaskEdit(m_syncReplica->snapshot, old, task, m_syncReplica->device, now());
        }
    } catch (const std::exception &error) {
        refuseEdit(error);
        return false;
    }
    const bool could = canUndo();
    if (recordUndo) {
        m_history.pushTask(m_data, index, old, m_nextEditSequence, kHistoryLimit);
    } else {
        m_history.followTask(index, old);
    }
    finishCacheWarmUp();
    // With the cache's share let go, nothing else usually shares the list: this changes one
    // element rather than copying all.
    m_taskJsonCache.release(m_data.tasks, index);
    m_lastReplacement = TaskReplacement { index, m_workspace.replaceTask(index, std::move(task)) };
    publishEdit(recordUndo, could);
    return true;
}

void Store::refuseEdit(const std::exception &error)
{
    qCWarning(lcData) << "edit refused:" << describe(error);
    setError(describe(error));
}

void Store::publishEdit(bool recordUndo, bool couldUndo)
{
    // On disk before the views redraw (the undo command among them): at 100,000 tasks they
    // take longer than the save.
    commitSave();
    if (recordUndo) {
        historyChanged(couldUndo);
    }
    Q_EMIT dataChanged();
}

void Store::commitSave()
{
    try {
        writeWorkspace(m_data, m_syncReplica);
        reportSaveResult(true, {});
    } catch (const std::exception &error) {
        qCWarning(lcData) << "save failed, changes kept in memory:" << filePath(kWorkspaceFile) << describe(error);
        reportSaveResult(false, describe(error));
    }
}

void Store::reportSaveResult(bool saved, const QString &cause)
{
    m_saveFailed = !saved;
    if (saved) {
        setStatus(kSaved);
    } else {
        setError(QStringLiteral("保存失败。当前更改仍在内存中，请立即导出备份。\n") + cause);
        setStatus(kSaveFailedStatus);
    }
}

void Store::writeWorkspace(const Workspace &workspace, const std::optional<LocalSyncReplica> &replica)
{
    awaitLaunchCopy();
    finishCacheWarmUp();
    QByteArray bytes = encodeStored(workspace, replica, std::exchange(m_writeBuffer, {}), &m_taskJsonCache, &m_recordJsonCache);
    FileStore::writeAtomically(filePath(kWorkspaceFile), bytes);
    bytes.truncate(0); // keeps the capacity for the next save
    m_writeBuffer = std::move(bytes);
}

void Store::save()
{
    if (m_readOnly) {
        throw DataIssue(QStringLiteral("无法读取本地数据，请先恢复或导出备份。"));
    }
    writeWorkspace(m_data, m_syncReplica);
    m_saveFailed = false;
}

std::optional<LocalSyncReplica> Store::stampReplica(const Workspace &before, const Workspace &after) const
{
    if (!m_syncReplica) {
        return std::nullopt;
    }
    if (before == after) {
        return m_syncReplica;
    }
    LocalSyncReplica replica = *m_syncReplica;
    replica.snapshot.recordLocalEdits(before, after, replica.device, now());
    return replica;
}

void Store::undo()
{
    if (m_history.isEmpty()) {
        return;
    }
    const Workspace entry = m_history.last(m_data);
    const qint64 mark = m_history.lastMark();
    // Panel edits of title, notes, folder and priority leave no undo step, so undo must not
    // throw them away: they are replayed on the restored state.
    const Workspace restored = replayUnrecordedEdits(entry, mark, now());
    std::optional<LocalSyncReplica> stamped;
    try {
        stamped = stampReplica(m_data, restored);
    } catch (const std::exception &error) {
        setError(describe(error));
        return;
    }
    m_syncReplica = std::move(stamped);
    const bool could = canUndo();
    m_history.removeLast();
    // The step before was kept relative to `entry`.
    m_history.follow(entry, restored);
    setData(restored);
    historyChanged(could);
    setSelection(QString());
    commitSave();
}

Workspace Store::replayUnrecordedEdits(Workspace workspace, qint64 since, Instant at) const
{
    for (const UnrecordedEdit &edit : m_unrecordedEdits) {
        if (edit.sequence < since || workspace.taskIndex(edit.taskID) < 0) {
            continue;
        }
        Workspace attempt = workspace;
        applyTaskChange(attempt, edit.taskID, edit.change, at);
        try {
            attempt.validate();
            workspace = std::move(attempt);
        } catch (const DataIssue &) {
            // e.g. a folder that the undone step had created: skip that edit
        }
    }
    return workspace;
}

void Store::updateTask(bool recordUndo, const QString &id, const std::function<void(TaskItem &)> &change)
{
    const Instant at = now();
    const qsizetype index = m_readOnly ? -1 : m_data.taskIndex(id);
    const std::optional<TaskItem> old = index < 0 ? std::nullopt : std::optional<TaskItem>(m_data.tasks.at(index));
    bool changed = false;
    if (old) {
        TaskItem replacement = *old;
        change(replacement);
        replacement.updatedAt = at;
        if (Text::equivalent(old->folderID, replacement.folderID)) {
            // The common edit: one task, its folder kept, so no sub-task follows it.
            changed = replaceTask(recordUndo, index, std::move(replacement));
        } else {
            changed = mutate(recordUndo, [&](Workspace &workspace) { placeTask(workspace, index, std::move(replacement)); });
        }
    } else {
        // Read-only or no such task: the general path reports or ignores it.
        changed = mutate(recordUndo, [&](Workspace &workspace) { applyTaskChange(workspace, id, change, at); });
    }
    if (!changed || recordUndo || m_history.isEmpty()) {
        return;
    }
    // Remember what the panel changed so an undo can replay it.
    const TaskItem *current = m_data.task(id);
    if (!old || !current) {
        return;
    }
    const TaskItem edited = *current;
    const bool folderChanged = !Text::equivalent(old->folderID, edited.folderID);
    const bool titleChanged = !Text::equivalent(old->title, edited.title);
    const bool notesChanged = !Text::equivalent(old->notes, edited.notes);
    const bool priorityChanged = old->priority != edited.priority;
    if (!folderChanged && !titleChanged && !notesChanged && !priorityChanged) {
        return;
    }
    m_unrecordedEdits.append(UnrecordedEdit { m_nextEditSequence++, id, [=](TaskItem &task) {
                                                 if (titleChanged) {
                                                     task.title = edited.title;
                                                 }
                                                 if (notesChanged) {
                                                     task.notes = edited.notes;
                                                 }
                                                 if (folderChanged) {
                                                     task.folderID = edited.folderID;
                                                 }
                                                 if (priorityChanged) {
                                                     task.priority = edited.priority;
                                                 }
                                             } });
}

void Store::applyTaskChange(Workspace &workspace, const QString &id, const std::function<void(TaskItem &)> &change, Instant now)
{
    const qsizetype index = workspace.taskIndex(id);
    if (index < 0) {
        return;
    }
    TaskItem task = workspace.tasks.at(index);
    change(task);
    task.updatedAt = now;
    placeTask(workspace, index, std::move(task));
}

void Store::placeTask(Workspace &workspace, qsizetype index, TaskItem task)
{
    const bool folderChanged = !Text::equivalent(workspace.tasks.at(index).folderID, task.folderID);
    workspace.tasks[index] = std::move(task);
    if (!folderChanged) {
        return;
    }
    // Sub-tasks live in their parent's folder.
    const QString id = workspace.tasks.at(index).id;
    const std::optional<QString> folder = workspace.tasks.at(index).folderID;
    for (TaskItem &other : workspace.tasks) {
        if (other.parentID && Text::equivalent(*other.parentID, id)) {
            other.folderID = folder;
        }
    }
}

// --- Backups ---

QByteArray Store::encodeBackup(const Workspace &workspace)
{
    return workspace.toJson(JsonWriter::Format::Indented);
}

QString Store::backupTimestamp(Instant now, const QTimeZone &zone)
{
    const auto local = now.toDateTime(zone);
    const QDateTime stamp = local ? *local : QDateTime::fromMSecsSinceEpoch(0, zone);
    return QLocale::c().toString(stamp, QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

QString Store::backupTimestamp() const
{
    return backupTimestamp(now(), calendar().timeZone());
}

void Store::exportBackup(BackupDialogs &dialogs)
{
    if (m_readOnly) {
        // The workspace in memory is the empty placeholder of a failed load, not the user's data.
        setError(kExportFailedPrefix + QStringLiteral("本地数据读取失败，没有可导出的数据。"));
        return;
    }
    const auto location = dialogs.chooseExportLocation(QStringLiteral("Tamsel备份-") + backupTimestamp() + QStringLiteral(".json"));
    if (!location || location->isEmpty()) {
        return;
    }
    try {
        FileStore::writeAtomically(*location, encodeBackup(m_data));
        setStatus(QStringLiteral("备份已导出"));
    } catch (const std::exception &error) {
        qCWarning(lcData) << "backup export failed:" << *location << describe(error);
        setError(kExportFailedPrefix + describe(error));
    }
}

void Store::restoreBackup(BackupDialogs &dialogs)
{
    const auto location = dialogs.chooseRestoreFile();
    if (!location || location->isEmpty()) {
        return;
    }
    Workspace backup;
    try {
        const QFileInfo info(*location);
        if (info.exists() && info.size() > kBackupSizeLimit) {
            throw DataIssue(QStringLiteral("备份文件超过100MB"));
        }
        backup = Workspace::decode(Json::parseObject(FileStore::read(*location), Workspace::integerPaths()), now());
        backup.validate();
    } catch (const std::exception &error) {
        qCWarning(lcData) << "backup refused:" << *location << describe(error);
        setError(kRestoreFailedPrefix + describe(error));
        return;
    }
    QString text = QStringLiteral("将用备份中的 ") + QString::number(backup.tasks.size()) + QStringLiteral(" 个任务、") + QString::number(backup.folders.size())
        + QStringLiteral(" 个文件夹替换当前数据。当前数据会先自动备份，恢复后也可以撤销。");
    if (isSyncActive()) {
        text += QStringLiteral("下次同步时，恢复结果也会同步到其他设备。");
    }
    if (!dialogs.confirmRestore(QStringLiteral("恢复这个备份？"), text)) {
        return;
    }
    try {
        replaceWithBackup(backup);
    } catch (const std::exception &error) {
        qCWarning(lcData) << "restore failed, data not replaced:" << *location << describe(error);
        setError(kRestoreFailedPrefix + describe(error));
    }
}

void Store::replaceWithBackup(const Workspace &workspace)
{
    workspace.validate();
    Workspace previous = m_data;
    if (m_readOnly) {
        // Keep the unreadable file: the restore is about to replace it.
        const QString unreadable = filePath(kWorkspaceFile);
        if (QFileInfo::exists(unreadable)) {
            FileStore::writeAtomically(filePath(QStringLiteral("读取失败备份-") + backupTimestamp() + QStringLiteral(".json")), FileStore::read(unreadable));
        }
        // Stamp against what the replica itself holds, not the empty placeholder, so items
        // missing from the backup are deleted on other devices too rather than coming back.
        if (m_syncReplica) {
            try {
                previous = m_syncReplica->snapshot.materialize(Workspace());
            } catch (const DataIssue &) {
                previous = Workspace();
            }
        }
    } else {
        FileStore::writeAtomically(filePath(QStringLiteral("恢复前备份-") + backupTimestamp() + QStringLiteral(".json")), encodeBackup(m_data));
    }
    const std::optional<LocalSyncReplica> stamped = stampReplica(previous, workspace);
    writeWorkspace(workspace, stamped);
    m_syncReplica = stamped;
    m_saveFailed = false;
    if (!m_readOnly) {
        // Undoing a restore made while read-only would write the failed load's empty
        // placeholder over the restored data, so that restore records no entry.
        const bool could = canUndo();
        m_history.push(m_data, workspace, m_nextEditSequence, std::numeric_limits<qsizetype>::max());
        historyChanged(could);
    }
    setData(workspace);
    m_readOnly = false;
    setSelection(QString());
    setError(QString());
    setStatus(QStringLiteral("备份已恢复"));
}

// --- Day tracking ---

void Store::trackDayChange(std::function<Instant()> now)
{
    m_dayNow = std::move(now);
    if (!m_dayTimer) {
        m_dayTimer = new ContinuousTimer(this);
        connect(m_dayTimer, &ContinuousTimer::timeout, this, &Store::onDayWake);
    }
    onDayWake();
}

void Store::stopTrackingDayChange()
{
    m_dayNow = nullptr;
    if (m_dayTimer) {
        m_dayTimer->stop();
    }
}

void Store::onDayWake()
{
    if (!m_dayNow) {
        return;
    }
    const Instant t = m_dayNow();
    const PlannerCalendar calendar = m_calendar();
    if (calendar.dayOf(t) != calendar.dayOf(m_dateReference)) {
        setDateReference(t); // re-arms through scheduleDayWake
        return;
    }
    scheduleDayWake();
}

void Store::scheduleDayWake()
{
    if (!m_dayNow || !m_dayTimer) {
        return;
    }
    const Instant t = m_dayNow();
    const auto end = m_calendar().startOfDay(t, 1);
    if (!end) {
        m_dayTimer->stop();
        return;
    }
    m_dayTimer->start(end->secondsSinceReference() - t.secondsSinceReference());
}

// --- Sync bridge ---

LocalSyncReplica Store::ensureSyncReplica()
{
    if (m_readOnly) {
        throw SyncIssue(SyncIssue::Case::readOnly);
    }
    const bool created = !m_syncReplica;
    LocalSyncReplica replica;
    if (created) {
        const QUuid device = QUuid::createUuid();
        replica = LocalSyncReplica { device, SyncSnapshot::seed(m_data, device) };
    } else {
        replica = *m_syncReplica;
    }
    if (created || m_saveFailed) {
        writeWorkspace(m_data, replica);
        m_syncReplica = replica;
        if (m_saveFailed) {
            m_saveFailed = false;
            setStatus(kSaved);
        }
    }
    return replica;
}

LocalSyncReplica Store::applyRemoteSnapshot(const SyncSnapshot &snapshot)
{
    RemoteMerge merge = beginRemoteMerge();
    computeRemoteMerge(merge, snapshot);
    // Nothing ran in between, so the store is still what the merge began from.
    const bool applied = finishRemoteMerge(merge);
    Q_ASSERT(applied);
    return *m_syncReplica;
}

RemoteMerge Store::beginRemoteMerge()
{
    RemoteMerge merge;
    merge.base = ensureSyncReplica();
    merge.device = merge.base->device;
    merge.clock = merge.base->snapshot.clock;
    merge.baseWorkspace = m_data;
    merge.dataVersion = dataVersion();
    merge.liveVersion = m_workspace.sharedVersion();
    merge.path = filePath(kWorkspaceFile);
    // After an edit in place the cache holds the tasks only by their storage, which an edit
    // made while the merge shares the list replaces.
    m_taskJsonCache.settle(m_data.tasks);
    merge.taskCache = m_taskJsonCache;
    merge.recordCache = m_recordJsonCache;
    return merge;
}

void Store::computeRemoteMerge(RemoteMerge &merge, const SyncSnapshot &snapshot)
{
    Q_ASSERT(merge.base && merge.baseWorkspace);
    // While the user types faster than a merge runs, every merge is overtaken: each gives up as
    // soon as it knows, and the one after the pause completes.
    const auto overtaken = [&merge] {
        merge.overtaken = merge.liveVersion && merge.liveVersion->load(std::memory_order_relaxed) != merge.dataVersion;
        if (merge.overtaken) {
            merge.base.reset();
            merge.baseWorkspace.reset();
        }
        return merge.overtaken;
    };
    merge.replica = LocalSyncReplica { merge.base->device, merge.base->snapshot.merging(snapshot) };
    merge.replicaChanged = !(merge.replica == *merge.base);
    merge.base.reset();
    if (overtaken()) {
        return;
    }
    Workspace next = merge.replica.snapshot.materialize(*merge.baseWorkspace);
    if (overtaken()) {
        return;
    }
    merge.workspaceChanged = !(next == *merge.baseWorkspace);
    merge.onlyUpdatedAt = merge.workspaceChanged && differOnlyInUpdatedAt(*merge.baseWorkspace, next);
    // Unchanged, the store's own tasks are written: the cache holds their encodings.
    merge.workspace = merge.workspaceChanged ? std::move(next) : *std::exchange(merge.baseWorkspace, std::nullopt);
    merge.taskCache.settle(merge.workspace.tasks);
    merge.baseWorkspace.reset();
    if (merge.replicaChanged || merge.workspaceChanged) {
        merge.file = std::make_unique<FileStore::PendingWrite>(
            merge.path, encodeStored(merge.workspace, merge.replica, QByteArray(), &merge.taskCache, &merge.recordCache));
        merge.file->awaitBytes();
    }
    if (!merge.workspaceChanged) {
        merge.workspace = Workspace();
    }
}

bool Store::finishRemoteMerge(RemoteMerge &merge)
{
    if (!m_syncReplica || merge.dataVersion != dataVersion() || merge.device != m_syncReplica->device || merge.clock != m_syncReplica->snapshot.clock) {
        return false;
    }
    if (!merge.replicaChanged && !merge.workspaceChanged) {
        return true;
    }
    // The launch copy must be on disk before anything replaces the file it copies.
    awaitLaunchCopy();
    merge.file->commit();
    merge.file.reset();
    std::swap(*m_syncReplica, merge.replica);
    m_taskJsonCache = std::move(merge.taskCache);
    m_recordJsonCache = std::move(merge.recordCache);
    if (!merge.workspaceChanged) {
        return true;
    }
    if (merge.onlyUpdatedAt) {
        // Our own later updatedAt coming back (after an undo or restore), not a remote change:
        // keep the undo history.
        m_history.follow(m_data, merge.workspace);
    } else {
        clearHistory();
    }
    // Known to differ: swapped in without comparing the whole workspace again, and the one it
    // replaces goes back to the merge, freed where the merge is dropped.
    merge.workspace = replaceData(std::move(merge.workspace));
    if (merge.onlyUpdatedAt) {
        return true;
    }
    if (!m_selection.isEmpty() && m_data.taskIndex(m_selection) < 0) {
        setSelection(QString());
    }
    if (m_view.startsWith(QStringLiteral("folder:")) && m_data.folderIndex(m_view.mid(7)) < 0) {
        setView(QStringLiteral("all"));
    }
    return true;
}
