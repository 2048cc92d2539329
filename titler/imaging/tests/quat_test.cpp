// Quaternions: matrices both ways, Euler input, arcs, aligned turns and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/TarsoStatus.h"
#include "imaging/D4MATRIX.h"
#include "imaging/QUAT.h"
#include "imaging/TFORM.h"
#include "lang/KPTR.h"

namespace {

// Checks quaternion results against turns about z, whose components are easy to write down, and
// against vectors rotated by the result. The tests go from conversions to arcs, then to
// interpolation and finally to inputs slightly longer than unit length, where rounding could
// produce a NaN. Where several answers would be valid, only finiteness or the effect on a vector
// is checked.
constexpr double kPi = 3.141592653589793;

// A quaternion holds the half angle, hence the division by 360 instead of 180: 30 degrees gives
// sin 15 in z and cos 15 in w.
QUAT AboutZ(double degrees) {
    const double h = degrees * kPi / 360;
    return QUAT{0, 0, std::sin(h), std::cos(h)};
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectNear(const QUAT& a, const QUAT& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
    EXPECT_NEAR(a.w, b.w, 1e-9) << what;
}

bool Finite(const QUAT& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(Quaternions, MatricesAndEulerInput) {
    D4MATRIX m, rz;
    AboutZ(30).GetMatrix(m);
    // SetEuler takes the z angle first, but SetFromEuler below takes it last.
    rz.SetEuler(30, 0, 0);
    EXPECT_TRUE(m.IsEqualWithin(rz, 1e-12));
    QUAT back;
    back.SetFromMatrix(m);
    ExpectNear(back, AboutZ(30), "from matrix");
    D4MATRIX identity;
    back.SetFromMatrix(identity);
    ExpectNear(back, QUAT{}, "identity");

    StatusStore("");
    QUAT e;
    e.SetFromEuler(10, 20, 30);
    // The x and y angles of 10 and 20 are dropped and only the z turn remains.
    ExpectNear(e, AboutZ(30), "euler");
    EXPECT_EQ(std::string(StatusBuffer()), "Only two-dimensional XFORMs permitted -- no Y rotate!");
    double rx, ry, rzAngle;
    e.GetEuler(&rx, &ry, &rzAngle);
    EXPECT_NEAR(rzAngle, 30, 1e-9);
    EXPECT_NEAR(rx, 0, 1e-9);
}

TEST(Quaternions, ArcsIncludingOppositeVectors) {
    D3VECTOR up, down, x;
    up.Set(0, 0, 1);
    down.Set(0, 0, -1);
    x.Set(1, 0, 0);
    QUAT half;
    half.SetArc(up, down);
    // Opposite vectors have a zero cross product and so give no axis; the expected result is a
    // half turn about x, with its sign pinned.
    ExpectNear(half, QUAT{-1, 0, 0, 0}, "opposite");
    D3VECTOR v = up;
    half.RotateVector(v);
    EXPECT_NEAR(v.z, -1, 1e-12);
    QUAT quarter;
    quarter.SetArc(x, up);
    v = x;
    quarter.RotateVector(v);
    EXPECT_NEAR(v.z, 1, 1e-12);

    // Aligned turn onto an opposite direction keeps the reference on its target.
    D3VECTOR ref;
    ref.Set(0, 1, 0);
    QUAT turn;
    turn.SetAligned(up, ref, down, ref);
    ASSERT_TRUE(Finite(turn));
    v = up;
    turn.RotateVector(v);
    EXPECT_NEAR(v.z, -1, 1e-9);
    // A half turn about x would also send up to down but would flip this vector to y = -1. Only
    // the half turn about y passes both checks.
    v = ref;
    turn.RotateVector(v);
    EXPECT_NEAR(v.y, 1, 1e-9);
}

TEST(Quaternions, SlerpAndInterpolate) {
    struct Case {
        double t, degrees;
    } cases[] = {{0, 0}, {0.5, 45}, {1, 90}, {0.25, 22.5}};
    for (const Case& c : cases) {
        QUAT s;
        s.Slerp(QUAT{}, AboutZ(90), c.t);
        ExpectNear(s, AboutZ(c.degrees), "slerp");
        QUAT i;
        // The ends are 90 degrees apart, so t = 0.25 gives 10 + 22.5 = 32.5 degrees.
        i.Interpolate(AboutZ(10), AboutZ(100), c.t);
        ExpectNear(i, AboutZ(10 + c.degrees), "interpolate");
    }
    for (double t : {0.0, 0.3, 1.0}) {
        QUAT same;
        // Equal ends have a zero angle between them, whose sine cannot serve as a divisor, yet the
        // input must come back for each t.
        same.Interpolate(AboutZ(40), AboutZ(40), t);
        ExpectNear(same, AboutZ(40), "same");
    }
    // Opposite quaternions take the perpendicular path.
    QUAT q0{0, 0, 0, 1}, q1{0, 0, 0, -1}, s;
    s.Slerp(q0, q1, 0.5);
    EXPECT_TRUE(Finite(s));
}

TEST(Quaternions, NoNaNFromCosinesPastOne) {
    // Two equal unit quaternions sum to a scalar part near 2: the bisection is still unit.
    QUAT q = AboutZ(20), b;
    b.Bisect(q, q);
    ExpectNear(b, q, "bisect equal");
    b.Bisect(QUAT{}, AboutZ(90));
    ExpectNear(b, AboutZ(45), "bisect");
    QUAT over{0, 0, 0, 1.0000000001};
    over.Normalize();
    EXPECT_TRUE(Finite(over));
    // The arc cosine of a value above 1 is NaN, so Power has to cope with w just past 1; the tiny
    // z keeps the axis from being zero.
    over.Set(0, 0, 1e-9, 1.0000000001);
    over.Power(0.5);
    EXPECT_TRUE(Finite(over));
    QUAT s;
    // Since x is 0 here, only w grows, which lifts the dot product to about 1.0000001.
    s.Slerp(q, QUAT{q.x * 1.0000001, q.y, q.z, q.w * 1.0000001}, 0.5);
    EXPECT_TRUE(Finite(s));
    KPTR<KQUAT> a = new KQUAT(q), c = new KQUAT(q);
    // Two separate objects are equal when their values match, not only when the pointers do.
    EXPECT_TRUE(a->IsEqual(c));
}

}  // namespace
