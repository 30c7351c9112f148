/*
 * Defines the lcData logging category under the name tamsel.data.
 */
#include "data/core/logging.h"

Q_LOGGING_CATEGORY(lcData, "tamsel.data")
