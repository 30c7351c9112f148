#pragma once

#include "voice/speech/audiomeasures.h"

#include <QByteArray>

#include <span>
#include <vector>

// Turns microphone buffers of any rate and channel count into 16 kHz mono: the channels are
// averaged and each output sample is the mean of the input it covers (a box filter, enough
// against aliasing of speech).
class SpeechResampler
{
public:
    static constexpr double kRate = 16000;

    // Appends the converted samples of one buffer; unusable buffers add nothing.
    void append(const VoiceAudioBuffer &buffer, std::vector<float> &out);

private:
    double m_inputRate = 0;
    double m_step = 1;
    double m_remaining = 1;
    double m_sum = 0;
};

// One stretch of speech, cut out of the recording for the recogniser.
struct SpeechSegment
{
    // Seconds since the recording began at which the segment's first sample lies.
    double start = 0;
    std::vector<float> samples;
};

// Cuts a 16 kHz mono stream at speech pauses. Frames of 0.03 s are judged as voice against an
// adaptive noise floor, by the recording policy's own rule. A segment opens at its first voice
// frame (with 0.25 s of audio before it) and closes after 0.7 s without voice (keeping 0.25 s
// after the last voice frame) or when it reaches 15 s. Only a segment with a run of 0.18 s of
// voice is kept: silence and single clicks never reach the recogniser.
class SpeechSegmenter
{
public:
    static constexpr int kFrame = 480;
    static constexpr qint64 kMargin = 4000;
    static constexpr qint64 kPause = 11200;
    static constexpr qint64 kMaximum = 240000;
    static constexpr qint64 kVoiceRun = 2880;

    // Feeds samples; closed segments that hold voice are appended to `closed`.
    void append(std::span<const float> samples, std::vector<SpeechSegment> &closed);
    // Ends the stream: the open segment is closed when it holds voice.
    void finish(std::vector<SpeechSegment> &closed);

    [[nodiscard]] double noiseFloor() const { return m_floor; }

private:
    void judgeFrame(std::vector<SpeechSegment> &closed);
    void close(qint64 end, std::vector<SpeechSegment> &closed);
    void dropBefore(qint64 position);

    // Samples from m_bufferStart (recording position) to m_position.
    std::vector<float> m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_position = 0;
    double m_frameEnergy = 0;
    int m_frameFill = 0;
    double m_floor = 0.00025;
    bool m_active = false;
    qint64 m_segmentStart = 0;
    qint64 m_lastVoiceEnd = 0;
    qint64 m_run = 0;
    bool m_heardRun = false;
};

// A 16 kHz mono PCM16 WAV file of the samples (clipped to full scale).
[[nodiscard]] QByteArray speechWav(std::span<const float> samples);
