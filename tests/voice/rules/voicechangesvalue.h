/*
 * Converts changes JSON into VoiceTaskRules::Changes for the plan tests, turning absent or wrongly
 * typed members into unset or default values instead of errors, so changeLines can be fed values
 * that the strict reader would refuse.
 */
#pragma once

#include "voice/rules/voicetaskrules.h"

#include <QJsonDocument>
#include <QJsonObject>

// A changes object of VoiceAnswers::changes() as the value the rules take, read leniently: the
// tests of the strict reader go through VoiceTaskRules::proposals.
inline VoiceTaskRules::Changes changesValue(const QString &json)
{
    // Text that does not parse gives an empty object, so every member then falls back to its unset
    // or default value.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // text and flag keep a member only when it has the right JSON type. Null, missing or other
    // types become nullopt, so "end":null in a timing means no end.
    const auto text = [](const QJsonValue &value) { return value.isString() ? std::optional(value.toString()) : std::nullopt; };
    const auto flag = [](const QJsonValue &value) { return value.isBool() ? std::optional(value.toBool()) : std::nullopt; };
    VoiceTaskRules::Changes changes;
    changes.title = text(object.value(QStringLiteral("title")));
    // notesMode uses toString, so a missing mode is the empty string rather than nullopt.
    changes.notesMode = object.value(QStringLiteral("notesMode")).toString();
    changes.notes = text(object.value(QStringLiteral("notes")));
    if (object.value(QStringLiteral("priority")).isDouble()) {
        // toInteger returns 0 for a number that is not whole, so a priority of 1.5 reads as 0
        // here.
        changes.priority = object.value(QStringLiteral("priority")).toInteger();
    }
    // A missing changeFolder reads as false. Folder is read separately, so changeFolder true with
    // no folder means moving the task out of any folder.
    changes.changeFolder = object.value(QStringLiteral("changeFolder")).toBool();
    changes.folder = text(object.value(QStringLiteral("folder")));
    // Timing is set only when the member is an object. Inside it, a missing mode becomes empty and
    // a missing allDay false.
    if (object.value(QStringLiteral("timing")).isObject()) {
        const QJsonObject timing = object.value(QStringLiteral("timing")).toObject();
        changes.timing = VoiceTaskRules::TimingChange { timing.value(QStringLiteral("mode")).toString(), text(timing.value(QStringLiteral("start"))),
                                                        text(timing.value(QStringLiteral("end"))), timing.value(QStringLiteral("allDay")).toBool() };
    }
    // Completed has three states: true marks the task done, false reopens it, and absent leaves
    // completion unchanged.
    changes.completed = flag(object.value(QStringLiteral("completed")));
    return changes;
}
