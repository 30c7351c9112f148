/*
 * Checks WorkspaceScan::decode, which takes raw JSON bytes and returns either a workspace or
 * nothing, against the strict path of Json::parseObject followed by Workspace::decode. Whenever
 * the scan returns a workspace, the strict path must accept the same text and give an identical
 * one. compareExactly checks this field by field, down to the bit patterns of doubles and whether
 * strings are null. Data rows fix which texts the scan reads and which it declines. A seeded
 * random test damages a written file one byte at a time and checks the same agreement on whatever
 * the scan still reads. Both paths get the same kNow.
 */
#include "data/model/workspacescan.h"
#include "dates.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>

namespace {

// Both paths get this instant, so fields filled from the current time come out equal.
const Instant kNow = Dates::iso(QStringLiteral("2025-03-04T05:06:07Z"));

// The strict path: what launch gives without the scan. Empty where it throws.
std::optional<Workspace> strict(const QByteArray &text)
{
    // Any std::exception counts as a refusal, so a parse error, a decoding error and a validation
    // failure all give nullopt.
    try {
        return Workspace::decode(Json::parseObject(text, Workspace::integerPaths()), kNow);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Compares raw bytes rather than using ==, so -0.0 differs from 0.0, and two NaNs with identical
// bits count as equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const std::optional<Instant> &a, const std::optional<Instant> &b)
{
    // Both must be empty, or both set with bitwise-equal seconds.
    return a.has_value() == b.has_value() && (!a || sameBits(a->secondsSinceReference(), b->secondsSinceReference()));
}

// Code unit for code unit, null for null: more than TaskItem's own equality asks.
bool sameText(const QString &a, const QString &b)
{
    // A null QString and an empty one are told apart by isNull(), and the text is then compared
    // size × sizeof(QChar) bytes at a time.
    return a.isNull() == b.isNull() && a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// Each field is checked on its own before the final ==, so a failure points to the field that
// differs.
void compareExactly(const Workspace &scanned, const Workspace &expected)
{
    QCOMPARE(scanned.version, expected.version);
    QCOMPARE(scanned.folders.size(), expected.folders.size());
    for (qsizetype i = 0; i < scanned.folders.size(); ++i) {
        QVERIFY(sameText(scanned.folders.at(i).id, expected.folders.at(i).id));
        QVERIFY(sameText(scanned.folders.at(i).name, expected.folders.at(i).name));
        QVERIFY(sameText(scanned.folders.at(i).color, expected.folders.at(i).color));
    }
    QCOMPARE(scanned.tasks.size(), expected.tasks.size());
    for (qsizetype i = 0; i < scanned.tasks.size(); ++i) {
        const TaskItem &a = scanned.tasks.at(i);
        const TaskItem &b = expected.tasks.at(i);
        // The id, title and notes checks print the scanned text when they fail.
        QVERIFY2(sameText(a.id, b.id), qPrintable(a.id));
        QVERIFY2(sameText(a.title, b.title), qPrintable(a.title));
        QVERIFY2(sameText(a.notes, b.notes), qPrintable(a.notes));
        QVERIFY(sameText(a.folderID, b.folderID));
        QVERIFY(sameText(a.parentID, b.parentID));
        QCOMPARE(a.priority, b.priority);
        QVERIFY(sameBits(a.start, b.start));
        QVERIFY(sameBits(a.end, b.end));
        QCOMPARE(a.allDay, b.allDay);
        QVERIFY(sameBits(a.completedAt, b.completedAt));
        QVERIFY(sameBits(a.deletedAt, b.deletedAt));
        QVERIFY(sameBits(a.createdAt.secondsSinceReference(), b.createdAt.secondsSinceReference()));
        QVERIFY(sameBits(a.updatedAt.secondsSinceReference(), b.updatedAt.secondsSinceReference()));
        QVERIFY(sameBits(a.order, b.order));
        // Task equality is checked last as well, in case TaskItem's == covers something the field
        // checks above miss.
        QVERIFY(a == b);
    }
    // Workspace equality covers anything outside the folder and task fields checked above.
    QVERIFY(scanned == expected);
}

// One task object's members inside a version-2 file with one folder.
QByteArray withTask(const QByteArray &members)
{
    // The members are spliced in verbatim, so a row can pass broken member text, duplicate keys or
    // keys in any order.
    return R"({"version": 2, "folders": [{"id": "F", "name": "工作", "color": "blue"}], "tasks": [{)" + members + "}]}";
}

// A workspace with every field in use, as the app writes it.
Workspace written()
{
    // Builds eight tasks, T0 to T7, whose optional fields alternate with the index, plus a
    // sub-task S. Every field appears both set and unset somewhere.
    Workspace workspace;
    workspace.folders = { TaskFolder { QStringLiteral("F1"), QStringLiteral("工作 \"重要\""), QStringLiteral("teal") },
                          TaskFolder { QStringLiteral("F2"), QStringLiteral("Home"), QStringLiteral("red") } };
    // The titles cover multi-byte and right-to-left scripts, combining marks, emoji sequences, and
    // characters that JSON must escape, including control characters, a byte order mark and a
    // zero-width space.
    const QStringList titles { QStringLiteral("写周报"),
                               QStringLiteral("Call Anna at 3pm"),
                               QStringLiteral("预约 dentist 🦷 ✅"),
                               QStringLiteral("👨‍👩‍👧‍👦 家庭聚会"),
                               QStringLiteral("مراجعة التقرير"),
                               QStringLiteral("e\u0301te\u0301"),
                               QStringLiteral("tab\there \\ slash / quote \" bell \u0007 del \u007f"),
                               QStringLiteral("\uFEFF零宽\u200B") };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        TaskItem task;
        task.id = QStringLiteral("T%1").arg(i);
        task.title = titles.at(i);
        // Odd indexes get notes with line breaks and control characters. Even indexes keep a null
        // QString, which sameText distinguishes from an empty one.
        task.notes = i % 2 ? QStringLiteral("第一行\n第二行\r\n\f\b") : QString();
        // i % 3 gives no folder for T0, T3 and T6, F1 for T1, T4 and T7, and F2 for T2 and T5.
        task.folderID = i % 3 ? std::optional<QString>(QStringLiteral("F%1").arg(i % 3)) : std::nullopt;
        task.priority = i % 4;
        // Even indexes are all-day tasks and odd ones are not, so both values are written.
        task.allDay = i % 2 == 0;
        // Starts step by 0.125 s, which is exact in binary, so every digit must survive the round
        // trip.
        task.start = Instant::fromSecondsSinceReference(7.5e8 + 0.125 * double(i));
        // 3600.1 is not exact in binary, so the written digits must read back to the very same
        // double.
        task.end = i % 2 ? std::optional<Instant>(Instant::fromSecondsSinceReference(7.5e8 + 3600.1)) : std::nullopt;
        // T3 is completed at a negative instant, before the reference point.
        task.completedAt = i == 3 ? std::optional<Instant>(Instant::fromSecondsSinceReference(-1.5)) : std::nullopt;
        task.deletedAt = i == 5 ? std::optional<Instant>(Instant::fromSecondsSinceReference(1e9)) : std::nullopt;
        task.createdAt = Instant::fromSecondsSinceReference(0.1 * double(i));
        task.updatedAt = Instant::fromSecondsSinceReference(123456789.987654321);
        // T0 gets a negative order. Multiples of one third give fractions with no short decimal
        // form.
        task.order = i == 0 ? -3.0 : 1.7e9 + 1.0 / 3.0 * double(i);
        workspace.tasks.append(task);
    }
    // S copies T1, so it has notes, an end and folder F1. Because T1 is also in F1, setting the
    // parent to T1 keeps S in its parent's folder.
    TaskItem subtask = workspace.tasks.at(1);
    subtask.id = QStringLiteral("S");
    subtask.parentID = QStringLiteral("T1");
    subtask.folderID = QStringLiteral("F1");
    workspace.tasks.append(subtask);
    return workspace;
}

} // namespace

class WorkspaceScanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scanned column says whether the scan itself reads the text. Rows marked false must make
    // WorkspaceScan::decode return nothing.
    void givesWhatTheStrictPathGives_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("scanned");

        // The same workspace is written in both layouts, so whitespace between tokens never
        // changes the result.
        QTest::addRow("written, indented") << written().toJson(JsonWriter::Format::Indented) << true;
        QTest::addRow("written, compact") << written().toJson(JsonWriter::Format::Compact) << true;
        // Top-level keys may come in any order.
        QTest::addRow("empty lists") << QByteArray(R"({"tasks":[],"version":2,"folders":[]})") << true;
        QTest::addRow("white space of every kind") << QByteArray("\r\n\t {\t\"version\"\r: 2 ,\n\"folders\" : [ ] , \"tasks\" : [ { \"id\" : \"a\" , \"title\" : \"b\" } ] } \n")
                                                   << true;
        // Absent optional fields must get the same defaults the strict path fills in.
        QTest::addRow("defaults") << withTask(R"("id": "a", "title": "b")") << true;
        // Explicit nulls must read the same as absent fields for every optional member.
        QTest::addRow("nulls") << withTask(R"("id": "a", "title": "b", "notes": null, "folderID": null, "parentID": null, "priority": null, "start": null,)"
                                           R"( "end": null, "allDay": null, "completedAt": null, "deletedAt": null, "createdAt": null, "updatedAt": null, "order": null)")
                               << true;
        QTest::addRow("empty strings") << withTask(R"("id": "a", "title": "", "notes": "", "folderID": "F")") << true;
        QTest::addRow("escapes") << withTask("\"id\": \"a\\u0062\", \"title\": \"\\u00e9\\u4E2D\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"notes\": \"x\\u0001y\"") << true;
        // 9007199254740993 is 2^53 + 1, which has no exact double, so both paths must round it the
        // same way. 1.0, 1e2 and -0 are integral numbers in other spellings.
        QTest::addRow("integral numbers") << withTask(R"("id": "a", "title": "b", "start": 1.0, "end": 1e2, "order": -0, "createdAt": 9007199254740993)")
                                          << true;
        QTest::addRow("fractions and exponents")
            << withTask(R"("id": "a", "title": "b", "start": 0.1, "end": 2.5E+3, "completedAt": 2.5e-3, "order": -1234.5678e+2, "updatedAt": 9007199254740993.0)") << true;
        // A number beyond the 64-bit integer range is still read, as a double, for order.
        QTest::addRow("a number past 64 bits") << withTask(R"("id": "a", "title": "b", "order": 123456789012345678901234)") << true;
        // A priority of -0 is read as an integral priority.
        QTest::addRow("priority -0") << withTask(R"("id": "a", "title": "b", "priority": -0)") << true;
        QTest::addRow("all-day false, keys in any order") << withTask(R"("order": 5, "allDay": false, "title": "b", "id": "a")") << true;

        // Left to the strict path, which reads them or refuses them.
        QTest::addRow("negative zero fraction") << withTask(R"("id": "a", "title": "b", "order": -0.0)") << false;
        // Escapes that form surrogates or a NUL are declined by the scan, and so are escaped keys.
        // These texts go to the strict path instead.
        QTest::addRow("surrogate pair escape") << withTask("\"id\": \"a\", \"title\": \"\\ud83e\\uddb7\"") << false;
        QTest::addRow("lone surrogate escape") << withTask("\"id\": \"a\", \"title\": \"\\ud83e\"") << false;
        QTest::addRow("NUL escape") << withTask("\"id\": \"a\", \"title\": \"a\\u0000b\"") << false;
        QTest::addRow("escaped key") << withTask("\"id\": \"a\", \"t\\u0069tle\": \"b\"") << false;
        // Any top-level key the scan does not know, this replica key included, makes it decline.
        QTest::addRow("replica") << QByteArray(R"({"_velmoSync":{},"version":2,"folders":[],"tasks":[]})") << false;
        QTest::addRow("unknown top-level key") << QByteArray(R"({"version":2,"folders":[],"tasks":[],"theme":"dark"})") << false;
        QTest::addRow("unknown task key") << withTask(R"("id": "a", "title": "b", "colour": "red")") << false;
        // Unknown keys inside folders or tasks also make the scan decline, as do the listID and
        // legacy keys below.
        QTest::addRow("unknown folder key") << QByteArray(R"({"version":2,"folders":[{"id":"F","name":"n","color":"c","x":1}],"tasks":[]})") << false;
        QTest::addRow("listID") << withTask(R"("id": "a", "title": "b", "listID": "inbox")") << false;
        QTest::addRow("legacy key") << withTask(R"("id": "a", "title": "b", "repeatRule": "daily")") << false;
        // The scan declines duplicate keys rather than choosing one value itself.
        QTest::addRow("duplicate task key") << withTask(R"("id": "a", "title": "b", "title": "c")") << false;
        QTest::addRow("duplicate top-level key") << QByteArray(R"({"version":2,"version":2,"folders":[],"tasks":[]})") << false;
        QTest::addRow("missing id") << withTask(R"("title": "b")") << false;
        QTest::addRow("missing title") << withTask(R"("id": "a")") << false;
        QTest::addRow("null title") << withTask(R"("id": "a", "title": null)") << false;
        QTest::addRow("title of the wrong type") << withTask(R"("id": "a", "title": 5)") << false;
        // Priority must be written as a plain integer, so 1.0, an out-of-range integer or text
        // makes the scan decline.
        QTest::addRow("priority as a fraction") << withTask(R"("id": "a", "title": "b", "priority": 1.0)") << false;
        QTest::addRow("priority past 64 bits") << withTask(R"("id": "a", "title": "b", "priority": 99999999999999999999)") << false;
        QTest::addRow("priority as text") << withTask(R"("id": "a", "title": "b", "priority": "1")") << false;
        QTest::addRow("order as text") << withTask(R"("id": "a", "title": "b", "order": "1")") << false;
        QTest::addRow("all-day as a number") << withTask(R"("id": "a", "title": "b", "allDay": 1)") << false;
        // JSON grammar faults, such as a leading zero or an overflowing exponent, also make it
        // decline.
        QTest::addRow("leading zero") << withTask(R"("id": "a", "title": "b", "order": 01)") << false;
        QTest::addRow("infinite number") << withTask(R"("id": "a", "title": "b", "order": 1e400)") << false;
        // Malformed UTF-8, overlong forms, encoded surrogates and raw control characters inside
        // strings are all declined.
        QTest::addRow("invalid UTF-8") << withTask("\"id\": \"a\", \"title\": \"\xC3\x28\"") << false;
        QTest::addRow("overlong UTF-8") << withTask("\"id\": \"a\", \"title\": \"\xC0\xAF\"") << false;
        QTest::addRow("encoded surrogate") << withTask("\"id\": \"a\", \"title\": \"\xED\xA0\x80\"") << false;
        QTest::addRow("control character") << withTask("\"id\": \"a\", \"title\": \"a\tb\"") << false;
        // Any version other than an integer 2 is left to the strict path, including version 1,
        // which needs migration.
        QTest::addRow("version 1") << QByteArray(R"({"version":1,"lists":[{"id":"inbox","name":"收件箱","color":"blue"}],"tasks":[]})") << false;
        QTest::addRow("version 3") << QByteArray(R"({"version":3,"folders":[],"tasks":[]})") << false;
        QTest::addRow("version as a fraction") << QByteArray(R"({"version":2.0,"folders":[],"tasks":[]})") << false;
        QTest::addRow("missing folders") << QByteArray(R"({"version":2,"tasks":[]})") << false;
        // After the closing brace, only whitespace may follow, and a byte order mark at the start
        // is also declined.
        QTest::addRow("trailing text") << QByteArray(R"({"version":2,"folders":[],"tasks":[]} x)") << false;
        QTest::addRow("trailing comma") << QByteArray(R"({"version":2,"folders":[],"tasks":[],})") << false;
        QTest::addRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"version\":2,\"folders\":[],\"tasks\":[]}") << false;
        // Dropping the last three bytes cuts the closing brackets off the written file.
        QTest::addRow("cut short") << written().toJson(JsonWriter::Format::Compact).chopped(3) << false;
        QTest::addRow("not an object") << QByteArray("[]") << false;
        QTest::addRow("task not an object") << QByteArray(R"({"version":2,"folders":[],"tasks":[5]})") << false;
        // These texts parse but fail validation. Because decode is called outside any try, it must
        // return nothing here rather than throw.
        QTest::addRow("fails validation") << withTask(R"("id": "a", "title": "b", "folderID": "nowhere")") << false;
        QTest::addRow("end before start") << withTask(R"("id": "a", "title": "b", "allDay": false, "start": 100, "end": 50)") << false;
    }

    void damagedTextsAreReadAlikeOrLeftToTheStrictPath()
    {
        // Single-byte changes of a written file: whatever the scan still reads, the strict path
        // reads too, to the same workspace.
        const QByteArray original = written().toJson(JsonWriter::Format::Compact);
        // The characters that replace or get inserted into the text. Subtracting 1 from sizeof
        // drops only the literal's final terminator.
        static constexpr char kBytes[] = "{}[]\",:-+.eE0123456789 \t\nnultrfa\"/\\u\xC3\xA9\x00\x1F\x7F";
        const QByteArray alphabet(kBytes, sizeof kBytes - 1);
        // A fixed seed makes every run damage the same positions in the same way.
        QRandomGenerator random(20251216);
        int scanned = 0;
        for (int i = 0; i < 3000; ++i) {
            QByteArray text = original;
            // The position lies in [0, size). An insert at that position goes in before the byte
            // there.
            const auto at = qsizetype(random.bounded(int(text.size())));
            // 0 replaces a byte, 1 inserts one and 2 removes one.
            const int kind = random.bounded(3);
            const char c = alphabet.at(random.bounded(int(alphabet.size())));
            if (kind == 0) {
                text[at] = c;
            } else if (kind == 1) {
                text.insert(at, c);
            } else {
                text.remove(at, 1);
            }
            // Text the scan declines is not checked further, since this test only covers what the
            // scan accepts.
            const std::optional<Workspace> result = WorkspaceScan::decode(text, kNow);
            if (result) {
                ++scanned;
                const std::optional<Workspace> expected = strict(text);
                // Prints the damaged text whenever the scan read something that the strict path
                // refused.
                QVERIFY2(expected.has_value(), text.constData());
                compareExactly(*result, *expected);
            }
        }
        // Many changes fall inside texts and numbers and keep the file readable.
        QVERIFY2(scanned > 100, qPrintable(QString::number(scanned)));
    }

    // Each row's scan result must match the row's flag. Any workspace returned must equal, in
    // every bit, the one the strict path gives.
    void givesWhatTheStrictPathGives()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, scanned);
        const std::optional<Workspace> result = WorkspaceScan::decode(text, kNow);
        QCOMPARE(result.has_value(), scanned);
        if (result) {
            const std::optional<Workspace> expected = strict(text);
            QVERIFY(expected.has_value());
            compareExactly(*result, *expected);
        }
    }
};

QTEST_GUILESS_MAIN(WorkspaceScanTest)
#include "workspacescantest.moc"
