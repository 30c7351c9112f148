#include "data/model/taskoccurrence.h"

#include "data/model/plannercalendar.h"
#include "data/core/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {
// A timed task is at least a quarter of an hour high on the calendar.
constexpr double kMinimumLength = 900.0;

// A strict weak order on doubles even with NaN (placed last), so a damaged value cannot break a sort.
bool lessTotal(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

// Whether `a` starts before `b`; nothing when their starts tie and another key must decide.
std::optional<bool> startsBefore(const TaskOccurrence &a, const TaskOccurrence &b)
{
    const double aStart = a.start.secondsSinceReference();
    const double bStart = b.start.secondsSinceReference();
    if (lessTotal(aStart, bStart)) {
        return true;
    }
    if (lessTotal(bStart, aStart)) {
        return false;
    }
    return std::nullopt;
}

QString shortestDecimal(double value)
{
    // Fixed notation, never an exponent; a finite double needs at most about 330 characters.
    std::array<char, 400> buffer {};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc()) {
        return QString();
    }
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (std::isfinite(value) && !text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}
} // namespace

QString TaskOccurrence::id() const
{
    return task.id + QLatin1Char('@') + shortestDecimal(start.secondsSince1970());
}

QList<TaskOccurrence> expandOccurrences(const QList<TaskItem> &tasks, Instant rangeStart, Instant rangeEnd, bool includeCompleted,
                                        const PlannerCalendar &calendar)
{
    // The tasks found are sorted as small keys and copied once, in order: sorting the
    // occurrences themselves moves every whole task several times.
    struct Found
    {
        double start;
        double order;
        qsizetype index;
        Instant end;
    };
    std::vector<Found> found;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TaskItem &task = tasks.at(i);
        if (task.isTrashed() || (task.isCompleted() && !includeCompleted)) {
            continue;
        }
        if (!task.start || !(*task.start < rangeEnd)) {
            continue;
        }
        Instant end;
        if (task.allDay) {
            // Whole days, the last one included.
            const auto startDay = calendar.dayOf(*task.start);
            if (!startDay) {
                // No calendar day to show it on (a damaged date).
                continue;
            }
            const auto endDay = task.end ? calendar.dayOf(*task.end) : std::nullopt;
            const qint64 days = endDay ? std::max<qint64>(0, startDay->daysTo(*endDay)) : 0;
            const auto dayAfter = calendar.startOfDay(startDay->addDays(days + 1));
            if (!dayAfter) {
                continue;
            }
            end = *dayAfter;
        } else {
            const double length = task.end ? task.end->secondsSinceReference() - task.start->secondsSinceReference() : 0.0;
            end = task.start->addingSeconds(length >= kMinimumLength ? length : kMinimumLength);
        }
        if (end > rangeStart) {
            found.push_back(Found { task.start->secondsSinceReference(), task.order, i, end });
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (lessTotal(a.start, b.start)) {
            return true;
        }
        if (lessTotal(b.start, a.start)) {
            return false;
        }
        return lessTotal(a.order, b.order);
    });
    QList<TaskOccurrence> result;
    result.reserve(qsizetype(found.size()));
    for (const Found &entry : found) {
        const TaskItem &task = tasks.at(entry.index);
        result.append(TaskOccurrence { task, *task.start, entry.end });
    }
    return result;
}

bool compareOccurrences(const TaskOccurrence &a, const TaskOccurrence &b)
{
    if (const auto before = startsBefore(a, b)) {
        return *before;
    }
    return Text::lessScalar(a.id(), b.id());
}
