// Enhanced metafiles: kept as their bytes, played record by record through the drawing calls.
// Every record is checked against its own size and the file's before a field is read, so a damaged
// or hostile metafile stops playing rather than reading outside its bytes.
#include <plat/gdi/Metafile.h>

#include <algorithm>
#include <cmath>

#include "Gdi.h"
#include "w32file.h"
#include "w32kernel.h"

namespace plat::gdi {

// Plays enhanced metafiles into a device context and builds new ones as bytes. EnumEnhMetaFile
// sets up a PlaybackState, pushes it on a per-thread stack and hands each record to a callback;
// PlayEnhMetaFileRecord finds that state again by its handle table and lets PlayRecord draw. The
// mapping records change xf alone and not the DC's own mapping, so coordinates go through the
// combined matrix first. EmfBuilder works the other way: its calls append records to a body, and
// Finish puts the header before it and the end record after it.
struct PlaybackState {
    HDC hdc = nullptr;
    Matrix toLogical;  // reference device pixels to the DC's logical units
    double refPerInch = 96;
    struct Xf {
        int mapMode = MM_TEXT;
        POINT windowOrg{0, 0}, viewportOrg{0, 0};
        SIZE windowExt{1, 1}, viewportExt{1, 1};
        XFORM world{1, 0, 0, 1, 0, 0};
    };
    // Mapping state as the records have set it so far. Code that changes it must call Update
    // afterwards, or Pt and Scaled go on using the old matrix.
    Xf xf;
    // Runs in step with the DC's own save stack: EMR_SAVEDC pushes here and calls SaveDC,
    // EMR_RESTOREDC drops the same number of entries here and in the DC.
    std::vector<Xf> saved;
    // Must not be resized while an enumeration runs, because the address of its data is how
    // PlayEnhMetaFileRecord recognises the state that belongs to a table.
    std::vector<HGDIOBJ> handles;  // the HANDLETABLE the callback sees; slot 0 is the metafile
    Matrix full;                   // record logical units to the DC's logical units
    // Rebuilds full in the order world, page, reference device to DC. With extents of 1, a window
    // origin of 10 and a viewport origin of 50, page.a is 1 and page.e is 50 - 10 = 40, so a
    // record x of 10 lands on 50. The window extents are divisors here, which is why the record
    // cases refuse to store a zero extent.
    void Update() {
        Matrix world{xf.world.eM11, xf.world.eM12, xf.world.eM21,
                     xf.world.eM22, xf.world.eDx,  xf.world.eDy};
        Matrix page;
        page.a = static_cast<double>(xf.viewportExt.cx) / xf.windowExt.cx;
        page.d = static_cast<double>(xf.viewportExt.cy) / xf.windowExt.cy;
        page.e = xf.viewportOrg.x - xf.windowOrg.x * page.a;
        page.f = xf.viewportOrg.y - xf.windowOrg.y * page.d;
        full = world.Then(page).Then(toLogical);
    }
};

namespace {

// A stack, because a callback may itself start another enumeration on the same thread; the
// innermost one is at the back.
thread_local std::vector<PlaybackState*> tPlayback;

// Reads little-endian byte by byte, so p needs no alignment. The top byte is widened to unsigned
// before its shift, since 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Rd32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t RdI32(const uint8_t* p) {
    return static_cast<int32_t>(Rd32(p));
}
int16_t RdI16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}
// Infinities and NaN become 0, so they enter neither the world transform nor an arc's angles.
float RdF(const uint8_t* p) {
    uint32_t v = Rd32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
}

// Covers the fields up to the reference device's size in millimetres, which ends at byte 88.
// EnumEnhMetaFile reads that far without checking the size again.
constexpr size_t kHeaderMin = 88;

// Accepts a header record that lies wholly inside the data, has a length that is a multiple of 4
// and carries the signature at byte 40. The size test must come first, as the reads after it rely
// on it.
bool ValidHeader(const uint8_t* data, size_t size) {
    if (size < kHeaderMin)
        return false;
    if (Rd32(data) != EMR_HEADER)
        return false;
    uint32_t n = Rd32(data + 4);
    return n >= kHeaderMin && n <= size && n % 4 == 0 && Rd32(data + 40) == ENHMETA_SIGNATURE;
}

std::shared_ptr<MetaFileObject> LookupMeta(HENHMETAFILE h) {
    return LookupObjectAs<MetaFileObject>(h);
}

// Logical point of a record point.
POINT Pt(PlaybackState& st, double x, double y) {
    double ox, oy;
    st.full.Apply(x, y, ox, oy);
    // Rounds halves upwards, so 2.5 becomes 3 and -2.5 becomes -2. The limit of 1e8 keeps the cast
    // in range and also lets two results be subtracted in 32 bits, as the EMR_STRETCHDIBITS case
    // does.
    auto clampL = [](double v) {
        v = std::floor(v + 0.5);
        return static_cast<LONG>(std::clamp(v, -1e8, 1e8));
    };
    return POINT{clampL(ox), clampL(oy)};
}

// Scales a length rather than a position: the factor is the length of the mapped unit vector, so
// offsets play no part and a turned or mirrored axis does not flip the sign. With a = 0 and b = 2,
// a width of 5 becomes 10.
int Scaled(PlaybackState& st, double v, bool vertical) {
    double s = vertical ? std::hypot(st.full.c, st.full.d) : std::hypot(st.full.a, st.full.b);
    return static_cast<int>(std::clamp(std::floor(v * s + 0.5), -1e8, 1e8));
}

// Points of a poly record: count at `at`, then 32-bit or 16-bit pairs.
bool ReadPoints(PlaybackState& st, const uint8_t* rec, size_t n, size_t countAt, size_t pointsAt,
                bool small, std::vector<POINT>& out) {
    // The count itself must lie inside the record before it can be read.
    if (countAt + 4 > n)
        return false;
    uint32_t count = Rd32(rec + countAt);
    size_t each = small ? 4 : 8;
    // Dividing the space left avoids a product that could overflow. A 52-byte record with 16-bit
    // points from byte 28 has room for (52 - 28) / 4 = 6 points. If pointsAt is past n the
    // subtraction wraps to a large number, and the second test then rejects the record.
    if (count > (n - pointsAt) / each || pointsAt > n)
        return false;
    // Sized after the check above, so a false count cannot ask for more memory than the record's
    // own length justifies.
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = rec + pointsAt + each * i;
        out[i] = small ? Pt(st, RdI16(p), RdI16(p + 2)) : Pt(st, RdI32(p), RdI32(p + 4));
    }
    return true;
}

// The metric and English modes are expressed as extents: so many units per inch in the window, so
// many reference pixels per inch in the viewport. At 96 pixels per inch MM_LOENGLISH gives 100 to
// 96, so 50 units become 48 pixels.
void FixedMode(PlaybackState& st, int mode) {
    st.xf.mapMode = mode;
    int perInch = 0;
    switch (mode) {
        case MM_LOMETRIC: perInch = 254; break;
        case MM_HIMETRIC: perInch = 2540; break;
        case MM_LOENGLISH: perInch = 100; break;
        case MM_HIENGLISH: perInch = 1000; break;
        case MM_TWIPS: perInch = 1440; break;
        case MM_TEXT:
            st.xf.windowExt = SIZE{1, 1};
            st.xf.viewportExt = SIZE{1, 1};
            return;
        // Other modes keep the extents as they are; for the isotropic and anisotropic modes the
        // extent records that follow can change them.
        default: return;
    }
    int dpi = static_cast<int>(std::lround(st.refPerInch));
    st.xf.windowExt = SIZE{perInch, perInch};
    // The height is negative because y grows upwards in these modes and downwards on the device.
    // At least 1 is kept so that the scale cannot collapse to zero at a very low resolution.
    st.xf.viewportExt = SIZE{std::max(1, dpi), -std::max(1, dpi)};
}

// Resolves an index from a record: with the stock bit set the remaining bits name a stock object,
// otherwise it is a slot of the table. Slot 0 holds the metafile itself and cannot be selected; an
// empty slot also gives null.
HGDIOBJ ObjectArg(PlaybackState& st, uint32_t index) {
    if (index & ENHMETA_STOCK_OBJECT)
        return GetStockObject(static_cast<int>(index & 0x7FFFFFFF));
    if (index == 0 || index >= st.handles.size())
        return nullptr;
    return st.handles[index];
}

// Takes ownership of h. An index that is 0 or past the table deletes the new object at once, as
// nothing else would hold it, and a slot in use has its old object deleted before it is
// overwritten. A null h leaves the slot empty, so a later select of it fails.
void StoreObject(PlaybackState& st, uint32_t index, HGDIOBJ h) {
    if (index == 0 || index >= st.handles.size()) {
        if (h)
            DeleteObject(h);
        return;
    }
    if (st.handles[index])
        DeleteObject(st.handles[index]);
    st.handles[index] = h;
}

// A packed DIB from a record's header and bits parts, checked.
bool RecordDib(const uint8_t* rec, size_t n, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
               uint32_t cbBits, UINT usage, DibFormat& f) {
    // Each offset is tested before it is subtracted from n, so neither subtraction can wrap. In a
    // 200-byte record, a header part at 80 with 130 bytes is refused because only 120 remain.
    if (offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits)
        return false;
    if (!ParseDibHeader(rec + offBmi, cbBmi, usage, f))
        return false;
    // The colour table must lie in the header part too, since users of the result read it straight
    // after the header.
    if (f.headerSize + f.colorBytes > cbBmi)
        return false;
    if (f.compression != BI_RLE8 && f.compression != BI_RLE4 && cbBits < f.imageSize)
        return false;
    if ((f.compression == BI_RLE8 || f.compression == BI_RLE4) && f.imageSize > cbBits)
        return false;
    return true;
}

// Plays one record and tells whether it worked. Record types that are not handled count as played.
// The caller guarantees n is at least 8, so the type can be read at once; fields beyond the first
// 8 bytes are read after a test against n.
bool PlayRecord(PlaybackState& st, const uint8_t* rec, size_t n) {
    HDC hdc = st.hdc;
    uint32_t type = Rd32(rec);
    auto need = [&](size_t bytes) { return n >= bytes; };
    std::vector<POINT> pts;
    switch (type) {
        case EMR_HEADER:
        case EMR_EOF:
        case EMR_GDICOMMENT:
        case EMR_SETMAPPERFLAGS:
        case EMR_SETCOLORADJUSTMENT: return true;
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: {
            // Relies on the numbering of the record types: in this group the 16-bit forms all come
            // after the 32-bit ones, and EMR_POLYBEZIER16 is the lowest of them.
            bool small = type >= EMR_POLYBEZIER16;
            // The first 8 bytes are type and size and the next 16 the bounds, which are not needed
            // for drawing; the count follows at 24 and the points at 28.
            if (!ReadPoints(st, rec, n, 24, 28, small, pts))
                return false;
            DWORD c = static_cast<DWORD>(pts.size());
            switch (type) {
                case EMR_POLYGON:
                // Fewer than two points leave nothing to draw, so a refusal by the drawing call is
                // not counted as a failure then.
                case EMR_POLYGON16: return Polygon(hdc, pts.data(), static_cast<int>(c)) || c < 2;
                case EMR_POLYLINE:
                case EMR_POLYLINE16: return Polyline(hdc, pts.data(), static_cast<int>(c)) || c < 2;
                case EMR_POLYBEZIER:
                case EMR_POLYBEZIER16: return PolyBezier(hdc, pts.data(), c) || c == 0;
                case EMR_POLYBEZIERTO:
                case EMR_POLYBEZIERTO16: return PolyBezierTo(hdc, pts.data(), c);
                default: return PolylineTo(hdc, pts.data(), c);
            }
        }
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON16:
        case EMR_POLYPOLYLINE16: {
            if (!need(32))
                return false;
            uint32_t polys = Rd32(rec + 24), total = Rd32(rec + 28);
            // EMR_POLYPOLYLINE16 is the lower of the two 16-bit types in this group.
            bool small = type >= EMR_POLYPOLYLINE16;
            size_t each = small ? 4 : 8;
            // Bounding the number of polygons first keeps pointsAt within the record, so the
            // subtraction in the next test cannot wrap.
            if (polys > (n - 32) / 4)
                return false;
            size_t pointsAt = 32 + 4 * static_cast<size_t>(polys);
            if (total > (n - pointsAt) / each)
                return false;
            std::vector<INT> counts(polys);
            uint64_t sum = 0;
            for (uint32_t i = 0; i < polys; ++i) {
                // Capped at the largest INT so that no count turns negative in the signed array.
                counts[i] =
                    static_cast<INT>(std::min<uint32_t>(Rd32(rec + 32 + 4 * i), 0x7FFFFFFF));
                sum += static_cast<uint32_t>(counts[i]);
            }
            // The drawing calls walk the points by these counts, so the sum must match exactly or
            // they would read past pts. The sum is kept in 64 bits so that large counts cannot
            // wrap round to the total. Counts of 3 and 4 need a total of 7; with 16-bit points
            // these start at 32 + 8 = 40 and end at 68.
            if (sum != total)
                return false;
            for (uint32_t i = 0; i < total; ++i) {
                const uint8_t* p = rec + pointsAt + each * i;
                pts.push_back(small ? Pt(st, RdI16(p), RdI16(p + 2))
                                    : Pt(st, RdI32(p), RdI32(p + 4)));
            }
            if (polys == 0)
                return true;
            if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
                return PolyPolygon(hdc, pts.data(), counts.data(), static_cast<int>(polys));
            // PolyPolyline takes its counts as DWORD while PolyPolygon takes INT, hence the second
            // array.
            std::vector<DWORD> dcounts(counts.begin(), counts.end());
            return PolyPolyline(hdc, pts.data(), dcounts.data(), polys);
        }
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16: {
            bool small = type == EMR_POLYDRAW16;
            if (!ReadPoints(st, rec, n, 24, 28, small, pts))
                return false;
            // One type byte per point follows the points. Three 16-bit points put the types at 28
            // + 12 = 40, so the record must have at least 43 bytes.
            size_t typesAt = 28 + pts.size() * (small ? 4 : 8);
            if (typesAt + pts.size() > n)
                return false;
            return PolyDraw(hdc, pts.data(), rec + typesAt, static_cast<int>(pts.size()));
        }
        case EMR_SETWINDOWEXTEX:
        case EMR_SETVIEWPORTEXTEX: {
            if (!need(16))
                return false;
            SIZE s{RdI32(rec + 8), RdI32(rec + 12)};
            // A zero extent would make the page scale zero or a division by zero in Update, so the
            // record is passed over and the old extents stay.
            if (s.cx == 0 || s.cy == 0)
                return true;
            // In the other modes the extents are fixed by the mode itself and a record may not
            // change them.
            if (st.xf.mapMode == MM_ISOTROPIC || st.xf.mapMode == MM_ANISOTROPIC)
                (type == EMR_SETWINDOWEXTEX ? st.xf.windowExt : st.xf.viewportExt) = s;
            st.Update();
            return true;
        }
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTORGEX: {
            if (!need(16))
                return false;
            POINT p{RdI32(rec + 8), RdI32(rec + 12)};
            (type == EMR_SETWINDOWORGEX ? st.xf.windowOrg : st.xf.viewportOrg) = p;
            st.Update();
            return true;
        }
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            if (!need(24))
                return false;
            int xn = RdI32(rec + 8), xd = RdI32(rec + 12), yn = RdI32(rec + 16),
                yd = RdI32(rec + 20);
            if (!xd || !yd)
                return true;
            SIZE& s = type == EMR_SCALEWINDOWEXTEX ? st.xf.windowExt : st.xf.viewportExt;
            // The product is formed in 64 bits, as two 32-bit factors can overflow 32 bits. The
            // division drops the fraction: an extent of 10 scaled by 1/20 gives 0, and the test
            // below then keeps the old extents.
            SIZE ns{static_cast<LONG>(static_cast<int64_t>(s.cx) * xn / xd),
                    static_cast<LONG>(static_cast<int64_t>(s.cy) * yn / yd)};
            if (ns.cx && ns.cy)
                s = ns;
            st.Update();
            return true;
        }
        case EMR_SETMAPMODE:
            if (!need(12))
                return false;
            FixedMode(st, RdI32(rec + 8));
            st.Update();
            return true;
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            if (!need(type == EMR_SETWORLDTRANSFORM ? 32 : 36))
                return false;
            XFORM x{RdF(rec + 8),  RdF(rec + 12), RdF(rec + 16),
                    RdF(rec + 20), RdF(rec + 24), RdF(rec + 28)};
            if (type == EMR_SETWORLDTRANSFORM) {
                st.xf.world = x;
            } else {
                // A left multiply applies the record's matrix before the current world transform,
                // a right multiply applies it after. An unknown mode leaves the world transform
                // alone.
                DWORD mode = Rd32(rec + 32);
                if (mode == MWT_IDENTITY)
                    st.xf.world = XFORM{1, 0, 0, 1, 0, 0};
                else if (mode == MWT_LEFTMULTIPLY)
                    CombineTransform(&st.xf.world, &x, &st.xf.world);
                else if (mode == MWT_RIGHTMULTIPLY)
                    CombineTransform(&st.xf.world, &st.xf.world, &x);
            }
            st.Update();
            return true;
        }
        // SaveDC keeps the DC's colours, objects and clip, but the record mapping lives outside
        // the DC and needs its own copy.
        case EMR_SAVEDC: st.saved.push_back(st.xf); return SaveDC(hdc) != 0;
        case EMR_RESTOREDC: {
            if (!need(12))
                return false;
            int rel = RdI32(rec + 8);
            // Only relative levels are taken, and no more than the records themselves have saved.
            // During an enumeration this keeps a record from undoing the SaveDC that
            // EnumEnhMetaFile made for its own clean-up.
            if (rel >= 0 || -static_cast<int64_t>(rel) > static_cast<int64_t>(st.saved.size()))
                return false;
            // Copied out before the stack is cut. With three entries and rel = -2, entry 1 is
            // restored and one entry remains, matching what RestoreDC drops.
            st.xf = st.saved[st.saved.size() + rel];
            st.saved.resize(st.saved.size() + rel);
            st.Update();
            return RestoreDC(hdc, rel);
        }
        case EMR_SETBKMODE: return need(12) && SetBkMode(hdc, RdI32(rec + 8)) != 0;
        case EMR_SETPOLYFILLMODE: return need(12) && SetPolyFillMode(hdc, RdI32(rec + 8)) != 0;
        case EMR_SETROP2: return need(12) && SetROP2(hdc, RdI32(rec + 8)) != 0;
        case EMR_SETSTRETCHBLTMODE: return need(12) && SetStretchBltMode(hdc, RdI32(rec + 8)) != 0;
        case EMR_SETTEXTALIGN: return need(12) && SetTextAlign(hdc, Rd32(rec + 8)) != GDI_ERROR;
        case EMR_SETARCDIRECTION: return need(12) && SetArcDirection(hdc, RdI32(rec + 8)) != 0;
        case EMR_SETMITERLIMIT:
            return need(12) && SetMiterLimit(hdc, static_cast<FLOAT>(Rd32(rec + 8)), nullptr);
        case EMR_SETTEXTCOLOR: return need(12) && SetTextColor(hdc, Rd32(rec + 8)) != CLR_INVALID;
        case EMR_SETBKCOLOR: return need(12) && SetBkColor(hdc, Rd32(rec + 8)) != CLR_INVALID;
        case EMR_SETBRUSHORGEX:
            return need(16) && SetBrushOrgEx(hdc, RdI32(rec + 8), RdI32(rec + 12), nullptr);
        case EMR_SETPIXELV: {
            if (!need(20))
                return false;
            POINT p = Pt(st, RdI32(rec + 8), RdI32(rec + 12));
            SetPixelV(hdc, p.x, p.y, Rd32(rec + 16));
            return true;
        }
        case EMR_MOVETOEX:
        case EMR_LINETO: {
            if (!need(16))
                return false;
            POINT p = Pt(st, RdI32(rec + 8), RdI32(rec + 12));
            return type == EMR_MOVETOEX ? MoveToEx(hdc, p.x, p.y, nullptr) : LineTo(hdc, p.x, p.y);
        }
        case EMR_RECTANGLE:
        case EMR_ELLIPSE:
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            // The least size each shape needs: 8 bytes of type and size plus a 16-byte box make
            // 24, the corner size of a round rectangle makes 32, and the two radial points of the
            // arc family make 40.
            size_t size = type == EMR_ROUNDRECT                            ? 32
                          : (type == EMR_RECTANGLE || type == EMR_ELLIPSE) ? 24
                                                                           : 40;
            if (!need(size))
                return false;
            POINT a = Pt(st, RdI32(rec + 8), RdI32(rec + 12));
            POINT b = Pt(st, RdI32(rec + 16), RdI32(rec + 20));
            switch (type) {
                case EMR_RECTANGLE: return Rectangle(hdc, a.x, a.y, b.x, b.y);
                case EMR_ELLIPSE: return Ellipse(hdc, a.x, a.y, b.x, b.y);
                case EMR_ROUNDRECT:
                    return RoundRect(hdc, a.x, a.y, b.x, b.y, Scaled(st, RdI32(rec + 24), false),
                                     Scaled(st, RdI32(rec + 28), true));
                default: {
                    POINT s = Pt(st, RdI32(rec + 24), RdI32(rec + 28));
                    POINT e = Pt(st, RdI32(rec + 32), RdI32(rec + 36));
                    if (type == EMR_ARC)
                        return Arc(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                    if (type == EMR_ARCTO)
                        return ArcTo(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                    if (type == EMR_CHORD)
                        return Chord(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                    return Pie(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                }
            }
        }
        case EMR_ANGLEARC: {
            if (!need(28))
                return false;
            POINT c = Pt(st, RdI32(rec + 8), RdI32(rec + 12));
            int r = Scaled(st, Rd32(rec + 16), false);
            // The angles are passed on as stored; only the centre and the radius go through the
            // mapping.
            return AngleArc(hdc, c.x, c.y, static_cast<DWORD>(std::max(0, r)), RdF(rec + 20),
                            RdF(rec + 24));
        }
        case EMR_SELECTOBJECT: {
            if (!need(12))
                return false;
            HGDIOBJ h = ObjectArg(st, Rd32(rec + 8));
            // An empty or unknown slot fails here, so a null handle does not reach SelectObject.
            return h && SelectObject(hdc, h);
        }
        case EMR_DELETEOBJECT: {
            if (!need(12))
                return false;
            uint32_t i = Rd32(rec + 8);
            if (i == 0 || i >= st.handles.size() || !st.handles[i])
                return false;
            DeleteObject(st.handles[i]);
            // Cleared so that the clean-up at the end of EnumEnhMetaFile does not delete the
            // object a second time.
            st.handles[i] = nullptr;
            return true;
        }
        case EMR_CREATEPEN: {
            if (!need(28))
                return false;
            // The width is in record units and is scaled along the x axis; a negative one becomes
            // 0 below.
            int width = Scaled(st, RdI32(rec + 16), false);
            StoreObject(
                st, Rd32(rec + 8),
                CreatePen(static_cast<int>(Rd32(rec + 12)), std::max(0, width), Rd32(rec + 24)));
            return true;
        }
        case EMR_EXTCREATEPEN: {
            if (!need(52))
                return false;
            DWORD style = Rd32(rec + 28), width = Rd32(rec + 32);
            LOGBRUSH lb{Rd32(rec + 36), Rd32(rec + 40), Rd32(rec + 44)};
            uint32_t entries = Rd32(rec + 48);
            // The dash entries start at byte 52 and must fit the record. The sum is done in
            // size_t, after the limit of 16 has been tested.
            if (entries > 16 || 52 + 4 * static_cast<size_t>(entries) > n)
                return false;
            std::vector<DWORD> dashes(entries);
            for (uint32_t i = 0; i < entries; ++i)
                dashes[i] = Rd32(rec + 52 + 4 * i);
            // With other brush styles lbHatch would be taken as a bitmap handle or a pointer,
            // which a number from a file cannot be, so the pen becomes solid.
            if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
                lb.lbStyle = BS_SOLID;
            // Geometric widths are in logical units and follow the mapping; a cosmetic width is
            // passed on unchanged.
            if ((style & PS_TYPE_MASK) == PS_GEOMETRIC)
                width = static_cast<DWORD>(std::max(0, Scaled(st, width, false)));
            // The dash array is passed for PS_USERSTYLE alone; with other styles the entries are
            // left out even if the record has some.
            HPEN pen = ExtCreatePen(
                style, width, &lb, (style & PS_STYLE_MASK) == PS_USERSTYLE ? entries : 0,
                (style & PS_STYLE_MASK) == PS_USERSTYLE ? dashes.data() : nullptr);
            StoreObject(st, Rd32(rec + 8), pen);
            return pen != nullptr;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            if (!need(24))
                return false;
            LOGBRUSH lb{Rd32(rec + 12), Rd32(rec + 16), Rd32(rec + 20)};
            // Only styles that are complete without a handle or pointer are accepted, because
            // lbHatch comes from the file.
            if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
                return false;
            StoreObject(st, Rd32(rec + 8), CreateBrushIndirect(&lb));
            return true;
        }
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: {
            if (!need(32))
                return false;
            UINT usage = Rd32(rec + 12);
            DibFormat f;
            if (usage > DIB_PAL_COLORS ||
                !RecordDib(rec, n, Rd32(rec + 16), Rd32(rec + 20), Rd32(rec + 24), Rd32(rec + 28),
                           usage, f) ||
                f.compression == BI_RLE8 || f.compression == BI_RLE4)
                return false;
            // The record may have a gap between header and bits, but CreateDIBPatternBrushPt
            // expects them in one block, so both parts are joined in a copy: header and colour
            // table first, then imageSize bytes of bits.
            std::vector<uint8_t> packed(rec + Rd32(rec + 16),
                                        rec + Rd32(rec + 16) + f.headerSize + f.colorBytes);
            packed.insert(packed.end(), rec + Rd32(rec + 24), rec + Rd32(rec + 24) + f.imageSize);
            StoreObject(st, Rd32(rec + 8), CreateDIBPatternBrushPt(packed.data(), usage));
            return true;
        }
        case EMR_BEGINPATH: return BeginPath(hdc);
        case EMR_ENDPATH: return EndPath(hdc);
        case EMR_CLOSEFIGURE: return CloseFigure(hdc);
        case EMR_ABORTPATH: return AbortPath(hdc);
        case EMR_FLATTENPATH: return FlattenPath(hdc);
        case EMR_WIDENPATH: return TRUE;
        case EMR_FILLPATH: return FillPath(hdc);
        case EMR_STROKEPATH: return StrokePath(hdc);
        case EMR_STROKEANDFILLPATH: return StrokeAndFillPath(hdc);
        case EMR_SELECTCLIPPATH: return need(12) && SelectClipPath(hdc, RdI32(rec + 8));
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            if (!need(24))
                return false;
            POINT a = Pt(st, RdI32(rec + 8), RdI32(rec + 12));
            POINT b = Pt(st, RdI32(rec + 16), RdI32(rec + 20));
            if (type == EMR_INTERSECTCLIPRECT)
                return IntersectClipRect(hdc, a.x, a.y, b.x, b.y) != ERROR;
            return ExcludeClipRect(hdc, a.x, a.y, b.x, b.y) != ERROR;
        }
        case EMR_EXTSELECTCLIPRGN: {
            if (!need(16))
                return false;
            // Only the removal of the clip (no region data) is played.
            if (Rd32(rec + 8) == 0)
                return ExtSelectClipRgn(hdc, nullptr, RdI32(rec + 12)) != ERROR;
            return true;
        }
        case EMR_STRETCHDIBITS: {
            if (!need(80))
                return false;
            int xDest = RdI32(rec + 24), yDest = RdI32(rec + 28);
            int xSrc = RdI32(rec + 32), ySrc = RdI32(rec + 36), cxSrc = RdI32(rec + 40),
                cySrc = RdI32(rec + 44);
            UINT usage = Rd32(rec + 64);
            DWORD rop = Rd32(rec + 68);
            int cxDest = RdI32(rec + 72), cyDest = RdI32(rec + 76);
            DibFormat f;
            if (usage > DIB_PAL_COLORS || !RecordDib(rec, n, Rd32(rec + 48), Rd32(rec + 52),
                                                     Rd32(rec + 56), Rd32(rec + 60), usage, f))
                return false;
            POINT a = Pt(st, xDest, yDest);
            // The far corner is mapped as a point and the size taken as a difference, so a
            // mirrored mapping gives a negative width or height. The sum is done in double because
            // position plus size may exceed 32 bits.
            POINT b =
                Pt(st, static_cast<double>(xDest) + cxDest, static_cast<double>(yDest) + cyDest);
            StretchDIBits(hdc, a.x, a.y, b.x - a.x, b.y - a.y, xSrc, ySrc, cxSrc, cySrc,
                          rec + Rd32(rec + 56),
                          reinterpret_cast<const BITMAPINFO*>(rec + Rd32(rec + 48)), usage, rop);
            return true;
        }
        default: return true;  // records the platform has no use for here are passed over
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// EmfBuilder

namespace {
// Writes the low byte first, the order in which Rd32 reads.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
}  // namespace

EmfBuilder::EmfBuilder(const RECT& frame) : frame_(frame) {}

// Empty bounds are marked by left being greater than right, so the first point replaces them
// instead of being merged with the marker.
void EmfBuilder::Grow(POINT p) {
    if (bounds_.left > bounds_.right) {
        bounds_ = RECT{p.x, p.y, p.x, p.y};
        return;
    }
    bounds_.left = std::min(bounds_.left, p.x);
    bounds_.top = std::min(bounds_.top, p.y);
    bounds_.right = std::max(bounds_.right, p.x);
    bounds_.bottom = std::max(bounds_.bottom, p.y);
}

// Appends type, size and body. The size counts the 8 bytes before the body and the padding: a
// 10-byte body is padded to 12 and gives 20. Since each record ends on a multiple of 4, padding
// the whole buffer pads just this record, and its length agrees with the size written.
void EmfBuilder::Record(uint32_t type, const std::vector<uint8_t>& body) {
    Put32(body_, type);
    Put32(body_, static_cast<uint32_t>(8 + ((body.size() + 3) & ~size_t{3})));
    body_.insert(body_.end(), body.begin(), body.end());
    while (body_.size() % 4)
        body_.push_back(0);
    ++records_;
}

namespace {
// Lays out bounds, count and points, so that behind the 8 bytes of type and size the count falls
// on 24 and the points on 28, where ReadPoints is told to look. With no points the bounds stay at
// 0, 0, -1, -1, which means empty.
std::vector<uint8_t> PolyBody(const std::vector<POINT>& pts) {
    std::vector<uint8_t> b;
    RECT r{0, 0, -1, -1};
    for (POINT p : pts) {
        if (r.left > r.right)
            r = RECT{p.x, p.y, p.x, p.y};
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    Put32(b, static_cast<uint32_t>(r.left));
    Put32(b, static_cast<uint32_t>(r.top));
    Put32(b, static_cast<uint32_t>(r.right));
    Put32(b, static_cast<uint32_t>(r.bottom));
    Put32(b, static_cast<uint32_t>(pts.size()));
    for (POINT p : pts) {
        Put32(b, static_cast<uint32_t>(p.x));
        Put32(b, static_cast<uint32_t>(p.y));
    }
    return b;
}
std::vector<uint8_t> Ints(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> b;
    for (int32_t v : values)
        Put32(b, static_cast<uint32_t>(v));
    return b;
}
}  // namespace

void EmfBuilder::Polygon(const std::vector<POINT>& points) {
    for (POINT p : points)
        Grow(p);
    Record(EMR_POLYGON, PolyBody(points));
}
void EmfBuilder::Polyline(const std::vector<POINT>& points) {
    for (POINT p : points)
        Grow(p);
    Record(EMR_POLYLINE, PolyBody(points));
}
void EmfBuilder::PolyBezierTo(const std::vector<POINT>& points) {
    for (POINT p : points)
        Grow(p);
    Record(EMR_POLYBEZIERTO, PolyBody(points));
}
void EmfBuilder::PolyPolygon(const std::vector<std::vector<POINT>>& polygons) {
    std::vector<POINT> all;
    for (const auto& p : polygons)
        all.insert(all.end(), p.begin(), p.end());
    // Only the 16 bytes of bounds are reused, because here the number of polygons and the total
    // come next, then one count per polygon, then all the points in a row.
    auto head = PolyBody(all);  // bounds, then count
    std::vector<uint8_t> b(head.begin(), head.begin() + 16);
    Put32(b, static_cast<uint32_t>(polygons.size()));
    Put32(b, static_cast<uint32_t>(all.size()));
    for (const auto& p : polygons)
        Put32(b, static_cast<uint32_t>(p.size()));
    for (POINT p : all) {
        Grow(p);
        Put32(b, static_cast<uint32_t>(p.x));
        Put32(b, static_cast<uint32_t>(p.y));
    }
    Record(EMR_POLYPOLYGON, b);
}
void EmfBuilder::Rectangle(const RECT& box) {
    Grow(POINT{box.left, box.top});
    Grow(POINT{box.right, box.bottom});
    Record(EMR_RECTANGLE, Ints({box.left, box.top, box.right, box.bottom}));
}
void EmfBuilder::Ellipse(const RECT& box) {
    Grow(POINT{box.left, box.top});
    Grow(POINT{box.right, box.bottom});
    Record(EMR_ELLIPSE, Ints({box.left, box.top, box.right, box.bottom}));
}
void EmfBuilder::MoveTo(POINT p) {
    Grow(p);
    Record(EMR_MOVETOEX, Ints({p.x, p.y}));
}
void EmfBuilder::LineTo(POINT p) {
    Grow(p);
    Record(EMR_LINETO, Ints({p.x, p.y}));
}
void EmfBuilder::BeginPath() {
    Record(EMR_BEGINPATH, {});
}
void EmfBuilder::EndPath() {
    Record(EMR_ENDPATH, {});
}
void EmfBuilder::CloseFigure() {
    Record(EMR_CLOSEFIGURE, {});
}
void EmfBuilder::FillPath() {
    // Writes the bounds of everything added so far, not of the path alone; playback does not read
    // them.
    Record(EMR_FILLPATH, Ints({bounds_.left, bounds_.top, bounds_.right, bounds_.bottom}));
}
void EmfBuilder::SetPolyFillMode(int mode) {
    Record(EMR_SETPOLYFILLMODE, Ints({mode}));
}
void EmfBuilder::CreatePen(uint32_t index, int style, int width, COLORREF color) {
    // A high-water mark: slot 0 is reserved, so a highest index of 3 needs 4 slots. Deleting an
    // object does not lower it, as the table must hold the largest index ever used.
    handles_ = std::max(handles_, index + 1);
    // The 0 after the width is the unused y of the width's point; without it the colour would not
    // fall on byte 24, where playback reads it.
    Record(EMR_CREATEPEN,
           Ints({static_cast<int32_t>(index), style, width, 0, static_cast<int32_t>(color)}));
}
void EmfBuilder::CreateBrush(uint32_t index, COLORREF color) {
    handles_ = std::max(handles_, index + 1);
    Record(EMR_CREATEBRUSHINDIRECT,
           Ints({static_cast<int32_t>(index), BS_SOLID, static_cast<int32_t>(color), 0}));
}
void EmfBuilder::SelectObject(uint32_t index) {
    Record(EMR_SELECTOBJECT, Ints({static_cast<int32_t>(index)}));
}
void EmfBuilder::DeleteObject(uint32_t index) {
    Record(EMR_DELETEOBJECT, Ints({static_cast<int32_t>(index)}));
}
void EmfBuilder::SetBkColor(COLORREF color) {
    Record(EMR_SETBKCOLOR, Ints({static_cast<int32_t>(color)}));
}

// Joins header, body and end record without changing the builder, so more records can be added and
// Finish called again. The field order fixes the byte offsets that playback uses, so nothing may
// be inserted or left out.
std::vector<uint8_t> EmfBuilder::Finish() const {
    std::vector<uint8_t> out;
    // Header of 108 bytes: a 96-dpi reference device of 1024 x 768 pixels.
    const int devW = 1024, devH = 768, mmW = 271, mmH = 203;
    // Turns pixels into hundredths of a millimetre for the frame. A width of 1024 pixels gives
    // 27100, that is 271 mm; 100 pixels give 2646 after rounding.
    auto hmm = [](int px, int mm, int dev) {
        return static_cast<int32_t>(std::lround(px * mm * 100.0 / dev));
    };
    RECT b = bounds_.left > bounds_.right ? RECT{0, 0, -1, -1} : bounds_;
    // Header, records and the 20 bytes of the end record; this must equal the final length, as
    // SetEnhMetaFileBits keeps that many bytes.
    uint32_t total = 108 + static_cast<uint32_t>(body_.size()) + 20;
    Put32(out, EMR_HEADER);
    Put32(out, 108);
    for (int32_t v : {b.left, b.top, b.right, b.bottom})
        Put32(out, static_cast<uint32_t>(v));
    for (int32_t v : {hmm(frame_.left, mmW, devW), hmm(frame_.top, mmH, devH),
                      hmm(frame_.right, mmW, devW), hmm(frame_.bottom, mmH, devH)})
        Put32(out, static_cast<uint32_t>(v));
    Put32(out, ENHMETA_SIGNATURE);
    Put32(out, 0x10000);
    Put32(out, total);
    // Two more than the builder counted, for the header and the end record.
    Put32(out, records_ + 2);
    out.push_back(static_cast<uint8_t>(handles_));
    out.push_back(static_cast<uint8_t>(handles_ >> 8));
    out.push_back(0);
    out.push_back(0);
    Put32(out, 0);  // description
    Put32(out, 0);
    Put32(out, 0);  // palette entries
    Put32(out, devW);
    Put32(out, devH);
    Put32(out, mmW);
    Put32(out, mmH);
    Put32(out, 0);  // pixel format
    Put32(out, 0);
    Put32(out, 0);  // OpenGL
    Put32(out, mmW * 1000);
    Put32(out, mmH * 1000);
    out.insert(out.end(), body_.begin(), body_.end());
    Put32(out, EMR_EOF);
    Put32(out, 20);
    Put32(out, 0);
    Put32(out, 0);
    // The end record closes with its own size, repeated so that it can be found from the end of
    // the file.
    Put32(out, 20);
    return out;
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---------------------------------------------------------------------------------------------
// Metafile handles

HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
    if (!pb || !ValidHeader(pb, nSize)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    uint32_t bytes = Rd32(pb + 48);
    // Uses the length the header states if it is plausible, which drops trailing bytes; otherwise
    // all the input is kept. A stated length of 90 with a 108-byte header is raised to 108 below,
    // and ValidHeader has already made sure that the input has that many.
    size_t keep = bytes >= kHeaderMin && bytes <= nSize ? bytes : nSize;
    keep = std::max<size_t>(keep, Rd32(pb + 4));  // never less than the header itself
    auto m = std::make_shared<MetaFileObject>();
    m->bytes.assign(pb, pb + keep);
    return static_cast<HENHMETAFILE>(AddObject(m));
}

// Called without a buffer it gives the size needed. A buffer that is too small gets nothing and
// the result is 0, not a partial copy.
UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData) {
    auto m = LookupMeta(hEMF);
    if (!m)
        return 0;
    UINT size = static_cast<UINT>(m->bytes.size());
    if (!lpData)
        return size;
    if (nSize < size)
        return 0;
    std::memcpy(lpData, m->bytes.data(), size);
    return size;
}

HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR lpName) {
    if (!lpName)
        return nullptr;
    HANDLE f =
        CreateFileA(lpName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return nullptr;
    std::vector<uint8_t> bytes;
    DWORD high = 0, size = GetFileSize(f, &high);
    // Files above 64 MB are refused. A failed size query, a short read and an empty file all leave
    // bytes empty, so the file is closed in one place and the test after it covers every case.
    if (size != INVALID_FILE_SIZE && high == 0 && size <= (64u << 20)) {
        bytes.resize(size);
        DWORD got = 0;
        if (!ReadFile(f, bytes.data(), size, &got, nullptr) || got != size)
            bytes.clear();
    }
    CloseHandle(f);
    if (bytes.empty())
        return nullptr;
    return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// With a file name the bytes are written out first, and a failed or short write gives no handle.
// The result is a new object with its own bytes, so either handle can be deleted without affecting
// the other.
HENHMETAFILE WINAPI CopyEnhMetaFileA(HENHMETAFILE hEnh, LPCSTR lpFileName) {
    auto m = LookupMeta(hEnh);
    if (!m)
        return nullptr;
    if (lpFileName) {
        HANDLE f = CreateFileA(lpFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return nullptr;
        DWORD written = 0;
        BOOL ok =
            WriteFile(f, m->bytes.data(), static_cast<DWORD>(m->bytes.size()), &written, nullptr);
        CloseHandle(f);
        if (!ok || written != m->bytes.size())
            return nullptr;
    }
    return SetEnhMetaFileBits(static_cast<UINT>(m->bytes.size()), m->bytes.data());
}

UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER header) {
    auto m = LookupMeta(hemf);
    if (!m)
        return 0;
    UINT headerSize = std::min<UINT>(Rd32(m->bytes.data() + 4), sizeof(ENHMETAHEADER));
    if (!header)
        return headerSize;
    UINT n = std::min(nSize, headerSize);
    // Cleared first, so that fields the metafile's header does not have read as zero: an 88-byte
    // header in a larger buffer leaves what follows byte 88 at 0. The clearing stops at the end of
    // the structure even if the caller names a larger size.
    std::memset(header, 0, std::min<size_t>(nSize, sizeof(ENHMETAHEADER)));
    std::memcpy(header, m->bytes.data(), n);
    return n;
}

BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf) {
    // Looked up as a metafile first, so that a handle that does not lead to one is not removed.
    if (!LookupMeta(hmf))
        return FALSE;
    return RemoveObject(hmf) ? TRUE : FALSE;
}

BOOL WINAPI EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param,
                            const RECT* lpRect) {
    // Held for the whole call, so the bytes that data points to stay alive even if the callback
    // deletes the metafile.
    auto m = LookupMeta(hmf);
    if (!m || !proc)
        return FALSE;
    const uint8_t* data = m->bytes.data();
    size_t size = m->bytes.size();
    PlaybackState st;
    st.hdc = hdc;
    uint32_t nHandles = data[52] | (data[53] << 8);
    st.handles.assign(std::max<uint32_t>(nHandles, 1), nullptr);
    st.handles[0] = hmf;
    // Reference device and frame: frame in 0.01 mm, device pixels per millimetre from the header.
    double devW = RdI32(data + 72), devH = RdI32(data + 76), mmW = RdI32(data + 80),
           mmH = RdI32(data + 84);
    // Reference pixels per 0.01 mm. Finish's header gives 1024 / 27100, about 0.0378, and times
    // 2540 that is about 95.98 pixels per inch, which FixedMode rounds to 96. A header without
    // usable sizes is taken as 96 per inch.
    double pxPerHmmX = (devW > 0 && mmW > 0) ? devW / (mmW * 100) : 96 / 2540.0;
    double pxPerHmmY = (devH > 0 && mmH > 0) ? devH / (mmH * 100) : 96 / 2540.0;
    st.refPerInch = pxPerHmmX * 2540;
    double fx0 = RdI32(data + 24) * pxPerHmmX, fy0 = RdI32(data + 28) * pxPerHmmY;
    double fx1 = RdI32(data + 32) * pxPerHmmX, fy1 = RdI32(data + 36) * pxPerHmmY;
    // An empty frame falls back to the bounds, which are already in device pixels and need no
    // conversion.
    if (fx1 - fx0 < 1e-9 || fy1 - fy0 < 1e-9) {
        fx0 = RdI32(data + 8);
        fy0 = RdI32(data + 12);
        fx1 = RdI32(data + 16);
        fy1 = RdI32(data + 20);
    }
    // Maps the frame onto the rectangle. A frame from 20 to 220 on a target from 50 to 150 gives a
    // scale of 0.5 and an offset of 50 - 10 = 40, so 220 lands on 150. If the bounds are empty as
    // well, the rectangle is left out, since the scale would divide by zero.
    if (lpRect && fx1 > fx0 && fy1 > fy0) {
        double sx = (lpRect->right - lpRect->left) / (fx1 - fx0);
        double sy = (lpRect->bottom - lpRect->top) / (fy1 - fy0);
        st.toLogical = Matrix{sx, 0, 0, sy, lpRect->left - fx0 * sx, lpRect->top - fy0 * sy};
    }
    st.Update();
    // A null DC is allowed, for callers that only want to look at the records; nothing is saved or
    // restored then.
    int savedLevel = hdc ? SaveDC(hdc) : 0;
    // Pushed before the first callback, because PlayEnhMetaFileRecord looks for the state here;
    // the pop after the loop must match it.
    tPlayback.push_back(&st);
    BOOL ok = TRUE;
    size_t at = 0;
    while (at + 8 <= size) {
        uint32_t type = Rd32(data + at), n = Rd32(data + at + 4);
        // A size of at least 8 makes the loop advance, and comparing with size - at cannot wrap
        // because at never passes size.
        if (n < 8 || n % 4 || n > size - at) {
            ok = FALSE;
            break;
        }
        auto* rec = reinterpret_cast<const ENHMETARECORD*>(data + at);
        if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(st.handles.data()), rec,
                  static_cast<int>(st.handles.size()), reinterpret_cast<LPARAM>(param))) {
            ok = FALSE;
            break;
        }
        at += n;
        // The end record has been given to the callback as well; bytes after it are ignored. Data
        // that runs out exactly at a record's end without one still counts as a success.
        if (type == EMR_EOF)
            break;
    }
    tPlayback.pop_back();
    // Starts at 1 because slot 0 is the caller's metafile, which must survive the playback.
    for (size_t i = 1; i < st.handles.size(); ++i)
        if (st.handles[i]) {
            // Objects still selected go when the DC's state is restored below.
            DeleteObject(st.handles[i]);
            st.handles[i] = nullptr;
        }
    if (hdc && savedLevel)
        RestoreDC(hdc, savedLevel);
    return ok;
}

// Plays into the state of the running enumeration whose table is pht. The caller must supply nSize
// readable bytes at pmr, as that size is the limit PlayRecord checks against.
BOOL WINAPI PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE pht, const ENHMETARECORD* pmr, UINT cht) {
    if (!pmr || !hdc)
        return FALSE;
    PlaybackState* st = nullptr;
    for (auto it = tPlayback.rbegin(); it != tPlayback.rend(); ++it)
        if (reinterpret_cast<HANDLETABLE*>((*it)->handles.data()) == pht) {
            st = *it;
            break;
        }
    // Lives for this call alone, so mapping changes made by a record played outside an enumeration
    // do not carry over to the next one.
    PlaybackState local;
    if (!st) {
        // Outside an enumeration: identity mapping, the caller's handle table.
        local.hdc = hdc;
        local.handles.assign(pht ? pht->objectHandle : nullptr,
                             pht ? pht->objectHandle + cht : nullptr);
        local.Update();
        st = &local;
    }
    // The callback may pass another DC than the one being enumerated; the record goes to the DC
    // named in this call.
    st->hdc = hdc;
    size_t n = pmr->nSize;
    if (n < 8 || n % 4)
        return FALSE;
    bool ok = PlayRecord(*st, reinterpret_cast<const uint8_t*>(pmr), n);
    // Hands objects created or deleted by the record back to the caller's table, whose owner then
    // has to delete what remains in it.
    if (st == &local && pht)
        std::copy(local.handles.begin(), local.handles.end(), pht->objectHandle);
    return ok ? TRUE : FALSE;
}

namespace {
// The result of the record is dropped and 1 returned, so a record that fails is passed over and
// the rest is still played.
int CALLBACK PlayAll(HDC hdc, HANDLETABLE* ht, const ENHMETARECORD* rec, int n, LPARAM) {
    PlayEnhMetaFileRecord(hdc, ht, rec, static_cast<UINT>(n));
    return 1;
}
}  // namespace

BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
    // Drawing needs a real DC, so a null or unknown one is refused here, although EnumEnhMetaFile
    // itself accepts null.
    if (!LookupDC(hdc))
        return FALSE;
    return EnumEnhMetaFile(hdc, hmf, PlayAll, nullptr, lprect);
}
