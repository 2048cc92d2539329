/*
 * Scan-converts a four-sided shape whose sides carry colour as 16.16 fixed-point channels. Setup
 * records the job, and Step then drives it: the first call prepares the sides with StartEdges, and
 * later ones paint a row each. PaintRow asks RowSpan for the row's first and last column and its
 * starting channel values, then walks the columns adding a step and some noise. The position in
 * the noise table carries over from row to row, so rows must be painted in order to give the same
 * result.
 */
#include "app/DITHER_RAMP_PAINTER.h"

#include <algorithm>
#include <cmath>

#include "render/DITHER_TABLE.h"

namespace {

// The program-wide dither shift: a noise value counts double, adding up to two levels.
constexpr int kDitherShift = 2;
// With 254 the largest noise still fits: 254 * 65536 + 65535 * 2 = 16777214, which shifts down to
// 255.
constexpr uint32_t kChannelMax = 256 - kDitherShift;

// A packed channel: 0 red, 1 green, 2 blue, 3 alpha (blue is the lowest byte).
int32_t Channel(uint32_t colour, int k) {
    static const int shifts[4] = {16, 8, 0, 24};
    return static_cast<int32_t>((colour >> shifts[k]) & 0xFF);
}

// A double held within the int32 range before it is truncated; a broken geometry never makes
// an undefined conversion.
int32_t Trunc32(double v) {
    // Only NaN differs from itself. It must be caught here, as the clamp would let it through.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

// Treats the four bytes alike, alpha included: 0x80FF10FF becomes 0x80FE10FE.
uint32_t DITHER_RAMP_PAINTER::ClampColor(uint32_t colour) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min((colour >> shift) & 0xFF, kChannelMax) << shift;
    return out;
}

void DITHER_RAMP_PAINTER::Reset() {
    m_target = nullptr;
    m_state = DONE;
    m_nextRow = 0;
    for (int i = 0; i < 4; i++) {
        m_corners[i] = POINT{0, 0};
        m_colors[i] = 0;
        m_edges[i] = EDGE{};
        m_accum[i] = m_pixelStep[i] = 0;
    }
    m_spanFirst = 0;
    // A last column before the first means an empty span.
    m_spanLast = -1;
    m_noise = nullptr;
}

void DITHER_RAMP_PAINTER::Setup(FBUF* target, const POINT corners[4], uint32_t c0, uint32_t c1, uint32_t c2,
                                uint32_t c3, BOOL runNow) {
    Reset();
    m_target = target;
    const uint32_t colours[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; i++) {
        m_corners[i] = corners[i];
        m_colors[i] = ClampColor(colours[i]);
    }
    m_state = STARTING;
    if (runNow)
        RunToEnd();
}

int DITHER_RAMP_PAINTER::Step() {
    switch (m_state) {
    case STARTING:
        StartEdges();
        return 1;
    case PAINTING:
        // The row that ends the painting still returns 1; the next call resets and returns 0. A
        // three-row buffer whose bounds end at 3 takes six calls: the start, rows 0 to 2, row 3
        // that finds the end, and the reset.
        if (!PaintRow(m_nextRow++))
            m_state = DONE;
        return 1;
    default:
        Reset();
        return 0;
    }
}

void DITHER_RAMP_PAINTER::RunToEnd() {
    while (Step()) {
    }
}

void DITHER_RAMP_PAINTER::StartEdges() {
    // Each painting starts at the same place in the noise.
    m_noise = DITHER_TABLE::Begin();
    for (int i = 0; i < 4; i++) {
        const int j = (i + 1) % 4;
        POINT upper = m_corners[i], lower = m_corners[j];
        uint32_t upperColour = m_colors[i], lowerColour = m_colors[j];
        // The colours swap with the points, so each end keeps its own.
        if (lower.y < upper.y) {
            std::swap(upper, lower);
            std::swap(upperColour, lowerColour);
        }
        EDGE& e = m_edges[i];
        e = EDGE{};
        e.upperX = upper.x;
        e.upperY = upper.y;
        e.lowerX = lower.x;
        e.lowerY = lower.y;
        e.upperColor = upperColour;
        e.lowerColor = lowerColour;
        const double dy = static_cast<double>(lower.y) - upper.y;
        // A horizontal side keeps zero steps, which avoids a division by zero. Otherwise red going
        // from 0 to 254 over 127 rows steps by 131072, two levels a row.
        if (dy > 0) {
            e.xStep = (static_cast<double>(lower.x) - upper.x) / dy;
            for (int k = 0; k < 4; k++)
                e.channelStep[k] = Trunc32((Channel(lowerColour, k) - Channel(upperColour, k)) * 65536.0 / dy);
        }
        e.x = upper.x;
    }
    m_nextRow = 0;
    m_state = PAINTING;
}

BOOL DITHER_RAMP_PAINTER::RowSpan(double y) {
    int left = -1, right = -1;
    for (int i = 0; i < 4; i++) {
        EDGE& e = m_edges[i];
        // PaintRow passes half values while corners are whole, so its rows never touch a corner or
        // a horizontal side.
        if (!(e.upperY <= y && y <= e.lowerY))
            continue;
        e.x = e.upperX + (y - e.upperY) * e.xStep;
        if (left < 0 || e.x < m_edges[left].x)
            left = i;
        if (right < 0 || e.x > m_edges[right].x)
            right = i;
    }
    // Ties keep the first side found, so sides meeting at one x also end here. With four crossings
    // the span runs between the outermost two.
    if (left < 0 || left == right)
        return FALSE;
    const EDGE& l = m_edges[left];
    const EDGE& r = m_edges[right];
    const double width = r.x - l.x;
    // The first column starts left of the side by this fraction, so the accumulators go back by
    // the same part of a step: at x 10.25, a quarter step.
    const double h = l.x - std::trunc(l.x);
    for (int k = 0; k < 4; k++) {
        const double leftValue = std::trunc((y - l.upperY) * l.channelStep[k]) + Channel(l.upperColor, k) * 65536.0;
        const double rightValue = std::trunc((y - r.upperY) * r.channelStep[k]) + Channel(r.upperColor, k) * 65536.0;
        // Two edges that meet on this row leave no width to spread over.
        m_pixelStep[k] = width > 0 ? Trunc32((rightValue - leftValue) / width) : 0;
        m_accum[k] = std::min(Trunc32(leftValue - h * m_pixelStep[k]), 0xFF0000);
    }
    // Both columns are inclusive: sides at 2.25 and 6.75 give columns 2 to 7.
    m_spanFirst = Trunc32(l.x);
    m_spanLast = Trunc32(r.x + 0.5);
    return TRUE;
}

int DITHER_RAMP_PAINTER::PaintRow(int n) {
    FBUF* target = m_target;
    if (!target || !target->HasPixels())
        return 0;
    const RECT& bounds = target->Bounds();
    const double y = n + 0.5;
    // Rows above the bounds return 1 so that stepping goes on to those below.
    if (y < bounds.top)
        return 1;
    if (y > bounds.bottom || n >= target->Height())
        return 0;
    if (!RowSpan(y))
        return 1;
    const int width = target->Width();
    const uint16_t* begin = DITHER_TABLE::Begin();
    const uint16_t* end = DITHER_TABLE::End();
    if (!m_noise)
        m_noise = begin;
    // Avoids running out of noise within a row. With 30 entries left and a row of 100 pixels, it
    // starts again at entry 70, if the table is that long.
    if (end - m_noise < width)
        m_noise = begin + std::min<ptrdiff_t>(width - (end - m_noise), DITHER_TABLE::kCount - 1);
    uint32_t* pixel = reinterpret_cast<uint32_t*>(target->Pixel(0, n));
    // A span that starts left of the buffer has its accumulators brought to the first column.
    int32_t acc[4] = {m_accum[0], m_accum[1], m_accum[2], m_accum[3]};
    if (m_spanFirst < 0) {
        // The product is taken in 64 bits because a far-off corner could overflow 32. A span
        // starting at -3 moves three steps on.
        const int64_t skipped = -static_cast<int64_t>(m_spanFirst);
        for (int k = 0; k < 4; k++)
            acc[k] = static_cast<int32_t>(std::clamp<int64_t>(acc[k] + skipped * m_pixelStep[k], INT32_MIN, INT32_MAX));
    }
    for (int c = 0; c < width; c++) {
        // Cleared pixels use up no noise.
        if (c < m_spanFirst || c > m_spanLast) {
            pixel[c] = 0;
            continue;
        }
        // A row wider than the whole table goes round it.
        if (m_noise == end)
            m_noise = begin;
        // At most 131070, just under two levels: a channel at 100.25 comes out as 100, 101 or 102.
        const int32_t noise = static_cast<int32_t>(*m_noise++) << (kDitherShift - 1);
        uint32_t v[4];
        for (int k = 0; k < 4; k++) {
            // A span widened by its rounding can step a little past its last colour: held at 255.
            v[k] = acc[k] < 0 ? 0u : std::min<uint32_t>((static_cast<uint32_t>(acc[k]) + noise) >> 16, 255);
            acc[k] += m_pixelStep[k];
        }
        // The channels are held as red, green, blue, alpha and packed with blue lowest, matching
        // Channel.
        pixel[c] = v[2] | (v[1] << 8) | (v[0] << 16) | (v[3] << 24);
    }
    return 1;
}
