/*
 * Checks how SyncRevision values order, how device ids compare, how an Instant becomes an integer
 * tick, and how revisions read from and write to JSON. Each data-driven slot has a matching _data
 * table. QtTest runs the slot once per row, and QFETCH pulls the columns by name. Revisions are
 * built with the SyncBuilders helpers revision and device. Decoding rows either expect a
 * DecodingError or must survive a full encode and decode round trip unchanged.
 */
#include "data/sync/syncrevision.h"
#include "data/core/decodingerror.h"
#include "data/sync/syncsnapshot.h"
#include "data/core/uuidtext.h"
#include "syncbuilders.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace SyncBuilders;

class SyncRevisionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void revisionsOrderByTickThenByDeviceText_data();
    void revisionsOrderByTickThenByDeviceText();
    void deviceOrderFollowsText();
    void syncTicksAreMillisecondsSince1970ClampedAndNaNSafe_data();
    void syncTicksAreMillisecondsSince1970ClampedAndNaNSafe();
    void revisionDecodingReadsAnyCaseDeviceAndRefusesNonIntegerTicks_data();
    void revisionDecodingReadsAnyCaseDeviceAndRefusesNonIntegerTicks();
    void largeTickSurvivesTextRoundTrip();
};

void SyncRevisionTest::revisionsOrderByTickThenByDeviceText_data()
{
    QTest::addColumn<qint64>("tickA");
    QTest::addColumn<QString>("deviceA");
    QTest::addColumn<qint64>("tickB");
    QTest::addColumn<QString>("deviceB");
    QTest::addColumn<int>("expected"); // sign of a <=> b

    // The first three ids differ only in their first character, so rows that compare them show how
    // digits sort against letters. letterF has the largest possible text in every position, so it
    // can only come first when the tick decides.
    const QString zero = QStringLiteral("0AAAAAAA-0000-4000-8000-000000000000");
    const QString nine = QStringLiteral("9AAAAAAA-0000-4000-8000-000000000000");
    const QString letterA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000000");
    const QString letterF = QStringLiteral("FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
    // Ticks 4 and 5 settle the order, even though letterF sorts after zero as text.
    QTest::newRow("smaller tick first whatever the device") << qint64(4) << letterF << qint64(5) << zero << -1;
    QTest::newRow("greater tick last whatever the device") << qint64(5) << zero << qint64(4) << letterF << 1;
    QTest::newRow("equal ticks: digit 0 before letter A") << qint64(7) << zero << qint64(7) << letterA << -1;
    QTest::newRow("equal ticks: digit 9 before letter A") << qint64(7) << nine << qint64(7) << letterA << -1;
    // Ticks are signed, so -1 comes before 0 regardless of the devices.
    QTest::newRow("negative tick before zero") << qint64(-1) << letterF << qint64(0) << zero << -1;
    QTest::newRow("same revision") << qint64(3) << letterA << qint64(3) << letterA << 0;
    // QUuid::operator< compares the variant field first and would put the NCS-variant
    // "1000…" before the DCE-variant "0000…8000…".
    QTest::newRow("device text, not QUuid variant") << qint64(1) << QStringLiteral("10000000-0000-0000-0000-000000000000") << qint64(1)
                                                    << QStringLiteral("00000000-0000-0000-8000-000000000000") << 1;
    // The texts match up to the fourth group, where "8000" sorts before "8001". The trailing "FF"
    // of the first id never gets compared, so the result is -1.
    QTest::newRow("later bytes decide") << qint64(1) << QStringLiteral("AAAAAAAA-0000-4000-8000-0000000000FF") << qint64(1)
                                        << QStringLiteral("AAAAAAAA-0000-4000-8001-000000000000") << -1;
}

void SyncRevisionTest::revisionsOrderByTickThenByDeviceText()
{
    QFETCH(qint64, tickA);
    QFETCH(QString, deviceA);
    QFETCH(qint64, tickB);
    QFETCH(QString, deviceB);
    QFETCH(int, expected);

    const SyncRevision a = revision(tickA, device(deviceA));
    const SyncRevision b = revision(tickB, device(deviceB));
    const auto order = a <=> b;
    // Folds the ordering from <=> into -1, 0 or 1 so it can be compared with the table's expected
    // sign.
    QCOMPARE((order < 0) ? -1 : (order > 0 ? 1 : 0), expected);
    QCOMPARE(a == b, expected == 0);
    // Parsed as (b < a) compared with (expected > 0). This checks that operator< agrees with <=>
    // when the arguments are swapped.
    QCOMPARE(b<a, expected> 0);
}

void SyncRevisionTest::deviceOrderFollowsText()
{
    // A fixed seed makes every run draw the same 2000 pairs. A failure can then be reproduced.
    std::mt19937_64 random(20240101);
    for (int i = 0; i < 2000; ++i) {
        QUuid a;
        QUuid b;
        a.data1 = static_cast<uint>(random());
        // Sharing fields on some iterations forces the comparison past earlier fields: every third
        // pair shares data1, every fifth shares data2, and even pairs share the first six bytes of
        // data4. data3 is left at the null QUuid's zero in both ids. So when i is a multiple of
        // 30, as at i = 0, the ids can differ only in data4[6] and data4[7].
        b.data1 = (i % 3 == 0) ? a.data1 : static_cast<uint>(random());
        a.data2 = static_cast<ushort>(random());
        b.data2 = (i % 5 == 0) ? a.data2 : static_cast<ushort>(random());
        for (int j = 0; j < 8; ++j) {
            a.data4[j] = static_cast<uchar>(random());
            b.data4[j] = (i % 2 == 0 && j < 6) ? a.data4[j] : static_cast<uchar>(random());
        }
        // QString::compare on the formatted texts is the reference order. compareDevices must
        // agree with its sign, including equality.
        const int byText = UuidText::format(a).compare(UuidText::format(b));
        const auto byDevice = compareDevices(a, b);
        QCOMPARE(byDevice < 0, byText < 0);
        QCOMPARE(byDevice == 0, byText == 0);
    }
}

void SyncRevisionTest::syncTicksAreMillisecondsSince1970ClampedAndNaNSafe_data()
{
    // One second maps to 1,000,000 ticks: 0.5 gives 500000, and 1704067200.0 gives
    // 1704067200000000. Negative, NaN and infinite inputs all give 0, including plus infinity.
    // Finite inputs at or beyond 8e12 seconds stop at 8e18 ticks.
    QTest::addColumn<double>("secondsSince1970");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("half a second after 1970") << 0.5 << qint64(500000);
    QTest::newRow("1970 itself") << 0.0 << qint64(0);
    QTest::newRow("before 1970") << -0.25 << qint64(0);
    QTest::newRow("long before 1970") << -1e300 << qint64(0);
    QTest::newRow("2024-01-01 UTC") << 1704067200.0 << qint64(1704067200000000);
    QTest::newRow("exactly at the clamp") << 8e12 << qint64(8000000000000000000);
    QTest::newRow("past the clamp") << 8e12 + 1 << qint64(8000000000000000000);
    QTest::newRow("far past the clamp") << 1e300 << qint64(8000000000000000000);
    QTest::newRow("NaN") << std::nan("") << qint64(0);
    QTest::newRow("plus infinity") << std::numeric_limits<double>::infinity() << qint64(0);
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << qint64(0);
}

void SyncRevisionTest::syncTicksAreMillisecondsSince1970ClampedAndNaNSafe()
{
    QFETCH(double, secondsSince1970);
    QFETCH(qint64, expected);
    // The global syncTick is called with :: so the name is looked up at namespace scope.
    QCOMPARE(::syncTick(Instant::fromSecondsSince1970(secondsSince1970)), expected);
}

void SyncRevisionTest::revisionDecodingReadsAnyCaseDeviceAndRefusesNonIntegerTicks_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("tick");
    QTest::addColumn<QString>("deviceText");

    // upper is the expected deviceText for both spellings, so a lower-case device in the JSON must
    // read back as upper case.
    const QString upper = QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678");
    QTest::newRow("upper-case device") << QByteArray(R"({"tick": 12, "device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << true << qint64(12) << upper;
    QTest::newRow("lower-case device reads as the same device")
        << QByteArray(R"({"tick": 12, "device": "abcdef01-2345-4678-9abc-def012345678"})") << true << qint64(12) << upper;
    QTest::newRow("negative tick reads; validation judges it")
        << QByteArray(R"({"tick": -3, "device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << true << qint64(-3) << upper;
    // 1e19 is larger than the qint64 maximum of about 9.22e18, so it cannot be a tick.
    QTest::newRow("tick 1e19") << QByteArray(R"({"tick": 1e19, "device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << false << qint64(0) << QString();
    QTest::newRow("tick 5.5") << QByteArray(R"({"tick": 5.5, "device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << false << qint64(0) << QString();
    QTest::newRow("tick as text") << QByteArray(R"({"tick": "5", "device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << false << qint64(0) << QString();
    QTest::newRow("tick null") << QByteArray(R"({"tick": null, "device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << false << qint64(0) << QString();
    QTest::newRow("tick missing") << QByteArray(R"({"device": "ABCDEF01-2345-4678-9ABC-DEF012345678"})") << false << qint64(0) << QString();
    QTest::newRow("device missing") << QByteArray(R"({"tick": 1})") << false << qint64(0) << QString();
    QTest::newRow("device in braces") << QByteArray(R"({"tick": 1, "device": "{ABCDEF01-2345-4678-9ABC-DEF012345678}"})") << false << qint64(0) << QString();
    // This id has only 35 characters; the final group is one digit short.
    QTest::newRow("device too short") << QByteArray(R"({"tick": 1, "device": "ABCDEF01-2345-4678-9ABC-DEF01234567"})") << false << qint64(0) << QString();
    QTest::newRow("device not hexadecimal") << QByteArray(R"({"tick": 1, "device": "GBCDEF01-2345-4678-9ABC-DEF012345678"})") << false << qint64(0)
                                            << QString();
    QTest::newRow("device as number") << QByteArray(R"({"tick": 1, "device": 7})") << false << qint64(0) << QString();
}

void SyncRevisionTest::revisionDecodingReadsAnyCaseDeviceAndRefusesNonIntegerTicks()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(qint64, tick);
    QFETCH(QString, deviceText);

    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Guards the test data itself: an empty object would mean the JSON literal failed to parse,
    // not that decode refused it.
    QVERIFY(!object.isEmpty());
    if (!valid) {
        // The (void) cast discards decode's result inside the macro, which only checks that a
        // DecodingError is thrown.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncRevision::decode(object));
        return;
    }
    const SyncRevision revision = SyncRevision::decode(object);
    QCOMPARE(revision.tick, tick);
    QCOMPARE(revision.deviceText(), deviceText);
    // Re-encoding must write the device as the same text deviceText returns. Decoding that output
    // must then give an equal revision.
    const QJsonObject written = revision.encode();
    QCOMPARE(written.value(QStringLiteral("device")).toString(), deviceText);
    QCOMPARE(SyncRevision::decode(written), revision);
}

void SyncRevisionTest::largeTickSurvivesTextRoundTrip()
{
    // Beyond 2^53 a double cannot hold the tick; the text must carry every digit.
    for (const qint64 tick : { SyncSnapshot::kMaxClock, std::numeric_limits<qint64>::max(), qint64(9007199254740993) }) {
        const SyncRevision revision { tick, deviceX() };
        // Compact output goes through real JSON text, not just a QJsonObject, so the number must
        // survive being written and parsed.
        const QByteArray text = QJsonDocument(revision.encode()).toJson(QJsonDocument::Compact);
        QCOMPARE(SyncRevision::decode(QJsonDocument::fromJson(text).object()), revision);
    }
}

QTEST_GUILESS_MAIN(SyncRevisionTest)
#include "syncrevisiontest.moc"
