#include "media/WaveFormat.h"

void WaveFormat::SetPcm(int rate, int bits, int channels) {
    wFormatTag = formatPcm;
    nChannels = static_cast<WORD>(channels);
    nSamplesPerSec = static_cast<DWORD>(rate);
    wBitsPerSample = static_cast<WORD>(bits);
    nBlockAlign = static_cast<WORD>(bits * channels / 8);
    nAvgBytesPerSec = nSamplesPerSec * nBlockAlign;
    cbSize = 0;
}
