/*
 * Streams JSON text into m_out while a stack of per-container flags decides the punctuation.
 * beforeValue() writes the comma and line break that come before each element, except right after
 * a key. The begin and end calls push and pop that stack. Indented output uses four spaces for
 * each open container and ends with a line break on take(); compact output has no white space.
 * Callers must pair every begin with its end and follow each key with exactly one value.
 */
#include "jsonwriter.h"

#include "encodingerror.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
void appendEscaped(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.append(hex[byte >> 4]);
                out.append(hex[byte & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}
} // namespace

JsonWriter::JsonWriter(Format format)
    : m_format(format)
{
}

void JsonWriter::newline()
{
    if (m_format == Format::Compact) {
        return;
    }
    m_out.append('\n');
    // The indent follows the current stack size, so a closing bracket, written after its pop,
    // lines up with its parent's elements: an element inside two open containers gets eight
    // spaces.
    m_out.append(QByteArray(4 * m_hasElement.size(), ' '));
}

void JsonWriter::beforeValue()
{
    // A value right after a key stays on the key's line and takes no comma, because the key's own
    // call already wrote them.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // At top level there is no open container, so nothing is written before the value.
    if (!m_hasElement.isEmpty()) {
        if (m_hasElement.last()) {
            m_out.append(',');
        }
        m_hasElement.last() = true;
        newline();
    }
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    m_hasElement.append(false);
}

void JsonWriter::endObject()
{
    // An empty container closes on the same line as it opened: {} or [].
    const bool hadElements = m_hasElement.takeLast();
    if (hadElements) {
        newline();
    }
    m_out.append('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
    m_hasElement.append(false);
}

void JsonWriter::endArray()
{
    const bool hadElements = m_hasElement.takeLast();
    if (hadElements) {
        newline();
    }
    m_out.append(']');
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    appendEscaped(m_out, name);
    m_out.append(m_format == Format::Indented ? ": " : ":");
    m_afterKey = true;
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    appendEscaped(m_out, text);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    m_out.append(flag ? "true" : "false");
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    m_out.append(QByteArray::number(number));
}

void JsonWriter::value(double number, QStringView keyForError)
{
    if (!std::isfinite(number)) {
        throw EncodingError(keyForError.toString());
    }
    beforeValue();
    // Shortest text that reads back as the same double, as Qt writes it.
    m_out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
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
        m_out.append("null");
        break;
    case QJsonValue::Bool:
        value(json.toBool());
        break;
    case QJsonValue::Double: {
        // Integral numbers in qint64 range are written as integers (2.0 as 2) and the rest go
        // through the finite-double path, using the same two-default test as reading.
        const qint64 a = json.toInteger(0);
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
        // The keys are sorted with QString's operator<, which orders by UTF-16 code unit.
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
    if (m_format == Format::Indented) {
        m_out.append('\n');
    }
    // m_out is left empty for the next document; the nesting stack and m_afterKey are not reset,
    // so take() belongs after the outermost end call.
    return std::exchange(m_out, {});
}
