/*
 * Plane geometry for points and vectors: lengths, signed angles, distance to a segment, and
 * coordinates carried through a 4x4 matrix. The forward transforms use only the x and y rows and
 * the translation, without a perspective divide, whereas the inverse solves for the perspective
 * column as well.
 */
#include "imaging/D2POINT.h"

#include <algorithm>
#include <cmath>

#include "imaging/D4MATRIX.h"
#include "lang/KUtil.h"

void D2POINT::Add(D2POINT& out, const D2POINT& v) const {
    out.x = x + v.x;
    out.y = y + v.y;
}

void D2POINT::Scale(D2POINT& out, double k) const {
    out.x = x * k;
    out.y = y * k;
}

void D2POINT::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << x << y;
    else
        ar >> x >> y;
}

double D2POINT::Distance(const D2POINT& b) const {
    return std::sqrt((b.x - x) * (b.x - x) + (b.y - y) * (b.y - y));
}

// The law of cosines gives the size and the cross product of the two sides the sign. From (0,0)
// with a (1,0) and b (0,1), u2 = v2 = 1 and w2 = 2, so the cosine is 0 and the answer 90; swapping
// a and b gives -90.
double D2POINT::AngleBetween(const D2POINT& a, const D2POINT& b) const {
    double ux = a.x - x, uy = a.y - y, vx = b.x - x, vy = b.y - y, wx = b.x - a.x, wy = b.y - a.y;
    double u2 = ux * ux + uy * uy, v2 = vx * vx + vy * vy, w2 = wx * wx + wy * wy;
    double lu = std::sqrt(u2), lv = std::sqrt(v2);
    // A side without length has no direction; rounding can push the cosine past 1.
    if (lu == 0 || lv == 0)
        return 0;
    double k = std::clamp((u2 + v2 - w2) / (2 * lu * lv), -1.0, 1.0);
    double angle = rad_to_deg(std::acos(k));
    return (ux * vy - vx * uy) < 0 ? -angle : angle;
}

double D2POINT::Normalize() {
    if (std::fabs(x * x + y * y - 1) < k_epsilon)
        return 1;
    double l = std::sqrt(x * x + y * y);
    double f = std::fabs(l) < k_epsilon ? 0.0 : 1.0 / l;
    x *= f;
    y *= f;
    return l;
}

// Squared distance, so no root is taken. Past either end the nearest point is that end; between
// them it is the cross product over the length: (5,3) against (0,0)-(10,0) gives c = 30 and 900 /
// 100 = 9.
double D2POINT::SegmentDistance2(const D2POINT& a, const D2POINT& b) const {
    double dx = b.x - a.x, dy = b.y - a.y, wx = x - a.x, wy = y - a.y;
    // A segment shrunk to a point would make the final divisor vanish.
    if (is_within_epsilon(dx) && is_within_epsilon(dy))
        return wx * wx + wy * wy;
    if (wx * dx + wy * dy < 0)
        return wx * wx + wy * wy;
    double bx = b.x - x, by = b.y - y;
    if (bx * dx + by * dy < 0)
        return bx * bx + by * by;
    double c = wy * dx - wx * dy;
    return c * c / (dx * dx + dy * dy);
}

void D2POINT::Transform(const D4MATRIX& m) {
    D2POINT r;
    Transformed(r, m);
    *this = r;
}

void D2POINT::Transformed(D2POINT& out, const D4MATRIX& m) const {
    // Both results are computed before out is written, so out may be this very point.
    double nx = x * m.m00 + y * m.m10 + m.m30;
    double ny = x * m.m01 + y * m.m11 + m.m31;
    out.x = nx;
    out.y = ny;
}

// Multiplying out the perspective divisor leaves two linear equations in nx and ny, solved here by
// Cramer's rule.
void D2POINT::InverseTransform(D2POINT& out, const D4MATRIX& m) const {
    double u = x, v = y;
    double ny = ((m.m00 * m.m31 - m.m01 * m.m30) + (m.m01 * m.m33 - m.m03 * m.m31) * u +
                 (m.m03 * m.m30 - m.m00 * m.m33) * v) /
                ((m.m01 * m.m10 - m.m00 * m.m11) + (m.m00 * m.m13 - m.m03 * m.m10) * v +
                 (m.m03 * m.m11 - m.m01 * m.m13) * u);
    double nx = ((m.m31 * m.m10 - m.m11 * m.m30) + (m.m30 * m.m13 - m.m33 * m.m10) * v +
                 (m.m11 * m.m33 - m.m31 * m.m13) * u) /
                ((m.m00 * m.m11 - m.m01 * m.m10) + (m.m03 * m.m10 - m.m00 * m.m13) * v +
                 (m.m01 * m.m13 - m.m03 * m.m11) * u);
    out.x = nx;
    out.y = ny;
}

// Leaves out row 3, since a direction does not move with a translation.
void D2POINT::TransformVector(D2POINT& out, const D4MATRIX& m) const {
    double nx = x * m.m00 + y * m.m10;
    double ny = x * m.m01 + y * m.m11;
    out.x = nx;
    out.y = ny;
}
