#pragma once

#include <QLoggingCategory>

// The task views' failures: the path and the system's reason for maintainers, while the user
// reads the Chinese message. Never a task's text, a key or a transcript.
Q_DECLARE_LOGGING_CATEGORY(lcTasks)
