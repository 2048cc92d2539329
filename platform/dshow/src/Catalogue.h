// The process's filter catalogue and device list (plat/MediaGraph.h), read by the graph and the
// device enumerator.
#pragma once
#include <vector>

#include "plat/MediaGraph.h"

namespace dshow_impl {
std::vector<plat::dshow::Device> DevicesOf(REFGUID category);
// The sound card's wave inputs as audio input devices.
std::vector<plat::dshow::Device> AudioInputDevices();
// The machine's installed video compressors as video compressor devices.
std::vector<plat::dshow::Device> InstalledVideoCompressors();
}
