/*
 * JsonWriter builds JSON text straight into a byte buffer kept larger than what is written: m_size
 * is the used length and the rest is spare room, trimmed off by take(). Every value goes through
 * beforeValue(), which reads a stack with one "has an element" flag per open object or array, plus
 * m_afterKey, to decide whether a comma and line break come first. beginObject() and beginArray()
 * push a flag and the end calls pop it; key() sets m_afterKey so that its value gets no separator.
 * fragment() starts with a stack of a given depth, so its output can be spliced into an enclosing
 * document written at that depth.
 */
#include "data/core/jsonwriter.h"

#include "data/core/encodingerror.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
// Callers pass only c >= 0x80, since ASCII is handled before; e.g. U+00E9 gives 0xC0|3 = 0xC3,
// then 0x80|0x29 = 0xA9.
char *putUtf8(char *p, char32_t c)
{
    if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *p++ = char(0x80 | (c & 0x3F));
    return p;
}
} // namespace

char *JsonWriter::reserve(qsizetype extra)
{
    if (m_size + extra > m_buffer.size()) {
        // Growing to at least double the size keeps repeated appends cheap; the pointer returned
        // is valid only until the next reserve().
        m_buffer.resize(std::max(m_buffer.size() * 2, m_size + extra + 256));
    }
    return m_buffer.data() + m_size;
}

void JsonWriter::append(const char *text, qsizetype length)
{
    // The pointer is taken after reserve(), because reserve() may move the buffer.
    std::memcpy(reserve(length), text, size_t(length));
    m_size += length;
}

// UTF-16 straight to escaped UTF-8.
void JsonWriter::appendEscaped(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype n = text.size();
    // Worst case: six bytes per code unit (\u00XX), plus the quotes.
    char *const start = reserve(6 * n + 2);
    char *p = start;
    *p++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        // Printable ASCII is copied as it is, with only the quote and the backslash escaped.
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x80) {
            if (c == u'"' || c == u'\\') {
                *p++ = '\\';
            }
            *p++ = char(c);
            continue;
        }
        if (c < 0x20) {
            *p++ = '\\';
            switch (c) {
            case u'\b':
                *p++ = 'b';
                break;
            case u'\f':
                *p++ = 'f';
                break;
            case u'\n':
                *p++ = 'n';
                break;
            case u'\r':
                *p++ = 'r';
                break;
            case u'\t':
                *p++ = 't';
                break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 0xF];
            }
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A valid pair becomes one code point of four UTF-8 bytes, and the low unit is
            // consumed here.
            p = putUtf8(p, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form. Qt's reader accepts it as an escape, so it is
            // written back as one: replacing it would make two ids equal, or change a title,
            // between one launch and the next.
            *p++ = '\\';
            *p++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4) {
                *p++ = hex[(c >> shift) & 0xF];
            }
        } else {
            // What is left is a non-surrogate unit from 0x80 to 0xFFFF, two or three bytes.
            p = putUtf8(p, c);
        }
    }
    *p++ = '"';
    // The room was reserved once, before the loop, so start stays valid and p - start is the count
    // written.
    m_size += p - start;
}

void JsonWriter::appendNumber(qint64 number)
{
    // 24 bytes hold any qint64, whose longest form is 20 characters with its sign.
    char *p = reserve(24);
    m_size += std::to_chars(p, p + 24, number).ptr - p;
}

void JsonWriter::appendNumber(double number)
{
    // Shortest text that reads back as the same double.
    char *p = reserve(32);
    m_size += std::to_chars(p, p + 32, number).ptr - p;
}

JsonWriter::JsonWriter(Format format, qsizetype capacityHint)
    : m_format(format)
{
    if (capacityHint > 0) {
        m_buffer.resize(capacityHint);
    }
}

JsonWriter::JsonWriter(Format format, QByteArray buffer)
    : m_format(format)
    , m_buffer(std::move(buffer))
{
    // Counting the whole allocation as room lets reserve() fill the caller's buffer before it
    // grows it.
    m_buffer.resize(m_buffer.capacity());
}

JsonWriter JsonWriter::fragment(Format format, int depth)
{
    JsonWriter writer(format);
    // Each enclosing level counts as already holding an element, so values after the first get a
    // comma, and indentation matches the depth.
    writer.m_hasElement = QList<bool>(depth, true);
    writer.m_afterKey = true; // no separator before the fragment's own value
    writer.m_fragmentDepth = depth;
    return writer;
}

void JsonWriter::rawValue(QByteArrayView json)
{
    // The bytes are appended unchecked; the caller must pass one complete JSON value.
    beforeValue();
    append(json.data(), json.size());
}

void JsonWriter::newline()
{
    if (m_format == Format::Compact) {
        return;
    }
    // Four spaces for each open object or array.
    const qsizetype indent = 4 * m_hasElement.size();
    char *p = reserve(indent + 1);
    *p = '\n';
    std::memset(p + 1, ' ', size_t(indent));
    m_size += indent + 1;
}

void JsonWriter::beforeValue()
{
    // A value right after its key takes no separator, and only that one value.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // At top level there is no container, so nothing comes before the value.
    if (!m_hasElement.isEmpty()) {
        if (m_hasElement.last()) {
            append(',');
        }
        m_hasElement.last() = true;
        newline();
    }
}

void JsonWriter::beginObject()
{
    beforeValue();
    append('{');
    m_hasElement.append(false);
}

void JsonWriter::endObject()
{
    const bool hadElements = m_hasElement.takeLast();
    // An empty container stays "{}" or "[]", with no line break inside.
    if (hadElements) {
        newline();
    }
    append('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    append('[');
    m_hasElement.append(false);
}

void JsonWriter::endArray()
{
    const bool hadElements = m_hasElement.takeLast();
    if (hadElements) {
        newline();
    }
    append(']');
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    appendEscaped(name);
    if (m_format == Format::Indented) {
        append(": ", 2);
    } else {
        append(':');
    }
    m_afterKey = true;
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    appendEscaped(text);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    if (flag) {
        append("true", 4);
    } else {
        append("false", 5);
    }
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    appendNumber(number);
}

void JsonWriter::value(double number, QStringView keyForError)
{
    // The check comes before beforeValue(), so a refused number leaves the text and separator
    // state untouched.
    if (!std::isfinite(number)) {
        throw EncodingError(keyForError.toString());
    }
    beforeValue();
    appendNumber(number);
}

void JsonWriter::value(Instant instant, QStringView keyForError)
{
    value(instant.secondsSinceReference(), keyForError);
}

void JsonWriter::jsonValue(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        beforeValue();
        append("null", 4);
        break;
    case QJsonValue::Bool:
        value(json.toBool());
        break;
    case QJsonValue::Double: {
        const qint64 a = json.toInteger(0);
        // toInteger() returns its default for a value that is not a whole qint64, so two defaults
        // agree only for a whole number: 3.0 gives 3 both times and is written as 3, while 2.5
        // gives 0 and 1 and is written as a double.
        if (a == json.toInteger(1)) {
            value(a);
        } else {
            value(json.toDouble(), u"number");
        }
        break;
    }
    case QJsonValue::String:
        value(QStringView(json.toString()));
        break;
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue &element : json.toArray()) {
            jsonValue(element);
        }
        endArray();
        break;
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        QStringList keys = object.keys();
        // Sorting the keys makes equal objects give the same text.
        std::sort(keys.begin(), keys.end());
        beginObject();
        for (const QString &name : std::as_const(keys)) {
            key(name);
            jsonValue(object.value(name));
        }
        endObject();
        break;
    }
    }
}

QByteArray JsonWriter::take()
{
    if (m_format == Format::Indented && m_hasElement.isEmpty()) {
        append('\n'); // a whole document ends with a line break; a fragment does not
    }
    // Dropping the spare room and swapping in an empty buffer leaves the writer ready to be used
    // again.
    m_buffer.truncate(m_size);
    m_size = 0;
    return std::exchange(m_buffer, {});
}

QByteArray JsonWriter::takeFragment()
{
    Q_ASSERT(m_fragmentDepth >= 0 && m_hasElement.size() == m_fragmentDepth);
    // Only the written bytes are copied, so the buffer keeps its allocation for the next fragment,
    // which also starts without a separator.
    QByteArray exact(m_buffer.constData(), m_size);
    m_size = 0;
    m_afterKey = true;
    return exact;
}
