#pragma once

#include "data/core/json.h"
#include "data/core/jsonwriter.h"

#include <QJsonObject>

// Two destinations for one list of an object's fields, so each type names its keys once:
// a QJsonObject (for values embedded in other documents) or a streaming JsonWriter (files).
struct JsonObjectSink
{
    QJsonObject &object;

    void operator()(QStringView key, const QString &text) { object.insert(key, text); }
    void operator()(QStringView key, bool flag) { object.insert(key, flag); }
    void operator()(QStringView key, qint64 number) { object.insert(key, number); }
    void operator()(QStringView key, double number) { object.insert(key, Json::finiteNumber(number, key.toString())); }
    void operator()(QStringView key, Instant instant) { object.insert(key, Json::instant(instant, key.toString())); }
};

struct JsonWriterSink
{
    JsonWriter &writer;

    void operator()(QStringView key, const QString &text)
    {
        writer.key(key);
        writer.value(QStringView(text));
    }
    void operator()(QStringView key, bool flag)
    {
        writer.key(key);
        writer.value(flag);
    }
    void operator()(QStringView key, qint64 number)
    {
        writer.key(key);
        writer.value(number);
    }
    void operator()(QStringView key, double number)
    {
        writer.key(key);
        writer.value(number, key);
    }
    void operator()(QStringView key, Instant instant)
    {
        writer.key(key);
        writer.value(instant, key);
    }
};
