#include "updatecontroller.h"

UpdateController::~UpdateController() = default;
