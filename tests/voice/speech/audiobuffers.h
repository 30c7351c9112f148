#pragma once

#include "voice/speech/audiomeasures.h"

#include <cmath>
#include <numbers>
#include <vector>

// Owned sample arrays for the measures' buffer views: planar, one array per channel.
struct TestAudio
{
    double rate = 48000;
    std::vector<std::vector<float>> channels;

    [[nodiscard]] VoiceAudioBuffer buffer() const
    {
        VoiceAudioBuffer b;
        b.frameLength = channels.empty() ? 0 : qsizetype(channels.front().size());
        b.sampleRate = rate;
        b.channelCount = int(channels.size());
        for (const auto &c : channels) {
            b.channels.push_back(c.data());
        }
        return b;
    }
};

// A sine of the given RMS at a frequency; sample n of the whole stream is `first` + n.
inline std::vector<float> tone(double rate, double frequency, double rms, qsizetype frames, qsizetype first = 0)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (qsizetype n = 0; n < frames; ++n) {
        samples[size_t(n)] = float(rms * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * frequency * double(first + n) / rate));
    }
    return samples;
}

inline TestAudio mono(double rate, std::vector<float> samples)
{
    return TestAudio { rate, { std::move(samples) } };
}
