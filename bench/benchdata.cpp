/*
 * Generates the benchmark workspaces, idles in the event loop between measured steps, and sets the
 * shared options of benchmarks that launch afresh in each repetition.
 */
#include "benchdata.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace BenchData {

Workspace makeWorkspace(int taskCount, Instant now)
{
    Workspace workspace;
    for (int f = 0; f < 20; ++f) {
        workspace.folders.append(TaskFolder { QStringLiteral("F%1").arg(f), QStringLiteral("文件夹%1").arg(f), QStringLiteral("blue") });
    }
    workspace.tasks.reserve(taskCount);
    for (int i = 0; i < taskCount; ++i) {
        TaskItem task;
        // The index is zero-padded to 12 digits, so i = 7 gives an id ending in 000000000007.
        task.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        task.title = QStringLiteral("完成第%1项工作报告并提交给团队").arg(i);
        task.notes = (i % 2) ? QStringLiteral("记得附上数据表和会议纪要，周五之前确认。") : QString();
        // Tasks 9, 19, 29 and so on are sub-tasks of the task before them and share its folder;
        // the parent always exists because i ≥ 9.
        if (i % 10 == 9) {
            const TaskItem &parent = workspace.tasks.at(i - 1);
            task.parentID = parent.id;
            task.folderID = parent.folderID;
        } else if (i % 4) {
            task.folderID = workspace.folders.at(i % 20).id;
        }
        task.priority = i % 4;
        if (i % 3 == 0) {
            // Every third task is scheduled, up to 499 hours after now; every sixth also ends 90
            // minutes after its start.
            task.start = now.addingSeconds(3600.0 * (i % 500) + 0.123456);
            task.allDay = (i % 2) == 0;
            if (i % 6 == 0) {
                task.end = task.start->addingSeconds(5400);
            }
        }
        task.createdAt = now.addingSeconds(-i * 17.25);
        task.updatedAt = now.addingSeconds(-i * 3.5);
        // Later indices have earlier creation times and so smaller orders.
        task.order = task.createdAt.secondsSince1970();
        workspace.tasks.append(task);
    }
    return workspace;
}

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void fiveLaunches(benchmark::internal::Benchmark *benchmark)
{
    benchmark->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", [](const std::vector<double> &values) { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); })
        ->DisplayAggregatesOnly();
}

} // namespace BenchData
