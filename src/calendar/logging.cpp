/*
 * Defines the logging category that the calendar code writes its messages under.
 */
#include "calendar/logging.h"

Q_LOGGING_CATEGORY(lcCalendar, "tamsel.calendar")
