#pragma once

#include "data/core/instant.h"
#include "data/core/systemclock.h"
#include "data/model/taskfolder.h"
#include "data/model/taskitem.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// The rules that turn the chat model's answer into checked actions. The answer is untrusted input:
// every function here is pure value code (Qt Core only) and refuses with a DataIssue carrying the
// Chinese message the user sees; nothing is applied to a store here.
namespace VoiceTaskRules {

// Parts of refusal messages the capture controller looks for to decide on its one correction request.
inline constexpr char16_t kDateWording[] = u"日期或时间范围无效";
inline constexpr char16_t kActionWording[] = u"任务操作无效";

enum class Kind {
    Create,
    Update,
    Delete,
};

// Which existing task an update or delete means; matched on the device, never by identifier.
struct Target
{
    QString title;
    std::optional<QString> date; // "YYYY-MM-DD"
    std::optional<QString> folder; // exact folder name
    std::optional<bool> completed;
};

// A task to create, as the answer wrote it (nothing trimmed or defaulted).
struct Draft
{
    QString title;
    QString notes;
    qint64 priority = 0;
    std::optional<QString> folder;
    QString mode; // "none", "deadline" or "range"
    std::optional<QString> start;
    std::optional<QString> end;
    bool allDay = true;
};

struct TimingChange
{
    QString mode; // "none", "deadline", "range", "shift" or "shiftDay"
    std::optional<QString> start;
    std::optional<QString> end;
    bool allDay = true;
};

// What an update changes, as the answer wrote it.
struct Changes
{
    std::optional<QString> title;
    QString notesMode; // "keep", "append", "replace" or "clear"
    std::optional<QString> notes;
    std::optional<qint64> priority;
    bool changeFolder = false;
    std::optional<QString> folder;
    std::optional<TimingChange> timing;
    std::optional<bool> completed;
};

// One accepted action: a create carries its finished task, an update its target and changes,
// a delete its target.
struct Proposal
{
    Kind kind = Kind::Create;
    std::optional<Target> target;
    std::optional<TaskItem> task;
    std::optional<Changes> changes;
};

// The context line sent with every request: the capture's time, zone and folders.
[[nodiscard]] QString context(Instant reference, const QTimeZone &zone, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID);

// An exact calendar date of the answer: "YYYY-MM-DD" when `allDay`, else a date with hours and
// minutes (optional seconds, fraction and offset). Nothing for any other form, a day the month
// lacks or a local time the zone skips.
[[nodiscard]] std::optional<Instant> parseDate(const QString &text, bool allDay, const QTimeZone &zone);

// A draft of mode "none" that names one date anyway becomes a deadline there.
[[nodiscard]] Draft repairDraftTiming(const Draft &draft, const QTimeZone &zone);

// The new tasks of an answer in the older format ({"tasks": [drafts]}), in order, exact duplicates
// dropped. All or nothing.
[[nodiscard]] QList<TaskItem> makeTask(const QString &answer, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID,
                                       const QTimeZone &zone, const Clock &clock = SystemClock::instance());

// The changed copy of `task`; the timestamps move only when a field really changes.
[[nodiscard]] TaskItem applyChanges(const Changes &changes, const TaskItem &task, const QList<TaskFolder> &folders, Instant now, const QTimeZone &zone);

// Refuses an update that sets a bare day while the transcript asked for a new time of day.
void checkTimeChanges(const QList<Proposal> &proposals, const QString &transcript);

// Lower case, letters and numbers only: the key titles are matched by.
[[nodiscard]] QString normalizeTitle(const QString &text);

// The tasks a target may mean, in workspace order; an exact title wins over partial ones.
[[nodiscard]] QList<TaskItem> candidates(const std::optional<Target> &target, const QList<TaskFolder> &folders, const QList<TaskItem> &tasks,
                                         const QTimeZone &zone);

// Reads the model's answer into checked actions in answer order, or refuses it as a whole.
// With a transcript, updates are also checked against the times of day it names.
[[nodiscard]] QList<Proposal> proposals(const QString &answer, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID,
                                        const QTimeZone &zone, const std::optional<QString> &transcript, const Clock &clock = SystemClock::instance());

} // namespace VoiceTaskRules
