/*
 * Advances one recording's state per measured window. A window counts as voice when its RMS clears
 * the larger of 3.2 × noise floor and an absolute threshold. Non-voice windows pull the floor
 * toward their level, band amplitudes become sorted and smoothed bar heights, and a run of voice
 * marks the recording as having heard voice.
 */
#include "voice/speech/recordingpolicy.h"

#include <algorithm>
#include <cmath>
#include <functional>

bool VoiceRecordingPolicy::isVoice(double rms, double floor)
{
    // At the initial floor 0.00025 the threshold is max(0.0008, 0.00065) = 0.0008.
    return rms >= std::max(kVoiceRatio * floor, kAbsoluteVoiceThreshold);
}

double VoiceRecordingPolicy::followedFloor(double floor, double rms)
{
    return std::max(kMinimumFloor, 0.95 * floor + 0.05 * std::max(rms, 0.0));
}

void VoiceRecordingPolicy::update(double rms, double duration, std::span<const double> bands, double now)
{
    if (!std::isfinite(rms) || !std::isfinite(duration) || !(duration > 0)) {
        return;
    }
    if (lastSampleAt && now - *lastSampleAt > kGap) {
        waveform.fill(0);
    }
    lastSampleAt = now;
    sampledDuration += duration;
    if (rms > 0) {
        hasNonzeroSample = true;
    }

    // The floor is read before it changes, so the voice test and the band scaling both use the
    // pre-window value.
    const double floor = noiseFloor;
    const bool voice = isVoice(rms, floor);
    const double d = std::min(duration, kWindowCap);
    if (!voice) {
        noiseFloor = followedFloor(floor, rms);
    }

    std::array<double, 5> targets {};
    if (bands.size() == targets.size()) {
        for (size_t i = 0; i < targets.size(); ++i) {
            const double b = bands[i];
            if (voice && std::isfinite(b)) {
                // A band reaches full height at b / floor ≈ 38.8, since log10(39.8) ≈ 1.6.
                const double scaled = std::log10(b / std::max(floor, kMinimumFloor) + 1) / 1.6;
                // A negative amplitude makes the logarithm NaN; clamp keeps only real heights.
                targets[i] = std::isnan(scaled) ? 0.0 : std::clamp(scaled, 0.0, 1.0);
            }
        }
        std::sort(targets.begin(), targets.end(), std::greater<>());
    }
    for (size_t i = 0; i < waveform.size(); ++i) {
        // Targets are sorted descending, so the largest goes to the middle bar, the next two
        // beside it and the smallest to the ends.
        const double target = targets[size_t(kBarPlacement[i])];
        const double tau = target > waveform[i] ? kRisingTime : kFallingTime;
        // A 0.064 s window rising with tau 0.045 closes about 76% of the gap to its target.
        waveform[i] += (target - waveform[i]) * (1 - std::exp(-d / tau));
        if (waveform[i] < kBarCut) {
            waveform[i] = 0;
        }
    }

    if (voice) {
        consecutiveVoice += d;
        lastSignalAt = now;
        if (consecutiveVoice >= kHeardVoiceRun) {
            heardVoice = true;
        }
    } else {
        consecutiveVoice = 0;
    }
}
