#pragma once

#include <QList>
#include <QString>

#include <optional>

// Turns the recogniser's stream of results (open utterances without a start, closed ones with
// their speech start) into one transcript: closed utterances in start order, then the open
// text, repetitions dropped. A plain value, used on the main thread.
class VoiceTranscriptAccumulator
{
public:
    struct Utterance
    {
        double start = 0;
        QString text;

        friend bool operator==(const Utterance &, const Utterance &) = default;
    };

    static constexpr double kStartTolerance = 0.01;

    // Merges one result and returns the joined transcript. A result counts as closed exactly
    // when its start is present, finite and not negative.
    QString update(const QString &text, std::optional<double> start);

    [[nodiscard]] const QList<Utterance> &completed() const { return m_completed; }
    [[nodiscard]] const QString &pending() const { return m_pending; }
    [[nodiscard]] QString joined() const;

    // The text without any white space, line break or punctuation character.
    [[nodiscard]] static QString normalized(const QString &text);
    // The text without white space and line breaks at either end.
    [[nodiscard]] static QString trimmed(const QString &text);
    [[nodiscard]] static bool isWhitespaceOrNewline(char32_t c);
    [[nodiscard]] static bool isPunctuation(char32_t c);

private:
    QList<Utterance> m_completed;
    QString m_pending;
};
