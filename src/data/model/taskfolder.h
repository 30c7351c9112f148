#pragma once

#include <QJsonObject>
#include <QString>

class JsonWriter;

// One folder of the workspace.
struct TaskFolder
{
    QString id;
    QString name;
    QString color; // a colour key; keys outside the palette are kept and drawn blue

    // Texts compare by canonical equivalence.
    friend bool operator==(const TaskFolder &a, const TaskFolder &b);

    [[nodiscard]] static TaskFolder decode(const QJsonObject &object);
    [[nodiscard]] QJsonObject encode() const;
    // The same object, streamed with sorted keys.
    void write(JsonWriter &writer) const;
};
