// Pixel storage: raw access per depth and the colour packing every drawing path goes through.
#include <plat/gdi/Surface.h>

#include <bit>
#include <cstring>

namespace plat::gdi {
namespace {

// Stores pixels at 1 to 32 bits each and converts them to and from COLORREF, which holds red in
// its low byte. A write runs Pack, which picks a table index or shifts channels into masks, then
// SetRaw; a read runs GetRaw, then Unpack. Both constructors finish by giving 16-bit and 32-bit
// surfaces that have no masks the 5-5-5 or 8-8-8 layout, so the masks must not be needed before
// that point. The column is used as given, so callers clip first.
void DefaultMasks(Surface& s) {
    if (s.BitsPerPixel() == 16 && !s.redMask && !s.greenMask && !s.blueMask) {
        s.redMask = 0x7C00;
        s.greenMask = 0x03E0;
        s.blueMask = 0x001F;
    } else if (s.BitsPerPixel() == 32 && !s.redMask && !s.greenMask && !s.blueMask) {
        s.redMask = 0xFF0000;
        s.greenMask = 0x00FF00;
        s.blueMask = 0x0000FF;
    }
}

// Fits an 8-bit channel into a contiguous mask. Narrow masks drop low bits: 0xFF in 5 bits is
// 0x1F. Wider ones repeat the high bits below, so in 10 bits 0xFF becomes 0x3FC | 0x3 = 0x3FF and
// full scale is kept.
uint32_t PackChannel(uint32_t c8, uint32_t mask) {
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v =
        bits >= 8 ? (c8 << (bits - 8)) | (bits > 8 ? c8 >> (16 - bits) : 0) : c8 >> (8 - bits);
    return (v << shift) & mask;
}

uint32_t UnpackChannel(uint32_t raw, uint32_t mask) {
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = (raw & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    // Replicate the high bits downwards, so that full scale stays full scale.
    uint32_t out = v << (8 - bits);
    // With 5 bits, 0x1F starts as 0xF8 and gains 0xF8 >> 5 = 7, giving 0xFF; 0x10 gives 0x84.
    // Masks under 4 bits need more than one pass.
    for (int have = bits; have < 8; have += bits)
        out |= (v << (8 - bits)) >> have;
    return out & 0xFF;
}

}  // namespace

Surface::Surface(int width, int height, int bitsPerPixel, bool bottomUp)
    : width_(width),
      height_(height),
      bpp_(bitsPerPixel),
      stride_(StrideFor(width, bitsPerPixel)),
      bottomUp_(bottomUp) {
    size_t bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height_ > 0 ? height_ : 0);
    // The trailing parentheses zero the pixels. An empty surface still gets one byte, so bits_ is
    // not null.
    owned_.reset(new uint8_t[bytes ? bytes : 1]());
    bits_ = owned_.get();
    DefaultMasks(*this);
}

// Wraps memory the caller owns: owned_ stays empty, so the bits must outlive the surface, and the
// stride is the caller's instead of the computed one.
Surface::Surface(int width, int height, int bitsPerPixel, bool bottomUp, uint8_t* bits, int stride)
    : width_(width),
      height_(height),
      bpp_(bitsPerPixel),
      stride_(stride),
      bottomUp_(bottomUp),
      bits_(bits) {
    DefaultMasks(*this);
}

// True when a raw value means the same colour on both surfaces. Palettes must match in size and
// order, since raw values there are indexes.
bool Surface::SameFormat(const Surface& other) const {
    if (bpp_ != other.bpp_)
        return false;
    if (bpp_ == 16 || bpp_ == 32)
        return redMask == other.redMask && greenMask == other.greenMask &&
               blueMask == other.blueMask;
    if (bpp_ <= 8) {
        if (colors_.size() != other.colors_.size())
            return false;
        for (size_t i = 0; i < colors_.size(); ++i) {
            const auto& a = colors_[i];
            const auto& b = other.colors_[i];
            if (a.red != b.red || a.green != b.green || a.blue != b.blue)
                return false;
        }
    }
    return true;
}

// Least squared RGB distance; on a tie the lowest index wins, and an empty table yields 0. The
// largest distance is 3 * 255 * 255 = 195075, well below the starting value.
int Surface::NearestIndex(uint32_t colorref) const {
    int r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < colors_.size(); ++i) {
        int dr = colors_[i].red - r, dg = colors_[i].green - g, db = colors_[i].blue - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

uint32_t Surface::GetRaw(int x, int y) const {
    const uint8_t* row = Row(y);
    switch (bpp_) {
        // The leftmost pixel is the top bit: x = 10 reads byte 1 and shifts it right by 5.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        case 8: return row[x];
        case 16: return row[2 * x] | (row[2 * x + 1] << 8);
        case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        case 32: {
            uint32_t v;
            // Copied bytewise because borrowed rows need not be aligned for a 32-bit read.
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
    return 0;
}

void Surface::SetRaw(int x, int y, uint32_t value) {
    uint8_t* row = Row(y);
    switch (bpp_) {
        case 1: {
            // Depths below 8 share a byte between pixels, so the neighbours' bits have to be
            // preserved.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (value & 1)
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= static_cast<uint8_t>(~bit);
            break;
        }
        case 4:
            if (x & 1)
                row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
            else
                row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
            break;
        case 8: row[x] = static_cast<uint8_t>(value); break;
        case 16:
            row[2 * x] = static_cast<uint8_t>(value);
            row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            break;
        case 24:
            row[3 * x] = static_cast<uint8_t>(value);
            row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
            break;
        case 32: std::memcpy(row + 4 * x, &value, 4); break;
    }
}

uint32_t Surface::Pack(uint32_t colorref) const {
    uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
    switch (bpp_) {
        case 1:
        case 4:
        case 8:
            if (colors_.empty()) {
                // A table-less 1-bit surface is black and white.
                if (bpp_ == 1)
                    return (r * 30 + g * 59 + b * 11) >= 12800 ? 1 : 0;
                return 0;
            }
            return static_cast<uint32_t>(NearestIndex(colorref));
        case 24: return b | (g << 8) | (r << 16);
        case 16:
        case 32:
            if (redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF)
                return b | (g << 8) | (r << 16);
            return PackChannel(r, redMask) | PackChannel(g, greenMask) | PackChannel(b, blueMask);
    }
    return 0;
}

uint32_t Surface::Unpack(uint32_t raw) const {
    switch (bpp_) {
        case 1:
        case 4:
        case 8:
            // An index beyond the table reads as black instead of running past its end.
            if (raw < colors_.size()) {
                const auto& c = colors_[raw];
                return c.red | (c.green << 8) | (c.blue << 16);
            }
            if (bpp_ == 1 && colors_.empty())
                return raw ? 0xFFFFFF : 0;
            return 0;
        case 24: return ((raw >> 16) & 0xFF) | (raw & 0xFF00) | ((raw & 0xFF) << 16);
        case 16:
        case 32:
            if (redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF)
                return ((raw >> 16) & 0xFF) | (raw & 0xFF00) | ((raw & 0xFF) << 16);
            return UnpackChannel(raw, redMask) | (UnpackChannel(raw, greenMask) << 8) |
                   (UnpackChannel(raw, blueMask) << 16);
    }
    return 0;
}

uint32_t Surface::GetPixel(int x, int y) const {
    return Unpack(GetRaw(x, y));
}

// Packs on each call, which on a palette surface means a table search; a loop with one colour can
// Pack once and use SetRaw.
void Surface::SetPixel(int x, int y, uint32_t colorref) {
    SetRaw(x, y, Pack(colorref));
}

}  // namespace plat::gdi
