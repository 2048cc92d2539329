// Compiled against the copy the hardware library and the codec link.
#include "media/YuvConvert.h"
#include "yuv_probe.h"
#include "yuv_probe.inc"

std::vector<uint8_t> ProbeModuleCopy() { return RunProbe(); }
