/*
 * Implements revision stamps: their total order by tick and then device, their JSON forms, and the
 * conversion of a date into a tick. The device order compares the UUID fields numerically so that
 * it matches the upper-case text every device writes, and every device therefore ranks two
 * revisions the same way. syncTick clamps its input so that a tick always fits in qint64 and is
 * never negative.
 */
#include "data/sync/syncrevision.h"

#include "data/core/decodingerror.h"
#include "data/core/json.h"
#include "data/core/uuidtext.h"

#include <algorithm>
#include <cmath>

namespace {
// Seconds since 1970; multiplied by a million this gives 8e18, which is below qint64's maximum of
// about 9.22e18.
constexpr double kMaxTickSeconds = 8'000'000'000'000.0;
}

QString SyncRevision::deviceText() const
{
    return UuidText::format(device);
}

std::strong_ordering compareDevices(const QUuid &a, const QUuid &b)
{
    // The text form prints data1, data2, data3 and data4 in this order, most significant digit
    // first, so comparing the fields as unsigned numbers is comparing the texts.
    if (const auto order = a.data1 <=> b.data1; order != 0) {
        return order;
    }
    if (const auto order = a.data2 <=> b.data2; order != 0) {
        return order;
    }
    if (const auto order = a.data3 <=> b.data3; order != 0) {
        return order;
    }
    for (int i = 0; i < 8; ++i) {
        // data4 holds unsigned bytes, so 0x80 sorts above 0x7F, just as the hex text does.
        if (const auto order = a.data4[i] <=> b.data4[i]; order != 0) {
            return order;
        }
    }
    return std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const SyncRevision &a, const SyncRevision &b)
{
    // Tick comes first, so a later change always outranks an earlier one whatever the device; the
    // device only breaks ties between equal ticks.
    if (const auto order = a.tick <=> b.tick; order != 0) {
        return order;
    }
    return compareDevices(a.device, b.device);
}

SyncRevision SyncRevision::decode(const QJsonObject &object)
{
    SyncRevision revision;
    revision.tick = Json::requiredInteger(object, QLatin1StringView("tick"));
    const QString text = Json::requiredString(object, QLatin1StringView("device"));
    const auto device = UuidText::parse(text);
    // Text that UuidText::parse rejects is reported as a wrong type for the "device" key.
    if (!device) {
        throw DecodingError(DecodingError::Reason::WrongType, QStringLiteral("device"));
    }
    revision.device = *device;
    return revision;
}

QJsonObject SyncRevision::encode() const
{
    return QJsonObject {
        { QStringLiteral("tick"), tick },
        { QStringLiteral("device"), deviceText() },
    };
}

void SyncRevision::write(JsonWriter &writer) const
{
    writer.beginObject();
    // device is written before tick, which is alphabetical key order.
    writer.key(u"device");
    writer.value(QStringView(deviceText()));
    writer.key(u"tick");
    writer.value(tick);
    writer.endObject();
}

qint64 syncTick(Instant date)
{
    const double seconds = date.secondsSince1970();
    // NaN, the infinities and dates before 1970 all map to tick 0.
    if (!std::isfinite(seconds) || seconds < 0) {
        return 0;
    }
    // At most 8e18, inside qint64, so the truncating cast is defined.
    return static_cast<qint64>(std::min(seconds, kMaxTickSeconds) * 1'000'000.0);
}
