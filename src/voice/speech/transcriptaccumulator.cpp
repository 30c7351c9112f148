/*
 * Keeps the closed utterances sorted by start time, plus one open text, and rebuilds the
 * transcript from them on every update. update trims the text and ignores it when empty. A closed
 * result replaces the utterance whose start lies within kStartTolerance, or is inserted, and the
 * open text is cleared. An open result replaces the open text. joined folds the closed texts in
 * start order and then the open one. Each part is compared with the result so far after removing
 * white space and punctuation and applying NFC, so a part that extends or repeats earlier text is
 * not duplicated.
 */
#include "voice/speech/transcriptaccumulator.h"

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <cmath>

namespace {

// The normalised texts are compared in NFC, so a decomposed accent and its precomposed form
// count as the same character.
QString comparable(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

// Tab through carriage return and U+0085 are control characters, not in Qt's separator categories,
// so they are tested by code point first.
bool VoiceTranscriptAccumulator::isWhitespaceOrNewline(char32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) {
        return true;
    }
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool VoiceTranscriptAccumulator::isPunctuation(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

QString VoiceTranscriptAccumulator::normalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (!isWhitespaceOrNewline(c) && !isPunctuation(c)) {
            result.append(QStringView(QChar::fromUcs4(c)));
        }
    }
    return result;
}

QString VoiceTranscriptAccumulator::trimmed(const QString &text)
{
    const QList<uint> scalars = QStringView(text).toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && isWhitespaceOrNewline(scalars[first])) {
        ++first;
    }
    while (last > first && isWhitespaceOrNewline(scalars[last - 1])) {
        --last;
    }
    // The scalars are 32-bit, so the list's storage is read as char32_t. Text that is all white
    // space leaves first equal to last and gives an empty string.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + first, last - first);
}

QString VoiceTranscriptAccumulator::update(const QString &text, std::optional<double> start)
{
    const QString trimmedText = trimmed(text);
    if (!trimmedText.isEmpty()) {
        // Example: a start of 2.004 matches a stored 2.0, because the difference is under 0.01,
        // and replaces its text. A NaN or negative start makes the result the open text instead.
        if (start && std::isfinite(*start) && *start >= 0) {
            const auto same
                = std::find_if(m_completed.begin(), m_completed.end(), [&](const Utterance &u) { return std::abs(u.start - *start) < kStartTolerance; });
            if (same != m_completed.end()) {
                same->text = trimmedText;
            } else {
                m_completed.append({ *start, trimmedText });
                // Re-sorting after each insert lets joined walk closed utterances in start order.
                std::stable_sort(m_completed.begin(), m_completed.end(), [](const Utterance &a, const Utterance &b) { return a.start < b.start; });
            }
            m_pending.clear();
        } else {
            m_pending = trimmedText;
        }
    }
    return joined();
}

QString VoiceTranscriptAccumulator::joined() const
{
    QString result;
    QString normalizedResult;
    const auto join = [&](const QString &part) {
        if (part.isEmpty()) {
            return;
        }
        if (result.isEmpty()) {
            result = part;
            normalizedResult = comparable(normalized(result));
            return;
        }
        const QString p = comparable(normalized(part));
        // Example: result "Hello" and part "Hello, world" compare as "Hello" and "Helloworld". The
        // part starts with the result, so it replaces it. A part "world." after "Hello world" is
        // its ending and is dropped. Any other part is added on a new line.
        if (p.startsWith(normalizedResult)) {
            result = part;
            normalizedResult = p;
        } else if (normalizedResult.endsWith(p)) {
            return;
        } else {
            result += u'\n' + part;
            normalizedResult = comparable(normalized(result));
        }
    };
    for (const Utterance &u : m_completed) {
        join(u.text);
    }
    join(m_pending);
    return result;
}
