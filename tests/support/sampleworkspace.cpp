#include "sampleworkspace.h"

#include "builders.h"
#include "storefixture.h"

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
    const auto task = [](const QString &id, const QString &title, const std::optional<QString> &folder, double order) {
        TaskItem item = Builders::makeTask(id, title);
        item.folderID = folder;
        item.createdAt = created();
        item.updatedAt = created();
        item.order = order;
        return item;
    };
    const QString f1 = QStringLiteral("F1");
    TaskItem s1 = task(QStringLiteral("S1"), QStringLiteral("打开的子任务"), f1, 1);
    TaskItem s2 = task(QStringLiteral("S2"), QStringLiteral("完成的子任务"), f1, 2);
    TaskItem s3 = task(QStringLiteral("S3"), QStringLiteral("删除的子任务"), f1, 3);
    for (TaskItem *sub : { &s1, &s2, &s3 }) {
        sub->parentID = QStringLiteral("P");
    }
    s2.completedAt = earlier();
    s3.deletedAt = earlier();
    return Builders::makeWorkspace({ Builders::makeFolder(f1, QStringLiteral("工作")), Builders::makeFolder(QStringLiteral("F2"), QStringLiteral("生活")) },
                                   { task(QStringLiteral("P"), QStringLiteral("项目"), f1, 10), s1, s2, s3,
                                     task(QStringLiteral("L"), QStringLiteral("买菜"), QStringLiteral("F2"), 20),
                                     task(QStringLiteral("N"), QStringLiteral("读书"), std::nullopt, 30) });
}

Store &open(StoreFixture &fixture, const Workspace &workspace)
{
    fixture.writeFile(QStringLiteral("workspace.json"), workspace.toJson(JsonWriter::Format::Indented));
    return fixture.open();
}

Store &openReadOnly(StoreFixture &fixture)
{
    fixture.writeFile(QStringLiteral("workspace.json"), "not json");
    return fixture.open();
}

} // namespace SampleWorkspace
