/*
 * Reads and writes a folder as a JSON object with three string keys, each required when reading.
 * encode builds a QJsonObject and write streams the same fields, both through visitFields, so the
 * two forms cannot drift apart. Equality compares the texts by canonical equivalence rather than
 * code unit by code unit.
 */
#include "data/model/taskfolder.h"

#include "data/core/json.h"
#include "data/core/jsonsink.h"
#include "data/core/text.h"

namespace {
// Every written key, in sorted order.
template<typename Sink>
void visitFields(const TaskFolder &folder, Sink &&sink)
{
    sink(u"color", folder.color);
    sink(u"id", folder.id);
    sink(u"name", folder.name);
}
} // namespace

bool operator==(const TaskFolder &a, const TaskFolder &b)
{
    return Text::equivalent(a.id, b.id) && Text::equivalent(a.name, b.name) && Text::equivalent(a.color, b.color);
}

TaskFolder TaskFolder::decode(const QJsonObject &object)
{
    TaskFolder folder;
    folder.id = Json::requiredString(object, QLatin1StringView("id"));
    folder.name = Json::requiredString(object, QLatin1StringView("name"));
    folder.color = Json::requiredString(object, QLatin1StringView("color"));
    return folder;
}

QJsonObject TaskFolder::encode() const
{
    QJsonObject object;
    // QJsonObject orders its keys itself, so the visiting order matters here only for write.
    visitFields(*this, JsonObjectSink { object });
    return object;
}

void TaskFolder::write(JsonWriter &writer) const
{
    writer.beginObject();
    visitFields(*this, JsonWriterSink { writer });
    writer.endObject();
}
