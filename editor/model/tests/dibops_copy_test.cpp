/*
 * Checks what arrives when one picture is copied into another: clipping and overlap, whole box
 * frames, changes of depth, run-length data, tiling, borders and conversion in place. Sources that
 * need a colour table, colour masks or encoded data are laid out byte by byte in a Raw, whose Dib
 * is attached to that block. The tests run the operation and read the target back, with row 0 at
 * the top even where the data start with the bottom row. Several targets are first filled with a
 * marker value, so that pixels which must be left alone, or must be cleared, can be told apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dib_test_util.h"
#include "model/Dib.h"

using namespace dibtest;

namespace {

// A picture with its colour table or header laid out by hand, for formats Create does not make.
struct Raw {
    // Declared before dib, so it is destroyed after it: the picture is attached to pointers into
    // this buffer. The block gets its final size before those pointers are taken and must not be
    // resized afterwards.
    std::vector<BYTE> block;
    Dib dib;
    Raw(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& colours, const std::vector<BYTE>& bits) {
        block.resize(40 + colours.size() * 4 + bits.size());
        std::memcpy(block.data(), &h, 40);
        if (!colours.empty())
            std::memcpy(block.data() + 40, colours.data(), colours.size() * 4);
        if (!bits.empty())
            std::memcpy(block.data() + 40 + colours.size() * 4, bits.data(), bits.size());
        // The data pointer is passed explicitly, 40 header bytes plus 4 per colour into the block,
        // so it does not depend on the colour count in the header.
        dib.Attach(reinterpret_cast<BITMAPINFO*>(block.data()), block.data() + 40 + colours.size() * 4);
    }
};

// RGBQUAD stores blue first, so entry i has blue i * 10, green one more and red two more: entry 3
// reads back as RGB(32, 31, 30). The three channels differ, which exposes swapped bytes. Beyond 26
// entries the values would wrap.
std::vector<RGBQUAD> Palette(int n) {
    std::vector<RGBQUAD> p(n);
    for (int i = 0; i < n; ++i) p[i] = RGBQUAD{BYTE(i * 10), BYTE(i * 10 + 1), BYTE(i * 10 + 2), 0};
    return p;
}

TEST(DibCopy, OverlappingCopyIntoItselfMatchesACopyFromElsewhere) {
    for (int h : {6, -6}) {
        Dib dib(4, h, 24), separate(4, h, 24);
        FillPattern(dib);
        std::memcpy(separate.GetBits(), dib.GetBits(), dib.ImageSize());
        Dib expected(4, h, 24);
        std::memcpy(expected.GetBits(), dib.GetBits(), dib.ImageSize());
        // Rows 1 to 5 receive rows 0 to 4, so rows 1 to 4 are both read and written. Copied in the
        // wrong order, row 0 would be smeared down the picture. The heights 6 and -6 store the
        // rows in opposite directions, so each needs its own safe order.
        CRect lower(0, 1, 4, 6);
        POINT from = {0, 0};
        ASSERT_TRUE(expected.Copy(separate, &lower, &from));
        ASSERT_TRUE(dib.Copy(dib, &lower, &from));
        EXPECT_EQ(std::memcmp(dib.GetBits(), expected.GetBits(), dib.ImageSize()), 0) << h;
    }
}

TEST(DibCopy, ClippingShiftsTheSourceByTheSameAmount) {
    Dib src(4, 4, 8), dst(4, 4, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel(x, y, y * 16 + x);
    dst.Set(0xEE);
    // Cut to the target, the rectangle becomes columns 0 to 2 and rows 0 to 1. One column and two
    // rows were lost, so reading starts at source (1, 2), whose value is 2 * 16 + 1 = 0x21. Column
    // 3 and row 2 lie outside and keep 0xEE.
    CRect r(-1, -2, 3, 2);  // overhangs left and top
    POINT origin = {0, 0};
    ASSERT_TRUE(dst.Copy(src, &r, &origin));
    EXPECT_EQ(dst.GetPixel(0, 0), 0x21u);  // source (1, 2)
    EXPECT_EQ(dst.GetPixel(2, 0), 0x23u);
    EXPECT_EQ(dst.GetPixel(3, 0), 0xEEu);
    EXPECT_EQ(dst.GetPixel(0, 2), 0xEEu);
    CRect outside(10, 10, 12, 12);
    EXPECT_TRUE(dst.Copy(src, &outside));  // nothing left: still done
}

TEST(DibCopy, BoxFramesMoveWhole) {
    Dib a, b;
    ASSERT_TRUE(a.CreateForFormat(Dib::FormatVmra));
    ASSERT_TRUE(b.CreateForFormat(Dib::FormatVmra));
    FillPattern(a, 5);
    std::memset(b.GetBits(), 0, b.ImageSize());
    // The rectangle names a single pixel, yet all 12600 bytes must arrive: a box frame is encoded
    // data and cannot be cut by pixels. The target was zeroed first, so a partial copy would
    // differ.
    CRect one(3, 3, 4, 4);
    ASSERT_TRUE(b.Copy(a, &one));
    EXPECT_EQ(std::memcmp(a.GetBits(), b.GetBits(), 12600), 0);
    // A frame into a plain picture is not something Copy knows.
    Dib plain(160, 120, 24);
    EXPECT_FALSE(plain.Copy(a));
}

TEST(DibCopy, ConversionsToTwentyFourBits) {
    // 8 -> 24 and 4 -> 24 and 1 -> 24 through the colour table.
    Raw p8(Header(3, 1, 8, BI_RGB, 0, 4), Palette(4), {1, 3, 0, 0});
    Dib out(3, 1, 24);
    ASSERT_TRUE(out.Copy(p8.dib));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(12, 11, 10));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(32, 31, 30));

    Raw p4(Header(3, 1, 4, BI_RGB, 0, 16), Palette(16), {0x21, 0x50, 0, 0});
    ASSERT_TRUE(out.Copy(p4.dib));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(22, 21, 20));  // high nibble first
    EXPECT_EQ(out.GetPixel(1, 0), RGB(12, 11, 10));
    EXPECT_EQ(out.GetPixel(2, 0), RGB(52, 51, 50));

    // 0xA0 is 1010 0000 in binary and the highest bit is the leftmost pixel, so the row reads 1,
    // 0, 1.
    Raw p1(Header(3, 1, 1, BI_RGB, 0, 2), Palette(2), {0xA0, 0, 0, 0});
    ASSERT_TRUE(out.Copy(p1.dib));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(12, 11, 10));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(2, 1, 0));

    // Going from 4 to 8 bits keeps the indices themselves and does not look up colours: 0x21, 0x50
    // gives 2, 1, 5.
    Dib to8(3, 1, 8);
    ASSERT_TRUE(to8.Copy(p4.dib));
    EXPECT_EQ(to8.GetPixel(0, 0), 2u);
    EXPECT_EQ(to8.GetPixel(2, 0), 5u);
}

TEST(DibCopy, SixteenBitFormats) {
    // 5-5-5 white-ish and 5-6-5 green.
    Raw p555(Header(2, 1, 16), {}, {0xFF, 0x7F, 0xE0, 0x03});
    Dib out(2, 1, 24);
    ASSERT_TRUE(out.Copy(p555.dib));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(0xF8, 0xF8, 0xF8));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(0, 0xF8, 0));

    BITMAPINFOHEADER h = Header(2, 1, 16, BI_BITFIELDS, 0, 3);
    std::vector<RGBQUAD> masks(3);
    DWORD m565[3] = {0xF800, 0x7E0, 0x1F};
    std::memcpy(masks.data(), m565, 12);
    std::vector<RGBQUAD> withRoom = masks;
    // Three masks of 4 bytes and three colours of 4 bytes take 24 bytes after the header, which
    // puts the pixels at byte 64 of the block.
    withRoom.resize(6);  // colour table of 3 plus the masks
    std::memcpy(withRoom.data() + 3, m565, 12);
    Raw p565(h, withRoom, {0xE0, 0x07, 0, 0});
    // The masks follow the header directly.
    std::memcpy(p565.block.data() + 40, m565, 12);
    ASSERT_TRUE(out.Copy(p565.dib));
    // Green has six bits here: 63 shifted up by 2 is 0xFC.
    EXPECT_EQ(out.GetPixel(0, 0), RGB(0, 0xFC, 0));

    // Masks of zero match no known 16-bit layout, so the copy must refuse before it touches the
    // target, which keeps 0x123456.
    Raw bad(Header(2, 1, 16, BI_BITFIELDS, 0, 0), std::vector<RGBQUAD>(3), {1, 2, 3, 4});
    EXPECT_FALSE(bad.dib.Get16BitFormat());
    out.Set(0x123456);
    EXPECT_FALSE(out.Copy(bad.dib));
    EXPECT_EQ(out.GetPixel(0, 0), 0x123456u);
}

TEST(DibCopy, AlphaIsDroppedOrKept) {
    Dib d32(1, 1, 32), d24(1, 1, 24);
    // The two depths order their pixel values differently. A 32-bit value has blue in its lowest
    // byte, a 24-bit one has red there as a COLORREF does, so 0x102030 reads back as 0x302010.
    d32.SetPixel(0, 0, 0x7F102030);
    ASSERT_TRUE(d24.Copy(d32));
    EXPECT_EQ(d24.GetPixel(0, 0), 0x00302010u);
    d24.SetPixel(0, 0, 0x00AABBCC);
    ASSERT_TRUE(d32.Copy(d24));
    EXPECT_EQ(d32.GetPixel(0, 0), 0x7FCCBBAAu);  // the fourth byte stays
}

TEST(DibRle, EightBitRunsEscapesAndAbsoluteRuns) {
    // Bottom row: run of 3 x 7, absolute 3 bytes (padded); then next line: delta, run past the row.
    std::vector<BYTE> rle = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0,      // row 2 (bottom)
                             0, 2, 2, 0, 9, 5, 0, 0,            // row 1: skip 2, run of 9 cut at the edge
                             0, 1};
    Raw src(Header(6, 3, 8, BI_RLE8, static_cast<DWORD>(rle.size()), 16), Palette(16), rle);
    Dib out(6, 3, 8);
    // The marker shows that decoding clears the target: row 0, which the stream does not reach,
    // and the two pixels skipped in row 1 must come out as 0, not 0xEE.
    out.Set(0xEE);
    ASSERT_TRUE(out.Copy(src.dib));
    BYTE bottom[6] = {7, 7, 7, 1, 2, 3};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.GetPixel(x, 2), bottom[x]) << x;
    BYTE middle[6] = {0, 0, 5, 5, 5, 5};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.GetPixel(x, 1), middle[x]) << x;
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.GetPixel(x, 0), 0u);  // cleared, never written

    Dib rgb(6, 3, 24);
    ASSERT_TRUE(rgb.Copy(src.dib));
    EXPECT_EQ(rgb.GetPixel(0, 2), RGB(72, 71, 70));
}

TEST(DibRle, FourBitWithDeltaLeavesSkippedPixelsZero) {
    // The run 4, 0x12 alternates its nibbles into 1 2 1 2 on the bottom row. The escape 0, 2, 1, 1
    // moves from column 4 to column 5 and one row up. The absolute run then takes three nibbles, 3
    // 4 5, from two bytes, an even number that needs no padding.
    std::vector<BYTE> rle = {4, 0x12, 0, 2, 1, 1, 0, 3, 0x34, 0x50, 0, 1};
    Raw src(Header(8, 2, 4, BI_RLE4, static_cast<DWORD>(rle.size()), 16), Palette(16), rle);
    Dib out(8, 2, 24);
    ASSERT_TRUE(out.Copy(src.dib));
    EXPECT_EQ(out.GetPixel(0, 1), RGB(12, 11, 10));  // 1
    EXPECT_EQ(out.GetPixel(1, 1), RGB(22, 21, 20));  // 2
    EXPECT_EQ(out.GetPixel(3, 1), RGB(22, 21, 20));
    EXPECT_EQ(out.GetPixel(4, 1), 0u);               // skipped by the delta
    EXPECT_EQ(out.GetPixel(5, 0), RGB(32, 31, 30));  // 3 after moving right 1 and up 1
    EXPECT_EQ(out.GetPixel(6, 0), RGB(42, 41, 40));
    EXPECT_EQ(out.GetPixel(7, 0), RGB(52, 51, 50));
    Dib idx(8, 2, 8);
    ASSERT_TRUE(idx.Copy(src.dib));
    EXPECT_EQ(idx.GetPixel(5, 0), 3u);
}

TEST(DibRle, HostileStreamsStayInside) {
    // Deltas far up and right, absolute runs past the data, no end code.
    std::vector<std::vector<BYTE>> streams = {
        {0, 2, 255, 255, 5, 5},
        {0, 255, 1, 2},
        {255, 1, 255, 1, 255, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9},
        {0, 2},
        {0},
    };
    // Broken data is not an error to the caller: decoding stops or skips what falls outside the 4
    // x 2 picture, and Copy still answers TRUE. The last two streams end inside an escape, so the
    // bytes after it must not be assumed.
    for (auto& s : streams) {
        Raw src(Header(4, 2, 8, BI_RLE8, static_cast<DWORD>(s.size()), 4), Palette(4), s);
        Dib out(4, 2, 24);
        EXPECT_TRUE(out.Copy(src.dib));
    }
}

TEST(DibCopy, UnimplementedPairsFail) {
    Dib d24(2, 2, 24), d8(2, 2, 8);
    // There is no reduction from 24 bits to 8, and an empty picture is refused both as source and
    // as target.
    EXPECT_FALSE(d8.Copy(d24));
    Dib empty;
    EXPECT_FALSE(d8.Copy(empty));
    EXPECT_FALSE(empty.Copy(d8));
}

TEST(DibCopy, TileBorderAndConvert) {
    Dib tile(2, 2, 8);
    tile.SetPixel(0, 0, 1);
    tile.SetPixel(1, 0, 2);
    tile.SetPixel(0, 1, 3);
    tile.SetPixel(1, 1, 4);
    // The tile repeats from the top left, so pixel (x, y) takes tile pixel (x % 2, y % 2): (4, 2)
    // takes (0, 0) and (3, 1) takes (1, 1).
    Dib area(5, 3, 8);
    ASSERT_TRUE(area.Tile(tile));
    EXPECT_EQ(area.GetPixel(4, 2), 1u);
    EXPECT_EQ(area.GetPixel(3, 1), 4u);

    Dib src(4, 4, 8), dst(4, 4, 8);
    src.Set(9);
    dst.Set(1);
    // Right and bottom edges are exclusive, so inner covers columns and rows 1 and 2. Those four
    // pixels keep 1 and the twelve around them take 9.
    CRect outer(0, 0, 4, 4), inner(1, 1, 3, 3);
    ASSERT_TRUE(dst.CopyBorder(src, outer, inner));
    EXPECT_EQ(dst.GetPixel(0, 0), 9u);
    EXPECT_EQ(dst.GetPixel(3, 2), 9u);
    EXPECT_EQ(dst.GetPixel(1, 1), 1u);
    EXPECT_EQ(dst.GetPixel(2, 2), 1u);

    Dib grey(2, 1, 8);
    // The ramp makes index v the colour (v, v, v), so index 200 must turn into RGB(200, 200, 200).
    grey.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    grey.SetPixel(1, 0, 200);
    ASSERT_TRUE(grey.ConvertBitCount(24));
    EXPECT_EQ(grey.BitCount(), 24);
    EXPECT_EQ(grey.GetPixel(1, 0), RGB(200, 200, 200));
    EXPECT_FALSE(grey.ConvertBitCount(8));  // not a conversion Copy knows: the picture stays
    EXPECT_EQ(grey.BitCount(), 24);
}

}  // namespace
