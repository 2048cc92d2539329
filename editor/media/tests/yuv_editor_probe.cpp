/*
 * Runs the shared probe on the editor's copy of the converters.
 */
#include "media/YuvConvert.h"
#include "yuv_probe.h"
#include "yuv_probe.inc"

std::vector<uint8_t> ProbeEditorCopy() { return RunProbe(); }
