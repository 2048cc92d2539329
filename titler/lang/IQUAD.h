// Integer points and quadrilaterals: a transformed rectangle kept in pixels. Made from a rectangle
// the corners are (left, bottom), (right, bottom), (right, top), (left, top), as for DQUAD.
#pragma once
#include <afx.h>

#include "imaging/WRECT.h"

class D4MATRIX;
class D2POINT;
class DQUAD;

struct IQUAD {
    POINT p0 = {0, 0};
    POINT p1 = {0, 0};
    POINT p2 = {0, 0};
    POINT p3 = {0, 0};
    POINT& Corner(int i) { return i == 0 ? p0 : i == 1 ? p1 : i == 2 ? p2 : p3; }
    const POINT& Corner(int i) const { return i == 0 ? p0 : i == 1 ? p1 : i == 2 ? p2 : p3; }
};

void ipoint_serialize(POINT& p, CArchive& ar);
// Weighted means, integer division truncating toward zero; the weights must not sum to 0.
POINT ipoint_weighted2(const POINT& p, int a, const POINT& q, int b);
POINT ipoint_weighted3(const POINT& p, int a, const POINT& q, int b, const POINT& r, int c);

// Half away from zero.
int round_half_away(double v);

void quad_copy(IQUAD& q, const IQUAD& other);
void quad_set(IQUAD& q, const IQUAD& other);
void quad_set_points(IQUAD& q, const POINT& p0, const POINT& p1, const POINT& p2, const POINT& p3);
void quad_clear(IQUAD& q);
void quad_from_rect(IQUAD& q, const RECT& rect);
void quad_from_rect_xform(IQUAD& q, const RECT& rect, const D4MATRIX& matrix);
void quad_from_dquad(IQUAD& q, const WRECT& rect);
void quad_from_drect(IQUAD& q, const WRECT& rect, const D4MATRIX& matrix);
void quad_from_dpoints(IQUAD& q, const D2POINT* points);
BOOL quad_equal(const IQUAD& q, const IQUAD& other);
// An axis-aligned rectangle in either winding.
BOOL quad_is_rect(const IQUAD& q);
// Corners within 0.25 of the double bounds snap to the integer bounds; others are rounded.
void quad_snap_to_rect(IQUAD& q, const DQUAD& dquad);
void quad_bounds(const IQUAD& q, RECT& out);
double quad_side_length(const IQUAD& q);
double quad_side_length2(const IQUAD& q);
void quad_serialize(IQUAD& q, CArchive& ar);
