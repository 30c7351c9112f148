#include "data/core/json.h"
#include "data/core/decodingerror.h"

#include <QTest>

class JsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integerFieldsTakeIntegerLiteralsOnly_data();
    void integerFieldsTakeIntegerLiteralsOnly();
    void unparsableTextIsDescribedInChinese_data();
    void unparsableTextIsDescribedInChinese();
};

void JsonTest::integerFieldsTakeIntegerLiteralsOnly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("refusedKey"); // empty: accepted

    QTest::newRow("integers") << QByteArray(R"({"version":1,"items":[{"tick":-5},{"tick":0}]})") << QString();
    QTest::newRow("fraction at the top") << QByteArray(R"({"version":1.0,"items":[]})") << QStringLiteral("version");
    QTest::newRow("exponent in an array element") << QByteArray(R"({"version":1,"items":[{"tick":1},{"tick":2e3}]})") << QStringLiteral("tick");
    QTest::newRow("negative exponent") << QByteArray(R"({"items":[{"tick":-100E-2}]})") << QStringLiteral("tick");
    QTest::newRow("escaped key") << QByteArray(R"({"items":[{"t\u0069ck":7.0}]})") << QStringLiteral("tick");
    QTest::newRow("fractions elsewhere") << QByteArray(R"({"version":1,"order":1.5,"items":[{"tick":1,"at":2.25}]})") << QString();
    QTest::newRow("same name at another depth") << QByteArray(R"({"items":[{"inner":{"tick":1.5}}],"tick":0.5})") << QString();
    QTest::newRow("look-alike inside a string") << QByteArray(R"({"note":"\"version\":1.0 { [","version":1})") << QString();
    QTest::newRow("key with a trailing backslash escape") << QByteArray(R"({"items":[{"tick\\":1.5,"tick":2}]})") << QString();
}

void JsonTest::integerFieldsTakeIntegerLiteralsOnly()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, refusedKey);
    const QList<Json::KeyPath> paths { { QLatin1StringView("version") }, { QLatin1StringView("items"), QLatin1StringView("*"), QLatin1StringView("tick") } };
    if (refusedKey.isEmpty()) {
        (void)Json::parseObject(json, paths);
        return;
    }
    try {
        (void)Json::parseObject(json, paths);
        QFAIL("a number with a fraction or an exponent was taken as an integer");
    } catch (const DecodingError &error) {
        QCOMPARE(error.reason(), DecodingError::Reason::WrongType);
        QCOMPARE(error.key(), refusedKey);
    }
}

void JsonTest::unparsableTextIsDescribedInChinese_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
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
