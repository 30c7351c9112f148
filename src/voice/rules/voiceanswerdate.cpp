// Dates of the answer: two fixed forms, ASCII digits only, and a round trip through the zone that
// refuses days the month lacks and local times a daylight-saving change skips. Never the lenient
// QDateTime::fromString, which guesses.
#include "voice/rules/voicetaskrules.h"

#include <QDateTime>
#include <QRegularExpression>

namespace VoiceTaskRules {

namespace {

const QRegularExpression &dayPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    return pattern;
}

const QRegularExpression &dateTimePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt ]([0-9]{1,2}):([0-9]{2})"
                                                           "(?::([0-9]{2})(?:\\.([0-9]{1,9}))?)?([Zz]|[+-][0-9]{2}:?[0-9]{2})?$"));
    return pattern;
}

// A decimal of ASCII digits; the patterns admit nothing else, this keeps it so if they change.
std::optional<int> asciiNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The fixed zone of a written offset ("+08:00", "-0530"); nothing beyond ±14:00.
std::optional<QTimeZone> offsetZone(QStringView written)
{
    const bool negative = written.front() == u'-';
    QString rest = written.mid(1).toString();
    rest.remove(u':');
    if (rest.size() < 2) {
        return std::nullopt;
    }
    const auto hours = asciiNumber(QStringView(rest).left(2));
    const auto minutes = asciiNumber(QStringView(rest).right(2));
    if (!hours || !minutes || *hours > 14 || *minutes > 59 || (*hours == 14 && *minutes != 0)) {
        return std::nullopt;
    }
    const int seconds = (*hours * 3600 + *minutes * 60) * (negative ? -1 : 1);
    QTimeZone zone(seconds);
    if (!zone.isValid()) {
        return std::nullopt;
    }
    return zone;
}

} // namespace

std::optional<Instant> parseDate(const QString &text, bool allDay, const QTimeZone &zone)
{
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = (allDay ? dayPattern() : dateTimePattern()).match(trimmed);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto year = asciiNumber(match.capturedView(1));
    const auto month = asciiNumber(match.capturedView(2));
    const auto day = asciiNumber(match.capturedView(3));
    if (!year || !month || !day) {
        return std::nullopt;
    }
    // Absent time groups count as 0.
    const auto component = [&match](int group) { return match.hasCaptured(group) ? asciiNumber(match.capturedView(group)).value_or(0) : 0; };
    const int hour = allDay ? 0 : component(4);
    const int minute = allDay ? 0 : component(5);
    const int second = allDay ? 0 : component(6);
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > 31 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }

    QTimeZone effective = zone;
    if (!allDay && match.hasCaptured(8)) {
        const QStringView written = match.capturedView(8);
        if (written.compare(u"Z", Qt::CaseInsensitive) == 0) {
            effective = QTimeZone::utc();
        } else if (const auto fixed = offsetZone(written)) {
            effective = *fixed;
        } else {
            return std::nullopt;
        }
    }
    if (!effective.isValid()) {
        return std::nullopt;
    }

    const QDate date(*year, *month, *day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt; // 30 February, 31 April
    }
    const QDateTime built(date, time, effective);
    if (!built.isValid()) {
        return std::nullopt;
    }
    const Instant instant = Instant::fromDateTime(built);
    // The round trip: a local time inside a daylight-saving gap comes back as another time.
    const auto back = instant.toDateTime(effective);
    if (!back || back->date() != date || back->time() != time) {
        return std::nullopt;
    }

    if (!allDay && match.hasCaptured(7)) {
        bool ok = false;
        const double fraction = QString(QStringLiteral("0.") + match.capturedView(7)).toDouble(&ok);
        if (ok) {
            return instant.addingSeconds(fraction);
        }
    }
    return instant;
}

} // namespace VoiceTaskRules
