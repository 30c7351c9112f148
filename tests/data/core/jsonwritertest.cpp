/*
 * Tests JsonWriter, a streaming writer driven by begin and end calls for arrays and objects, key
 * and value calls, and take for the finished bytes. Strings and doubles are checked by reading the
 * output back with QJsonDocument. Layout is compared byte for byte in compact form and by
 * fragments in indented form. Fragments taken with takeFragment from a writer made at a set depth
 * must have no spare capacity, and spliced in with rawValue they must match a direct write.
 */
#include "data/core/jsonwriter.h"
#include "data/core/encodingerror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

class JsonWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stringsReadBack_data();
    void stringsReadBack();
    void numbersReadBackExactly_data();
    void numbersReadBackExactly();
    void nestedValuesAndLayout();
    void refusesNonFiniteNumbers();
    void fragmentsInTurnAreExactlySizedAndIndependent();
};

void JsonWriterTest::stringsReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and backslash") << QStringLiteral("a\"b\\c/");
    // Control characters, including U+0001 and U+001F, must be escaped in the output or the parser
    // refuses it.
    QTest::newRow("control characters") << QStringLiteral("\n\r\t\b\f") + QChar(0x01) + QChar(0x1F);
    QTest::newRow("nul") << QString(QChar(0));
    QTest::newRow("chinese and emoji") << QStringLiteral("写周报 📝");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b");
    // Unpaired or misordered surrogates are not valid Unicode, yet these rows require the exact
    // code units to come back through QJsonDocument.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800));
    QTest::newRow("lone low surrogate") << QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b");
    QTest::newRow("pair in reverse order") << QString(QChar(0xDFFF)) + QChar(0xDBFF);
    QTest::newRow("high surrogate before a pair") << QString(QChar(0xD83D)) + QStringLiteral("📝");
}

void JsonWriterTest::stringsReadBack()
{
    QFETCH(QString, text);
    JsonWriter writer(JsonWriter::Format::Compact);
    writer.beginArray();
    writer.value(QStringView(text));
    writer.endArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(writer.take(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.array().at(0).toString(), text);
}

void JsonWriterTest::numbersReadBackExactly_data()
{
    QTest::addColumn<double>("number");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative zero") << -0.0;
    // 0.1 + 0.2 is 0.30000000000000004 in binary doubles, so the written form must keep enough
    // digits to tell it from 0.3.
    QTest::newRow("sum with rounding") << 0.1 + 0.2;
    QTest::newRow("microseconds") << 786297600.000123;
    QTest::newRow("huge") << 1e300;
    QTest::newRow("tiny") << 5e-324;
    // Above 2^53 doubles step by 2, so 2^53 + 2 is exact while its odd neighbours are not; any
    // digit lost would read back as another value.
    QTest::newRow("2^53 + 2") << 9007199254740994.0;
}

void JsonWriterTest::numbersReadBackExactly()
{
    QFETCH(double, number);
    JsonWriter writer(JsonWriter::Format::Compact);
    writer.beginArray();
    writer.value(number, u"n");
    writer.endArray();
    const QJsonDocument document = QJsonDocument::fromJson(writer.take());
    QCOMPARE(document.array().at(0).toDouble(), number);
}

void JsonWriterTest::nestedValuesAndLayout()
{
    const QJsonObject source { { QStringLiteral("b"), QJsonArray { 1, 2.5, true, QJsonValue::Null, QJsonObject {} } },
                               { QStringLiteral("a"), QJsonObject { { QStringLiteral("z"), QStringLiteral("x") }, { QStringLiteral("y"), QJsonArray {} } } },
                               { QStringLiteral("big"), qint64(9007199254740993) } };
    JsonWriter compact(JsonWriter::Format::Compact);
    compact.jsonValue(QJsonValue(source));
    const QByteArray compactBytes = compact.take();
    // Members come out in key order (a, b, big; y before z), and the qint64 above 2^53 is written
    // exactly rather than through a double.
    QCOMPARE(compactBytes, QByteArray(R"({"a":{"y":[],"z":"x"},"b":[1,2.5,true,null,{}],"big":9007199254740993})"));

    JsonWriter indented(JsonWriter::Format::Indented);
    indented.jsonValue(QJsonValue(source));
    const QByteArray indentedBytes = indented.take();
    QCOMPARE(QJsonDocument::fromJson(indentedBytes).object(), source);
    // Indented form puts each member on its own line, four spaces per level, with ": " after keys.
    QVERIFY(indentedBytes.contains("\n    \"a\": {\n        \"y\": []"));
    QVERIFY(indentedBytes.endsWith("}\n"));
}

void JsonWriterTest::refusesNonFiniteNumbers()
{
    // Each non-finite value must throw EncodingError when written, since JSON has no literal for
    // it.
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() }) {
        JsonWriter writer(JsonWriter::Format::Compact);
        writer.beginArray();
        QVERIFY_THROWS_EXCEPTION(EncodingError, writer.value(bad, u"order"));
    }
}

// A cache keeps one fragment per task: a fragment holding spare capacity (it used to keep
// 4 KB each) multiplied the memory of a large workspace many times over.
void JsonWriterTest::fragmentsInTurnAreExactlySizedAndIndependent()
{
    // A fragment writer made at depth 2 indents as if it were already inside two containers.
    JsonWriter writer = JsonWriter::fragment(JsonWriter::Format::Indented, 2);
    writer.beginObject();
    writer.key(u"title");
    writer.value(QStringView(u"周报"));
    writer.endObject();
    const QByteArray first = writer.takeFragment();
    writer.value(qint64(42));
    const QByteArray second = writer.takeFragment();

    // Members sit at twelve spaces and the closing brace at eight, one level deeper than the
    // fragment's own depth of 2.
    QCOMPARE(first, QByteArray("{\n            \"title\": \"\xe5\x91\xa8\xe6\x8a\xa5\"\n        }"));
    QCOMPARE(second, QByteArray("42"));
    // takeFragment hands back buffers whose capacity equals their size.
    QCOMPARE(first.capacity(), first.size());
    QCOMPARE(second.capacity(), second.size());

    // Spliced into a document at that depth, both sit where a direct write would put them.
    JsonWriter document(JsonWriter::Format::Indented);
    document.beginObject();
    document.key(u"a");
    document.beginArray();
    // Inside object then array the depth is 2, matching the fragment writer, so rawValue must add
    // only separators and line breaks.
    document.rawValue(first);
    document.rawValue(second);
    document.endArray();
    document.endObject();
    JsonWriter direct(JsonWriter::Format::Indented);
    direct.beginObject();
    direct.key(u"a");
    direct.beginArray();
    direct.beginObject();
    direct.key(u"title");
    direct.value(QStringView(u"周报"));
    direct.endObject();
    direct.value(qint64(42));
    direct.endArray();
    direct.endObject();
    // Spliced and direct output must be byte-identical.
    QCOMPARE(document.take(), direct.take());
}

QTEST_GUILESS_MAIN(JsonWriterTest)
#include "jsonwritertest.moc"
