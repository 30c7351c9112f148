/*
 * The view interface's virtual destructor, defaulted out of line.
 */
#include "voice/capture/voicecaptureview.h"

VoiceCaptureView::~VoiceCaptureView() = default;
