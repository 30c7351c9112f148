#include "json.h"

#include "decodingerror.h"
#include "encodingerror.h"

#include <cmath>

namespace {
[[noreturn]] void missing(const QString &key)
{
    throw DecodingError(DecodingError::Reason::Missing, key);
}

[[noreturn]] void wrongType(const QString &key)
{
    throw DecodingError(DecodingError::Reason::WrongType, key);
}

// The value of a key that may be absent; null counts as absent.
std::optional<QJsonValue> present(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

QJsonValue required(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        missing(key);
    }
    return value;
}

QString asString(const QJsonValue &value, const QString &key)
{
    if (!value.isString()) {
        wrongType(key);
    }
    return value.toString();
}

bool asBool(const QJsonValue &value, const QString &key)
{
    if (!value.isBool()) {
        wrongType(key);
    }
    return value.toBool();
}

qint64 asInteger(const QJsonValue &value, const QString &key)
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

double asDouble(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble()) {
        wrongType(key);
    }
    return value.toDouble();
}

QJsonArray asArray(const QJsonValue &value, const QString &key)
{
    if (!value.isArray()) {
        wrongType(key);
    }
    return value.toArray();
}

QJsonObject asObject(const QJsonValue &value, const QString &key)
{
    if (!value.isObject()) {
        wrongType(key);
    }
    return value.toObject();
}

template<typename T, typename Convert>
std::optional<T> optionalOf(const QJsonObject &object, const QString &key, Convert convert)
{
    if (const auto value = present(object, key)) {
        return convert(*value, key);
    }
    return std::nullopt;
}
} // namespace

namespace Json {

QString requiredString(const QJsonObject &object, const QString &key)
{
    return asString(required(object, key), key);
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    return optionalOf<QString>(object, key, asString);
}

bool requiredBool(const QJsonObject &object, const QString &key)
{
    return asBool(required(object, key), key);
}

std::optional<bool> optionalBool(const QJsonObject &object, const QString &key)
{
    return optionalOf<bool>(object, key, asBool);
}

qint64 requiredInteger(const QJsonObject &object, const QString &key)
{
    return asInteger(required(object, key), key);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key)
{
    return optionalOf<qint64>(object, key, asInteger);
}

double requiredDouble(const QJsonObject &object, const QString &key)
{
    return asDouble(required(object, key), key);
}

std::optional<double> optionalDouble(const QJsonObject &object, const QString &key)
{
    return optionalOf<double>(object, key, asDouble);
}

Instant requiredInstant(const QJsonObject &object, const QString &key)
{
    return Instant::fromSecondsSinceReference(requiredDouble(object, key));
}

std::optional<Instant> optionalInstant(const QJsonObject &object, const QString &key)
{
    if (const auto seconds = optionalDouble(object, key)) {
        return Instant::fromSecondsSinceReference(*seconds);
    }
    return std::nullopt;
}

QJsonArray requiredArray(const QJsonObject &object, const QString &key)
{
    return asArray(required(object, key), key);
}

QJsonObject requiredObject(const QJsonObject &object, const QString &key)
{
    return asObject(required(object, key), key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    return optionalOf<QJsonObject>(object, key, asObject);
}

QJsonObject objectElement(const QJsonValue &value, const QString &key)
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
