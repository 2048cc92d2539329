// The gain ramp that audio buffers follow along a volume envelope: levels (500 unity, 0 silence)
// become fixed-point gains with F fraction bits, and the gain moves one integer step per sample
// frame. Works in place and allocates nothing.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

template <int F>
inline int32_t LevelGain(int level) {
    return static_cast<int32_t>((static_cast<int64_t>(level) << F) / 500);
}

// Changes the sample frames a (inclusive) to b (exclusive) of the buffer; end, when given, is the
// end of the valid data, beyond which nothing is touched.
template <int F>
void RampGain(const WAVEFORMATEX& format, BYTE* data, const BYTE* end, long a, long b, int l0, int l1) {
    long n = b - a;
    if (a < 0 || n <= 0 || !data)
        return;
    const int block = format.nBlockAlign;
    if (block <= 0)
        return;
    if (end) {
        long available = static_cast<long>((end - data) / block);
        b = std::min(b, available);
        if (b <= a)
            return;
    }
    if (l0 == l1) {
        if (l0 == 500)
            return;
        if (l0 == 0) {
            std::memset(data + static_cast<size_t>(a) * block, format.wBitsPerSample == 8 ? 0x80 : 0,
                        static_cast<size_t>(b - a) * block);
            return;
        }
    }
    if (format.nChannels < 1 || format.nChannels > 2)
        return;
    int32_t g = LevelGain<F>(l0);
    int32_t step = (LevelGain<F>(l1) - g) / n;
    if (format.wBitsPerSample == 8) {
        for (long i = a; i < b; i++, g += step) {
            BYTE* p = data + static_cast<size_t>(i) * block;
            for (int c = 0; c < format.nChannels; c++) {
                int32_t v = ((static_cast<int32_t>(p[c]) - 128) * g) >> F;
                p[c] = static_cast<BYTE>(std::clamp(v, -127, 127) + 128);
            }
        }
    } else if (format.wBitsPerSample == 16) {
        for (long i = a; i < b; i++, g += step) {
            BYTE* p = data + static_cast<size_t>(i) * block;
            for (int c = 0; c < format.nChannels; c++) {
                int16_t s;
                std::memcpy(&s, p + 2 * c, 2);
                int32_t v = (static_cast<int32_t>(s) * g) >> F;
                s = static_cast<int16_t>(std::clamp(v, -32767, 32767));
                std::memcpy(p + 2 * c, &s, 2);
            }
        }
    }
}
