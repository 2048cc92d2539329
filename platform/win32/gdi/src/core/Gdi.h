// What the drawing core's sources share: the object kinds, the device context and its state, and
// the painting primitives (clipped spans, colours, brushes, raster operations).
#pragma once
#include <plat/gdi/Objects.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "wingdi.h"

namespace plat::gdi {

// ---------------------------------------------------------------------------------------------
// Objects

class PenObject : public GdiObject {
public:
    explicit PenObject(ObjectKind kind = ObjectKind::Pen) : GdiObject(kind) {}
    DWORD style = PS_SOLID;  // with type, cap and join bits
    int width = 0;
    COLORREF color = 0;
    UINT brushStyle = BS_SOLID;
    ULONG_PTR hatch = 0;
    std::vector<DWORD> userStyle;
    int Style() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

class BrushObject : public GdiObject {
public:
    BrushObject() : GdiObject(ObjectKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<Surface> pattern;  // a private copy of the pattern's pixels
    bool monoUsesDcColors = false;     // a monochrome bitmap pattern: 0 text colour, 1 background
    std::vector<WORD> palIndices;      // a DIB_PAL_COLORS pattern's table, into the DC's palette
    HBITMAP patternBitmap = nullptr;   // what GetObject reports for BS_PATTERN
    bool dcBrush = false;              // DC_BRUSH: the DC's brush colour
};

class RegionObject : public GdiObject {
public:
    RegionObject() : GdiObject(ObjectKind::Region) {}
    Region region;
};

class PaletteObject : public GdiObject {
public:
    PaletteObject() : GdiObject(ObjectKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    // System palette index of every entry after RealizePalette on a palette device.
    std::vector<uint8_t> map;
    uint64_t realizedGeneration = 0;  // the system palette generation the map belongs to
    bool isDefault = false;
};

class IconObject : public GdiObject {
public:
    IconObject() : GdiObject(ObjectKind::Icon) {}
    bool icon = true;
    POINT hotspot{0, 0};
    int width = 0, height = 0;
    std::shared_ptr<Surface> mask;   // 1 bit; twice the height (AND over XOR) without colour
    std::shared_ptr<Surface> color;  // null for a monochrome icon
    bool shared = false;             // LoadIcon's and the system's: DestroyIcon leaves them
};

class MetaFileObject : public GdiObject {
public:
    MetaFileObject() : GdiObject(ObjectKind::MetaFile) {}
    std::vector<uint8_t> bytes;
};

// ---------------------------------------------------------------------------------------------
// Device contexts

enum class DcKind { Memory, Surface, Screen, Info };

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
    void Apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
    Matrix Then(const Matrix& next) const;  // this first, then next
    bool Invert(Matrix& out) const;
    bool IsIdentityScale() const { return a == 1 && b == 0 && c == 0 && d == 1; }
};

struct PointF {
    double x, y;
};

struct Path {
    bool open = false;           // between BeginPath and EndPath
    bool complete = false;       // closed by EndPath, ready for FillPath and the rest
    std::vector<PointF> points;  // device coordinates
    std::vector<BYTE> types;     // PT_MOVETO, PT_LINETO (curves are flattened), PT_CLOSEFIGURE bits
};

struct DcState {
    std::shared_ptr<GdiObject> pen, brush, font, palette, bitmap;
    HGDIOBJ penHandle = nullptr, brushHandle = nullptr, fontHandle = nullptr,
            paletteHandle = nullptr, bitmapHandle = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    int charExtra = 0;
    POINT brushOrg{0, 0};
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0}, viewportOrg{0, 0};
    SIZE windowExt{1, 1}, viewportExt{1, 1};
    POINT currentPos{0, 0};
    int arcDirection = AD_COUNTERCLOCKWISE;
    int graphicsMode = GM_COMPATIBLE;
    XFORM world{1, 0, 0, 1, 0, 0};
    float miterLimit = 10.0f;
    DWORD mapperFlags = 0;
    COLORREF dcBrushColor = 0xFFFFFF, dcPenColor = 0;
    bool hasClip = false;
    Region clip;  // device coordinates
    bool paletteBackground = false;
    Path path;
};

class DeviceContext : public GdiObject {
public:
    DeviceContext() : GdiObject(ObjectKind::DC) {}
    DcKind kind = DcKind::Memory;
    HDC handle = nullptr;
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0};        // surface pixel of device (0, 0)
    bool wholeSurface = true;  // memory and screen DCs see every pixel
    Region visible;            // surface pixels, when not wholeSurface
    HWND window = nullptr;
    DcState st;
    std::vector<DcState> saved;

    // The surface to draw on now (the screen DC follows the current screen).
    std::shared_ptr<Surface> CurrentSurface();
    // Visible region, clip region and surface bounds, in surface pixels.
    const Region& Clip();
    void InvalidateClip() { clipValid_ = false; }
    // Logical to device under the mapping mode and, in the advanced mode, the world transform.
    const Matrix& ToDevice();
    const Matrix& ToLogical();
    void InvalidateTransform() { xformValid_ = false; }
    POINT LpToDp(POINT p);
    PointF LpToDpF(double x, double y);
    POINT DpToLp(POINT p);
    // Normalized device rectangle of a logical rectangle.
    RECT LpToDpRect(const RECT& r);

private:
    Region clip_;
    bool clipValid_ = false;
    std::shared_ptr<Surface> clipSurface_;
    Matrix toDevice_, toLogical_;
    bool xformValid_ = false;
};

std::shared_ptr<DeviceContext> LookupDC(HDC dc);
// Selection counting keeps deleted-while-selected objects alive until they are deselected.
void RetainState(DcState& st);
void RetainObject(const std::shared_ptr<GdiObject>& object);
void ReleaseState(DcState& st);
void ReleaseObject(const std::shared_ptr<GdiObject>& object, HGDIOBJ handle);
HGDIOBJ StockObject(int index);
std::shared_ptr<GdiObject> StockObjectPtr(int index);
std::shared_ptr<BitmapObject> DefaultBitmap();
HGDIOBJ HandleOf(const GdiObject* object);
HBRUSH SysColorBrush(int index);  // the window layer's system colour brushes

// ---------------------------------------------------------------------------------------------
// Colours

inline int Luma(COLORREF c) {
    return (c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11;
}
COLORREF PaletteEntryColor(const PaletteObject& pal, int index);
int NearestPaletteEntry(const PaletteObject& pal, COLORREF rgb);
// The raw pixel value a colour becomes on the DC's surface (palette-relative forms resolved
// through the DC's palette; on a palette device, through its realization).
uint32_t RawColor(DeviceContext& dc, Surface& s, COLORREF color);
// The colour the DC's device shows for a colour (GetNearestColor).
COLORREF ShownColor(DeviceContext& dc, Surface& s, COLORREF color);
// System palette (the 8-bit screen's colour table is its copy).
struct SystemPaletteInfo {
    std::array<PALETTEENTRY, 256> entries;
    std::array<bool, 256> isStatic;
};
SystemPaletteInfo SystemPalette();
uint64_t SystemPaletteGeneration();
int NearestStaticIndex(COLORREF rgb);

// ---------------------------------------------------------------------------------------------
// Raster operations

inline uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
    int t = rop2 - 1;
    uint32_t r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    return r;
}

inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
        case 0x00: return 0;
        case 0xFF: return ~0u;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x55: return ~d;
        case 0x33: return ~s;
        case 0x5A: return p ^ d;
        case 0x66: return s ^ d;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x44: return s & ~d;
        case 0x11: return ~(s | d);
        case 0xC0: return p & s;
        case 0xBB: return ~s | d;
        case 0xFB: return p | ~s | d;
        case 0xB8: return ((d ^ p) & s) ^ p;
        case 0xE2: return ((p ^ d) & s) ^ d;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

inline bool RopUsesSource(uint8_t code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
inline bool RopUsesPattern(uint8_t code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
inline bool RopUsesDest(uint8_t code) {
    return ((code >> 1) & 0x55) != (code & 0x55);
}
inline uint32_t PixelMask(int bpp) {
    return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
}

// ---------------------------------------------------------------------------------------------
// Painting

// A brush made ready for one surface and DC: raw values per pattern pixel, in device coordinates.
struct RealBrush {
    bool null = true;
    bool solid = false;
    uint32_t solidRaw = 0;
    int w = 0, h = 0;
    POINT org{0, 0};  // device point where pattern pixel (0, 0) lies
    std::vector<uint32_t> raw;
    std::vector<uint8_t> skip;  // hatch background in TRANSPARENT mode
    bool hasSkip = false;
    // Pattern value at a device point; false where nothing is drawn.
    bool At(int x, int y, uint32_t& value) const {
        if (solid) {
            value = solidRaw;
            return true;
        }
        int px = (x - org.x) % w, py = (y - org.y) % h;
        if (px < 0)
            px += w;
        if (py < 0)
            py += h;
        size_t i = static_cast<size_t>(py) * w + px;
        if (hasSkip && skip[i])
            return false;
        value = raw[i];
        return true;
    }
};
RealBrush RealizeBrush(DeviceContext& dc, Surface& s, const std::shared_ptr<GdiObject>& brush);

// One drawing operation on a DC: the surface locked, the clip in surface pixels, and the change
// count bumped at the end.
class Painter {
public:
    explicit Painter(DeviceContext& dc);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    bool Ok() const { return surface_ != nullptr; }
    Surface& S() { return *surface_; }
    DeviceContext& Dc() { return dc_; }
    const Region& ClipRegion() const { return *clip_; }
    POINT Origin() const { return dc_.origin; }
    // Bounds of the clip in device coordinates (empty when nothing can be drawn).
    RECT DeviceBounds() const {
        RECT b = clip_->Bounds();
        return RECT{b.left - dc_.origin.x, b.top - dc_.origin.y, b.right - dc_.origin.x,
                    b.bottom - dc_.origin.y};
    }

    // Device coordinates. A span covers x0 <= x < x1.
    void FillSpan(int y, int x0, int x1, const RealBrush& brush, int rop2);
    void FillRect(const RECT& deviceRect, const RealBrush& brush, int rop2);
    void PlotPixel(int x, int y, uint32_t raw, int rop2);
    bool Visible(int x, int y) const;
    // Calls f(y, x0, x1) in surface pixels for each visible part of a device span.
    template <class F>
    void ForClipped(int y, int x0, int x1, F&& f) const {
        int sy = y + dc_.origin.y;
        int sx0 = x0 + dc_.origin.x, sx1 = x1 + dc_.origin.x;
        const auto& rects = clip_->Rects();
        auto it = std::lower_bound(rects.begin(), rects.end(), sy,
                                   [](const RECT& r, int v) { return r.bottom <= v; });
        for (; it != rects.end() && it->top <= sy; ++it) {
            int a = std::max<int>(sx0, it->left), b = std::min<int>(sx1, it->right);
            if (a < b)
                f(sy, a, b);
        }
    }

private:
    DeviceContext& dc_;
    std::shared_ptr<Surface> surface_;
    std::unique_lock<std::recursive_mutex> lock_;
    const Region* clip_ = nullptr;
};

// Fills a row of raw pixels fast (solid copy).
void FillRaw(Surface& s, int y, int x0, int x1, uint32_t raw);

// Polygon scan conversion into spans (device coordinates, pixel (x, y) is inside when the point
// (x, y) is, left and top edges inclusive).
using SpanSink = std::function<void(int y, int x0, int x1)>;
void ScanPolygons(const std::vector<std::vector<PointF>>& polys, bool winding, const SpanSink& sink,
                  int rowFrom = INT32_MIN, int rowTo = INT32_MAX);

// Shapes and paths, shared with metafile playback.
void AddPathPoint(DeviceContext& dc, PointF p, BYTE type);
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>& out);

// Bitmaps
std::shared_ptr<BitmapObject> LookupBitmap(HGDIOBJ h);
// A surface over a packed or separate DIB (header, colours, bits); pal resolves DIB_PAL_COLORS.
struct DibFormat {
    int width = 0, height = 0;  // height is positive; topDown tells the order
    bool topDown = false;
    int bpp = 0;
    DWORD compression = BI_RGB;
    uint32_t masks[3] = {0, 0, 0};
    size_t headerSize = 0;  // bytes of the header with its masks
    size_t colorCount = 0;  // entries of the colour table
    size_t colorBytes = 0;  // bytes of the colour table
    bool core = false;
    size_t stride = 0;
    size_t imageSize = 0;
};
// Reads a header; available bounds every read (SIZE_MAX when the caller vouches for the memory).
bool ParseDibHeader(const void* info, size_t available, UINT usage, DibFormat& format);
std::vector<PaletteEntry> DibColors(const void* info, const DibFormat& format, UINT usage,
                                    DeviceContext* dc);
// A surface over the caller's DIB rows (not copied).
std::shared_ptr<Surface> DibSurface(const DibFormat& format, const void* bits,
                                    const std::vector<PaletteEntry>& colors, int rows);
// A packed DIB (header, colours, bits) of known size into a surface of its own; RLE is expanded.
std::shared_ptr<Surface> DecodePackedDib(const uint8_t* data, size_t size,
                                         DibFormat* format = nullptr);
// Copies between surfaces with colour conversion and a raster operation; used by the blits.
struct BlitSource {
    Surface* surface = nullptr;
    bool monoUsesDcColors = false;  // a monochrome bitmap that is not a DIB
    COLORREF bkColor = 0xFFFFFF;    // the source DC's background (colour to monochrome)
    bool hasBk = false;             // a DC source: colour to monochrome compares with bkColor
};
bool BlitToDc(DeviceContext& dst, const RECT& dstDevice, const BlitSource& src, const RECT& srcRect,
              DWORD rop, const Surface* mask = nullptr, POINT maskOrg = {0, 0});

// A bitmap object of a surface's pixels: a DIB section of the same format, a monochrome bitmap, or
// a bitmap of the screen's format; scaled (nearest) when the size differs.
HBITMAP BitmapFromSurface(const Surface& src, int width, int height, bool dibSection,
                          bool monochrome);
std::shared_ptr<Surface> CopySurface(const Surface& src);

// Metafile playback state of the EnumEnhMetaFile call in progress on this thread.
struct PlaybackState;

}  // namespace plat::gdi
