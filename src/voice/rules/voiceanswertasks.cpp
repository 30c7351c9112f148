// New tasks from the answer's drafts: every limit checked before a task is built, all or nothing.
#include "voice/rules/voicetaskrules.h"

#include "data/core/decodingerror.h"
#include "data/core/json.h"
#include "data/core/text.h"
#include "data/core/uuidtext.h"
#include "data/model/dataissue.h"
#include "data/model/plannercalendar.h"
#include "voice/rules/voicerulesdetail.h"

namespace VoiceTaskRules {

namespace {

using namespace Detail;

// The one instant the draft's start and end texts name (either, or both when they agree);
// nothing when neither is given, one does not parse or the two differ.
std::optional<Instant> soleDate(const Draft &draft, const QTimeZone &zone)
{
    std::optional<Instant> only;
    for (const auto &text : { draft.start, draft.end }) {
        if (!text) {
            continue;
        }
        const auto parsed = parseDate(*text, draft.allDay, zone);
        // Instants are compared, not texts, so "10:00" and "10:00:00" for the same day agree.
        if (!parsed || (only && !(*only == *parsed))) {
            return std::nullopt;
        }
        only = parsed;
    }
    return only;
}

// The timing a draft names; the date message for anything that is not exactly one of the forms.
TaskTiming draftTiming(const Draft &draft, const QTimeZone &zone)
{
    if (draft.mode == u"none") {
        // "none" must be all-day and carry no dates.
        if (draft.start || draft.end || !draft.allDay) {
            throw DataIssue(Messages::invalidDate());
        }
        return TaskTiming::unscheduled();
    }
    if (draft.mode == u"deadline") {
        // A deadline takes its one date from start, from end, or from both when they agree.
        const std::optional<Instant> due = soleDate(draft, zone);
        if (!due) {
            throw DataIssue(Messages::invalidDate());
        }
        return TaskTiming::deadline(*due, draft.allDay);
    }
    if (draft.mode == u"range") {
        // A range needs both ends to parse; a missing or bad end is a date error.
        const auto start = draft.start ? parseDate(*draft.start, draft.allDay, zone) : std::nullopt;
        const auto end = draft.end ? parseDate(*draft.end, draft.allDay, zone) : std::nullopt;
        if (!start || !end) {
            throw DataIssue(Messages::invalidDate());
        }
        return TaskTiming::range(*start, *end, draft.allDay);
    }
    // Any mode other than none, deadline and range is a date error.
    throw DataIssue(Messages::invalidDate());
}

} // namespace

// Turns a "none" draft that still names exactly one readable date into a deadline on that date.
// Every other draft comes back as given, so a "none" draft with two different dates still fails in
// draftTiming.
Draft repairDraftTiming(const Draft &draft, const QTimeZone &zone)
{
    if (draft.mode != u"none" || !soleDate(draft, zone)) {
        return draft;
    }
    return Draft { draft.title, draft.notes, draft.priority, draft.folder, QStringLiteral("deadline"), draft.start, draft.end, draft.allDay };
}

// Reads only the older {"tasks": [...]} format and reports every format fault as draftFormat.
// Unlike proposals, it applies no timing repair.
QList<TaskItem> makeTask(const QString &answer, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID, const QTimeZone &zone,
                         const Clock &clock)
{
    const QByteArray utf8 = answer.toUtf8();
    if (utf8.size() > kMaxAnswerBytes) {
        throw DataIssue(Messages::draftFormat());
    }
    const auto document = parseJson(utf8);
    if (!document || !document->isObject()) {
        throw DataIssue(Messages::draftFormat());
    }
    QList<Draft> drafts;
    try {
        drafts = decodeOlderFormat(document->object());
    } catch (const DecodingError &) {
        throw DataIssue(Messages::draftFormat());
    }
    return makeTasks(drafts, folders, defaultFolderID, zone, clock);
}

namespace Detail {

// notes and priority are required here, unlike in an update's changes.
Draft decodeDraft(const QJsonObject &object)
{
    Draft draft;
    draft.title = Json::requiredString(object, QLatin1StringView("title"));
    draft.notes = Json::requiredString(object, QLatin1StringView("notes"));
    draft.priority = Json::requiredInteger(object, QLatin1StringView("priority"));
    draft.folder = Json::optionalString(object, QLatin1StringView("folder"));
    draft.mode = Json::requiredString(object, QLatin1StringView("mode"));
    draft.start = Json::optionalString(object, QLatin1StringView("start"));
    draft.end = Json::optionalString(object, QLatin1StringView("end"));
    draft.allDay = Json::requiredBool(object, QLatin1StringView("allDay"));
    return draft;
}

QList<Draft> decodeOlderFormat(const QJsonObject &root)
{
    return Json::decodeObjects<Draft>(root, QLatin1StringView("tasks"), decodeDraft);
}

// Tasks build in a local list that is returned only at the end, so a throw on any draft discards
// every task built before it.
QList<TaskItem> makeTasks(const QList<Draft> &drafts, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID, const QTimeZone &zone,
                          const Clock &clock)
{
    // The count limit is checked before any draft is looked at.
    if (drafts.size() > kMaxActions) {
        throw DataIssue(Messages::draftFormat());
    }
    const PlannerCalendar calendar(zone);
    QList<TaskItem> result;
    for (const Draft &draft : drafts) {
        const QString title = draft.title.trimmed();
        // The title is trimmed before it is checked; the notes are counted as given, untrimmed.
        if (title.isEmpty() || Text::graphemeCount(title) > kMaxTitleLength || Text::graphemeCount(draft.notes) > kMaxNotesLength || draft.priority < 0
            || draft.priority > 3) {
            throw DataIssue(Messages::draftContent());
        }

        // The default folder applies only when the draft names none.
        std::optional<QString> folderID = defaultFolderID;
        if (draft.folder) {
            const TaskFolder *folder = uniqueFolder(folders, *draft.folder);
            if (!folder) {
                throw DataIssue(Messages::draftFolder());
            }
            folderID = folder->id;
        }
        // A default folder deleted since the capture started.
        if (folderID) {
            const bool exists = std::any_of(folders.cbegin(), folders.cend(), [&](const TaskFolder &folder) { return Text::equivalent(folder.id, *folderID); });
            if (!exists) {
                throw DataIssue(Messages::folderGone());
            }
        }

        // The timing is worked out before the id is generated and the task is filled, so a date
        // error leaves nothing half-built.
        const TaskTiming timing = draftTiming(draft, zone);

        const Instant now = clock.now();
        TaskItem task;
        task.id = UuidText::generate();
        task.title = title;
        task.notes = draft.notes;
        task.folderID = folderID;
        task.priority = draft.priority;
        task.allDay = true;
        task.createdAt = now;
        task.updatedAt = now;
        task.order = now.secondsSince1970();
        task.setTiming(timing, calendar);

        // Repeats are dropped only against tasks already built in this call.
        const bool repeated = std::any_of(result.cbegin(), result.cend(), [&](const TaskItem &earlier) { return sameNewTask(earlier, task); });
        if (!repeated) {
            result.append(task);
        }
    }
    return result;
}

} // namespace Detail

} // namespace VoiceTaskRules
