/*
 * Builds, combines and maps rectangles of doubles whose y axis points up, so a union takes the
 * larger top and an intersection the smaller. Emptiness is an exact comparison of edges, which is
 * why Intersect collapses a missed overlap to equal edges before it answers. SetUnion and
 * SetIntersection copy an operand here and then run the in-place operation.
 */
#include "imaging/WRECT.h"

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/DQUAD.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"

#include <algorithm>

void WRECT::FromIrect(const RECT& r) {
    // The edges are not reordered: top 0 and bottom 10 give a Height of -10.
    Set(r.left, r.top, r.right, r.bottom);
}

void WRECT::FromIrectMatrix(const RECT& r, const D4MATRIX& m) {
    D2POINT a{static_cast<double>(r.left), static_cast<double>(r.top)};
    D2POINT b{static_cast<double>(r.right), static_cast<double>(r.bottom)};
    a.Transform(m);
    b.Transform(m);
    Set(a.x, a.y, b.x, b.y);
}

void WRECT::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << left << top << right << bottom;
    else
        ar >> left >> top >> right >> bottom;
}

void WRECT::FromIrectInvertMatrix(const RECT& r, const D4MATRIX& m) {
    if (m.m00 == 0 || m.m11 == 0) {
        Set(0, 0, 0, 0);
        return;
    }
    // The off-diagonal terms are only reported; the division below leaves them out.
    if (m.m01 != 0 || m.m10 != 0)
        debug_printf("WRECT::FromIrectInvertMatrix: unexpected rotation\n");
    // Undoes x * m00 + m30: with scale 2 and offset 10, a left of 30 goes back to 10.
    Set((r.left - m.m30) / m.m00, (r.top - m.m31) / m.m11, (r.right - m.m30) / m.m00,
        (r.bottom - m.m31) / m.m11);
}

BOOL WRECT::IsEqual(const WRECT& o) const {
    return is_within_epsilon(left - o.left) && is_within_epsilon(top - o.top) &&
           is_within_epsilon(right - o.right) && is_within_epsilon(bottom - o.bottom);
}

void WRECT::Inflate(double dx, double dy) { Set(left - dx, top + dy, right + dx, bottom - dy); }

void WRECT::Offset(double dx, double dy) { Set(left + dx, top + dy, right + dx, bottom + dy); }

void WRECT::OffsetBy(const D2POINT& p) { Offset(p.x, p.y); }

void WRECT::OffsetBackBy(const D2POINT& p) { Offset(-p.x, -p.y); }

// Scales about the origin, so a rectangle away from it moves as well.
void WRECT::Scale(double f) { Set(left * f, top * f, right * f, bottom * f); }

BOOL WRECT::Union(const WRECT& o) {
    if (IsEmpty()) {
        *this = o;
        return !IsEmpty();
    }
    if (o.IsEmpty())
        return TRUE;
    Set(std::min(left, o.left), std::max(top, o.top), std::max(right, o.right), std::min(bottom, o.bottom));
    return !IsEmpty();
}

BOOL WRECT::SetUnion(const WRECT& a, const WRECT& b) {
    if (a.IsEmpty()) {
        *this = b;
        return !IsEmpty();
    }
    *this = a;
    return Union(b);
}

BOOL WRECT::Intersect(const WRECT& o) {
    top = std::min(top, o.top);
    bottom = std::max(bottom, o.bottom);
    // Tops 10 and 3 with bottoms 5 and 0 give top 3 and bottom 5, so bottom becomes 3 and IsEmpty
    // sees it.
    if (top < bottom)
        bottom = top;
    left = std::max(left, o.left);
    right = std::min(right, o.right);
    if (left > right)
        right = left;
    return !IsEmpty();
}

BOOL WRECT::SetIntersection(const WRECT& a, const WRECT& b) {
    *this = a;
    return Intersect(b);
}

BOOL WRECT::ContainsPoint(const D2POINT& p) const { return Contains(p.x, p.y); }

BOOL WRECT::ContainsEdge(const D2POINT& p) const { return Contains(p.x, p.y); }

void WRECT::Transform(const D4MATRIX& m) {
    if (IsEmpty())
        return;
    DQUAD q;
    q.FromRectTransformed(*this, m);
    q.GetBounds(*this);
}

D2POINT WRECT::Center() const { return D2POINT{(left + right) / 2, (top + bottom) / 2}; }
