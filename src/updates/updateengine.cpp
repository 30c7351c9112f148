/*
 * Defines both interfaces' virtual destructors out of line, as defaults.
 */
#include "updateengine.h"

UpdateEngineDelegate::~UpdateEngineDelegate() = default;

UpdateEngine::~UpdateEngine() = default;
