/*
 * Builds integer quadrilaterals from rectangles, optionally through a matrix, and offers
 * comparison, bounds, side lengths and archiving for them. The conversions from double rectangles
 * and points go through a DQUAD, whose corners are then rounded one by one, so fractions are
 * dropped only after the transform. Snapping is the exception: it compares each corner with the
 * double bounds before choosing between an integer bound and plain rounding. Corner order is kept
 * throughout, as the side lengths and the archive form depend on it.
 */
#include "lang/IQUAD.h"

#include <algorithm>
#include <cmath>

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/DQUAD.h"
#include "lang/KRect.h"

// The coordinates pass through int32_t so that the stored width is fixed; p is written only when
// loading.
void ipoint_serialize(POINT& p, CArchive& ar) {
    int32_t x = p.x, y = p.y;
    if (ar.IsStoring()) {
        ar << x << y;
    } else {
        ar >> x >> y;
        p.x = x;
        p.y = y;
    }
}

// The products and the sum are formed in 64 bits so that large coordinates do not overflow. With
// weights 1 and 2, x values 0 and 10 give 20 / 3 = 6, and 0 and -10 give -6.
POINT ipoint_weighted2(const POINT& p, int a, const POINT& q, int b) {
    long long s = static_cast<long long>(a) + b;
    return POINT{static_cast<LONG>((static_cast<long long>(a) * p.x + static_cast<long long>(b) * q.x) / s),
                 static_cast<LONG>((static_cast<long long>(a) * p.y + static_cast<long long>(b) * q.y) / s)};
}

POINT ipoint_weighted3(const POINT& p, int a, const POINT& q, int b, const POINT& r, int c) {
    long long s = static_cast<long long>(a) + b + c;
    auto mean = [&](long long u, long long v, long long w) {
        return static_cast<LONG>((a * u + b * v + c * w) / s);
    };
    return POINT{mean(p.x, q.x, r.x), mean(p.y, q.y, r.y)};
}

int round_half_away(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

void quad_copy(IQUAD& q, const IQUAD& other) { q = other; }
void quad_set(IQUAD& q, const IQUAD& other) { q = other; }

void quad_set_points(IQUAD& q, const POINT& p0, const POINT& p1, const POINT& p2, const POINT& p3) {
    q.p0 = p0;
    q.p1 = p1;
    q.p2 = p2;
    q.p3 = p3;
}

void quad_clear(IQUAD& q) { q = IQUAD{}; }

void quad_from_rect(IQUAD& q, const RECT& r) {
    q.p0 = {r.left, r.bottom};
    q.p1 = {r.right, r.bottom};
    q.p2 = {r.right, r.top};
    q.p3 = {r.left, r.top};
}

namespace {
void FromDquad(IQUAD& q, const DQUAD& d) {
    for (int i = 0; i < 4; i++)
        q.Corner(i) = {round_half_away(d.Corner(i).x), round_half_away(d.Corner(i).y)};
}
}  // namespace

void quad_from_rect_xform(IQUAD& q, const RECT& rect, const D4MATRIX& matrix) {
    WRECT w;
    w.Set(rect.left, rect.top, rect.right, rect.bottom);
    quad_from_drect(q, w, matrix);
}

void quad_from_dquad(IQUAD& q, const WRECT& rect) {
    DQUAD d;
    d.SetFromRect(rect);
    FromDquad(q, d);
}

void quad_from_drect(IQUAD& q, const WRECT& rect, const D4MATRIX& matrix) {
    DQUAD d;
    d.FromRectTransformed(rect, matrix);
    FromDquad(q, d);
}

void quad_from_dpoints(IQUAD& q, const D2POINT* points) {
    DQUAD d;
    d.Set(points[0], points[1], points[2], points[3]);
    FromDquad(q, d);
}

BOOL quad_equal(const IQUAD& q, const IQUAD& o) {
    for (int i = 0; i < 4; i++)
        if (q.Corner(i).x != o.Corner(i).x || q.Corner(i).y != o.Corner(i).y)
            return FALSE;
    return TRUE;
}

// The two alternatives differ in whether p0 to p1 runs vertically or horizontally; quad_from_rect
// gives the second. A quad collapsed to one point also passes.
BOOL quad_is_rect(const IQUAD& q) {
    return (q.p0.x == q.p1.x && q.p1.y == q.p2.y && q.p2.x == q.p3.x && q.p3.y == q.p0.y) ||
           (q.p0.y == q.p1.y && q.p1.x == q.p2.x && q.p2.y == q.p3.y && q.p3.x == q.p0.x);
}

void quad_snap_to_rect(IQUAD& q, const DQUAD& dquad) {
    WRECT b;
    dquad.GetBoundsYDown(b);
    RECT ib;
    rect_from_drect(ib, b);
    for (int i = 0; i < 4; i++) {
        const D2POINT& c = dquad.Corner(i);
        LONG x, y;
        // The left and top bounds are tested first, so they win when the box is so thin that a
        // corner lies near both sides.
        if (std::fabs(c.x - b.left) <= 0.25)
            x = ib.left;
        else if (std::fabs(c.x - b.right) <= 0.25)
            x = ib.right;
        else
            x = round_half_away(c.x);
        if (std::fabs(c.y - b.top) <= 0.25)
            y = ib.top;
        else if (std::fabs(c.y - b.bottom) <= 0.25)
            y = ib.bottom;
        else
            y = round_half_away(c.y);
        q.Corner(i) = {x, y};
    }
}

void quad_bounds(const IQUAD& q, RECT& out) {
    out.left = std::min({q.p0.x, q.p1.x, q.p2.x, q.p3.x});
    out.top = std::min({q.p0.y, q.p1.y, q.p2.y, q.p3.y});
    out.right = std::max({q.p0.x, q.p1.x, q.p2.x, q.p3.x});
    out.bottom = std::max({q.p0.y, q.p1.y, q.p2.y, q.p3.y});
}

namespace {
double SideLength(const POINT& a, const POINT& b) {
    // Widening before the subtraction keeps far apart coordinates from overflowing LONG.
    double dx = static_cast<double>(static_cast<long long>(a.x) - b.x);
    double dy = static_cast<double>(static_cast<long long>(a.y) - b.y);
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

double quad_side_length(const IQUAD& q) { return SideLength(q.p0, q.p3); }
double quad_side_length2(const IQUAD& q) { return SideLength(q.p2, q.p3); }

void quad_serialize(IQUAD& q, CArchive& ar) {
    for (int i = 0; i < 4; i++)
        ipoint_serialize(q.Corner(i), ar);
}
