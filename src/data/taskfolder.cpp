/*
 * Folder equality and the folder's JSON form, an object with the three string keys id, name and
 * color, each required on reading.
 */
#include "taskfolder.h"

#include "json.h"
#include "text.h"

bool operator==(const TaskFolder &a, const TaskFolder &b)
{
    // Each field compares by Text::equivalent rather than QString ==, so fields that are
    // equivalent but not identical still match.
    return Text::equivalent(a.id, b.id) && Text::equivalent(a.name, b.name) && Text::equivalent(a.color, b.color);
}

TaskFolder TaskFolder::decode(const QJsonObject &object)
{
    TaskFolder folder;
    folder.id = Json::requiredString(object, QStringLiteral("id"));
    folder.name = Json::requiredString(object, QStringLiteral("name"));
    folder.color = Json::requiredString(object, QStringLiteral("color"));
    return folder;
}

QJsonObject TaskFolder::encode() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("color"), color},
    };
}
