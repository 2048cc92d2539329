// Device contexts: creation over memory bitmaps, window surfaces and the screen; their attributes,
// mapping modes, clipping, saved states and the painter every drawing call goes through.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Gdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// Null until SetScreenProvider installs a callback. ScreenSurface copies the pointer into a local
// before testing it, so a replacement made between the test and the call cannot change which
// callback runs.
std::atomic<ScreenProvider> gScreenProvider{nullptr};
std::atomic<SysColorBrushProvider> gSysColorBrush{nullptr};

std::shared_ptr<Surface> HeadlessScreen() {
    static std::shared_ptr<Surface> screen = [] {
        auto s = std::make_shared<Surface>(1024, 768, 32, false);
        return s;
    }();
    return screen;
}

// Fills a new DC with the stock objects and takes the references that DeleteDC gives back later.
// The caller must set dc.kind first, because a memory DC also gets its starting bitmap here; for
// the other kinds the surface is left as the caller assigned it.
void InitState(DeviceContext& dc) {
    DcState& st = dc.st;
    st.pen = StockObjectPtr(BLACK_PEN);
    st.penHandle = StockObject(BLACK_PEN);
    st.brush = StockObjectPtr(WHITE_BRUSH);
    st.brushHandle = StockObject(WHITE_BRUSH);
    st.font = StockObjectPtr(SYSTEM_FONT);
    // The font is the one stock object tested for null: without it the handle stays null too, so
    // handle and pointer agree.
    st.fontHandle = st.font ? StockObject(SYSTEM_FONT) : nullptr;
    st.palette = StockObjectPtr(DEFAULT_PALETTE);
    st.paletteHandle = StockObject(DEFAULT_PALETTE);
    // A memory DC draws into its selected bitmap, so its surface must be that bitmap's surface
    // from the start. SelectObject and RestoreDC keep the two in step afterwards.
    if (dc.kind == DcKind::Memory) {
        auto bmp = DefaultBitmap();
        st.bitmap = bmp;
        st.bitmapHandle = HandleOf(bmp.get());
        dc.surface = bmp->surface;
    }
    // Runs once the slots are filled, so that the references taken match the objects ReleaseState
    // will later let go.
    RetainState(st);
}

HDC Register(std::shared_ptr<DeviceContext> dc) {
    HDC h = static_cast<HDC>(AddObject(dc));
    dc->handle = h;
    return h;
}

// Classifies by rectangle count: none gives NULLREGION, one gives SIMPLEREGION, and two or more,
// as in an L shape, give COMPLEXREGION.
int RegionType(const Region& r) {
    if (r.IsEmpty())
        return NULLREGION;
    return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// A new provider reaches existing screen DCs as well, since CurrentSurface asks ScreenSurface
// again on each use instead of keeping the surface from creation.
void SetScreenProvider(ScreenProvider provider) {
    gScreenProvider = provider;
}

std::shared_ptr<Surface> ScreenSurface() {
    ScreenProvider p = gScreenProvider;
    auto s = p ? p() : HeadlessScreen();
    // An 8-bit screen is marked as a palette device the first time it is seen. Testing the flag
    // before locking matters to Painter: its constructor fetches the surface once before taking
    // the lock, and the second fetch, made through Clip while the lock is held, finds the flag set
    // and does not lock again.
    if (s && s->BitsPerPixel() == 8 && !s->paletteDevice) {
        std::lock_guard guard(s->Lock());
        s->paletteDevice = true;
    }
    return s;
}

void SetSysColorBrushProvider(SysColorBrushProvider provider) {
    gSysColorBrush = provider;
}

HBRUSH SysColorBrush(int index) {
    SysColorBrushProvider p = gSysColorBrush;
    return p ? p(index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Matrices

Matrix Matrix::Then(const Matrix& n) const {
    Matrix r;
    r.a = a * n.a + b * n.c;
    r.b = a * n.b + b * n.d;
    r.c = c * n.a + d * n.c;
    r.d = c * n.b + d * n.d;
    r.e = e * n.a + f * n.c + n.e;
    r.f = e * n.b + f * n.d + n.f;
    return r;
}

bool Matrix::Invert(Matrix& out) const {
    double det = a * d - b * c;
    // A zero determinant means the transform flattens the plane and cannot be undone. The output
    // is left untouched then, so the caller has to supply its own fallback.
    if (det == 0)
        return false;
    out.a = d / det;
    out.b = -b / det;
    out.c = -c / det;
    out.d = a / det;
    // The inverse offset is the original offset sent through the inverted linear part and negated.
    // With a = 2, d = 1 and e = 10, out.a is 0.5 and out.e is -5, so 30 maps back to 10.
    out.e = -(e * out.a + f * out.c);
    out.f = -(e * out.b + f * out.d);
    return true;
}

// ---------------------------------------------------------------------------------------------
// DeviceContext

std::shared_ptr<Surface> DeviceContext::CurrentSurface() {
    if (kind == DcKind::Screen || kind == DcKind::Info) {
        auto s = ScreenSurface();
        if (s != surface) {
            surface = s;
            clipValid_ = false;
        }
    }
    return surface;
}

// Returns the effective clip in surface coordinates, rebuilt when it was invalidated or the
// surface changed. It is the visible area, or the whole surface, cut to the surface bounds and
// then to the application's clip. The reference points into the DC's cache, so a later rebuild
// changes what the holder sees.
const Region& DeviceContext::Clip() {
    auto s = CurrentSurface();
    if (clipValid_ && clipSurface_ == s)
        return clip_;
    clipSurface_ = s;
    if (!s) {
        // Without a surface the clip is empty, so visibility queries answer no.
        clip_ = Region();
    } else {
        Region bounds(RECT{0, 0, s->Width(), s->Height()});
        clip_ = wholeSurface ? bounds : visible.Intersect(bounds);
        if (st.hasClip) {
            Region c = st.clip;
            // The application's clip is stored relative to the DC origin and must be shifted to
            // surface coordinates before it is combined. A copy is shifted, so the stored clip
            // still fits after the origin moves.
            c.Offset(origin.x, origin.y);
            clip_ = clip_.Intersect(c);
        }
    }
    clipValid_ = true;
    return clip_;
}

// Builds and caches the logical-to-device matrix together with its inverse. Any change to the
// extents, origins, world transform or graphics mode must call InvalidateTransform, or the old
// matrices stay in use. The DC origin is not part of the result; callers that need surface
// coordinates add it themselves.
const Matrix& DeviceContext::ToDevice() {
    if (xformValid_)
        return toDevice_;
    Matrix page;
    // The scale is viewport extent over window extent, so the window extents must not be zero;
    // SetWindowExtEx refuses such values. In MM_LOENGLISH they are 100 and 96, -96, which gives sx
    // = 0.96 and sy = -0.96.
    double sx = static_cast<double>(st.viewportExt.cx) / st.windowExt.cx;
    double sy = static_cast<double>(st.viewportExt.cy) / st.windowExt.cy;
    page.a = sx;
    page.d = sy;
    // Chosen so that the window origin lands exactly on the viewport origin: with windowOrg.x =
    // 100, sx = 2 and viewportOrg.x = 10, e is -190 and logical 100 maps to 200 - 190 = 10.
    page.e = st.viewportOrg.x - st.windowOrg.x * sx;
    page.f = st.viewportOrg.y - st.windowOrg.y * sy;
    if (st.graphicsMode == GM_ADVANCED) {
        Matrix w{st.world.eM11, st.world.eM12, st.world.eM21,
                 st.world.eM22, st.world.eDx,  st.world.eDy};
        // The world transform runs before the page mapping, and in GM_ADVANCED alone; in the
        // compatible mode a stored world matrix has no effect.
        toDevice_ = w.Then(page);
    } else {
        toDevice_ = page;
    }
    // A matrix with no inverse falls back to the identity, so ToLogical still returns defined
    // values.
    if (!toDevice_.Invert(toLogical_))
        toLogical_ = Matrix{};
    xformValid_ = true;
    return toDevice_;
}

const Matrix& DeviceContext::ToLogical() {
    // Called for its side effect: the inverse is computed along with the forward matrix.
    ToDevice();
    return toLogical_;
}

// Rounds to the nearest integer with halves going up: 2.5 becomes 3 and -2.5 becomes -2. Halves go
// the same way on both sides of zero, so shapes keep their spacing when they cross the origin.
static LONG RoundCoord(double v) {
    return static_cast<LONG>(std::floor(v + 0.5));
}

POINT DeviceContext::LpToDp(POINT p) {
    double x, y;
    ToDevice().Apply(p.x, p.y, x, y);
    return POINT{RoundCoord(x), RoundCoord(y)};
}

PointF DeviceContext::LpToDpF(double x, double y) {
    PointF r;
    ToDevice().Apply(x, y, r.x, r.y);
    return r;
}

POINT DeviceContext::DpToLp(POINT p) {
    double x, y;
    ToLogical().Apply(p.x, p.y, x, y);
    return POINT{RoundCoord(x), RoundCoord(y)};
}

// Maps two opposite corners and sorts the results, because a negative scale swaps them. In
// MM_LOENGLISH a rectangle from y = 0 to y = 100 maps to 0 and -96, and comes back with top = -96
// and bottom = 0.
RECT DeviceContext::LpToDpRect(const RECT& r) {
    POINT a = LpToDp(POINT{r.left, r.top});
    POINT b = LpToDp(POINT{r.right, r.bottom});
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::shared_ptr<DeviceContext> LookupDC(HDC dc) {
    auto o = LookupObject(dc);
    // The kind is checked before the static cast, so a handle to a pen or bitmap yields null
    // instead of being misread as a DC.
    if (!o || o->Kind() != ObjectKind::DC)
        return nullptr;
    return std::static_pointer_cast<DeviceContext>(o);
}

// ---------------------------------------------------------------------------------------------
// Painter

Painter::Painter(DeviceContext& dc) : dc_(dc) {
    surface_ = dc.CurrentSurface();
    if (!surface_)
        return;
    lock_ = std::unique_lock(surface_->Lock());
    clip_ = &dc.Clip();
}

Painter::~Painter() {
    // Runs while the lock is still held, since the lock member is destroyed after the destructor
    // body. The surface is touched even if the painter drew nothing.
    if (surface_)
        surface_->Touch();
}

// Takes device coordinates and adds the DC origin, because the clip is held in surface
// coordinates.
bool Painter::Visible(int x, int y) const {
    return clip_->Contains(x + dc_.origin.x, y + dc_.origin.y);
}

// Writes one raw pixel value over the half-open span [x0, x1) of a row, with no clipping or raster
// operation. The caller must already have cut the span to the surface and must pass x0 <= x1,
// since the length is turned into an unsigned size.
void FillRaw(Surface& s, int y, int x0, int x1, uint32_t raw) {
    uint8_t* row = s.Row(y);
    int n = x1 - x0;
    switch (s.BitsPerPixel()) {
        case 8: std::memset(row + x0, static_cast<int>(raw), static_cast<size_t>(n)); return;
        case 32: {
            auto* p = reinterpret_cast<uint32_t*>(row) + x0;
            // For these two values the four bytes of a pixel are equal, so a byte-wise memset
            // gives the same result as storing 32-bit words.
            if (raw == 0 || raw == 0xFFFFFFFF)
                std::memset(p, static_cast<int>(raw & 0xFF), static_cast<size_t>(n) * 4);
            else
                std::fill(p, p + n, raw);
            return;
        }
        case 16: {
            auto* p = reinterpret_cast<uint16_t*>(row) + x0;
            std::fill(p, p + n, static_cast<uint16_t>(raw));
            return;
        }
        case 24: {
            uint8_t* p = row + 3 * x0;
            // The low byte of the raw value goes first in memory, so the 24-bit pixel is stored
            // with the byte order of a little-endian integer.
            uint8_t b0 = raw & 0xFF, b1 = (raw >> 8) & 0xFF, b2 = (raw >> 16) & 0xFF;
            for (int i = 0; i < n; ++i, p += 3) {
                p[0] = b0;
                p[1] = b1;
                p[2] = b2;
            }
            return;
        }
        case 1:
            // Over 16 pixels there is sure to be at least one whole byte between the ragged ends.
            // For x0 = 5 and x1 = 30, a is 8 and b is 24: pixels 5 to 7 are set singly, bytes 1
            // and 2 are filled at once, then pixels 24 to 29 are set singly.
            if (n > 16) {
                // Whole bytes in the middle.
                int a = (x0 + 7) & ~7, b = x1 & ~7;
                for (int x = x0; x < a; ++x)
                    s.SetRaw(x, y, raw);
                std::memset(row + a / 8, (raw & 1) ? 0xFF : 0, static_cast<size_t>((b - a) / 8));
                for (int x = b; x < x1; ++x)
                    s.SetRaw(x, y, raw);
                return;
            }
            break;
    }
    // Reached by short 1-bit spans and by depths without a case of their own, such as 4 bits.
    for (int x = x0; x < x1; ++x)
        s.SetRaw(x, y, raw);
}

// Fills [x0, x1) of one row, given in device coordinates. ForClipped hands the lambda the visible
// pieces in surface coordinates, so the origin is subtracted again wherever the brush is asked for
// its pattern.
void Painter::FillSpan(int y, int x0, int x1, const RealBrush& brush, int rop2) {
    if (brush.null || x0 >= x1 || rop2 == R2_NOP)
        return;
    Surface& s = *surface_;
    uint32_t mask = PixelMask(s.BitsPerPixel());
    ForClipped(y, x0, x1, [&](int sy, int a, int b) {
        if (brush.solid && rop2 == R2_COPYPEN) {
            FillRaw(s, sy, a, b, brush.solidRaw);
            return;
        }
        // Black and white ignore both pen and destination, so zeros can stand in for them and the
        // result is one constant that FillRaw can write. The mask cuts it to the bits a pixel of
        // this depth has.
        if (brush.solid && (rop2 == R2_BLACK || rop2 == R2_WHITE)) {
            FillRaw(s, sy, a, b, Rop2(rop2, 0, 0) & mask);
            return;
        }
        int dy = sy - dc_.origin.y;
        for (int x = a; x < b; ++x) {
            uint32_t p;
            // A brush pixel for which At returns false is skipped, which leaves the destination
            // showing through.
            if (!brush.At(x - dc_.origin.x, dy, p))
                continue;
            if (rop2 == R2_COPYPEN)
                s.SetRaw(x, sy, p);
            else
                s.SetRaw(x, sy, Rop2(rop2, p, s.GetRaw(x, sy)) & mask);
        }
    });
}

void Painter::FillRect(const RECT& r, const RealBrush& brush, int rop2) {
    if (brush.null || r.left >= r.right || r.top >= r.bottom)
        return;
    // Walk the clip rectangles rather than the rows: large fills stay row copies.
    RECT sr{r.left + dc_.origin.x, r.top + dc_.origin.y, r.right + dc_.origin.x,
            r.bottom + dc_.origin.y};
    Surface& s = *surface_;
    uint32_t mask = PixelMask(s.BitsPerPixel());
    const auto& rects = clip_->Rects();
    // Skips the clip rectangles that end above the fill; this search relies on the region listing
    // its rectangles from top to bottom. Bottom edges are exclusive: with bottoms of 10, 20 and 30
    // and a fill starting at 10, the search lands on the second one.
    auto it = std::lower_bound(rects.begin(), rects.end(), sr.top,
                               [](const RECT& c, LONG v) { return c.bottom <= v; });
    for (; it != rects.end() && it->top < sr.bottom; ++it) {
        int x0 = std::max(sr.left, it->left), x1 = std::min(sr.right, it->right);
        int y0 = std::max(sr.top, it->top), y1 = std::min(sr.bottom, it->bottom);
        // Rectangles in the same band can lie wholly to the left or right of the fill, so an empty
        // overlap moves on to the next one rather than ending the loop.
        if (x0 >= x1 || y0 >= y1)
            continue;
        for (int y = y0; y < y1; ++y) {
            if (brush.solid && rop2 == R2_COPYPEN) {
                FillRaw(s, y, x0, x1, brush.solidRaw);
                continue;
            }
            int dy = y - dc_.origin.y;
            for (int x = x0; x < x1; ++x) {
                // As in FillSpan, the pattern is looked up in device coordinates, so it stays
                // fixed to the DC origin and does not restart at the edge of each clip rectangle.
                uint32_t p;
                if (!brush.At(x - dc_.origin.x, dy, p))
                    continue;
                s.SetRaw(x, y, rop2 == R2_COPYPEN ? p : Rop2(rop2, p, s.GetRaw(x, y)) & mask);
            }
        }
    }
}

// Draws one pixel given in device coordinates. R2_COPYPEN skips reading the destination, and
// R2_NOP falls through both branches and writes nothing.
void Painter::PlotPixel(int x, int y, uint32_t raw, int rop2) {
    int sx = x + dc_.origin.x, sy = y + dc_.origin.y;
    if (!clip_->Contains(sx, sy))
        return;
    Surface& s = *surface_;
    if (rop2 == R2_COPYPEN)
        s.SetRaw(sx, sy, raw);
    else if (rop2 != R2_NOP)
        s.SetRaw(sx, sy, Rop2(rop2, raw, s.GetRaw(sx, sy)) & PixelMask(s.BitsPerPixel()));
}

// ---------------------------------------------------------------------------------------------
// The window layer's and the text layer's hooks

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT deviceOrigin, const Region& visible) {
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = DcKind::Surface;
    dc->surface = std::move(surface);
    dc->origin = deviceOrigin;
    dc->wholeSurface = false;
    dc->visible = visible;
    InitState(*dc);
    return Register(dc);
}

// Moves an existing DC to another place or visible area, as when its window moves. Only the clip
// cache needs dropping, since the transform does not include the origin; an application clip moves
// along because it is stored relative to that origin.
void SetSurfaceDCArea(HDC hdc, POINT deviceOrigin, const Region& visible) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return;
    dc->origin = deviceOrigin;
    dc->visible = visible;
    dc->wholeSurface = false;
    dc->InvalidateClip();
}

void SetDCWindow(HDC hdc, HWND window) {
    if (auto dc = LookupDC(hdc))
        dc->window = window;
}

HWND DCWindow(HDC hdc) {
    auto dc = LookupDC(hdc);
    return dc ? dc->window : nullptr;
}

std::shared_ptr<Surface> DCSurface(HDC hdc) {
    auto dc = LookupDC(hdc);
    return dc ? dc->CurrentSurface() : nullptr;
}

Region DCClip(HDC hdc) {
    auto dc = LookupDC(hdc);
    return dc ? dc->Clip() : Region();
}

// Copies into t what text drawing needs from the DC. The clip is in surface coordinates, whereas
// the current position stays logical, as SetCurrentPosition stored it. False is returned for a bad
// handle, a null t or a missing surface; in the last case the other fields have been filled in
// already.
bool GetTextTarget(HDC hdc, TextTarget* t) {
    auto dc = LookupDC(hdc);
    if (!dc || !t)
        return false;
    t->surface = dc->CurrentSurface();
    t->clip = dc->Clip();
    t->origin = dc->origin;
    t->textColor = dc->st.textColor;
    t->bkColor = dc->st.bkColor;
    t->bkMode = dc->st.bkMode;
    t->textAlign = dc->st.textAlign;
    t->currentPosition = dc->st.currentPos;
    t->rop2 = dc->st.rop2;
    t->font = static_cast<HFONT>(dc->st.fontHandle);
    t->charExtra = dc->st.charExtra;
    return t->surface != nullptr;
}

void SetCurrentPosition(HDC hdc, POINT logical) {
    if (auto dc = LookupDC(hdc))
        dc->st.currentPos = logical;
}

POINT LogicalToDevice(HDC hdc, POINT p) {
    auto dc = LookupDC(hdc);
    // With an unknown handle the point comes back unchanged, as if the mapping were the identity.
    return dc ? dc->LpToDp(p) : p;
}

POINT DeviceToLogical(HDC hdc, POINT p) {
    auto dc = LookupDC(hdc);
    return dc ? dc->DpToLp(p) : p;
}

int LogicalToDeviceHeight(HDC hdc, int height) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return height;
    const Matrix& m = dc->ToDevice();
    // The length of a mapped vertical unit vector, which stays correct when the transform rotates
    // or flips the axis. In MM_LOENGLISH d is -0.96, so the scale is 0.96.
    double scale = std::sqrt(m.c * m.c + m.d * m.d);
    int v = static_cast<int>(std::floor(std::abs(height) * scale + 0.5));
    // The sign is put back because it carries meaning in font heights, where negative asks for
    // character height and positive for cell height. In MM_LOENGLISH -100 becomes -96.
    return height < 0 ? -v : v;
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---------------------------------------------------------------------------------------------
// Creation and deletion

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA*) {
    auto isDisplay = [](LPCSTR s) {
        if (!s)
            return false;
        const char* name = s;
        if (std::strncmp(name, "\\\\.\\", 4) == 0)
            name += 4;
        return strcasecmp(name, "DISPLAY") == 0 || strncasecmp(name, "DISPLAY1", 8) == 0;
    };
    if (!isDisplay(driver) && !isDisplay(device)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = DcKind::Screen;
    dc->surface = ScreenSurface();
    InitState(*dc);
    return Register(dc);
}

HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* dm) {
    HDC h = CreateDCA(driver, device, port, dm);
    // The kind is switched after creation; CurrentSurface treats both kinds alike, so the DC goes
    // on following the screen.
    if (auto dc = LookupDC(h))
        dc->kind = DcKind::Info;
    return h;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // The given DC is merely checked for validity; the new one does not depend on it, and null is
    // accepted. Its starting surface is the default bitmap, so a caller normally selects a bitmap
    // of its own before drawing.
    if (hdc && !LookupDC(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = DcKind::Memory;
    InitState(*dc);
    return Register(dc);
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Frees the selected bitmap for use in another DC. The mark is cleared only if it names this
    // DC.
    if (auto bmp = std::dynamic_pointer_cast<BitmapObject>(dc->st.bitmap))
        if (bmp->selectedInto == hdc)
            bmp->selectedInto = nullptr;
    // SaveDC took references of its own for each saved level, so these are released separately
    // from those of the current state.
    for (auto& s : dc->saved)
        ReleaseState(s);
    dc->saved.clear();
    ReleaseState(dc->st);
    // Drops the object pointers even if someone else still holds this DC through a shared pointer,
    // so it cannot use objects it has already released.
    dc->st = DcState{};
    RemoveObject(hdc);
    return TRUE;
}

BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT lppt) {
    auto dc = LookupDC(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->origin;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Selection

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = LookupDC(hdc);
    auto o = LookupObject(h);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& st = dc->st;
    auto swap = [&](std::shared_ptr<GdiObject>& slot, HGDIOBJ& slotHandle) -> HGDIOBJ {
        HGDIOBJ previous = slotHandle;
        // The local copy keeps the previous object alive while its slot is overwritten. Retaining
        // the new object before releasing the old one matters when both are the same, as its count
        // then does not drop in between.
        auto old = slot;
        RetainObject(o);
        slot = o;
        slotHandle = h;
        ReleaseObject(old, previous);
        return previous;
    };
    switch (o->Kind()) {
        case ObjectKind::Pen:
        case ObjectKind::ExtPen: return swap(st.pen, st.penHandle);
        case ObjectKind::Brush: return swap(st.brush, st.brushHandle);
        case ObjectKind::Font: return swap(st.font, st.fontHandle);
        case ObjectKind::Bitmap: {
            // Screen and window DCs have a fixed target, so bitmaps can be selected into memory
            // DCs alone.
            if (dc->kind != DcKind::Memory)
                return nullptr;
            auto bmp = std::static_pointer_cast<BitmapObject>(o);
            // A bitmap may be in one DC at a time, except for stock bitmaps, which may be shared
            // and are not marked. Selecting it again into the same DC is allowed.
            if (bmp->selectedInto && bmp->selectedInto != hdc && !bmp->stock)
                return nullptr;
            // The old bitmap's mark is cleared before the new one is set. In the opposite order,
            // reselecting the same bitmap would leave it unmarked.
            if (auto oldBmp = std::dynamic_pointer_cast<BitmapObject>(st.bitmap))
                if (oldBmp->selectedInto == hdc)
                    oldBmp->selectedInto = nullptr;
            if (!bmp->stock)
                bmp->selectedInto = hdc;
            // Drawing now goes to the new bitmap, whose size may differ, so the clip has to be
            // rebuilt from its bounds.
            dc->surface = bmp->surface;
            dc->InvalidateClip();
            return swap(st.bitmap, st.bitmapHandle);
        }
        case ObjectKind::Region: {
            int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
        }
        default: return nullptr;
    }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return dc->st.penHandle;
        case OBJ_BRUSH: return dc->st.brushHandle;
        case OBJ_FONT: return dc->st.fontHandle;
        case OBJ_PAL: return dc->st.paletteHandle;
        case OBJ_BITMAP: return dc->kind == DcKind::Memory ? dc->st.bitmapHandle : nullptr;
    }
    return nullptr;
}

// Pushes a copy of the current state and retains its objects a second time, so a saved pen
// survives being replaced. The result is the new depth, starting at 1, which RestoreDC accepts as
// a level; 0 means failure.
int WINAPI SaveDC(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->st);
    RetainState(dc->saved.back());
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest state: with three saved, -1 gives level 3 and -3
    // gives level 1. Zero fails the range check below.
    int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > count)
        return FALSE;
    // States above the wanted level are thrown away, and the wanted one is popped too. Restoring
    // level 1 of 3 therefore leaves nothing saved.
    while (static_cast<int>(dc->saved.size()) > level) {
        ReleaseState(dc->saved.back());
        dc->saved.pop_back();
    }
    // Taken before the current state is replaced, because the old bitmap's mark must be cleared
    // afterwards if the restored state holds another bitmap.
    auto oldBitmap = std::dynamic_pointer_cast<BitmapObject>(dc->st.bitmap);
    DcState restored = std::move(dc->saved.back());
    dc->saved.pop_back();
    ReleaseState(dc->st);
    dc->st = std::move(restored);
    if (dc->kind == DcKind::Memory) {
        auto bmp = std::dynamic_pointer_cast<BitmapObject>(dc->st.bitmap);
        if (oldBitmap && oldBitmap != bmp && oldBitmap->selectedInto == hdc)
            oldBitmap->selectedInto = nullptr;
        if (bmp) {
            // The restored bitmap may have been unmarked when another was selected over it, so it
            // is marked again and its surface becomes the drawing target.
            if (!bmp->stock)
                bmp->selectedInto = hdc;
            dc->surface = bmp->surface;
        }
    }
    // The clip, origins and extents may all have changed with the state, so both caches are stale.
    dc->InvalidateClip();
    dc->InvalidateTransform();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Attributes

namespace {
// Shared lookup for the attribute calls: runs f on the DC, or sets ERROR_INVALID_HANDLE and
// returns the given failure value. T is named by the caller because the lambda's own type may
// differ, such as int for a BOOL result.
template <class T, class F>
T WithDC(HDC hdc, T fail, F&& f) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fail;
    }
    return f(*dc);
}
}  // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    // std::exchange stores the new value and returns the old one, which is what these setters must
    // report.
    return WithDC<COLORREF>(
        hdc, CLR_INVALID, [&](DeviceContext& dc) { return std::exchange(dc.st.textColor, color); });
}
COLORREF WINAPI GetTextColor(HDC hdc) {
    return WithDC<COLORREF>(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.st.textColor; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return WithDC<COLORREF>(hdc, CLR_INVALID,
                            [&](DeviceContext& dc) { return std::exchange(dc.st.bkColor, color); });
}
COLORREF WINAPI GetBkColor(HDC hdc) {
    return WithDC<COLORREF>(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.st.bkColor; });
}
int WINAPI SetBkMode(HDC hdc, int mode) {
    // Checked before the handle, so a bad mode returns 0 without setting the last error. Both
    // valid modes are nonzero, which keeps 0 free to mean failure.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return WithDC<int>(hdc, 0,
                       [&](DeviceContext& dc) { return std::exchange(dc.st.bkMode, mode); });
}
int WINAPI GetBkMode(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.bkMode; });
}
int WINAPI SetROP2(HDC hdc, int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return WithDC<int>(hdc, 0, [&](DeviceContext& dc) { return std::exchange(dc.st.rop2, rop2); });
}
int WINAPI GetROP2(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.rop2; });
}
int WINAPI SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return WithDC<int>(hdc, 0,
                       [&](DeviceContext& dc) { return std::exchange(dc.st.polyFillMode, mode); });
}
int WINAPI GetPolyFillMode(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.polyFillMode; });
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return WithDC<int>(hdc, 0,
                       [&](DeviceContext& dc) { return std::exchange(dc.st.stretchMode, mode); });
}
int WINAPI GetStretchBltMode(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.stretchMode; });
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    return WithDC<UINT>(hdc, GDI_ERROR,
                        [&](DeviceContext& dc) { return std::exchange(dc.st.textAlign, align); });
}
UINT WINAPI GetTextAlign(HDC hdc) {
    return WithDC<UINT>(hdc, GDI_ERROR, [](DeviceContext& dc) { return dc.st.textAlign; });
}
int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
    // Zero and small negative values are legitimate spacings, so failure is reported as the lowest
    // 32-bit integer.
    return WithDC<int>(hdc, static_cast<int>(0x80000000),
                       [&](DeviceContext& dc) { return std::exchange(dc.st.charExtra, extra); });
}
int WINAPI GetTextCharacterExtra(HDC hdc) {
    return WithDC<int>(hdc, static_cast<int>(0x80000000),
                       [](DeviceContext& dc) { return dc.st.charExtra; });
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        // The old origin is written out before the new one is stored; lppt may be null if the
        // caller does not need it.
        if (lppt)
            *lppt = dc.st.brushOrg;
        dc.st.brushOrg = POINT{x, y};
        return TRUE;
    });
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.brushOrg;
        return TRUE;
    });
}
int WINAPI SetArcDirection(HDC hdc, int dir) {
    if (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE)
        return 0;
    return WithDC<int>(hdc, 0,
                       [&](DeviceContext& dc) { return std::exchange(dc.st.arcDirection, dir); });
}
int WINAPI GetArcDirection(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.arcDirection; });
}
BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (old)
            *old = dc.st.miterLimit;
        dc.st.miterLimit = limit;
        return TRUE;
    });
}
BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT plimit) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (plimit)
            *plimit = dc.st.miterLimit;
        return TRUE;
    });
}
DWORD WINAPI SetMapperFlags(HDC hdc, DWORD flags) {
    return WithDC<DWORD>(
        hdc, GDI_ERROR, [&](DeviceContext& dc) { return std::exchange(dc.st.mapperFlags, flags); });
}
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
    return WithDC<COLORREF>(hdc, CLR_INVALID, [&](DeviceContext& dc) {
        return std::exchange(dc.st.dcBrushColor, color);
    });
}
COLORREF WINAPI GetDCBrushColor(HDC hdc) {
    return WithDC<COLORREF>(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.st.dcBrushColor; });
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
    return WithDC<COLORREF>(hdc, CLR_INVALID, [&](DeviceContext& dc) {
        return std::exchange(dc.st.dcPenColor, color);
    });
}
COLORREF WINAPI GetDCPenColor(HDC hdc) {
    return WithDC<COLORREF>(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.st.dcPenColor; });
}

namespace {
std::atomic<DWORD> gBatchLimit{20};
}
// Drawing calls write straight to the surface, so there is no queue to empty.
BOOL WINAPI GdiFlush(void) {
    return TRUE;
}
DWORD WINAPI GdiSetBatchLimit(DWORD dw) {
    // Drawing is immediate; the limit is only remembered. 0 restores the default.
    return gBatchLimit.exchange(dw ? dw : 20);
}
DWORD WINAPI GdiGetBatchLimit(void) {
    return gBatchLimit;
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
    (void)iEscape;
    (void)cjIn;
    (void)pvIn;
    (void)pvOut;
    if (!LookupDC(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // No device escape is implemented: 0 both for "not supported" and for an unknown escape.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Device capabilities: every DC answers for the display it is compatible with.

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The answers come from the current screen, whatever surface the DC itself draws on: a memory
    // DC holding a 1-bit bitmap still reports the screen's depth.
    auto screen = ScreenSurface();
    int w = screen->Width(), h = screen->Height(), bpp = screen->BitsPerPixel();
    bool palette = bpp == 8;
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return DT_RASDISPLAY;
        // Size in millimetres at a fixed 96 dots per inch: a width of 1024 pixels gives 1024 *
        // 25.4 / 96 = 270.9, reported as 271.
        case HORZSIZE: return static_cast<int>(std::lround(w * 25.4 / 96));
        case VERTSIZE: return static_cast<int>(std::lround(h * 25.4 / 96));
        case HORZRES:
        case DESKTOPHORZRES: return w;
        case VERTRES:
        case DESKTOPVERTRES: return h;
        case BITSPIXEL: return bpp;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMMARKERS: return 0;
        case NUMFONTS: return 0;
        // Palette displays report the 20 reserved system colours rather than 256, and depths above
        // 8 bits report -1, meaning too many to count.
        case NUMCOLORS: return bpp == 8 ? 20 : bpp == 4 ? 16 : bpp == 1 ? 2 : -1;
        case PDEVICESIZE: return 0;
        case CURVECAPS:
            return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED |
                   CC_WIDESTYLED | CC_INTERIORS | CC_ROUNDRECT;
        case LINECAPS:
            return LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED |
                   LC_INTERIORS;
        case POLYGONALCAPS:
            return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED |
                   PC_WIDESTYLED | PC_INTERIORS;
        case TEXTCAPS: return 0x7E00;
        case CLIPCAPS: return CP_RECTANGLE;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
                   RC_BIGFONT | RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB | RC_OP_DX_OUTPUT |
                   (palette ? RC_PALETTE : 0);
        case ASPECTX: return 36;
        case ASPECTY: return 36;
        // Length of the pixel diagonal for the two aspects of 36: the square root of 36 * 36 + 36
        // * 36 is 50.9, rounded to 51.
        case ASPECTXY: return 51;
        case LOGPIXELSX: return 96;
        case LOGPIXELSY: return 96;
        case SIZEPALETTE: return palette ? 256 : 0;
        case NUMRESERVED: return palette ? 20 : 0;
        case COLORRES: return palette ? 18 : 24;
        case VREFRESH: return 60;
        case BLTALIGNMENT: return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Mapping modes

namespace {

// Sets the extents for the modes in which the application cannot choose them. perInch is the
// number of logical units in an inch; modes not listed, such as MM_TEXT, get one unit per pixel.
void FixedExtents(DcState& st, int mode) {
    int perInch = 0;
    switch (mode) {
        case MM_LOMETRIC: perInch = 254; break;
        case MM_HIMETRIC: perInch = 2540; break;
        case MM_LOENGLISH: perInch = 100; break;
        case MM_HIENGLISH: perInch = 1000; break;
        case MM_TWIPS: perInch = 1440; break;
        default:
            st.windowExt = SIZE{1, 1};
            st.viewportExt = SIZE{1, 1};
            return;
    }
    st.windowExt = SIZE{perInch, perInch};
    // One inch is 96 pixels, and the negative height makes y grow upwards. In MM_TWIPS 1440 units
    // cover 96 pixels, so 15 units make one pixel.
    st.viewportExt = SIZE{96, -96};
}

// Isotropic: shrink the larger viewport scale so both axes use the same one.
void FixIsotropic(DcState& st) {
    if (st.mapMode != MM_ISOTROPIC)
        return;
    auto sign = [](long v) { return v < 0 ? -1L : 1L; };
    long vx = std::abs(static_cast<long>(st.viewportExt.cx)),
         vy = std::abs(static_cast<long>(st.viewportExt.cy));
    long wx = std::abs(static_cast<long>(st.windowExt.cx)),
         wy = std::abs(static_cast<long>(st.windowExt.cy));
    // A zero window extent gives no scale to compare and would be a divisor below.
    if (!wx || !wy)
        return;
    // Compare vx/wx with vy/wy.
    long long lhs = static_cast<long long>(vx) * wy, rhs = static_cast<long long>(vy) * wx;
    // The scales are compared by cross-multiplying in 64 bits, which avoids rounding. With a 100
    // by 100 window and a 200 by 100 viewport, lhs is 20000 and rhs is 10000, so the viewport
    // width becomes (10000 + 50) / 100 = 100. The original sign is kept, so a flipped axis stays
    // flipped.
    if (lhs < rhs)
        st.viewportExt.cy = static_cast<LONG>(sign(st.viewportExt.cy) *
                                              ((static_cast<long long>(vx) * wy + wx / 2) / wx));
    else if (rhs < lhs)
        st.viewportExt.cx = static_cast<LONG>(sign(st.viewportExt.cx) *
                                              ((static_cast<long long>(vy) * wx + wy / 2) / wy));
}

}  // namespace

int WINAPI SetMapMode(HDC hdc, int mode) {
    if (mode < MM_MIN || mode > MM_MAX)
        return 0;
    return WithDC<int>(hdc, 0, [&](DeviceContext& dc) {
        int previous = dc.st.mapMode;
        dc.st.mapMode = mode;
        // The fixed modes overwrite the extents. The other two keep what the previous mode left:
        // going from MM_LOENGLISH to MM_ANISOTROPIC starts with 100 units to 96 pixels. The
        // origins stay as they were.
        if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)
            FixedExtents(dc.st, mode);
        else
            FixIsotropic(dc.st);
        dc.InvalidateTransform();
        return previous;
    });
}

int WINAPI GetMapMode(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.mapMode; });
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.windowOrg;
        dc.st.windowOrg = POINT{x, y};
        dc.InvalidateTransform();
        return TRUE;
    });
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.windowOrg;
        return TRUE;
    });
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.viewportOrg;
        dc.st.viewportOrg = POINT{x, y};
        dc.InvalidateTransform();
        return TRUE;
    });
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.viewportOrg;
        return TRUE;
    });
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.viewportOrg;
        dc.st.viewportOrg.x += x;
        dc.st.viewportOrg.y += y;
        dc.InvalidateTransform();
        return TRUE;
    });
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.st.windowOrg;
        dc.st.windowOrg.x += x;
        dc.st.windowOrg.y += y;
        dc.InvalidateTransform();
        return TRUE;
    });
}
// Changes the window extents in the isotropic and anisotropic modes; elsewhere it reports success
// and changes nothing. The previous extents are written out in both cases, even when a zero extent
// is then refused.
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lpsz)
            *lpsz = dc.st.windowExt;
        if (dc.st.mapMode != MM_ISOTROPIC && dc.st.mapMode != MM_ANISOTROPIC)
            return TRUE;
        if (x == 0 || y == 0)
            return FALSE;
        dc.st.windowExt = SIZE{x, y};
        // In MM_ISOTROPIC this may shrink the stored viewport extents for good. Applications
        // should therefore set the window extents first and the viewport extents second.
        FixIsotropic(dc.st);
        dc.InvalidateTransform();
        return TRUE;
    });
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsz) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lpsz)
            *lpsz = dc.st.windowExt;
        return TRUE;
    });
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lpsz)
            *lpsz = dc.st.viewportExt;
        if (dc.st.mapMode != MM_ISOTROPIC && dc.st.mapMode != MM_ANISOTROPIC)
            return TRUE;
        if (x == 0 || y == 0)
            return FALSE;
        dc.st.viewportExt = SIZE{x, y};
        FixIsotropic(dc.st);
        dc.InvalidateTransform();
        return TRUE;
    });
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsz) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (lpsz)
            *lpsz = dc.st.viewportExt;
        return TRUE;
    });
}
BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    if (!xd || !yd)
        return FALSE;
    SIZE old;
    if (!GetViewportExtEx(hdc, &old))
        return FALSE;
    if (lpsz)
        *lpsz = old;
    // Multiplies before dividing to keep precision, and truncates: 100 * 1 / 3 gives 33. A result
    // truncated to zero is refused by SetViewportExtEx, and in the fixed modes that call succeeds
    // without a change.
    return SetViewportExtEx(hdc, old.cx * xn / xd, old.cy * yn / yd, nullptr);
}
BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    if (!xd || !yd)
        return FALSE;
    SIZE old;
    if (!GetWindowExtEx(hdc, &old))
        return FALSE;
    if (lpsz)
        *lpsz = old;
    return SetWindowExtEx(hdc, old.cx * xn / xd, old.cy * yn / yd, nullptr);
}
// Converts the points in place. The results are relative to the DC origin, not to the surface, and
// a count of zero or less succeeds without touching the array.
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        for (int i = 0; i < c; ++i)
            lppt[i] = dc.LpToDp(lppt[i]);
        return TRUE;
    });
}
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        for (int i = 0; i < c; ++i)
            lppt[i] = dc.DpToLp(lppt[i]);
        return TRUE;
    });
}
int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
    if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)
        return 0;
    return WithDC<int>(hdc, 0, [&](DeviceContext& dc) {
        int previous = dc.st.graphicsMode;
        // Back to the compatible mode only with an identity transform.
        if (iMode == GM_COMPATIBLE) {
            // ToDevice ignores the world transform in the compatible mode, so switching with one
            // still set would silently change the mapping.
            const XFORM& w = dc.st.world;
            if (w.eM11 != 1 || w.eM12 != 0 || w.eM21 != 0 || w.eM22 != 1 || w.eDx != 0 ||
                w.eDy != 0)
                return 0;
        }
        dc.st.graphicsMode = iMode;
        dc.InvalidateTransform();
        return previous;
    });
}
int WINAPI GetGraphicsMode(HDC hdc) {
    return WithDC<int>(hdc, 0, [](DeviceContext& dc) { return dc.st.graphicsMode; });
}
BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    if (!lpxf)
        return FALSE;
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (dc.st.graphicsMode != GM_ADVANCED)
            return FALSE;
        // A world transform with no inverse is refused, because DPtoLP could not undo it.
        if (lpxf->eM11 * lpxf->eM22 - lpxf->eM12 * lpxf->eM21 == 0)
            return FALSE;
        dc.st.world = *lpxf;
        dc.InvalidateTransform();
        return TRUE;
    });
}
BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
    if (!lpxf)
        return FALSE;
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        *lpxf = dc.st.world;
        return TRUE;
    });
}
BOOL WINAPI CombineTransform(LPXFORM out, const XFORM* a, const XFORM* b) {
    if (!out || !a || !b)
        return FALSE;
    // Computed in a local so that out may be the same structure as a or b. The result applies a
    // first and b second, the same order as Matrix::Then.
    XFORM r;
    r.eM11 = a->eM11 * b->eM11 + a->eM12 * b->eM21;
    r.eM12 = a->eM11 * b->eM12 + a->eM12 * b->eM22;
    r.eM21 = a->eM21 * b->eM11 + a->eM22 * b->eM21;
    r.eM22 = a->eM21 * b->eM12 + a->eM22 * b->eM22;
    r.eDx = a->eDx * b->eM11 + a->eDy * b->eM21 + b->eDx;
    r.eDy = a->eDx * b->eM12 + a->eDy * b->eM22 + b->eDy;
    *out = r;
    return TRUE;
}
BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) {
        if (dc.st.graphicsMode != GM_ADVANCED)
            return FALSE;
        XFORM r;
        switch (mode) {
            case MWT_IDENTITY: r = XFORM{1, 0, 0, 1, 0, 0}; break;
            case MWT_LEFTMULTIPLY:
                if (!lpxf)
                    return FALSE;
                // Left multiplication applies the new transform before the existing one, right
                // multiplication after it. With a world that scales by 2 and a new shift of 10,
                // the point 5 goes to (5 + 10) * 2 = 30 on the left and to 5 * 2 + 10 = 20 on the
                // right.
                CombineTransform(&r, lpxf, &dc.st.world);
                break;
            case MWT_RIGHTMULTIPLY:
                if (!lpxf)
                    return FALSE;
                CombineTransform(&r, &dc.st.world, lpxf);
                break;
            default: return FALSE;
        }
        dc.st.world = r;
        dc.InvalidateTransform();
        return TRUE;
    });
}

// ---------------------------------------------------------------------------------------------
// Clipping

namespace {

// The clip to start from when none is set: the whole of the DC's surface, in device coordinates.
Region WholeDevice(DeviceContext& dc) {
    auto s = dc.CurrentSurface();
    if (!s)
        return Region();
    // Clip adds the origin back later, so it is subtracted here. With the origin at (50, 30) on a
    // 1024 by 768 surface this gives (-50, -30, 974, 738).
    return Region(
        RECT{-dc.origin.x, -dc.origin.y, s->Width() - dc.origin.x, s->Height() - dc.origin.y});
}

// Stores the application's clip and returns the type of the effective one. A rectangular clip on a
// partly covered window can therefore report COMPLEXREGION, or NULLREGION if nothing of it is
// visible.
int SetClip(DeviceContext& dc, bool has, Region clip) {
    dc.st.hasClip = has;
    dc.st.clip = std::move(clip);
    dc.InvalidateClip();
    return RegionType(dc.Clip());
}

}  // namespace

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // A null region with RGN_COPY removes the application's clip, leaving just the visible area;
    // the combining modes need a region and fail.
    if (!hrgn) {
        if (mode != RGN_COPY)
            return ERROR;
        return SetClip(*dc, false, Region());
    }
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!rgn)
        return ERROR;
    // With no clip set, the combining modes start from the whole surface, so RGN_DIFF on a fresh
    // DC cuts a hole in it. The region is taken in device coordinates and does not go through the
    // mapping mode.
    Region current = dc->st.hasClip ? dc->st.clip : WholeDevice(*dc);
    switch (mode) {
        case RGN_COPY: return SetClip(*dc, true, rgn->region);
        case RGN_AND: return SetClip(*dc, true, current.Intersect(rgn->region));
        case RGN_OR: return SetClip(*dc, true, current.Union(rgn->region));
        case RGN_XOR: return SetClip(*dc, true, current.Xor(rgn->region));
        case RGN_DIFF: return SetClip(*dc, true, current.Subtract(rgn->region));
    }
    return ERROR;
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // Unlike a region handle, the rectangle is in logical coordinates and must be mapped first.
    Region r(dc->LpToDpRect(RECT{left, top, right, bottom}));
    Region current = dc->st.hasClip ? dc->st.clip : WholeDevice(*dc);
    return SetClip(*dc, true, current.Intersect(r));
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    Region r(dc->LpToDpRect(RECT{left, top, right, bottom}));
    Region current = dc->st.hasClip ? dc->st.clip : WholeDevice(*dc);
    return SetClip(*dc, true, current.Subtract(r));
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    if (dc->st.hasClip) {
        const Matrix& m = dc->ToDevice();
        // An offset is a distance, so it is scaled but the origins are left out. In MM_LOENGLISH
        // an offset of (100, 100) moves the clip by (96, -96).
        dc->st.clip.Offset(static_cast<int>(std::lround(x * m.a)),
                           static_cast<int>(std::lround(y * m.d)));
        dc->InvalidateClip();
    }
    return RegionType(dc->Clip());
}

// Returns the bounds of the effective clip in logical coordinates: the surface rectangle loses the
// DC origin and then goes through the inverse mapping. The corners are sorted afterwards, since an
// upward y axis swaps top and bottom.
int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    auto dc = LookupDC(hdc);
    if (!dc || !lprect)
        return ERROR;
    const Region& clip = dc->Clip();
    if (clip.IsEmpty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    RECT b = clip.Bounds();
    POINT a = dc->DpToLp(POINT{b.left - dc->origin.x, b.top - dc->origin.y});
    POINT c = dc->DpToLp(POINT{b.right - dc->origin.x, b.bottom - dc->origin.y});
    *lprect = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    return RegionType(clip);
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
    auto dc = LookupDC(hdc);
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!dc || !rgn)
        return -1;
    // Returns 0 when no application clip is set and leaves the caller's region as it was; 1 means
    // a clip was stored in it, and -1 means a bad handle.
    if (!dc->st.hasClip)
        return 0;
    rgn->region = dc->st.clip;
    return 1;
}

int WINAPI GetRandomRgn(HDC hdc, HRGN hrgn, INT i) {
    auto dc = LookupDC(hdc);
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!dc || !rgn)
        return -1;
    if (i == SYSRGN) {
        // The visible region in screen (surface) coordinates.
        auto s = dc->CurrentSurface();
        Region bounds(RECT{0, 0, s ? s->Width() : 0, s ? s->Height() : 0});
        // The system region leaves out the application's clip, and without a surface it is empty.
        rgn->region = dc->wholeSurface ? bounds : dc->visible.Intersect(bounds);
        return 1;
    }
    // Both codes are answered from the single application clip the DC keeps, in device
    // coordinates, unlike the system region above.
    if (i == CLIPRGN || i == APIRGN) {
        if (!dc->st.hasClip)
            return 0;
        rgn->region = dc->st.clip;
        return 1;
    }
    return 0;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return -1;
    POINT p = dc->LpToDp(POINT{x, y});
    return dc->Clip().Contains(p.x + dc->origin.x, p.y + dc->origin.y) ? TRUE : FALSE;
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
    auto dc = LookupDC(hdc);
    if (!dc || !lprect)
        return FALSE;
    // The mapped rectangle has its corners in order even if an axis is flipped; adding the DC
    // origin then brings it into the clip's surface coordinates.
    RECT r = dc->LpToDpRect(*lprect);
    r.left += dc->origin.x;
    r.right += dc->origin.x;
    r.top += dc->origin.y;
    r.bottom += dc->origin.y;
    return dc->Clip().Intersects(r) ? TRUE : FALSE;
}
