// A PCM wave format value, laid out as the wave format record of the media layer (18 bytes when
// packed: tag, channels, rate, bytes per second, block align, bits, extra size).
#pragma once
#include <windows.h>

class WaveFormat {
public:
    enum { formatPcm = 1 };

    // Format tag PCM; block align = bits x channels / 8; bytes per second = rate x block align;
    // no extra bytes.
    void SetPcm(int rate, int bits, int channels);

    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
