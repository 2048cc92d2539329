// The presenter's conversion of every depth to 0x00RRGGBB, and pixel comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <plat/DisplayTesting.h>

namespace {

using plat::display::ConvertToXrgb;
using plat::display::DescribeDifference;
using plat::gdi::Surface;

// The output is filled with 0xDEAD first, so a pixel the conversion leaves unwritten shows up in
// the comparison. The last argument is the output's row length in pixels, here the area's own
// width, so rows are packed without gaps.
std::vector<uint32_t> Convert(const Surface& s, RECT area) {
    std::vector<uint32_t> out(size_t(area.right - area.left) * (area.bottom - area.top), 0xDEAD);
    ConvertToXrgb(s, area, out.data(), size_t(area.right - area.left));
    return out;
}

// Copies raw bytes to the start of row y, counted from the top. Nothing checks the length, so the
// list must fit in the row; bytes beyond it keep their value.
void SetRow(Surface& s, int y, std::initializer_list<uint8_t> bytes) {
    std::memcpy(s.Row(y), bytes.begin(), bytes.size());
}

TEST(DisplayConvert, IndexedDepthsGoThroughTheColourTableHighBitsFirst) {
    Surface one(10, 1, 1);
    // Table entries list red first: {0x12, 0x34, 0x56} is expected as 0x123456.
    one.ColorTable() = {{0, 0, 0, 0}, {0x12, 0x34, 0x56, 0}};
    SetRow(one, 0, {0b10110000, 0b01000000});
    EXPECT_EQ(Convert(one, {0, 0, 10, 1}),
              (std::vector<uint32_t>{0x123456, 0, 0x123456, 0x123456, 0, 0, 0, 0, 0, 0x123456}));

    Surface four(3, 1, 4);
    four.ColorTable().assign(16, {0, 0, 0, 0});
    four.ColorTable()[2] = {0xFF, 0, 0, 0};
    four.ColorTable()[0xC] = {0, 0, 0xFF, 0};
    // The high nibble is the left pixel: 0x2C gives entries 2 and 0xC, and 0x20 gives 2 and then
    // padding.
    SetRow(four, 0, {0x2C, 0x20});
    EXPECT_EQ(Convert(four, {0, 0, 3, 1}), (std::vector<uint32_t>{0xFF0000, 0x0000FF, 0xFF0000}));
    // Starting at x = 1 begins in the middle of a byte, at the low nibble of 0x2C.
    EXPECT_EQ(Convert(four, {1, 0, 3, 1}), (std::vector<uint32_t>{0x0000FF, 0xFF0000}));

    Surface eight(4, 1, 8);
    eight.ColorTable() = {{1, 2, 3, 0}, {0xA0, 0xB0, 0xC0, 0}};
    SetRow(eight, 0, {1, 0, 1, 200});  // 200 lies beyond the table: black
    EXPECT_EQ(Convert(eight, {0, 0, 4, 1}),
              (std::vector<uint32_t>{0xA0B0C0, 0x010203, 0xA0B0C0, 0}));
}

TEST(DisplayConvert, SixteenBitsFollowTheMasksAndKeepFullScale) {
    Surface plain(3, 1, 16);  // no masks: 5-5-5
    // Pixels are little-endian words: 0x7C00, 0x7FFF and 0x001F. A full 5-bit channel, 31, must
    // become 255, not 248.
    SetRow(plain, 0, {0x00, 0x7C, 0xFF, 0x7F, 0x1F, 0x00});
    EXPECT_EQ(Convert(plain, {0, 0, 3, 1}), (std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0x0000FF}));

    Surface wide(3, 1, 16);
    wide.redMask = 0xF800;
    wide.greenMask = 0x07E0;
    wide.blueMask = 0x001F;
    // 0x07E0 full green; 0x8410 is half of each channel.
    SetRow(wide, 0, {0xE0, 0x07, 0x10, 0x84, 0xFF, 0xFF});
    // In 0x8410 red and blue are 16 of 31, which rounds to 132 (0x84), while green is 32 of 63,
    // which rounds to 130 (0x82).
    EXPECT_EQ(Convert(wide, {0, 0, 3, 1}), (std::vector<uint32_t>{0x00FF00, 0x848284, 0xFFFFFF}));
}

TEST(DisplayConvert, TwentyFourAndThirtyTwoBits) {
    Surface bgr(2, 1, 24);
    SetRow(bgr, 0, {0x11, 0x22, 0x33, 0xFF, 0x00, 0x80});
    EXPECT_EQ(Convert(bgr, {0, 0, 2, 1}), (std::vector<uint32_t>{0x332211, 0x8000FF}));

    Surface xrgb(2, 1, 32);  // no masks: 8-8-8, the top byte ignored
    SetRow(xrgb, 0, {0x11, 0x22, 0x33, 0xAA, 0x44, 0x55, 0x66, 0x00});
    EXPECT_EQ(Convert(xrgb, {0, 0, 2, 1}), (std::vector<uint32_t>{0x332211, 0x665544}));

    Surface swapped(1, 1, 32);
    swapped.redMask = 0x0000FF;
    swapped.greenMask = 0x00FF00;
    swapped.blueMask = 0xFF0000;
    // The word is 0x00332211, and the red mask picks its low byte, so 0x11 comes out as red.
    SetRow(swapped, 0, {0x11, 0x22, 0x33, 0x00});
    EXPECT_EQ(Convert(swapped, {0, 0, 1, 1}), (std::vector<uint32_t>{0x112233}));
}

TEST(DisplayConvert, RowsCountFromTheTopAndAreasAreClipped) {
    Surface dib(2, 3, 24, /*bottomUp=*/true);
    for (int y = 0; y < 3; ++y)
        SetRow(dib, y, {uint8_t(y), 0, 0, uint8_t(0x10 + y), 0, 0});
    // Row(0) of a bottom-up DIB is its last row in memory.
    EXPECT_EQ(dib.Row(0), dib.Bits() + 2 * dib.Stride());
    EXPECT_EQ(Convert(dib, {1, 1, 2, 3}), (std::vector<uint32_t>{0x11, 0x12}));

    std::vector<uint32_t> out(4, 0xDEAD);
    // Only pixel (0,0) lies inside the surface. It lands in out[0], not at an offset for the
    // clipped part, and the other elements stay untouched.
    ConvertToXrgb(dib, {-5, -5, 1, 1}, out.data(), 2);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x00, 0xDEAD, 0xDEAD, 0xDEAD}));
}

TEST(DisplayConvert, DescribeDifferenceComparesColoursAcrossDepths) {
    Surface eight(3, 2, 8);
    eight.ColorTable() = {{0, 0, 0, 0}, {0xFF, 0x80, 0, 0}};
    SetRow(eight, 0, {1, 0, 1});
    Surface full(3, 2, 32);
    // Row 1 is set in neither surface; the match relies on new surfaces starting zeroed, which is
    // black in both.
    SetRow(full, 0, {0x00, 0x80, 0xFF, 0, 0, 0, 0, 0, 0x00, 0x80, 0xFF, 0});
    EXPECT_EQ(DescribeDifference(eight, full), "");

    full.Row(1)[4] = 1;  // blue of (1,1)
    EXPECT_EQ(DescribeDifference(eight, full),
              "1 of 6 pixels differ; first at (1,1): 0x000000, expected 0x000001 (RGB)");
    // The bottom edge is exclusive, so the changed pixel in row 1 is left out.
    RECT top{0, 0, 3, 1};
    EXPECT_EQ(DescribeDifference(eight, full, &top), "");

    Surface small(2, 2, 32);
    EXPECT_EQ(DescribeDifference(small, full), "sizes differ: 2x2, expected 3x2");
}

}  // namespace
