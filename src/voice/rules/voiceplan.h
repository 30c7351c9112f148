#pragma once

#include "data/model/workspace.h"
#include "voice/rules/voicetaskrules.h"

#include <QMap>
#include <QStringList>

namespace VoiceTaskRules {

// A voice operation as two whole workspaces, the form Store::applyVoicePlan takes: apply with
// (after, before, true), take back with (before, after, false).
struct Plan
{
    Workspace before;
    Workspace after;
    QStringList added; // ids in the order of after.tasks
    QStringList updated;
    QStringList deleted; // moved to the trash, cascaded sub-tasks included
};

// The user's choice per proposal position (updates and deletes only): the chosen task's id.
using Selections = QMap<qsizetype, QString>;

// Builds the plan over `workspace`; refuses with the message the user sees, never half a plan.
[[nodiscard]] Plan plan(const QList<Proposal> &proposals, const Selections &selections, const Workspace &workspace, Instant now, const QTimeZone &zone);

// "新增 2 项，修改 1 项", or "没有需要变更的任务".
[[nodiscard]] QString summary(const Plan &plan);

// The review's description of one update, one line per field it changes.
[[nodiscard]] QString changeLines(const Changes &changes, const QTimeZone &zone);

// An answer's date text for display, or the text as written when it is no valid date.
[[nodiscard]] QString formatDate(const QString &text, const TimingChange &timing, const QTimeZone &zone);

} // namespace VoiceTaskRules
