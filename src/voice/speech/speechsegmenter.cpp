/*
 * Turns microphone audio into speech segments and WAV bytes for a recogniser. SpeechResampler
 * averages the channels and box-filters any input rate down to 16 kHz mono, carrying a partly
 * filled output cell from one buffer to the next. SpeechSegmenter judges each 480-sample frame as
 * voice or not against a noise floor, and copies closed segments out of a rolling buffer together
 * with their start time. An open segment is only flushed by finish at the end of the stream.
 * speechWav packs one segment's samples as 16-bit mono PCM.
 */
#include "voice/speech/speechsegmenter.h"

#include "voice/speech/recordingpolicy.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

void SpeechResampler::append(const VoiceAudioBuffer &buffer, std::vector<float> &out)
{
    if (buffer.frameLength <= 0 || buffer.channelCount <= 0 || !(buffer.sampleRate > 0) || !std::isfinite(buffer.sampleRate) || !buffer.hasFloatData()) {
        return;
    }
    // A new rate restarts the cell. At 48000 Hz the step is 3, so each output is the mean of three
    // inputs. At 44100 Hz the step is 2.75625, so a cell takes two whole samples plus 0.75625 of
    // the third, and the remaining 0.24375 starts the next cell.
    if (buffer.sampleRate != m_inputRate) {
        m_inputRate = buffer.sampleRate;
        m_step = m_inputRate / kRate;
        m_remaining = m_step;
        m_sum = 0;
    }
    out.reserve(out.size() + size_t(double(buffer.frameLength) / m_step) + 2);
    for (qsizetype j = 0; j < buffer.frameLength; ++j) {
        double mono = 0;
        for (int c = 0; c < buffer.channelCount; ++c) {
            const double s = buffer.sample(c, j);
            mono += std::isfinite(s) ? s : 0.0;
        }
        mono /= buffer.channelCount;
        // The input sample covers one unit of input time; spread it over the output cells it meets.
        double left = 1;
        while (left > 0) {
            const double take = std::min(left, m_remaining);
            m_sum += mono * take;
            m_remaining -= take;
            left -= take;
            // This uses a tolerance rather than zero, because subtracting fractional takes leaves
            // a rounding residue that would otherwise keep a full cell open.
            if (m_remaining <= 1e-9) {
                out.push_back(float(m_sum / m_step));
                m_sum = 0;
                m_remaining = m_step;
            }
        }
    }
}

void SpeechSegmenter::append(std::span<const float> samples, std::vector<SpeechSegment> &closed)
{
    for (const float sample : samples) {
        const float s = std::isfinite(sample) ? sample : 0.0f;
        m_buffer.push_back(s);
        ++m_position;
        m_frameEnergy += double(s) * double(s);
        if (++m_frameFill == kFrame) {
            judgeFrame(closed);
        }
    }
}

void SpeechSegmenter::judgeFrame(std::vector<SpeechSegment> &closed)
{
    const double rms = std::sqrt(m_frameEnergy / kFrame);
    const qint64 frameStart = m_position - kFrame;
    m_frameEnergy = 0;
    m_frameFill = 0;
    const bool voice = VoiceRecordingPolicy::isVoice(rms, m_floor);
    if (!voice) {
        // The floor only follows frames judged silent, so speech never raises it.
        m_floor = VoiceRecordingPolicy::followedFloor(m_floor, rms);
    }

    if (voice) {
        if (!m_active) {
            m_active = true;
            // The 0.25 s pre-roll is limited to what the buffer still holds. While idle the buffer
            // is trimmed to the last 4000 samples, so a voice frame at 10000–10480 starts the
            // segment at 6000.
            m_segmentStart = std::max(m_bufferStart, frameStart - kMargin);
            m_run = 0;
            m_heardRun = false;
        }
        m_lastVoiceEnd = m_position;
        m_run += kFrame;
        // m_run counts consecutive voice samples; six voice frames in a row (2880 samples) mark
        // the segment as worth keeping.
        m_heardRun = m_heardRun || m_run >= kVoiceRun;
    } else {
        m_run = 0;
    }

    // With 480-sample frames the pause test first passes on the 24th silent frame (11520 samples).
    // The end keeps 0.25 s after the last voice.
    if (m_active && !voice && m_position - m_lastVoiceEnd >= kPause) {
        close(m_lastVoiceEnd + kMargin, closed);
    } else if (m_active && m_position - m_segmentStart >= kMaximum) {
        close(m_position, closed);
        // Speech that goes on past the cut opens the next segment right where this one ended.
        if (voice) {
            m_active = true;
            m_segmentStart = m_position;
            m_lastVoiceEnd = m_position;
            m_run = 0;
            m_heardRun = false;
        }
    }
    // While idle only the last 0.25 s is kept, ready to serve as the pre-roll of the next segment.
    if (!m_active) {
        dropBefore(m_position - kMargin);
    }
}

void SpeechSegmenter::close(qint64 end, std::vector<SpeechSegment> &closed)
{
    end = std::min(end, m_position);
    // A segment without a heard run, or of zero length, is discarded, but it still closes and
    // trims the buffer.
    if (m_heardRun && end > m_segmentStart) {
        const auto first = m_buffer.begin() + (m_segmentStart - m_bufferStart);
        const auto last = m_buffer.begin() + (end - m_bufferStart);
        closed.push_back({ double(m_segmentStart) / SpeechResampler::kRate, std::vector<float>(first, last) });
    }
    m_active = false;
    m_run = 0;
    m_heardRun = false;
    dropBefore(end);
}

void SpeechSegmenter::dropBefore(qint64 position)
{
    if (position <= m_bufferStart) {
        return;
    }
    const qint64 count = std::min<qint64>(position - m_bufferStart, qint64(m_buffer.size()));
    // Dropping in steps of whole frames at most keeps the cost of the erase low.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + count);
    m_bufferStart += count;
}

void SpeechSegmenter::finish(std::vector<SpeechSegment> &closed)
{
    if (m_active) {
        close(m_lastVoiceEnd + kMargin, closed);
    }
}

QByteArray speechWav(std::span<const float> samples)
{
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray wav;
    wav.resize(44 + qsizetype(dataBytes));
    char *p = wav.data();
    const auto put32 = [&p](quint32 v) {
        qToLittleEndian(v, p);
        p += 4;
    };
    const auto put16 = [&p](quint16 v) {
        qToLittleEndian(v, p);
        p += 2;
    };
    const auto tag = [&p](const char *t) {
        std::copy_n(t, 4, p);
        p += 4;
    };
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(16000);
    put32(32000);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (const float s : samples) {
        // Non-finite samples become 0 and the rest is clipped to full scale. 0.5 gives
        // lround(16383.5) = 16384, and −1 gives −32767, stored as its two's-complement bit
        // pattern.
        const float clipped = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
        put16(quint16(qint16(std::lround(clipped * 32767.0f))));
    }
    return wav;
}
