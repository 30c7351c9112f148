/*
 * Builds JSON text shaped like the chat model's replies. draft(), target() and changes() each
 * parse a fixed base object and the caller's extra members, merge the two with the extras winning,
 * and print compact JSON. create(), update(), remove(), actions() and olderFormat() then splice
 * those texts into envelopes by plain string concatenation, without checking that their inputs are
 * valid JSON.
 */
#include "voiceanswers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace VoiceAnswers {

namespace {
QJsonObject parsed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Malformed test input stops the run and prints the offending text, rather than letting it
        // merge as an empty object.
        qFatal("VoiceAnswers: not a JSON object: %s", json.constData());
    }
    return document.object();
}

QString merged(const char *base, const char *members)
{
    QJsonObject object = parsed(QByteArray(base));
    // The members arrive without braces, so they are wrapped here; for example "mode":"deadline"
    // becomes {"mode":"deadline"}.
    const QJsonObject extra = parsed(QByteArray("{") + members + "}");
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // insert() replaces a key already in the base, so "title":"x" overrides the default title,
        // while keys the base lacks are added.
        object.insert(it.key(), it.value());
    }
    // QJsonObject keeps its keys sorted, so the printed member order follows the keys, not the
    // order of the base literal.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

QString draft(const char *members)
{
    return merged(R"({"title":"买菜","notes":"","priority":0,"folder":null,"mode":"none","start":null,"end":null,"allDay":true})", members);
}

QString target(const char *members)
{
    return merged(R"({"title":"周会","date":null,"folder":null,"completed":null})", members);
}

QString changes(const char *members)
{
    return merged(R"({"title":null,"notesMode":"keep","notes":null,"priority":null,"changeFolder":false,"folder":null,"timing":null,"completed":null})",
                  members);
}

QString create(const QString &draft)
{
    return QStringLiteral(R"({"kind":"create","target":null,"task":)") + draft + QStringLiteral(R"(,"changes":null})");
}

QString update(const QString &target, const QString &changes)
{
    return QStringLiteral(R"({"kind":"update","target":)") + target + QStringLiteral(R"(,"task":null,"changes":)") + changes + u'}';
}

QString remove(const QString &target)
{
    return QStringLiteral(R"({"kind":"delete","target":)") + target + QStringLiteral(R"(,"task":null,"changes":null})");
}

QString actions(const QStringList &actions)
{
    return QStringLiteral(R"({"actions":[)") + actions.join(u',') + QStringLiteral("]}");
}

QString olderFormat(const QStringList &drafts)
{
    return QStringLiteral(R"({"tasks":[)") + drafts.join(u',') + QStringLiteral("]}");
}

} // namespace VoiceAnswers
