/*
 * Tests several text helpers: canonical equivalence and its comparison key, ordering by code
 * point, counting and cutting by grapheme, UuidText parsing and formatting, and converting an
 * Instant to a QDateTime. Each pair of slots is a data table followed by a test that fetches one
 * row.
 */
#include "data/core/text.h"
#include "data/core/instant.h"
#include "data/core/uuidtext.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

class TextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsAreEquivalentWhenCanonicallyEqual_data();
    void textsAreEquivalentWhenCanonicallyEqual();
    void scalarComparisonOrdersByCodePointNotCodeUnit_data();
    void scalarComparisonOrdersByCodePointNotCodeUnit();
    void graphemeCountsAndCutsKeepUserPerceivedCharactersWhole_data();
    void graphemeCountsAndCutsKeepUserPerceivedCharactersWhole();
    void uuidTextsParseOnlyAsDashedHexInEitherCase_data();
    void uuidTextsParseOnlyAsDashedHexInEitherCase();
    void instantToDateTimeIsTotal_data();
    void instantToDateTimeIsTotal();
};

void TextTest::textsAreEquivalentWhenCanonicallyEqual_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same ascii") << QStringLiteral("abc") << QStringLiteral("abc") << true;
    QTest::newRow("case differs") << QStringLiteral("abc") << QStringLiteral("ABC") << false;
    // Precomposed é and e plus a combining acute are canonically equal, as are a Hangul syllable
    // and its jamo; case or a different accent is not.
    QTest::newRow("composed vs decomposed") << QStringLiteral("\u00e9") << QStringLiteral("e\u0301") << true;
    QTest::newRow("hangul syllable vs jamo") << QStringLiteral("\uac00") << QStringLiteral("\u1100\u1161") << true;
    QTest::newRow("different accents") << QStringLiteral("e\u0301") << QStringLiteral("e\u0300") << false;
    QTest::newRow("chinese") << QStringLiteral("工作") << QStringLiteral("工作") << true;
}

void TextTest::textsAreEquivalentWhenCanonicallyEqual()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(Text::equivalent(a, b), equal);
    // Text::key must agree with equivalent, so keys can stand in for canonical comparison.
    QCOMPARE(Text::key(a) == Text::key(b), equal);
}

void TextTest::scalarComparisonOrdersByCodePointNotCodeUnit_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("equal") << QStringLiteral("abc") << QStringLiteral("abc") << 0;
    QTest::newRow("prefix first") << QStringLiteral("ab") << QStringLiteral("abc") << -1;
    QTest::newRow("digit before letter") << QStringLiteral("0A") << QStringLiteral("A0") << -1;
    // U+1F600 is above U+FF01 as a scalar, below it as UTF-16 code units.
    QTest::newRow("astral after BMP private use") << QStringLiteral("\U0001F600") << QStringLiteral("\uFF01") << 1;
    // Two characters with no surrogates involved keep plain order: U+4E00 sorts before U+1F600
    // either way.
    QTest::newRow("BMP below surrogates stays") << QStringLiteral("\u4E00") << QStringLiteral("\U0001F600") << -1;
}

void TextTest::scalarComparisonOrdersByCodePointNotCodeUnit()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    QCOMPARE(Text::compareScalar(a, b), sign);
    // Swapping the arguments must flip the sign.
    QCOMPARE(Text::compareScalar(b, a), -sign);
}

void TextTest::graphemeCountsAndCutsKeepUserPerceivedCharactersWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstTwo");
    QTest::newRow("chinese") << QStringLiteral("写周报") << 3 << QStringLiteral("写周");
    // e with a combining acute is one grapheme, so the first two graphemes take all three code
    // units.
    QTest::newRow("combining mark") << QStringLiteral("e\u0301x") << 2 << QStringLiteral("e\u0301x");
    // The joined family emoji is one grapheme of eight UTF-16 code units (three astral characters
    // and two joiners), so the count is 3 and a cut after two keeps it whole.
    QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467ab") << 3
                                  << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467a");
    QTest::newRow("empty") << QString() << 0 << QString();
}

void TextTest::graphemeCountsAndCutsKeepUserPerceivedCharactersWhole()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, firstTwo);
    QCOMPARE(Text::graphemeCount(text), count);
    QCOMPARE(Text::firstGraphemes(text, 2), firstTwo);
}

void TextTest::uuidTextsParseOnlyAsDashedHexInEitherCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789") << true;
    QTest::newRow("lower") << QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789") << true;
    QTest::newRow("nil") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
    QTest::newRow("braces") << QStringLiteral("{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}") << false;
    QTest::newRow("no dashes") << QStringLiteral("0A1B2C3D4E5F6789ABCDEF0123456789") << false;
    QTest::newRow("misplaced dash") << QStringLiteral("0A1B2C3-D4E5F-6789-ABCD-EF0123456789") << false;
    QTest::newRow("not hex") << QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF012345678G") << false;
    // The full-width zero counts as a digit in Unicode but is not ASCII hex, so it is refused.
    QTest::newRow("full-width digit") << QStringLiteral("\uFF10A1B2C3D-4E5F-6789-ABCD-EF012345678") << false;
    QTest::newRow("trailing space") << QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789 ") << false;
}

void TextTest::uuidTextsParseOnlyAsDashedHexInEitherCase()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto uuid = UuidText::parse(text);
    QCOMPARE(uuid.has_value(), valid);
    if (valid) {
        // format always gives upper case, so lower-case input comes back in its upper-case form.
        QCOMPARE(UuidText::format(*uuid), text.toUpper());
    }
}

void TextTest::instantToDateTimeIsTotal_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("representable");
    QTest::newRow("reference date") << 0.0 << true;
    // 0.0009 s is 0.9 ms, which floors to 0, so it lands on the same millisecond as the reference
    // instant.
    QTest::newRow("sub-millisecond floors") << 0.0009 << true;
    // Values outside QDateTime's range, and NaN or infinity, must give no value rather than a
    // wrapped or invalid date.
    QTest::newRow("1e300") << 1e300 << false;
    QTest::newRow("-1e300") << -1e300 << false;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
}

void TextTest::instantToDateTimeIsTotal()
{
    QFETCH(double, seconds);
    QFETCH(bool, representable);
    const auto dateTime = Instant::fromSecondsSinceReference(seconds).toDateTime(QTimeZone::utc());
    QCOMPARE(dateTime.has_value(), representable);
    if (representable) {
        // Both representable rows must map to this one millisecond count.
        QCOMPARE(dateTime->toMSecsSinceEpoch(), qint64(978307200000));
    }
}

QTEST_GUILESS_MAIN(TextTest)
#include "texttest.moc"
