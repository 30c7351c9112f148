// What the microphone thread spends per second of audio: the measures of every buffer, and the
// measures plus the recogniser's share (resampling and cutting into segments). The counter
// "fraction_of_real_time" is seconds of work per second of audio.
#include "voice/speech/audiomeasures.h"
#include "voice/speech/speechsegmenter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kFrames = 1024;
constexpr int kBuffers = 16;

// Speech-like test audio: two tones and a little noise, in 16 buffers.
std::vector<float> makeAudio(double rate, int channels)
{
    std::vector<float> samples(size_t(kFrames) * kBuffers * size_t(channels));
    quint32 state = 1;
    for (size_t j = 0; j < samples.size() / size_t(channels); ++j) {
        state = state * 1664525u + 1013904223u;
        const double t = double(j) / rate;
        const double value
            = 0.05 * std::sin(2 * std::numbers::pi * 220 * t) + 0.02 * std::sin(2 * std::numbers::pi * 1700 * t) + 0.002 * (double(state) / 4294967296.0 - 0.5);
        for (int c = 0; c < channels; ++c) {
            samples[j * size_t(channels) + size_t(c)] = float(value);
        }
    }
    return samples;
}

VoiceAudioBuffer bufferAt(const std::vector<float> &samples, double rate, int channels, int index)
{
    return VoiceAudioBuffer { kFrames, rate, channels, true, { samples.data() + size_t(index) * kFrames * size_t(channels) } };
}

void setCounters(benchmark::State &state, double rate)
{
    const double seconds = double(kFrames) * kBuffers / rate;
    state.counters["fraction_of_real_time"]
        = benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MeasuresPerSecond(benchmark::State &state)
{
    const double rate = double(state.range(0));
    const int channels = int(state.range(1));
    const std::vector<float> samples = makeAudio(rate, channels);
    VoiceAudioFeatureSampler sampler;
    for (auto _ : state) {
        for (int b = 0; b < kBuffers; ++b) {
            benchmark::DoNotOptimize(sampler.sample(bufferAt(samples, rate, channels, b)));
        }
    }
    setCounters(state, rate);
}

void BM_TapPathPerSecond(benchmark::State &state)
{
    const double rate = double(state.range(0));
    const int channels = int(state.range(1));
    const std::vector<float> samples = makeAudio(rate, channels);
    VoiceAudioFeatureSampler sampler;
    SpeechResampler resampler;
    SpeechSegmenter segmenter;
    std::vector<float> mono;
    std::vector<SpeechSegment> closed;
    for (auto _ : state) {
        for (int b = 0; b < kBuffers; ++b) {
            const VoiceAudioBuffer buffer = bufferAt(samples, rate, channels, b);
            benchmark::DoNotOptimize(sampler.sample(buffer));
            mono.clear();
            resampler.append(buffer, mono);
            segmenter.append(mono, closed);
        }
        closed.clear();
    }
    setCounters(state, rate);
}

} // namespace

// 16 kHz mono is the capture format: 16 buffers are 1.024 s of audio and 16 windows.
BENCHMARK(BM_MeasuresPerSecond)->Args({ 16000, 1 })->Args({ 48000, 2 });
BENCHMARK(BM_TapPathPerSecond)->Args({ 16000, 1 })->Args({ 48000, 2 });

BENCHMARK_MAIN();
