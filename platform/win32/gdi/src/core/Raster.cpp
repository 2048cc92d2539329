// Brushes made ready for a surface, the blits with their raster operations and colour conversion
// between depths, pixels, and the rectangle and region fills.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Gdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// Turns brushes and source pixels into raw values of a destination surface and writes them inside
// the DC's clip. RealizeBrush yields one solid value or a tile of values, Converter translates
// source pixels, and BlitToDc combines both with the destination under a raster operation code.
// The blit functions exported to callers map logical rectangles to device units and end in
// BlitToDc, which adds the DC origin to reach surface pixels. Rectangle, region and flood fills
// bypass it and hand a realized brush to a Painter, whose Ok() has to be checked before its
// surface is used.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
        case HS_HORIZONTAL: return y == 3;
        case HS_VERTICAL: return x == 3;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x + y == 7;
        case HS_CROSS: return x == 3 || y == 3;
        case HS_DIAGCROSS: return x == y || x + y == 7;
    }
    return false;
}

}  // namespace

// Resolves every colour of the brush to the raw format of s, so painting needs no further
// conversion. The result fits only this surface and the DC state of the moment (text, background
// and brush colours, palette, origin) and has to be made again when either changes. A missing
// object, a non-brush and BS_NULL give a brush still marked null.
RealBrush RealizeBrush(DeviceContext& dc, Surface& s, const std::shared_ptr<GdiObject>& object) {
    RealBrush rb;
    auto b = std::dynamic_pointer_cast<BrushObject>(object);
    if (!b || b->style == BS_NULL)
        return rb;
    rb.null = false;
    rb.org = dc.st.brushOrg;
    switch (b->style) {
        case BS_SOLID:
            rb.solid = true;
            rb.solidRaw = RawColor(dc, s, b->dcBrush ? dc.st.dcBrushColor : b->color);
            return rb;
        case BS_HATCHED: {
            rb.w = rb.h = 8;
            uint32_t fg = RawColor(dc, s, b->color), bg = RawColor(dc, s, dc.st.bkColor);
            rb.raw.resize(64);
            rb.skip.resize(64);
            // The background colour is stored in the gaps in either mode; hasSkip decides whether
            // they are left out, so an opaque hatch paints its gaps with bkColor.
            rb.hasSkip = dc.st.bkMode == TRANSPARENT;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    bool on = HatchBit(b->hatch, x, y);
                    rb.raw[y * 8 + x] = on ? fg : bg;
                    rb.skip[y * 8 + x] = !on;
                }
            return rb;
        }
        default: break;
    }
    // The remaining styles need a pattern surface. Without a usable one the brush goes back to
    // null, undoing the false set above, and callers treat it like BS_NULL.
    if (!b->pattern || b->pattern->Width() <= 0 || b->pattern->Height() <= 0) {
        rb.null = true;
        return rb;
    }
    const Surface& p = *b->pattern;
    rb.w = p.Width();
    rb.h = p.Height();
    rb.raw.resize(static_cast<size_t>(rb.w) * rb.h);
    // Raw values may be taken over unchanged only if they mean the same colour on both surfaces.
    // Patterns that depend on the DC's colours or palette are excluded, since their stored values
    // are not final colours.
    bool same = p.SameFormat(s) && p.paletteDevice == s.paletteDevice && !b->monoUsesDcColors &&
                b->palIndices.empty();
    std::vector<uint32_t> table;
    // An indexed pattern has few possible values, so each index is converted once here and the
    // pixel loop merely looks it up. A 4-bit pattern needs 16 conversions whatever its size.
    if (p.IsIndexed()) {
        size_t n = size_t{1} << p.BitsPerPixel();
        table.resize(n);
        auto pal = std::dynamic_pointer_cast<PaletteObject>(dc.st.palette);
        for (size_t i = 0; i < n; ++i) {
            COLORREF c;
            // Bit 0 takes the text colour and bit 1 the background colour of the DC being painted.
            if (b->monoUsesDcColors)
                c = i == 0 ? dc.st.textColor : dc.st.bkColor;
            else if (!b->palIndices.empty())
                c = (i < b->palIndices.size() && pal) ? PaletteEntryColor(*pal, b->palIndices[i])
                                                      : 0;
            else
                c = p.Unpack(static_cast<uint32_t>(i));
            table[i] = RawColor(dc, s, c);
        }
    }
    for (int y = 0; y < rb.h; ++y)
        for (int x = 0; x < rb.w; ++x) {
            uint32_t raw = p.GetRaw(x, y);
            uint32_t v;
            if (same)
                v = raw;
            else if (!table.empty())
                v = table[raw < table.size() ? raw : 0];
            else
                v = RawColor(dc, s, p.Unpack(raw));
            rb.raw[static_cast<size_t>(y) * rb.w + x] = v;
        }
    return rb;
}

std::shared_ptr<BitmapObject> LookupBitmap(HGDIOBJ h) {
    return LookupObjectAs<BitmapObject>(h);
}

// ---------------------------------------------------------------------------------------------
// Colour conversion between surfaces

namespace {

class Converter {
public:
    Converter(DeviceContext& dst, Surface& d, const BlitSource& src)
        : dst_(dst), d_(d), src_(*src.surface) {
        const Surface& s = src_;
        // Between two one-bit surfaces the bits are copied as they are, whatever their colours.
        // This has to come before the background comparison below, which would otherwise handle a
        // one-bit destination.
        if (s.BitsPerPixel() == 1 && d.BitsPerPixel() == 1) {
            identity_ = true;
            return;
        }
        if (s.SameFormat(d) && s.paletteDevice == d.paletteDevice) {
            identity_ = true;
            return;
        }
        // 8-8-8 pixels into 8-8-8 pixels: unpacking and packing again keeps the low three bytes.
        auto rgb = [](const Surface& x) {
            // A 32-bit surface qualifies only with the usual mask layout, while a 24-bit one is
            // accepted without looking at its masks. Palette devices are excluded because their
            // colours must go through the palette.
            return (x.BitsPerPixel() == 24 || x.BitsPerPixel() == 32) && !x.paletteDevice &&
                   (x.BitsPerPixel() == 24 ||
                    (x.redMask == 0xFF0000 && x.greenMask == 0xFF00 && x.blueMask == 0xFF));
        };
        if (rgb(s) && rgb(d)) {
            rgbDirect_ = true;
            return;
        }
        bool toMono = d.BitsPerPixel() == 1;
        uint32_t srcBk = s.Pack(src.bkColor & 0xFFFFFF);
        // Going to one bit, a pixel equal to the source DC's background becomes 1 and any other
        // becomes 0. The background is reduced to a raw source value first, so raw values can be
        // compared directly.
        if (toMono && src.hasBk) {
            monoCompare_ = true;
            srcBkRaw_ = s.paletteDevice
                            ? static_cast<uint32_t>(NearestStaticIndex(src.bkColor & 0xFFFFFF))
                            : srcBk;
        }
        if (s.IsIndexed()) {
            size_t n = size_t{1} << s.BitsPerPixel();
            table_.resize(n);
            for (size_t i = 0; i < n; ++i) {
                if (monoCompare_) {
                    // With srcBkRaw_ at 5, entry 5 becomes 1 and the rest become 0.
                    table_[i] = i == srcBkRaw_ ? 1 : 0;
                    continue;
                }
                COLORREF c;
                // The two colours come from the destination DC, not from the source: bit 0 becomes
                // its text colour and bit 1 its background colour.
                if (s.BitsPerPixel() == 1 && src.monoUsesDcColors)
                    c = i == 0 ? dst.st.textColor : dst.st.bkColor;
                else
                    c = s.Unpack(static_cast<uint32_t>(i));
                table_[i] = RawColor(dst, d, c);
            }
            // The table now holds the result of the comparison, so the direct comparison is
            // switched off.
            monoCompare_ = false;
        }
    }
    bool Identity() const { return identity_; }
    uint32_t operator()(uint32_t raw) {
        if (identity_)
            return raw;
        // Drops the unused top byte of a 32-bit pixel, so 0xFF102030 becomes 0x102030.
        if (rgbDirect_)
            return raw & 0xFFFFFF;
        if (!table_.empty())
            return table_[raw < table_.size() ? raw : 0];
        if (monoCompare_)
            return raw == srcBkRaw_ ? 1 : 0;
        COLORREF c = src_.Unpack(raw);
        // Direct-colour destinations just pack the colour. Indexed and palette destinations go
        // through RawColor, whose answers are remembered by colour, as neighbouring pixels often
        // repeat.
        if (!d_.IsIndexed() && !d_.paletteDevice)
            return d_.Pack(c);
        auto it = cache_.find(c);
        if (it != cache_.end())
            return it->second;
        uint32_t v = RawColor(dst_, d_, c);
        // The limit bounds memory for sources with very many colours. Past it, new colours are
        // still converted, only no longer remembered.
        if (cache_.size() < 65536)
            cache_.emplace(c, v);
        return v;
    }

private:
    DeviceContext& dst_;
    Surface& d_;
    const Surface& src_;
    bool identity_ = false;
    bool rgbDirect_ = false;
    bool monoCompare_ = false;
    uint32_t srcBkRaw_ = 0;
    std::vector<uint32_t> table_;
    std::unordered_map<COLORREF, uint32_t> cache_;
};

// Source coordinate of destination offset i for a stretch of n destination pixels from m source
// pixels (nearest, pixel centres).
inline int MapCoord(int i, int n, int m) {
    return static_cast<int>((static_cast<int64_t>(2 * i + 1) * m) / (2 * static_cast<int64_t>(n)));
}

}  // namespace

// dr is in device units relative to the DC origin, while srcRectIn is already in pixels of the
// source surface. maskOrg is the mask pixel that falls on the top left of the destination. An
// empty destination counts as success, but a needed source that is missing or empty is a failure.
bool BlitToDc(DeviceContext& dst, const RECT& dr, const BlitSource& src, const RECT& srcRectIn,
              DWORD rop, const Surface* mask, POINT maskOrg) {
    // Rectangles may be given reversed to mirror.
    RECT d = dr;
    RECT sr = srcRectIn;
    bool flipX = false, flipY = false;
    if (d.right < d.left) {
        std::swap(d.left, d.right);
        // Toggling rather than setting makes two reversals cancel: if both rectangles run right to
        // left, the picture is not mirrored.
        flipX = !flipX;
    }
    if (d.bottom < d.top) {
        std::swap(d.top, d.bottom);
        flipY = !flipY;
    }
    if (sr.right < sr.left) {
        std::swap(sr.left, sr.right);
        flipX = !flipX;
    }
    if (sr.bottom < sr.top) {
        std::swap(sr.top, sr.bottom);
        flipY = !flipY;
    }
    int dw = d.right - d.left, dh = d.bottom - d.top;
    int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    if (dw <= 0 || dh <= 0)
        return true;
    // The operation for set mask bits sits in bits 16 to 23, the one for clear bits in bits 24 to
    // 31. For 0xAACC0020 that is 0xCC (copy the source) and 0xAA (keep the destination). Without a
    // mask the upper code is replaced, so stray high bits have no effect.
    uint8_t fore = static_cast<uint8_t>((rop >> 16) & 0xFF);
    uint8_t back = static_cast<uint8_t>((rop >> 24) & 0xFF);
    if (!mask)
        back = fore;
    bool useSource = RopUsesSource(fore) || RopUsesSource(back);
    bool usePattern = RopUsesPattern(fore) || RopUsesPattern(back);
    // A source is demanded only if one of the codes reads it, which lets pattern fills pass an
    // empty BlitSource and an empty rectangle.
    if (useSource && (!src.surface || sw <= 0 || sh <= 0))
        return false;

    Painter painter(dst);
    if (!painter.Ok())
        return false;
    Surface& ds = painter.S();
    RealBrush brush;
    if (usePattern) {
        brush = RealizeBrush(dst, ds, dst.st.brush);
        if (brush.null) {
            // A null brush paints as black pattern bits.
            brush.null = false;
            brush.solid = true;
            brush.solidRaw = 0;
        }
    }
    uint32_t pmask = PixelMask(ds.BitsPerPixel());

    // Declared at function level so that the lock lasts through the row loop. A blit within one
    // surface takes no separate source lock here.
    std::unique_lock<std::recursive_mutex> srcLock;
    Surface* ss = useSource ? src.surface : nullptr;
    if (ss && ss != &ds)
        srcLock = std::unique_lock(ss->Lock());
    bool stretched = useSource && (sw != dw || sh != dh);
    std::optional<Converter> conv;
    if (ss)
        conv.emplace(dst, ds, src);

    // Patterns without a source: rectangle fills.
    if (!useSource && !mask) {
        // Pattern copy, all zeros and all ones each store a value that does not depend on the
        // destination, so one FillRect does the work. Other source-free codes, such as 0x5A, mix
        // in the destination and go through the pixel loop.
        if (fore == 0xF0 || fore == 0x00 || fore == 0xFF) {
            RealBrush fill = brush;
            if (fore != 0xF0) {
                fill = RealBrush{};
                fill.null = false;
                fill.solid = true;
                fill.solidRaw = fore == 0 ? 0 : pmask;
            }
            painter.FillRect(d, fill, R2_COPYPEN);
            return true;
        }
    }

    bool sameSurface = ss == &ds;
    // The test of ss must come first, since conv is empty without a source. Below 8 bits a pixel
    // is no whole number of bytes (4 / 8 gives 0), so such surfaces cannot be copied bytewise even
    // when no conversion is needed.
    bool fastCopy = ss && !stretched && !mask && fore == 0xCC && conv->Identity() &&
                    ds.BitsPerPixel() >= 8 && !flipX && !flipY;
    int bytesPP = ds.BitsPerPixel() / 8;
    // Overlapping copies within one surface go bottom-up when the destination lies lower.
    bool reverseRows = sameSurface && (d.top + dst.origin.y) > sr.top;
    std::vector<uint32_t> row;
    std::vector<bool> present;
    // The source column of each destination column (-1 outside the source), found once.
    std::vector<int> sourceColumn;
    if (useSource && (stretched || flipX)) {
        sourceColumn.resize(static_cast<size_t>(dw));
        for (int di = 0; di < dw; ++di) {
            int si = stretched ? MapCoord(di, dw, sw) : di;
            // Mirroring follows the scaling, so it counts source pixels: with sw 4, the first
            // destination column reads source column 3.
            if (flipX)
                si = sw - 1 - si;
            const int sx = sr.left + si;
            sourceColumn[static_cast<size_t>(di)] = sx < 0 || sx >= ss->Width() ? -1 : sx;
        }
    }
    // A plain copy reads neither the destination nor a pattern: the pixels are written as they come.
    const bool plainCopy = useSource && !mask && fore == 0xCC;
    const int srcBpp = ss ? ss->BitsPerPixel() : 0;
    // GetRaw of a 24- or 32-bit source, from its row.
    auto wideRaw = [&](const uint8_t* srcRow, int sx) -> uint32_t {
        if (srcBpp == 24)
            return srcRow[3 * sx] | (srcRow[3 * sx + 1] << 8) | (srcRow[3 * sx + 2] << 16);
        uint32_t v;
        // Copying the bytes avoids reading a uint32_t through a pointer that may not be suitably
        // aligned.
        std::memcpy(&v, srcRow + 4 * static_cast<size_t>(sx), 4);
        return v;
    };
    // Rows outside the clip bounds are dropped at once. If nothing overlaps, rowTo - rowFrom is
    // zero or negative and the loop does not run.
    RECT clipBounds = painter.DeviceBounds();
    int rowFrom = std::max<int>(d.top, clipBounds.top),
        rowTo = std::min<int>(d.bottom, clipBounds.bottom);
    for (int k = 0; k < rowTo - rowFrom; ++k) {
        int y = reverseRows ? rowTo - 1 - k : rowFrom + k;
        int i = y - d.top;
        int sy = 0;
        if (useSource) {
            int si = stretched ? MapCoord(i, dh, sh) : i;
            if (flipY)
                si = sh - 1 - si;
            sy = sr.top + si;
            // Destination rows that would read above or below the source keep their old contents.
            if (sy < 0 || sy >= ss->Height())
                continue;
        }
        // The callback receives surface coordinates, with x1 exclusive. Subtracting the origin
        // returns to the coordinates of d, in which source, mask and brush positions are worked
        // out.
        painter.ForClipped(y, d.left, d.right, [&](int py, int x0, int x1) {
            int devX0 = x0 - dst.origin.x;
            // Clip to the source's columns.
            if (useSource && !stretched && !flipX) {
                int sx0 = sr.left + (devX0 - d.left);
                // With sx0 -3, a span of 10 pixels and a source 5 wide, lo is 3 and hi is 8:
                // destination pixels 3 to 7 read source columns 0 to 4, and the others stay
                // untouched.
                int lo = std::max(0, -sx0);
                int hi = std::min(x1 - x0, ss->Width() - sx0);
                if (lo >= hi)
                    return;
                if (fastCopy) {
                    const uint8_t* from = ss->Row(sy) + static_cast<size_t>(sx0 + lo) * bytesPP;
                    uint8_t* to = ds.Row(py) + static_cast<size_t>(x0 + lo) * bytesPP;
                    // memmove, not memcpy, because both ranges may overlap in the same row when a
                    // surface is scrolled sideways.
                    std::memmove(to, from, static_cast<size_t>(hi - lo) * bytesPP);
                    return;
                }
                x0 += lo;
                // Relies on x0 having been advanced already; swapping these two lines would make
                // the span end too early.
                x1 = x0 + (hi - lo);
                devX0 = x0 - dst.origin.x;
            }
            int n = x1 - x0;
            row.resize(static_cast<size_t>(n));
            if (useSource) {
                present.assign(static_cast<size_t>(n), true);
                const uint8_t* srcRow = ss->Row(sy);
                // The whole span is read and converted before any of it is written. In a blit
                // within one surface, writing a pixel therefore cannot change a later source pixel
                // of the same span.
                for (int j = 0; j < n; ++j) {
                    int di = devX0 + j - d.left;
                    int sx = sourceColumn.empty() ? sr.left + di : sourceColumn[static_cast<size_t>(di)];
                    if (sx < 0 || sx >= ss->Width()) {
                        present[j] = false;
                        continue;
                    }
                    row[j] = (*conv)(srcBpp == 24 || srcBpp == 32 ? wideRaw(srcRow, sx) : ss->GetRaw(sx, sy));
                }
            }
            if (plainCopy) {
                const bool wide = ds.BitsPerPixel() == 32;
                uint8_t* out = ds.Row(py);
                for (int j = 0; j < n; ++j) {
                    if (!present[j])
                        continue;
                    const uint32_t v = row[j] & pmask;
                    if (wide)
                        std::memcpy(out + 4 * static_cast<size_t>(x0 + j), &v, 4);
                    else
                        ds.SetRaw(x0 + j, py, v);
                }
                return;
            }
            int devY = py - dst.origin.y;
            for (int j = 0; j < n; ++j) {
                if (useSource && !present[j])
                    continue;
                int px = x0 + j;
                uint8_t code = fore;
                if (mask) {
                    // Mask positions count destination pixels from the top left of d, one mask
                    // pixel for each, independent of any scaling of the source. Positions outside
                    // the mask act like clear bits and select the background code.
                    int mx = maskOrg.x + (devX0 + j - d.left), my = maskOrg.y + (devY - d.top);
                    bool bit = mx >= 0 && my >= 0 && mx < mask->Width() && my < mask->Height() &&
                               mask->GetRaw(mx, my);
                    code = bit ? fore : back;
                }
                uint32_t p = 0;
                // Where the brush yields no pixel, the operation still runs, with zero pattern
                // bits.
                if (usePattern && !brush.At(devX0 + j, devY, p))
                    p = 0;
                uint32_t s = useSource ? row[j] : 0;
                // The destination is read only when the chosen code depends on it. The result is
                // masked on writing because the operation may set bits above the pixel's depth, as
                // an inversion does.
                uint32_t dv = RopUsesDest(code) ? ds.GetRaw(px, py) : 0;
                ds.SetRaw(px, py, Rop3(code, p, s, dv) & pmask);
            }
        });
    }
    return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// Device rectangle of a logical one, kept unnormalized (a negative extent mirrors).
RECT DeviceExtent(DeviceContext& dc, int x, int y, int w, int h) {
    POINT a = dc.LpToDp(POINT{x, y});
    POINT b = dc.LpToDp(POINT{x + w, y + h});
    return RECT{a.x, a.y, b.x, b.y};
}

void ShiftRect(RECT& r, POINT by) {
    r.left += by.x;
    r.right += by.x;
    r.top += by.y;
    r.bottom += by.y;
}

// The surface is handed out as a bare pointer, so the caller has to hold the shared pointer from
// CurrentSurface() until the blit is over. A one-bit source takes on the destination's text and
// background colours only if it belongs to a memory DC and is not a DIB section.
BlitSource SourceOf(DeviceContext& src) {
    BlitSource b;
    b.surface = src.CurrentSurface().get();
    auto bmp = std::dynamic_pointer_cast<BitmapObject>(src.st.bitmap);
    b.monoUsesDcColors = b.surface && b.surface->BitsPerPixel() == 1 &&
                         !(bmp && bmp->isDibSection) && src.kind == DcKind::Memory;
    b.bkColor = src.st.bkColor;
    b.hasBk = true;
    return b;
}

}  // namespace

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    if (RopUsesSource(code))
        return FALSE;
    RECT d = DeviceExtent(*dc, x, y, w, h);
    // Mirroring means nothing without a source, so a negative width or height simply fills the
    // same area.
    if (d.left > d.right)
        std::swap(d.left, d.right);
    if (d.top > d.bottom)
        std::swap(d.top, d.bottom);
    return BlitToDc(*dc, d, BlitSource{}, RECT{}, rop) ? TRUE : FALSE;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
    auto dc = LookupDC(hdcDest);
    if (!dc)
        return FALSE;
    uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    // Codes that ignore the source are passed on before hdcSrc is looked up, so the source handle
    // may be null for them.
    if (!RopUsesSource(code))
        return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    auto src = LookupDC(hdcSrc);
    if (!src)
        return FALSE;
    RECT d = DeviceExtent(*dc, xDest, yDest, wDest, hDest);
    RECT s = DeviceExtent(*src, xSrc, ySrc, wSrc, hSrc);
    // The source rectangle has to be in surface pixels for BlitToDc. The destination is left
    // relative because the origin is added there.
    ShiftRect(s, src->origin);
    BlitSource bs = SourceOf(*src);
    // Owns the surface that bs points to for the length of the blit.
    auto keep = src->CurrentSurface();
    return BlitToDc(*dc, d, bs, s, rop) ? TRUE : FALSE;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // Equal logical sizes do not guarantee equal device sizes: if the two DCs scale differently,
    // the picture is stretched.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                    int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    if (!hbmMask)
        return StretchBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, width, height,
                          rop & 0x00FFFFFF);
    auto dc = LookupDC(hdcDest);
    auto mask = LookupBitmap(hbmMask);
    if (!dc || !mask || mask->surface->BitsPerPixel() != 1)
        return FALSE;
    RECT d = DeviceExtent(*dc, xDest, yDest, width, height);
    BlitSource bs;
    RECT s{};
    std::shared_ptr<DeviceContext> src;
    std::shared_ptr<Surface> keep;
    uint8_t fore = (rop >> 16) & 0xFF, back = (rop >> 24) & 0xFF;
    // Both codes are checked, since either may read the source. If neither does, hdcSrc is not
    // looked up and may be null.
    if (RopUsesSource(fore) || RopUsesSource(back)) {
        src = LookupDC(hdcSrc);
        if (!src)
            return FALSE;
        keep = src->CurrentSurface();
        s = DeviceExtent(*src, xSrc, ySrc, width, height);
        ShiftRect(s, src->origin);
        bs = SourceOf(*src);
    }
    // The mask is read throughout the blit, so its lock is held to the end. The mutex is
    // recursive, which lets the same thread lock the surface again if it is also the source.
    std::unique_lock<std::recursive_mutex> maskLock(mask->surface->Lock());
    return BlitToDc(*dc, d, bs, s, rop, mask->surface.get(), POINT{xMask, yMask}) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Pixels

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = dc->LpToDp(POINT{x, y});
    Painter painter(*dc);
    if (!painter.Ok() || !painter.Visible(p.x, p.y))
        return CLR_INVALID;
    Surface& s = painter.S();
    uint32_t raw = RawColor(*dc, s, color);
    s.SetRaw(p.x + dc->origin.x, p.y + dc->origin.y, raw);
    // On a palette device the stored value is an index, so the colour reported comes from the
    // current system palette.
    if (s.paletteDevice) {
        SystemPaletteInfo sys = SystemPalette();
        const auto& e = sys.entries[raw & 0xFF];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return s.Unpack(raw);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = dc->LpToDp(POINT{x, y});
    auto s = dc->CurrentSurface();
    if (!s)
        return CLR_INVALID;
    std::lock_guard guard(s->Lock());
    int sx = p.x + dc->origin.x, sy = p.y + dc->origin.y;
    // The clip is tested in surface coordinates, after adding the origin, and before the pixel is
    // read. Points outside it give CLR_INVALID.
    if (!dc->Clip().Contains(sx, sy))
        return CLR_INVALID;
    return s->GetPixel(sx, sy);
}

// ---------------------------------------------------------------------------------------------
// Rectangles and regions

namespace {

std::shared_ptr<GdiObject> BrushArg(HBRUSH hbr) {
    auto v = reinterpret_cast<uintptr_t>(hbr);
    // Callers may pass a system colour index plus one in place of a handle: COLOR_WINDOW is 5, so
    // the value 6 selects the brush for index 5. This must precede the object lookup. Zero stays a
    // null handle, which is why the index is offset by one.
    if (v > 0 && v <= 31)
        hbr = SysColorBrush(static_cast<int>(v - 1));
    auto o = LookupObject(hbr);
    if (!o || o->Kind() != ObjectKind::Brush)
        return nullptr;
    return o;
}

// Expects r in device units, as ToDevice returns it. The brush is realized once and reused for all
// rectangles, so a pattern keeps a common origin across them.
void FillDeviceRegion(DeviceContext& dc, const Region& r, const std::shared_ptr<GdiObject>& brush,
                      int rop2) {
    Painter painter(dc);
    if (!painter.Ok())
        return;
    RealBrush rb = RealizeBrush(dc, painter.S(), brush);
    for (const RECT& rc : r.Rects())
        painter.FillRect(rc, rb, rop2);
}

void InvertDeviceRegion(DeviceContext& dc, const Region& r) {
    Painter painter(dc);
    if (!painter.Ok())
        return;
    // R2_NOT depends on the destination alone, so the colour given here does not matter. The
    // rectangles must not overlap, as a pixel covered twice would be inverted back.
    RealBrush ones;
    ones.null = false;
    ones.solid = true;
    ones.solidRaw = 0;
    for (const RECT& rc : r.Rects())
        painter.FillRect(rc, ones, R2_NOT);
}

// A region in logical units to device units (offsets and scaling of the corners).
Region ToDevice(DeviceContext& dc, const Region& r) {
    const Matrix& m = dc.ToDevice();
    // Without scaling the region is only shifted, which keeps its shape exactly. Offsets are
    // rounded to whole pixels, halves away from zero: 2.5 becomes 3.
    if (m.IsIdentityScale()) {
        Region out = r;
        out.Offset(static_cast<int>(std::lround(m.e)), static_cast<int>(std::lround(m.f)));
        return out;
    }
    // With scaling, each rectangle is mapped separately and the region is rebuilt from the
    // results.
    std::vector<RECT> rects;
    for (const RECT& rc : r.Rects())
        rects.push_back(dc.LpToDpRect(rc));
    return Region::FromRects(rects);
}

}  // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = LookupDC(hDC);
    auto brush = BrushArg(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    RECT r = dc->LpToDpRect(*lprc);
    Painter painter(*dc);
    if (!painter.Ok())
        return 0;
    painter.FillRect(r, RealizeBrush(*dc, painter.S(), brush), R2_COPYPEN);
    return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = LookupDC(hDC);
    auto brush = BrushArg(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    RECT r = dc->LpToDpRect(*lprc);
    if (r.left >= r.right || r.top >= r.bottom)
        return 0;
    Painter painter(*dc);
    if (!painter.Ok())
        return 0;
    RealBrush rb = RealizeBrush(*dc, painter.S(), brush);
    // The frame is one device pixel thick whatever the mapping, because the edges are built after
    // conversion. For a height of 5 the top takes row 0, the bottom row 4 and the sides rows 1 to
    // 3, so corners are painted once.
    painter.FillRect(RECT{r.left, r.top, r.right, r.top + 1}, rb, R2_COPYPEN);
    painter.FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, rb, R2_COPYPEN);
    painter.FillRect(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, rb, R2_COPYPEN);
    painter.FillRect(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, rb, R2_COPYPEN);
    return 1;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
    auto dc = LookupDC(hDC);
    if (!dc || !lprc)
        return FALSE;
    InvertDeviceRegion(*dc, Region(dc->LpToDpRect(*lprc)));
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
    auto dc = LookupDC(hDC);
    if (!dc || !lprc)
        return FALSE;
    RECT r = dc->LpToDpRect(*lprc);
    if (r.left >= r.right || r.top >= r.bottom)
        return TRUE;
    // A dotted frame of every other pixel, inverted, so a second call removes it.
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    auto dot = [&](int x, int y) {
        // The pattern is counted from the rectangle's own corner, so the same rectangle hits the
        // same pixels again wherever it lies. In a row 4 wide, the top edge inverts offsets 0 and
        // 2.
        if (((x - r.left) + (y - r.top)) % 2 == 0)
            painter.PlotPixel(x, y, 0, R2_NOT);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one pixel high, top and bottom are the same row; inverting it twice would
        // leave nothing visible. The width test below does the same for the sides.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // Starts and ends one row inside, because the corners were already handled with the top and
    // bottom edges.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return TRUE;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    auto dc = LookupDC(hdc);
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    auto brush = BrushArg(hbr);
    if (!dc || !rgn || !brush)
        return FALSE;
    FillDeviceRegion(*dc, ToDevice(*dc, rgn->region), brush, R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
    auto dc = LookupDC(hdc);
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!dc || !rgn)
        return FALSE;
    // Unlike FillRgn, this uses the brush selected in the DC and its current drawing mode, so the
    // result may depend on what is already there.
    FillDeviceRegion(*dc, ToDevice(*dc, rgn->region), dc->st.brush, dc->st.rop2);
    return TRUE;
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
    auto dc = LookupDC(hdc);
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    if (!dc || !rgn)
        return FALSE;
    InvertDeviceRegion(*dc, ToDevice(*dc, rgn->region));
    return TRUE;
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
    auto dc = LookupDC(hdc);
    auto rgn = LookupObjectAs<RegionObject>(hrgn);
    auto brush = BrushArg(hbr);
    if (!dc || !rgn || !brush || w <= 0 || h <= 0)
        return FALSE;
    Region r = ToDevice(*dc, rgn->region);
    RECT rb = r.Bounds();
    // A border wider than the region already covers all of it, so the limit changes nothing
    // visible but bounds the number of loop passes.
    w = std::min<int>(w, rb.right - rb.left);
    h = std::min<int>(h, rb.bottom - rb.top);
    // The border: the region less the region shrunk by w across and h down.
    Region inner = r;
    // A pixel stays in the interior only if its neighbours up to w away on both sides belong to
    // the region: columns 0 to 9 with w 2 leave 2 to 7. Every distance is tested, not just w, so
    // that a gap narrower than w also gets its border.
    for (int dx = 1; dx <= w; ++dx) {
        Region a = r, b = r;
        a.Offset(dx, 0);
        b.Offset(-dx, 0);
        inner = inner.Intersect(a).Intersect(b);
    }
    // Always shifts the full region r, not the reduced interior, so distances are measured
    // straight along rows and columns.
    for (int dy = 1; dy <= h; ++dy) {
        Region a = r, b = r;
        a.Offset(0, dy);
        b.Offset(0, -dy);
        inner = inner.Intersect(a).Intersect(b);
    }
    FillDeviceRegion(*dc, r.Subtract(inner), brush, R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    POINT p = dc->LpToDp(POINT{x, y});
    Painter painter(*dc);
    if (!painter.Ok() || !painter.Visible(p.x, p.y))
        return FALSE;
    Surface& s = painter.S();
    uint32_t ref = RawColor(*dc, s, color);
    POINT o = dc->origin;
    auto inside = [&](int dx, int dy) {
        int sx = dx + o.x, sy = dy + o.y;
        // The clip test comes before the pixel read, so points outside the clip are never read and
        // the fill stops at its edge.
        if (!painter.ClipRegion().Contains(sx, sy))
            return false;
        uint32_t v = s.GetRaw(sx, sy);
        // FLOODFILLSURFACE spreads over pixels equal to the colour; any other type spreads over
        // everything until it meets that colour.
        return type == FLOODFILLSURFACE ? v == ref : v != ref;
    };
    if (!inside(p.x, p.y))
        return FALSE;
    // Mark first, paint after: the brush may draw colours that the test looks at.
    RECT b = painter.ClipRegion().Bounds();
    int bw = b.right - b.left, bh = b.bottom - b.top;
    // One flag for each pixel of the clip's bounding box. idx is valid only within that box, so
    // inside() must be asked before seen is indexed with a new point. Points on the stack have
    // passed that test already.
    std::vector<uint8_t> seen(static_cast<size_t>(bw) * bh);
    std::vector<POINT> stack{p};
    std::vector<std::array<int, 3>> spans;
    while (!stack.empty()) {
        POINT q = stack.back();
        stack.pop_back();
        auto idx = [&](int dx, int dy) {
            // With bw 10 and a box starting at column 2, row 3, the surface pixel in column 5, row
            // 4 has index 1 * 10 + 3 = 13.
            return static_cast<size_t>(dy + o.y - b.top) * bw + (dx + o.x - b.left);
        };
        if (seen[idx(q.x, q.y)] || !inside(q.x, q.y))
            continue;
        int l = q.x, r = q.x;
        while (inside(l - 1, q.y) && !seen[idx(l - 1, q.y)])
            --l;
        while (inside(r + 1, q.y) && !seen[idx(r + 1, q.y)])
            ++r;
        for (int i = l; i <= r; ++i)
            seen[idx(i, q.y)] = 1;
        // Stored as row, first column and end column, the end being exclusive as FillSpan is given
        // it below.
        spans.push_back({q.y, l, r + 1});
        // A run above or below is pushed once for each of its pixels. The first one taken off
        // marks the whole run, and the seen test at the top of the loop discards the rest.
        for (int i = l; i <= r; ++i) {
            if (inside(i, q.y - 1) && !seen[idx(i, q.y - 1)])
                stack.push_back(POINT{i, q.y - 1});
            if (inside(i, q.y + 1) && !seen[idx(i, q.y + 1)])
                stack.push_back(POINT{i, q.y + 1});
        }
    }
    RealBrush rb = RealizeBrush(*dc, s, dc->st.brush);
    for (auto& sp : spans)
        painter.FillSpan(sp[0], sp[1], sp[2], rb, R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color) {
    // Here the colour is the border at which the fill stops, not the colour being replaced.
    return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER);
}
