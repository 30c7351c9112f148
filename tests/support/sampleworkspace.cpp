/*
 * Builds the shared sample workspace and writes it where a StoreFixture opens its store. Its times
 * are fixed offsets before StoreFixture::defaultNow(): every task is created a day earlier, and S2
 * and S3 are completed or trashed an hour earlier.
 */
#include "sampleworkspace.h"

#include "builders.h"
#include "storefixture.h"
#include "taskbuilder.h"

namespace SampleWorkspace {

Instant earlier()
{
    return StoreFixture::defaultNow().addingSeconds(-3600);
}

Instant created()
{
    return StoreFixture::defaultNow().addingSeconds(-86400);
}

Workspace make()
{
    // Every task gets the same creation time and an explicit order: P 10, sub-tasks S1 to S3 1 to
    // 3, L 20, N 30.
    const auto task = [](const QString &id, const QString &title, double order) { return TaskBuilder(id).titled(title).createdAt(created()).ordered(order); };
    const QString f1 = QStringLiteral("F1");
    const QString p = QStringLiteral("P");
    return Builders::makeWorkspace({ Builders::makeFolder(f1, QStringLiteral("工作")), Builders::makeFolder(QStringLiteral("F2"), QStringLiteral("生活")) },
                                   {
                                       task(p, QStringLiteral("项目"), 10).inFolder(f1),
                                       task(QStringLiteral("S1"), QStringLiteral("打开的子任务"), 1).inFolder(f1).subtaskOf(p),
                                       task(QStringLiteral("S2"), QStringLiteral("完成的子任务"), 2).inFolder(f1).subtaskOf(p).completed(earlier()),
                                       task(QStringLiteral("S3"), QStringLiteral("删除的子任务"), 3).inFolder(f1).subtaskOf(p).trashed(earlier()),
                                       task(QStringLiteral("L"), QStringLiteral("买菜"), 20).inFolder(QStringLiteral("F2")),
                                       task(QStringLiteral("N"), QStringLiteral("读书"), 30),
                                   });
}

Store &open(StoreFixture &fixture, const Workspace &workspace)
{
    // The file has to be on disk before open(), which reads it.
    fixture.writeFile(QStringLiteral("workspace.json"), workspace.toJson(JsonWriter::Format::Indented));
    return fixture.open();
}

Store &openReadOnly(StoreFixture &fixture)
{
    // Text that is not JSON makes workspace.json unreadable, which leaves the store read-only.
    fixture.writeFile(QStringLiteral("workspace.json"), "not json");
    return fixture.open();
}

} // namespace SampleWorkspace
