/*
 * Vector arithmetic in space, with results written through Set to an output or to the object
 * itself. Set takes its arguments by value, so they are computed before a field changes and an
 * operand may also be the destination. Matrix transforms apply rotation, scale and translation but
 * do not divide by the perspective column.
 */
#include "imaging/D3VECTOR.h"

#include <cmath>

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"

void D3VECTOR::Add(D3VECTOR& dst, const D3VECTOR& b) const { dst.Set(x + b.x, y + b.y, z + b.z); }

void D3VECTOR::Subtract(D3VECTOR& dst, const D3VECTOR& b) const {
    dst.Set(x - b.x, y - b.y, z - b.z);
}

void D3VECTOR::Scale(D3VECTOR& out, double k) const { out.Set(x * k, y * k, z * k); }

void D3VECTOR::FromPoint(const D2POINT& p) { Set(p.x, p.y, 0); }

void D3VECTOR::SetFlat(const D3VECTOR& v) { Set(v.x, v.y, 0); }

double D3VECTOR::Length() const { return std::sqrt(x * x + y * y + z * z); }

double D3VECTOR::Dot(const D3VECTOR& b) const { return x * b.x + y * b.y + z * b.z; }

double D3VECTOR::Cross(const D3VECTOR& a, const D3VECTOR& b) {
    // The x axis crossed with the y axis gives (0, 0, 1), so the order of a and b decides the
    // sign.
    Set(a.y * b.z - b.y * a.z, b.x * a.z - a.x * b.z, a.x * b.y - b.x * a.y);
    return Length();
}

double D3VECTOR::Distance(const D3VECTOR& b) const {
    double dx = b.x - x, dy = b.y - y, dz = b.z - z;
    double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return is_within_epsilon(d) ? 0.0 : d;
}

// t = 0 gives a and t = 1 gives b; values outside that range extrapolate.
void D3VECTOR::Lerp(const D3VECTOR& a, const D3VECTOR& b, double t) {
    Set(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}

BOOL D3VECTOR::IsNear(const D3VECTOR& b, double f) const {
    // The limit follows the current canvas, so the same two points can change their answer with
    // its height. The comparison is strict: with f = 0 even equal points are not near.
    double limit = f * CANVAS::Current().Height();
    return std::fabs(x - b.x) < limit && std::fabs(y - b.y) < limit && std::fabs(z - b.z) < limit;
}

void D3VECTOR::Transform(const D4MATRIX& m) {
    D3VECTOR r;
    Transformed(r, m);
    *this = r;
}

void D3VECTOR::Transformed(D3VECTOR& out, const D4MATRIX& m) const {
    double nx = x * m.m00 + y * m.m10 + z * m.m20 + m.m30;
    double ny = x * m.m01 + y * m.m11 + z * m.m21 + m.m31;
    double nz = x * m.m02 + y * m.m12 + z * m.m22 + m.m32;
    out.Set(nx, ny, nz);
}

double D3VECTOR::Normalize() {
    if (is_within_epsilon(x * x + y * y + z * z - 1))
        return 1;
    double l = Length();
    // Dividing by a vanishing length would blow up rounding noise, yet the small length itself is
    // still returned.
    if (is_within_epsilon(l))
        Set(0, 0, 0);
    else
        Set(x / l, y / l, z / l);
    return l;
}
