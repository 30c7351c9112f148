#include "data/core/json.h"

#include "data/core/decodingerror.h"
#include "data/core/encodingerror.h"
#include "data/core/parallel.h"
#include "data/core/systemtext.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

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

// The UTF-8 text of a key with its escapes decoded (an escaped surrogate half, which no name
// we look for contains, becomes U+FFFD).
QByteArray unescapeKey(QByteArrayView raw)
{
    QByteArray text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            text += c;
            continue;
        }
        const char escaped = raw[++i];
        if (escaped != 'u') {
            text += Json::shortEscape(escaped).value_or(escaped); // another letter: the parse names it
        } else if (i + 4 < raw.size()) {
            text += QString(QChar(char16_t(raw.sliced(i + 1, 4).toUShort(nullptr, 16)))).toUtf8();
            i += 4;
        }
    }
    return text;
}

// One open container of the document being scanned.
struct Frame
{
    bool isObject = false;
    QByteArrayView key; // the object's current key: a view into the text or into `decoded`
    QByteArray decoded;
};

bool matches(const QList<Frame> &stack, const Json::KeyPath &path)
{
    if (path.size() != stack.size()) {
        return false;
    }
    // The last key first: it rules out almost every number at once.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path.at(i) == QLatin1StringView("*")) {
            continue;
        }
        const Frame &frame = stack.at(i);
        if (!frame.isObject || frame.key != QByteArrayView(path.at(i).data(), path.at(i).size())) {
            return false;
        }
    }
    return true;
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// From just inside a string to its closing quote (or `end`); `escaped` tells whether it holds a
// backslash. Most of a document is inside strings: this jumps from backslash to backslash.
const char *skipString(const char *p, const char *end, bool &escaped)
{
    for (;;) {
        const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (quote == nullptr) {
            quote = end;
        }
        const auto *backslash = static_cast<const char *>(std::memchr(p, '\\', size_t(quote - p)));
        if (backslash == nullptr) {
            return quote;
        }
        escaped = true;
        p = backslash + 2;
        if (p >= end) {
            return end;
        }
    }
}

// Runs over text that Qt has already parsed, so it only tracks containers, keys and numbers.
void checkIntegerLiterals(QByteArrayView text, const QList<Json::KeyPath> &paths)
{
    QList<Frame> stack;
    bool expectKey = false;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\n') {
            ++p; // the indentation of a written file
        } else if (c == '{' || c == '[') {
            stack.append(Frame { c == '{', {}, {} });
            expectKey = c == '{';
            ++p;
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty()) {
                stack.removeLast();
            }
            ++p;
        } else if (c == ',') {
            expectKey = !stack.isEmpty() && stack.last().isObject;
            ++p;
        } else if (c == '"') {
            const char *const start = ++p;
            bool escaped = false;
            p = skipString(p, end, escaped);
            const QByteArrayView raw(start, std::min(p, end) - start);
            ++p;
            if (expectKey && !stack.isEmpty()) {
                Frame &frame = stack.last();
                if (escaped) {
                    frame.decoded = unescapeKey(raw);
                    frame.key = frame.decoded;
                } else {
                    frame.key = raw;
                }
                expectKey = false;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            bool integral = true;
            while (p < end && isNumberCharacter(*p)) {
                integral = integral && *p != '.' && *p != 'e' && *p != 'E';
                ++p;
            }
            if (!integral) {
                for (const Json::KeyPath &path : paths) {
                    if (matches(stack, path)) {
                        wrongType(path.last() == QLatin1StringView("*") ? QLatin1StringView("number") : path.last());
                    }
                }
            }
        } else {
            ++p; // white space, ':', true, false, null
        }
    }
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Where the value of the top-level object's member `key` starts, scanning from `from` outside a
// string with `depth` containers open (and, at depth 1, after a member's value); -1 when there is
// none. Nothing when a member name there holds an escape, which could spell `key`, or the text
// ends inside a string.
std::optional<qsizetype> findRootMember(QByteArrayView text, qsizetype from, int depth, QLatin1StringView key)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *p = begin + from;
    bool expectName = false;
    while (p < end) {
        const char c = *p++;
        if (c == '{' || c == '[') {
            ++depth;
            expectName = c == '{' && depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',') {
            expectName = depth == 1;
        } else if (c == '"') {
            const char *const start = p;
            bool escaped = false;
            p = skipString(p, end, escaped);
            if (p >= end) {
                return std::nullopt;
            }
            const QByteArrayView name(start, p - start);
            ++p;
            if (!expectName) {
                continue;
            }
            if (escaped) {
                return std::nullopt;
            }
            expectName = false;
            if (name == QByteArrayView(key.data(), key.size())) {
                while (p < end && isSpace(*p)) {
                    ++p;
                }
                if (p < end && *p == ':') {
                    ++p;
                }
                while (p < end && isSpace(*p)) {
                    ++p;
                }
                return p - begin;
            }
        }
    }
    return -1;
}

// Where to cut the array whose brackets are at `open` and `close` into about `runs` runs: the
// commas after the cut elements, between `open` and `close`. A cut follows an object's end and
// precedes the next one's start, as in every written file; a title that happens to read so makes
// a run that fails to parse, never a wrong result.
QList<qsizetype> cutPoints(QByteArrayView text, qsizetype open, qsizetype close, qsizetype runs)
{
    QList<qsizetype> cuts { open };
    const std::string_view all(text.data(), size_t(text.size()));
    for (qsizetype k = 1; k < runs; ++k) {
        size_t at = size_t(std::max(open + (close - open) * k / runs, cuts.last() + 1));
        for (;;) {
            at = all.find("},", at);
            if (at == std::string_view::npos || qsizetype(at) >= close) {
                cuts.append(close);
                return cuts;
            }
            size_t next = at + 2;
            while (next < all.size() && isSpace(all[next])) {
                ++next;
            }
            if (next < all.size() && all[next] == '{') {
                cuts.append(qsizetype(at + 1));
                break;
            }
            at += 2;
        }
    }
    cuts.append(close);
    return cuts;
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

QJsonObject parseObject(const QByteArray &json, const QList<KeyPath> &integerPaths)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError(DecodingError::Reason::Malformed, SystemText::parseError(error.error));
    }
    if (!document.isObject()) {
        throw DecodingError(DecodingError::Reason::Malformed, QStringLiteral("不是 JSON 对象"));
    }
    if (!integerPaths.isEmpty()) {
        checkIntegerLiterals(json, integerPaths);
    }
    return document.object();
}

std::optional<QJsonObject> parseObjectInRuns(const QByteArray &json, QLatin1StringView key, const QList<KeyPath> &integerPaths,
                                             qsizetype maxRuns, qsizetype runBytes, const RunHandler &take, const RunTextHandler &takeText)
{
    const QByteArrayView text(json);
    const std::optional<qsizetype> open = findRootMember(text, 0, 0, key);
    if (!open || *open < 0 || text.at(*open) != '[') {
        return std::nullopt;
    }
    // The members written after the array are numbers: it ends at the text's last ']'.
    const auto close = qsizetype(std::string_view(text.data(), size_t(text.size())).rfind(']'));
    if (close <= *open) {
        return std::nullopt;
    }
    // A second member of that name would be the one Qt keeps.
    const std::optional<qsizetype> again = findRootMember(text, close + 1, 1, key);
    if (!again || *again >= 0) {
        return std::nullopt;
    }
    const qsizetype runs = std::min(maxRuns, (close - *open) / std::max(runBytes, qsizetype(1)));
    if (runs < 2) {
        return std::nullopt;
    }
    const QList<qsizetype> cuts = cutPoints(text, *open, close, runs);
    if (cuts.size() < 3) {
        return std::nullopt;
    }

    // Why a wrong guess cannot give a wrong result: the rest parses with "[]" in the array's place
    // only if the scan read the text before it right; a run parses as "[[" elements "]]" with one
    // outer element only if it holds whole elements and did not close the array early, so each
    // cut after it is a real separator. The wrapper keeps the elements at their depth in the
    // document, as Qt limits nesting.
    QList<KeyPath> runPaths;
    for (KeyPath path : integerPaths) {
        if (!path.isEmpty() && (path.first() == key || path.first() == QLatin1StringView("*"))) {
            path.first() = QLatin1StringView("*");
            runPaths.append(path);
        }
    }
    const qsizetype count = cuts.size() - 1;
    std::vector<char> taken(size_t(count), 0);
    const auto runOne = [&](qsizetype run) {
        try {
            const QByteArrayView elements = text.sliced(cuts.at(run) + 1, cuts.at(run + 1) - cuts.at(run) - 1);
            // Taken whole elements from a true separator end at one: each cut after it is real.
            if (takeText && takeText(run, elements)) {
                taken[size_t(run)] = 1;
                return;
            }
            QByteArray wrapped;
            wrapped.reserve(elements.size() + 4);
            wrapped.append("[[").append(elements).append("]]");
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
                return;
            }
            const QJsonValue inner = document.array().first();
            if (!inner.isArray() || inner.toArray().isEmpty()) {
                return;
            }
            if (!runPaths.isEmpty()) {
                checkIntegerLiterals(wrapped, runPaths);
            }
            wrapped.clear();
            taken[size_t(run)] = take(run, inner.toArray(), elements) ? 1 : 0;
        } catch (const std::exception &) {
            // Left untaken: the whole parse names the fault.
        }
    };
    // The rest of the document, with the array emptied, is one more piece beside the runs.
    std::optional<QJsonObject> rest;
    const auto parseRest = [&] {
        try {
            QByteArray restText;
            restText.reserve(text.size() - (close - *open) + 1);
            restText.append(text.first(*open + 1)).append(text.sliced(close));
            rest = parseObject(restText, integerPaths);
        } catch (const std::exception &) {
            // Left empty: the whole parse names the fault.
        }
    };
    Parallel::forEach(count + 1, Parallel::threadsFor(count, 1), [&](qsizetype piece) {
        if (piece == 0) {
            parseRest();
        } else {
            runOne(piece - 1);
        }
    });
    if (std::find(taken.begin(), taken.end(), 0) != taken.end()) {
        return std::nullopt;
    }
    return rest;
}

std::optional<char> shortEscape(char letter)
{
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        return letter;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return std::nullopt;
    }
}

QList<KeyPath> prefixed(const KeyPath &prefix, const QList<KeyPath> &paths)
{
    QList<KeyPath> result;
    result.reserve(paths.size());
    for (const KeyPath &path : paths) {
        result.append(prefix + path);
    }
    return result;
}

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
