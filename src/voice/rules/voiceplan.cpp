// The plan of a voice operation: proposals resolved against the workspace the request started from,
// applied to a working copy, checked as a whole and classified; plus its texts for the review.
#include "voice/rules/voiceplan.h"

#include "data/core/text.h"
#include "data/model/dataissue.h"
#include "voice/rules/voicerulesdetail.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace VoiceTaskRules {

namespace {

using namespace Detail;

// The message names the title the answer used, since no task was found to name.
QString notFound(const Target &target)
{
    return QStringLiteral("没有找到「") + target.title + QStringLiteral("」，未执行操作。");
}

// The chosen task's position in the input list.
qsizetype chosenTask(const QList<qsizetype> &found, const QList<TaskItem> &tasks, const Target &target, const std::optional<QString> &selection)
{
    if (found.isEmpty()) {
        throw DataIssue(notFound(target));
    }
    if (!selection) {
        if (found.size() != 1) {
            throw DataIssue(Messages::chooseTask());
        }
        return found.first();
    }
    for (const qsizetype index : found) {
        if (Text::equivalent(tasks.at(index).id, *selection)) {
            return index;
        }
    }
    throw DataIssue(Messages::chooseTask());
}

// Priorities 0 to 3 map to words; any other value is shown as its number.
QString priorityName(qint64 priority)
{
    switch (priority) {
    case 0:
        return QStringLiteral("无");
    case 1:
        return QStringLiteral("低");
    case 2:
        return QStringLiteral("中");
    case 3:
        return QStringLiteral("高");
    default:
        return QString::number(priority);
    }
}

} // namespace

// Resolves each targeted proposal against the input tasks and applies it to a working copy.
// Creates are appended as they come. The copy is then validated and each task is sorted into
// added, updated or deleted against the input.
Plan plan(const QList<Proposal> &proposals, const Selections &selections, const Workspace &workspace, Instant now, const QTimeZone &zone)
{
    const QList<TaskItem> &input = workspace.tasks;
    QHash<QString, qsizetype> inputIndex;
    inputIndex.reserve(input.size());
    // Walking backwards makes the lowest index the last one inserted, so it overwrites the others.
    for (qsizetype i = input.size() - 1; i >= 0; --i) {
        inputIndex.insert(Text::key(input.at(i).id), i); // the first of equal ids wins
    }
    // Sub-tasks by parent, from the input list.
    QHash<QString, QList<qsizetype>> children;
    // Children include trashed tasks; only a cascade filters those out.
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input.at(i).parentID) {
            children[Text::key(*input.at(i).parentID)].append(i);
        }
    }

    // The working copy starts as the input list, and creates are only appended to it, so positions
    // below input.size() keep pointing at the same tasks.
    Workspace working { workspace.version, workspace.folders, input };
    working.tasks.reserve(input.size() + proposals.size());
    // Candidates come from the input alone, so a task created by this same answer can never be a
    // target.
    const CandidateIndex index(workspace.folders, input, zone);
    QSet<QString> touched;

    for (qsizetype position = 0; position < proposals.size(); ++position) {
        const Proposal &proposal = proposals.at(position);
        if (proposal.kind == Kind::Create) {
            if (proposal.task) {
                working.tasks.append(*proposal.task);
            }
            continue;
        }
        if (!proposal.target) {
            throw DataIssue(Messages::invalidAnswer());
        }
        // Selections are keyed by the proposal's position in the list.
        const auto selected = selections.constFind(position);
        const std::optional<QString> selection = selected == selections.cend() ? std::nullopt : std::optional<QString>(*selected);
        const qsizetype chosenInput = chosenTask(index.find(*proposal.target), input, *proposal.target, selection);
        const QString chosenID = input.at(chosenInput).id;
        const QString chosenKey = Text::key(chosenID);

        const bool isDelete = proposal.kind == Kind::Delete;
        // Deletes, folder moves and marking a task done reach the direct children; a reopen
        // reaches only the chosen task.
        const bool cascades = isDelete || (proposal.changes && (proposal.changes->changeFolder || proposal.changes->completed.value_or(false)));
        QSet<QString> affected { chosenKey };
        if (cascades) {
            for (const qsizetype child : children.value(chosenKey)) {
                if (!input.at(child).isTrashed()) {
                    affected.insert(Text::key(input.at(child).id));
                }
            }
        }
        // Example: deleting A with its child B, then updating B, touches B twice and is refused as
        // a conflict.
        if (touched.intersects(affected)) {
            throw DataIssue(Messages::conflict());
        }
        touched.unite(affected);

        if (isDelete) {
            // A delete stamps deletedAt on the chosen task and its untrashed children; nothing is
            // removed from the list.
            for (TaskItem &task : working.tasks) {
                if (affected.contains(Text::key(task.id))) {
                    task.deletedAt = now;
                    task.updatedAt = now;
                }
            }
            continue;
        }

        if (!proposal.changes) {
            throw DataIssue(Messages::invalidAnswer());
        }
        const Changes &changes = *proposal.changes;
        const qsizetype at = chosenInput; // creates only append, so input positions stay
        const TaskItem before = working.tasks.at(at);
        working.tasks[at] = applyChanges(changes, before, workspace.folders, now, zone);
        // The new folder is copied to every task whose parent is the chosen one, trashed children
        // included.
        if (changes.changeFolder) {
            const std::optional<QString> folder = working.tasks.at(at).folderID;
            for (TaskItem &task : working.tasks) {
                if (task.parentID && Text::equivalent(*task.parentID, chosenID) && !Text::equivalent(task.folderID, folder)) {
                    task.folderID = folder;
                    task.updatedAt = now;
                }
            }
        }
        if (changes.completed && *changes.completed != before.isCompleted()) {
            // The store's own toggle, so sub-tasks complete exactly as a click would complete them.
            working.tasks[at].completedAt = before.completedAt;
            working.toggleCompletion(chosenID, now);
        }
    }

    // Change times never go backwards.
    for (TaskItem &task : working.tasks) {
        // Example: if the input task's updatedAt is later than now, the later value is kept.
        const auto found = inputIndex.constFind(Text::key(task.id));
        if (found != inputIndex.cend() && input.at(*found).updatedAt > task.updatedAt) {
            task.updatedAt = input.at(*found).updatedAt;
        }
    }

    working.validate();

    Plan result;
    // A task missing from the input is added, an equal one is skipped, and a newly trashed one is
    // deleted. Any other difference, including a change to an already trashed task, counts as
    // updated.
    for (const TaskItem &task : std::as_const(working.tasks)) {
        const auto found = inputIndex.constFind(Text::key(task.id));
        if (found == inputIndex.cend()) {
            result.added.append(task.id);
            continue;
        }
        const TaskItem &previous = input.at(*found);
        if (task == previous) {
            continue;
        }
        if (task.isTrashed() && !previous.isTrashed()) {
            result.deleted.append(task.id);
        } else {
            result.updated.append(task.id);
        }
    }
    result.before = workspace;
    result.after = std::move(working);
    return result;
}

// Example: two added and one trashed read "新增 2 项，移入垃圾桶 1 项"; an empty plan gets the fixed
// no-change text.
QString summary(const Plan &plan)
{
    QStringList parts;
    if (!plan.added.isEmpty()) {
        parts.append(QStringLiteral("新增 ") + QString::number(plan.added.size()) + QStringLiteral(" 项"));
    }
    if (!plan.updated.isEmpty()) {
        parts.append(QStringLiteral("修改 ") + QString::number(plan.updated.size()) + QStringLiteral(" 项"));
    }
    if (!plan.deleted.isEmpty()) {
        parts.append(QStringLiteral("移入垃圾桶 ") + QString::number(plan.deleted.size()) + QStringLiteral(" 项"));
    }
    return parts.isEmpty() ? QStringLiteral("没有需要变更的任务") : parts.join(QStringLiteral("，"));
}

// One review line per requested field, in a fixed order: title, time, priority, folder, notes,
// completion. Dates are shown in local form.
QString changeLines(const Changes &changes, const QTimeZone &zone)
{
    QStringList lines;
    if (changes.title) {
        lines.append(QStringLiteral("标题 → ") + *changes.title);
    }
    if (changes.timing) {
        const TimingChange &timing = *changes.timing;
        QString dates;
        // A deadline shows whichever of start and end is given, preferring start.
        if (timing.mode == u"deadline") {
            if (timing.start) {
                dates = formatDate(*timing.start, timing, zone);
            } else if (timing.end) {
                dates = formatDate(*timing.end, timing, zone);
            }
        } else {
            dates = timing.start ? formatDate(*timing.start, timing, zone) : QString();
            if (timing.end) {
                dates += QStringLiteral(" 至 ") + formatDate(*timing.end, timing, zone);
            }
        }
        // Removing the schedule shows its own line even though the dates were worked out above.
        if (timing.mode == u"none") {
            lines.append(QStringLiteral("移除排期"));
        } else {
            QString line = QStringLiteral("时间 → ") + dates;
            if (timing.mode == u"shiftDay") {
                line += QStringLiteral("（保留原时刻）");
            } else if (timing.mode == u"shift") {
                line += QStringLiteral("（保留原时长）");
            }
            lines.append(line);
        }
    }
    if (changes.priority) {
        lines.append(QStringLiteral("优先级 → ") + priorityName(*changes.priority));
    }
    if (changes.changeFolder) {
        lines.append(QStringLiteral("文件夹 → ") + changes.folder.value_or(QStringLiteral("无文件夹")));
    }
    if (changes.notesMode != u"keep") {
        if (changes.notesMode == u"clear") {
            lines.append(QStringLiteral("清空备注"));
        } else if (changes.notesMode == u"append") {
            lines.append(QStringLiteral("追加备注：") + changes.notes.value_or(QString()));
        } else {
            lines.append(QStringLiteral("替换备注：") + changes.notes.value_or(QString()));
        }
    }
    if (changes.completed) {
        lines.append(*changes.completed ? QStringLiteral("标记完成") : QStringLiteral("重新打开"));
    }
    return lines.isEmpty() ? QStringLiteral("未要求变更字段") : lines.join(u'\n');
}

// Text that does not parse is shown as given. Otherwise it is shown as a Chinese-style day, with
// the time added when the timing is not all-day.
QString formatDate(const QString &text, const TimingChange &timing, const QTimeZone &zone)
{
    const auto instant = parseDate(text, timing.allDay, zone);
    const auto dateTime = instant ? instant->toDateTime(zone) : std::nullopt;
    if (!dateTime) {
        return text;
    }
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString(*dateTime, timing.allDay ? QStringLiteral("yyyy年M月d日") : QStringLiteral("yyyy年M月d日 HH:mm"));
}

} // namespace VoiceTaskRules
