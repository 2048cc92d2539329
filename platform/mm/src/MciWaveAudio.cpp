// "waveaudio": a wave file played through wave out.
#include "MciDriver.h"

namespace mm {
MCIERROR OpenWaveAudio(const std::string&, std::unique_ptr<MciDriver>*) { return MCIERR_WAVE_OUTPUTSINUSE; }
}  // namespace mm
