#pragma once

#include "data/core/instant.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QStringView>

// Writes JSON text straight into a byte buffer. Building a QJsonObject per task and then
// serialising it costs several times the parse of the same bytes; the files are written
// often (every edit), so they are streamed instead. Keys are written in the order given:
// callers that promise sorted keys give them sorted.
class JsonWriter
{
public:
    enum class Format { Indented, Compact };

    // `capacityHint`: the expected size in bytes (e.g. the previous file's), saving regrowth.
    explicit JsonWriter(Format format, qsizetype capacityHint = 0);
    // Writes into `buffer`'s storage (a previous take()'s result), sparing fresh pages.
    JsonWriter(Format format, QByteArray buffer);
    // For one value that will be spliced into another document with rawValue() at `depth`
    // open containers, indented to sit there.
    [[nodiscard]] static JsonWriter fragment(Format format, int depth);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QStringView name);

    void value(QStringView text);
    void value(bool flag);
    void value(qint64 number);
    // Throws EncodingError (naming `key`) for NaN and infinities, which JSON cannot hold.
    void value(double number, QStringView keyForError);
    void value(Instant instant, QStringView keyForError);
    // Any parsed value, objects with their keys in sorted order.
    void jsonValue(const QJsonValue &json);
    // A value already encoded by a fragment() writer at this depth.
    void rawValue(QByteArrayView json);

    [[nodiscard]] QByteArray take();
    // For a fragment() writer encoding many values in turn: the value written since the last
    // call, in a buffer of exactly its size, and the writer ready for the next value in the
    // same storage. Caches keep one fragment per task; take()'s spare capacity would
    // multiply their memory many times over.
    [[nodiscard]] QByteArray takeFragment();
    [[nodiscard]] Format format() const { return m_format; }
    // Open containers around the next value.
    [[nodiscard]] int depth() const { return int(m_hasElement.size()); }

private:
    void beforeValue();
    void newline();
    // Room for `extra` more bytes; returns where they go. Writes through raw pointers:
    // per-character appends dominated the cost of saving.
    char *reserve(qsizetype extra);
    void append(const char *text, qsizetype length);
    void append(char c) { *reserve(1) = c, ++m_size; }
    void appendEscaped(QStringView text);
    void appendNumber(qint64 number);
    void appendNumber(double number);

    Format m_format;
    // Grown with resize() (Qt leaves new bytes uninitialised) and truncated by take(), so the
    // result needs no final copy.
    QByteArray m_buffer;
    qsizetype m_size = 0;
    // One entry per open container: whether it already holds an element.
    QList<bool> m_hasElement;
    bool m_afterKey = false;
    int m_fragmentDepth = -1; // the depth fragment() was made for; -1 for a document
};
