/*
 * Tests Json::parseObject, which parses a JSON object and refuses non-integer literals at given
 * key paths. It also tests Json::parseObjectInRuns, which cuts one top-level array member into
 * runs and hands each run's elements to a handler, then returns the rest of the object. The split
 * tests build documents with document() and tasks() in the indented shape the store writes. They
 * require that a split, when made, gives exactly what the whole parse gives, and that inputs it
 * cannot cut correctly give no value. Other tests check that a refused or throwing run gives
 * nothing, and that an optional text handler can take runs so they are never parsed. The last two
 * check the integer-literal rule and the Chinese messages DecodingError carries for unparsable
 * text.
 */
#include "data/core/json.h"
#include "data/core/decodingerror.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <vector>

class JsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integerFieldsTakeIntegerLiteralsOnly_data();
    void integerFieldsTakeIntegerLiteralsOnly();
    void unparsableTextIsDescribedInChinese_data();
    void unparsableTextIsDescribedInChinese();
    void splitParseGivesTheWholeParseOrNothing_data();
    void splitParseGivesTheWholeParseOrNothing();
    void aRunRefusedGivesNothing_data();
    void aRunRefusedGivesNothing();
    void runsTakenFromTheirTextAreNotParsed();
};

namespace {
// Made and NotMade demand a value or no value; Either lets the splitter decline on strings that
// look like element boundaries, yet checks its output fully if it does split.
enum class Split { Made, NotMade, Either };

// Key paths whose values must be integer literals: the top-level version, and priority in every
// element of tasks, with "*" standing for each array element, as the row that puts 1.0 into an
// element's priority shows.
const QList<Json::KeyPath> &splitPaths()
{
    static const QList<Json::KeyPath> paths { { QLatin1StringView("version") },
                                              { QLatin1StringView("tasks"), QLatin1StringView("*"), QLatin1StringView("priority") } };
    return paths;
}

// A document as the store writes it: members in order, the tasks indented one per line.
QByteArray document(const QList<QByteArray> &tasks, const QByteArray &before = {}, const QByteArray &after = R"("version": 2)")
{
    // For example, document({"A", "B"}) gives "{\n    \"tasks\": [\n        A,\n        B\n
    // ],\n    \"version\": 2\n}\n"; text in before goes between the brace and "tasks".
    QByteArray text = "{\n    " + before + R"("tasks": [)";
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        text += (i == 0 ? "\n        " : ",\n        ") + tasks.at(i);
    }
    // An empty after drops the closing member together with its comma, so no trailing comma is
    // produced.
    return text + "\n    ]" + (after.isEmpty() ? QByteArray() : ",\n    " + after) + "\n}\n";
}

QList<QByteArray> tasks(int count, const QByteArray &title = "任务")
{
    QList<QByteArray> result;
    for (int i = 0; i < count; ++i) {
        // For i = 5 this gives {"id": "T5", "title": "任务5", "priority": 1, "order": 5.5}: priority
        // cycles 0 to 3 and stays an integer, while order always has a fraction.
        result.append(R"({"id": "T)" + QByteArray::number(i) + R"(", "title": ")" + title + QByteArray::number(i)
                      + R"(", "priority": )" + QByteArray::number(i % 4) + R"(, "order": )" + QByteArray::number(i) + ".5}");
    }
    return result;
}
} // namespace

Q_DECLARE_METATYPE(Split)

void JsonTest::splitParseGivesTheWholeParseOrNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Split>("split");

    QList<QByteArray> withOddOnes = tasks(6);
    withOddOnes[1] = R"({"id": "e", "title": "\"},{\" \\ \u00e9 \ud83d\ude00", "notes": "多行\n文字", "start": -1.5e3, "x": [null, true, {"y": []}]})";
    QTest::newRow("written file") << document(tasks(12)) << Split::Made;
    QTest::newRow("escapes, nesting and odd values") << document(withOddOnes) << Split::Made;
    QTest::newRow("compact") << QByteArray(R"({"tasks":[{"a":1},{"a":2},{"a":3},{"a":4}],"version":2})") << Split::Made;
    // An earlier member holds its own nested "tasks" array plus a string that reads like one, and
    // only the top-level member may be cut.
    QTest::newRow("same name nested in an earlier member")
        << document(tasks(6), R"("_velmoSync": {"tasks": [{"id": "r1"}, {"id": "r2"}], "note": "\"tasks\": ["}, "folders": [{"id": "F"}],)") << Split::Made;
    QTest::newRow("titles that read as a cut") << document(tasks(40, "}, {")) << Split::Either;
    QTest::newRow("titles that read as elements") << document(tasks(40, R"(\"}, {\"id\": \"x)")) << Split::Either;
    // A second top-level "tasks" key, either after or before, makes the document ambiguous, and
    // the split must not be made.
    QTest::newRow("same name again after") << document(tasks(6), {}, R"("version": 2, "tasks": 1)") << Split::NotMade;
    QTest::newRow("same name again before") << document(tasks(6), R"("tasks": 1, )") << Split::NotMade;
    // The escape spells the same key, so duplicates must be found by decoded name, not by raw
    // bytes.
    QTest::newRow("escaped name at the top") << document(tasks(6), R"("t\u0061sks": [{"a": 1}, {"a": 2}], )") << Split::NotMade;
    QTest::newRow("an array member after") << document(tasks(6), {}, R"("version": 2, "extra": [1])") << Split::NotMade;
    // Qt parses 1,024 levels of nesting; the elements here sit three deep.
    const auto nested = [](int depth) {
        QList<QByteArray> deep = tasks(6);
        // Root object, tasks array and element object take three levels, so depth - 3 brackets put
        // the innermost array at exactly depth; for 1024 that is 1021 brackets.
        deep[3] = R"({"id": "deep", "x": )" + QByteArray(depth - 3, '[') + QByteArray(depth - 3, ']') + "}";
        return document(deep);
    };
    QTest::newRow("nested to Qt's limit") << nested(1024) << Split::Made;
    QTest::newRow("nested one level past Qt's limit") << nested(1025) << Split::NotMade;
    QList<QByteArray> broken = tasks(6);
    broken[4] = R"({"id": "b", "title": "no end})";
    QTest::newRow("unterminated string") << document(broken) << Split::NotMade;
    QTest::newRow("trailing comma") << QByteArray(R"({"tasks":[{"a":1},{"a":2},{"a":3},],"version":2})") << Split::NotMade;
    QList<QByteArray> fraction = tasks(6);
    fraction[5] = R"({"id": "f", "priority": 1.0})";
    QTest::newRow("fraction in an element's integer") << document(fraction) << Split::NotMade;
    QTest::newRow("fraction in an integer outside") << document(tasks(6), {}, R"("version": 2.0)") << Split::NotMade;
    QTest::newRow("empty array") << document({}) << Split::NotMade;
    QTest::newRow("one element") << document(tasks(1)) << Split::NotMade;
    QTest::newRow("not objects") << QByteArray(R"({"tasks":[1,2,3,4,5],"version":2})") << Split::NotMade;
    QTest::newRow("an object, not an array") << QByteArray(R"({"tasks":{"a":{"b":1},"c":{"d":2}},"version":2})") << Split::NotMade;
    QTest::newRow("text after the document") << document(tasks(6)) + "x" << Split::NotMade;
    // A leading byte order mark must not stop the split.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + document(tasks(6)) << Split::Made;
}

void JsonTest::splitParseGivesTheWholeParseOrNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(Split, split);

    // One slot per run index the handler may see; at() throws for an index of 8 or more, which
    // would fail the test.
    std::vector<QJsonArray> runs(8);
    const auto result = Json::parseObjectInRuns(json, QLatin1StringView("tasks"), splitPaths(), 8, 1,
                                                [&runs](qsizetype run, const QJsonArray &elements, QByteArrayView) {
                                                    runs.at(size_t(run)) = elements;
                                                    return true;
                                                });
    if (split == Split::Made) {
        QVERIFY(result.has_value());
    } else if (split == Split::NotMade) {
        QVERIFY(!result.has_value());
    }
    // A declined split, allowed for Either rows, ends the check here.
    if (!result) {
        return;
    }
    // Whatever a split gives, the whole parse gives too.
    QJsonObject whole;
    // Where the split succeeded, the whole parse must also accept the document.
    try {
        whole = Json::parseObject(json, splitPaths());
    } catch (const DecodingError &) {
        QFAIL("the split took a document the whole parse refuses");
    }
    QJsonArray elements;
    // Concatenating the runs in index order must rebuild the whole tasks array, so every element
    // appears once and in order.
    for (const QJsonArray &run : runs) {
        for (const QJsonValue &element : run) {
            elements.append(element);
        }
    }
    QCOMPARE(elements, whole.value(QStringLiteral("tasks")).toArray());
    // Run 1 holding elements proves the array really was cut into more than one piece.
    QVERIFY(runs.at(1).size() > 0);
    // The returned object is the whole object with tasks emptied, since its elements went to the
    // handler.
    whole.insert(QStringLiteral("tasks"), QJsonArray());
    QCOMPARE(*result, whole);
}

void JsonTest::aRunRefusedGivesNothing_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("handler says no") << false;
    QTest::newRow("handler throws") << true;
}

void JsonTest::aRunRefusedGivesNothing()
{
    QFETCH(bool, throws);
    // Twelve tasks in four runs; refusing run 2, by returning false or by throwing, must leave no
    // value, and the throw must not escape the call, since the check runs after it.
    const auto result = Json::parseObjectInRuns(document(tasks(12)), QLatin1StringView("tasks"), splitPaths(), 4, 1,
                                                [throws](qsizetype run, const QJsonArray &, QByteArrayView) {
                                                    if (run == 2 && throws) {
                                                        throw std::runtime_error("refused");
                                                    }
                                                    return run != 2;
                                                });
    QVERIFY(!result.has_value());
}

// Runs the text handler takes skip the parser; those it leaves are parsed and handled as before.
void JsonTest::runsTakenFromTheirTextAreNotParsed()
{
    const QByteArray json = document(tasks(12));
    QList<qsizetype> fromText;
    QList<qsizetype> parsed;
    QByteArray texts;
    const auto result = Json::parseObjectInRuns(
        json, QLatin1StringView("tasks"), splitPaths(), 4, 1,
        [&parsed](qsizetype run, const QJsonArray &, QByteArrayView) {
            parsed.append(run);
            return true;
        },
        [&fromText, &texts](qsizetype run, QByteArrayView text) {
            if (run % 2 == 1) {
                return false;
            }
            fromText.append(run);
            texts += text.toByteArray();
            return true;
        });
    QVERIFY(result.has_value());
    std::sort(fromText.begin(), fromText.end());
    std::sort(parsed.begin(), parsed.end());
    // Runs are sorted first because the handlers may be called in any order; even runs went only
    // to the text handler, odd runs only to parsing.
    QCOMPARE(fromText, (QList<qsizetype> { 0, 2 }));
    QCOMPARE(parsed, (QList<qsizetype> { 1, 3 }));
    // Run 0 holds the first task, and T11 sits in run 3, which was parsed, so its text never
    // reached the text handler.
    QVERIFY(texts.contains(R"("id": "T0")"));
    QVERIFY(!texts.contains(R"("id": "T11")"));
}

void JsonTest::integerFieldsTakeIntegerLiteralsOnly_data()
{
    QTest::addColumn<QByteArray>("json");
    // Names the key that DecodingError must report as holding a non-integer.
    QTest::addColumn<QString>("refusedKey"); // empty: accepted

    QTest::newRow("integers") << QByteArray(R"({"version":1,"items":[{"tick":-5},{"tick":0}]})") << QString();
    QTest::newRow("fraction at the top") << QByteArray(R"({"version":1.0,"items":[]})") << QStringLiteral("version");
    QTest::newRow("exponent in an array element") << QByteArray(R"({"version":1,"items":[{"tick":1},{"tick":2e3}]})") << QStringLiteral("tick");
    QTest::newRow("negative exponent") << QByteArray(R"({"items":[{"tick":-100E-2}]})") << QStringLiteral("tick");
    // An escaped key that decodes to tick is still checked.
    QTest::newRow("escaped key") << QByteArray(R"({"items":[{"t\u0069ck":7.0}]})") << QStringLiteral("tick");
    QTest::newRow("fractions elsewhere") << QByteArray(R"({"version":1,"order":1.5,"items":[{"tick":1,"at":2.25}]})") << QString();
    // Matching goes by exact path depth: a tick nested deeper inside an element, or at the top, is
    // not an integer field.
    QTest::newRow("same name at another depth") << QByteArray(R"({"items":[{"inner":{"tick":1.5}}],"tick":0.5})") << QString();
    QTest::newRow("look-alike inside a string") << QByteArray(R"({"note":"\"version\":1.0 { [","version":1})") << QString();
    // The first key decodes to tick followed by a backslash, which is not tick, so its 1.5 is
    // allowed while the real tick holds 2.
    QTest::newRow("key with a trailing backslash escape") << QByteArray(R"({"items":[{"tick\\":1.5,"tick":2}]})") << QString();
}

void JsonTest::integerFieldsTakeIntegerLiteralsOnly()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, refusedKey);
    const QList<Json::KeyPath> paths { { QLatin1StringView("version") }, { QLatin1StringView("items"), QLatin1StringView("*"), QLatin1StringView("tick") } };
    // Rows that should be accepted pass simply when no exception is thrown.
    if (refusedKey.isEmpty()) {
        (void)Json::parseObject(json, paths);
        return;
    }
    try {
        (void)Json::parseObject(json, paths);
        QFAIL("a number with a fraction or an exponent was taken as an integer");
    } catch (const DecodingError &error) {
        // A refusal must be reported as WrongType and name the offending key.
        QCOMPARE(error.reason(), DecodingError::Reason::WrongType);
        QCOMPARE(error.key(), refusedKey);
    }
}

void JsonTest::unparsableTextIsDescribedInChinese_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // Each row triggers one kind of QJsonParseError; the last shows a valid top-level array is
    // also refused, with its own message.
    QTest::newRow("illegal number") << QByteArray(R"({"a":-})") << QStringLiteral("数据格式错误：非法数字");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xFF\"}") << QStringLiteral("数据格式错误：文本不是有效的 UTF-8 编码");
    QTest::newRow("unterminated object") << QByteArray(R"({"a":"x" )") << QStringLiteral("数据格式错误：对象没有结束");
    QTest::newRow("illegal value") << QByteArray(R"({"a":nope})") << QStringLiteral("数据格式错误：非法值");
    QTest::newRow("garbage at the end") << QByteArray(R"({"a":1} x)") << QStringLiteral("数据格式错误：文件末尾有多余内容");
    QTest::newRow("not an object") << QByteArray("[1,2]") << QStringLiteral("数据格式错误：不是 JSON 对象");
}

void JsonTest::unparsableTextIsDescribedInChinese()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    try {
        (void)Json::parseObject(json);
        QFAIL("parsed");
    } catch (const DecodingError &error) {
        QCOMPARE(error.message(), message);
    }
}

QTEST_GUILESS_MAIN(JsonTest)
#include "jsontest.moc"
