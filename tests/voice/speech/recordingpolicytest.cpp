/*
 * Tests for VoiceRecordingPolicy, driven only through its constructor, its public fields and
 * update(rms, duration, bands, now). Each test feeds a short series of windows and checks what the
 * fields hold afterwards: the noise floor, the five smoothed waveform bars, the voice run and
 * heard flag, and the sample and signal timestamps. Data-driven slots give the inputs per row, and
 * bandFor turns a wanted bar target into the band amplitude that produces it. The policy is a
 * plain value: one test copies it and compares the copy with operator==.
 */
#include "voice/speech/recordingpolicy.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Passed as a duration or RMS to check that non-finite windows are rejected.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Holds no bands, as for a level-only window; no bar gets a target from it.
const std::vector<double> kNoBands;

// The band amplitude whose bar target against the floor is t.
double bandFor(double t, double floor)
{
    // Inverts the target mapping so that log10(1 + band / floor) / 1.6 gives t back. With the
    // initial floor 0.00025, t = 1 needs 0.00025 × (10^1.6 − 1) ≈ 0.0097.
    return floor * (std::pow(10.0, 1.6 * t) - 1);
}

} // namespace

// Each slot builds its own policy, so no state is shared between rows or tests.
class RecordingPolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows the floor from its initial value down to the clamp at its minimum.
    void workedNumbers()
    {
        // The argument sets startedAt; the bars start at zero and the floor at 0.00025.
        VoiceRecordingPolicy policy(100);
        QCOMPARE(policy.startedAt, 100.0);
        QCOMPARE(policy.noiseFloor, 0.00025);
        QCOMPARE(policy.waveform, (std::array<double, 5> {}));

        // A quiet window of RMS 0 lowers the floor by 5 %.
        policy.update(0, 0.0427, kNoBands, 1);
        QCOMPARE(policy.noiseFloor, 0.0002375);
        QVERIFY(!policy.lastSignalAt);
        QCOMPARE(policy.lastSampleAt, std::optional<double>(1));
        QVERIFY(!policy.hasNonzeroSample);

        // 32 quiet windows in all bring it to the minimum, 31 do not.
        for (int i = 1; i < 31; ++i) {
            policy.update(0, 0.0427, kNoBands, 1);
        }
        QVERIFY(policy.noiseFloor > VoiceRecordingPolicy::kMinimumFloor);
        policy.update(0, 0.0427, kNoBands, 1);
        QCOMPARE(policy.noiseFloor, VoiceRecordingPolicy::kMinimumFloor);
        policy.update(0, 0.0427, kNoBands, 1);
        QCOMPARE(policy.noiseFloor, VoiceRecordingPolicy::kMinimumFloor);
        // Every accepted window adds its duration, quiet or not: 33 windows of 0.0427 s.
        QCOMPARE(policy.sampledDuration, 33 * 0.0427);
    }

    void smoothingFactors_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("expected");

        // With windows of 0.0427 s a rising bar moves 0.6128 of the way, a falling one 0.4341.
        QTest::newRow("rising from zero") << 0.0 << 1.0 << 0.6128;
        // The bar keeps 0.4341 of its old height, so 1 − 0.4341 remains after one window.
        QTest::newRow("falling to zero") << 1.0 << 0.0 << 1 - 0.4341;
    }

    void smoothingFactors()
    {
        QFETCH(double, start);
        QFETCH(double, target);
        QFETCH(double, expected);
        VoiceRecordingPolicy policy;
        policy.waveform.fill(start);
        const double floor = policy.noiseFloor;
        // Without the margin, rounding could leave the target just under 1 and the bar would miss
        // 0.6128.
        const double band = bandFor(target, floor) * 1.001; // a hair over: the target clamps to exactly 1
        const std::vector<double> bands(5, target > 0 ? band : 0.0);
        policy.update(target > 0 ? 0.01 : 0.0, 0.0427, bands, 0);
        for (const double bar : policy.waveform) {
            QVERIFY2(std::abs(bar - expected) < 0.0001, qPrintable(QString::number(bar)));
        }
    }

    void rejectedWindowsChangeNothing_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("duration");

        QTest::newRow("duration 0") << 0.01 << 0.0;
        QTest::newRow("negative duration") << 0.01 << -0.04;
        QTest::newRow("infinite duration") << 0.01 << kInf;
        QTest::newRow("duration not a number") << 0.01 << kNaN;
        QTest::newRow("rms not a number") << kNaN << 0.04;
        QTest::newRow("infinite rms") << kInf << 0.04;
    }

    void rejectedWindowsChangeNothing()
    {
        QFETCH(double, rms);
        QFETCH(double, duration);
        VoiceRecordingPolicy policy(5);
        const std::vector<double> bands(5, 0.01);
        policy.update(0.01, 0.04, bands, 10);
        // Snapshot of every field, so the comparison below catches a change to any of them.
        const VoiceRecordingPolicy before = policy;
        policy.update(rms, duration, bands, 10.1);
        QVERIFY(policy == before);

        // The rejected window did not count as a sample: a window 0.3 s after the last accepted
        // one still finds the gap and starts the bars from zero.
        policy.update(0.0, 0.04, kNoBands, 10.3);
        QCOMPARE(policy.waveform, (std::array<double, 5> {}));
    }

    void gapClearsTheBars_data()
    {
        QTest::addColumn<double>("later");
        QTest::addColumn<bool>("cleared");

        // The last sample was at 20, so 0.3 s later is past the gap limit and 0.25 s is not.
        QTest::newRow("0.3 s later") << 0.3 << true;
        QTest::newRow("0.25 s later is no gap") << 0.25 << false;
        QTest::newRow("0.1 s later") << 0.1 << false;
    }

    void gapClearsTheBars()
    {
        QFETCH(double, later);
        QFETCH(bool, cleared);
        VoiceRecordingPolicy policy;
        const std::vector<double> loud(5, 1.0);
        // The first window never clears anything (there is no earlier one): it raises the bars.
        policy.update(0.01, 1, loud, 20);
        QVERIFY(policy.waveform[2] > 0.99);
        // A voice window with the same loud bands: from zero after a gap, else from the top.
        policy.update(0.01, 0.0427, loud, 20 + later);
        if (cleared) {
            QVERIFY(std::abs(policy.waveform[2] - 0.6128) < 0.0001);
        } else {
            QVERIFY(policy.waveform[2] > 0.99);
        }
    }

    void voiceThreshold_data()
    {
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("rms");
        QTest::addColumn<bool>("voice");

        // The threshold is the larger of 3.2 × floor and 0.00065, and a window at exactly the
        // threshold counts as voice. At the initial floor 3.2 × 0.00025 = 0.0008 wins.
        QTest::newRow("initial floor, exactly 3.2 × floor") << 0.00025 << 3.2 * 0.00025 << true;
        QTest::newRow("initial floor, just below") << 0.00025 << 0.00079 << false;
        // At floor 0.0001, 3.2 × floor is only 0.00032, so the absolute 0.00065 decides.
        QTest::newRow("low floor, absolute threshold") << 0.0001 << 0.00065 << true;
        QTest::newRow("low floor, 3.2 × floor is not enough") << 0.0001 << 0.00032 << false;
        QTest::newRow("low floor, just below absolute") << 0.0001 << 0.000649 << false;
        // A quiet window here moves the floor to 0.95 × 0.01 + 0.05 × 0.031 = 0.01105.
        QTest::newRow("high floor") << 0.01 << 0.031 << false;
        QTest::newRow("high floor, equal") << 0.01 << 3.2 * 0.01 << true;
    }

    void voiceThreshold()
    {
        QFETCH(double, floor);
        QFETCH(double, rms);
        QFETCH(bool, voice);
        VoiceRecordingPolicy policy;
        policy.noiseFloor = floor;
        policy.update(rms, 0.04, kNoBands, 3);
        QCOMPARE(policy.lastSignalAt.has_value(), voice);
        // A voice window never moves the floor; a quiet one follows it.
        QCOMPARE(policy.noiseFloor, voice ? floor : std::max(0.00005, 0.95 * floor + 0.05 * rms));
        QCOMPARE(policy.consecutiveVoice, voice ? 0.04 : 0.0);
        // Any RMS above zero sets it, whether the window counts as voice or not.
        QVERIFY(policy.hasNonzeroSample);
    }

    void barTargetsAndPlacement_data()
    {
        QTest::addColumn<QList<double>>("targets");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<QList<double>>("bars");

        // Band order 0.3, 0.9, 0.1, 0.5, 0.7: largest in the middle, then positions 1, 3, 0, 4.
        QTest::newRow("ranked into place") << QList<double> { 0.3, 0.9, 0.1, 0.5, 0.7 } << true << QList<double> { 0.3, 0.7, 0.9, 0.5, 0.1 };
        QTest::newRow("not voice: all fall") << QList<double> { 0.3, 0.9, 0.1, 0.5, 0.7 } << false << QList<double> { 0, 0, 0, 0, 0 };
        // Non-finite amplitudes pass through bandFor unchanged and count as target 0. Ranking 0.5,
        // 0.3, 0.1, 0, 0 into positions 2, 1, 3, 0, 4 gives these bars.
        QTest::newRow("non-finite band is 0") << QList<double> { 0.3, kNaN, 0.1, 0.5, kInf } << true << QList<double> { 0, 0.3, 0.5, 0.1, 0 };
        QTest::newRow("clamped to 1") << QList<double> { 2.0, 0.5, 0.5, 0.5, 0.5 } << true << QList<double> { 0.5, 0.5, 1, 0.5, 0.5 };
        // The bars get targets only when exactly five bands come; any other count leaves all five
        // at zero.
        QTest::newRow("four bands: none") << QList<double> { 0.9, 0.9, 0.9, 0.9 } << true << QList<double> { 0, 0, 0, 0, 0 };
        QTest::newRow("six bands: none") << QList<double> { 0.9, 0.9, 0.9, 0.9, 0.9, 0.9 } << true << QList<double> { 0, 0, 0, 0, 0 };
        QTest::newRow("level event: none") << QList<double> {} << true << QList<double> { 0, 0, 0, 0, 0 };
    }

    void barTargetsAndPlacement()
    {
        QFETCH(QList<double>, targets);
        QFETCH(bool, voice);
        QFETCH(QList<double>, bars);
        VoiceRecordingPolicy policy;
        const double floor = policy.noiseFloor;
        std::vector<double> bands;
        for (const double t : targets) {
            // Keeps NaN and infinity as they are, since bandFor would only turn them into other
            // non-finite values.
            bands.push_back(std::isfinite(t) ? bandFor(t, floor) : t);
        }
        // A window of 2 s counts as 1 s: the bars all but reach their targets.
        policy.update(voice ? 0.01 : 0.0, 2, bands, 0);
        for (size_t i = 0; i < 5; ++i) {
            QVERIFY2(std::abs(policy.waveform[i] - bars[qsizetype(i)]) < 1e-6, qPrintable(QStringLiteral("bar %1: %2").arg(i).arg(policy.waveform[i])));
        }
        // The voice test, the floor and the voice run apply whatever the bands.
        QCOMPARE(policy.consecutiveVoice, voice ? 1.0 : 0.0);
        QCOMPARE(policy.heardVoice, voice);
        QCOMPARE(policy.sampledDuration, 2.0);
    }

    void barCut()
    {
        VoiceRecordingPolicy policy;
        // The cut zeroes bars below 0.015; a bar at exactly 0.015 stays.
        policy.waveform = { 0.0149, 0.015, 0.5, 0.01, 0.2 };
        // So short a window moves no bar at all; only the cut applies.
        policy.update(0, 1e-300, kNoBands, 0);
        QCOMPARE(policy.waveform, (std::array<double, 5> { 0, 0.015, 0.5, 0, 0.2 }));
    }

    void heardVoiceRun_data()
    {
        QTest::addColumn<QList<double>>("rms");
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<double>("run");

        // Two voice windows make a 0.18 s run, which is enough for heardVoice, while the 0.1 s run
        // of the last row is not.
        QTest::newRow("two windows of 0.09 s") << QList<double> { 0.01, 0.01 } << QList<double> { 0.09, 0.09 } << true << 0.18;
        // A quiet window resets the run to 0, so only the last 0.09 s counts and never reaches the
        // length needed.
        QTest::newRow("a quiet window between") << QList<double> { 0.01, 0.0, 0.01 } << QList<double> { 0.09, 0.09, 0.09 } << false << 0.09;
        // The quiet windows empty the run, but heardVoice stays set once reached.
        QTest::newRow("heard stays after silence") << QList<double> { 0.01, 0.01, 0.0, 0.0 } << QList<double> { 0.1, 0.1, 0.1, 0.1 } << true << 0.0;
        QTest::newRow("a 2 s window counts 1 s") << QList<double> { 0.01 } << QList<double> { 2.0 } << true << 1.0;
        QTest::newRow("short voice") << QList<double> { 0.01, 0.01 } << QList<double> { 0.05, 0.05 } << false << 0.1;
    }

    void heardVoiceRun()
    {
        QFETCH(QList<double>, rms);
        QFETCH(QList<double>, durations);
        QFETCH(bool, heard);
        QFETCH(double, run);
        VoiceRecordingPolicy policy;
        // Windows come 0.1 s apart, so no two of them are more than 0.25 s apart.
        double now = 0;
        std::optional<double> lastVoice;
        for (qsizetype i = 0; i < rms.size(); ++i) {
            now += 0.1;
            policy.update(rms[i], durations[i], kNoBands, now);
            // RMS 0.01 is above the initial threshold of 0.0008 and RMS 0 is below it, so a
            // positive RMS marks a voice window here.
            if (rms[i] > 0) {
                lastVoice = now;
            }
        }
        QCOMPARE(policy.heardVoice, heard);
        QVERIFY(std::abs(policy.consecutiveVoice - run) < 1e-12);
        QCOMPARE(policy.lastSignalAt, lastVoice);
    }
};

QTEST_GUILESS_MAIN(RecordingPolicyTest)
#include "recordingpolicytest.moc"
