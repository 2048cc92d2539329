/*
 * Arithmetic on four-component vectors in which w counts in dot products and lengths just like x,
 * y and z. Distance and Normalize rest on Length, itself the root of Dot with the same vector.
 */
#include "imaging/D4VECTOR.h"

#include <cmath>

#include "imaging/D2POINT.h"
#include "imaging/D3VECTOR.h"
#include "imaging/D4MATRIX.h"
#include "lang/KUtil.h"

void D4VECTOR::FromVector(const D3VECTOR& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    w = 1;
}

void D4VECTOR::FromPoint(const D2POINT& p) {
    x = p.x;
    y = p.y;
    z = 0;
    w = 1;
}

double D4VECTOR::Length() const { return std::sqrt(Dot(*this)); }

double D4VECTOR::Dot(const D4VECTOR& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }

double D4VECTOR::Distance(const D4VECTOR& b) const {
    D4VECTOR d{b.x - x, b.y - y, b.z - z, b.w - w};
    double l = d.Length();
    return is_within_epsilon(l) ? 0.0 : l;
}

void D4VECTOR::Lerp(const D4VECTOR& a, const D4VECTOR& b, double t) {
    x = a.x + t * (b.x - a.x);
    y = a.y + t * (b.y - a.y);
    z = a.z + t * (b.z - a.z);
    w = a.w + t * (b.w - a.w);
}

double D4VECTOR::Normalize() {
    // Tests the squared length, so a vector that is already unit skips the root and keeps its
    // exact components.
    if (is_within_epsilon(Dot(*this) - 1))
        return 1;
    double l = Length();
    // A vanishing length gives the factor 0, which zeroes the components instead of dividing by
    // zero.
    double f = is_within_epsilon(l) ? 0.0 : 1.0 / l;
    x *= f;
    y *= f;
    z *= f;
    w *= f;
    return f;
}

void D4VECTOR::Transform(const D4MATRIX& m) {
    D4VECTOR r;
    Transformed(r, m);
    *this = r;
}

void D4VECTOR::Transformed(D4VECTOR& out, const D4MATRIX& m) const {
    // Locals hold the products until all are done, so out may be this very vector.
    double nx = x * m.m00 + y * m.m10 + z * m.m20 + w * m.m30;
    double ny = x * m.m01 + y * m.m11 + z * m.m21 + w * m.m31;
    double nz = x * m.m02 + y * m.m12 + z * m.m22 + w * m.m32;
    out.x = nx;
    out.y = ny;
    out.z = nz;
    out.w = w;
}
