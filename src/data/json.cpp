/*
 * Reads typed fields from a QJsonObject and throws DecodingError, with the key and a Missing or
 * WrongType reason, when a field is absent or of the wrong type. It also builds finite JSON
 * numbers for writing and throws EncodingError for any other value. Private templates do the work
 * for both key types: required() or present() fetches the value, an as* function checks its type,
 * and optionalOf() joins the two for optional fields. The public Json functions are thin overloads
 * for QString and QLatin1StringView keys.
 */
#include "json.h"

#include "decodingerror.h"
#include "encodingerror.h"

#include <cmath>

namespace {
// Keys arrive as QString or as Latin-1 literals: Qt compares the latter with its stored keys
// without converting, which is most of the cost of reading a large document.
template<typename Key>
QString keyText(Key key)
{
    // Only the error paths call this, so a QString is built from a Latin-1 key only when something
    // is thrown.
    return QString(key);
}

template<typename Key>
[[noreturn]] void missing(Key key)
{
    throw DecodingError(DecodingError::Reason::Missing, keyText(key));
}

template<typename Key>
[[noreturn]] void wrongType(Key key)
{
    throw DecodingError(DecodingError::Reason::WrongType, keyText(key));
}

// The value of a key that may be absent; null counts as absent.
template<typename Key>
std::optional<QJsonValue> present(const QJsonObject &object, Key key)
{
    // object.value() returns Undefined for an absent key; a present null is treated the same, so
    // an optional field written as null reads as nullopt.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

template<typename Key>
QJsonValue required(const QJsonObject &object, Key key)
{
    const QJsonValue value = object.value(key);
    // Only absence counts as Missing here. A present null is returned as it is, and the as* check
    // that follows reports it as WrongType.
    if (value.isUndefined()) {
        missing(key);
    }
    return value;
}

template<typename Key>
QString asString(const QJsonValue &value, Key key)
{
    if (!value.isString()) {
        wrongType(key);
    }
    return value.toString();
}

template<typename Key>
bool asBool(const QJsonValue &value, Key key)
{
    if (!value.isBool()) {
        wrongType(key);
    }
    return value.toBool();
}

template<typename Key>
qint64 asInteger(const QJsonValue &value, Key key)
{
    // isDouble() is true for every JSON number, integral or not, so the integer check has to come
    // after it.
    if (!value.isDouble()) {
        wrongType(key);
    }
    // toInteger() returns a stored integer exactly and a double only when it is integral and in
    // range; two different defaults tell those apart from the refusal.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // Example: 3.5 yields 0 and 1, so it is refused; 7 yields 7 both times; 1e300 is out of qint64
    // range and is refused in the same way.
    if (a != b) {
        wrongType(key);
    }
    return a;
}

template<typename Key>
double asDouble(const QJsonValue &value, Key key)
{
    if (!value.isDouble()) {
        wrongType(key);
    }
    // An integral number is accepted here too, so 5 reads as 5.0.
    return value.toDouble();
}

template<typename Key>
QJsonArray asArray(const QJsonValue &value, Key key)
{
    if (!value.isArray()) {
        wrongType(key);
    }
    return value.toArray();
}

template<typename Key>
QJsonObject asObject(const QJsonValue &value, Key key)
{
    if (!value.isObject()) {
        wrongType(key);
    }
    return value.toObject();
}

template<typename T, typename Key, typename Convert>
std::optional<T> optionalOf(const QJsonObject &object, Key key, Convert convert)
{
    // Absent or null gives nullopt without calling convert; a present value of the wrong type
    // still throws through convert.
    if (const auto value = present(object, key)) {
        return convert(*value, key);
    }
    return std::nullopt;
}
} // namespace

namespace {
template<typename Key>
QString requiredStringOf(const QJsonObject &object, Key key)
{
    return asString(required(object, key), key);
}

template<typename Key>
std::optional<QString> optionalStringOf(const QJsonObject &object, Key key)
{
    // The Key argument is spelled out because the address of a function template cannot be taken
    // until its parameters are fixed.
    return optionalOf<QString>(object, key, asString<Key>);
}

template<typename Key>
bool requiredBoolOf(const QJsonObject &object, Key key)
{
    return asBool(required(object, key), key);
}

template<typename Key>
std::optional<bool> optionalBoolOf(const QJsonObject &object, Key key)
{
    return optionalOf<bool>(object, key, asBool<Key>);
}

template<typename Key>
double requiredDoubleOf(const QJsonObject &object, Key key)
{
    return asDouble(required(object, key), key);
}

template<typename Key>
std::optional<double> optionalDoubleOf(const QJsonObject &object, Key key)
{
    return optionalOf<double>(object, key, asDouble<Key>);
}

template<typename Key>
Instant requiredInstantOf(const QJsonObject &object, Key key)
{
    // Instants are stored as a number of seconds since Instant's reference point, read through the
    // same finite-type check as any double.
    return Instant::fromSecondsSinceReference(requiredDoubleOf(object, key));
}

template<typename Key>
std::optional<Instant> optionalInstantOf(const QJsonObject &object, Key key)
{
    // An absent or null field gives no Instant; a present non-number throws WrongType.
    if (const auto seconds = optionalDoubleOf(object, key)) {
        return Instant::fromSecondsSinceReference(*seconds);
    }
    return std::nullopt;
}

template<typename Key>
QJsonArray requiredArrayOf(const QJsonObject &object, Key key)
{
    return asArray(required(object, key), key);
}

template<typename Key>
QJsonObject requiredObjectOf(const QJsonObject &object, Key key)
{
    return asObject(required(object, key), key);
}

template<typename Key>
std::optional<QJsonObject> optionalObjectOf(const QJsonObject &object, Key key)
{
    return optionalOf<QJsonObject>(object, key, asObject<Key>);
}

template<typename Key>
qint64 requiredIntegerOf(const QJsonObject &object, Key key)
{
    return asInteger(required(object, key), key);
}

template<typename Key>
std::optional<qint64> optionalIntegerOf(const QJsonObject &object, Key key)
{
    return optionalOf<qint64>(object, key, asInteger<Key>);
}
} // namespace

namespace Json {

// Each public function below forwards to the matching template; the two overloads of each pair
// differ only in key type.
qint64 requiredInteger(const QJsonObject &object, const QString &key)
{
    return requiredIntegerOf(object, key);
}

qint64 requiredInteger(const QJsonObject &object, QLatin1StringView key)
{
    return requiredIntegerOf(object, key);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key)
{
    return optionalIntegerOf(object, key);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key)
{
    return optionalIntegerOf(object, key);
}
QString requiredString(const QJsonObject &object, const QString &key)
{
    return requiredStringOf(object, key);
}

QString requiredString(const QJsonObject &object, QLatin1StringView key)
{
    return requiredStringOf(object, key);
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    return optionalStringOf(object, key);
}

std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key)
{
    return optionalStringOf(object, key);
}

bool requiredBool(const QJsonObject &object, const QString &key)
{
    return requiredBoolOf(object, key);
}

bool requiredBool(const QJsonObject &object, QLatin1StringView key)
{
    return requiredBoolOf(object, key);
}

std::optional<bool> optionalBool(const QJsonObject &object, const QString &key)
{
    return optionalBoolOf(object, key);
}

std::optional<bool> optionalBool(const QJsonObject &object, QLatin1StringView key)
{
    return optionalBoolOf(object, key);
}

double requiredDouble(const QJsonObject &object, const QString &key)
{
    return requiredDoubleOf(object, key);
}

double requiredDouble(const QJsonObject &object, QLatin1StringView key)
{
    return requiredDoubleOf(object, key);
}

std::optional<double> optionalDouble(const QJsonObject &object, const QString &key)
{
    return optionalDoubleOf(object, key);
}

std::optional<double> optionalDouble(const QJsonObject &object, QLatin1StringView key)
{
    return optionalDoubleOf(object, key);
}

Instant requiredInstant(const QJsonObject &object, const QString &key)
{
    return requiredInstantOf(object, key);
}

Instant requiredInstant(const QJsonObject &object, QLatin1StringView key)
{
    return requiredInstantOf(object, key);
}

std::optional<Instant> optionalInstant(const QJsonObject &object, const QString &key)
{
    return optionalInstantOf(object, key);
}

std::optional<Instant> optionalInstant(const QJsonObject &object, QLatin1StringView key)
{
    return optionalInstantOf(object, key);
}

QJsonArray requiredArray(const QJsonObject &object, const QString &key)
{
    return requiredArrayOf(object, key);
}

QJsonArray requiredArray(const QJsonObject &object, QLatin1StringView key)
{
    return requiredArrayOf(object, key);
}

QJsonObject requiredObject(const QJsonObject &object, const QString &key)
{
    return requiredObjectOf(object, key);
}

QJsonObject requiredObject(const QJsonObject &object, QLatin1StringView key)
{
    return requiredObjectOf(object, key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    return optionalObjectOf(object, key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key)
{
    return optionalObjectOf(object, key);
}

// For array elements, which have no key of their own: `key` names the array in the WrongType error
// thrown for a non-object element.
QJsonObject objectElement(const QJsonValue &value, const QString &key)
{
    return asObject(value, key);
}

QJsonValue finiteNumber(double value, const QString &key)
{
    // NaN and both infinities throw EncodingError naming the key, since JSON has no text for them.
    if (!std::isfinite(value)) {
        throw EncodingError(key);
    }
    return QJsonValue(value);
}

QJsonValue instant(Instant value, const QString &key)
{
    // Written in the same seconds-since-reference form that requiredInstant reads, so a finite
    // Instant reads back as the same value.
    return finiteNumber(value.secondsSinceReference(), key);
}

} // namespace Json
