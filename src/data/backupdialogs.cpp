/*
 * Gives the destructor its one out-of-line definition.
 */
#include "backupdialogs.h"

BackupDialogs::~BackupDialogs() = default;
