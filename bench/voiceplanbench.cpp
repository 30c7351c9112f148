// A spoken request of 20 actions (creates, updates and deletes) read from the model's answer and
// planned against a large workspace: the work between the answer arriving and the review showing.
#include "benchdata.h"
#include "data/core/systemclock.h"
#include "voice/rules/voiceplan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// Names the task by title only; date, folder and completed are null.
QJsonObject target(const QString &title)
{
    return QJsonObject { { QStringLiteral("title"), title },
                         { QStringLiteral("date"), QJsonValue() },
                         { QStringLiteral("folder"), QJsonValue() },
                         { QStringLiteral("completed"), QJsonValue() } };
}

// Every field is null or keep and changeFolder is false, so an update built from it changes
// nothing until makeRequest overwrites one key.
QJsonObject keptChanges()
{
    return QJsonObject { { QStringLiteral("title"), QJsonValue() },  { QStringLiteral("notesMode"), QStringLiteral("keep") },
                         { QStringLiteral("notes"), QJsonValue() },  { QStringLiteral("priority"), QJsonValue() },
                         { QStringLiteral("changeFolder"), false },  { QStringLiteral("folder"), QJsonValue() },
                         { QStringLiteral("timing"), QJsonValue() }, { QStringLiteral("completed"), QJsonValue() } };
}

// answer is the JSON text handed to proposals, transcript the joined clauses, and selections maps
// an action's index to the task id chosen for it.
struct Request
{
    QString answer;
    QString transcript;
    VoiceTaskRules::Selections selections;
};

// 6 creates, 8 updates and 6 deletes of top-level tasks without sub-tasks, spread over the list.
Request makeRequest(const Workspace &workspace)
{
    QJsonArray actions;
    QStringList clauses;
    VoiceTaskRules::Selections selections;
    qsizetype picked = 0;
    // By a % 10: 0 to 2 create, 3 to 6 update, 7 to 9 delete, so a = 0, 1, 2, 10, 11, 12 create; 3
    // to 6 and 13 to 16 update; the rest delete.
    for (int a = 0; a < 20; ++a) {
        if (a % 10 < 3) {
            const QString title = QStringLiteral("新的语音任务%1").arg(a);
            actions.append(QJsonObject { { QStringLiteral("kind"), QStringLiteral("create") },
                                         { QStringLiteral("target"), QJsonValue() },
                                         { QStringLiteral("task"),
                                           QJsonObject { { QStringLiteral("title"), title },
                                                         { QStringLiteral("notes"), QStringLiteral("地点在会议室") },
                                                         { QStringLiteral("priority"), 1 },
                                                         { QStringLiteral("folder"), QStringLiteral("文件夹3") },
                                                         { QStringLiteral("mode"), QStringLiteral("deadline") },
                                                         { QStringLiteral("start"), QStringLiteral("2026-12-17T15:00") },
                                                         { QStringLiteral("end"), QJsonValue() },
                                                         { QStringLiteral("allDay"), false } } },
                                         { QStringLiteral("changes"), QJsonValue() } });
            // Creates add no selection and do not advance picked.
            clauses.append(QStringLiteral("新建") + title);
            continue;
        }
        // A task with neither a parent nor sub-tasks (ranks 1 to 7 of each ten).
        const qsizetype index = (picked++ * 487 + 101) % workspace.tasks.size() / 10 * 10 + 1 + (a % 7);
        const TaskItem &task = workspace.tasks.at(index);
        // Keyed by a, the action's position in the array, which creates also occupy.
        selections.insert(a, task.id);
        if (a % 10 < 7) {
            QJsonObject changes = keptChanges();
            // Over the update actions a % 4 runs 3, 0, 1, 2, 1, 2, 3, 0, so each of the four
            // change kinds appears twice.
            switch (a % 4) {
            case 0:
                changes.insert(QStringLiteral("priority"), 3);
                break;
            case 1:
                changes.insert(QStringLiteral("timing"),
                               QJsonObject { { QStringLiteral("mode"), QStringLiteral("shiftDay") },
                                             { QStringLiteral("start"), QStringLiteral("2026-12-20") },
                                             { QStringLiteral("end"), QJsonValue() },
                                             { QStringLiteral("allDay"), true } });
                break;
            case 2:
                changes.insert(QStringLiteral("notesMode"), QStringLiteral("append"));
                changes.insert(QStringLiteral("notes"), QStringLiteral("需要带电脑"));
                break;
            default:
                changes.insert(QStringLiteral("completed"), true);
                break;
            }
            actions.append(QJsonObject { { QStringLiteral("kind"), QStringLiteral("update") },
                                         { QStringLiteral("target"), target(task.title) },
                                         { QStringLiteral("task"), QJsonValue() },
                                         { QStringLiteral("changes"), changes } });
            // The same wording is used for every update kind; only the title differs.
            clauses.append(QStringLiteral("把") + task.title + QStringLiteral("改到20号"));
        } else {
            actions.append(QJsonObject { { QStringLiteral("kind"), QStringLiteral("delete") },
                                         { QStringLiteral("target"), target(task.title) },
                                         { QStringLiteral("task"), QJsonValue() },
                                         { QStringLiteral("changes"), QJsonValue() } });
            clauses.append(QStringLiteral("删除") + task.title);
        }
    }
    const QJsonObject answer { { QStringLiteral("actions"), actions } };
    // The answer is compact JSON, and the clauses are joined with a full-width comma.
    return Request { QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)), clauses.join(QStringLiteral("，")), selections };
}

void BM_ProposalsAndPlan(benchmark::State &state)
{
    const QTimeZone zone("Asia/Shanghai");
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
    const Request request = makeRequest(workspace);
    for (auto _ : state) {
        const QList<VoiceTaskRules::Proposal> proposals
            = VoiceTaskRules::proposals(request.answer, workspace.folders, std::nullopt, zone, request.transcript, SystemClock::instance());
        // The plan is given the selections made while building the request and the clock's current
        // time, read on each iteration.
        const VoiceTaskRules::Plan plan = VoiceTaskRules::plan(proposals, request.selections, workspace, SystemClock::instance().now(), zone);
        benchmark::DoNotOptimize(plan.after.tasks.size());
        // makeRequest builds 6 creates and 14 updates and deletes; any other count stops the run
        // with an error instead of timing a smaller plan.
        if (plan.added.size() != 6 || plan.updated.size() + plan.deleted.size() != 14) {
            state.SkipWithError("the request did not plan as built");
            break;
        }
    }
}

// Times only reading the answer into proposals, without planning.
void BM_Proposals(benchmark::State &state)
{
    const QTimeZone zone("Asia/Shanghai");
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
    const Request request = makeRequest(workspace);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            VoiceTaskRules::proposals(request.answer, workspace.folders, std::nullopt, zone, request.transcript, SystemClock::instance()).size());
    }
}

void BM_Plan(benchmark::State &state)
{
    const QTimeZone zone("Asia/Shanghai");
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
    const Request request = makeRequest(workspace);
    // Proposals are built once outside the loop, so only planning is timed.
    const QList<VoiceTaskRules::Proposal> proposals
        = VoiceTaskRules::proposals(request.answer, workspace.folders, std::nullopt, zone, request.transcript, SystemClock::instance());
    for (auto _ : state) {
        benchmark::DoNotOptimize(VoiceTaskRules::plan(proposals, request.selections, workspace, SystemClock::instance().now(), zone).after.tasks.size());
    }
}

} // namespace

BENCHMARK(BM_ProposalsAndPlan)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proposals)->Arg(10000)->Unit(benchmark::kMillisecond);
// Planning also runs at 1,000 tasks, so it can be compared against 10,000.
BENCHMARK(BM_Plan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
