#pragma once

#include "instant.h"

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

    explicit JsonWriter(Format format);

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

    [[nodiscard]] QByteArray take();

private:
    void beforeValue();
    void newline();

    Format m_format;
    QByteArray m_out;
    // One entry per open container: whether it already holds an element.
    QList<bool> m_hasElement;
    bool m_afterKey = false;
};
