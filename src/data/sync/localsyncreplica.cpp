/*
 * Pairs a device identifier with its sync snapshot and converts the pair to and from JSON, either
 * as a QJsonObject or streamed through a JsonWriter with an optional task record cache.
 */
#include "data/sync/localsyncreplica.h"

#include "data/core/decodingerror.h"
#include "data/core/json.h"
#include "data/core/uuidtext.h"

LocalSyncReplica LocalSyncReplica::decode(const QJsonObject &object)
{
    LocalSyncReplica replica;
    const auto device = UuidText::parse(Json::requiredString(object, QLatin1StringView("device")));
    // A device string that does not parse as a UUID is reported as a wrong-type error on the
    // "device" key.
    if (!device) {
        throw DecodingError(DecodingError::Reason::WrongType, QStringLiteral("device"));
    }
    replica.device = *device;
    replica.snapshot = SyncSnapshot::decode(Json::requiredObject(object, QLatin1StringView("snapshot")));
    return replica;
}

void LocalSyncReplica::write(JsonWriter &writer, SyncRecordJsonCache *taskCache) const
{
    writer.beginObject();
    writer.key(u"device");
    writer.value(QStringView(UuidText::format(device)));
    writer.key(u"snapshot");
    snapshot.write(writer, taskCache);
    writer.endObject();
}

QJsonObject LocalSyncReplica::encode() const
{
    return QJsonObject {
        { QStringLiteral("device"), UuidText::format(device) },
        { QStringLiteral("snapshot"), snapshot.encode() },
    };
}
