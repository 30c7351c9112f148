#pragma once

#include <QString>
#include <QStringList>

// Answers of the chat model as JSON text, for the voice rule tests. Each object starts from a
// plain valid form; `members` (JSON members without braces, e.g. R"("mode":"deadline")") replace
// or add members.
namespace VoiceAnswers {

// {"title":"买菜","notes":"","priority":0,"folder":null,"mode":"none","start":null,"end":null,"allDay":true}
[[nodiscard]] QString draft(const char *members = "");
// {"title":"周会","date":null,"folder":null,"completed":null}
[[nodiscard]] QString target(const char *members = "");
// Everything kept: {"title":null,"notesMode":"keep","notes":null,"priority":null,"changeFolder":false,
// "folder":null,"timing":null,"completed":null}
[[nodiscard]] QString changes(const char *members = "");

[[nodiscard]] QString create(const QString &draft);
[[nodiscard]] QString update(const QString &target, const QString &changes);
[[nodiscard]] QString remove(const QString &target);

// {"actions":[...]}
[[nodiscard]] QString actions(const QStringList &actions);
// {"tasks":[...]}
[[nodiscard]] QString olderFormat(const QStringList &drafts);

} // namespace VoiceAnswers
