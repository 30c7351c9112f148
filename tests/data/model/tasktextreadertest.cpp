/*
 * Holds TaskTextReader to the same results as the general path, which parses through
 * Json::parseObject and then decodes with Workspace::decodeTasks. parsed() wraps bare array
 * elements into a document and runs that path, with any exception counted as refusal. difference()
 * compares two task lists field by field, with texts exact and numbers bit for bit. written()
 * produces element text as the JsonWriter lays it out. The tests require the reader to agree
 * exactly on accepted input and to return nothing for input it is not meant to take. They also
 * require it to read back random written tasks and, on randomly damaged text, never to accept what
 * the parser refuses.
 */
#include "data/model/tasktextreader.h"
#include "data/core/json.h"
#include "data/core/jsonwriter.h"
#include "data/model/workspace.h"

#include <QRandomGenerator>
#include <QTest>

#include <bit>
#include <cmath>
#include <exception>
#include <limits>

class TaskTextReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheParserReads_data();
    void readsWhatTheParserReads();
    void leavesToTheParserWhatItMightReadOtherwise_data();
    void leavesToTheParserWhatItMightReadOtherwise();
    void readsWhatTheWriterWrote();
    void damagedTextIsReadAsTheParserReadsItOrNotAtAll_data();
    void damagedTextIsReadAsTheParserReadsItOrNotAtAll();
};

namespace {
// One instant handed to both readers, so any use of the current time cannot make their results
// differ.
const Instant kNow = Instant::fromSecondsSinceReference(800000000.25);

// The same elements through Qt's parser and the decoder, as the whole-file launch reads them.
std::optional<QList<TaskItem>> parsed(QByteArrayView elements)
{
    // Any exception from parsing or decoding becomes nullopt, so callers can compare acceptance
    // directly with the reader's optional result.
    try {
        // Wraps the bare elements in a tasks array inside an object, giving the parser a complete
        // document. Workspace::integerPaths() is handed on as the parser's second argument, as the
        // workspace path does.
        const QJsonObject document
            = Json::parseObject(QByteArray(R"({"tasks":[)") + elements.toByteArray() + "]}", Workspace::integerPaths());
        return Workspace::decodeTasks(Json::requiredArray(document, QLatin1StringView("tasks")), kNow);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool sameInstant(const std::optional<Instant> &a, const std::optional<Instant> &b)
{
    // Compares presence first, then the stored doubles bit for bit. This way -0 and 0 differ and
    // identical NaNs match, where == on doubles would get both cases wrong.
    return a.has_value() == b.has_value()
        && (!a || std::bit_cast<quint64>(a->secondsSinceReference()) == std::bit_cast<quint64>(b->secondsSinceReference()));
}

// Field for field, texts code unit for code unit and numbers bit for bit. An identifier neither
// found in the text was made up by each reader for a task without one.
QString difference(const QList<TaskItem> &read, const QList<TaskItem> &expected, QByteArrayView text)
{
    if (read.size() != expected.size()) {
        return QStringLiteral("%1 tasks, not %2").arg(read.size()).arg(expected.size());
    }
    for (qsizetype i = 0; i < read.size(); ++i) {
        const TaskItem &a = read.at(i);
        const TaskItem &b = expected.at(i);
        // "Found" means any substring match in the raw bytes, so only ids that appear nowhere in
        // the text are excused.
        const bool madeUpIds = !QByteArrayView(text).contains(a.id.toUtf8()) && !QByteArrayView(text).contains(b.id.toUtf8());
        // Fields are listed in a fixed order, so the first mismatch is reported by name.
        const QList<std::pair<const char *, bool>> fields = {
            { "id", a.id == b.id || madeUpIds },
            { "title", a.title == b.title },
            { "notes", a.notes == b.notes },
            { "folderID", a.folderID == b.folderID },
            { "parentID", a.parentID == b.parentID },
            { "priority", a.priority == b.priority },
            { "start", sameInstant(a.start, b.start) },
            { "end", sameInstant(a.end, b.end) },
            { "allDay", a.allDay == b.allDay },
            { "completedAt", sameInstant(a.completedAt, b.completedAt) },
            { "deletedAt", sameInstant(a.deletedAt, b.deletedAt) },
            { "createdAt", sameInstant(a.createdAt, b.createdAt) },
            { "updatedAt", sameInstant(a.updatedAt, b.updatedAt) },
            { "order", std::bit_cast<quint64>(a.order) == std::bit_cast<quint64>(b.order) },
        };
        // Stops at the first mismatch. An empty string means the lists agree, which is what every
        // caller compares against.
        for (const auto &[name, same] : fields) {
            if (!same) {
                return QStringLiteral("task %1 differs in %2").arg(i).arg(QLatin1StringView(name));
            }
        }
    }
    return {};
}

// Elements as the store writes them: indented, one task after another.
QByteArray written(const QList<TaskItem> &tasks)
{
    // Indented output matches what the store writes, so the readers see real line breaks and
    // indentation between elements.
    JsonWriter writer(JsonWriter::Format::Indented);
    writer.beginObject();
    writer.key(u"tasks");
    writer.beginArray();
    for (const TaskItem &task : tasks) {
        task.write(writer);
    }
    writer.endArray();
    writer.endObject();
    const QByteArray document = writer.take();
    // Keeps what lies between the first '[' and the last ']'. Brackets inside titles cannot
    // confuse this: the only key before the array is "tasks", and only '}' and whitespace follow
    // the array's closing bracket.
    const qsizetype open = document.indexOf('[');
    return document.sliced(open + 1, document.lastIndexOf(']') - open - 1);
}

QString randomText(QRandomGenerator &random, int most)
{
    // The pieces cover characters JSON must escape (quote, backslash, control characters), a
    // slash, multi-byte UTF-8 including a character beyond the BMP, and JSON punctuation appearing
    // inside strings.
    static const QStringList pieces = { QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral(" "), QStringLiteral("\""), QStringLiteral("\\"),
                                        QStringLiteral("/"), QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral("\r"), QStringLiteral("任务"),
                                        QStringLiteral("é"), QStringLiteral("😀"), QStringLiteral("{"), QStringLiteral("}"), QStringLiteral(","),
                                        QStringLiteral(":"), QStringLiteral("7") };
    QString text;
    // bounded(most + 1) draws from 0 to most, so empty texts occur as well.
    const int count = int(random.bounded(most + 1));
    for (int i = 0; i < count; ++i) {
        text += pieces.at(random.bounded(pieces.size()));
    }
    return text;
}

double randomNumber(QRandomGenerator &random)
{
    // Four shapes: whole numbers in [-1e9, 1e9), fractions over the same span, non-negative values
    // up to 2^99 (some as small as 2^-100), and negative values scaled by 2^-1000 to 2^999. The
    // last shape reaches close to both ends of the double's normal range.
    switch (random.bounded(4)) {
    case 0:
        return double(qint64(random.bounded(2000000000)) - 1000000000);
    case 1:
        return random.generateDouble() * 2e9 - 1e9;
    case 2:
        return std::ldexp(random.generateDouble(), int(random.bounded(200)) - 100);
    default:
        return -std::ldexp(random.generateDouble() + 0.5, int(random.bounded(2000)) - 1000);
    }
}

std::optional<Instant> maybeInstant(QRandomGenerator &random)
{
    // Half the optional dates are left unset, so absent keys are exercised alongside present ones.
    if (random.bounded(2) == 0) {
        return std::nullopt;
    }
    return Instant::fromSecondsSinceReference(randomNumber(random));
}

QList<TaskItem> randomTasks(QRandomGenerator &random, int count)
{
    QList<TaskItem> tasks;
    for (int i = 0; i < count; ++i) {
        TaskItem task;
        // Sequential ids are unique and appear in the written text, so difference() compares them
        // directly.
        task.id = QStringLiteral("ID-%1").arg(i);
        task.title = randomText(random, 6);
        task.notes = randomText(random, 3);
        if (random.bounded(2) == 0) {
            task.folderID = randomText(random, 2);
        }
        if (random.bounded(3) == 0) {
            // Parent ids point at random tasks of the same batch, possibly the task itself; only
            // agreement between the readers is checked.
            task.parentID = QStringLiteral("ID-%1").arg(random.bounded(count));
        }
        // Priorities range from -1 to 3.
        task.priority = qint64(random.bounded(5)) - 1;
        task.start = maybeInstant(random);
        task.end = maybeInstant(random);
        task.allDay = random.bounded(2) == 0;
        task.completedAt = maybeInstant(random);
        task.deletedAt = maybeInstant(random);
        task.createdAt = Instant::fromSecondsSinceReference(randomNumber(random));
        task.updatedAt = Instant::fromSecondsSinceReference(randomNumber(random));
        task.order = randomNumber(random);
        tasks.append(task);
    }
    return tasks;
}
} // namespace

void TaskTextReaderTest::readsWhatTheParserReads_data()
{
    QTest::addColumn<QByteArray>("elements");
    // Keys in an unusual order, together with exponents, -0.0, 1E+21 and an integer far past 64
    // bits. The reader must turn each one into exactly what the parser and decoder produce.
    QTest::newRow("every key, out of order")
        << QByteArray(R"({"title":"t","allDay":false,"completedAt":1.5,"createdAt":-2,"deletedAt":3e2,"end":1E+21,"folderID":"F","id":"A",)"
                      R"("notes":"n","order":-0.0,"parentID":"P","priority":3,"start":0,"updatedAt":123456789012345678901234})");
    QTest::newRow("only a title: the decoder's defaults") << QByteArray(R"({"title":"t"})");
    // CRLF, tabs and newlines appear between and around elements, in addition to the indentation
    // the writer produces.
    QTest::newRow("indented, as written") << QByteArray("\n        {\n            \"id\": \"A\",\n            \"title\": \"一\"\n        },\r\n\t{\"title\": \"二\"}\n    ");
    QTest::newRow("short escapes") << QByteArray(R"({"title":"a\"b\\c\/d\b\f\n\r\t","notes":"\\"})");
    QTest::newRow("Chinese, accents and emoji") << QByteArray(R"({"title":"任务 😀","notes":"é"})");
    QTest::newRow("empty texts") << QByteArray(R"({"id":"","title":"","notes":""})");
    // Integers at and just past the signed 64-bit limits. As order and dates they become doubles,
    // so both readers must round them to the same double, and -0 must keep its sign bit alike.
    QTest::newRow("integers as doubles at the edges")
        << QByteArray(R"({"title":"t","order":9223372036854775807,"start":-9223372036854775808,"end":9223372036854775808,"createdAt":-0})");
    // Largest finite double, smallest normal double, 0.1 with no exact binary form, and 0e-999,
    // whose exponent is far below range while its value is zero.
    QTest::newRow("doubles at the edges") << QByteArray(R"({"title":"t","order":1.7976931348623157e308,"start":2.2250738585072014e-308,"end":0.1,"createdAt":0e-999})");
    // Priority is an integer field. The 64-bit minimum and -0 must come out as the decoder gives
    // them.
    QTest::newRow("priority at the edges") << QByteArray(R"({"title":"t","priority":-9223372036854775808},{"title":"u","priority":-0})");
}

void TaskTextReaderTest::readsWhatTheParserReads()
{
    QFETCH(QByteArray, elements);
    // The parser must accept every row here, or the row itself is wrong.
    const std::optional<QList<TaskItem>> expected = parsed(elements);
    QVERIFY(expected.has_value());
    const std::optional<QList<TaskItem>> read = TaskTextReader::read(elements, kNow);
    QVERIFY(read.has_value());
    // The text is passed along for difference()'s check on made-up ids.
    QCOMPARE(difference(*read, *expected, elements), QString());
}

void TaskTextReaderTest::leavesToTheParserWhatItMightReadOtherwise_data()
{
    QTest::addColumn<QByteArray>("elements");
    QTest::newRow("nothing") << QByteArray("  ");
    QTest::newRow("a \\u escape") << QByteArray(R"({"title":"\u4efb"})");
    QTest::newRow("an escaped key") << QByteArray(R"({"t\u0069tle":"t"})");
    QTest::newRow("an unknown escape") << QByteArray(R"({"title":"\x"})");
    QTest::newRow("null") << QByteArray(R"({"title":"t","end":null})");
    QTest::newRow("a key of the first format") << QByteArray(R"({"title":"t","listID":"W"})");
    QTest::newRow("an unknown key") << QByteArray(R"({"title":"t","colour":"red"})");
    QTest::newRow("a key twice") << QByteArray(R"({"title":"a","title":"b"})");
    QTest::newRow("a nested object") << QByteArray(R"({"title":"t","notes":{}})");
    QTest::newRow("a nested array") << QByteArray(R"({"title":"t","notes":[]})");
    QTest::newRow("a string for a number") << QByteArray(R"({"title":"t","order":"1"})");
    QTest::newRow("a number for a string") << QByteArray(R"({"title":1})");
    QTest::newRow("a string for a boolean") << QByteArray(R"({"title":"t","allDay":"true"})");
    // Priority must be a plain integer literal: 1.0 and 1e0 are declined even though they equal
    // one.
    QTest::newRow("priority with a fraction") << QByteArray(R"({"title":"t","priority":1.0})");
    QTest::newRow("priority with an exponent") << QByteArray(R"({"title":"t","priority":1e0})");
    QTest::newRow("priority beyond 64 bits") << QByteArray(R"({"title":"t","priority":9223372036854775808})");
    QTest::newRow("a leading zero") << QByteArray(R"({"title":"t","order":01})");
    QTest::newRow("a bare point") << QByteArray(R"({"title":"t","order":1.})");
    QTest::newRow("a plus sign") << QByteArray(R"({"title":"t","order":+1})");
    // Orders that overflow, that underflow to zero, or that are subnormal are all declined.
    QTest::newRow("too large") << QByteArray(R"({"title":"t","order":1e400})");
    QTest::newRow("too small") << QByteArray(R"({"title":"t","order":1e-400})");
    QTest::newRow("subnormal") << QByteArray(R"({"title":"t","order":5e-324})");
    QTest::newRow("no title") << QByteArray(R"({"id":"A"})");
    QTest::newRow("an empty object") << QByteArray("{}");
    QTest::newRow("a trailing comma") << QByteArray(R"({"title":"t"},)");
    QTest::newRow("a comma inside") << QByteArray(R"({"title":"t",})");
    QTest::newRow("an element cut short") << QByteArray(R"({"title":"t")");
    QTest::newRow("a string cut short") << QByteArray(R"({"title":"t)");
    // A ']' ends the wrapped array early and opens a second one, so the reader must not treat the
    // text as plain elements.
    QTest::newRow("the array closed") << QByteArray(R"({"title":"t"}],[{"title":"u"})");
    QTest::newRow("a raw control character") << QByteArray("{\"title\":\"a\x01z\"}");
    QTest::newRow("a raw tab in a string") << QByteArray("{\"title\":\"a\tz\"}");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("{\"title\":\"\xff\"}");
    QTest::newRow("a surrogate in UTF-8") << QByteArray("{\"title\":\"\xed\xa0\x80\"}");
    QTest::newRow("an overlong form") << QByteArray("{\"title\":\"\xc0\xaf\"}");
    QTest::newRow("a number, not an object") << QByteArray("1");
    // Form feed is not JSON whitespace between tokens.
    QTest::newRow("a form feed between tokens") << QByteArray("{\"title\":\f\"t\"}");
}

void TaskTextReaderTest::leavesToTheParserWhatItMightReadOtherwise()
{
    QFETCH(QByteArray, elements);
    // Only the reader's refusal is checked, not whether the parser accepts the row.
    QVERIFY(!TaskTextReader::read(elements, kNow).has_value());
}

void TaskTextReaderTest::readsWhatTheWriterWrote()
{
    // A fixed seed keeps the 300 tasks the same on every run.
    QRandomGenerator random(7);
    const QList<TaskItem> tasks = randomTasks(random, 300);
    const QByteArray text = written(tasks);
    const std::optional<QList<TaskItem>> read = TaskTextReader::read(text, kNow);
    QVERIFY(read.has_value());
    QCOMPARE(difference(*read, tasks, text), QString());
}

void TaskTextReaderTest::damagedTextIsReadAsTheParserReadsItOrNotAtAll_data()
{
    QTest::addColumn<quint32>("seed");
    // Each seed is its own row, so a failure names the seed to replay.
    for (const quint32 seed : { 1u, 2u, 3u, 4u }) {
        QTest::addRow("seed %u", seed) << seed;
    }
}

// Bytes dropped, replaced, inserted and copied at random into written tasks: whatever the
// reader reads, the parser and the decoder read alike; what they refuse, it does not read.
void TaskTextReaderTest::damagedTextIsReadAsTheParserReadsItOrNotAtAll()
{
    QFETCH(quint32, seed);
    // Bytes for damage: JSON structure, number characters, escape and literal letters, whitespace,
    // control bytes, the bytes of a valid two-byte UTF-8 character, the lead bytes of an encoded
    // surrogate, and a byte never valid in UTF-8.
    static const QByteArray alphabet("\"\\,:{}[]0159-+.eEuntrfl \t\n\x01\x7f\xc3\xa9\xed\xa0\xff/a");
    QRandomGenerator random(seed);
    // Six tasks keep the text small, so each round's one to three changes make up a large share of
    // it.
    const QByteArray original = written(randomTasks(random, 6));
    int readSome = 0;
    for (int round = 0; round < 2500; ++round) {
        QByteArray text = original;
        const int changes = 1 + int(random.bounded(3));
        for (int change = 0; change < changes; ++change) {
            // The position is drawn from the current size, which earlier changes in the same round
            // may have altered.
            const auto at = qsizetype(random.bounded(int(text.size())));
            switch (random.bounded(4)) {
            case 0:
                // Removes one to three bytes; QByteArray::remove stops at the end of the data.
                text.remove(at, 1 + random.bounded(3));
                break;
            case 1:
                text[at] = alphabet.at(random.bounded(int(alphabet.size())));
                break;
            case 2:
                text.insert(at, alphabet.at(random.bounded(int(alphabet.size()))));
                break;
            default: {
                const auto from = qsizetype(random.bounded(int(text.size())));
                // Inserts a copy of up to twelve bytes taken from elsewhere in the text, which can
                // duplicate keys, elements or parts of strings and numbers.
                text.insert(at, text.mid(from, 1 + random.bounded(12)));
                break;
            }
            }
        }
        const std::optional<QList<TaskItem>> read = TaskTextReader::read(text, kNow);
        // Refusal by the reader is always allowed; only the text it accepts is checked further.
        if (!read) {
            continue;
        }
        ++readSome;
        const std::optional<QList<TaskItem>> expected = parsed(text);
        if (!expected) {
            // Percent-encoding makes the damaged bytes printable in the failure message, control
            // and invalid bytes included.
            QFAIL(qPrintable(QStringLiteral("round %1: read text the parser refuses: %2").arg(round).arg(QString::fromUtf8(text.toPercentEncoding()))));
        }
        const QString difference = ::difference(*read, *expected, text);
        if (!difference.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2: %3").arg(round).arg(difference, QString::fromUtf8(text.toPercentEncoding()))));
        }
    }
    // Damage in a string or a number mostly still reads: the comparison saw real cases.
    QVERIFY2(readSome > 100, qPrintable(QString::number(readSome)));
}

QTEST_GUILESS_MAIN(TaskTextReaderTest)
#include "tasktextreadertest.moc"
