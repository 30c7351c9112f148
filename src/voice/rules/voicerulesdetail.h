#pragma once

#include "voice/rules/voicetaskrules.h"

#include "data/core/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Shared pieces of the voice rules' source files; not for callers outside src/voice.
namespace VoiceTaskRules::Detail {

// Limits of the answer, counted as the user sees text (graphemes) or as bytes where sizes matter.
inline constexpr qsizetype kMaxAnswerBytes = 100000;
inline constexpr qsizetype kMaxActions = 20;
inline constexpr qsizetype kMaxTitleLength = 300;
inline constexpr qsizetype kMaxNotesLength = 10000;

namespace Messages {
inline QString invalidAnswer()
{
    return QStringLiteral("AI返回的任务操作无效，未执行任何变更，请重试。");
}
inline QString targetFolder()
{
    return QStringLiteral("原文件夹无法唯一匹配，请重新录入。");
}
inline QString draftFormat()
{
    return QStringLiteral("AI返回的任务格式不完整，请重试。");
}
inline QString draftContent()
{
    return QStringLiteral("AI返回了无效的任务内容，未添加任何任务。");
}
inline QString draftFolder()
{
    return QStringLiteral("AI指定的文件夹无法唯一匹配，请重试。");
}
inline QString folderGone()
{
    return QStringLiteral("原文件夹已变更，请重新录入。");
}
inline QString invalidDate()
{
    return QStringLiteral("AI返回的日期或时间范围无效，未执行任务操作。");
}
inline QString nothingToChange()
{
    return QStringLiteral("没有明确要修改的内容，请补充要求后重新录入。");
}
inline QString timeNotCaught()
{
    return QStringLiteral("新时刻未完整识别，未执行修改，请重新整理并核对时刻。");
}
inline QString chooseTask()
{
    return QStringLiteral("请先选择要操作的任务。");
}
inline QString conflict()
{
    return QStringLiteral("同一任务有重复或冲突操作，请合并要求后重新录入。");
}
} // namespace Messages

// Parses the answer as generic JSON. Nothing for malformed text, and for text whose strings or
// keys hold an unpaired surrogate escape ("\ud800"), which no valid Unicode text can carry.
[[nodiscard]] std::optional<QJsonDocument> parseJson(const QByteArray &utf8);

// Strict decoders of the answer's objects; they throw DecodingError on a missing required key or
// a wrong JSON type.
[[nodiscard]] Draft decodeDraft(const QJsonObject &object);
[[nodiscard]] QList<Draft> decodeOlderFormat(const QJsonObject &root);

// The checks and building of makeTask over decoded drafts (the size was checked by the caller).
[[nodiscard]] QList<TaskItem> makeTasks(const QList<Draft> &drafts, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID,
                                        const QTimeZone &zone, const Clock &clock);

// The folder whose name is exactly `name` when there is exactly one, else nothing.
[[nodiscard]] const TaskFolder *uniqueFolder(const QList<TaskFolder> &folders, const QString &name);

// Same title, notes, folder, priority and timing: a create the answer repeated.
[[nodiscard]] bool sameNewTask(const TaskItem &a, const TaskItem &b);

// Candidate search over one task list, with the titles' keys computed once for many targets.
class CandidateIndex
{
public:
    CandidateIndex(const QList<TaskFolder> &folders, const QList<TaskItem> &tasks, const QTimeZone &zone);
    [[nodiscard]] QList<qsizetype> find(const Target &target) const;

private:
    const QString &keyAt(qsizetype index) const;

    const QList<TaskFolder> &m_folders;
    const QList<TaskItem> &m_tasks;
    QTimeZone m_zone;
    mutable QList<std::optional<QString>> m_keys;
};

} // namespace VoiceTaskRules::Detail
