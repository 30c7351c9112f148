#include "data/sync/syncrecordjsoncache.h"
#include "builders.h"
#include "data/sync/localsyncreplica.h"
#include "data/core/uuidtext.h"

#include <QTest>

using Builders::makeTask;
using Builders::makeWorkspace;

namespace {
QByteArray written(const LocalSyncReplica &replica, SyncRecordJsonCache *cache)
{
    JsonWriter writer(JsonWriter::Format::Indented);
    writer.beginObject();
    writer.key(u"_velmoSync");
    replica.write(writer, cache);
    writer.endObject();
    return writer.take();
}
} // namespace

// The replica is rewritten on every edit from cached record encodings; they must match a
// fresh encoding whatever the edit did to the record map.
class SyncRecordJsonCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesAFreshEncodingThroughEdits();
    void copiesRefreshApart();
};

void SyncRecordJsonCacheTest::matchesAFreshEncodingThroughEdits()
{
    const QUuid device = *UuidText::parse(QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
    Workspace workspace = makeWorkspace({}, { makeTask(QStringLiteral("B")), makeTask(QStringLiteral("D")), makeTask(QStringLiteral("F")) });
    LocalSyncReplica replica { device, SyncSnapshot::seed(workspace, device) };
    SyncRecordJsonCache cache;
    QCOMPARE(written(replica, &cache), written(replica, nullptr));

    const QList<std::function<void(Workspace &)>> edits = {
        [](Workspace &w) { w.tasks[1].title = QStringLiteral("改"); },
        [](Workspace &w) { w.tasks.append(makeTask(QStringLiteral("A"))); }, // sorts first among the keys
        [](Workspace &w) { w.tasks.append(makeTask(QStringLiteral("E"))); }, // lands in the middle
        [](Workspace &w) { w.tasks.removeAt(0); }, // a tombstone
        [](Workspace &w) { w.tasks[0].priority = 2; },
    };
    Instant now = Instant::fromSecondsSinceReference(100);
    for (const auto &edit : edits) {
        Workspace next = workspace;
        edit(next);
        now = now.addingSeconds(1);
        replica.snapshot.recordLocalEdits(workspace, next, device, now);
        workspace = next;
        QCOMPARE(written(replica, &cache), written(replica, nullptr));
    }
}

// A remote merge encodes with a copy of the cache on another thread while edits go on with
// the original: refreshing entries in place must touch neither the other's bytes nor records.
void SyncRecordJsonCacheTest::copiesRefreshApart()
{
    const QUuid device = *UuidText::parse(QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
    const Workspace workspace = makeWorkspace({}, { makeTask(QStringLiteral("B")), makeTask(QStringLiteral("D")) });
    const LocalSyncReplica base { device, SyncSnapshot::seed(workspace, device) };
    SyncRecordJsonCache cache;
    written(base, &cache);
    SyncRecordJsonCache copy = cache;

    const auto edited = [&](const QString &title) {
        Workspace next = workspace;
        next.tasks[0].title = title;
        LocalSyncReplica replica = base;
        replica.snapshot.recordLocalEdits(workspace, next, device, Instant::fromSecondsSinceReference(100));
        return replica;
    };
    const LocalSyncReplica mine = edited(QStringLiteral("本机"));
    const LocalSyncReplica theirs = edited(QStringLiteral("合并"));
    QCOMPARE(written(mine, &cache), written(mine, nullptr));
    QCOMPARE(written(theirs, &copy), written(theirs, nullptr));
    QCOMPARE(written(base, &cache), written(base, nullptr));
    QCOMPARE(written(mine, &copy), written(mine, nullptr));
}

QTEST_GUILESS_MAIN(SyncRecordJsonCacheTest)
#include "syncrecordjsoncachetest.moc"
