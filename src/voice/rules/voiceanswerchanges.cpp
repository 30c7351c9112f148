// Update changes: checked field by field and applied to a copy; the time-change guard over a
// whole answer.
#include "voice/rules/voicetaskrules.h"

#include "data/core/text.h"
#include "data/model/dataissue.h"
#include "data/model/plannercalendar.h"
#include "voice/rules/voicerulesdetail.h"

#include <QRegularExpression>

namespace VoiceTaskRules {

namespace {

using namespace Detail;

// A clock that returns the one instant it was built with, so makeTasks stamps a reworked timing
// with the same now as the rest of the update.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(Instant now)
        : m_now(now)
    {
    }
    [[nodiscard]] Instant now() const override { return m_now; }

private:
    Instant m_now;
};

// The single failure path for malformed change fields, so every such case shows the user the same
// message.
[[noreturn]] void invalidAnswer()
{
    throw DataIssue(Messages::invalidAnswer());
}

// Builds the notes after a change according to notesMode. "keep" must carry no notes text, and
// "clear" may carry only an empty one. "append" and "replace" need a text within the limit. Any
// other mode is rejected. Example: current "buy milk" with append "and eggs" gives "buy milk\nand
// eggs". An append to empty notes, or a replace, gives just the new text.
QString changedNotes(const Changes &changes, const QString &current)
{
    QString notes;
    if (changes.notesMode == u"keep") {
        if (changes.notes) {
            invalidAnswer();
        }
        notes = current;
    } else if (changes.notesMode == u"clear") {
        if (changes.notes && !changes.notes->isEmpty()) {
            invalidAnswer();
        }
    } else if (changes.notesMode == u"append" || changes.notesMode == u"replace") {
        if (!changes.notes || Text::graphemeCount(*changes.notes) > kMaxNotesLength) {
            invalidAnswer();
        }
        const QString &given = *changes.notes;
        if (changes.notesMode == u"replace" || current.isEmpty()) {
            notes = given;
        } else if (given.isEmpty()) {
            notes = current;
        } else {
            notes = current + u'\n' + given;
        }
    } else {
        invalidAnswer();
    }
    // Each part can fit while the joined result does not: two notes of nearly the limit, appended
    // with the newline, go over and are refused here.
    if (Text::graphemeCount(notes) > kMaxNotesLength) {
        invalidAnswer();
    }
    return notes;
}

// "shift" and "shiftDay": a move that keeps what the user did not mention.
void shiftTiming(TaskItem &result, const TimingChange &timing, const PlannerCalendar &calendar, Instant now)
{
    const bool dayOnly = timing.mode == u"shiftDay";
    // shiftDay only makes sense for an all-day target. Both modes need exactly one start text and
    // no end.
    if ((dayOnly && !timing.allDay) || !timing.start || timing.end) {
        throw DataIssue(Messages::invalidDate());
    }
    // A day-only shift, or an all-day one, reads a plain day; a timed shift reads a date and time.
    const auto target = parseDate(*timing.start, dayOnly || timing.allDay, calendar.timeZone());
    if (!target) {
        throw DataIssue(Messages::invalidDate());
    }
    // An unscheduled task has nothing to keep, so it takes the target directly. An all-day start
    // snaps to the start of that day, or to the target itself when startOfDay gives nothing.
    if (!result.start) {
        result.start = timing.allDay ? calendar.startOfDay(*target).value_or(*target) : *target;
        result.end.reset();
        result.allDay = timing.allDay;
        return;
    }
    const bool wasTimed = !result.allDay;
    const std::optional<Instant> oldStart = result.start;
    const std::optional<Instant> oldEnd = result.end;
    // For shiftDay no timed choice is passed to rescheduled; for shift the choice is the opposite
    // of allDay.
    const std::optional<bool> timed = dayOnly ? std::nullopt : std::optional<bool>(!timing.allDay);
    result = result.rescheduled(*target, timed, calendar, now);
    // Timed before and after: the exact length, below the move's 15-minute floor too.
    if (wasTimed && !result.allDay && oldStart && oldEnd && result.start) {
        // Example: a task from 9:00 to 9:10 moved to 14:00 ends at 14:10, 600 seconds after the
        // new start.
        result.end = result.start->addingSeconds(oldEnd->secondsSinceReference() - oldStart->secondsSinceReference());
    }
}

// Matches a move verb, then up to 60 characters that cross no comma, full stop, semicolon or
// newline. After that comes a time of day: a part-of-day word, an hour number followed by 点, or a
// clock time such as 9:30.
const QRegularExpression &timeChangePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?:改到|改成|调整到|推迟到|提前到|挪到|安排到|移动到)[^，。；\\n]{0,60}"
                                                           "(?:上午|下午|晚上|中午|早上|凌晨|[0-9一二两三四五六七八九十]+点|[0-9]{1,2}[:：][0-9]{2})"));
    return pattern;
}

} // namespace

// Returns a changed copy of task, or throws a DataIssue at the first field that fails. Title,
// notes, priority, folder, timing and completion are checked in that order, so that order decides
// which message is shown.
TaskItem applyChanges(const Changes &changes, const TaskItem &task, const QList<TaskFolder> &folders, Instant now, const QTimeZone &zone)
{
    TaskItem result = task;

    if (changes.title) {
        const QString title = changes.title->trimmed();
        if (title.isEmpty() || Text::graphemeCount(title) > kMaxTitleLength) {
            invalidAnswer();
        }
        result.title = title;
    } else if (changes.notesMode == u"keep" && !changes.priority && !changes.changeFolder && !changes.timing && !changes.completed) {
        throw DataIssue(Messages::nothingToChange());
    }

    // Notes are always recomputed; "keep" returns the current text unchanged.
    result.notes = changedNotes(changes, task.notes);

    if (changes.priority) {
        if (*changes.priority < 0 || *changes.priority > 3) {
            invalidAnswer();
        }
        result.priority = *changes.priority;
    }

    if (changes.changeFolder) {
        if (changes.folder) {
            // A null result from uniqueFolder rejects the whole answer rather than leaving the
            // folder as it was.
            const TaskFolder *folder = uniqueFolder(folders, *changes.folder);
            if (!folder) {
                invalidAnswer();
            }
            result.folderID = folder->id;
        } else {
            result.folderID.reset();
        }
    } else if (changes.folder) {
        invalidAnswer();
    }

    if (changes.timing) {
        const TimingChange &timing = *changes.timing;
        const PlannerCalendar calendar(zone);
        if (timing.mode == u"shift" || timing.mode == u"shiftDay") {
            shiftTiming(result, timing, calendar, now);
        } else {
            // The same checks as a new task's timing, title rule included.
            Draft draft;
            draft.title = result.title;
            draft.mode = timing.mode;
            draft.start = timing.start;
            draft.end = timing.end;
            draft.allDay = timing.allDay;
            const QList<TaskItem> built = makeTasks({ draft }, {}, std::nullopt, zone, FixedClock(now));
            // An empty result is treated as a date error, never as no change.
            if (built.isEmpty()) {
                throw DataIssue(Messages::invalidDate());
            }
            result.start = built.first().start;
            result.end = built.first().end;
            result.allDay = built.first().allDay;
        }
    }

    if (changes.completed) {
        if (*changes.completed) {
            // value_or keeps an existing completion time, so marking an already-completed task
            // done again changes nothing.
            result.completedAt = task.completedAt.value_or(now);
        } else {
            result.completedAt.reset();
        }
    }

    // updatedAt is copied back first so that the comparison ignores it. Example: only the priority
    // goes from 1 to 2, so the copies differ and updatedAt becomes now; a title set to its current
    // value leaves updatedAt as it was.
    result.updatedAt = task.updatedAt;
    if (!(result == task)) {
        result.updatedAt = now;
    }
    return result;
}

// Throws timeNotCaught when an update was turned into an all-day timing while the transcript text
// about that task still names a time. It splits the transcript into clauses and gives each clause
// to the update whose title it names most fully. Then it looks for a time-change phrase in that
// update's own clauses.
void checkTimeChanges(const QList<Proposal> &proposals, const QString &transcript)
{
    QList<const Proposal *> updates;
    QStringList keys;
    QList<qsizetype> lengths;
    for (const Proposal &proposal : proposals) {
        if (proposal.kind == Kind::Update) {
            updates.append(&proposal);
            // Keys are normalized target titles, one per update and in the same order as updates,
            // so index u means the same proposal in all three lists.
            keys.append(proposal.target ? normalizeTitle(proposal.target->title) : QString());
            lengths.append(Text::graphemeCount(keys.last()));
        }
    }
    if (updates.isEmpty()) {
        return;
    }

    // Clauses split on both full-width and ASCII commas and semicolons, on the full stop and on
    // newlines, matching the breaks timeChangePattern may not cross.
    static const QRegularExpression separators(QStringLiteral("[，。；,;\\n]"));
    const QStringList clauses = transcript.split(separators);
    QStringList normalizedClauses;
    normalizedClauses.reserve(clauses.size());
    for (const QString &clause : clauses) {
        normalizedClauses.append(normalizeTitle(clause));
    }

    for (qsizetype u = 0; u < updates.size(); ++u) {
        const Proposal &update = *updates.at(u);
        if (!update.changes || !update.changes->timing) {
            continue;
        }
        const TimingChange &timing = *update.changes->timing;
        // Only all-day results are at risk of losing a time; timed changes and removals of the
        // schedule are skipped.
        if (!timing.allDay || timing.mode == u"none") {
            continue;
        }
        const QString &key = keys.at(u);
        QStringList own;
        for (qsizetype c = 0; c < clauses.size(); ++c) {
            // The clause belongs to the update whose title it names most fully, the earliest on a tie.
            qsizetype winner = -1;
            for (qsizetype k = 0; k < keys.size(); ++k) {
                // Example: keys of 2 and 4 graphemes that are both found in a clause give it to
                // the longer title. The strict > keeps the earlier key when the lengths tie.
                if (normalizedClauses.at(c).contains(keys.at(k)) && (winner < 0 || lengths.at(k) > lengths.at(winner))) {
                    winner = k;
                }
            }
            // Keys are compared by text, so two updates whose titles normalize alike share the
            // same clauses.
            if (winner >= 0 && keys.at(winner) == key) {
                own.append(clauses.at(c));
            }
        }
        // With a single update and no clause naming it, the whole transcript is checked instead.
        if (updates.size() == 1 && own.isEmpty()) {
            own.append(transcript);
        }
        for (const QString &clause : own) {
            if (timeChangePattern().match(clause).hasMatch()) {
                throw DataIssue(Messages::timeNotCaught());
            }
        }
    }
}

} // namespace VoiceTaskRules
