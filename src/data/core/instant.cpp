/*
 * Converts between Instant and QDateTime, refusing moments a QDateTime cannot show instead of
 * overflowing.
 */
#include "data/core/instant.h"

#include <QTimeZone>

#include <cmath>

namespace {
// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z as seconds since 1970.
constexpr double kEarliestSince1970 = -62135596800.0;
// Both bounds cover years 1 through 9999, matching the range that toDateTime promises.
constexpr double kLatestSince1970 = 253402300799.0;
} // namespace

Instant Instant::fromDateTime(const QDateTime &dateTime)
{
    // Whole seconds divide exactly; other millisecond values round once, deterministically.
    return fromSecondsSince1970(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

bool Instant::isFinite() const
{
    return std::isfinite(m_seconds);
}

std::optional<QDateTime> Instant::toDateTime(const QTimeZone &zone) const
{
    const double since1970 = secondsSince1970();
    // The range test catches 1e300 before the multiplication by 1000 and the cast to qint64, which
    // could otherwise overflow.
    if (!std::isfinite(since1970) || since1970 < kEarliestSince1970 || since1970 > kLatestSince1970) {
        return std::nullopt;
    }
    // Floor, not truncation: -0.0005 s gives -0.5 ms, floored to -1 ms, so moments before 1970
    // also round toward earlier.
    const auto msecs = static_cast<qint64>(std::floor(since1970 * 1000.0));
    QDateTime result = QDateTime::fromMSecsSinceEpoch(msecs, zone);
    // Inside the range the zone can still refuse the conversion, which gives nothing as well.
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result;
}
