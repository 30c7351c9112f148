/*
 * Holds the abstract voice controller's destructor out of line.
 */
#include "voicecontroller.h"

VoiceController::~VoiceController() = default;
