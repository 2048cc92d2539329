// Operations on the platform's integer rectangle (empty unless left < right and top < bottom),
// and conversions of double rectangles that stay inside the 32-bit range.
#pragma once
#include <afx.h>

#include "imaging/WRECT.h"

class D4MATRIX;

BOOL rect_is_empty(const RECT& r);
// Answers whether the result is non-empty.
BOOL rect_union(RECT& r, const RECT& other);
BOOL rect_union_of(RECT& r, const RECT& a, const RECT& b);
BOOL rect_intersect(RECT& r, const RECT& other);
BOOL rect_intersect_of(RECT& r, const RECT& a, const RECT& b);
BOOL rect_contains(const RECT& r, const RECT& other);
// Right and bottom get one more than the truncated product.
void rect_scale(RECT& r, double f);
void rect_scale_by_matrix(RECT& r, const D4MATRIX& matrix);
void rect_serialize(RECT& r, CArchive& ar);
// Shrinks at the left-top corner to width:height = ratio; FALSE when unchanged.
BOOL rect_fit_aspect(RECT& r, double ratio);
BOOL rect_fit_ratio(RECT& r, int a, int b);
void rect_center_on(RECT& r, const RECT& bounds);
void rect_from_corners(RECT& r, int x0, int y0, int x1, int y1, BOOL square);
void rect_around_center(RECT& r, int cx, int cy, int x, int y, BOOL square);

// x clamped to [-2^31 + 2H, 2^31 - 1 - 2H], H the output raster's height.
double clamp_coord(double x);
// Floor of the first corner, ceiling of the second, each coordinate clamped first.
void rect_from_drect(RECT& r, const WRECT& drect);
void rect_from_drect_xform(RECT& r, const WRECT& drect, const D4MATRIX& matrix);
