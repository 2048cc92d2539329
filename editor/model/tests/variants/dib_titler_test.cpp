// The title designer's copy of the picture class: a plain framework object, rows per bit count, no
// frame codes, no 4-bit run-length decoders, and sections of its own.
#include <gtest/gtest.h>

#include <type_traits>

#include "dib_variant_kit.h"
#include "model/DibSection.h"

namespace {

using dibvariant::Converts;
using dibvariant::LineSizeOf;
using dibvariant::Packed;

static_assert(std::is_same_v<DibBase, CObject>, "no reference count in the title designer");

TEST(TitlerDib, LineSizePerBitCount) {
    struct Case {
        int width, bits, line;
    } cases[] = {{33, 1, 8}, {9, 4, 8},  {5, 8, 8},    {3, 16, 8}, {161, 24, 484},
                 {3, 32, 12}, {5, 9, 8}, {5, 12, 8}};  // unexpected counts: the width rounded up
    for (const Case& c : cases)
        EXPECT_EQ(LineSizeOf(c.width, c.bits), c.line) << c.width << " x " << c.bits;
    EXPECT_EQ(LineSizeOf(3, 16, BI_BITFIELDS), 8);
    EXPECT_EQ(LineSizeOf(8, 8, BI_RLE8), 0);
    EXPECT_EQ(LineSizeOf(160, 24, Dib::FormatVmra), 0);  // no box formats here
}

TEST(TitlerDib, NoFrameFormatCodes) {
    Dib dib(2, 2, 8);
    EXPECT_FALSE(dib.CreateForFormat(Dib::FormatVmra));
    EXPECT_EQ(dib.Width(), 2);
}

TEST(TitlerDib, CopyWithoutFourBitRunLengthDecoders) {
    struct Case {
        int from, to;
        BOOL converts;
    } cases[] = {{8, 8, TRUE},  {4, 4, TRUE},   {4, 8, TRUE},   {4, 24, TRUE}, {8, 24, TRUE},
                 {16, 24, TRUE}, {1, 24, TRUE}, {32, 24, TRUE}, {24, 32, TRUE}, {24, 8, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(Converts(c.from, c.to), c.converts) << c.from << " to " << c.to;

    Packed rle8(2, 1, 8, BI_RLE8, 256, {2, 5, 0, 1});
    Dib runs8(rle8.Info()), out(2, 1, 8);
    ASSERT_TRUE(out.Copy(runs8));
    EXPECT_EQ(out.GetPixel(1, 0), 5u);

    Packed rle4(2, 1, 4, BI_RLE4, 16, {2, 0x56, 0, 1});
    Dib runs4(rle4.Info());
    EXPECT_FALSE(out.Copy(runs4));
}

TEST(TitlerDib, SectionsOfItsOwn) {
    DibSection section(3, 2, 24);
    ASSERT_NE(section.GetBitmap(), nullptr);
    EXPECT_EQ(section.GetBits()[0], 0xCD);
    EXPECT_EQ(Dib::ProgramPalette(), nullptr);  // it realises its own palette
    // an 8-bit picture through a section: no program palette, so its own colours stay
    Packed eight(2, 1, 8, BI_RGB, 4, {3, 1, 0, 0});
    Dib picture(eight.Info());
    ASSERT_TRUE(section.Create(picture, TRUE));
    EXPECT_EQ(section.GetPixel(0, 0), 3u);
    EXPECT_EQ(section.GetColors()[3].rgbRed, 48);
}

}  // namespace
