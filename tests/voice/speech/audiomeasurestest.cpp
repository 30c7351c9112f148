#include "voice/speech/audiomeasures.h"

#include "audiobuffers.h"

#include <QTest>

#include <limits>

using Bands = std::array<double, 5>;
Q_DECLARE_METATYPE(Bands)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void compareBands(const Bands &actual, const Bands &expected, double tolerance)
{
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            QFAIL(qPrintable(QStringLiteral("band %1: %2, expected %3").arg(i).arg(actual[i], 0, 'g', 9).arg(expected[i], 0, 'g', 9)));
        }
    }
}

} // namespace

class AudioMeasuresTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelWindows_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<int>("windows");
        QTest::addColumn<double>("duration");

        // Two 1024-frame buffers make one window: 0.0427 s at 48 kHz, 0.0464 s at 44.1 kHz.
        QTest::newRow("48 kHz, two buffers") << 48000.0 << QList<int> { 1024, 1024 } << 1 << 2048.0 / 48000;
        QTest::newRow("44.1 kHz, two buffers") << 44100.0 << QList<int> { 1024, 1024 } << 1 << 2048.0 / 44100;
        QTest::newRow("48 kHz, one buffer stays open") << 48000.0 << QList<int> { 1024 } << 0 << 0.0;
        QTest::newRow("exactly 0.03 s alone") << 48000.0 << QList<int> { 1440 } << 1 << 0.03;
        QTest::newRow("16 kHz, one buffer is a window") << 16000.0 << QList<int> { 1024 } << 1 << 0.064;
        QTest::newRow("48 kHz, four buffers") << 48000.0 << QList<int> { 1024, 1024, 1024, 1024 } << 2 << 2048.0 / 48000;
    }

    void levelWindows()
    {
        QFETCH(double, rate);
        QFETCH(QList<int>, frames);
        QFETCH(int, windows);
        QFETCH(double, duration);
        VoiceLevelSampler sampler;
        int seen = 0;
        for (const int count : frames) {
            const TestAudio audio = mono(rate, std::vector<float>(size_t(count), 0.5f));
            if (const auto level = sampler.sample(audio.buffer())) {
                ++seen;
                QCOMPARE(level->rms, 0.5);
                QCOMPARE(level->duration, duration);
            }
        }
        QCOMPARE(seen, windows);
    }

    void levelTakesTheLoudestChannel()
    {
        VoiceLevelSampler sampler;
        TestAudio audio { 16000, { std::vector<float>(1024, 0.0f), std::vector<float>(1024, -0.2f) } };
        const auto level = sampler.sample(audio.buffer());
        QVERIFY(level);
        QCOMPARE(float(level->rms), 0.2f);

        // Interleaved: frame j of channel c is element j × 2 + c.
        std::vector<float> interleaved(2048, 0.0f);
        for (size_t j = 0; j < 1024; ++j) {
            interleaved[j * 2 + 1] = 0.3f;
        }
        VoiceAudioBuffer buffer { 1024, 16000, 2, true, { interleaved.data() } };
        const auto second = sampler.sample(buffer);
        QVERIFY(second);
        QCOMPARE(float(second->rms), 0.3f);
    }

    void unusableBuffersChangeNothing_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("data");

        QTest::newRow("no frames") << 0 << 48000.0 << true;
        QTest::newRow("rate 0") << 1024 << 0.0 << true;
        QTest::newRow("negative rate") << 1024 << -48000.0 << true;
        QTest::newRow("rate not a number") << 1024 << kNaN << true;
        QTest::newRow("no float data") << 1024 << 48000.0 << false;
        QTest::newRow("fewer arrays than channels") << -1 << 48000.0 << true;
    }

    void unusableBuffersChangeNothing()
    {
        QFETCH(int, frames);
        QFETCH(double, rate);
        QFETCH(bool, data);
        std::vector<float> samples(4096, 0.25f);
        // Frames −1 stands for a planar stereo buffer that carries only one sample array.
        VoiceAudioBuffer buffer { frames < 0 ? 1024 : frames, rate, frames < 0 ? 2 : 1, false, { data ? samples.data() : nullptr } };

        VoiceAudioFeatureSampler sampler([] { return 1.0; });
        const TestAudio first = mono(48000, tone(48000, 1500, 0.01, 1024));
        QVERIFY(!sampler.sample(first.buffer()));
        QVERIFY(!sampler.sample(buffer));
        QCOMPARE(sampler.levels().accumulatedFrames(), 1024);
        QCOMPARE(sampler.spectrum().filled(), 1024);
        QCOMPARE(sampler.spectrum().rate(), 48000.0);
    }

    void nonFiniteSampleMakesTheWindowUnusable()
    {
        VoiceLevelSampler sampler;
        std::vector<float> samples(2048, 0.1f);
        samples[7] = std::numeric_limits<float>::quiet_NaN();
        const auto level = sampler.sample(mono(16000, samples).buffer());
        QVERIFY(level);
        QVERIFY(std::isnan(level->rms));
    }

    void hannWindowIsPeriodic()
    {
        VoiceSpectrumAnalyzer analyzer;
        QCOMPARE(analyzer.window(0), 0.0f);
        QCOMPARE(analyzer.window(1024), 1.0f);
        QCOMPARE(analyzer.window(512), 0.5f);
        QCOMPARE(analyzer.window(1), analyzer.window(2047));
        QVERIFY(analyzer.canTransform());
    }

    void toneBands_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<Bands>("expected");
        QTest::addColumn<double>("tolerance");

        // Reference values from a double-precision transform of the same windowed samples.
        QTest::newRow("1500 Hz at 48 kHz, one band") << 48000.0 << 1500.0 << Bands { 0, 0, 0, 0.01, 0 } << 1e-6;
        QTest::newRow("300 Hz at 48 kHz") << 48000.0 << 300.0 << Bands { 0.00008691, 0.00999962, 0.00000309, 0.00000015, 0.00000002 } << 2e-7;
        QTest::newRow("1000 Hz at 48 kHz, shared") << 48000.0 << 1000.0 << Bands { 0.00000016, 0.00000048, 0.00612625, 0.00790374, 0.00000008 } << 2e-7;
        QTest::newRow("1500 Hz at 44.1 kHz") << 44100.0 << 1500.0 << Bands { 0.00000003, 0.00000007, 0.00000039, 0.01, 0.00000041 } << 2e-7;
        // Bin 128 is a band edge: the window's neighbour bin (a sixth of the power) falls below it.
        QTest::newRow("1000 Hz at 16 kHz, on an edge") << 16000.0 << 1000.0 << Bands { 0, 0, 0.01 / std::sqrt(6.0), 0.01 * std::sqrt(5.0 / 6.0), 0 } << 1e-6;
        QTest::newRow("3000 Hz at 16 kHz") << 16000.0 << 3000.0 << Bands { 0, 0, 0, 0, 0.01 } << 1e-6;
        // 4000 Hz maps to bin 1024, clipped: the top band ends at bin 1023.
        QTest::newRow("3000 Hz at 8 kHz") << 8000.0 << 3000.0 << Bands { 0, 0, 0, 0, 0.01 } << 1e-6;
        // Below 8 kHz a band whose lower edge maps past bin 1023 is 0.
        QTest::newRow("1500 Hz at 4 kHz") << 4000.0 << 1500.0 << Bands { 0, 0, 0, 0.01, 0 } << 1e-6;
        QTest::newRow("tone below every band") << 48000.0 << 46.875 << Bands { 0.00000000, 0, 0, 0, 0 } << 2e-6;
    }

    void toneBands()
    {
        QFETCH(double, rate);
        QFETCH(double, frequency);
        QFETCH(Bands, expected);
        QFETCH(double, tolerance);
        VoiceSpectrumAnalyzer analyzer;
        analyzer.append(mono(rate, tone(rate, frequency, 0.01, 2048)).buffer());
        compareBands(analyzer.bands(), expected, tolerance);
    }

    void silentAndClippedBuffers()
    {
        VoiceAudioFeatureSampler silent([] { return 3.5; });
        (void)silent.sample(mono(48000, std::vector<float>(1024, 0.0f)).buffer());
        const auto quiet = silent.sample(mono(48000, std::vector<float>(1024, 0.0f)).buffer());
        QVERIFY(quiet);
        QCOMPARE(*quiet, (VoiceAudioFeatures { 0, 2048.0 / 48000, { 0, 0, 0, 0, 0 }, 3.5 }));

        // A square wave at full scale, 1500 Hz at 48 kHz (32 samples a period): RMS 1. Its
        // fundamental, bin 64, has the amplitude 1 / (8 sin(π/32)); its odd harmonics lie at
        // 4500 Hz and above, outside every band.
        std::vector<float> square(2048);
        for (size_t n = 0; n < square.size(); ++n) {
            square[n] = (n % 32) < 16 ? 1.0f : -1.0f;
        }
        VoiceAudioFeatureSampler clipped([] { return 0.0; });
        (void)clipped.sample(mono(48000, std::vector<float>(square.begin(), square.begin() + 1024)).buffer());
        const auto loud = clipped.sample(mono(48000, std::vector<float>(square.begin() + 1024, square.end())).buffer());
        QVERIFY(loud);
        QCOMPARE(loud->rms, 1.0);
        const double fundamental = 1 / (8 * std::numbers::sqrt2 * std::sin(std::numbers::pi / 32));
        compareBands(loud->bands, Bands { 0, 0, 0, fundamental, 0 }, 1e-5);
    }

    void bandsWaitForAFullRing()
    {
        VoiceAudioFeatureSampler sampler([] { return 7.0; });
        // At 16 kHz each 1024-frame buffer is a window of its own; the first comes before 2048 samples.
        const auto first = sampler.sample(mono(16000, tone(16000, 3000, 0.01, 1024)).buffer());
        QVERIFY(first);
        QVERIFY(first->rms > 0.0099 && first->rms < 0.0101);
        QCOMPARE(first->bands, (Bands { 0, 0, 0, 0, 0 }));
        QCOMPARE(first->sampledAt, 7.0);
        const auto second = sampler.sample(mono(16000, tone(16000, 3000, 0.01, 1024, 1024)).buffer());
        QVERIFY(second);
        compareBands(second->bands, Bands { 0, 0, 0, 0, 0.01 }, 1e-6);
    }

    void aNewRateRestartsTheRing()
    {
        VoiceSpectrumAnalyzer analyzer;
        analyzer.append(mono(48000, tone(48000, 1500, 0.01, 2048)).buffer());
        QCOMPARE(analyzer.filled(), 2048);
        analyzer.append(mono(44100, tone(44100, 1500, 0.01, 1024)).buffer());
        QCOMPARE(analyzer.filled(), 1024);
        QCOMPARE(analyzer.bands(), (Bands { 0, 0, 0, 0, 0 }));
        analyzer.append(mono(44100, tone(44100, 1500, 0.01, 1024, 1024)).buffer());
        compareBands(analyzer.bands(), Bands { 0.00000003, 0.00000007, 0.00000039, 0.01, 0.00000041 }, 2e-7);
    }

    void ringKeepsTheNewestSamples()
    {
        // 3000 samples of a tone: the ring holds the last 2048, oldest first.
        VoiceSpectrumAnalyzer reference;
        reference.append(mono(48000, tone(48000, 1000, 0.01, 2048, 952)).buffer());
        VoiceSpectrumAnalyzer analyzer;
        analyzer.append(mono(48000, tone(48000, 1000, 0.01, 1000)).buffer());
        analyzer.append(mono(48000, tone(48000, 1000, 0.01, 2000, 1000)).buffer());
        compareBands(analyzer.bands(), reference.bands(), 1e-9);
    }

    void spectrumChannelChoice_data()
    {
        QTest::addColumn<int>("pair");
        QTest::addColumn<Bands>("expected");

        QTest::newRow("silent left, signal right") << 0 << Bands { 0, 0, 0, 0.01, 0 };
        QTest::newRow("louder left") << 1 << Bands { 0, 0.02, 0, 0, 0 };
        // The right channel is the left with every other sample negated: the same squares in the
        // same order (exactly equal energy), but its tone lies at 22.5 kHz, outside every band.
        QTest::newRow("equal energy takes the left") << 2 << Bands { 0, 0, 0, 0.01, 0 };
    }

    void spectrumChannelChoice()
    {
        QFETCH(int, pair);
        QFETCH(Bands, expected);
        TestAudio audio { 48000, {} };
        switch (pair) {
        case 0:
            audio.channels = { std::vector<float>(2048, 0.0f), tone(48000, 1500, 0.01, 2048) };
            break;
        case 1:
            // 281.25 Hz is bin 12 exactly.
            audio.channels = { tone(48000, 281.25, 0.02, 2048), tone(48000, 1500, 0.01, 2048) };
            break;
        default: {
            std::vector<float> left = tone(48000, 1500, 0.01, 2048);
            std::vector<float> right = left;
            for (size_t n = 1; n < right.size(); n += 2) {
                right[n] = -right[n];
            }
            audio.channels = { left, right };
        }
        }
        VoiceSpectrumAnalyzer analyzer;
        analyzer.append(audio.buffer());
        compareBands(analyzer.bands(), expected, 1e-6);
    }

    void nonFiniteSamplesInTheSpectrum()
    {
        // Left: one infinite sample and nothing else; right: a tone. The infinite sample counts 0
        // in the choice, so the right channel is measured.
        std::vector<float> left(2048, 0.0f);
        left[5] = std::numeric_limits<float>::infinity();
        TestAudio audio { 48000, { left, tone(48000, 1500, 0.01, 2048) } };
        VoiceSpectrumAnalyzer analyzer;
        analyzer.append(audio.buffer());
        compareBands(analyzer.bands(), Bands { 0, 0, 0, 0.01, 0 }, 1e-6);

        // A NaN in the measured channel is written as 0: the bands stay finite.
        std::vector<float> samples = tone(48000, 1500, 0.01, 2048);
        samples[100] = std::numeric_limits<float>::quiet_NaN();
        VoiceSpectrumAnalyzer second;
        second.append(mono(48000, samples).buffer());
        for (const double b : second.bands()) {
            QVERIFY(std::isfinite(b));
        }
    }

    void whiteNoiseShare()
    {
        // Deterministic noise: the squared bands add up to its power between 100 and 4000 Hz,
        // which for white noise at 16 kHz is (4000 − 100) / 8000 of the whole (a window's worth).
        std::vector<float> noise(2048);
        quint32 state = 12345;
        double power = 0;
        for (float &s : noise) {
            state = state * 1664525u + 1013904223u;
            s = float(double(state) / 4294967296.0 - 0.5);
            power += double(s) * s;
        }
        power /= double(noise.size());
        VoiceSpectrumAnalyzer analyzer;
        analyzer.append(mono(16000, noise).buffer());
        double sum = 0;
        for (const double b : analyzer.bands()) {
            sum += b * b;
        }
        const double share = sum / power;
        QVERIFY2(std::abs(share - 3900.0 / 8000) < 0.05, qPrintable(QString::number(share)));
    }
};

QTEST_GUILESS_MAIN(AudioMeasuresTest)
#include "audiomeasurestest.moc"
