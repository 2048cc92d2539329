/*
 * Draws a soft line over a frame buffer row by row, clipped to a quadrilateral. Setup stores the
 * geometry and the premultiplied colour, the first Step prepares the colour table, the edges and
 * the line's slope, and later steps paint one row each. A pixel's distance from the line picks the
 * table entry that is composed over it. PaintLine relies on what Start prepared, so Start must run
 * first. Once the rows run out, the next step frees the table and lets go of the target.
 */
#include "render/RAMP_PAINTER.h"

#include <algorithm>
#include <cmath>

#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/RGBA.h"

namespace {

// Far beyond any raster; keeps the colour table within reach of memory.
constexpr double kMaxThickness = 65536;

}  // namespace

RAMP_PAINTER::RAMP_PAINTER(FBUF* target, double distanceFactor, const POINT corners[4], double x, double y,
                           double direction, double thickness, uint32_t colour, BOOL runNow) {
    Setup(target, distanceFactor, corners, x, y, direction, thickness, colour, runNow);
}

RAMP_PAINTER::~RAMP_PAINTER() { End(); }

void RAMP_PAINTER::End() {
    m_table.clear();
    m_table.shrink_to_fit();
    m_target = nullptr;
}

void RAMP_PAINTER::Setup(FBUF* target, double distanceFactor, const POINT corners[4], double x, double y,
                         double direction, double thickness, uint32_t colour, BOOL runNow) {
    End();
    m_state = DONE;
    m_line = 0;
    m_target = target;
    m_factor = distanceFactor;
    for (int i = 0; i < 4; i++)
        m_corners[i] = corners[i];
    m_x = x;
    m_y = y;
    // fmod keeps the sign, so -30 stays -30 and becomes 330 below. An infinite direction gives a
    // NaN, which the self-comparison catches and turns into 0.
    m_direction = std::fmod(direction, 360.0);
    if (m_direction < 0)
        m_direction += 360;
    if (!(m_direction == m_direction))
        m_direction = 0;
    // The cap is tested before the cast, since converting a double beyond the integer range is
    // undefined. A thickness of 20.1 becomes 20 and 1.2 becomes 2; a NaN fails both comparisons
    // and also ends at 2.
    const double rounded = thickness + 0.5;
    m_thickness = rounded >= kMaxThickness ? static_cast<int32_t>(kMaxThickness)
                  : rounded >= 2          ? static_cast<int32_t>(rounded)
                                          : 2;
    RGBA c = RGBA::FromValue(colour);
    c.Premultiply();
    m_colour = c.Value();
    m_table.assign(static_cast<size_t>(4 * m_thickness), 0);
    m_state = STARTING;
    if (runNow)
        RunToEnd();
}

int RAMP_PAINTER::Step() {
    switch (m_state) {
    case STARTING:
        Start();
        return 1;
    case PAINTING:
        // Rows count up from 0 to the target's height, whatever the quadrilateral covers. The row
        // that fails still returns 1; the call after it cleans up and returns 0.
        if (!PaintLine(m_line++))
            m_state = DONE;
        return 1;
    default:
        End();
        return 0;
    }
}

void RAMP_PAINTER::RunToEnd() {
    while (Step()) {
    }
}

// Entry i holds the colour for a distance of i/4 pixel. Colour and alpha are scaled by the same
// weight out of 256, so the entry stays premultiplied: at weight 128 a channel of 200 becomes 100.
void RAMP_PAINTER::BuildColorTable() {
    const int n = 4 * m_thickness;
    m_table.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; i++) {
        const uint32_t w = static_cast<uint32_t>(256 * GaussianWeight(double(i) / n, 1.3));
        uint32_t entry = 0;
        for (int shift = 0; shift < 32; shift += 8)
            entry |= ((((m_colour >> shift) & 0xFF) * w) >> 8) << shift;
        m_table[size_t(i)] = entry;
    }
}

void RAMP_PAINTER::Start() {
    BuildColorTable();
    for (int i = 0; i < 4; i++) {
        // The corners must run round the outline; the modulo closes it from the last to the first.
        // LineSpan depends on the upper end coming first.
        POINT a = m_corners[i], b = m_corners[(i + 1) % 4];
        if (b.y < a.y)
            std::swap(a, b);
        EDGE& e = m_edges[i];
        e.topX = a.x;
        e.topY = a.y;
        e.bottomX = b.x;
        e.bottomY = b.y;
        e.slope = b.y == a.y ? 0 : double(b.x - a.x) / double(b.y - a.y);
        e.x = a.x;
    }
    LineSlope();
    m_state = PAINTING;
}

// Only 0 and 90 degrees are special cases. At 180 and 270 the tangent comes out tiny or huge but
// neither zero nor infinite, so HighlightDistance can still divide by it.
void RAMP_PAINTER::LineSlope() {
    m_vertical = FALSE;
    m_slope = 0;
    if (std::fabs(m_direction) <= 1e-16)
        return;
    if (std::fabs(90 - m_direction) <= 1e-16) {
        m_vertical = TRUE;
        return;
    }
    m_slope = std::tan(m_direction * 3.14159265358979323846 / 180);
}

BOOL RAMP_PAINTER::LineSpan(int row) {
    BOOL any = FALSE;
    double lo = 0, hi = 0;
    for (EDGE& e : m_edges) {
        if (row < e.topY || row > e.bottomY)
            continue;
        // Worked out from the top end and not added up row by row, so rounding errors do not build
        // up. A horizontal edge gives one end here; the next edge round the outline supplies the
        // other.
        e.x = e.topX + (row - e.topY) * e.slope;
        lo = any ? std::min(lo, e.x) : e.x;
        hi = any ? std::max(hi, e.x) : e.x;
        any = TRUE;
    }
    if (!any)
        return FALSE;
    // Rounds inwards to whole pixels: 10.2 to 15.7 gives 11 to 15, and 10.2 to 10.7 gives 11 to
    // 10, an empty span.
    m_spanFirst = static_cast<int32_t>(std::ceil(lo));
    m_spanLast = static_cast<int32_t>(hi);
    return TRUE;
}

double RAMP_PAINTER::HighlightDistance(int x, int row) const {
    if (m_slope == 0 && !m_vertical)
        return std::fabs(row - m_y);
    if (m_vertical)
        return std::fabs((x - m_x) * m_factor);
    // Finds the foot of the perpendicular at t, with e counted upwards. At 45 degrees and factor
    // 1, a pixel 10 to the right of the point has t = 5, u = 5 and v = -5, a distance of about
    // 7.07.
    const double b = m_slope, c = x - m_x, e = m_y - row;
    const double t = (c / b + e) / (b + 1 / b);
    const double u = (c - t) * m_factor, v = e - b * t;
    return std::sqrt(u * u + v * v);
}

int RAMP_PAINTER::PaintLine(int row) {
    FBUF* target = m_target;
    if (!target || !target->HasPixels() || row >= target->Height())
        return 0;
    // Returns 1 for a row with nothing to paint, because 0 would end the whole painting.
    if (row < 0 || !LineSpan(row))
        return 1;
    const int first = std::max(m_spanFirst, 0), last = std::min(m_spanLast, target->Width() - 1);
    const int n = static_cast<int>(m_table.size());
    uint8_t* p = first <= last ? target->Pixel(first, row) : nullptr;
    for (int x = first; x <= last; x++, p += 4) {
        const double d = HighlightDistance(x, row);
        // Quarter pixels, rounded. At thickness 20 the table has 80 entries: a distance of 3.2
        // gives 13.3 and picks entry 13, while 19.9 gives 80.1 and is left out.
        const double at = 4 * d + 0.5;
        if (!(at < n))
            continue;
        const uint32_t entry = m_table[size_t(at)];
        const uint32_t a = entry >> 24;
        if (a == 0)
            continue;
        const uint32_t alpha = p[3];
        if (alpha == 0) {
            p[0] = static_cast<uint8_t>(entry);
            p[1] = static_cast<uint8_t>(entry >> 8);
            p[2] = static_cast<uint8_t>(entry >> 16);
            p[3] = static_cast<uint8_t>(a);
            continue;
        }
        // With a and alpha both 128 the result is 128 + 128 - 64 = 192. An alpha of 254 or more
        // goes straight to 255, so an opaque pixel stays opaque.
        p[3] = static_cast<uint8_t>(alpha >= 254 ? 255 : alpha + a - ((a * alpha + 255) >> 8));
        for (int k = 0; k < 3; k++)
            p[k] = static_cast<uint8_t>(((entry >> (8 * k)) & 0xFF) + (((255 - a) * p[k]) >> 8));
    }
    return 1;
}
