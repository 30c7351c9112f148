#include "data/model/taskjsoncache.h"
#include "builders.h"
#include "data/core/encodingerror.h"
#include "data/model/workspace.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using Builders::makeTask;
using Builders::makeWorkspace;

namespace {
using Edit = std::function<void(Workspace &)>;

QByteArray cachedForm(const Workspace &workspace, TaskJsonCache &cache, JsonWriter::Format format)
{
    JsonWriter writer(format);
    writer.beginObject();
    workspace.writeMembers(writer, &cache);
    writer.endObject();
    return writer.take();
}

Workspace sample(int count = 6)
{
    QList<TaskItem> tasks;
    for (int i = 0; i < count; ++i) {
        TaskItem task = makeTask(QStringLiteral("T%1").arg(i), QStringLiteral("任务%1").arg(i));
        task.notes = QStringLiteral("备注 \"%1\"\n").arg(i);
        tasks.append(task);
    }
    return makeWorkspace({}, tasks);
}
} // namespace

Q_DECLARE_METATYPE(Edit)

// The cache must never let a save write what the workspace no longer holds.
class TaskJsonCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesAFreshEncoding_data();
    void matchesAFreshEncoding();
    void preparedAheadMatchesAFreshEncoding_data() { matchesAFreshEncoding_data(); }
    void preparedAheadMatchesAFreshEncoding();
    void preparedOnSeveralThreadsMatchesAFreshEncoding_data() { matchesAFreshEncoding_data(); }
    void preparedOnSeveralThreadsMatchesAFreshEncoding();
    void failedEncodingKeepsTheCacheRight();
};

void TaskJsonCacheTest::matchesAFreshEncoding_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("nothing") << Edit([](Workspace &) {});
    QTest::newRow("one title") << Edit([](Workspace &w) { w.tasks[2].title = QStringLiteral("改"); });
    // Same length, new buffer: only the content tells them apart.
    QTest::newRow("same-size text") << Edit([](Workspace &w) { w.tasks[3].notes[0] = QLatin1Char('X'); });
    QTest::newRow("a number") << Edit([](Workspace &w) { w.tasks[1].order += 0.5; });
    QTest::newRow("a date appears") << Edit([](Workspace &w) { w.tasks[4].start = Instant::fromSecondsSinceReference(7); });
    QTest::newRow("insert at the front") << Edit([](Workspace &w) { w.tasks.prepend(makeTask(QStringLiteral("NEW"))); });
    QTest::newRow("remove from the middle") << Edit([](Workspace &w) { w.tasks.removeAt(2); });
    QTest::newRow("all gone") << Edit([](Workspace &w) { w.tasks.clear(); });
    QTest::newRow("swap two") << Edit([](Workspace &w) { w.tasks.swapItemsAt(0, 5); });
}

void TaskJsonCacheTest::matchesAFreshEncoding()
{
    QFETCH(Edit, edit);
    for (const auto format : { JsonWriter::Format::Indented, JsonWriter::Format::Compact }) {
        TaskJsonCache cache;
        Workspace workspace = sample();
        QCOMPARE(cachedForm(workspace, cache, format), workspace.toJson(format));
        edit(workspace);
        QCOMPARE(cachedForm(workspace, cache, format), workspace.toJson(format));
        // And once more from the updated cache.
        workspace.tasks.append(makeTask(QStringLiteral("LAST")));
        QCOMPARE(cachedForm(workspace, cache, format), workspace.toJson(format));
    }
    // A cache filled in one layout is not reused for the other.
    TaskJsonCache cache;
    const Workspace workspace = sample();
    (void)cachedForm(workspace, cache, JsonWriter::Format::Indented);
    QCOMPARE(cachedForm(workspace, cache, JsonWriter::Format::Compact), workspace.toJson(JsonWriter::Format::Compact));
}

// The store fills the cache in steps after launch; the workspace may change in between.
void TaskJsonCacheTest::preparedAheadMatchesAFreshEncoding()
{
    QFETCH(Edit, edit);
    for (const auto format : { JsonWriter::Format::Indented, JsonWriter::Format::Compact }) {
        TaskJsonCache cache;
        Workspace workspace = sample();
        QCOMPARE(cache.prepare(workspace.tasks, format, 2, 0, 4), 4);
        edit(workspace);
        QCOMPARE(cache.prepare(workspace.tasks, format, 2, 4, 100), workspace.tasks.size());
        QCOMPARE(cachedForm(workspace, cache, format), workspace.toJson(format));
    }
    // Prepared for another depth: not used.
    TaskJsonCache cache;
    const Workspace workspace = sample();
    cache.prepare(workspace.tasks, JsonWriter::Format::Indented, 3, 0, 100);
    QCOMPARE(cachedForm(workspace, cache, JsonWriter::Format::Indented), workspace.toJson(JsonWriter::Format::Indented));
    // A task the file cannot hold is left for the save to report.
    Workspace broken = sample();
    broken.tasks[2].order = qQNaN();
    TaskJsonCache brokenCache;
    QCOMPARE(brokenCache.prepare(broken.tasks, JsonWriter::Format::Indented, 2, 0, 100), broken.tasks.size());
    QVERIFY_THROWS_EXCEPTION(EncodingError, (void)cachedForm(broken, brokenCache, JsonWriter::Format::Indented));
}

// At launch the store prepares every task on several threads while the window is built.
void TaskJsonCacheTest::preparedOnSeveralThreadsMatchesAFreshEncoding()
{
    QFETCH(Edit, edit);
    // Enough tasks for several runs, so the threads share the work.
    for (const auto format : { JsonWriter::Format::Indented, JsonWriter::Format::Compact }) {
        TaskJsonCache cache;
        Workspace workspace = sample(2500);
        cache.prepareAll(workspace.tasks, format, 2, 3);
        // Every run encoded: as much held as a save leaves behind.
        TaskJsonCache saved;
        (void)cachedForm(workspace, saved, format);
        QCOMPARE(cache.heldBytes(), saved.heldBytes());
        edit(workspace);
        QCOMPARE(cachedForm(workspace, cache, format), workspace.toJson(format));
    }
    // Tasks the file cannot hold, in the first and a later run, are left for the save to report.
    Workspace broken = sample(2500);
    broken.tasks[2].order = qQNaN();
    broken.tasks[1700].order = qInf();
    TaskJsonCache brokenCache;
    brokenCache.prepareAll(broken.tasks, JsonWriter::Format::Indented, 2, 3);
    QVERIFY_THROWS_EXCEPTION(EncodingError, (void)cachedForm(broken, brokenCache, JsonWriter::Format::Indented));
    broken.tasks[2].order = 1;
    broken.tasks[1700].order = 2;
    QCOMPARE(cachedForm(broken, brokenCache, JsonWriter::Format::Indented), broken.toJson(JsonWriter::Format::Indented));
}

void TaskJsonCacheTest::failedEncodingKeepsTheCacheRight()
{
    TaskJsonCache cache;
    Workspace workspace = sample();
    (void)cachedForm(workspace, cache, JsonWriter::Format::Indented);
    workspace.tasks[1].title = QStringLiteral("已改");
    workspace.tasks[4].order = qQNaN();
    QVERIFY_THROWS_EXCEPTION(EncodingError, (void)cachedForm(workspace, cache, JsonWriter::Format::Indented));
    workspace.tasks[4].order = 1;
    QCOMPARE(cachedForm(workspace, cache, JsonWriter::Format::Indented), workspace.toJson(JsonWriter::Format::Indented));
}

QTEST_GUILESS_MAIN(TaskJsonCacheTest)
#include "taskjsoncachetest.moc"
