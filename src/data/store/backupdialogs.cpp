/*
 * Gives the dialog interface its out-of-line virtual destructor, defaulted.
 */
#include "data/store/backupdialogs.h"

BackupDialogs::~BackupDialogs() = default;
