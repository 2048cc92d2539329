// Pixel storage behind bitmaps, DIB sections and the screen: the one thing every drawing operation
// writes to.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat::gdi {

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

class Surface {
public:
    // Memory of its own, zero-filled. bitsPerPixel is 1, 4, 8, 16, 24 or 32; rows are padded to
    // four bytes. bottomUp tells the memory order of rows (DIBs are bottom-up unless their height
    // is negative); Row(y) always counts from the top.
    Surface(int width, int height, int bitsPerPixel, bool bottomUp = false);
    // Over memory owned elsewhere (a DIB section's bits, a mapped view). The memory must outlive
    // it.
    Surface(int width, int height, int bitsPerPixel, bool bottomUp, uint8_t* bits, int stride);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bpp_; }
    int Stride() const { return stride_; }
    bool BottomUp() const { return bottomUp_; }
    uint8_t* Bits() { return bits_; }
    const uint8_t* Bits() const { return bits_; }
    uint8_t* Row(int y) {
        return bits_ + static_cast<ptrdiff_t>(bottomUp_ ? height_ - 1 - y : y) * stride_;
    }
    const uint8_t* Row(int y) const {
        return bits_ + static_cast<ptrdiff_t>(bottomUp_ ? height_ - 1 - y : y) * stride_;
    }

    // Colour table of surfaces up to 8 bits per pixel.
    std::vector<PaletteEntry>& ColorTable() { return colors_; }
    const std::vector<PaletteEntry>& ColorTable() const { return colors_; }
    // Channel masks of 16- and 32-bit surfaces (5-5-5 and 8-8-8 by default).
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    // An 8-bit screen (or a bitmap made compatible with one): its indices are the system palette's,
    // so colours reach it through the realized palette of the DC that draws.
    bool paletteDevice = false;

    // Bytes of one row: width x bits rounded up to four bytes.
    static int StrideFor(int width, int bitsPerPixel) {
        return static_cast<int>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
    }
    bool IsIndexed() const { return bpp_ <= 8; }
    // Same bits per pixel, masks and colour table: raw pixels copy without conversion.
    bool SameFormat(const Surface& other) const;
    // The nearest colour-table index (squared distance, lowest index on a tie).
    int NearestIndex(uint32_t colorref) const;

    // A pixel as 0x00BBGGRR (the COLORREF order); indexed pixels go through the colour table.
    uint32_t GetPixel(int x, int y) const;
    // Writes the nearest representable colour (nearest table index for indexed surfaces).
    void SetPixel(int x, int y, uint32_t colorref);
    // The raw stored value (an index, or the packed pixel).
    uint32_t GetRaw(int x, int y) const;
    void SetRaw(int x, int y, uint32_t value);
    // Packs a colour into this surface's raw pixel value.
    uint32_t Pack(uint32_t colorref) const;
    uint32_t Unpack(uint32_t raw) const;

    // The screen surface is read by the presenter thread while the program draws: drawing takes
    // this lock around each operation and bumps the change count afterwards.
    std::recursive_mutex& Lock() { return lock_; }
    void Touch() { ++changes_; }
    uint64_t Changes() const { return changes_; }

private:
    int width_, height_, bpp_, stride_;
    bool bottomUp_;
    std::unique_ptr<uint8_t[]> owned_;
    uint8_t* bits_;
    std::vector<PaletteEntry> colors_;
    std::recursive_mutex lock_;
    uint64_t changes_ = 0;
};

}  // namespace plat::gdi
