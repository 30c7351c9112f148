#pragma once

#include "data/core/instant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Strict JSON accessors. Qt's own return a default on a wrong type; the stored formats
// need a decoding failure instead (DecodingError naming the key). For optional keys a
// JSON null counts as absent. Keys are Latin-1 literals: Qt compares them with its stored
// keys without converting, most of the cost of reading a large document.
namespace Json {

[[nodiscard]] QString requiredString(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] bool requiredBool(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<bool> optionalBool(const QJsonObject &object, QLatin1StringView key);
// Integral numbers only: 5.5, 1e19 or "5" fail; never read through a double.
[[nodiscard]] qint64 requiredInteger(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] double requiredDouble(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<double> optionalDouble(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] Instant requiredInstant(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<Instant> optionalInstant(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] QJsonArray requiredArray(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] QJsonObject requiredObject(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key);
// An element of an array that must be an object; `key` names the array in the error.
[[nodiscard]] QJsonObject objectElement(const QJsonValue &value, QLatin1StringView key);

// A number to write. NaN and infinities are refused (Qt would write them as null).
[[nodiscard]] QJsonValue finiteNumber(double value, const QString &key);
[[nodiscard]] QJsonValue instant(Instant value, const QString &key);

} // namespace Json
