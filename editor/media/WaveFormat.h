// A PCM wave format value, laid out as the wave format record of the media layer (18 bytes when
// packed: tag, channels, rate, bytes per second, block align, bits, extra size), with its time
// conversions; and a buffer that holds any wave format with its codec data.
#pragma once
#include <windows.h>
// The wave format record of the multimedia layer, named without its header.
struct tWAVEFORMATEX;
typedef struct tWAVEFORMATEX WAVEFORMATEX;

#include <cstdint>

#pragma pack(push, 1)
class WaveFormat {
public:
    enum { formatPcm = 1 };

    WaveFormat() = default;
    WaveFormat(int rate, int bits, int channels) { SetPcm(rate, bits, channels); }

    // Format tag PCM; block align = bits x channels / 8 (in 16 bits); bytes per second = rate x
    // block align; no extra bytes.
    void SetPcm(int rate, int bits, int channels);
    int GetBlockAlign() const { return static_cast<WORD>(static_cast<int64_t>(wBitsPerSample) * nChannels / 8); }
    // Each changes one value, recomputes the rest as SetPcm does and answers the block align.
    int SetRate(int rate);
    int SetBits(int bits);
    int SetChannels(int channels);

    // 100-ns time to samples, rounded; 0 for a format without a rate.
    int64_t TimeToSamples(int64_t time) const;
    // Samples to 100-ns time, truncated; 0 for a format without a rate.
    int64_t SamplesToTime(int64_t samples) const;

    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "a wave format is 18 bytes");

// Room for a wave format with up to 126 bytes of codec data after it, then a 32-bit field.
class WaveFormatBuffer {
public:
    enum { formatBytes = 144 };

    WaveFormatBuffer() = default;
    WaveFormatBuffer(const WaveFormatBuffer& other) { Assign(other); }
    WaveFormatBuffer& operator=(const WaveFormatBuffer& other) {
        Assign(other);
        return *this;
    }
    void Assign(const WaveFormatBuffer& other);

    WAVEFORMATEX* Format() { return reinterpret_cast<WAVEFORMATEX*>(m_format); }
    const WAVEFORMATEX* Format() const { return reinterpret_cast<const WAVEFORMATEX*>(m_format); }

    alignas(4) BYTE m_format[formatBytes] = {};
    DWORD m_value = 0;
};
static_assert(sizeof(WaveFormatBuffer) == 148, "a wave format buffer is 148 bytes");
