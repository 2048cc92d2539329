/*
 * Builds, compares, moves and measures quadrilaterals held as four corners. Loops reach the
 * corners through Corner(i), while the bounds come from the extremes of all four, so they hold for
 * turned or mirrored shapes too. Comparisons are exact except in IsTranslationOf, which allows for
 * rounding.
 */
#include "imaging/DQUAD.h"

#include <algorithm>
#include <cmath>

#include "imaging/D4MATRIX.h"

void DQUAD::FromIntQuad(const POINT& a, const POINT& b, const POINT& c, const POINT& d) {
    p0 = {static_cast<double>(a.x), static_cast<double>(a.y)};
    p1 = {static_cast<double>(b.x), static_cast<double>(b.y)};
    p2 = {static_cast<double>(c.x), static_cast<double>(c.y)};
    p3 = {static_cast<double>(d.x), static_cast<double>(d.y)};
}

void DQUAD::SetFromRect(const WRECT& r) {
    p0 = {r.left, r.bottom};
    p1 = {r.right, r.bottom};
    p2 = {r.right, r.top};
    p3 = {r.left, r.top};
}

void DQUAD::FromRectTransformed(const WRECT& r, const D4MATRIX& m) {
    SetFromRect(r);
    Transform(m);
}

void DQUAD::Set(const D2POINT& a, const D2POINT& b, const D2POINT& c, const D2POINT& d) {
    p0 = a;
    p1 = b;
    p2 = c;
    p3 = d;
}

void DQUAD::Clear() { p0 = p1 = p2 = p3 = D2POINT{}; }

BOOL DQUAD::IsZero() const {
    for (int i = 0; i < 4; i++)
        if (Corner(i).x != 0 || Corner(i).y != 0)
            return FALSE;
    return TRUE;
}

BOOL DQUAD::IsEqual(const DQUAD& q) const {
    return p0 == q.p0 && p1 == q.p1 && p2 == q.p2 && p3 == q.p3;
}

BOOL DQUAD::IsDifferent(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                        double y3) const {
    return p0.x != x0 || p0.y != y0 || p1.x != x1 || p1.y != y1 || p2.x != x2 || p2.y != y2 ||
           p3.x != x3 || p3.y != y3;
}

// Takes the offset between the two first corners and requires the other three to differ by that
// same offset, within 1e-6 on each axis. An equal quad passes with offset 0.
BOOL DQUAD::IsTranslationOf(const DQUAD& q) const {
    double dx = q.p0.x - p0.x, dy = q.p0.y - p0.y;
    for (int i = 1; i < 4; i++) {
        if (std::fabs(q.Corner(i).x - Corner(i).x - dx) > 1e-6 ||
            std::fabs(q.Corner(i).y - Corner(i).y - dy) > 1e-6)
            return FALSE;
    }
    return TRUE;
}

BOOL DQUAD::IsRectangle() const {
    // Edges must alternate between vertical and horizontal, starting with either. A quad from
    // SetFromRect passes by the second test, and after a quarter turn by the first. Equality is
    // exact, so a slight tilt fails.
    return (p0.x == p1.x && p1.y == p2.y && p2.x == p3.x && p3.y == p0.y) ||
           (p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x);
}

void DQUAD::GetBounds(WRECT& out) const { out.Set(MinX(), MaxY(), MaxX(), MinY()); }

void DQUAD::GetBoundsYDown(WRECT& out) const { out.Set(MinX(), MinY(), MaxX(), MaxY()); }

void DQUAD::Transform(const D4MATRIX& m) {
    for (int i = 0; i < 4; i++)
        Corner(i).Transform(m);
}

void DQUAD::Translate(const D2POINT& offset) {
    for (int i = 0; i < 4; i++) {
        Corner(i).x += offset.x;
        Corner(i).y += offset.y;
    }
}

void DQUAD::Rotate(double s, double c, const D2POINT& centre) {
    // Leaving early keeps the coordinates free of the rounding that subtracting and re-adding the
    // centre can bring.
    if (s == 0 && c == 1)
        return;
    for (int i = 0; i < 4; i++) {
        // Both differences are taken before x is overwritten, because the new y needs the old x.
        // With s = 1 and c = 0 about the origin, (1, 0) becomes (0, 1).
        double dx = Corner(i).x - centre.x, dy = Corner(i).y - centre.y;
        Corner(i).x = centre.x + (c * dx - s * dy);
        Corner(i).y = centre.y + (s * dx + c * dy);
    }
}

double DQUAD::MinX() const { return std::min({p0.x, p1.x, p2.x, p3.x}); }
double DQUAD::MinY() const { return std::min({p0.y, p1.y, p2.y, p3.y}); }
double DQUAD::MaxX() const { return std::max({p0.x, p1.x, p2.x, p3.x}); }
double DQUAD::MaxY() const { return std::max({p0.y, p1.y, p2.y, p3.y}); }

double DQUAD::OutlineDistance2(const D2POINT& point) const {
    // The last segment, p3 to p0, closes the outline. A point inside gets no special case: it is
    // measured to the edges as well.
    return std::min({point.SegmentDistance2(p0, p1), point.SegmentDistance2(p1, p2),
                     point.SegmentDistance2(p2, p3), point.SegmentDistance2(p3, p0)});
}
