/*
 * Defines lcTasks, the task views' logging category, under the name tamsel.tasks.
 */
#include "tasks/logging.h"

Q_LOGGING_CATEGORY(lcTasks, "tamsel.tasks")
