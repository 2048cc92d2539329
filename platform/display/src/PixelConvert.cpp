// Pixels of any depth as 0x00RRGGBB: what the presenter's texture, the PNG writer and the pixel
// comparisons of tests read.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>

#include <plat/DisplayTesting.h>

#include "DisplayInternal.h"

namespace plat::display {
namespace detail {
namespace {

// A channel mask as shift and width, to widen any channel to eight bits.
struct Channel {
    // The lowest set bit and the number of set bits, which describe the channel only if the mask's
    // bits are contiguous. Mask 0x07E0 gives shift 5 and 6 bits.
    int shift = 0, bits = 0;
    explicit Channel(uint32_t mask) {
        // An empty mask keeps both at 0. Counting its trailing zeros would give 32, which is no
        // valid shift for a 32-bit value.
        if (mask) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask);
        }
    }
    // The mask must be the one the Channel was built from. A channel without bits reads as 0.
    uint32_t Expand(uint32_t pixel, uint32_t mask) const {
        if (!bits)
            return 0;
        uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top eight bits: a 10-bit 0x3FF becomes 0xFF.
        if (bits >= 8)
            return v >> (bits - 8);
        // Replicate the high bits into the low ones, so full scale stays full scale.
        uint32_t out = 0;
        int filled = 0;
        // For five bits and v = 16, two rounds give 16 * 32 + 16 = 528 with ten bits filled, and
        // dropping the two surplus bits leaves 132. Full scale 31 gives 1023 and then 255.
        while (filled < 8) {
            out = (out << bits) | v;
            filled += bits;
        }
        return out >> (filled - 8);
    }
};

// The top byte stays 0, as in the other conversions, so words from surfaces of different depths
// can be compared directly.
uint32_t Xrgb(const gdi::PaletteEntry& e) {
    return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
}

// For 1, 4 and 8 bits per pixel. Looking up prepared words saves rebuilding the colour for each
// pixel.
void ConvertIndexed(const PixelView& v, int x, int y, int w, int h, uint32_t* dst, size_t pitch) {
    const int bpp = v.bitsPerPixel;
    const int count = 1 << bpp;
    // Zero-filled to the full 256 entries, so a pixel whose index lies beyond a short colour table
    // comes out black instead of reading past the table.
    std::array<uint32_t, 256> lut{};
    for (int i = 0; i < count && size_t(i) < v.colorCount; ++i)
        lut[i] = Xrgb(v.colors[i]);
    const int perByte = 8 / bpp;
    const uint32_t mask = uint32_t(count - 1);
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = v.Row(y + row);
        uint32_t* out = dst + row * pitch;
        if (bpp == 8) {
            for (int col = 0; col < w; ++col)
                out[col] = lut[src[x + col]];
            continue;
        }
        for (int col = 0; col < w; ++col) {
            int px = x + col;
            // At 4 bits, pixel 5 is in byte 2 with shift 8 - 4 * 2 = 0, the low half. At 1 bit,
            // pixel 10 is in byte 1 with shift 8 - 3 = 5.
            int shift = 8 - bpp * (px % perByte + 1);  // leftmost pixel in the high bits
            out[col] = lut[(src[px / perByte] >> shift) & mask];
        }
    }
}

template <int Bytes>
void ConvertMasked(const PixelView& v, int x, int y, int w, int h, uint32_t* dst, size_t pitch,
                   uint32_t rm, uint32_t gm, uint32_t bm) {
    const Channel r(rm), g(gm), b(bm);
    // The common 32-bit layout already has the channels in place, so masking off the top byte
    // gives what three Expand calls would.
    const bool plain = Bytes == 4 && rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF;
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = v.Row(y + row) + x * Bytes;
        uint32_t* out = dst + row * pitch;
        for (int col = 0; col < w; ++col, src += Bytes) {
            // Built byte by byte, low byte first, so neither the row's alignment nor the machine's
            // byte order matters. The fourth byte is widened before its shift, as it could
            // otherwise reach the sign bit of an int.
            uint32_t p = Bytes == 2 ? uint32_t(src[0] | (src[1] << 8))
                                    : uint32_t(src[0] | (src[1] << 8) | (src[2] << 16) |
                                               (uint32_t(src[3]) << 24));
            out[col] = plain ? (p & 0xFFFFFF)
                             : (r.Expand(p, rm) << 16) | (g.Expand(p, gm) << 8) | b.Expand(p, bm);
        }
    }
}

}  // namespace

// The view borrows the surface's pixels and colour table. It holds only while the surface lives
// and its memory is unchanged, so callers keep the lock or, like the presenter's Frame, point the
// view at their own copies.
PixelView ViewOf(const gdi::Surface& s) {
    PixelView v;
    v.bits = s.Bits();
    v.width = s.Width();
    v.height = s.Height();
    v.bitsPerPixel = s.BitsPerPixel();
    v.stride = s.Stride();
    v.bottomUp = s.BottomUp();
    v.colors = s.ColorTable().data();
    v.colorCount = s.ColorTable().size();
    v.redMask = s.redMask;
    v.greenMask = s.greenMask;
    v.blueMask = s.blueMask;
    return v;
}

// Takes no lock and checks no bounds: the rectangle must lie inside the view.
void ConvertView(const PixelView& v, int x, int y, int w, int h, uint32_t* dst, size_t pitch) {
    switch (v.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        ConvertIndexed(v, x, y, w, h, dst, pitch);
        break;
    case 16:
        // One set mask is enough to use all three as given, and a channel whose mask is 0 then
        // reads as 0.
        if (v.redMask | v.greenMask | v.blueMask)
            ConvertMasked<2>(v, x, y, w, h, dst, pitch, v.redMask, v.greenMask, v.blueMask);
        else
            ConvertMasked<2>(v, x, y, w, h, dst, pitch, 0x7C00, 0x03E0, 0x001F);
        break;
    case 24:
        for (int row = 0; row < h; ++row) {
            // 24-bit pixels are stored as blue, green, red.
            const uint8_t* src = v.Row(y + row) + x * 3;
            uint32_t* out = dst + row * pitch;
            for (int col = 0; col < w; ++col, src += 3)
                out[col] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
        }
        break;
    case 32:
        if (v.redMask | v.greenMask | v.blueMask)
            ConvertMasked<4>(v, x, y, w, h, dst, pitch, v.redMask, v.greenMask, v.blueMask);
        else
            ConvertMasked<4>(v, x, y, w, h, dst, pitch, 0xFF0000, 0xFF00, 0xFF);
        break;
    // Other depths give black, so the destination is written in this case too.
    default:
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                dst[row * pitch + col] = 0;
        break;
    }
}

}  // namespace detail

// The first word written is the first pixel left after clipping: with area.left at -5,
// destination[0] is column 0. If nothing is left, the destination stays untouched.
void ConvertToXrgb(const gdi::Surface& source, const RECT& area, uint32_t* destination,
                   size_t dstPitch) {
    int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
    int right = std::min<int>(area.right, source.Width());
    int bottom = std::min<int>(area.bottom, source.Height());
    if (right <= left || bottom <= top)
        return;
    // Held through the whole conversion, because the view points straight into the surface's
    // memory.
    std::lock_guard guard(detail::LockOf(source));
    detail::ConvertView(detail::ViewOf(source), left, top, right - left, bottom - top,
                        destination, dstPitch);
}

std::string DescribeDifference(const gdi::Surface& actual, const gdi::Surface& expected,
                               const RECT* area) {
    char line[200];
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        std::snprintf(line, sizeof line, "sizes differ: %dx%d, expected %dx%d", actual.Width(),
                      actual.Height(), expected.Width(), expected.Height());
        return line;
    }
    RECT r = area ? *area : RECT{0, 0, actual.Width(), actual.Height()};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, actual.Width());
    r.bottom = std::min<LONG>(r.bottom, actual.Height());
    // An area wholly outside the surfaces counts as no difference.
    if (r.right <= r.left || r.bottom <= r.top)
        return "";
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> a(size_t(w) * h), e(size_t(w) * h);
    // Each call locks its own surface and releases it again, so the two locks are not held
    // together here.
    ConvertToXrgb(actual, r, a.data(), w);
    ConvertToXrgb(expected, r, e.data(), w);
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The counter rises only for differing pixels, and its old value 0 marks the first of
        // them.
        if (a[i] != e[i] && differing++ == 0)
            first = i;
    }
    if (!differing)
        return "";
    // The index counts within the clipped area. With w = 10, first = 23 is column 3 of row 2, and
    // the area's corner is added to get surface coordinates.
    std::snprintf(line, sizeof line,
                  "%zu of %zu pixels differ; first at (%d,%d): 0x%06X, expected 0x%06X (RGB)",
                  differing, a.size(), int(r.left + first % w), int(r.top + first / w),
                  unsigned(a[first]), unsigned(e[first]));
    return line;
}

}  // namespace plat::display
