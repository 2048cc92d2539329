// The hardware library's copy of the picture class: rows only for plain pictures, no frame codes,
// and the few conversions the library needs.
#include <gtest/gtest.h>

#include <type_traits>

#include "dib_variant_kit.h"
#include "model/RefObject.h"

namespace {

using dibvariant::Converts;
using dibvariant::LineSizeOf;
using dibvariant::Packed;

static_assert(std::is_base_of_v<RefObject, Dib>, "reference counted, as in the editor");

TEST(KestorDib, LineSizeOnlyForPlainPictures) {
    EXPECT_EQ(LineSizeOf(33, 1), 8);
    EXPECT_EQ(LineSizeOf(161, 24), 484);
    EXPECT_EQ(LineSizeOf(3, 32), 12);
    // every compressed picture is moved whole, by its biSizeImage
    for (DWORD code : {DWORD(BI_BITFIELDS), DWORD(BI_RLE8), Dib::FormatVmra, Dib::FormatNbxl}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(LineSizeOf(160, code == BI_RLE8 ? 8 : 24, code), 0);
    }
    Packed frame(160, 120, 24, Dib::FormatVmra, 0, std::vector<BYTE>(12600));
    Dib dib(frame.Info());
    EXPECT_EQ(dib.ImageSize(), 12600u);
    EXPECT_EQ(dib.PixelAddress(0, 0), nullptr);
}

TEST(KestorDib, NoFrameFormatCodes) {
    Dib dib(2, 2, 8);
    EXPECT_FALSE(dib.CreateForFormat(Dib::FormatVmra));
    EXPECT_EQ(dib.Width(), 2);
}

TEST(KestorDib, CopyConvertsOnlyWhatTheLibraryNeeds) {
    struct Case {
        int from, to;
        BOOL converts;
    } cases[] = {{8, 8, TRUE},   {16, 16, TRUE}, {24, 24, TRUE}, {32, 32, TRUE}, {4, 8, TRUE},
                 {4, 24, TRUE},  {8, 24, TRUE},  {16, 24, TRUE}, {4, 4, FALSE},  {1, 1, FALSE},
                 {1, 24, FALSE}, {32, 24, FALSE}, {24, 32, FALSE}, {24, 8, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(Converts(c.from, c.to), c.converts) << c.from << " to " << c.to;

    // the conversions it has give the editor's results: 4 bits, high nibble first, into 8
    Packed four(2, 1, 4, BI_RGB, 16, {0x12, 0, 0, 0});
    Dib source(four.Info()), indices(2, 1, 8);
    ASSERT_TRUE(indices.Copy(source));
    EXPECT_EQ(indices.GetPixel(0, 0), 1u);
    EXPECT_EQ(indices.GetPixel(1, 0), 2u);

    // no run-length decoders at all
    Packed rle(2, 1, 8, BI_RLE8, 256, {2, 5, 0, 1});
    Dib runs(rle.Info()), out(2, 1, 8);
    EXPECT_FALSE(out.Copy(runs));
}

}  // namespace
