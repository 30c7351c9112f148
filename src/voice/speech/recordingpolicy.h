#pragma once

#include <array>
#include <optional>
#include <span>

// The state of one recording: voice detection against an adaptive noise floor, five smoothed
// waveform bars and what the capture controller needs for its limits. A plain value on the
// main thread; the caller passes the time, so it reads no clock.
struct VoiceRecordingPolicy
{
    static constexpr double kMinimumFloor = 0.00005;
    static constexpr double kVoiceRatio = 3.2;
    static constexpr double kAbsoluteVoiceThreshold = 0.00065;
    static constexpr double kInitialFloor = 0.00025;
    static constexpr double kRisingTime = 0.045;
    static constexpr double kFallingTime = 0.075;
    static constexpr double kBarCut = 0.015;
    static constexpr double kGap = 0.25;
    static constexpr double kHeardVoiceRun = 0.18;
    static constexpr double kWindowCap = 1;
    static constexpr std::array<int, 5> kBarPlacement { 3, 1, 0, 2, 4 };

    explicit VoiceRecordingPolicy(double startedAt = 0)
        : startedAt(startedAt)
    {
    }

    double startedAt = 0;
    bool heardVoice = false;
    std::array<double, 5> waveform {};
    double consecutiveVoice = 0;
    std::optional<double> lastSignalAt;
    std::optional<double> lastSampleAt;
    double sampledDuration = 0;
    bool hasNonzeroSample = false;
    double noiseFloor = kInitialFloor;

    // One measured window: features events pass their five bands, level events an empty list.
    void update(double rms, double duration, std::span<const double> bands, double now);

    friend bool operator==(const VoiceRecordingPolicy &, const VoiceRecordingPolicy &) = default;

    // Whether a window of this RMS counts as voice against the given floor.
    [[nodiscard]] static bool isVoice(double rms, double floor);
    // The floor after a window that was not voice.
    [[nodiscard]] static double followedFloor(double floor, double rms);
};
