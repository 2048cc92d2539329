/*
 * Keeps a 32-bit picture in one packed block and draws, blends, keys and converts it in place. A
 * size is set first, then a block is allocated or attached, and building the row table makes the
 * pixels reachable; operations test that table and do nothing without it. Rectangles are clipped
 * to the bounds before pixels are touched, through Area for one buffer and Pair for two. Bytes run
 * blue, green, red, alpha, and the blending mostly expects colours already multiplied by alpha, so
 * steps needing straight colours divide first and multiply again afterwards.
 */
#include "imaging/FBUF.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/CHANNEL_MANAGER.h"
#include "app/TarsoGdi.h"
#include "imaging/ABUF.h"
#include "imaging/FDib.h"
#include "imaging/PIXARR.h"
#include "imaging/RGBA.h"
#include "imaging/VideoColor.h"
#include "lang/KRect.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "render/HSVA.h"
#include "shell/XPalette.h"

IMPLEMENT_DYNCREATE(FBUF, KOBJ)
IMPLEMENT_KCLASS(FBUF, "fbuf")

namespace {

constexpr uint32_t kBlockTag = ktag("fbuf");

uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

// Each edge is moved by the larger of the two overhangs and by the same amount in both rectangles,
// so they stay paired pixel for pixel. With a source left of -10, a destination left of 5 and both
// bounds starting at 0, k is 10 and the lefts become 0 and 15.
void ClipBlitRects(RECT& s, RECT& d, const RECT& sb, const RECT& db) {
    LONG k = std::max(sb.left - s.left, db.left - d.left);
    if (k > 0) {
        s.left += k;
        d.left += k;
    }
    k = std::max(s.right - sb.right, d.right - db.right);
    if (k > 0) {
        s.right -= k;
        d.right -= k;
    }
    k = std::max(sb.top - s.top, db.top - d.top);
    if (k > 0) {
        s.top += k;
        d.top += k;
    }
    k = std::max(s.bottom - sb.bottom, d.bottom - db.bottom);
    if (k > 0) {
        s.bottom -= k;
        d.bottom -= k;
    }
    if (s.top >= s.bottom || s.left >= s.right || d.top >= d.bottom || d.left >= d.right)
        s = d = RECT{0, 0, 0, 0};
}

// The limit is tested by division so that the test itself cannot overflow. For a width of 1920 the
// greatest height accepted is 279620; 1920 x 1080 gives 8294452 bytes. The 52 is the 40-byte
// header plus three 4-byte masks. A zero side yields 52, not -1.
int64_t FbufByteSize(int width, int height) {
    if (width < 0 || height < 0 || (width > 0 && height > (INT_MAX - 68) / 4 / width))
        return -1;
    return static_cast<int64_t>(width) * height * 4 + 52;
}

FBUF::FBUF() : KOBJ(KCLASS_RECORD(FBUF)) {}

FBUF::FBUF(int width, int height) : KOBJ(KCLASS_RECORD(FBUF)) {
    SetSize(width, height);
    Allocate();
}

// The copy gets a block of its own. A source without pixels leaves only the size behind, or also a
// fresh block with nothing copied into it when that size can be allocated.
FBUF::FBUF(const FBUF& other) : KOBJ(KCLASS_RECORD(FBUF)) {
    SetSize(other.m_width, other.m_height);
    Allocate();
    CopyFrom(&other);
}

FBUF::FBUF(const KCLASS_REC* kclass, int width, int height) : KOBJ(kclass) { SetSize(width, height); }

FBUF::FBUF(const PIXARR& pixels) : KOBJ(KCLASS_RECORD(FBUF)) {
    SetSize(pixels.Width(), pixels.Height());
    Allocate();
    pixels.BlitToFbuf(this);
}

// The result of the conversion is dropped here, so a caller learns of a bitmap refused before the
// allocation only from HasPixels being false.
FBUF::FBUF(const BITMAPINFO* bitmap, size_t available) : KOBJ(KCLASS_RECORD(FBUF)) {
    Bitmap2Fbuf(this, bitmap, available);
}

FBUF::~FBUF() { FreeMemory(); }

// Gives back only a block this buffer allocated; an attached one is merely forgotten. The size
// stays, so Allocate or AttachMemory can follow directly.
void FBUF::FreeMemory() {
    if (m_ownsBlock)
        temp_free(m_block);
    m_block = nullptr;
    m_ownsBlock = false;
    m_pixels = nullptr;
    m_header = nullptr;
    m_masks = nullptr;
    m_rows.clear();
}

// Negative sizes become 0. Only the numbers change: the block and the row table keep their former
// layout, so Allocate or AttachMemory must follow before pixels are used again.
void FBUF::SetSize(int width, int height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_bounds = RECT{0, 0, m_width, m_height};
}

// A zero side, a size too large and a failed allocation all end the same way, with the size set
// but no row table. Callers have to ask HasPixels.
void FBUF::Allocate() {
    FreeMemory();
    if (m_width == 0 || m_height == 0)
        return;
    int64_t size = FbufByteSize(m_width, m_height);
    if (size < 0)
        return;
    void* block = temp_alloc(static_cast<int>(size), TEMP_REPORT, kBlockTag);
    if (!block)
        return;
    AttachMemory(block);
    // Must come after AttachMemory, which starts with FreeMemory and so resets the flag. Set
    // earlier, it would be lost and the block never given back.
    m_ownsBlock = true;
}

// The header and the row table are computed from the current width and height, so SetSize has to
// come first and the block must be large enough for that size.
void FBUF::AttachMemory(void* block) {
    FreeMemory();
    if (!block)
        return;
    m_block = static_cast<uint8_t*>(block);
    m_header = reinterpret_cast<BITMAPINFOHEADER*>(m_block);
    WriteHeader(m_header);
    // The masks follow the 40-byte header and the pixels start at 40 + 3 x 4 = 52. The masks put
    // blue in the lowest byte of each pixel, then green, then red; the top byte, which no mask
    // names, holds the alpha.
    m_masks = reinterpret_cast<uint32_t*>(m_block + 40);
    m_masks[0] = 0xFF0000;
    m_masks[1] = 0xFF00;
    m_masks[2] = 0xFF;
    BuildRows(m_block + 52, TRUE);
}

void FBUF::WriteHeader(BITMAPINFOHEADER* h) const {
    std::memset(h, 0, sizeof(BITMAPINFOHEADER));
    h->biSize = 40;
    h->biWidth = m_width;
    // A positive height tells the platform that the rows are stored bottom-up, which agrees with
    // the row table AttachMemory builds.
    h->biHeight = m_height;
    h->biPlanes = 1;
    h->biBitCount = 32;
    // Compression 3 is the bit-field form, which makes the platform read the three masks behind
    // the header.
    h->biCompression = 3;
    h->biSizeImage = static_cast<DWORD>(m_width) * static_cast<DWORD>(m_height) * 4;
}

// Maps picture rows to addresses; the rest of the class goes through this table instead of
// computing offsets. Bottom-up with a height of 3, row 0 lies two strides into the pixels and row
// 2 at their start.
void FBUF::BuildRows(uint8_t* pixels, BOOL bottomUp) {
    m_pixels = pixels;
    m_rows.assign(static_cast<size_t>(m_height), nullptr);
    size_t stride = static_cast<size_t>(m_width) * 4;
    for (int r = 0; r < m_height; r++)
        m_rows[static_cast<size_t>(r)] =
            pixels + stride * static_cast<size_t>(bottomUp ? m_height - 1 - r : r);
}

BOOL FBUF::Area(const RECT* rect, RECT& out) const {
    out = rect ? *rect : m_bounds;
    if (!HasPixels())
        return FALSE;
    return rect_intersect(out, m_bounds);
}

// The destination rectangle fixes the size and the point says where in the source its top left
// corner comes from. Clipping then shrinks both together, so a destination cut by 10 columns on
// the left also starts 10 columns later in the source.
BOOL FBUF::Pair(const FBUF* source, const RECT* rect, const POINT* point, RECT& src,
                RECT& dst) const {
    if (!source || !HasPixels() || !source->HasPixels())
        return FALSE;
    dst = rect ? *rect : m_bounds;
    POINT p = point ? *point : POINT{0, 0};
    src = RECT{p.x, p.y, p.x + (dst.right - dst.left), p.y + (dst.bottom - dst.top)};
    ClipBlitRects(src, dst, source->m_bounds, m_bounds);
    return dst.right > dst.left;
}

template <class F>
void FBUF::ForEach(const RECT* rect, F f) {
    RECT a;
    if (!Area(rect, a))
        return;
    for (int y = a.top; y < a.bottom; y++)
        for (int x = a.left; x < a.right; x++)
            f(Pixel(x, y));
}

void FBUF::CopyFrom(const FBUF* source, const RECT* rect, const POINT* point) {
    RECT s, d;
    if (!Pair(source, rect, point, s, d))
        return;
    size_t bytes = static_cast<size_t>(d.right - d.left) * 4;
    // A move rather than a plain copy, because the source may be this same buffer and the two
    // spans of one row may then overlap.
    for (int i = 0; i < d.bottom - d.top; i++)
        std::memmove(Pixel(d.left, d.top + i), source->Pixel(s.left, s.top + i), bytes);
}

// Stores the value as it stands, alpha included, without blending; FillOver is the blending form.
void FBUF::Fill(uint32_t value, const RECT* rect) {
    RECT a;
    if (!Area(rect, a))
        return;
    // The first row is filled pixel by pixel and copied to the others, many pixels at a time.
    const size_t n = static_cast<size_t>(a.right - a.left);
    auto* first = reinterpret_cast<uint32_t*>(Pixel(a.left, a.top));
    std::fill(first, first + n, value);
    for (int y = a.top + 1; y < a.bottom; y++)
        std::memcpy(Pixel(a.left, y), first, n * sizeof(uint32_t));
}

namespace {
// The program's palette goes into the device context as a background palette before every
// transfer, so that 256-colour screens show the picture in the program's colours.
void SelectProgramPalette(HDC dc) {
    if (XPalette* palette = GetAppPalette())
        palette->SelectInto(CDC::FromHandle(dc), TRUE);
}
}  // namespace

void FBUF::SetDIBitsToDevice(HDC dc, const RECT* rect, const POINT* point) {
    if (!m_header || !HasPixels()) {
        debug_printf("FBUF::SetDIBitsToDevice: No Dib!\n");
        return;
    }
    RECT d = rect ? *rect : m_bounds;
    const POINT p = point ? *point : POINT{0, 0};
    // The source takes the destination's size before clipping. The wide destination limits used
    // below are a quarter of the integer range, so that the subtractions in ClipBlitRects do not
    // overflow for ordinary coordinates.
    RECT s{p.x, p.y, p.x + (d.right - d.left), p.y + (d.bottom - d.top)};
    // Only the source is bounded: the destination moves along with it.
    ClipBlitRects(s, d, m_bounds, RECT{INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4});
    const int w = d.right - d.left, h = d.bottom - d.top;
    if (w <= 0 || h <= 0)
        return;
    // The whole picture can go out straight from the block. Row(s.top + h - 1) is the bottom row,
    // which has the lowest address and is therefore where a bottom-up bitmap begins.
    if (EqualRect(&s, &m_bounds)) {
        SelectProgramPalette(dc);
        ::SetDIBitsToDevice(dc, d.left, d.top, static_cast<DWORD>(w), static_cast<DWORD>(h), s.left, 0, 0,
                            static_cast<UINT>(h), Row(s.top + h - 1), reinterpret_cast<const BITMAPINFO*>(m_header),
                            DIB_RGB_COLORS);
        return;
    }
    // A part of the picture is first copied into a buffer of exactly that size, whose own header
    // then describes it, and is drawn through a bitmap made from that buffer.
    KPTR<FBUF> part = new FBUF(w, h);
    const POINT from{s.left, s.top};
    part->CopyFrom(this, nullptr, &from);
    SelectProgramPalette(dc);
    FBITMAP bitmap;
    if (!part->m_header || !bitmap.CreateFromDib(reinterpret_cast<const BITMAPINFO*>(part->m_header), dc))
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap.GetSafeHandle());
    BitBlt(dc, d.left, d.top, w, h, memory, 0, 0, SRCCOPY);
    // The former bitmap goes back before the memory context is deleted, since the platform does
    // not delete a bitmap that is still selected into a context.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void FBUF::ShowDebug() const {
    // Only a program that renders beside the board would show the buffer on a board frame buffer of
    // its own; graphics always render for the board here, so there is nothing to show.
    if (CHANNEL_MANAGER::RendersToBoard())
        return;
}

// Splits the remainder into four bands that do not overlap. For 0,0,100,100 around an inner
// 20,30,60,70 they are the full-width rows 0 to 30 and 70 to 100, then for rows 30 to 70 the
// columns 0 to 20 and 60 to 100. Empty bands are skipped.
void FBUF::DrawExcluding(HDC dc, const RECT& rect, const RECT& inner) {
    if (IsRectEmpty(&rect))
        return;
    auto draw = [&](const RECT& band) {
        if (band.right <= band.left || band.bottom <= band.top)
            return;
        const POINT from{band.left, band.top};
        SetDIBitsToDevice(dc, &band, &from);
    };
    if (IsRectEmpty(&inner)) {
        draw(rect);
        return;
    }
    const LONG top = std::min(rect.bottom, inner.top), bottom = std::max(rect.top, inner.bottom);
    draw(RECT{rect.left, rect.top, rect.right, top});
    draw(RECT{rect.left, bottom, rect.right, rect.bottom});
    draw(RECT{rect.left, top, std::min(rect.right, inner.left), bottom});
    draw(RECT{std::max(rect.left, inner.right), top, rect.right, bottom});
}

// Expects clipped to lie inside rect. The four parts share no pixel, and those that turn out empty
// are dropped by the clipping in Fill, so no test is needed here.
void FBUF::FillMargins(uint32_t value, const RECT& rect, const RECT& clipped) {
    if (IsRectEmpty(&clipped)) {
        Fill(value, &rect);
        return;
    }
    const RECT above{rect.left, rect.top, rect.right, clipped.top};
    const RECT below{rect.left, clipped.bottom, rect.right, rect.bottom};
    const RECT left{rect.left, clipped.top, clipped.left, clipped.bottom};
    const RECT right{clipped.right, clipped.top, rect.right, clipped.bottom};
    for (const RECT* r : {&above, &below, &left, &right})
        Fill(value, r);
}

// Puts the source beneath what is already here: each source channel is weighted by the
// transparency the pixel has left, then added. Where this alpha is 128, keep is 127 and a source
// value of 255 adds (255 x 127 + 128) >> 8 = 127. Opaque pixels here and clear pixels in the
// source change nothing.
void FBUF::ComposeUnder(const FBUF* source, const RECT* rect, const POINT* point) {
    RECT s, d;
    if (!Pair(source, rect, point, s, d))
        return;
    for (int i = 0; i < d.bottom - d.top; i++) {
        uint8_t* p = Pixel(d.left, d.top + i);
        const uint8_t* q = source->Pixel(s.left, s.top + i);
        for (int x = d.left; x < d.right; x++, p += 4, q += 4) {
            int keep = 255 - p[3];
            if (q[3] == 0 || keep == 0)
                continue;
            for (int c = 0; c < 4; c++)
                p[c] = Clamp8(p[c] + ((q[c] * keep + 128) >> 8));
        }
    }
}

void FBUF::PaintThroughMask(const ABUF* mask, uint32_t colour, const RECT* rect,
                            const POINT* point) {
    if (!mask || !mask->HasPixels() || !HasPixels())
        return;
    // Read once, so the whole call uses one kind of arithmetic.
    const bool premultiplied = GetShapedVideo() != 0;
    RECT d = rect ? *rect : m_bounds;
    POINT p = point ? *point : POINT{0, 0};
    RECT s{p.x, p.y, p.x + (d.right - d.left), p.y + (d.bottom - d.top)};
    ClipBlitRects(s, d, mask->Bounds(), m_bounds);
    // Mask pixel x, y paints pixel x, y: the point only clips, so stay inside the mask too.
    if (!rect_intersect(d, mask->Bounds()))
        return;
    const RGBA col = RGBA::FromValue(colour);
    const int a = col.alpha;
    for (int y = d.top; y < d.bottom; y++) {
        const uint8_t* m = mask->Row(y) + d.left;
        uint8_t* px = Pixel(d.left, y);
        for (int x = d.left; x < d.right; x++, m++, px += 4) {
            int mv = *m;
            if (mv == 0)
                continue;
            int a2 = a;
            int c[3] = {col.blue, col.green, col.red};
            if (mv != 255) {
                // Partial coverage scales the alpha. Premultiplied colours must shrink with it or
                // they would exceed their alpha; straight colours stay as they are.
                a2 = (mv * a) >> 8;
                if (a2 == 0)
                    continue;
                if (premultiplied)
                    for (int& v : c)
                        v = (v * mv) >> 8;
            }
            int dA = px[3];
            // An opaque paint or a clear destination needs no blending: the new colour simply
            // replaces the old one.
            if (a2 == 255 || dA == 0) {
                px[0] = static_cast<uint8_t>(c[0]);
                px[1] = static_cast<uint8_t>(c[1]);
                px[2] = static_cast<uint8_t>(c[2]);
                px[3] = static_cast<uint8_t>(a2);
            } else if (premultiplied) {
                // The two alphas are joined as a + b - a x b, with the product rounded up. A
                // destination alpha of 254 counts as opaque already and ends at 255.
                px[3] = dA > 253 ? 255 : Clamp8(a2 + dA - ((dA * a2 + 255) >> 8));
                for (int i = 0; i < 3; i++)
                    px[i] = Clamp8(c[i] + ((px[i] * (255 - a2) + 128) >> 8));
            } else {
                int u;
                if (dA > 253) {
                    px[3] = 255;
                    u = a2;
                } else {
                    // Straight colours move towards the paint by the share its alpha has in the
                    // joined alpha. With dA 100 and a2 128, n is 178 and u is 184, so a channel at
                    // 100 painted with 200 becomes 172. As dA is at least 1 here and n never falls
                    // below dA, the division is sound.
                    int n = dA + a2 - ((dA * a2 + 255) >> 8);
                    px[3] = Clamp8(n);
                    u = (a2 * 256) / n;
                }
                for (int i = 0; i < 3; i++)
                    px[i] = Clamp8(px[i] + (((c[i] - px[i]) * u + 128) >> 8));
            }
        }
    }
}

// Blends a premultiplied colour over the area, all four channels alike. An alpha of 0 does
// nothing, even if the colour bytes are not 0, and an alpha of 255 hides what was there, so the
// faster Fill serves.
void FBUF::FillOver(uint32_t colour, const RECT* rect) {
    RGBA col = RGBA::FromValue(colour);
    if (col.alpha == 0)
        return;
    if (col.alpha == 255) {
        Fill(colour, rect);
        return;
    }
    const uint8_t c[4] = {col.blue, col.green, col.red, col.alpha};
    const int keep = 255 - col.alpha;
    ForEach(rect, [&](uint8_t* p) {
        for (int i = 0; i < 4; i++)
            p[i] = Clamp8(c[i] + ((p[i] * keep + 128) >> 8));
    });
}

// Destination pixel D gathers the source pixels at D - floor(position) (here), one row down, one
// column right and diagonally, weighted bilinearly by the fractions; the column left of the
// rectangle and the row above it take their share too. Sums stop at 255.
void FBUF::AddShifted(const FBUF* source, const RECT* rect, double x, double y) {
    if (!source || !source->HasPixels() || !HasPixels() || !std::isfinite(x) || !std::isfinite(y))
        return;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    // Keeps the conversion to int, and the sums of offset and column or row below, within range.
    if (std::fabs(fx0) > 1e9 || std::fabs(fy0) > 1e9)
        return;
    const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
    const double fx = x - fx0, fy = y - fy0;
    // The weights are cut to whole numbers and their sum does not exceed 255. At x 2.25 and y 0
    // they are 191, 0, 63 and 0, so column 5 gathers source column 3 with 191 and column 4 with
    // 63, each divided by 256.
    const int w[4] = {static_cast<int>((1 - fx) * (1 - fy) * 255), static_cast<int>(fy * (1 - fx) * 255),
                      static_cast<int>(fx * (1 - fy) * 255), static_cast<int>(fx * fy * 255)};
    const int dx[4] = {0, 0, 1, 1}, dy[4] = {0, 1, 0, 1};
    RECT area = rect ? *rect : m_bounds;
    // Widened by one column and one row because the neighbours to the right and below are gathered
    // too: a pixel just outside the rectangle can still receive part of the first source column or
    // row.
    area.left--;
    area.top--;
    if (!rect_intersect(area, m_bounds))
        return;
    for (int py = area.top; py < area.bottom; py++)
        for (int px = area.left; px < area.right; px++) {
            uint8_t* d = Pixel(px, py);
            for (int k = 0; k < 4; k++) {
                const int sx = px - ix + dx[k], sy = py - iy + dy[k];
                if (w[k] == 0 || sx < 0 || sy < 0 || sx >= source->m_width || sy >= source->m_height)
                    continue;
                const uint8_t* s = source->Pixel(sx, sy);
                for (int c = 0; c < 4; c++)
                    d[c] = Clamp8(d[c] + ((s[c] * w[k]) >> 8));
            }
        }
}

// Expects t from 0 to 1: 0 favours a, 1 favours b. At 0.25 the weights are 191 and 63, so 200 and
// 40 mix to 149 + 10 = 159. All bounds start at 0,0, so only the area common to the three buffers
// is written and the rest keeps its pixels.
void FBUF::Mix(const FBUF* a, const FBUF* b, double t) {
    if (!a || !b || !a->HasPixels() || !b->HasPixels() || !HasPixels())
        return;
    RECT area = m_bounds;
    rect_intersect(area, a->m_bounds);
    if (!rect_intersect(area, b->m_bounds))
        return;
    const int w1 = static_cast<int>((1 - t) * 255), w2 = static_cast<int>(t * 255);
    for (int y = area.top; y < area.bottom; y++) {
        uint8_t* p = Pixel(area.left, y);
        const uint8_t* pa = a->Pixel(area.left, y);
        const uint8_t* pb = b->Pixel(area.left, y);
        for (int i = 0; i < (area.right - area.left) * 4; i++)
            p[i] = Clamp8(((pa[i] * w1 + 128) >> 8) + ((pb[i] * w2 + 128) >> 8));
    }
}

// Only the alpha byte changes, and only the low 8 bits of the argument are kept. The colours are
// not rescaled, so premultiplied pixels may no longer match their alpha.
void FBUF::FillAlpha(int alpha, const RECT* rect) {
    ForEach(rect, [&](uint8_t* p) { p[3] = static_cast<uint8_t>(alpha); });
}

void FBUF::SetAlphaWhereZero(int alpha, const RECT* rect) {
    ForEach(rect, [&](uint8_t* p) {
        if (p[3] == 0)
            p[3] = static_cast<uint8_t>(alpha);
    });
}

void FBUF::FillColorBars(const RECT* rect) {
    RECT a;
    if (!Area(rect, a))
        return;
    const RGBA bars[8] = {rgba_white,      rgba_yellow_75, rgba_cyan_75, rgba_green_75,
                          rgba_magenta_75, rgba_red_75,    rgba_blue_75, rgba_black};
    const LONG w = a.right - a.left;
    for (int k = 0; k < 8; k++) {
        // Both edges come from the same formula, so neighbouring bars meet without a gap and the
        // last ends exactly at the right edge. A width of 10 gives the edges 0, 1, 2, 3, 5, 6, 7,
        // 8 and 10.
        RECT bar{a.left + (k * w) / 8, a.top, a.left + ((k + 1) * w) / 8, a.bottom};
        Fill(bars[k].Value(), &bar);
    }
}

void FBUF::SetPixel(int column, int row, uint32_t value) {
    if (HasPixels() && column >= 0 && column < m_width && row >= 0 && row < m_height)
        std::memcpy(Pixel(column, row), &value, 4);
}

// A position outside the picture gives 0, which cannot be told from a clear black pixel.
uint32_t FBUF::GetPixel(int column, int row) const {
    uint32_t v = 0;
    if (HasPixels() && column >= 0 && column < m_width && row >= 0 && row < m_height)
        std::memcpy(&v, Pixel(column, row), 4);
    return v;
}

namespace {
template <class F>
BOOL AllPixels(const FBUF& f, F test) {
    for (int y = 0; f.HasPixels() && y < f.Height(); y++)
        for (int x = 0; x < f.Width(); x++)
            if (!test(f.Pixel(x, y)))
                return FALSE;
    return TRUE;
}
}  // namespace

BOOL FBUF::IsEmpty() const {
    return AllPixels(*this, [](const uint8_t* p) { return !(p[0] | p[1] | p[2] | p[3]); });
}

BOOL FBUF::IsFullyTransparent() const {
    return AllPixels(*this, [](const uint8_t* p) { return p[3] == 0; });
}

// The smallest alpha above 230. (A bitwise AND of all alphas would call 232 and 247 together
// "not opaque", although both are.)
BOOL FBUF::IsMostlyOpaque() const {
    return AllPixels(*this, [](const uint8_t* p) { return p[3] > 230; });
}

BOOL FBUF::IsPremultiplied() const {
    return AllPixels(*this, [](const uint8_t* p) {
        RGBA c{p[0], p[1], p[2], p[3]};
        return c.IsValidPremultiplied() != 0;
    });
}

// Starts from an inverted rectangle that the first visible pixel turns right way round. Right and
// bottom are exclusive: a single pixel at 3,5 gives 3,5,4,6. Without any alpha the result is
// 0,0,0,0.
RECT FBUF::GetAlphaBounds() const {
    RECT r{m_width, m_height, 0, 0};
    for (int y = 0; HasPixels() && y < m_height; y++)
        for (int x = 0; x < m_width; x++)
            if (Pixel(x, y)[3]) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    if (r.right <= r.left)
        r = RECT{0, 0, 0, 0};
    return r;
}

namespace {
// Four pixels, one to a lane.
using PixelLanes = uint32_t __attribute__((vector_size(16)));

// Lanes not zero where the pixel's alpha is neither 0 nor 255: one added to an alpha leaves 0 or 1
// in its lowest byte just when the alpha was 255 or 0.
inline PixelLanes EdgeLanes(const uint8_t* p) {
    PixelLanes four;
    // Copied rather than read through a pointer, since the address need not be a multiple of 16:
    // the pixels start 52 bytes into the block.
    std::memcpy(&four, p, sizeof four);
    // For alpha 255 the sum is 256 and for 0 it is 1; the mask clears both. An alpha of 1 leaves 2
    // and one of 254 leaves 254.
    return ((four >> 24) + 1) & 0xFE;
}

// The edge lanes of sixteen pixels joined.
inline PixelLanes EdgeLanes16(const uint8_t* p) {
    return EdgeLanes(p) | EdgeLanes(p + 16) | EdgeLanes(p + 32) | EdgeLanes(p + 48);
}

inline bool AnyLane(PixelLanes lanes) {
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

template <class Op>
void OnRgba(uint8_t* p, Op op) {
    RGBA c{p[0], p[1], p[2], p[3]};
    op(c);
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p[3] = c.alpha;
}
}  // namespace

// Covers the whole buffer, with no rectangle to limit it. A caller that made the pixels straight
// beforehand must therefore have done so for the whole buffer as well.
void FBUF::PremultiplyAll() {
    ForEach(nullptr, [](uint8_t* p) { OnRgba(p, [](RGBA& c) { c.Premultiply(); }); });
}

void FBUF::UnpremultiplyRect(const RECT* rect) {
    // Most pixels of a title are clear or opaque, which stay as they are: only the edges divide.
    ForEach(rect, [](uint8_t* p) {
        if (p[3] != 0 && p[3] != 255)
            OnRgba(p, [](RGBA& c) { c.Unpremultiply(); });
    });
}

void FBUF::SetAlphaFromValue(const FBUF* other) {
    if (!other || other->m_width != m_width || other->m_height != m_height || !HasPixels() || !other->HasPixels())
        return;
    // The division needs the old alpha, so it comes before the loop that overwrites it, and the
    // multiplication at the end uses the new one.
    UnpremultiplyRect(nullptr);
    for (int y = 0; y < m_height; y++) {
        uint8_t* p = Row(y);
        const uint8_t* q = other->Row(y);
        for (int x = 0; x < m_width; x++, p += 4, q += 4) {
            HSVA hsva;
            RgbToHsvThroughYuv(RGBA{q[0], q[1], q[2], q[3]}.Value(), hsva);
            // The value runs in 1024 steps: 1024 becomes 255 and 512 becomes 127. The clamp holds
            // anything beyond within a byte.
            p[3] = static_cast<uint8_t>(std::clamp(hsva.value * 255 / 1024, 0, 255));
        }
    }
    PremultiplyAll();
}

// Copies and divides in the destination only. dest must have room for size bytes; a size beyond
// the block is cut down to it.
void FBUF::CopyBlockUnpremultiplied(uint8_t* dest, size_t size) const {
    if (!m_block || !dest)
        return;
    // The pixels end the block; what comes before them (header and masks) is copied as it is.
    const size_t pixels = HasPixels() ? static_cast<size_t>(m_width) * m_height * 4 : 0;
    const int64_t own = FbufByteSize(m_width, m_height);
    if (own > 0 && size > static_cast<size_t>(own))
        size = static_cast<size_t>(own);  // never read past the block
    // For a full-size copy this is 52, the header and the masks, which must not be treated as
    // pixels.
    const size_t head = size > pixels ? size - pixels : 0;
    std::memcpy(dest, m_block, head);
    // Chunks small enough to stay in the cache between the copy and the look at their edges.
    constexpr size_t kChunk = 16384;
    auto straighten = [](uint8_t* p, uint8_t* end) {
        for (; p < end; p += 4)
            if (p[3] != 0 && p[3] != 255)
                OnRgba(p, [](RGBA& c) { c.Unpremultiply(); });
    };
    // The chunk size is a multiple of 4 bytes, so each chunk begins on a pixel if the first one
    // does.
    for (size_t at = head; at < size; at += kChunk) {
        const size_t n = std::min(kChunk, size - at);
        std::memcpy(dest + at, m_block + at, n);
        uint8_t* p = dest + at;
        // Rounded down to whole pixels, because straighten steps by 4 and would otherwise touch
        // bytes beyond the copied ones.
        uint8_t* const end = p + (n & ~size_t(3));
        // Sixty-four pixels at a time, four to a lane; only a group of sixteen with an edge pixel
        // is gone through pixel by pixel.
        for (; end - p >= 256; p += 256) {
            const PixelLanes quarters[4] = {EdgeLanes16(p), EdgeLanes16(p + 64), EdgeLanes16(p + 128),
                                            EdgeLanes16(p + 192)};
            if (!AnyLane(quarters[0] | quarters[1] | quarters[2] | quarters[3]))
                continue;
            for (int q = 0; q < 4; q++)
                if (AnyLane(quarters[q]))
                    straighten(p + 64 * q, p + 64 * q + 64);
        }
        // What is left of a chunk goes in groups of sixteen pixels and then singly. A last chunk
        // of 1000 bytes takes three steps of 256, three of 64 and ten single pixels.
        for (; end - p >= 64; p += 64)
            if (AnyLane(EdgeLanes16(p)))
                straighten(p, p + 64);
        straighten(p, end);
    }
}

// Differs from UnpremultiplyRect in clear pixels: they become white with their alpha still 0,
// where the other leaves them alone.
void FBUF::UnpremultiplyForHost(const RECT* rect) {
    ForEach(rect, [](uint8_t* p) {
        if (p[3] == 0)
            p[0] = p[1] = p[2] = 255;
        else
            OnRgba(p, [](RGBA& c) { c.Unpremultiply(); });
    });
}

void FBUF::ClampColorToAlpha() {
    ForEach(nullptr, [](uint8_t* p) { OnRgba(p, [](RGBA& c) { c.ClampToAlpha(); }); });
}

// Turns the area into a grey picture of its alpha. The alpha itself stays, so colour and alpha are
// equal and the pixels remain validly premultiplied.
void FBUF::ShowAlpha(const RECT* rect) {
    ForEach(rect, [](uint8_t* p) { p[0] = p[1] = p[2] = p[3]; });
}

// The key is judged on straight colours. The whole buffer is made straight even when rect is only
// a part, because PremultiplyAll at the end covers everything and would otherwise darken the
// pixels outside rect.
void FBUF::LumaKey(int level, int softness, BOOL above, const RECT* rect) {
    UnpremultiplyRect(nullptr);
    ForEach(rect, [&](uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        const int y = static_cast<int>((RgbToYcbcr(v) >> 8) & 0xFF);
        // One more than the softness, so that the ramp reaches neither 0 nor full strength within
        // its own steps. With above set, level 100 and softness 9, a luma of 99 keeps a tenth of
        // the alpha, 95 half and 91 nine tenths; 90 and below are untouched.
        const double soft = softness + 1.0;
        if (above) {
            if (y >= level)
                p[3] = 0;
            else if (y >= level - softness)
                p[3] = static_cast<uint8_t>((level - y) / soft * p[3]);
        } else {
            // The mirrored case: dark pixels vanish and the ramp rises above the level. With level
            // 30 and softness 9, a luma of 35 keeps half its alpha.
            if (y <= level)
                p[3] = 0;
            else if (y <= level + softness)
                p[3] = static_cast<uint8_t>((y - level) / soft * p[3]);
        }
    });
    PremultiplyAll();
}

void FBUF::ColorKey(uint32_t key, int tolerance, const RECT* rect) {
    const RGBA k = RGBA::FromValue(key);
    auto in = [tolerance](int v, int c) {
        // The window is cut at 0 and 255: a key channel of 250 with a tolerance of 10 accepts 240
        // to 255.
        return v >= std::max(c - tolerance, 0) && v <= std::min(c + tolerance, 255);
    };
    ForEach(rect, [&](uint8_t* p) {
        if (p[3] == 0)
            return;
        // The comparison uses a straight copy, so a half-transparent edge of the key colour is
        // found too. Pixels that do not match keep their premultiplied bytes, with no rounding
        // from a round trip.
        RGBA c{p[0], p[1], p[2], p[3]};
        c.Unpremultiply();
        if (in(c.red, k.red) && in(c.green, k.green) && in(c.blue, k.blue))
            std::memset(p, 0, 4);
    });
}

// Carries the colour of pixels above the threshold sideways into weaker neighbours, up to distance
// columns or until another pixel above the threshold. Columns nearer than distance to the sides of
// the area are not used as origins, so the writes stay inside it.
void FBUF::SpreadColor(int distance, int threshold, const RECT* rect) {
    RECT a;
    if (distance <= 0 || !Area(rect, a))
        return;
    for (int y = a.top; y < a.bottom; y++)
        for (int x = a.left + distance; x < a.right - distance; x++) {
            uint8_t* p = Pixel(x, y);
            if (p[3] <= threshold)
                continue;
            for (int dir = -1; dir <= 1; dir += 2)
                for (int k = 1; k <= distance; k++) {
                    uint8_t* q = Pixel(x + dir * k, y);
                    if (q[3] > threshold)
                        break;
                    // Three bytes only: the alpha stays, so the threshold test gives the same
                    // answer for later pixels. Where two origins reach the same pixel, the one
                    // further right comes later and wins.
                    std::memcpy(q, p, 3);
                }
        }
}

void FBUF::ReplicateRow(int row) {
    if (!HasPixels() || row < 0 || row >= m_height)
        return;
    // The row itself is left out because memcpy must not be given overlapping memory.
    for (int r = 0; r < m_height; r++)
        if (r != row)
            std::memcpy(Row(r), Row(row), static_cast<size_t>(m_width) * 4);
}

void FBUF::CopyOddRows(const FBUF* other) {
    if (!other || !HasPixels() || !other->HasPixels() || other->m_width != m_width ||
        other->m_height != m_height)
        return;
    for (int r = 1; r < m_height; r += 2)
        std::memcpy(Row(r), other->Row(r), static_cast<size_t>(m_width) * 4);
}

// Moves only the alpha, down by two rows; the colours stay in place. Going from the bottom up, row
// r - 2 still holds its old alpha when it is read. The top two rows end with alpha 0.
void FBUF::ShiftAlphaTwoRows() {
    if (!HasPixels())
        return;
    for (int r = m_height - 1; r >= 0; r--)
        for (int x = 0; x < m_width; x++)
            Pixel(x, r)[3] = r >= 2 ? Pixel(x, r - 2)[3] : 0;
}

// Replaces every second row from its neighbours. These have the other parity and are never written
// in the same call, so the order of rows does not matter. They may lie just outside the rectangle,
// but not outside the picture.
void FBUF::SuppressMotion(BOOL odd, BOOL average, const RECT* rect) {
    RECT a;
    if (m_height < 2 || !Area(rect, a))
        return;
    const size_t bytes = static_cast<size_t>(a.right - a.left) * 4;
    for (int r = a.top; r < a.bottom; r++) {
        if ((r & 1) != (odd ? 1 : 0))
            continue;
        // At the top and bottom the one existing neighbour serves for both sides, which is why a
        // height of at least 2 is required.
        const int up = r == 0 ? r + 1 : r - 1;
        const int down = r == m_height - 1 ? r - 1 : r + 1;
        uint8_t* p = Pixel(a.left, r);
        const uint8_t* u = Pixel(a.left, up);
        const uint8_t* d = Pixel(a.left, down);
        if (average)
            for (size_t i = 0; i < bytes; i++)
                p[i] = static_cast<uint8_t>((u[i] + d[i]) >> 1);
        else
            std::memcpy(p, u, bytes);
    }
}

// The arrays are indexed by picture column, not from 0: with from 5 the first entry written is
// r[5]. They must therefore reach up to the last column asked for; entries outside the picture are
// left unset.
void FBUF::GetRow16(int row, int from, int to, int16_t* r, int16_t* g, int16_t* b, int16_t* a) const {
    if (!HasPixels() || row < 0 || row >= m_height)
        return;
    for (int x = std::max(from, 0); x < std::min(to, m_width); x++) {
        const uint8_t* p = Pixel(x, row);
        r[x] = p[2];
        g[x] = p[1];
        b[x] = p[0];
        a[x] = p[3];
    }
}

// As GetRow16, but the arrays are indexed by picture row.
void FBUF::GetColumn16(int column, int from, int to, int16_t* r, int16_t* g, int16_t* b,
                       int16_t* a) const {
    if (!HasPixels() || column < 0 || column >= m_width)
        return;
    for (int y = std::max(from, 0); y < std::min(to, m_height); y++) {
        const uint8_t* p = Pixel(column, y);
        r[y] = p[2];
        g[y] = p[1];
        b[y] = p[0];
        a[y] = p[3];
    }
}

namespace {
void FbufPut16(uint8_t* p, int i, const int16_t* r, const int16_t* g, const int16_t* b, const int16_t* a) {
    // Alpha is settled first because it caps the colours, which keeps the pixel premultiplied:
    // with alpha 100 a red of 140 is stored as 100, and a negative alpha clears the pixel.
    p[3] = Clamp8(a[i]);
    p[2] = std::min(Clamp8(r[i]), p[3]);
    p[1] = std::min(Clamp8(g[i]), p[3]);
    p[0] = std::min(Clamp8(b[i]), p[3]);
}
}  // namespace

// Uses the same indexing by picture column as GetRow16, so arrays filled there can be handed back
// unchanged. Pixels outside first to last - 1 keep their contents, and the arrays are read only
// between start and end - 1.
void FBUF::PutRow16(int row, int start, int end, int first, int last, const int16_t* r,
                    const int16_t* g, const int16_t* b, const int16_t* a) {
    if (!HasPixels() || row < 0 || row >= m_height)
        return;
    first = std::max(first, 0);
    last = std::min(last, m_width);
    for (int x = first; x < last; x++) {
        if (x < start || x >= end)
            std::memset(Pixel(x, row), 0, 4);
        else
            FbufPut16(Pixel(x, row), x, r, g, b, a);
    }
}

void FBUF::PutColumn16(int column, int start, int end, int first, int last, const int16_t* r,
                       const int16_t* g, const int16_t* b, const int16_t* a) {
    if (!HasPixels() || column < 0 || column >= m_width)
        return;
    first = std::max(first, 0);
    last = std::min(last, m_height);
    for (int y = first; y < last; y++) {
        if (y < start || y >= end)
            std::memset(Pixel(column, y), 0, 4);
        else
            FbufPut16(Pixel(column, y), y, r, g, b, a);
    }
}

// ---- bitmaps ----------------------------------------------------------------------------------------------

int Bitmap2Fbuf(FBUF* fbuf, const BITMAPINFO* bitmap, size_t available) {
    if (!fbuf || !bitmap)
        return 0;
    const BITMAPINFOHEADER& h = bitmap->bmiHeader;
    // The header's size field is its first 4 bytes and must be readable before it is looked at.
    if (available && available < sizeof(DWORD))
        return 0;
    if (h.biSize == 12 || h.biSize < 40 || (available && available < h.biSize))
        return 0;
    // Taken in 64 bits because a top-down bitmap has a negative height, and the lowest 32-bit
    // value has no positive counterpart there.
    const int64_t width = h.biWidth, height = std::llabs(static_cast<int64_t>(h.biHeight));
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || FbufByteSize(static_cast<int>(width), static_cast<int>(height)) < 0)
        return 0;
    // A buffer that already has a size is never resized; the bitmap has to match it exactly.
    if (fbuf->Width() || fbuf->Height()) {
        if (fbuf->Width() != width || fbuf->Height() != height) {
            debug_printf("Bitmap2Fbuf:: Wrong size fbuf\n");
            return 0;
        }
    }
    const FDib dib(&h);
    // The pixels must lie inside the block the caller knows of (when it says how large it is).
    const int64_t headerAndColours = static_cast<int64_t>(h.biSize) + dib.GetColorTableSize();
    if (available) {
        // For the depths copied directly below, the extent is counted from the picture's height
        // and stride, the span the row loops will really read.
        const int64_t rows = h.biBitCount == 24 || h.biBitCount == 32 ? height * dib.GetStride() : dib.GetImageSize();
        if (dib.GetStride() == 0 || headerAndColours + rows > static_cast<int64_t>(available))
            return 0;
    }
    // Only a buffer without a width gets memory here. One that has a size but no pixels is turned
    // away by the next test.
    if (!fbuf->Width()) {
        fbuf->SetSize(static_cast<int>(width), static_cast<int>(height));
        fbuf->Allocate();
    }
    if (!fbuf->HasPixels())
        return 0;
    const int w = static_cast<int>(width), rows = static_cast<int>(height);
    // These pixels carry no alpha, so each is made fully opaque while it is widened from 3 to 4
    // bytes.
    if (h.biBitCount == 24 && (h.biCompression == 0 || h.biCompression == 3)) {
        for (int y = 0; y < rows; y++) {
            const uint8_t* src = dib.PixelAddress(0, y);
            uint8_t* dst = fbuf->Row(y);
            for (int x = 0; x < w; x++, src += 3, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
        return 1;
    }
    if (h.biBitCount == 32 && (h.biCompression == 0 || h.biCompression == 3)) {
        const size_t rowBytes = static_cast<size_t>(w) * 4;
        if (h.biHeight > 0) {
            // One block, bottom-up like the buffer's own pixels; never more than the picture.
            const int64_t stated = h.biSizeImage ? static_cast<int64_t>(h.biSizeImage) : height * static_cast<int64_t>(rowBytes);
            const size_t bytes = static_cast<size_t>(std::min<int64_t>(stated, height * static_cast<int64_t>(rowBytes)));
            // The last picture row has the lowest address, so the copy starts there and runs
            // upwards through the picture. This relies on the buffer's rows being bottom-up.
            std::memcpy(fbuf->Row(rows - 1), dib.GetBits(), bytes);
        } else {
            // A top-down bitmap stores its rows in the opposite order, so they are placed one by
            // one.
            for (int y = 0; y < rows; y++)
                std::memcpy(fbuf->Row(y), dib.PixelAddress(0, y), rowBytes);
        }
        return 1;
    }
    // Other depths through the platform: a device-dependent bitmap read back in this form.
    if (available && dib.GetTotalSize() + (static_cast<int64_t>(h.biSize) - 40) > static_cast<int64_t>(available))
        return 0;
    HDC dc = GetDC(GetDesktopWindow());
    HBITMAP made = CreateDIBitmap(dc, &h, CBM_INIT, dib.GetBits(), bitmap, DIB_RGB_COLORS);
    int read = 0;
    if (!made) {
        debug_printf("CreateDIBitmap failed error %d\n", static_cast<int>(GetLastError()));
    } else {
        // The buffer's own header is passed as the wanted format, so the platform converts to
        // 32-bit bottom-up rows, written from the lowest address. The result is the number of rows
        // read, and 0 means failure.
        read = GetDIBits(dc, made, 0, static_cast<UINT>(rows), fbuf->Row(rows - 1),
                         reinterpret_cast<BITMAPINFO*>(const_cast<BITMAPINFOHEADER*>(fbuf->GetHeader())),
                         DIB_RGB_COLORS);
        DeleteObject(made);
    }
    // Reached whether or not the bitmap could be made, so the screen's context is given back
    // either way.
    ReleaseDC(GetDesktopWindow(), dc);
    return read > 0 ? 1 : 0;
}
