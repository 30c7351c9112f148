/*
 * Tests VoiceTranscriptAccumulator by feeding update() a text and an optional start and checking
 * the whole transcript it returns after each step. A step without a start, or with a negative,
 * infinite or NaN one, is open: it replaces the pending text. A step with a start closes an
 * utterance, which is kept in a completed list sorted by start. The returned text joins the
 * completed utterances and then the pending text, one per line. normalized(), which the
 * comparisons use, removes punctuation and white space but keeps letters, digits and symbols.
 */
#include "voice/speech/transcriptaccumulator.h"

#include <QTest>

#include <limits>
#include <optional>

namespace {

// expected is the full transcript update() must return after this step, given all the steps before
// it.
struct Step
{
    QString text;
    std::optional<double> start;
    QString expected;
};

using Steps = QList<Step>;

// Starts that are not finite, used to show they count as open.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// No start: the result belongs to an utterance still being spoken.
Step open(const char *text, const char *expected)
{
    return { QString::fromUtf8(text), std::nullopt, QString::fromUtf8(expected) };
}

Step closed(const char *text, double start, const char *expected)
{
    return { QString::fromUtf8(text), start, QString::fromUtf8(expected) };
}

} // namespace

// Lets QTest carry a Steps list in a data column.
Q_DECLARE_METATYPE(Steps)

class TranscriptAccumulatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sequences_data()
    {
        QTest::addColumn<Steps>("steps");

        // Open results replace one another; the closed one at 0.52 moves into completed and clears
        // the pending text; "明天" is then shown on a new line. In the last two steps, a pending
        // text that begins with the completed utterance is shown alone, and one already contained
        // in it adds nothing.
        QTest::newRow("dictation example") << Steps {
            open("今天下午", "今天下午"),
            open("今天下午三点开会", "今天下午三点开会"),
            closed("今天下午三点开会。", 0.52, "今天下午三点开会。"),
            open("明天", "今天下午三点开会。\n明天"),
            open("今天下午三点开会，明天上午", "今天下午三点开会，明天上午"),
            open("开会", "今天下午三点开会。"),
        };
        // Texts that are empty after trimming, including the ideographic space U+3000, leave the
        // transcript unchanged even when they carry a start.
        QTest::newRow("empty and blank results change nothing") << Steps {
            open("买菜", "买菜"),
            open("", "买菜"),
            closed("  \n\t", 1.0, "买菜"),
            open("\u3000", "买菜"),
        };
        // Starts 0.009 apart count as the same utterance and 0.02 apart as two, so the tolerance
        // lies between those values.
        QTest::newRow("start within the tolerance replaces") << Steps {
            closed("第一句", 1.000, "第一句"),
            closed("第一句话", 1.009, "第一句话"),
        };
        QTest::newRow("start 0.02 apart makes two") << Steps {
            closed("第一句", 1.000, "第一句"),
            closed("第二句", 1.020, "第一句\n第二句"),
        };
        // Completed utterances are ordered by start, not by arrival.
        QTest::newRow("late utterance goes first") << Steps {
            closed("下午开会", 2.0, "下午开会"),
            closed("上午买菜", 0.5, "上午买菜\n下午开会"),
        };
        QTest::newRow("negative, infinite and NaN starts are open") << Steps {
            closed("甲", 0.0, "甲"),
            { QStringLiteral("乙"), -1.0, QStringLiteral("甲\n乙") },
            { QStringLiteral("丙"), kInf, QStringLiteral("甲\n丙") },
            { QStringLiteral("丁"), kNaN, QStringLiteral("甲\n丁") },
        };
        // A closed result replaces a pending text that differs from it instead of being added to
        // it.
        QTest::newRow("closed clears a different pending") << Steps {
            open("打电话", "打电话"),
            closed("写报告", 3.0, "写报告"),
        };
        // A lone mark is shown while nothing else exists; once an utterance is completed, a lone
        // mark adds nothing, since its normalized form is empty.
        QTest::newRow("punctuation alone") << Steps {
            open("。", "。"),
            closed("买牛奶", 1.0, "买牛奶"),
            open("。", "买牛奶"),
        };
        // A completed utterance of punctuation alone is replaced by the next one, even though the
        // starts differ.
        QTest::newRow("punctuation first is replaced") << Steps {
            closed("。", 0.0, "。"),
            closed("好的", 1.0, "好的"),
        };
        // Texts equal after normalization are one utterance despite different starts; the later
        // wording wins whichever one has the mark.
        QTest::newRow("repeat with a mark replaces") << Steps {
            closed("买牛奶", 1.0, "买牛奶"),
            closed("买牛奶。", 2.0, "买牛奶。"),
        };
        QTest::newRow("equal texts, later wins") << Steps {
            closed("买牛奶。", 1.0, "买牛奶。"),
            closed("买牛奶", 2.0, "买牛奶"),
        };
        QTest::newRow("trimmed at both ends") << Steps {
            open("  明天 上午\n", "明天 上午"),
        };
        // Comparison keeps case, so "call bob" is not a repeat of "Call Bob +1", and a text made
        // of a symbol and digits is not empty.
        QTest::newRow("letters keep their case, symbols stay") << Steps {
            closed("Call Bob +1", 0.0, "Call Bob +1"),
            open("call bob", "Call Bob +1\ncall bob"),
            open("¥50", "Call Bob +1\n¥50"),
        };
    }

    // One accumulator runs through all the steps, so each expected text depends on the steps
    // before it.
    void sequences()
    {
        QFETCH(Steps, steps);
        VoiceTranscriptAccumulator accumulator;
        for (const Step &step : steps) {
            QCOMPARE(accumulator.update(step.text, step.start), step.expected);
        }
    }

    // Completed entries store trimmed text sorted by start whatever the order of arrival, and the
    // open result stays apart in pending().
    void keepsClosedUtterancesSortedAndTrimmed()
    {
        VoiceTranscriptAccumulator accumulator;
        accumulator.update(QStringLiteral(" 三 "), 3.0);
        accumulator.update(QStringLiteral("一"), 1.0);
        accumulator.update(QStringLiteral("二"), 2.0);
        accumulator.update(QStringLiteral("还在说"), std::nullopt);
        const QList<VoiceTranscriptAccumulator::Utterance> expected { { 1.0, QStringLiteral("一") },
                                                                      { 2.0, QStringLiteral("二") },
                                                                      { 3.0, QStringLiteral("三") } };
        QCOMPARE(accumulator.completed(), expected);
        QCOMPARE(accumulator.pending(), QStringLiteral("还在说"));
    }

    void normalized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Chinese marks") << QStringLiteral("你好，世界。真的？是！甲、乙；丙：丁") << QStringLiteral("你好世界真的是甲乙丙丁");
        QTest::newRow("full-width brackets and quotes") << QStringLiteral("（备注）「会议」“引用”") << QStringLiteral("备注会议引用");
        QTest::newRow("spaces of every kind") << QStringLiteral("a b\u3000c\u00A0d\te\nf\u2028g\u0085h") << QStringLiteral("abcdefgh");
        // "@" and "#" are punctuation (Po) by their category; "+", "=", "¥" and "$" are symbols.
        QTest::newRow("symbols stay") << QStringLiteral("1+1=2 ¥5 $3 @x#") << QStringLiteral("1+1=2¥5$3x");
        QTest::newRow("ASCII punctuation") << QStringLiteral("a-b_c(d)[e]!f?g.h,i\"j'k") << QStringLiteral("abcdefghijk");
        // Characters outside the BMP, stored as surrogate pairs, are kept or removed as whole
        // characters.
        QTest::newRow("scalars beyond the BMP") << QStringLiteral("𠀀，😀") << QStringLiteral("𠀀😀");
    }

    void normalized()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(VoiceTranscriptAccumulator::normalized(text), expected);
    }
};

QTEST_GUILESS_MAIN(TranscriptAccumulatorTest)
#include "transcriptaccumulatortest.moc"
