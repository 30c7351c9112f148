/*
 * Defines the destructor of the abstract sync interface; every other member there is pure virtual.
 */
#include "synccontroller.h"

SyncController::~SyncController() = default;
