#pragma once

#include "data/core/instant.h"
#include "data/model/tasktimeline.h"
#include "data/model/tasktiming.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonWriter;
class PlannerCalendar;

// One task. Relations go through identifiers; the value is copied freely.
struct TaskItem
{
    QString id;
    QString title;
    QString notes;
    std::optional<QString> folderID;
    std::optional<QString> parentID;
    qint64 priority = 0; // 0 none, 1 low, 2 medium, 3 high; wider so a damaged value reaches validation
    std::optional<Instant> start;
    std::optional<Instant> end;
    bool allDay = true;
    std::optional<Instant> completedAt;
    std::optional<Instant> deletedAt;
    Instant createdAt;
    Instant updatedAt;
    double order = 0; // manual rank, seconds since 1970 for a new task

    [[nodiscard]] bool isCompleted() const { return completedAt.has_value(); }
    [[nodiscard]] bool isTrashed() const { return deletedAt.has_value(); }
    [[nodiscard]] bool isSubtask() const { return parentID.has_value(); }

    // All fourteen fields; texts by canonical equivalence, dates as instants.
    friend bool operator==(const TaskItem &a, const TaskItem &b);

    // Missing keys take their reading defaults; `now` stands in for "the current time".
    [[nodiscard]] static TaskItem decode(const QJsonObject &object, Instant now);
    // Throws EncodingError for a non-finite date or order.
    [[nodiscard]] QJsonObject encode() const;
    // The same object, streamed with sorted keys.
    void write(JsonWriter &writer) const;

    // Timing rules; day arithmetic in the given calendar.
    [[nodiscard]] TaskTiming timing() const;
    // Writes start, end and allDay only. Throws DataIssue for a range that ends too early.
    void setTiming(const TaskTiming &timing, const PlannerCalendar &calendar);
    // Membership of the list named by a view key ("all", "today", "completed", "trash", "folder:<id>").
    [[nodiscard]] bool matchesView(const QString &view, Instant reference, const PlannerCalendar &calendar) const;
    // Moved to a target date: `timed` true for a time slot, false for a day, absent to keep the task's mode.
    [[nodiscard]] TaskItem rescheduled(Instant target, std::optional<bool> timed, const PlannerCalendar &calendar, Instant now) const;
    [[nodiscard]] bool isOverdue(Instant now, const PlannerCalendar &calendar) const;
    [[nodiscard]] QList<TaskTimeLine> timeLines(Instant reference, const PlannerCalendar &calendar) const;
};
