// Applying and taking back a voice plan: one operation outside the edit step that writes the
// file before memory changes, so a failure leaves the store exactly as it was for the voice
// controller to report.
#include "data/store/store.h"

#include "data/core/text.h"
#include "data/model/dataissue.h"

#include <QHash>

void Store::applyVoicePlan(const Workspace &target, const Workspace &expected, bool recordUndo)
{
    if (m_readOnly) {
        throw DataIssue(QStringLiteral("本地数据读取失败，请先恢复有效备份。"));
    }
    if (!(m_data == expected)) {
        throw DataIssue(QStringLiteral("任务列表已变化，未执行操作，请重新录入。"));
    }
    if (target.folders != expected.folders) {
        throw DataIssue(QStringLiteral("语音不能修改文件夹配置。"));
    }

    // A changed task never goes back in time: other devices take the later `updatedAt`.
    const Instant at = now();
    QHash<QString, qsizetype> expectedIndex;
    expectedIndex.reserve(expected.tasks.size());
    for (qsizetype i = expected.tasks.size() - 1; i >= 0; --i) {
        expectedIndex.insert(Text::key(expected.tasks.at(i).id), i); // the first of equal ids wins
    }
    Workspace refreshed = target;
    for (qsizetype i = 0; i < refreshed.tasks.size(); ++i) {
        const TaskItem &task = refreshed.tasks.at(i);
        const auto found = expectedIndex.constFind(Text::key(task.id));
        if (found == expectedIndex.cend()) {
            continue;
        }
        const TaskItem &previous = expected.tasks.at(*found);
        if (task == previous) {
            continue;
        }
        const Instant candidate = recordUndo ? task.updatedAt : at;
        const Instant updatedAt = candidate >= previous.updatedAt ? candidate : previous.updatedAt;
        refreshed.tasks[i].updatedAt = updatedAt;
    }
    refreshed.validate();
    if (refreshed == expected) {
        return;
    }

    std::optional<LocalSyncReplica> stamped = stampReplica(expected, refreshed);
    writeWorkspace(refreshed, stamped);

    const bool could = canUndo();
    if (recordUndo) {
        m_history.push(expected, refreshed, m_nextEditSequence, kHistoryLimit);
    } else if (const Workspace undone = m_history.isEmpty() ? Workspace() : m_history.last(m_data); !m_history.isEmpty() && undone == target) {
        m_history.removeLast();
        // The step before was kept relative to the one taken back.
        m_history.follow(undone, refreshed);
    } else {
        m_history.follow(m_data, refreshed);
    }
    historyChanged(could);
    m_syncReplica = std::move(stamped);
    m_saveFailed = false;
    setData(refreshed);
    setSelection(QString());
    setStatus(QStringLiteral("语音操作已保存"));
}
