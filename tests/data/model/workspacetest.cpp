/*
 * Checks how Workspace decodes, validates and encodes itself. outcome() decodes JSON with a fixed
 * kNow and reduces the result to one string: the compact re-encoded JSON, a DataIssue message, or
 * a marker for a DecodingError. A row can therefore expect any of the three. canonical() puts
 * expected JSON through the same compact QJsonDocument form, so key order in the source text does
 * not matter. Decoding rows cover migration from version 1, the listID fallbacks and refused
 * shapes. Validation rows fix which rule's message validate() reports first, including on lists
 * long enough to be split. Round-trip tests require encode and toJson to decode back to an equal
 * workspace, and encode must refuse NaN and infinity.
 */
#include "data/model/workspace.h"
#include "builders.h"
#include "data/core/decodingerror.h"
#include "data/core/encodingerror.h"
#include "data/core/uuidtext.h"
#include "data/model/dataissue.h"
#include "taskbuilder.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;
using Builders::parseObject;

namespace {
// The defaults for created time, updated time and order in the test below are compared against
// this instant.
const Instant kNow = Instant::fromSecondsSinceReference(800000000.25);
// This cannot be valid JSON, so it is never mistaken for a re-encoded document.
const QString kDecodingFailure = QStringLiteral("<decoding failure>");

// Decodes and reports the outcome as text: the re-encoded document, a DataIssue message or a
// decoding failure marker.
QString outcome(const QByteArray &json)
{
    // Any exception other than DataIssue or DecodingError is not caught here and fails the test.
    try {
        const Workspace workspace = Workspace::decode(parseObject(json), kNow);
        return QString::fromUtf8(QJsonDocument(workspace.encode()).toJson(QJsonDocument::Compact));
    } catch (const DataIssue &issue) {
        return issue.message();
    } catch (const DecodingError &) {
        return kDecodingFailure;
    }
}

QString canonical(const QByteArray &json)
{
    // Compact output of a QJsonObject lists keys in sorted order, which is why expected documents
    // are passed through here.
    return QString::fromUtf8(QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact));
}

// An empty string stands for a valid workspace, which matches the message column of the validation
// rows.
QString validationMessage(const Workspace &workspace)
{
    try {
        workspace.validate();
        return {};
    } catch (const DataIssue &issue) {
        return issue.message();
    }
}

// The sub-task gets no folder, so a parent with no folder matches it.
TaskItem subtask(const QString &id, const QString &parent)
{
    TaskItem task = makeTask(id);
    task.parentID = parent;
    return task;
}
} // namespace

class WorkspaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodingMigratesVersionOneAndRefusesWrongShapes_data();
    void decodingMigratesVersionOneAndRefusesWrongShapes();
    void missingTaskFieldsReadAsDefaultsWithFreshDistinctIds();
    void validationNamesTheFirstBrokenRule_data();
    void validationNamesTheFirstBrokenRule();
    void exactRoundTrip();
    void encodeRefusesNonFiniteNumbers();
};

void WorkspaceTest::decodingMigratesVersionOneAndRefusesWrongShapes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // a JSON document, a message or the decoding-failure marker

    // The task's members as written in the input, while written below lists the same members in
    // the sorted order they re-encode to.
    const QByteArray task = R"("createdAt":1,"updatedAt":2,"order":3,"notes":"","priority":0,"allDay":true)";
    const QByteArray written = R"("allDay":true,"createdAt":1,"notes":"","order":3,"priority":0,"updatedAt":2)";

    QTest::newRow("empty v2") << QByteArray(R"({"version":2,"folders":[],"tasks":[]})") << canonical(R"({"version":2,"folders":[],"tasks":[]})");
    // Unknown top-level keys are dropped rather than refused, and do not appear in the re-encoded
    // document.
    QTest::newRow("unknown keys ignored") << QByteArray(R"({"version":2,"folders":[],"tasks":[],"extra":{"a":1}})")
                                          << canonical(R"({"version":2,"folders":[],"tasks":[]})");
    // folderID is null, so listID W is used and is written back out as folderID.
    QTest::newRow("null folderID falls back to listID")
        << QByteArray(R"({"version":2,"folders":[{"id":"W","name":"工作","color":"blue"}],"tasks":[{"id":"t","title":"a","folderID":null,"listID":"W",)" + task
                      + "}]}")
        << canonical(R"({"version":2,"folders":[{"id":"W","name":"工作","color":"blue"}],"tasks":[{"id":"t","title":"a","folderID":"W",)" + written + "}]}");
    // When both are set, folderID A is kept and listID B disappears from the output.
    QTest::newRow("folderID wins over listID")
        << QByteArray(
               R"({"version":2,"folders":[{"id":"A","name":"a","color":"blue"},{"id":"B","name":"b","color":"red"}],"tasks":[{"id":"t","title":"a","folderID":"A","listID":"B",)"
               + task + "}]}")
        << canonical(
               R"({"version":2,"folders":[{"id":"A","name":"a","color":"blue"},{"id":"B","name":"b","color":"red"}],"tasks":[{"id":"t","title":"a","folderID":"A",)"
               + written + "}]}");
    // The inbox listID maps to having no folder, so no folderID key is written.
    QTest::newRow("listID inbox means no folder") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","listID":"inbox",)" + task + "}]}")
                                                  << canonical(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a",)" + written + "}]}");
    // Null optional keys are read as unset and left out of the encoding rather than written as
    // null.
    QTest::newRow("optional keys null are absent") << QByteArray(
        R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","parentID":null,"start":null,"end":null,"completedAt":null,"deletedAt":null,)" + task
        + "}]}") << canonical(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a",)" + written + "}]}");
    // Migration drops the inbox list and the archived flag, turns W into a folder, gives t1
    // folderID W and t2 no folder, and writes version 2.
    QTest::newRow("v1 migrates lists to folders")
        << QByteArray(R"({"version":1,"lists":[{"id":"inbox","name":"收件箱","color":"blue"},{"id":"W","name":"旧","color":"teal","archived":true}],)"
                      R"("tasks":[{"id":"t1","title":"a","listID":"W",)"
                      + task + R"(},{"id":"t2","title":"b","listID":"inbox",)" + task + "}]}")
        << canonical(R"({"version":2,"folders":[{"id":"W","name":"旧","color":"teal"}],"tasks":[{"id":"t1","title":"a","folderID":"W",)" + written
                     + R"(},{"id":"t2","title":"b",)" + written + "}]}");
    // Version-1 lists must contain inbox and have unique ids. An empty list breaks this with the
    // same message as the rows below.
    QTest::newRow("v1 empty lists") << QByteArray(R"({"version":1,"lists":[],"tasks":[]})") << QStringLiteral("旧版分类数据不完整或标识重复");
    QTest::newRow("v1 without inbox") << QByteArray(R"({"version":1,"lists":[{"id":"W","name":"w","color":"blue"}],"tasks":[]})")
                                      << QStringLiteral("旧版分类数据不完整或标识重复");
    QTest::newRow("v1 repeated list id") << QByteArray(
        R"({"version":1,"lists":[{"id":"inbox","name":"i","color":"blue"},{"id":"W","name":"w","color":"blue"},{"id":"W","name":"x","color":"blue"}],"tasks":[]})")
                                         << QStringLiteral("旧版分类数据不完整或标识重复");
    // A version-1 file with no lists array fails as a decoding error, not as a DataIssue.
    QTest::newRow("v1 without lists but with folders") << QByteArray(R"({"version":1,"folders":[],"tasks":[]})") << kDecodingFailure;
    // t points at a list that does not exist, which is reported by the task rule once the data is
    // migrated.
    QTest::newRow("v1 task in a missing list") << QByteArray(
        R"({"version":1,"lists":[{"id":"inbox","name":"i","color":"blue"}],"tasks":[{"id":"t","title":"a","listID":"gone",)" + task + "}]}")
                                               << QStringLiteral("任务字段或文件夹关联无效");
    // Integer versions other than 1 and 2 get the version message. Text, fractions and huge
    // numbers fail earlier, as decoding errors.
    QTest::newRow("version 0") << QByteArray(R"({"version":0,"folders":[],"tasks":[]})") << QStringLiteral("备份版本不兼容");
    QTest::newRow("version 3") << QByteArray(R"({"version":3,"folders":[],"tasks":[]})") << QStringLiteral("备份版本不兼容");
    QTest::newRow("version as text") << QByteArray(R"({"version":"2","folders":[],"tasks":[]})") << kDecodingFailure;
    QTest::newRow("version 2.5") << QByteArray(R"({"version":2.5,"folders":[],"tasks":[]})") << kDecodingFailure;
    QTest::newRow("version 1e300") << QByteArray(R"({"version":1e300,"folders":[],"tasks":[]})") << kDecodingFailure;
    QTest::newRow("missing version") << QByteArray(R"({"folders":[],"tasks":[]})") << kDecodingFailure;
    // In version 2, lists does not stand in for folders.
    QTest::newRow("v2 with lists but no folders") << QByteArray(R"({"version":2,"lists":[],"tasks":[]})") << kDecodingFailure;
    QTest::newRow("missing tasks") << QByteArray(R"({"version":2,"folders":[]})") << kDecodingFailure;
    QTest::newRow("tasks not an array") << QByteArray(R"({"version":2,"folders":[],"tasks":{}})") << kDecodingFailure;
    QTest::newRow("task not an object") << QByteArray(R"({"version":2,"folders":[],"tasks":[1]})") << kDecodingFailure;
    // title is required, while a missing id is allowed and filled in (see the next test).
    QTest::newRow("task without title") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"id":"t"}]})") << kDecodingFailure;
    // Wrong value types fail as decoding errors before validation runs.
    QTest::newRow("priority 1.5") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"title":"a","priority":1.5}]})") << kDecodingFailure;
    QTest::newRow("allDay 1") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"title":"a","allDay":1}]})") << kDecodingFailure;
    QTest::newRow("start as text") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"title":"a","start":"2024-01-01"}]})") << kDecodingFailure;
    QTest::newRow("folder name missing") << QByteArray(R"({"version":2,"folders":[{"id":"f","color":"blue"}],"tasks":[]})") << kDecodingFailure;
    // 2^32 decodes as an integer, so it reaches validation and is refused there by the priority
    // range check.
    QTest::newRow("priority beyond 32 bits reaches validation")
        << QByteArray(R"({"version":2,"folders":[],"tasks":[{"title":"a","priority":4294967296}]})") << QStringLiteral("任务字段或文件夹关联无效");
    // A start of 1e300 is accepted and written back unchanged.
    QTest::newRow("huge date is kept for the views to handle")
        << QByteArray(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","start":1e300,)" + task + "}]}")
        << canonical(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","start":1e300,)" + written + "}]}");
}

void WorkspaceTest::decodingMigratesVersionOneAndRefusesWrongShapes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(outcome(json), expected);
}

void WorkspaceTest::missingTaskFieldsReadAsDefaultsWithFreshDistinctIds()
{
    // The only member given is title, so every other field must take its default.
    const Workspace workspace = Workspace::decode(parseObject(R"({"version":2,"folders":[],"tasks":[{"title":"只有标题"}]})"), kNow);
    QCOMPARE(workspace.tasks.size(), 1);
    const TaskItem &task = workspace.tasks.first();
    // The id generated for a task without one is UUID text, written in upper case.
    QVERIFY(UuidText::parse(task.id).has_value());
    QCOMPARE(task.id, task.id.toUpper());
    QCOMPARE(task.title, QStringLiteral("只有标题"));
    QCOMPARE(task.notes, QString());
    QVERIFY(!task.folderID && !task.parentID && !task.start && !task.end && !task.completedAt && !task.deletedAt);
    QCOMPARE(task.priority, 0);
    QVERIFY(task.allDay);
    // Both timestamps default to kNow, and order defaults to kNow counted in seconds since 1970.
    QVERIFY(task.createdAt == kNow);
    QVERIFY(task.updatedAt == kNow);
    QCOMPARE(task.order, kNow.secondsSince1970());

    // Two readings of an id-less task must not collide.
    const Workspace two = Workspace::decode(parseObject(R"({"version":2,"folders":[],"tasks":[{"title":"a"},{"title":"b"}]})"), kNow);
    // Each task without an id gets its own fresh id, so two such tasks can never share one.
    QVERIFY(two.tasks.at(0).id != two.tasks.at(1).id);
}

void WorkspaceTest::validationNamesTheFirstBrokenRule_data()
{
    QTest::addColumn<Workspace>("workspace");
    QTest::addColumn<QString>("message"); // empty: valid

    const QString tooMany = QStringLiteral("备份内容超过支持数量");
    const QString folderBroken = QStringLiteral("文件夹名称为空或标识重复");
    const QString taskBroken = QStringLiteral("任务字段或文件夹关联无效");
    const QString endBeforeStart = QStringLiteral("任务结束时间早于开始时间");
    const QString subtaskBroken = QStringLiteral("子任务关联无效");

    // Ids are the decimal indexes, so they are unique within a single call.
    const auto manyFolders = [](qsizetype count) {
        QList<TaskFolder> folders;
        folders.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            folders.append(makeFolder(QString::number(i)));
        }
        return folders;
    };
    const auto manyTasks = [](qsizetype count) {
        QList<TaskItem> tasks;
        tasks.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            tasks.append(makeTask(QString::number(i)));
        }
        return tasks;
    };

    QTest::newRow("empty") << Workspace() << QString();
    Workspace version1;
    version1.version = 1;
    QTest::newRow("version 1") << version1 << QStringLiteral("备份版本不兼容");
    // 10000 folders is still valid and 10001 is refused, so the limit is inclusive. The same holds
    // at 100000 tasks.
    QTest::newRow("10000 folders") << makeWorkspace(manyFolders(10000), {}) << QString();
    QTest::newRow("10001 folders") << makeWorkspace(manyFolders(10001), {}) << tooMany;
    QTest::newRow("100000 tasks") << makeWorkspace({}, manyTasks(100000)) << QString();
    QTest::newRow("100001 tasks") << makeWorkspace({}, manyTasks(100001)) << tooMany;
    QTest::newRow("duplicate folder id") << makeWorkspace({ makeFolder(QStringLiteral("a")), makeFolder(QStringLiteral("a")) }, {}) << folderBroken;
    // Precomposed é and e followed by a combining acute count as the same id, so ids are compared
    // in a canonical Unicode form.
    QTest::newRow("canonically equal folder ids") << makeWorkspace({ makeFolder(QStringLiteral("\u00e9")), makeFolder(QStringLiteral("e\u0301")) }, {})
                                                  << folderBroken;
    // A repeated task id is reported by the id and folder-name rule, not by the task rule.
    QTest::newRow("duplicate task id") << makeWorkspace({}, { makeTask(QStringLiteral("t")), makeTask(QStringLiteral("t")) }) << folderBroken;
    QTest::newRow("empty folder id") << makeWorkspace({ makeFolder(QString()) }, {}) << folderBroken;
    QTest::newRow("space folder name") << makeWorkspace({ makeFolder(QStringLiteral("f"), QStringLiteral(" ")) }, {}) << folderBroken;
    QTest::newRow("line break folder name") << makeWorkspace({ makeFolder(QStringLiteral("f"), QStringLiteral("\n")) }, {}) << folderBroken;
    // An empty task id breaks the task rule, but an id of spaces passes, unlike a blank folder
    // name.
    QTest::newRow("empty task id") << makeWorkspace({}, { makeTask(QString()) }) << taskBroken;
    QTest::newRow("task id of spaces passes") << makeWorkspace({}, { makeTask(QStringLiteral("  ")) }) << QString();
    QTest::newRow("empty title passes") << makeWorkspace({}, { makeTask(QStringLiteral("t"), QString()) }) << QString();

    TaskItem filed = makeTask(QStringLiteral("t"));
    filed.folderID = QStringLiteral("missing");
    QTest::newRow("missing folder") << makeWorkspace({}, { filed }) << taskBroken;
    filed.folderID = QStringLiteral("e\u0301");
    // A folderID is resolved by the same canonical comparison, so e plus a combining acute finds
    // the folder é.
    QTest::newRow("folder found by equivalent id") << makeWorkspace({ makeFolder(QStringLiteral("\u00e9")) }, { filed }) << QString();

    // -1 and 4 fall on either side of the accepted values. 2^32 is refused too, which shows it is
    // not cut down to 32 bits, where it would read 0.
    for (const qint64 priority : { qint64(-1), qint64(4), qint64(4294967296) }) {
        TaskItem task = makeTask(QStringLiteral("t"));
        task.priority = priority;
        QTest::addRow("priority %lld", static_cast<long long>(priority)) << makeWorkspace({}, { task }) << taskBroken;
    }

    TaskItem ranged = makeTask(QStringLiteral("t"));
    ranged.start = Instant::fromSecondsSinceReference(100);
    ranged.end = ranged.start;
    // An end equal to the start passes, while 99.999 against 100 fails.
    QTest::newRow("end equals start") << makeWorkspace({}, { ranged }) << QString();
    ranged.end = Instant::fromSecondsSinceReference(99.999);
    QTest::newRow("end before start") << makeWorkspace({}, { ranged }) << endBeforeStart;
    ranged.start.reset();
    // An end with no start at all gets the end-before-start message.
    QTest::newRow("end without start") << makeWorkspace({}, { ranged }) << endBeforeStart;

    // g's parent c is itself a sub-task, which gives two levels.
    QTest::newRow("sub-task of a sub-task") << makeWorkspace(
        {}, { makeTask(QStringLiteral("p")), subtask(QStringLiteral("c"), QStringLiteral("p")), subtask(QStringLiteral("g"), QStringLiteral("c")) })
                                            << subtaskBroken;
    QTest::newRow("own parent") << makeWorkspace({}, { subtask(QStringLiteral("c"), QStringLiteral("c")) }) << subtaskBroken;
    QTest::newRow("missing parent") << makeWorkspace({}, { subtask(QStringLiteral("c"), QStringLiteral("p")) }) << subtaskBroken;
    TaskItem elsewhere = subtask(QStringLiteral("c"), QStringLiteral("p"));
    elsewhere.folderID = QStringLiteral("f");
    // The sub-task lies in folder f, while its parent p has no folder.
    QTest::newRow("sub-task in another folder") << makeWorkspace({ makeFolder(QStringLiteral("f")) }, { makeTask(QStringLiteral("p")), elsewhere })
                                                << subtaskBroken;
    const TaskItem parentInTrash
        = TaskBuilder(QStringLiteral("p")).trashed(Instant::fromSecondsSinceReference(5)).completed(Instant::fromSecondsSinceReference(4));
    // A trashed, completed parent is still a valid parent, and it may come after its sub-task in
    // the list.
    QTest::newRow("sub-task of a trashed, completed parent")
        << makeWorkspace({}, { subtask(QStringLiteral("c"), QStringLiteral("p")), parentInTrash }) << QString();

    TaskItem seven = makeTask(QStringLiteral("x"));
    seven.priority = 7;
    // The duplicate t is reported even though the priority fault on x comes earlier in the list,
    // so ids are checked before the per-task fields.
    QTest::newRow("duplicate id reported before priority")
        << makeWorkspace({}, { seven, makeTask(QStringLiteral("t")), makeTask(QStringLiteral("t")) }) << folderBroken;
    TaskItem backwards = makeTask(QStringLiteral("b"));
    backwards.end = Instant::fromSecondsSinceReference(1);
    // Among per-task faults, list order decides: b at index 0 is reported before x.
    QTest::newRow("earlier faulty task reported first") << makeWorkspace({}, { backwards, seven }) << endBeforeStart;
    // A long list is checked in pieces on several threads: faults and links across pieces.
    const auto longList = [&manyTasks](const std::function<void(QList<TaskItem> &)> &edit) {
        // 60000 tasks with ids "0" to "59999".
        QList<TaskItem> tasks = manyTasks(60000);
        edit(tasks);
        return makeWorkspace({}, tasks);
    };
    // The lower index decides which fault is reported, whichever piece it lies in. The next row
    // swaps the two faults to prove it.
    QTest::newRow("long list: the earlier of two faults in different pieces") << longList([&](QList<TaskItem> &tasks) {
        tasks[20000].end = Instant::fromSecondsSinceReference(1);
        tasks[50000].priority = 7;
    }) << endBeforeStart;
    QTest::newRow("long list: the earlier of two faults, the other way round") << longList([&](QList<TaskItem> &tasks) {
        tasks[20000].priority = 7;
        tasks[50000].end = Instant::fromSecondsSinceReference(1);
    }) << taskBroken;
    // Task 59999 takes the id "3", far from task 3.
    QTest::newRow("long list: an id repeated far apart") << longList([](QList<TaskItem> &tasks) { tasks[59999].id = tasks[3].id; }) << folderBroken;
    QTest::newRow("long list: ids equal only canonically, far apart") << longList([](QList<TaskItem> &tasks) {
        tasks[2].id = QStringLiteral("\u00e9");
        tasks[45000].id = QStringLiteral("e\u0301");
    }) << folderBroken;
    QTest::newRow("long list: a parent in another piece") << longList([](QList<TaskItem> &tasks) { tasks[40000].parentID = tasks[7].id; })
                                                          << QString();
    // Task 10 finds its parent at index 30000 through an equivalent id, so a parent may lie much
    // later in the list.
    QTest::newRow("long list: a parent found by an equivalent id in another piece") << longList([](QList<TaskItem> &tasks) {
        tasks[30000].id = QStringLiteral("\u00e9");
        tasks[10].parentID = QStringLiteral("e\u0301");
    }) << QString();
    QTest::newRow("long list: a missing parent late in the list") << longList([](QList<TaskItem> &tasks) {
        tasks[59000].parentID = QStringLiteral("missing");
    }) << subtaskBroken;
    // Task 100 becomes a child of task 0, and task 50000 a child of task 100, which gives two
    // levels.
    QTest::newRow("long list: a sub-task of a sub-task in another piece") << longList([](QList<TaskItem> &tasks) {
        tasks[100].parentID = tasks[0].id;
        tasks[50000].parentID = tasks[100].id;
    }) << subtaskBroken;
    // A blank folder name and an empty task id are both present, and the folder rule is reported
    // first.
    QTest::newRow("folder names checked before tasks")
        << makeWorkspace({ makeFolder(QStringLiteral("f"), QStringLiteral("\t")) }, { makeTask(QString()) }) << folderBroken;
}

void WorkspaceTest::validationNamesTheFirstBrokenRule()
{
    QFETCH(Workspace, workspace);
    QFETCH(QString, message);
    QCOMPARE(validationMessage(workspace), message);
}

void WorkspaceTest::exactRoundTrip()
{
    // Every field is set to a value whose exact double would be lost if fewer digits were written.
    TaskItem full = makeTask(QStringLiteral("A1B2"), QStringLiteral("写周报 📝"));
    full.notes = QStringLiteral("第一行\n第二行");
    full.folderID = QStringLiteral("F");
    full.priority = 3;
    full.start = Instant::fromSecondsSinceReference(786297600.000123);
    full.end = Instant::fromSecondsSinceReference(786301200.9999999);
    full.allDay = false;
    // 0.1 + 0.2 is not 0.3 in binary, so the sum must survive exactly.
    full.completedAt = Instant::fromSecondsSinceReference(0.1 + 0.2);
    full.deletedAt = Instant::fromSecondsSinceReference(-12345.678901);
    full.createdAt = Instant::fromSecondsSinceReference(1e-7);
    full.updatedAt = Instant::fromSecondsSinceReference(786297600.5);
    full.order = 1741104000.123456789;
    TaskItem child = makeTask(QStringLiteral("C"));
    child.parentID = full.id;
    child.folderID = full.folderID;
    // nextafter(1.0, 2.0) is the smallest double above 1, which needs 17 significant digits to
    // write.
    child.order = std::nextafter(1.0, 2.0);
    // A folder colour outside any known set is kept verbatim.
    const Workspace original = makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作"), QStringLiteral("not-a-palette-key")) }, { full, child });

    const QByteArray bytes = QJsonDocument(original.encode()).toJson(QJsonDocument::Indented);
    const QJsonObject reread = QJsonDocument::fromJson(bytes).object();
    // The child has no start, so its encoding leaves out the key rather than writing null.
    QVERIFY(!reread.value(QStringLiteral("tasks")).toArray().at(1).toObject().contains(QStringLiteral("start")));
    const Workspace decoded = Workspace::decode(reread, kNow);
    QVERIFY(decoded == original);
    // == already covers the end, and this repeats the check on the raw seconds of the value with
    // the most fractional digits.
    QCOMPARE(decoded.tasks.at(0).end->secondsSinceReference(), full.end->secondsSinceReference());

    // The streamed file form is the same document.
    for (const auto format : { JsonWriter::Format::Indented, JsonWriter::Format::Compact }) {
        QJsonParseError error;
        // toJson writes the file form. It must parse without error and equal what encode() builds.
        const QJsonDocument streamed = QJsonDocument::fromJson(original.toJson(format), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(streamed.object(), original.encode());
        QVERIFY(Workspace::decode(streamed.object(), kNow) == original);
    }
}

void WorkspaceTest::encodeRefusesNonFiniteNumbers()
{
    TaskItem task = makeTask(QStringLiteral("t"));
    // A NaN order makes encode throw EncodingError rather than write a value that JSON cannot
    // hold.
    task.order = std::numeric_limits<double>::quiet_NaN();
    QVERIFY_THROWS_EXCEPTION(EncodingError, makeWorkspace({}, { task }).encode());
    // The order is reset, so in the next checks only the infinite start is at fault.
    task.order = 1;
    task.start = Instant::fromSecondsSinceReference(std::numeric_limits<double>::infinity());
    QVERIFY_THROWS_EXCEPTION(EncodingError, makeWorkspace({}, { task }).encode());
    // toJson must refuse the same value as encode. The cast to void discards the returned bytes.
    QVERIFY_THROWS_EXCEPTION(EncodingError, (void)makeWorkspace({}, { task }).toJson(JsonWriter::Format::Indented));
}

QTEST_GUILESS_MAIN(WorkspaceTest)
#include "workspacetest.moc"
