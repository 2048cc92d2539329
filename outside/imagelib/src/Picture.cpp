/*
 * Builds blank bitmap blocks and turns stored pixels back into red, green and blue. MakePicture
 * lays out header, colour table and zeroed rows in one allocation; callers then fill the rows, and
 * GreyTable the palette. Rgb reads the other way, so the JPEG writer and the resampling code need
 * not know depth, palette or row order.
 */
#include "Picture.h"

#include <cstring>
#include <new>

namespace imagelib {

// Pushes no error itself, so callers add their own entry on false. A size out of range leaves the
// picture untouched.
bool MakePicture(Picture& p, int width, int height, int bitCount, int colours) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > kMaxPixels)
        return false;
    size_t stride = Picture::StrideFor(width, bitCount);
    size_t info = sizeof(BITMAPINFOHEADER) + 4 * size_t(colours);
    try {
        p.block.assign(info + stride * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    p.infoSize = info;
    BITMAPINFOHEADER& h = p.Header();
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // Positive height means bottom-up: Row(0) is the last row in the block.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(stride * size_t(height));
    h.biClrUsed = DWORD(colours);
    return true;
}

void GreyTable(Picture& p) {
    int n = int(p.Header().biClrUsed);
    for (int i = 0; i < n; ++i) {
        // 16 colours step by 17, from 0 to 255; a single entry would divide by zero, so it stays
        // black.
        BYTE v = BYTE(n > 1 ? i * 255 / (n - 1) : 0);
        p.Colours()[i] = RGBQUAD{v, v, v, 0};
    }
}

namespace {
// Scales one field to 0..255: mask 0x7C00 shifts down to 31, so a field of 16 gives 16 * 255 / 31
// = 131.
uint8_t Channel(uint32_t value, uint32_t mask) {
    // A zero mask has no set bit to stop the loop below.
    if (!mask)
        return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        value >>= 1;
    }
    value &= mask;
    return mask ? uint8_t(value * 255 / mask) : 0;
}
}  // namespace

void Picture::Rgb(int x, int y, uint8_t out[3]) const {
    const BITMAPINFOHEADER& h = Header();
    const uint8_t* row = Row(y);
    int bpp = h.biBitCount;
    if (bpp <= 8) {
        unsigned index;
        // Leftmost pixels sit in the high bits: at 1 bit, x = 10 is bit 5 of byte 1.
        if (bpp == 8)
            index = row[x];
        else if (bpp == 4)
            index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        else
            index = (row[x / 8] >> (7 - (x & 7))) & 1;
        unsigned count = h.biClrUsed ? h.biClrUsed : 1u << bpp;
        // Past the table lie the rows, so such an index gives black.
        if (index >= count) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        const RGBQUAD& c = Colours()[index];
        out[0] = c.rgbRed;
        out[1] = c.rgbGreen;
        out[2] = c.rgbBlue;
        return;
    }
    // Used only with BI_BITFIELDS, where red, green and blue masks directly follow the header.
    const uint32_t* masks = reinterpret_cast<const uint32_t*>(block.data() + sizeof(BITMAPINFOHEADER));
    bool fields = h.biCompression == BI_BITFIELDS;
    if (bpp == 16) {
        uint32_t v = Le16(row + 2 * x);
        uint32_t r = fields ? masks[0] : 0x7C00, g = fields ? masks[1] : 0x3E0, b = fields ? masks[2] : 0x1F;
        out[0] = Channel(v, r);
        out[1] = Channel(v, g);
        out[2] = Channel(v, b);
    } else if (bpp == 24) {
        out[0] = row[3 * x + 2];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x];
    } else {
        uint32_t v = Le32(row + 4 * x);
        uint32_t r = fields ? masks[0] : 0xFF0000, g = fields ? masks[1] : 0xFF00, b = fields ? masks[2] : 0xFF;
        out[0] = Channel(v, r);
        out[1] = Channel(v, g);
        out[2] = Channel(v, b);
    }
}

}  // namespace imagelib
