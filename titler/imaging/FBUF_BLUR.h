// FBUF_BLUR: a four-channel blur job over a rectangle of a frame buffer, one row or column per
// Step, so that it fits into idle-time slices.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/FBUF.h"
#include "lang/KPTR.h"

class FBUF_BLUR {
public:
    FBUF_BLUR() = default;
    // Lengths in pixels; nothing is set up when both are below 1.
    FBUF_BLUR(FBUF* fbuf, const RECT* rect, double xLength, double yLength, BOOL runNow);
    ~FBUF_BLUR();
    FBUF_BLUR(const FBUF_BLUR&) = delete;
    FBUF_BLUR& operator=(const FBUF_BLUR&) = delete;

    void Start(FBUF* fbuf, const RECT* rect, double xLength, double yLength);
    // 1 while working, 0 once finished (arrays freed).
    int Step();
    void RunToEnd();
    void Reset();
    int GetState() const { return m_state; }

private:
    KPTR<FBUF> m_fbuf;
    RECT m_rect = {0, 0, 0, 0};
    int m_state = 3;
    int m_index = 0;
    int32_t m_xLength = 0;
    int32_t m_yLength = 0;
    std::vector<int16_t> m_channels[4];
};
