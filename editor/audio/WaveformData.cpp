#include "audio/WaveformData.h"

#include "shell/MessageLog.h"

void WaveformData::Dump() const {
    LogMessage("Waveform Data:\n");
    LogMessage("samples per pixel %d\n", m_nSamplesPerPixel);
}
