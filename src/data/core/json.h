#pragma once

#include "data/core/instant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Strict JSON accessors. Qt's own return a default on a wrong type; the stored formats
// need a decoding failure instead (DecodingError naming the key). For optional keys a
// JSON null counts as absent. Keys are Latin-1 literals: Qt compares them with its stored
// keys without converting, most of the cost of reading a large document.
namespace Json {

// A path of keys from a document's top level; "*" stands for any key or array element.
using KeyPath = QList<QLatin1StringView>;

// Parses a document that must be an object. Throws DecodingError: Malformed with a Chinese
// reason when the text is not JSON or not an object; WrongType naming the key when a number at
// one of `integerPaths` is written with a fraction or an exponent. Qt's parser keeps 1.0 and
// 1e2 as the integers 1 and 100 and 9007199254740993.0 as 2^53, so only the text can tell an
// integer field written as an integer from one that was rounded on the way.
[[nodiscard]] QJsonObject parseObject(const QByteArray &json, const QList<KeyPath> &integerPaths = {});
// One run of the array parseObjectInRuns() splits off: its number (from 0, in the document's
// order), its elements and their text. False gives the split up.
using RunHandler = std::function<bool(qsizetype run, const QJsonArray &elements, QByteArrayView text)>;
// A run's text, before any parse: true takes the run as it stands. It must take only text
// that is whole elements, the last not closing the array, refusing what Qt's parser or
// `integerPaths` would refuse; false leaves the run to the parser and the RunHandler.
using RunTextHandler = std::function<bool(qsizetype run, QByteArrayView text)>;

// parseObject() for a document whose bulk is one array, the member `key` of its top-level
// object: that array's elements are parsed in runs of about `runBytes` (at most `maxRuns`) on as
// many threads as the machine runs at once (the caller's among them) and handed to `take` there,
// and the object returned holds an empty array under `key`. Every byte is read by Qt's parser
// or, for the runs it takes, by `takeText` (offered each run first, when given); only where to
// cut is found by a quick scan, and a wrong cut fails to parse. Nothing when the split does not
// pay or cannot be made, or when any part fails to parse, to pass `integerPaths` or to be taken
// (some runs may have been taken): parseObject() of the whole text then gives the object or
// names the fault.
[[nodiscard]] std::optional<QJsonObject> parseObjectInRuns(const QByteArray &json, QLatin1StringView key, const QList<KeyPath> &integerPaths,
                                                           qsizetype maxRuns, qsizetype runBytes, const RunHandler &take,
                                                           const RunTextHandler &takeText = {});
// The character the escape "\<letter>" stands for, for the escapes of one letter; nothing for
// any other letter ("u" among them).
[[nodiscard]] std::optional<char> shortEscape(char letter);

// `paths` below `prefix`.
[[nodiscard]] QList<KeyPath> prefixed(const KeyPath &prefix, const QList<KeyPath> &paths);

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

// Every element of `array` as an object given to `decode`; `key` names the array in errors.
template<typename T, typename Decode>
[[nodiscard]] QList<T> decodeObjects(const QJsonArray &array, QLatin1StringView key, Decode decode)
{
    QList<T> result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        result.append(decode(objectElement(element, key)));
    }
    return result;
}

// The required array `key` of `object`, decoded as above.
template<typename T, typename Decode>
[[nodiscard]] QList<T> decodeObjects(const QJsonObject &object, QLatin1StringView key, Decode decode)
{
    return decodeObjects<T>(requiredArray(object, key), key, decode);
}

// A number to write. NaN and infinities are refused (Qt would write them as null).
[[nodiscard]] QJsonValue finiteNumber(double value, const QString &key);
[[nodiscard]] QJsonValue instant(Instant value, const QString &key);

} // namespace Json
