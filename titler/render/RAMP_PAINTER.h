// RAMP_PAINTER: paints a ramp's highlight, a soft band of one colour along a straight line at a
// direction through a point, limited to a quadrilateral and composed over what the frame buffer
// holds. It works a row at a time, so that rendering can spread over idle time, or all at once.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/FBUF.h"
#include "lang/KPTR.h"

class RAMP_PAINTER {
public:
    // One side of the quadrilateral: its ends ordered by y, its slope dx/dy (0 when horizontal).
    struct EDGE {
        int32_t topX = 0, topY = 0, bottomX = 0, bottomY = 0;
        double slope = 0;
        double x = 0;
    };
    enum { STARTING = 0, PAINTING = 1, DONE = 2 };

    // Idle.
    RAMP_PAINTER() = default;
    RAMP_PAINTER(FBUF* target, double distanceFactor, const POINT corners[4], double x, double y,
                 double direction, double thickness, uint32_t colour, BOOL runNow);
    ~RAMP_PAINTER();
    RAMP_PAINTER(const RAMP_PAINTER&) = delete;
    RAMP_PAINTER& operator=(const RAMP_PAINTER&) = delete;

    // Abandons any painting in progress and sets up a new one: the direction reduced to 0..360,
    // the thickness rounded and at least 2, the colour premultiplied by its alpha. With runNow the
    // whole band is painted before it returns.
    void Setup(FBUF* target, double distanceFactor, const POINT corners[4], double x, double y,
               double direction, double thickness, uint32_t colour, BOOL runNow);
    // One step: the start, then one row per call; 0 once the painting is done and let go of.
    int Step();
    void RunToEnd();

    // The band's colour at 4 x thickness quarter-pixel distances, falling with a Gaussian.
    void BuildColorTable();
    // The four edges from the corners; painting begins.
    void Start();
    // Paints one row; 0 at or below the target's bottom.
    int PaintLine(int row);
    // The span of the quadrilateral on a row; FALSE when no edge reaches it.
    BOOL LineSpan(int row);
    // The distance of a pixel from the highlight line (x distances times the distance factor).
    double HighlightDistance(int x, int row) const;

    int GetState() const { return m_state; }
    int GetThickness() const { return m_thickness; }
    double GetDirection() const { return m_direction; }
    uint32_t GetColor() const { return m_colour; }
    int GetSpanFirst() const { return m_spanFirst; }
    int GetSpanLast() const { return m_spanLast; }
    const std::vector<uint32_t>& GetColorTable() const { return m_table; }
    const EDGE& GetEdge(int i) const { return m_edges[i]; }

private:
    void End();
    void LineSlope();

    KPTR<FBUF> m_target;
    double m_factor = 1;
    POINT m_corners[4] = {};
    double m_x = 0, m_y = 0;
    double m_direction = 0;
    int32_t m_thickness = 2;
    uint32_t m_colour = 0;
    int32_t m_state = DONE;
    int32_t m_line = 0;
    EDGE m_edges[4];
    int32_t m_spanFirst = 0, m_spanLast = -1;
    std::vector<uint32_t> m_table;
    // The line's slope: 0 horizontal, else vertical or tan(direction).
    double m_slope = 0;
    BOOL m_vertical = FALSE;
};
