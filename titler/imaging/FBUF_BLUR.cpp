/*
 * Blurs a rectangle of a frame buffer in place as a small state machine. Start records the job,
 * and Step advances it: state 0 allocates four channel arrays, 1 blurs a row, 2 blurs a column and
 * 3 means finished. The row pass ends before the column pass begins, so columns work on pixels
 * already blurred along x. Step reads a line into the arrays, runs BlurLine on each channel and
 * writes the line back.
 */
#include "imaging/FBUF_BLUR.h"

#include <algorithm>

#include "imaging/BlurLine.h"
#include "lang/KRect.h"

namespace {
constexpr int32_t kPixel = 65536;
}

FBUF_BLUR::FBUF_BLUR(FBUF* fbuf, const RECT* rect, double xLength, double yLength, BOOL runNow) {
    Start(fbuf, rect, xLength, yLength);
    if (runNow)
        RunToEnd();
}

FBUF_BLUR::~FBUF_BLUR() {
    Reset();
    m_fbuf = nullptr;
}

void FBUF_BLUR::Start(FBUF* fbuf, const RECT* rect, double xLength, double yLength) {
    // Reset leaves state 3, so after either early return below the next Step reports the job as
    // finished.
    Reset();
    if (!fbuf || (xLength < 1 && yLength < 1))
        return;
    m_fbuf = fbuf;
    m_rect = rect ? *rect : fbuf->Bounds();
    if (!rect_intersect(m_rect, fbuf->Bounds()) || !fbuf->HasPixels())
        return;
    // Lengths far beyond any picture are no longer than the picture itself.
    auto fixed = [](double v) { return static_cast<int32_t>(std::clamp(v, 0.0, 30000.0) * kPixel); };
    // Lengths become 16.16 fixed point: 2.5 pixels give 163840, and the limit of 30000 gives
    // 1966080000, which still fits int32_t.
    m_xLength = fixed(xLength);
    m_yLength = fixed(yLength);
    m_index = 0;
    m_state = 0;
}

void FBUF_BLUR::Reset() {
    for (auto& c : m_channels) {
        c.clear();
        c.shrink_to_fit();
    }
    m_state = 3;
}

int FBUF_BLUR::Step() {
    FBUF* f = m_fbuf;
    switch (m_state) {
    case 0: {
        // The arrays are indexed by absolute x in the row pass and by absolute y in the column
        // pass, so they need the larger side of the whole buffer, not of the rectangle.
        size_t size = static_cast<size_t>(std::max(f->Width(), f->Height()));
        for (auto& c : m_channels)
            c.assign(size, 0);
        m_index = 0;
        m_state = m_xLength >= kPixel ? 1 : 2;
        return 1;
    }
    case 1: {
        const int row = m_rect.top + m_index;
        const int l = m_rect.left, r = m_rect.right;
        int16_t* ch[4] = {m_channels[0].data(), m_channels[1].data(), m_channels[2].data(),
                          m_channels[3].data()};
        f->GetRow16(row, l, r, ch[0], ch[1], ch[2], ch[3]);
        for (int16_t* c : ch)
            BlurLine(c + l, r - l, m_xLength);
        f->PutRow16(row, l, r, l, r, ch[0], ch[1], ch[2], ch[3]);
        if (++m_index >= m_rect.bottom - m_rect.top) {
            m_index = 0;
            m_state = m_yLength >= kPixel ? 2 : 3;
        }
        return 1;
    }
    case 2: {
        if (m_yLength < kPixel) {
            m_state = 3;
            return 1;
        }
        const int column = m_rect.left + m_index;
        const int t = m_rect.top, b = m_rect.bottom;
        int16_t* ch[4] = {m_channels[0].data(), m_channels[1].data(), m_channels[2].data(),
                          m_channels[3].data()};
        f->GetColumn16(column, t, b, ch[0], ch[1], ch[2], ch[3]);
        for (int16_t* c : ch)
            BlurLine(c + t, b - t, m_yLength);
        f->PutColumn16(column, t, b, t, b, ch[0], ch[1], ch[2], ch[3]);
        if (++m_index >= m_rect.right - m_rect.left)
            m_state = 3;
        return 1;
    }
    default:
        Reset();
        return 0;
    }
}

void FBUF_BLUR::RunToEnd() {
    while (Step()) {
    }
}
