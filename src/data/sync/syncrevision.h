#pragma once

#include "data/core/jsonwriter.h"

#include "data/core/instant.h"

#include <QJsonObject>
#include <QUuid>

#include <compare>

// The stamp of one change: when (a tick) and by which device. Ordered by tick, then by the
// device's upper-case text, which every device computes the same way.
struct SyncRevision
{
    qint64 tick = 0;
    QUuid device;

    // Upper-case canonical text, as written to files.
    [[nodiscard]] QString deviceText() const;

    friend bool operator==(const SyncRevision &a, const SyncRevision &b) = default;
    friend std::strong_ordering operator<=>(const SyncRevision &a, const SyncRevision &b);

    // Throws DecodingError: "tick" must be an integral qint64, "device" a strict UUID text.
    [[nodiscard]] static SyncRevision decode(const QJsonObject &object);
    [[nodiscard]] QJsonObject encode() const;
    // The same object streamed, keys sorted.
    void write(JsonWriter &writer) const;
};

// Device order of the revision order: by upper-case text, which equals the 16 bytes compared as
// unsigned numbers. QUuid::operator< compares the variant field first and would disagree.
[[nodiscard]] std::strong_ordering compareDevices(const QUuid &a, const QUuid &b);

// Microseconds since 1970 of a date, clamped to 0 … 8e18; 0 for a non-finite date.
[[nodiscard]] qint64 syncTick(Instant date);
