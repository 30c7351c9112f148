// Reading the model's answer: size, format, strict decoding of the whole text first, then each
// action checked in order. The order of the checks decides which message the user sees.
#include "voice/rules/voicetaskrules.h"

#include "data/core/decodingerror.h"
#include "data/core/json.h"
#include "data/core/text.h"
#include "data/core/uuidtext.h"
#include "data/model/dataissue.h"
#include "voice/rules/voicerulesdetail.h"

namespace VoiceTaskRules {

namespace {

using namespace Detail;

// One decoded action before any rule is applied. Which of target, task and changes must be present
// is decided later by the action's kind.
struct RawAction
{
    Kind kind = Kind::Create;
    std::optional<Target> target;
    std::optional<Draft> task;
    std::optional<Changes> changes;
};

// Every structural fault of an action ends here with the one invalid-answer message.
[[noreturn]] void invalidAnswer()
{
    throw DataIssue(Messages::invalidAnswer());
}

// Only the title is required. Date, folder and completion stay empty when they are absent.
Target decodeTarget(const QJsonObject &object)
{
    Target target;
    target.title = Json::requiredString(object, QLatin1StringView("title"));
    target.date = Json::optionalString(object, QLatin1StringView("date"));
    target.folder = Json::optionalString(object, QLatin1StringView("folder"));
    target.completed = Json::optionalBool(object, QLatin1StringView("completed"));
    return target;
}

// mode and allDay are required; start and end are optional texts, parsed later.
TimingChange decodeTiming(const QJsonObject &object)
{
    TimingChange timing;
    timing.mode = Json::requiredString(object, QLatin1StringView("mode"));
    timing.start = Json::optionalString(object, QLatin1StringView("start"));
    timing.end = Json::optionalString(object, QLatin1StringView("end"));
    timing.allDay = Json::requiredBool(object, QLatin1StringView("allDay"));
    return timing;
}

// notesMode and changeFolder are required even when they change nothing; timing is decoded only
// when a timing object is present.
Changes decodeChanges(const QJsonObject &object)
{
    Changes changes;
    changes.title = Json::optionalString(object, QLatin1StringView("title"));
    changes.notesMode = Json::requiredString(object, QLatin1StringView("notesMode"));
    changes.notes = Json::optionalString(object, QLatin1StringView("notes"));
    changes.priority = Json::optionalInteger(object, QLatin1StringView("priority"));
    changes.changeFolder = Json::requiredBool(object, QLatin1StringView("changeFolder"));
    changes.folder = Json::optionalString(object, QLatin1StringView("folder"));
    if (const auto timing = Json::optionalObject(object, QLatin1StringView("timing"))) {
        changes.timing = decodeTiming(*timing);
    }
    changes.completed = Json::optionalBool(object, QLatin1StringView("completed"));
    return changes;
}

// An unknown kind throws DecodingError, which proposals turns into the invalid-answer message.
RawAction decodeAction(const QJsonObject &object)
{
    RawAction action;
    const QString kind = Json::requiredString(object, QLatin1StringView("kind"));
    if (kind == u"create") {
        action.kind = Kind::Create;
    } else if (kind == u"update") {
        action.kind = Kind::Update;
    } else if (kind == u"delete") {
        action.kind = Kind::Delete;
    } else {
        throw DecodingError(DecodingError::Reason::Malformed, QStringLiteral("kind"));
    }
    if (const auto target = Json::optionalObject(object, QLatin1StringView("target"))) {
        action.target = decodeTarget(*target);
    }
    if (const auto task = Json::optionalObject(object, QLatin1StringView("task"))) {
        action.task = decodeDraft(*task);
    }
    if (const auto changes = Json::optionalObject(object, QLatin1StringView("changes"))) {
        action.changes = decodeChanges(*changes);
    }
    return action;
}

// Every element of the "actions" array goes through decodeAction.
QList<RawAction> decodeActions(const QJsonObject &root)
{
    return Json::decodeObjects<RawAction>(root, QLatin1StringView("actions"), decodeAction);
}

// A throw-away task the changes of an update are tried on before the user reviews anything.
TaskItem probeTask(Instant now)
{
    TaskItem probe;
    probe.id = UuidText::generate();
    probe.title = QStringLiteral("校验");
    probe.allDay = true;
    probe.createdAt = now;
    probe.updatedAt = now;
    probe.order = now.secondsSince1970();
    return probe;
}

// Builds an update or delete proposal. Such an action must carry a target and no task. The
// target's title must be non-empty once normalized and within the limit, its date must read as a
// day, and its folder must resolve. Updates need changes and deletes must have none.
Proposal targetedProposal(const RawAction &action, const QList<TaskFolder> &folders, const QTimeZone &zone, const Clock &clock)
{
    if (action.task || !action.target) {
        invalidAnswer();
    }
    const Target &target = *action.target;
    if (normalizeTitle(target.title).isEmpty() || Text::graphemeCount(target.title) > kMaxTitleLength) {
        invalidAnswer();
    }
    if (target.date && !parseDate(*target.date, true, zone)) {
        invalidAnswer();
    }
    if (target.folder && !uniqueFolder(folders, *target.folder)) {
        // A target folder that does not resolve gets its own message, not the invalid-answer one.
        throw DataIssue(Messages::targetFolder());
    }
    if (action.kind == Kind::Update) {
        if (!action.changes) {
            invalidAnswer();
        }
        // Any DataIssue that applyChanges raises on the probe surfaces now, before review, with
        // the same message it would give when the plan is built. The probe's result is discarded.
        const Instant now = clock.now();
        (void)applyChanges(*action.changes, probeTask(now), folders, now, zone);
    } else if (action.changes) {
        invalidAnswer();
    }
    Proposal proposal;
    proposal.kind = action.kind;
    proposal.target = target;
    if (action.kind == Kind::Update) {
        proposal.changes = action.changes;
    }
    return proposal;
}

} // namespace

// Checks run in a fixed order: the byte size, the JSON parse, detection of the older format,
// strict decoding, the action count, each action in turn, and finally the time-change guard.
QList<Proposal> proposals(const QString &answer, const QList<TaskFolder> &folders, const std::optional<QString> &defaultFolderID, const QTimeZone &zone,
                          const std::optional<QString> &transcript, const Clock &clock)
{
    const QByteArray utf8 = answer.toUtf8();
    // The limit is on UTF-8 bytes, so a Chinese character counts as three.
    if (utf8.size() > kMaxAnswerBytes) {
        invalidAnswer();
    }
    const auto document = parseJson(utf8);
    // Only an object whose single key is "tasks" is read as the older format; {"tasks": [],
    // "actions": []} goes the action route.
    const bool olderFormat = document && document->isObject() && document->object().size() == 1 && document->object().contains(QLatin1StringView("tasks"));

    QList<Proposal> result;
    if (olderFormat) {
        QList<Draft> drafts;
        try {
            drafts = decodeOlderFormat(document->object());
        } catch (const DecodingError &) {
            invalidAnswer();
        }
        for (Draft &draft : drafts) {
            // The timing is repaired before the tasks are made, so a "none" draft that still names
            // one date becomes a deadline.
            draft = repairDraftTiming(draft, zone);
        }
        const QList<TaskItem> tasks = makeTasks(drafts, folders, defaultFolderID, zone, clock);
        for (const TaskItem &task : tasks) {
            Proposal proposal;
            proposal.kind = Kind::Create;
            proposal.task = task;
            result.append(proposal);
        }
        return result; // the older format only creates: no time-change check
    }

    if (!document || !document->isObject()) {
        invalidAnswer();
    }
    QList<RawAction> actions;
    try {
        actions = decodeActions(document->object());
    } catch (const DecodingError &) {
        invalidAnswer();
    }
    // The count is checked after the whole list has decoded, so a malformed element fails first
    // even in an over-long list.
    if (actions.size() > kMaxActions) {
        invalidAnswer();
    }

    for (const RawAction &action : std::as_const(actions)) {
        if (action.kind != Kind::Create) {
            result.append(targetedProposal(action, folders, zone, clock));
            continue;
        }
        // A create carries only a task; a target or changes on it reject the answer.
        if (action.target || action.changes || !action.task) {
            invalidAnswer();
        }
        const QList<TaskItem> made = makeTasks({ repairDraftTiming(*action.task, zone) }, folders, defaultFolderID, zone, clock);
        if (made.isEmpty()) {
            invalidAnswer();
        }
        const TaskItem &task = made.first();
        // A create equal to an earlier create is dropped silently. Only earlier creates, which
        // have a task set, are compared.
        const bool repeated
            = std::any_of(result.cbegin(), result.cend(), [&](const Proposal &earlier) { return earlier.task && sameNewTask(*earlier.task, task); });
        if (repeated) {
            continue;
        }
        Proposal proposal;
        proposal.kind = Kind::Create;
        proposal.task = task;
        result.append(proposal);
    }

    // Without a transcript the time-change guard is skipped.
    if (transcript) {
        checkTimeChanges(result, *transcript);
    }
    return result;
}

} // namespace VoiceTaskRules
