/*
 * Defines the capture view's defaulted destructor in this source file.
 */
#include "voice/voicecaptureview.h"

VoiceCaptureView::~VoiceCaptureView() = default;
