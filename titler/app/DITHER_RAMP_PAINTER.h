// DITHER_RAMP_PAINTER: fills a quadrilateral of a frame buffer with four corner colours blended
// across it, a row at a time, adding a little noise from the dither table before each channel is
// cut to eight bits so that shallow gradients show no bands. Pixels outside the quadrilateral on
// a painted row become clear. The palettes of the colour controls, the ramp button's preview and
// the ramp glyphs are painted with it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "imaging/FBUF.h"
#include "lang/KPTR.h"

class DITHER_RAMP_PAINTER {
public:
    enum { STARTING = 0, PAINTING = 1, DONE = 2 };

    // One side of the quadrilateral, its ends ordered by y (the upper end has the smaller y), with
    // its colour at each end and its steps per row.
    struct EDGE {
        int32_t upperX = 0, upperY = 0, lowerX = 0, lowerY = 0;
        uint32_t upperColor = 0, lowerColor = 0;
        double xStep = 0;
        int32_t channelStep[4] = {0, 0, 0, 0};  // red, green, blue, alpha; 16.16
        double x = 0;
    };

    // Idle (state 2).
    DITHER_RAMP_PAINTER() = default;
    ~DITHER_RAMP_PAINTER() { Reset(); }
    DITHER_RAMP_PAINTER(const DITHER_RAMP_PAINTER&) = delete;
    DITHER_RAMP_PAINTER& operator=(const DITHER_RAMP_PAINTER&) = delete;

    // Clears everything, holds the target, takes the corners (P0 to P3, sides P0-P1, P1-P2, P2-P3,
    // P3-P0) and their colours with every channel held at 254; with runNow the whole quadrilateral
    // is painted and the target let go before it returns.
    void Setup(FBUF* target, const POINT corners[4], uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
               BOOL runNow);
    void Restart(FBUF* target, const POINT corners[4], uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                 BOOL runNow) {
        Setup(target, corners, c0, c1, c2, c3, runNow);
    }
    // The start, then one row per call; 0 once done, when the target has been let go.
    int Step();
    void RunToEnd();
    // Lets go of the target; idle.
    void Reset();
    // Each channel held at 254, so that the noise can never carry a sum past 255.
    static uint32_t ClampColor(uint32_t colour);

    int GetState() const { return m_state; }
    const EDGE& GetEdge(int i) const { return m_edges[i]; }
    uint32_t GetCornerColor(int i) const { return m_colors[i]; }
    int GetSpanFirst() const { return m_spanFirst; }
    int GetSpanLast() const { return m_spanLast; }

    // The edges' steps from the corners; painting begins at row 0.
    void StartEdges();
    // Paints row n of the target; 0 below its last row.
    int PaintRow(int n);
    // The span and the accumulators of the row through y; FALSE when no two edges cross it.
    BOOL RowSpan(double y);

private:
    KPTR<FBUF> m_target;
    POINT m_corners[4] = {};
    int32_t m_state = DONE;
    int32_t m_nextRow = 0;
    uint32_t m_colors[4] = {0, 0, 0, 0};
    EDGE m_edges[4];
    int32_t m_spanFirst = 0, m_spanLast = -1;
    int32_t m_accum[4] = {0, 0, 0, 0};
    int32_t m_pixelStep[4] = {0, 0, 0, 0};
    const uint16_t* m_noise = nullptr;
};
