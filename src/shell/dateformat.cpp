/*
 * Turns an instant into text by walking a pattern of letter runs, quoted literals and other
 * characters. It works in the calendar's time zone and uses Chinese month, day and am/pm names.
 * Each run of one letter becomes a field whose width or name form depends on the run's length, and
 * unknown letters are copied as they stand. When the instant gives no date-time in that zone, the
 * result is empty.
 */
#include "dateformat.h"

#include <QDateTime>
#include <QLocale>

namespace {

bool isPatternLetter(QChar c)
{
    // Only ASCII letters form fields; digits, punctuation and characters such as 年 are copied
    // literally.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString padded(qint64 number, qsizetype width)
{
    return QString::number(number).rightJustified(width, u'0');
}

QLocale::FormatType nameFormat(qsizetype count)
{
    if (count == 4) {
        return QLocale::LongFormat;
    }
    // Run lengths map as 3 to short, 4 to long, and 5 or more to narrow: MMM, MMMM, MMMMM.
    return count >= 5 ? QLocale::NarrowFormat : QLocale::ShortFormat;
}

QString field(QChar letter, qsizetype count, const QDateTime &dateTime, const QLocale &locale)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    switch (letter.unicode()) {
    case u'y':
        // "yy" is the year's last two digits; otherwise the year padded to the letter count.
        return count == 2 ? padded(date.year() % 100, 2) : padded(date.year(), count);
    case u'M':
    case u'L':
        if (count <= 2) {
            return padded(date.month(), count);
        }
        return letter == u'L' ? locale.standaloneMonthName(date.month(), nameFormat(count)) : locale.monthName(date.month(), nameFormat(count));
    case u'd':
        return padded(date.day(), count);
    case u'E':
        return locale.dayName(date.dayOfWeek(), count <= 3 ? QLocale::ShortFormat : nameFormat(count));
    case u'H':
        return padded(time.hour(), count);
    case u'h':
        // 12-hour clock: hours 0 and 12 both show as 12, and 13 shows as 1.
        return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
    case u'a':
        return time.hour() < 12 ? locale.amText() : locale.pmText();
    case u'm':
        return padded(time.minute(), count);
    case u's':
        return padded(time.second(), count);
    case u'S': {
        // Fractional seconds cut (not rounded) to the letter count; QDateTime holds milliseconds.
        const QString millis = padded(time.msec(), 3);
        // For 45 ms the digits are 045: S gives 0, SS gives 04 and SSSS gives 0450.
        return count <= 3 ? millis.left(count) : millis.leftJustified(count, u'0');
    }
    default:
        // An unknown letter is repeated as many times as it appeared, so QQ stays QQ.
        return QString(count, letter);
    }
}

} // namespace

QString formatDate(Instant instant, const QString &pattern, const PlannerCalendar &calendar)
{
    const std::optional<QDateTime> dateTime = instant.toDateTime(calendar.timeZone());
    if (!dateTime) {
        return QString();
    }
    // A fixed locale rather than the system's, so names come out the same on every machine.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    QString result;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // Outside a quoted run, '' stands for one literal quote.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                result += u'\'';
                i += 2;
                continue;
            }
            // Quoted literal up to the closing quote ('' inside stands for one quote).
            ++i;
            while (i < pattern.size()) {
                if (pattern.at(i) == u'\'') {
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                        result += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                result += pattern.at(i);
                ++i;
            }
            continue;
        }
        if (!isPatternLetter(c)) {
            result += c;
            ++i;
            continue;
        }
        qsizetype count = 1;
        // Gathers the whole run of one letter, so yyyy is one field and yyMM is two.
        while (i + count < pattern.size() && pattern.at(i + count) == c) {
            ++count;
        }
        result += field(c, count, *dateTime, locale);
        i += count;
    }
    return result;
}
