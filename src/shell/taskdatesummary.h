#pragma once

#include "data/model/plannercalendar.h"

#include <QString>

struct TaskItem;

// A task's dates on one line: "设置日期" without a start; "M月d日" (all-day) or "M月d日 HH:mm"
// (timed) for the start; a range adds " – " and the end, shortened to "HH:mm" when a timed range
// ends on its start day and left out when an all-day range does.
[[nodiscard]] QString taskDateSummary(const TaskItem &task, const PlannerCalendar &calendar = PlannerCalendar::system());
