// The outline tracer and the curve fitter.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "imaging/CURVE.h"
#include "imaging/FBUF.h"
#include "imaging/OUTLINE_TRACER.h"
#include "imaging/POLYDATA.h"
#include "lang/KPTR.h"
#include "render/CANVAS.h"

namespace {

// A picture of size w x h whose pixels are opaque where inside(x, y).
template <class F>
KPTR<FBUF> Picture(int w, int h, F inside) {
    KPTR<FBUF> f = new FBUF(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            f->SetPixel(x, y, inside(x, y) ? 0xFFFFFFFFu : 0u);
    return f;
}

class Tracer : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CANVAS::Current();
        CANVAS::Current().Set(6, 1.0);  // one unit per default object size
    }
    void TearDown() override { CANVAS::Current() = saved_; }
    // The glyph tracer's settings.
    static OUTLINE_TRACER Glyph() { return OUTLINE_TRACER(0.01, 3, 0.009, 15, TRUE, TRUE, TRUE); }
    static int Figures(const POLYDATA& p) {
        int n = 0;
        for (uint8_t t : p.types)
            n += t == PT_MOVETO;
        return n;
    }
    CANVAS saved_;
};

TEST_F(Tracer, FollowsContoursClockwise) {
    // A filled 3 x 3 square: the 8 boundary pixel centres and the start again.
    KPTR<FBUF> square = Picture(5, 5, [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3; });
    OUTLINE_TRACER t = Glyph();
    std::vector<uint8_t> visited(25, 0);
    t.m_xStep = t.m_yStep = 0.1;
    t.FollowContour(square, square->Bounds(), 128, 1, 1, visited);
    ASSERT_EQ(t.m_raw.size(), 9u);
    EXPECT_EQ(t.m_raw.front(), t.m_raw.back());
    // Clockwise on the screen: east along the top row first (y up in canvas units).
    EXPECT_GT(t.m_raw[1].x, t.m_raw[0].x);
    EXPECT_EQ(t.m_raw[1].y, t.m_raw[0].y);
    EXPECT_LT(t.m_raw[3].y, t.m_raw[2].y);
    EXPECT_EQ(visited[2 * 5 + 2], 0);  // interior pixels are never marked

    // A 5 x 5 square with a one-pixel hole: the outer contour (17 points), then the hole's, which
    // starts right of the hole and steps diagonally round it (its neighbours are 8-connected).
    KPTR<FBUF> ring = Picture(7, 7, [](int x, int y) {
        return x >= 1 && x <= 5 && y >= 1 && y <= 5 && !(x == 3 && y == 3);
    });
    OUTLINE_TRACER r = Glyph();
    std::vector<uint8_t> seen(49, 0);
    r.m_xStep = r.m_yStep = 0.1;
    r.FollowContour(ring, ring->Bounds(), 128, 1, 1, seen);
    EXPECT_EQ(r.m_raw.size(), 17u);
    r.FollowContour(ring, ring->Bounds(), 128, 4, 3, seen);
    EXPECT_EQ(r.m_raw.size(), 5u);
    EXPECT_EQ(r.m_raw.front(), r.m_raw.back());
    KPTR<POLYDATA> both = r.Trace(ring, 7, 7, nullptr, 128);
    ASSERT_TRUE(both);
    EXPECT_EQ(Figures(*both), 2);

    // An isolated pixel, or a threshold above every alpha, gives nothing.
    KPTR<FBUF> dot = Picture(3, 3, [](int x, int y) { return x == 1 && y == 1; });
    OUTLINE_TRACER d = Glyph();
    EXPECT_EQ(d.Trace(dot, 3, 3, nullptr, 128), nullptr);
    EXPECT_EQ(d.Trace(square, 5, 5, nullptr, 256), nullptr);
}

TEST_F(Tracer, SquareFitsAsFourStraightSidesWithSharpCorners) {
    KPTR<FBUF> f = Picture(60, 60, [](int x, int y) { return x >= 10 && x < 50 && y >= 10 && y < 50; });
    OUTLINE_TRACER t = Glyph();
    KPTR<POLYDATA> p = t.Trace(f, 60, 60, nullptr, 128);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->count, 5);
    EXPECT_EQ(p->types[0], PT_MOVETO);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(p->types[static_cast<size_t>(i)], PT_LINETO) << i;
    EXPECT_EQ(p->points[0].x, p->points[4].x);
    EXPECT_EQ(p->points[0].y, p->points[4].y);
    // The corners are the corner pixels' centres: 10.5 and 49.5 of 60 pixels across 6 units,
    // 2048 glyph units per unit.
    auto glyph = [](double v) { return static_cast<int>(0.5 + 2048 * v); };
    const int left = glyph(10.5 * 0.1 - 3), right = glyph(49.5 * 0.1 - 3);
    const int top = glyph(3 - 10.5 * 0.1), bottom = glyph(3 - 49.5 * 0.1);
    for (int i = 0; i < 4; i++) {
        const POINT& q = p->points[static_cast<size_t>(i)];
        EXPECT_TRUE(q.x == left || q.x == right) << i << ": " << q.x;
        EXPECT_TRUE(q.y == top || q.y == bottom) << i << ": " << q.y;
    }
    // Each side is one straight segment between two different corners.
    for (int i = 0; i < 4; i++) {
        const POINT& a = p->points[static_cast<size_t>(i)];
        const POINT& b = p->points[static_cast<size_t>(i + 1)];
        EXPECT_TRUE((a.x == b.x) != (a.y == b.y)) << i;
    }
}

TEST_F(Tracer, CircleJoinsSmoothlyWithinTolerance) {
    const double cx = 50, cy = 50, radius = 35;
    KPTR<FBUF> f = Picture(100, 100, [&](int x, int y) {
        return (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= radius * radius;
    });
    OUTLINE_TRACER t = Glyph();
    KPTR<POLYDATA> p = t.Trace(f, 100, 100, nullptr, 128);
    ASSERT_TRUE(p);
    EXPECT_EQ(Figures(*p), 1);
    for (const OUTLINE_TRACER::BREAK& b : t.m_breaks)
        EXPECT_EQ(b.corner, 0);
    EXPECT_EQ(p->points.front().x, p->points.back().x);
    EXPECT_EQ(p->points.front().y, p->points.back().y);
    int curves = 0;
    for (uint8_t type : p->types)
        curves += type == PT_BEZIERTO;
    EXPECT_GT(curves, 0);
    // Every point of the fitted outline lies on the circle within the fit tolerance and a pixel.
    const double unit = 2048;  // glyph units per canvas unit here
    const double r = radius * 0.06 * unit, slack = (0.01 + 0.06) * unit;
    for (int i = 0; i + 1 < p->count; i++) {
        if (p->types[static_cast<size_t>(i + 1)] != PT_BEZIERTO)
            continue;
        const POINT* q = &p->points[static_cast<size_t>(i)];
        for (double u = 0; u <= 1; u += 0.125) {
            const double b0 = (1 - u) * (1 - u) * (1 - u), b1 = 3 * u * (1 - u) * (1 - u), b2 = 3 * u * u * (1 - u),
                         b3 = u * u * u;
            const double x = b0 * q[0].x + b1 * q[1].x + b2 * q[2].x + b3 * q[3].x;
            const double y = b0 * q[0].y + b1 * q[1].y + b2 * q[2].y + b3 * q[3].y;
            EXPECT_NEAR(std::sqrt(x * x + y * y), r, slack) << i << " " << u;
        }
        i += 2;
    }
    // Joins are smooth: the handles on both sides of each inner end point are opposite.
    for (int i = 3; i + 1 < p->count; i += 3) {
        if (p->types[static_cast<size_t>(i)] != PT_BEZIERTO || p->types[static_cast<size_t>(i + 1)] != PT_BEZIERTO)
            break;
        const POINT& in = p->points[static_cast<size_t>(i - 1)];
        const POINT& at = p->points[static_cast<size_t>(i)];
        const POINT& out = p->points[static_cast<size_t>(i + 1)];
        const double ax = in.x - at.x, ay = in.y - at.y, bx = out.x - at.x, by = out.y - at.y;
        const double cosine = (ax * bx + ay * by) / std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
        EXPECT_LT(cosine, -0.95) << i;
    }
}

TEST_F(Tracer, FitterDetails) {
    // Two points: handles a third of the distance along the tangents.
    OUTLINE_TRACER t = Glyph();
    t.m_smoothed = {D2POINT{0, 0}, D2POINT{3, 0}};
    t.FitCubic(0, 1, D2POINT{0, 1}, D2POINT{0, 1}, 1);
    ASSERT_EQ(t.m_segments.size(), 4u);
    EXPECT_EQ(t.m_segments[1], (D2POINT{0, 1}));
    EXPECT_EQ(t.m_segments[2], (D2POINT{3, 1}));

    // Chord-length parameters of a run whose points coincide: evenly spread, not a division by 0.
    t.m_pixelSteps = FALSE;
    t.m_smoothed = {D2POINT{1, 1}, D2POINT{1, 1}, D2POINT{1, 1}};
    std::vector<double> u;
    t.Parameterize(0, 2, u);
    EXPECT_EQ(u, (std::vector<double>{0, 0.5, 1}));
    // A Newton step without a slope keeps its parameter.
    const D2POINT flat[4] = {D2POINT{1, 1}, D2POINT{1, 1}, D2POINT{1, 1}, D2POINT{1, 1}};
    EXPECT_EQ(OUTLINE_TRACER::NewtonStep(flat, D2POINT{5, 5}, 0.25), 0.25);

    POINT g;
    canvas_to_glyph(D2POINT{-1.7 * 6 / 6 / 2048, 2.0 / 2048}, g);
    EXPECT_EQ(g.x, -1);
    EXPECT_EQ(g.y, 2);
    // Output coordinates add one half and cut toward zero: -1.7 becomes -1.
    t.m_segments = {D2POINT{-1.7 / 2048, 0}, D2POINT{-1.7 / 2048, 0}, D2POINT{1, 0}, D2POINT{1, 0}};
    KPTR<POLYDATA> p = t.MakePolydata();
    EXPECT_EQ(p->points[0].x, -1);
    EXPECT_EQ(p->types[1], PT_LINETO);
}

// The neighbours and breaks of a contour, on points set by hand.
TEST_F(Tracer, NeighboursBreaksAndDuplicates) {
    OUTLINE_TRACER t(0.01, 1, 0.009, 1, FALSE, FALSE, TRUE);
    // On a closed contour the point after the second-to-last is the last one itself: a curve closed
    // within a tolerance keeps its own end. Here the last point makes no corner at index 4 where the
    // first would.
    t.m_closed = TRUE;
    t.m_raw = {D2POINT{0, 1}, D2POINT{-1, 0}, D2POINT{0, -1}, D2POINT{-1, 0.01}, D2POINT{0, 0}, D2POINT{1, 0}};
    EXPECT_FALSE(t.IsCorner(4));
    t.m_raw.back() = D2POINT{0, 1};
    EXPECT_TRUE(t.IsCorner(4));

    // A single straight point between curved ones: a break where the straight run starts (with its
    // tangents) and one where it ends (without), both at that point.
    t.m_closed = FALSE;
    t.m_raw = {D2POINT{0, 0},  D2POINT{10, 0.5}, D2POINT{20, 3}, D2POINT{30, 5},
               D2POINT{40, 7}, D2POINT{50, 10},  D2POINT{60, 14}};
    t.m_smoothed = t.m_raw;
    t.BuildBreaks();
    ASSERT_EQ(t.m_breaks.size(), 4u);
    const int indices[4] = {0, 3, 3, 6};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(t.m_breaks[static_cast<size_t>(k)].index, indices[k]) << k;
    EXPECT_FALSE(t.m_breaks[1].arriving == (D2POINT{0, 0}));
    EXPECT_EQ(t.m_breaks[2].arriving, (D2POINT{0, 0}));
    EXPECT_EQ(t.m_breaks[2].leaving, (D2POINT{0, 0}));
    t.FitSegments();
    EXPECT_FALSE(t.m_segments.empty());

    // A smoothed point equal to its predecessor moves the predecessor, up to the last point.
    t.m_smoothed = {D2POINT{0, 0}, D2POINT{1, 0}, D2POINT{2, 0}, D2POINT{2, 0}};
    t.SpreadDuplicates();
    EXPECT_EQ(t.m_smoothed[2], (D2POINT{1.5, 0}));
    t.m_smoothed = {D2POINT{0, 0}, D2POINT{0, 0}, D2POINT{2, 0}, D2POINT{3, 0}};
    t.SpreadDuplicates();
    EXPECT_EQ(t.m_smoothed[1], (D2POINT{1, 0}));
}

TEST_F(Tracer, CurveInputAndItsLimit) {
    // A square given as curve points closes by tolerance and fits as lines.
    CURVE c;
    auto add = [&](double x, double y) {
        CURVE_POINT p;
        p.x = x;
        p.y = y;
        p.code = c.m_points.empty() ? CURVE_MOVETO : CURVE_LINETO;
        c.m_points.push_back(p);
    };
    for (int i = 0; i <= 40; i++)
        add(-1 + i * 0.05, -1);
    for (int i = 1; i <= 40; i++)
        add(1, -1 + i * 0.05);
    for (int i = 1; i <= 40; i++)
        add(1 - i * 0.05, 1);
    for (int i = 1; i <= 40; i++)
        add(-1, 1 - i * 0.05);
    KPTR<POLYDATA> p = fit_curve_outline(&c, 0.01, 3, 0.009, 15, TRUE);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 5);

    CURVE huge;
    for (int i = 0; i < OUTLINE_TRACER::kMaxPoints + 1; i++) {
        CURVE_POINT q;
        q.x = i;
        q.code = i ? CURVE_LINETO : CURVE_MOVETO;
        huge.m_points.push_back(q);
    }
    bool refused = false;
    try {
        fit_curve_outline(&huge, 0.01, 3, 0.009, 15, TRUE);
    } catch (TARSO_EXCEPTION* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

// With the invalid-operation, division and overflow traps of the processor switched on, tracing
// and fitting awkward shapes never raises one: every such case is checked for.
TEST_F(Tracer, RunsWithFloatingPointTrapsOn) {
    KPTR<FBUF> comb = Picture(40, 20, [](int x, int y) { return (x % 3 == 0 && y < 15) || y == 15 || (x == y); });
    KPTR<FBUF> line = Picture(30, 5, [](int x, int y) { return y == 2 && x > 2; });
    CURVE same;
    for (int i = 0; i < 8; i++) {
        CURVE_POINT q;
        q.x = q.y = 1;
        q.code = i ? CURVE_LINETO : CURVE_MOVETO;
        same.m_points.push_back(q);
    }
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    OUTLINE_TRACER t = Glyph();
    KPTR<POLYDATA> a = t.Trace(comb, 40, 20, nullptr, 128);
    KPTR<POLYDATA> b = t.Trace(line, 30, 5, nullptr, 128);
    KPTR<POLYDATA> c = fit_curve_outline(&same, 0.01, 3, 0.009, 15, FALSE);
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

}  // namespace
