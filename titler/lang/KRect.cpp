/*
 * Does the arithmetic on integer rectangles: joining, clipping, scaling, fitting to a proportion,
 * placing, and converting from floating-point ones. The rectangle is changed in place. Union and
 * intersection answer whether the result has any area, while the two fitting functions answer
 * whether the size changed. Conversion from doubles goes through clamp_coord, so that the casts
 * stay within the integer range.
 */
#include "lang/KRect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "render/RASTER.h"

BOOL rect_is_empty(const RECT& r) { return !(r.top < r.bottom && r.left < r.right); }

BOOL rect_union(RECT& r, const RECT& other) {
    // An empty rectangle is ignored rather than joined, so its position does not stretch the
    // result.
    if (rect_is_empty(r)) {
        r = other;
    } else if (!rect_is_empty(other)) {
        r.left = std::min(r.left, other.left);
        r.top = std::min(r.top, other.top);
        r.right = std::max(r.right, other.right);
        r.bottom = std::max(r.bottom, other.bottom);
    }
    return !rect_is_empty(r);
}

BOOL rect_union_of(RECT& r, const RECT& a, const RECT& b) {
    r = a;
    return rect_union(r, b);
}

BOOL rect_intersect(RECT& r, const RECT& other) {
    r.left = std::max(r.left, other.left);
    r.top = std::max(r.top, other.top);
    r.right = std::min(r.right, other.right);
    r.bottom = std::min(r.bottom, other.bottom);
    // Rectangles that do not meet give zero size, never a negative one: 0..10 and 20..30 become
    // 20..20.
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return !rect_is_empty(r);
}

BOOL rect_intersect_of(RECT& r, const RECT& a, const RECT& b) {
    r = a;
    return rect_intersect(r, b);
}

BOOL rect_contains(const RECT& r, const RECT& o) {
    return o.left >= r.left && o.top >= r.top && o.right <= r.right && o.bottom <= r.bottom;
}

namespace {
void ScaleAxes(RECT& r, double fx, double fy) {
    r.left = static_cast<LONG>(r.left * fx);
    r.top = static_cast<LONG>(r.top * fy);
    // The far edges are cut and then moved out by one, so a partly covered unit is kept: 10 scaled
    // by 0.25 gives 2.5 and ends at 3.
    r.right = static_cast<LONG>(r.right * fx) + 1;
    r.bottom = static_cast<LONG>(r.bottom * fy) + 1;
}
// Rounds to the nearest integer for values from zero up: 2.4 gives 2 and 2.5 gives 3.
int RoundUp(double v) { return static_cast<int>(v + 0.5); }
}  // namespace

void rect_scale(RECT& r, double f) { ScaleAxes(r, f, f); }

// Only the two diagonal factors count; shifts and off-diagonal terms of the matrix are ignored.
void rect_scale_by_matrix(RECT& r, const D4MATRIX& m) { ScaleAxes(r, m.m00, m.m11); }

void rect_serialize(RECT& r, CArchive& ar) {
    int32_t l = r.left, t = r.top, rt = r.right, b = r.bottom;
    if (ar.IsStoring()) {
        ar << l << t << rt << b;
    } else {
        ar >> l >> t >> rt >> b;
        r = {l, t, rt, b};
    }
}

BOOL rect_fit_aspect(RECT& r, double ratio) {
    int w = r.right - r.left, h = r.bottom - r.top;
    // The ratio is width over height. One size is derived from the height and one from the width,
    // and the wider wins: 100 by 100 at ratio 2 becomes 100 by 50.
    int w1 = RoundUp(h * ratio), h1 = h;
    if (w1 > w) {
        w1 = w;
        h1 = RoundUp(w / ratio);
    }
    int h2 = RoundUp(w / ratio), w2 = w;
    if (h2 > h) {
        h2 = h;
        w2 = RoundUp(h * ratio);
    }
    int width = w1, height = h1;
    if (w2 > w1) {
        width = w2;
        height = h2;
    }
    if (width == w && height == h)
        return FALSE;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return TRUE;
}

BOOL rect_fit_ratio(RECT& r, int a, int b) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int height = RoundUp(static_cast<double>(w) * b / a), width = w;
    if (height > h) {
        height = h;
        // The width is cut, not rounded: 100 by 50 fitted to 4:3 becomes 66 by 50.
        width = static_cast<int>(static_cast<double>(h) * a / b);
    }
    if (width == w && height == h)
        return FALSE;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return TRUE;
}

void rect_center_on(RECT& r, const RECT& bounds) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
    int left = cx < w / 2 ? 0 : cx - w / 2;
    int top = cy < h / 2 ? 0 : cy - h / 2;
    // The far limits are applied last and win: width 120 on bounds 0..100 ends with left at -20.
    if (left + w > bounds.right)
        left = bounds.right - w;
    if (top + h > bounds.bottom)
        top = bounds.bottom - h;
    r = {left, top, left + w, top + h};
}

void rect_from_corners(RECT& r, int x0, int y0, int x1, int y1, BOOL square) {
    if (square) {
        int dx = x1 - x0, dy = y1 - y0;
        // The shorter side counts and the direction is kept: from 10,10 to 4,30 the corner becomes
        // 4,16.
        int side = std::min(std::abs(dx), std::abs(dy));
        x1 = x0 + (dx < 0 ? -side : side);
        y1 = y0 + (dy < 0 ? -side : side);
    }
    r = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void rect_around_center(RECT& r, int cx, int cy, int x, int y, BOOL square) {
    int hx = std::abs(x - cx), hy = std::abs(y - cy);
    if (square)
        hx = hy = std::min(hx, hy);
    r = {cx - hx, cy - hy, cx + hx, cy + hy};
}

double clamp_coord(double x) {
    double h = RASTER::Current().Height();
    double low = -2147483648.0 + 2 * h, high = 2147483647.0 - 2 * h;
    // NaN is caught first, because clamp would pass it on to an undefined integer cast.
    if (std::isnan(x))
        return 0;
    return std::clamp(x, low, high);
}

void rect_from_drect(RECT& r, const WRECT& d) {
    // Rounding goes outwards so that the result covers the source: 1.2..3.1 becomes 1..4.
    r.left = static_cast<LONG>(std::floor(clamp_coord(d.left)));
    r.top = static_cast<LONG>(std::floor(clamp_coord(d.top)));
    r.right = static_cast<LONG>(std::ceil(clamp_coord(d.right)));
    r.bottom = static_cast<LONG>(std::ceil(clamp_coord(d.bottom)));
}

void rect_from_drect_xform(RECT& r, const WRECT& drect, const D4MATRIX& matrix) {
    // Two opposite corners are transformed, so exact bounds need a matrix that keeps the edges
    // parallel to the axes.
    D2POINT a{drect.left, drect.top}, b{drect.right, drect.bottom};
    a.Transform(matrix);
    b.Transform(matrix);
    WRECT t;
    t.Set(a.x, a.y, b.x, b.y);
    rect_from_drect(r, t);
}
