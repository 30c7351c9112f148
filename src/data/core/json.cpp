#include "data/core/json.h"

#include "data/core/decodingerror.h"
#include "data/core/encodingerror.h"

#include <cmath>

namespace {
[[noreturn]] void missing(QLatin1StringView key)
{
    throw DecodingError(DecodingError::Reason::Missing, QString(key));
}

[[noreturn]] void wrongType(QLatin1StringView key)
{
    throw DecodingError(DecodingError::Reason::WrongType, QString(key));
}

// The value of a key that may be absent; null counts as absent.
std::optional<QJsonValue> present(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

QJsonValue required(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        missing(key);
    }
    return value;
}

QString asString(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isString()) {
        wrongType(key);
    }
    return value.toString();
}

bool asBool(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isBool()) {
        wrongType(key);
    }
    return value.toBool();
}

qint64 asInteger(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isDouble()) {
        wrongType(key);
    }
    // toInteger() returns a stored integer exactly and a double only when it is integral and in
    // range; two different defaults tell those apart from the refusal.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b) {
        wrongType(key);
    }
    return a;
}

double asDouble(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isDouble()) {
        wrongType(key);
    }
    return value.toDouble();
}

Instant asInstant(const QJsonValue &value, QLatin1StringView key)
{
    return Instant::fromSecondsSinceReference(asDouble(value, key));
}

QJsonArray asArray(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isArray()) {
        wrongType(key);
    }
    return value.toArray();
}

QJsonObject asObject(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isObject()) {
        wrongType(key);
    }
    return value.toObject();
}

template<typename Convert>
auto optionalOf(const QJsonObject &object, QLatin1StringView key, Convert convert) -> std::optional<decltype(convert(QJsonValue(), key))>
{
    if (const auto value = present(object, key)) {
        return convert(*value, key);
    }
    return std::nullopt;
}
} // namespace

namespace Json {

QString requiredString(const QJsonObject &object, QLatin1StringView key)
{
    return asString(required(object, key), key);
}

std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key)
{
    return optionalOf(object, key, asString);
}

bool requiredBool(const QJsonObject &object, QLatin1StringView key)
{
    return asBool(required(object, key), key);
}

std::optional<bool> optionalBool(const QJsonObject &object, QLatin1StringView key)
{
    return optionalOf(object, key, asBool);
}

qint64 requiredInteger(const QJsonObject &object, QLatin1StringView key)
{
    return asInteger(required(object, key), key);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key)
{
    return optionalOf(object, key, asInteger);
}

double requiredDouble(const QJsonObject &object, QLatin1StringView key)
{
    return asDouble(required(object, key), key);
}

std::optional<double> optionalDouble(const QJsonObject &object, QLatin1StringView key)
{
    return optionalOf(object, key, asDouble);
}

Instant requiredInstant(const QJsonObject &object, QLatin1StringView key)
{
    return asInstant(required(object, key), key);
}

std::optional<Instant> optionalInstant(const QJsonObject &object, QLatin1StringView key)
{
    return optionalOf(object, key, asInstant);
}

QJsonArray requiredArray(const QJsonObject &object, QLatin1StringView key)
{
    return asArray(required(object, key), key);
}

QJsonObject requiredObject(const QJsonObject &object, QLatin1StringView key)
{
    return asObject(required(object, key), key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key)
{
    return optionalOf(object, key, asObject);
}

QJsonObject objectElement(const QJsonValue &value, QLatin1StringView key)
{
    return asObject(value, key);
}

QJsonValue finiteNumber(double value, const QString &key)
{
    if (!std::isfinite(value)) {
        throw EncodingError(key);
    }
    return QJsonValue(value);
}

QJsonValue instant(Instant value, const QString &key)
{
    return finiteNumber(value.secondsSinceReference(), key);
}

} // namespace Json
