/*
 * Builds the fixed workspace the voice tests share. Each task starts from Builders::makeTask, gets
 * its folder and parent, and is stamped with one shared creation instant. make() then sets
 * schedules, completion or trash on some of them and wraps two folders and nine tasks in one
 * workspace. created() and now() are the fixed instants the tests compare against.
 */
#include "voiceworkspace.h"

#include "builders.h"
#include "dates.h"

namespace VoiceWorkspace {

Instant created()
{
    return Dates::iso(QStringLiteral("2026-12-01T09:00:00+08:00"));
}

Instant now()
{
    return Dates::iso(QStringLiteral("2026-12-16T10:00:00+08:00"));
}

namespace {
// A null folder or parent leaves the value makeTask gave in place.
TaskItem task(const char *id, const char *title, const char *folder, const char *parent = nullptr)
{
    TaskItem item = Builders::makeTask(QString::fromUtf8(id), QString::fromUtf8(title));
    if (folder) {
        item.folderID = QString::fromUtf8(folder);
    }
    if (parent) {
        item.parentID = QString::fromUtf8(parent);
    }
    item.createdAt = created();
    item.updatedAt = created();
    // Every task gets the same order, the creation second, so order alone cannot tell these tasks
    // apart.
    item.order = created().secondsSince1970();
    return item;
}
} // namespace

Workspace make()
{
    TaskItem p = task("P", "项目发布", "F-WORK");
    TaskItem s1 = task("S1", "写发布说明", "F-WORK", "P");
    TaskItem s2 = task("S2", "测试安装包", "F-WORK", "P");
    TaskItem s3 = task("S3", "旧的草稿", "F-WORK", "P");
    // S3 is the only one of P's sub-tasks that is trashed.
    s3.deletedAt = Dates::iso(QStringLiteral("2026-12-10T09:00:00+08:00"));
    TaskItem m1 = task("M1", "周会", "F-WORK");
    m1.start = Dates::iso(QStringLiteral("2026-12-17T14:00:00+08:00"));
    m1.end = Dates::iso(QStringLiteral("2026-12-17T15:30:00+08:00"));
    // Setting allDay to false makes M1 a timed range; the other scheduled tasks leave allDay as
    // makeTask set it.
    m1.allDay = false;
    TaskItem m2 = task("M2", "周会", nullptr);
    m2.start = Dates::iso(QStringLiteral("2026-12-18T00:00:00+08:00"));
    TaskItem n = task("N", "周会纪要", nullptr);
    TaskItem r = task("R", "出差", "F-HOME");
    r.start = Dates::iso(QStringLiteral("2026-12-20T00:00:00+08:00"));
    r.end = Dates::iso(QStringLiteral("2026-12-22T00:00:00+08:00"));
    TaskItem c = task("C", "买牛奶", "F-HOME");
    c.start = Dates::iso(QStringLiteral("2026-12-15T00:00:00+08:00"));
    // C is completed on its due day, so it is a finished task that has a schedule.
    c.completedAt = Dates::iso(QStringLiteral("2026-12-15T08:00:00+08:00"));

    return Builders::makeWorkspace({ Builders::makeFolder(QStringLiteral("F-WORK"), QStringLiteral("工作")),
                                     Builders::makeFolder(QStringLiteral("F-HOME"), QStringLiteral("家庭"), QStringLiteral("green")) },
                                   { p, s1, s2, s3, m1, m2, n, r, c });
}

} // namespace VoiceWorkspace
