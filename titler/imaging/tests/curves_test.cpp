// Cubic segments and their nearest-point search.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "imaging/BEZIER_SEGMENT.h"
#include "render/CANVAS.h"

namespace {

D3VECTOR V(double x, double y, double z = 0) {
    D3VECTOR v;
    v.Set(x, y, z);
    return v;
}

TEST(Bezier, SplitAndFlatness) {
    BEZIER_SEGMENT s(V(0, 0), V(0, 1), V(1, 1), V(1, 0));
    D3VECTOR l[4], r[4];
    s.Split(0.5, l, r);
    EXPECT_DOUBLE_EQ(l[3].x, 0.5);
    EXPECT_DOUBLE_EQ(l[3].y, 0.75);
    EXPECT_DOUBLE_EQ(r[0].y, 0.75);
    EXPECT_DOUBLE_EQ(l[1].y, 0.5);  // q0
    EXPECT_DOUBLE_EQ(r[2].x, 1.0);  // q2
    EXPECT_DOUBLE_EQ(s.Flatness(), 1.0);
    BEZIER_SEGMENT straight(V(0, 0), V(1, 1), V(2, 2), V(3, 3));
    EXPECT_DOUBLE_EQ(straight.Flatness(), 0.0);
}

TEST(Bezier, NearestPoints) {
    D3VECTOR p;
    double t = -1, d2 = -1;
    // A straight cubic answers from its chord at once.
    bezier_nearest_point(V(1, 2), V(0, 0), V(1, 0), V(2, 0), V(3, 0), p, t, d2);
    EXPECT_NEAR(t, 1.0 / 3, 1e-12);
    EXPECT_NEAR(d2, 4, 1e-12);
    // At p0: t 0, distance 0; beyond p3 along the chord: t 1 and the distance to p3.
    bezier_nearest_point(V(0, 0), V(0, 0), V(1, 0), V(2, 0), V(3, 0), p, t, d2);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(d2, 0);
    bezier_nearest_point(V(5, 0), V(0, 0), V(1, 0), V(2, 0), V(3, 0), p, t, d2);
    EXPECT_EQ(t, 1);
    EXPECT_NEAR(d2, 4, 1e-12);
    // A symmetric arch queried below its middle: both halves tie and the left one wins.
    bezier_nearest_point(V(0.5, -1), V(0, 0), V(0, 1), V(1, 1), V(1, 0), p, t, d2);
    EXPECT_LT(t, 0.5);
    // Beside the arch's top the curve point found is the top.
    bezier_nearest_point(V(0.5, 2), V(0, 0), V(0, 1), V(1, 1), V(1, 0), p, t, d2);
    EXPECT_NEAR(p.y, 0.75, 0.01);
    EXPECT_NEAR(t, 0.5, 0.05);

    D3VECTOR q;
    segment_nearest_point(2, 3, 0, 1, 1, 0, 1, 1, 0, q, t, d2);  // a = b
    EXPECT_EQ(t, 0);
    EXPECT_EQ(q.x, 1);
    EXPECT_DOUBLE_EQ(d2, 5);
    segment_nearest_point(1, 1, 0, 0, 0, 0, 2, 0, 4, q, t, d2);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(q.z, 2);  // z interpolated
    EXPECT_DOUBLE_EQ(d2, 1);
}

TEST(Bezier, HugeAndBadCurvesEndQuickly) {
    // A curve thousands of times the canvas: without pruning every leaf down to the tolerance
    // would be visited.
    const double big = 1000 * CANVAS::Current().Height();
    D3VECTOR p;
    double t, d2;
    bezier_nearest_point(V(big / 2, big * 0.75), V(0, 0), V(0, big), V(big, big), V(big, 0), p, t, d2);
    EXPECT_NEAR(t, 0.5, 1e-3);
    EXPECT_NEAR(d2, 0, 1e-3 * big);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bezier_nearest_point(V(0, 0), V(0, 0), V(nan, 1), V(1, 1), V(1, 0), p, t, d2);
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(std::isinf(d2));
}

}  // namespace
