/*
 * Builds, edits, stores and draws paths held as two parallel arrays, one of points and one of type
 * bytes, whose length must agree with count. Paths are filled in two ways: slots are allocated
 * first and then written in order through the cursor next, or points are appended and count grows
 * with them. Glyph outlines take the first way, being measured, allocated and then converted from
 * fixed-point records. Edits round back to integers in place, and drawing hands both arrays to the
 * device context as they are.
 */
#include "imaging/POLYDATA.h"

#include <afxdc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/TarsoSerializeSchema.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "lang/KError.h"
#include "lang/KStrings.h"

IMPLEMENT_SERIAL(POLYDATA, KOBJ, 1)
IMPLEMENT_KCLASS(POLYDATA, "poly")

namespace {
// Bounds the points accepted from an archive or a glyph outline, and the inner points AppendLine
// may generate.
constexpr int kMaxStoredPoints = 1000000;
}

POLYDATA::POLYDATA() : KOBJ(KCLASS_RECORD(POLYDATA)) {}

// A negative n gives an empty path. count is declared before points and types, so it is already
// set when their sizes are taken from it; reordering the members would break this.
POLYDATA::POLYDATA(int n)
    : KOBJ(KCLASS_RECORD(POLYDATA)), count(n > 0 ? n : 0), points(static_cast<size_t>(count), POINT{0, 0}),
      types(static_cast<size_t>(count), 0) {}

POLYDATA::POLYDATA(const POLYDATA& o)
    : KOBJ(KCLASS_RECORD(POLYDATA)), count(o.count), points(o.points), types(o.types) {}

// Asks for the outline twice: with no buffer for its size, then with a block of that size. A blank
// character gives size 0 and leaves the path empty, as do a null device context and a second call
// that returns another size.
POLYDATA::POLYDATA(CDC* dc, int code) : KOBJ(KCLASS_RECORD(POLYDATA)) {
    if (dc) {
        MAT2 identity;
        InitIdentityMat2(&identity);
        GLYPHMETRICS metrics{};
        const DWORD size = dc->GetGlyphOutline(static_cast<UINT>(code), GGO_NATIVE, &metrics, 0, nullptr, &identity);
        if (size != GDI_ERROR && static_cast<int32_t>(size) > 0) {
            std::vector<uint8_t> block(size);
            if (dc->GetGlyphOutline(static_cast<UINT>(code), GGO_NATIVE, &metrics, size, block.data(), &identity) == size)
                ReadNativeOutline(block.data(), block.size());
        }
    }
    KOBJ::AddToReferenceList(this);
}

namespace {

POINTFX FixedPointAt(const uint8_t* at) {
    POINTFX p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

// The end of the block's leading whole contours (reading stops at the first one that does not fit)
// and the points they make.
size_t WholeContours(const uint8_t* block, size_t size, int64_t& needed) {
    needed = 0;
    size_t at = 0;
    while (size - at >= sizeof(TTPOLYGONHEADER)) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, block + at, sizeof h);
        // cb covers the header and its records. One smaller than the header is refused because a
        // cb of 0 would keep the loop in place for ever.
        if (h.cb < sizeof h || h.cb > size - at)
            break;
        size_t p = at + sizeof h;
        const size_t end = at + h.cb;
        // The moveto and the closing lineto.
        int64_t points = 2;
        bool whole = true;
        while (p < end) {
            if (end - p < 4) {
                whole = false;
                break;
            }
            // The room is checked by dividing what is left by the point size, so a large count
            // cannot overflow the test.
            WORD type, count;
            std::memcpy(&type, block + p, 2);
            std::memcpy(&count, block + p + 2, 2);
            // A spline names at least a control point and its end.
            if (count == 0 || (end - p - 4) / sizeof(POINTFX) < count || (type == TT_PRIM_QSPLINE && count < 2)) {
                whole = false;
                break;
            }
            // A spline of n points has n - 1 segments of three Bezier points each, so 5 points
            // make 12. Other record types add nothing but are stepped over; the second walk must
            // treat them alike, or the slots would not match.
            points += type == TT_PRIM_LINE ? count : type == TT_PRIM_QSPLINE ? 3 * (count - 1) : 0;
            p += 4 + count * sizeof(POINTFX);
        }
        if (!whole)
            break;
        needed += points;
        at = end;
    }
    return at;
}

}  // namespace

// Read where it lies, in two walks: the first finds the whole contours and their points, the
// second adds them.
void POLYDATA::ReadNativeOutline(const uint8_t* block, size_t size) {
    // A contour with a line record of 3 points and a spline record of 3 needs 2 + 3 + 6 = 11
    // slots, and the second walk fills just those. Past the limit the path is left as it was.
    int64_t needed = 0;
    const size_t wholeEnd = WholeContours(block, size, needed);
    if (needed > kMaxStoredPoints)
        return;
    count = static_cast<int>(needed);
    next = 0;
    AllocatePoints();
    // This walk has no bounds checks of its own: it relies on the first having passed every record
    // before wholeEnd.
    for (size_t at = 0; at < wholeEnd;) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, block + at, sizeof h);
        AddFixedPoint(h.pfxStart, PT_MOVETO);
        POINTFX current = h.pfxStart;
        const size_t end = at + h.cb;
        for (size_t p = at + sizeof h; p < end;) {
            WORD type, count;
            std::memcpy(&type, block + p, 2);
            std::memcpy(&count, block + p + 2, 2);
            const uint8_t* points = block + p + 4;
            p += 4 + count * sizeof(POINTFX);
            const size_t n = count;
            auto q = [points](size_t k) { return FixedPointAt(points + k * sizeof(POINTFX)); };
            if (type == TT_PRIM_LINE) {
                for (size_t k = 0; k < n; k++)
                    AddFixedPoint(q(k), PT_LINETO);
                current = q(n - 1);
            } else if (type == TT_PRIM_QSPLINE) {
                // Controls Q0 .. Q(n-2), then the end E.
                if (n == 2) {
                    AddSplineOnly(current, q(0), q(1));
                } else {
                    AddSplineFirst(current, q(0), q(1));
                    // With n 5 the segments are (current, Q0, Q1), (Q0, Q1, Q2), (Q1, Q2, Q3) and
                    // (Q2, Q3, E); this loop makes the middle two.
                    for (size_t k = 1; k + 2 < n; k++)
                        AddSplineMiddle(q(k - 1), q(k), q(k + 1));
                    AddSplineLast(q(n - 3), q(n - 2), q(n - 1));
                }
                // The next record starts where this one ended, and a spline needs that point as
                // its A.
                current = q(n - 1);
            }
        }
        AddFixedPoint(h.pfxStart, PT_LINETO);
        at = end;
    }
}

KOBJ* POLYDATA::Dup() const { return new POLYDATA(*this); }

// source must be a POLYDATA, as the cast is unchecked.
void POLYDATA::TakeContents(KOBJ* source) {
    auto* o = static_cast<POLYDATA*>(source);
    count = o->count;
    points = o->points;
    types = o->types;
    next = 0;
}

BOOL POLYDATA::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const POLYDATA&>(other);
    if (!KOBJ::IsEqualData(other) || count != o.count || types != o.types)
        return FALSE;
    for (int i = 0; i < count; i++)
        if (points[static_cast<size_t>(i)].x != o.points[static_cast<size_t>(i)].x ||
            points[static_cast<size_t>(i)].y != o.points[static_cast<size_t>(i)].y)
            return FALSE;
    return TRUE;
}

// The layout is the count, the x and y pairs, then the type bytes. Reading fills local arrays and
// swaps them in at the end, so an exception on a short archive leaves the path unchanged.
void POLYDATA::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(count);
        for (const POINT& p : points)
            ar << static_cast<int32_t>(p.x) << static_cast<int32_t>(p.y);
        if (count)
            ar.Write(types.data(), static_cast<UINT>(count));
        return;
    }
    int32_t n = 0;
    ar >> n;
    if (n < 0 || n > kMaxStoredPoints)
        KOBJ::ReportBadInput(this);
    std::vector<POINT> p(static_cast<size_t>(n));
    for (POINT& q : p) {
        int32_t x, y;
        ar >> x >> y;
        q = POINT{x, y};
    }
    std::vector<uint8_t> t(static_cast<size_t>(n));
    if (n && ar.Read(t.data(), static_cast<UINT>(n)) != static_cast<UINT>(n))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    count = n;
    points.swap(p);
    types.swap(t);
    next = 0;
}

void POLYDATA::SetPoint(int index, int type, int x, int y) {
    if (index < 0 || index >= count) {
        CString text;
        load_string(text, 2344);
        k_error("%s", static_cast<LPCSTR>(text));
    }
    points[static_cast<size_t>(index)] = POINT{x, y};
    types[static_cast<size_t>(index)] = static_cast<uint8_t>(type);
}

// The cursor moves before the store, so a refused index still uses up its turn.
void POLYDATA::AddPoint(int type, int x, int y) {
    const int index = next++;
    SetPoint(index, type, x, y);
}

void POLYDATA::AppendPoint(int type, int x, int y) {
    points.push_back(POINT{x, y});
    types.push_back(static_cast<uint8_t>(type));
    count++;
}

// The line goes to the first point of the whole path, not to the start of the latest figure.
void POLYDATA::CloseWithLine() {
    if (count < 1)
        return;
    const POINT first = points.front(), last = points.back();
    if (first.x != last.x || first.y != last.y)
        AppendPoint(PT_LINETO, first.x, first.y);
}

POLYDATA* POLYDATA::Concatenate(const POLYDATA& other) const {
    auto* joined = new POLYDATA(*this);
    joined->points.insert(joined->points.end(), other.points.begin(), other.points.end());
    joined->types.insert(joined->types.end(), other.types.begin(), other.types.end());
    joined->count = count + other.count;
    KOBJ::AddToReferenceList(joined);
    return joined;
}

void POLYDATA::AllocatePoints() {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    points.assign(n, POINT{0, 0});
    types.assign(n, 0);
}

void POLYDATA::AddFixedPoint(const POINTFX& p, int type) {
    AddPoint(type, round_coordinate(FixedToDouble(p.x)), round_coordinate(FixedToDouble(p.y)));
}

// From (0, 0) to (30, 40) the distance is 50, so n is 5 and the inner points lie at sixths, the
// first at (5, 7). The differences are taken as doubles because those of far-apart integers would
// overflow. An empty path gets the end point alone.
void POLYDATA::AppendLine(int type, int x, int y, int limit) {
    if (count < 1) {
        AppendPoint(type, x, y);
        return;
    }
    const POINT last = points.back();
    const double dx = static_cast<double>(x) - last.x, dy = static_cast<double>(y) - last.y;
    int n = static_cast<int>(std::sqrt(dx * dx + dy * dy) * 0.1);
    if (limit != -1 && limit < n)
        n = std::max(limit, 0);
    // Far-apart points would ask for hundreds of millions of steps: a path holds no more points
    // than a stored one may.
    n = std::max(0, std::min(n, kMaxStoredPoints - count - 1));
    for (int i = 1; i <= n; i++) {
        const double t = static_cast<double>(i) / (n + 1);
        AppendPoint(type, round_coordinate(last.x + t * dx), round_coordinate(last.y + t * dy));
    }
    AppendPoint(type, x, y);
}

namespace {
// The point a wa + b wb + c wc through a 16.16 value.
POINTFX Weighted(const POINTFX& a, double wa, const POINTFX& b, double wb, const POINTFX& c, double wc) {
    POINTFX p;
    p.x = DoubleToFixed(wa * FixedToDouble(a.x) + wb * FixedToDouble(b.x) + wc * FixedToDouble(c.x));
    p.y = DoubleToFixed(wa * FixedToDouble(a.y) + wb * FixedToDouble(b.y) + wc * FixedToDouble(c.y));
    return p;
}
}  // namespace

// A lies on the curve and C is the next control, so the segment ends halfway between B and C.
// Raising the quadratic to a cubic gives these weights: A 0, B 6, C 12 make 4, 7, 9.
void POLYDATA::AddSplineFirst(const POINTFX& a, const POINTFX& b, const POINTFX& c) {
    AddFixedPoint(Weighted(a, 1.0 / 3, b, 2.0 / 3, c, 0), PT_BEZIERTO);
    AddFixedPoint(Weighted(a, 0, b, 5.0 / 6, c, 1.0 / 6), PT_BEZIERTO);
    AddFixedPoint(Weighted(a, 0, b, 0.5, c, 0.5), PT_BEZIERTO);
}

// A and C are both controls, so the segment runs from one midpoint to the next: 0, 6, 12 start at
// 3 and make 5, 7, 9.
void POLYDATA::AddSplineMiddle(const POINTFX& a, const POINTFX& b, const POINTFX& c) {
    AddFixedPoint(Weighted(a, 1.0 / 6, b, 5.0 / 6, c, 0), PT_BEZIERTO);
    AddFixedPoint(Weighted(a, 0, b, 5.0 / 6, c, 1.0 / 6), PT_BEZIERTO);
    AddFixedPoint(Weighted(a, 0, b, 0.5, c, 0.5), PT_BEZIERTO);
}

// Starts at the midpoint of A and B but ends on C itself: 0, 6, 12 make 5, 8, 12.
void POLYDATA::AddSplineLast(const POINTFX& a, const POINTFX& b, const POINTFX& c) {
    AddFixedPoint(Weighted(a, 1.0 / 6, b, 5.0 / 6, c, 0), PT_BEZIERTO);
    AddFixedPoint(Weighted(a, 0, b, 2.0 / 3, c, 1.0 / 3), PT_BEZIERTO);
    AddFixedPoint(c, PT_BEZIERTO);
}

// Both A and C lie on the curve: 0, 6, 12 make 4, 8, 12.
void POLYDATA::AddSplineOnly(const POINTFX& a, const POINTFX& b, const POINTFX& c) {
    AddFixedPoint(Weighted(a, 1.0 / 3, b, 2.0 / 3, c, 0), PT_BEZIERTO);
    AddFixedPoint(Weighted(a, 0, b, 2.0 / 3, c, 1.0 / 3), PT_BEZIERTO);
    AddFixedPoint(c, PT_BEZIERTO);
}

void POLYDATA::Translate(int dx, int dy) {
    for (POINT& p : points) {
        p.x += dx;
        p.y += dy;
    }
}

void POLYDATA::Scale(double f) { ScaleXY(f, f); }

// Rounding is kept in the points, so scaling is not reversible: 5 by 0.5 gives 3, and by 2 again
// gives 6.
void POLYDATA::ScaleXY(double fx, double fy) {
    for (POINT& p : points) {
        p.x = round_coordinate(p.x * fx);
        p.y = round_coordinate(p.y * fy);
    }
}

void POLYDATA::Transform(const D4MATRIX& m) {
    for (POINT& p : points) {
        D2POINT d{static_cast<double>(p.x), static_cast<double>(p.y)};
        d.Transform(m);
        p.x = round_coordinate(d.x);
        p.y = round_coordinate(d.y);
    }
}

void POLYDATA::FlipY() {
    for (POINT& p : points)
        p.y = -p.y;
}

// Only the types change. PolyDraw takes Bezier points in threes, so the linetos must already come
// in such groups.
void POLYDATA::LinesToBeziers() {
    for (uint8_t& t : types)
        if (t == PT_LINETO)
            t = PT_BEZIERTO;
}

// Bezier control points count too, so the box can be larger than the curve. Points (0, 5) and (10,
// -3) give top -3 and bottom 5, exchanged with yUp.
RECT POLYDATA::GetBounds(bool yUp) const {
    if (points.empty())
        return RECT{0, 0, 0, 0};
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y);
        r.bottom = std::max(r.bottom, p.y);
    }
    if (yUp)
        std::swap(r.top, r.bottom);
    return r;
}

// An empty path counts as flat, its bounds being all zero.
int POLYDATA::IsFlat() const {
    const RECT r = GetBounds(true);
    return r.right == r.left || r.top == r.bottom;
}

void POLYDATA::Draw(CDC* dc) const {
    SetLastError(0);
    if (dc && count > 0)
        dc->PolyDraw(points.data(), types.data(), count);
}

// Between BeginPath and EndPath the drawing is recorded, not painted; FillPath then closes open
// figures, fills them and discards the path.
BOOL POLYDATA::MakePath(CDC* dc) const {
    if (!dc)
        return FALSE;
    dc->BeginPath();
    Draw(dc);
    dc->EndPath();
    return dc->FillPath();
}

void POLYDATA::Dump() const {
    debug_printf("\n\n");
    debug_printf(" **********************\n");
    debug_printf(" *  DUMP OF POLYDATA  *\n");
    debug_printf(" **********************\n");
    debug_printf("\n");
    debug_printf("# of points: %d\n\n", count);
    // Points are numbered from 1 here, while SetPoint counts from 0.
    for (int i = 0; i < count; i++) {
        const size_t k = static_cast<size_t>(i);
        const int type = types[k];
        debug_printf("%3d: ", i + 1);
        if (type == PT_MOVETO)
            debug_printf("Moveto");
        else if (type == PT_LINETO)
            debug_printf("Lineto");
        else if (type == PT_BEZIERTO)
            debug_printf("Bezier");
        debug_printf("   %5d, %5d   ", static_cast<int>(points[k].x), static_cast<int>(points[k].y));
        if (type & PT_CLOSEFIGURE)
            debug_printf("Close Figure");
        debug_printf("\n");
    }
    debug_printf("\n\n");
    debug_printf(" *************************\n");
    debug_printf(" *  END OF POLYDATA DUMP *\n");
    debug_printf(" *************************\n");
}

void DumpPolydata(POLYDATA* path) {
    if (path)
        path->Dump();
}

POINTFX LerpFixedPoint(const POINTFX& a, const POINTFX& b, double t) {
    POINTFX p;
    p.x = DoubleToFixed(t * FixedToDouble(a.x) + (1 - t) * FixedToDouble(b.x));
    p.y = DoubleToFixed(t * FixedToDouble(a.y) + (1 - t) * FixedToDouble(b.y));
    return p;
}

void InitIdentityMat2(MAT2* m) {
    *m = MAT2{};
    m->eM11.value = 1;
    m->eM22.value = 1;
}
