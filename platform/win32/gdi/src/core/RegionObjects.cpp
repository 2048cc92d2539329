// Region objects: creation from rectangles, ellipses and polygons, combination and queries.
#include <algorithm>
#include <cmath>

#include "Gdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// Serves the region calls of the API by tying Region values to handles. The creation calls build a
// plain Region first, from a rectangle, from one-pixel rows of an ellipse or from polygon spans,
// and AddRegion then wraps it in a shared RegionObject and registers that. The calls on existing
// regions look the handle up as a RegionObject, fail if that finds nothing, and otherwise read or
// replace the region inside the object. Result codes come from TypeOf, applied to the region after
// the change.
HRGN AddRegion(Region r) {
    auto o = std::make_shared<RegionObject>();
    o->region = std::move(r);
    return static_cast<HRGN>(AddObject(o));
}

// Relies on the canonical form: a rectangular area is held as exactly one rectangle, so the count
// alone tells simple from complex.
int TypeOf(const Region& r) {
    if (r.IsEmpty())
        return NULLREGION;
    return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Rows of the ellipse inscribed in [x0, x1) x [y0, y1), as the region calls make it.
Region EllipseRegion(int x0, int y0, int x1, int y1, int ew, int eh, bool roundRect) {
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    std::vector<RECT> rects;
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return Region();
    // A full ellipse is treated as a round rectangle whose corner ellipse fills the box.
    if (!roundRect) {
        ew = w;
        eh = h;
    }
    ew = std::clamp(ew, 0, w);
    eh = std::clamp(eh, 0, h);
    // A corner diameter below 2 leaves no curve to draw, so the plain rectangle is returned.
    if (ew < 2 || eh < 2)
        return Region(RECT{x0, y0, x1, y1});
    double a = ew / 2.0, b = eh / 2.0;
    for (int y = y0; y < y1; ++y) {
        int fromTop = y - y0, fromBottom = y1 - 1 - y;
        // Counting from the nearer edge makes the upper and lower halves mirror each other.
        int k = std::min(fromTop, fromBottom);
        if (k >= eh / 2) {
            rects.push_back(RECT{x0, y, x1, y + 1});
            continue;
        }
        // Distance of the row's centre from the corner ellipse's centre.
        double dy = b - (k + 0.5);
        // For a 10 by 5 ellipse the top row has b = 2.5 and dy = 2, so q = 0.36, half = 5 * 0.6 =
        // 3 and the inset is 2: the row covers x0 + 2 up to x1 - 2.
        double q = 1 - (dy * dy) / (b * b);
        if (q < 0)
            continue;
        double half = a * std::sqrt(q);
        int inset = static_cast<int>(std::lround(a - half));
        // The ends of a tall, narrow ellipse can vanish: at 2 by 100 the first row gets an inset
        // of 1 from both sides and is left out.
        if (x0 + inset < x1 - inset)
            rects.push_back(RECT{x0 + inset, y, x1 - inset, y + 1});
    }
    return Region::FromRects(rects);
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

// Corners may come in either order, and an empty rectangle still gets a handle, to an empty
// region.
HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    return AddRegion(Region(RECT{x1, y1, x2, y2}));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect)
        return nullptr;
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return AddRegion(EllipseRegion(x1, y1, x2, y2, 0, 0, false));
}

HRGN WINAPI CreateEllipticRgnIndirect(const RECT* lprect) {
    if (!lprect)
        return nullptr;
    return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return AddRegion(EllipseRegion(x1, y1, x2, y2, w, h, true));
}

HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
    if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING))
        return nullptr;
    std::vector<std::vector<PointF>> polys;
    size_t at = 0;
    for (int i = 0; i < cPoly; ++i) {
        // Returns before anything is registered, so a bad count leaves no object behind.
        if (pc[i] < 0)
            return nullptr;
        std::vector<PointF> poly;
        for (int j = 0; j < pc[i]; ++j)
            poly.push_back(
                PointF{static_cast<double>(pptl[at + j].x), static_cast<double>(pptl[at + j].y)});
        // The polygons lie back to back in one point array; this steps to the start of the next.
        at += static_cast<size_t>(pc[i]);
        polys.push_back(std::move(poly));
    }
    std::vector<RECT> rects;
    ScanPolygons(polys, iMode == WINDING, [&](int y, int x0, int x1) {
        rects.push_back(RECT{x0, y, x1, y + 1});
    });
    return AddRegion(Region::FromRects(rects));
}

HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
    return CreatePolyPolygonRgn(pptl, &cPoint, 1, iMode);
}

HRGN WINAPI ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData) {
    // The size test comes before iType is read, so a buffer shorter than the header is turned away
    // first.
    if (!lpData || nCount < sizeof(RGNDATAHEADER) || lpData->rdh.iType != RDH_RECTANGLES)
        return nullptr;
    size_t rects = lpData->rdh.nCount;
    // Dividing the space that is left avoids a product that could overflow. With 80 bytes, a
    // 32-byte header and 16-byte rectangles, at most 3 are accepted.
    if (rects > (nCount - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        return nullptr;
    const auto* r = reinterpret_cast<const RECT*>(lpData->Buffer);
    std::vector<RECT> list;
    for (size_t i = 0; i < rects; ++i) {
        RECT rc = r[i];
        if (lpx) {
            // Only scaling and offsets keep rectangles rectangles.
            double x0 = rc.left * lpx->eM11 + lpx->eDx, y0 = rc.top * lpx->eM22 + lpx->eDy;
            double x1 = rc.right * lpx->eM11 + lpx->eDx, y1 = rc.bottom * lpx->eM22 + lpx->eDy;
            // A negative scale swaps the edges, hence min and max: with eM11 = -1 the range 0 to
            // 10 becomes -10 to 0.
            rc = RECT{static_cast<LONG>(std::lround(std::min(x0, x1))),
                      static_cast<LONG>(std::lround(std::min(y0, y1))),
                      static_cast<LONG>(std::lround(std::max(x0, x1))),
                      static_cast<LONG>(std::lround(std::max(y0, y1)))};
        }
        list.push_back(rc);
    }
    return AddRegion(Region::FromRects(list));
}

// Meant to be called twice: a null buffer returns the bytes needed, a second call fills them in. A
// buffer that is too small returns 0 and is not written to.
DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!rgn)
        return 0;
    const auto& rects = rgn->region.Rects();
    DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!lpRgnData)
        return need;
    if (nCount < need)
        return 0;
    lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
    lpRgnData->rdh.iType = RDH_RECTANGLES;
    lpRgnData->rdh.nCount = static_cast<DWORD>(rects.size());
    lpRgnData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    lpRgnData->rdh.rcBound = rgn->region.Bounds();
    if (!rects.empty())
        std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return need;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = LookupObjectAs<RegionObject>(hrgnDst);
    auto a = LookupObjectAs<RegionObject>(hrgnSrc1);
    if (!dst || !a)
        return ERROR;
    // Handled before the second source is looked up, since a copy has no use for it.
    if (iMode == RGN_COPY) {
        dst->region = a->region;
        return TypeOf(dst->region);
    }
    auto b = LookupObjectAs<RegionObject>(hrgnSrc2);
    if (!b)
        return ERROR;
    // The result is built apart from the destination, so the destination may also be a source, and
    // an unknown mode leaves it unchanged.
    Region r;
    switch (iMode) {
        case RGN_AND: r = a->region.Intersect(b->region); break;
        case RGN_OR: r = a->region.Union(b->region); break;
        case RGN_XOR: r = a->region.Xor(b->region); break;
        case RGN_DIFF: r = a->region.Subtract(b->region); break;
        default: return ERROR;
    }
    dst->region = std::move(r);
    return TypeOf(dst->region);
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    auto a = LookupObjectAs<RegionObject>(hrgn1);
    auto b = LookupObjectAs<RegionObject>(hrgn2);
    if (!a || !b)
        return ERROR;
    return a->region == b->region ? TRUE : FALSE;
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!rgn)
        return ERROR;
    rgn->region.Offset(x, y);
    return TypeOf(rgn->region);
}

// An empty region gives an all-zero box together with NULLREGION.
int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!rgn || !lprc)
        return ERROR;
    *lprc = rgn->region.Bounds();
    return TypeOf(rgn->region);
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    return rgn && rgn->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!rgn || !lprect)
        return FALSE;
    RECT r = *lprect;
    // Intersects rejects reversed edges, so they are put in order first.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return rgn->region.Intersects(r) ? TRUE : FALSE;
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!rgn)
        return FALSE;
    // Replaces the contents of the same object, so the handle remains valid.
    rgn->region = Region(RECT{left, top, right, bottom});
    return TRUE;
}
