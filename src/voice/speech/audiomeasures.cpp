/*
 * Turns float audio buffers into per-window measures. VoiceLevelSampler adds up the loudest
 * channel's energy until at least 0.03 s have gathered, then yields an RMS. VoiceSpectrumAnalyzer
 * keeps a 2048-sample ring of the loudest channel and turns it into five band amplitudes with an
 * FFTW real transform. VoiceAudioFeatureSampler feeds each buffer to both and emits one features
 * value, stamped with the uptime clock, whenever a level window closes. FFTW planning and plan
 * destruction share one process-wide lock.
 */
#include "voice/speech/audiomeasures.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

namespace {

// FFTW's planner keeps global state; every plan and every destruction goes through this lock.
std::mutex &plannerMutex()
{
    // A function-local static exists before the first analyser is built, whatever the order of
    // static initialisation.
    static std::mutex mutex;
    return mutex;
}

// The bin of a frequency edge, ceil(f × 2048 / rate), kept in a range an integer can hold.
qint64 edgeBin(double frequency, double rate)
{
    // Example at 16 kHz: the 100 Hz edge gives ceil(100 × 2048 / 16000) = ceil(12.8) = 13, and the
    // 4000 Hz edge gives 512.
    const double bin = std::ceil(frequency * VoiceSpectrumAnalyzer::kSize / rate);
    // Negative, zero and NaN results all fail this test and map to bin 0; huge values stop at 1e9
    // so the cast cannot overflow.
    if (!(bin > 0)) {
        return 0;
    }
    return bin >= 1e9 ? qint64(1e9) : qint64(bin);
}

} // namespace

double voiceUptime()
{
    // The steady clock's epoch is unspecified, so only differences between two readings carry
    // meaning.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

std::optional<VoiceLevelSampler::Level> VoiceLevelSampler::sample(const VoiceAudioBuffer &buffer)
{
    // An unusable buffer returns before anything is accumulated, so it neither extends nor closes
    // the window.
    if (buffer.frameLength <= 0 || !(buffer.sampleRate > 0) || !buffer.hasFloatData()) {
        return std::nullopt;
    }
    double energy = 0;
    bool notANumber = false;
    for (int c = 0; c < buffer.channelCount; ++c) {
        double channelEnergy = 0;
        for (qsizetype j = 0; j < buffer.frameLength; ++j) {
            const double s = buffer.sample(c, j);
            channelEnergy += s * s;
        }
        // A NaN sample makes the window unusable, whichever channel holds it.
        if (std::isnan(channelEnergy)) {
            notANumber = true;
        } else {
            energy = std::max(energy, channelEnergy);
        }
    }
    if (notANumber) {
        // The NaN enters the running sum, so the whole window's RMS becomes NaN; the sums reset
        // when the window closes, so the next window starts clean.
        energy = std::numeric_limits<double>::quiet_NaN();
    }
    m_accumulatedEnergy += energy;
    m_accumulatedFrames += buffer.frameLength;
    // At 16 kHz one 1024-frame buffer adds 0.064 s, already past kWindow, so each such buffer
    // closes a window; shorter buffers gather until 0.03 s is reached.
    m_accumulated += double(buffer.frameLength) / buffer.sampleRate;
    if (m_accumulated < kWindow) {
        return std::nullopt;
    }
    // RMS is sqrt(energy / frames) over all gathered frames: 1024 samples all at 0.01 give
    // sqrt(1024 × 0.0001 / 1024) = 0.01.
    const Level level { std::sqrt(m_accumulatedEnergy / double(m_accumulatedFrames)), m_accumulated };
    m_accumulated = 0;
    m_accumulatedEnergy = 0;
    m_accumulatedFrames = 0;
    return level;
}

VoiceSpectrumAnalyzer::VoiceSpectrumAnalyzer()
    : m_ring(kSize, 0.0f)
    , m_window(kSize, 0.0f)
    , m_powers(kSize, 0.0f)
{
    for (int n = 0; n < kSize; ++n) {
        m_window[size_t(n)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kSize));
    }
    const std::lock_guard lock(plannerMutex());
    m_input = fftwf_alloc_real(kSize);
    // kSize / 2 + 1 complex values are kSize + 2 floats, which is why the output is zero-filled to
    // kSize + 2.
    m_output = reinterpret_cast<float *>(fftwf_alloc_complex(kSize / 2 + 1));
    // If either allocation fails no plan is made, and bands() then returns zeros for the
    // analyser's lifetime.
    if (m_input && m_output) {
        std::fill_n(m_input, kSize, 0.0f);
        std::fill_n(m_output, kSize + 2, 0.0f);
        m_plan = fftwf_plan_dft_r2c_1d(kSize, m_input, reinterpret_cast<fftwf_complex *>(m_output), FFTW_ESTIMATE);
    }
}

VoiceSpectrumAnalyzer::~VoiceSpectrumAnalyzer()
{
    const std::lock_guard lock(plannerMutex());
    if (m_plan) {
        fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    }
    fftwf_free(m_input);
    fftwf_free(m_output);
}

void VoiceSpectrumAnalyzer::append(const VoiceAudioBuffer &buffer)
{
    if (buffer.frameLength <= 0 || buffer.channelCount <= 0 || !(buffer.sampleRate > 0) || !buffer.hasFloatData()) {
        return;
    }
    if (buffer.sampleRate != m_rate) {
        m_rate = buffer.sampleRate;
        // A new rate drops the fill count, so bands() stays at zeros until 2048 samples at the new
        // rate have arrived.
        m_cursor = 0;
        m_filled = 0;
    }
    int loudest = 0;
    double loudestEnergy = -1;
    for (int c = 0; c < buffer.channelCount; ++c) {
        double energy = 0;
        for (qsizetype j = 0; j < buffer.frameLength; ++j) {
            const double s = buffer.sample(c, j);
            if (std::isfinite(s)) {
                energy += s * s;
            }
        }
        // Comparing strictly from −1 lets channel 0 win when every channel is silent, and the
        // lowest index win ties.
        if (energy > loudestEnergy) {
            loudestEnergy = energy;
            loudest = c;
        }
    }
    for (qsizetype j = 0; j < buffer.frameLength; ++j) {
        const float s = buffer.sample(loudest, j);
        // Non-finite samples enter the ring as zero, so the transform never sees NaN or infinity.
        m_ring[size_t(m_cursor)] = std::isfinite(s) ? s : 0.0f;
        m_cursor = (m_cursor + 1) % kSize;
    }
    m_filled = int(std::min<qint64>(qint64(m_filled) + buffer.frameLength, kSize));
}

std::array<double, 5> VoiceSpectrumAnalyzer::bands()
{
    std::array<double, 5> result {};
    if (m_filled != kSize || !m_plan) {
        return result;
    }
    for (int i = 0; i < kSize; ++i) {
        // Reading from the cursor, the oldest sample, puts the ring in time order before
        // windowing.
        m_input[i] = m_ring[size_t((m_cursor + i) % kSize)] * m_window[size_t(i)];
    }
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    for (int k = 0; k < kBins; ++k) {
        const float re = m_output[2 * k];
        const float im = m_output[2 * k + 1];
        m_powers[size_t(k)] = re * re + im * im;
    }
    for (size_t b = 0; b < result.size(); ++b) {
        const qint64 lo = edgeBin(kBandEdges[b], m_rate);
        qint64 hi = edgeBin(kBandEdges[b + 1], m_rate);
        // Bin 0, the DC component, is never summed; each band covers bins [max(lo, 1), hi).
        const qint64 start = std::max<qint64>(lo, 1);
        if (hi >= kBins) {
            hi = kBins;
            // Example at 4 kHz: the 2000 Hz edge gives bin 1024, so band 3 is capped at 1024 and
            // band 4 starts at the last bin and stays zero.
            if (lo >= kBins) {
                continue;
            }
        }
        if (start >= hi) {
            continue;
        }
        double sum = 0;
        for (qint64 k = start; k < hi; ++k) {
            sum += double(m_powers[size_t(k)]);
        }
        result[b] = std::sqrt(std::max(0.0, sum / kPowerDivisor));
    }
    return result;
}

VoiceAudioFeatureSampler::VoiceAudioFeatureSampler(std::function<double()> uptime)
    : m_uptime(std::move(uptime))
{
}

std::optional<VoiceAudioFeatures> VoiceAudioFeatureSampler::sample(const VoiceAudioBuffer &buffer)
{
    // The spectrum sees every buffer so its ring stays current, while the transform runs only when
    // a level window closes.
    m_spectrum.append(buffer);
    const auto level = m_levels.sample(buffer);
    if (!level) {
        return std::nullopt;
    }
    VoiceAudioFeatures features;
    features.rms = level->rms;
    features.duration = level->duration;
    features.bands = m_spectrum.bands();
    // An empty function falls back to the real uptime clock.
    features.sampledAt = m_uptime ? m_uptime() : voiceUptime();
    return features;
}
