/*
 * Converts a task to and from JSON. decode fills each absent key with a default (a fresh id, now
 * for the timestamps and order, allDay true) so that a partial or older object still reads. encode
 * builds a QJsonObject and write streams the same fields, both through visitFields, which emits
 * the optional fields only when they are set. Equality compares the five texts by canonical
 * equivalence and every other field by value.
 */
#include "data/model/taskitem.h"

#include "data/core/json.h"
#include "data/core/jsonsink.h"
#include "data/core/text.h"
#include "data/core/uuidtext.h"

namespace {
// Every written key, in sorted order (the streaming writer relies on it); optional fields
// only when set.
template<typename Sink>
void visitFields(const TaskItem &task, Sink &&sink)
{
    sink(u"allDay", task.allDay);
    if (task.completedAt) {
        sink(u"completedAt", *task.completedAt);
    }
    sink(u"createdAt", task.createdAt);
    if (task.deletedAt) {
        sink(u"deletedAt", *task.deletedAt);
    }
    if (task.end) {
        sink(u"end", *task.end);
    }
    if (task.folderID) {
        sink(u"folderID", *task.folderID);
    }
    sink(u"id", task.id);
    sink(u"notes", task.notes);
    sink(u"order", task.order);
    if (task.parentID) {
        sink(u"parentID", *task.parentID);
    }
    sink(u"priority", task.priority);
    if (task.start) {
        sink(u"start", *task.start);
    }
    sink(u"title", task.title);
    sink(u"updatedAt", task.updatedAt);
}
} // namespace

bool operator==(const TaskItem &a, const TaskItem &b)
{
    // Dates and order compare as values; only id, title, notes, folderID and parentID go through
    // canonical equivalence.
    return Text::equivalent(a.id, b.id) && Text::equivalent(a.title, b.title) && Text::equivalent(a.notes, b.notes) && Text::equivalent(a.folderID, b.folderID)
        && Text::equivalent(a.parentID, b.parentID) && a.priority == b.priority && a.start == b.start && a.end == b.end && a.allDay == b.allDay
        && a.completedAt == b.completedAt && a.deletedAt == b.deletedAt && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt && a.order == b.order;
}

TaskItem TaskItem::decode(const QJsonObject &object, Instant now)
{
    TaskItem task;
    const auto id = Json::optionalString(object, QLatin1StringView("id"));
    // A missing id gets a newly generated one, so decoding the same id-less object twice gives two
    // different ids.
    task.id = id ? *id : UuidText::generate();
    task.title = Json::requiredString(object, QLatin1StringView("title"));
    task.notes = Json::optionalString(object, QLatin1StringView("notes")).value_or(QString());
    task.folderID = Json::optionalString(object, QLatin1StringView("folderID"));
    if (!task.folderID) {
        // Version 1 filed tasks in lists; the "inbox" list means no folder.
        const auto listID = Json::optionalString(object, QLatin1StringView("listID"));
        // For example, listID "work" becomes folderID "work", while "inbox" or no listID leaves
        // the task without a folder; a present folderID always wins over listID.
        if (listID && *listID != QLatin1String("inbox")) {
            task.folderID = listID;
        }
    }
    task.parentID = Json::optionalString(object, QLatin1StringView("parentID"));
    task.priority = Json::optionalInteger(object, QLatin1StringView("priority")).value_or(0);
    task.start = Json::optionalInstant(object, QLatin1StringView("start"));
    task.end = Json::optionalInstant(object, QLatin1StringView("end"));
    // An absent allDay reads as true, the same as the struct's default.
    task.allDay = Json::optionalBool(object, QLatin1StringView("allDay")).value_or(true);
    task.completedAt = Json::optionalInstant(object, QLatin1StringView("completedAt"));
    task.deletedAt = Json::optionalInstant(object, QLatin1StringView("deletedAt"));
    // Both timestamps fall back to the same now, so a task that lacks both reads as created and
    // updated at one moment.
    task.createdAt = Json::optionalInstant(object, QLatin1StringView("createdAt")).value_or(now);
    task.updatedAt = Json::optionalInstant(object, QLatin1StringView("updatedAt")).value_or(now);
    // A missing order takes now in seconds since 1970, the same rank a new task gets.
    task.order = Json::optionalDouble(object, QLatin1StringView("order")).value_or(now.secondsSince1970());
    return task;
}

QJsonObject TaskItem::encode() const
{
    QJsonObject object;
    visitFields(*this, JsonObjectSink { object });
    return object;
}

void TaskItem::write(JsonWriter &writer) const
{
    writer.beginObject();
    visitFields(*this, JsonWriterSink { writer });
    writer.endObject();
}
