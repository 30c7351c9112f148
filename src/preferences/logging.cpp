/*
 * Defines the logging category that the preferences code writes its warnings to.
 */
#include "preferences/logging.h"

Q_LOGGING_CATEGORY(lcPreferences, "tamsel.preferences")
