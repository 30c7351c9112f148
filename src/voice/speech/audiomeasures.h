#pragma once

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// One buffer of 32-bit float microphone samples, as the measures read it. Planar: `channels`
// holds one array per channel and frame j of channel c is channels[c][j]. Interleaved: every
// channel lives in channels[0] and frame j of channel c is element j × channelCount + c.
// The buffer does not own its samples.
struct VoiceAudioBuffer
{
    qsizetype frameLength = 0;
    double sampleRate = 0;
    int channelCount = 0;
    bool interleaved = false;
    std::vector<const float *> channels;

    // Sample arrays for every channel: one for interleaved data, one per channel otherwise.
    [[nodiscard]] bool hasFloatData() const
    {
        if (channels.empty() || channels.front() == nullptr) {
            return false;
        }
        if (interleaved) {
            return true;
        }
        if (channels.size() < size_t(std::max(channelCount, 0))) {
            return false;
        }
        return std::all_of(channels.begin(), channels.end(), [](const float *c) { return c != nullptr; });
    }
    // Sample of frame j on channel c; only for a buffer with float data.
    [[nodiscard]] float sample(int channel, qsizetype frame) const
    {
        return interleaved ? channels.front()[frame * channelCount + channel] : channels[size_t(channel)][frame];
    }
};

// One measured window of audio: level, duration, the five band amplitudes and when it was measured.
struct VoiceAudioFeatures
{
    double rms = 0;
    double duration = 0;
    std::array<double, 5> bands {};
    // Seconds on the monotonic uptime clock when the window completed.
    double sampledAt = 0;

    friend bool operator==(const VoiceAudioFeatures &, const VoiceAudioFeatures &) = default;
};

// Seconds of a monotonic clock that does not jump with the wall clock.
[[nodiscard]] double voiceUptime();

// Collects the energy of the loudest channel into windows of at least 0.03 s.
class VoiceLevelSampler
{
public:
    struct Level
    {
        double rms = 0;
        double duration = 0;
    };

    static constexpr double kWindow = 0.03;

    // The completed window's level, or nothing while the window is open or the buffer unusable.
    [[nodiscard]] std::optional<Level> sample(const VoiceAudioBuffer &buffer);

    [[nodiscard]] double accumulated() const { return m_accumulated; }
    [[nodiscard]] qint64 accumulatedFrames() const { return m_accumulatedFrames; }

private:
    double m_accumulated = 0;
    double m_accumulatedEnergy = 0;
    qint64 m_accumulatedFrames = 0;
};

// Keeps the last 2048 samples of the loudest channel and measures five bands of them with a
// periodic Hann window and a single-precision real FFT. Make it on the main thread: the FFT
// planner is not thread-safe (the planning is also serialised process-wide, for tests and
// benchmarks that make analysers elsewhere). Using it afterwards on one other thread is fine.
class VoiceSpectrumAnalyzer
{
public:
    static constexpr int kSize = 2048;
    static constexpr int kBins = 1024;
    static constexpr std::array<double, 6> kBandEdges { 100, 250, 500, 1000, 2000, 4000 };
    static constexpr double kPowerDivisor = 786432;

    VoiceSpectrumAnalyzer();
    ~VoiceSpectrumAnalyzer();
    VoiceSpectrumAnalyzer(const VoiceSpectrumAnalyzer &) = delete;
    VoiceSpectrumAnalyzer &operator=(const VoiceSpectrumAnalyzer &) = delete;

    void append(const VoiceAudioBuffer &buffer);
    // Five band amplitudes; five zeros until 2048 samples at the current rate have arrived, or
    // when no transform could be planned.
    [[nodiscard]] std::array<double, 5> bands();

    [[nodiscard]] int filled() const { return m_filled; }
    [[nodiscard]] double rate() const { return m_rate; }
    [[nodiscard]] bool canTransform() const { return m_plan != nullptr; }
    [[nodiscard]] float window(int i) const { return m_window[size_t(i)]; }

private:
    void *m_plan = nullptr;
    float *m_input = nullptr;
    // Interleaved complex output, 1025 bins of (real, imaginary).
    float *m_output = nullptr;
    std::vector<float> m_ring;
    std::vector<float> m_window;
    std::vector<float> m_powers;
    int m_cursor = 0;
    int m_filled = 0;
    double m_rate = 0;
};

// One level sampler and one spectrum analyser per recording start: one features value per
// completed level window, the transform running only then.
class VoiceAudioFeatureSampler
{
public:
    explicit VoiceAudioFeatureSampler(std::function<double()> uptime = voiceUptime);

    [[nodiscard]] std::optional<VoiceAudioFeatures> sample(const VoiceAudioBuffer &buffer);

    VoiceLevelSampler &levels() { return m_levels; }
    VoiceSpectrumAnalyzer &spectrum() { return m_spectrum; }

private:
    VoiceLevelSampler m_levels;
    VoiceSpectrumAnalyzer m_spectrum;
    std::function<double()> m_uptime;
};
