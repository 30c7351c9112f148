#include "data/model/timelineplacement.h"

#include "data/model/plannercalendar.h"
#include "data/core/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The shortest block, in minutes, so a short task stays readable and keeps its lane busy that long.
constexpr double kMinimumMinutes = 15.0;
constexpr double kMinutesPerDay = 1440.0;

struct Entry
{
    const TaskOccurrence *occurrence;
    QString id;
};
} // namespace

int minutesOfDay(Instant date, const PlannerCalendar &calendar)
{
    const auto time = calendar.timeOf(date);
    return time ? time->hour() * 60 + time->minute() : 0;
}

QList<TimelinePlacement> TimelinePlacement::layoutDay(const QList<TaskOccurrence> &occurrences, Instant dayStart, const PlannerCalendar &calendar)
{
    const auto dayEnd = calendar.startOfDay(dayStart, 1);
    if (!dayEnd) {
        return {};
    }

    // Identifiers are built once: the sort compares them for every tie.
    std::vector<Entry> sorted;
    sorted.reserve(occurrences.size());
    for (const TaskOccurrence &occurrence : occurrences) {
        // NaN has no place on a timeline and would break the sort's ordering.
        if (!std::isnan(occurrence.start.secondsSinceReference()) && !std::isnan(occurrence.end.secondsSinceReference())) {
            sorted.push_back(Entry { &occurrence, occurrence.id() });
        }
    }
    std::sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) {
        if (a.occurrence->start != b.occurrence->start) {
            return a.occurrence->start < b.occurrence->start;
        }
        return Text::lessScalar(a.id, b.id);
    });

    // The current cluster is the tail of the result from clusterBegin on; closing it sets its lane count.
    QList<TimelinePlacement> result;
    result.reserve(qsizetype(sorted.size()));
    qsizetype clusterBegin = 0;
    std::vector<double> laneEnds;
    double clusterEnd = -1;
    const auto closeCluster = [&]() {
        const int lanes = std::max(1, int(laneEnds.size()));
        for (qsizetype i = clusterBegin; i < result.size(); ++i) {
            result[i].lanes = lanes;
        }
        clusterBegin = result.size();
    };

    for (const Entry &entry : sorted) {
        const TaskOccurrence &occurrence = *entry.occurrence;
        const Instant start = std::max(occurrence.start, dayStart);
        const Instant end = std::min(occurrence.end, *dayEnd);
        if (!(end > start)) {
            continue;
        }
        const double startMinute = start == dayStart ? 0.0 : double(minutesOfDay(start, calendar));
        const double endMinute = end == *dayEnd ? kMinutesPerDay : std::max(double(minutesOfDay(end, calendar)), startMinute + kMinimumMinutes);

        if (startMinute >= clusterEnd) {
            closeCluster();
            laneEnds.clear();
            clusterEnd = -1;
        }
        const auto freeLane = std::find_if(laneEnds.begin(), laneEnds.end(), [startMinute](double laneEnd) { return laneEnd <= startMinute; });
        const auto lane = freeLane - laneEnds.begin();
        if (freeLane == laneEnds.end()) {
            laneEnds.push_back(endMinute);
        } else {
            *freeLane = endMinute;
        }
        result.append(TimelinePlacement { occurrence, startMinute, std::max(endMinute - startMinute, kMinimumMinutes), int(lane), 1 });
        clusterEnd = std::max(clusterEnd, endMinute);
    }
    closeCluster();
    return result;
}
