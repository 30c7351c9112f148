#pragma once

#include "data/core/instant.h"
#include "data/model/plannercalendar.h"

#include <QString>

// Formats an instant with a Unicode (LDML) date pattern in zh_CN and the calendar's zone, the
// way the views write their dates: "M月d日", "HH:mm", "yyyy年M月d日 EEEE" and so on. Qt's own
// format language differs ("EEE" would print literally), so the pattern is read here field by
// field. Supported fields: y, M/L, d, E, H, h, a, m, s, S; text in single quotes is literal
// ('' is a quote); any other character is copied as it is. An instant that has no calendar
// form (not finite, or outside years 1 to 9999) gives the empty text.
[[nodiscard]] QString formatDate(Instant instant, const QString &pattern, const PlannerCalendar &calendar = PlannerCalendar::system());
