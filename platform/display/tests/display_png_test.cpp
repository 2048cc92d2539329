// Screenshots and surfaces as PNG files, and PNG files read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <plat/Display.h>
#include <plat/DisplayTesting.h>

namespace {

namespace fs = std::filesystem;
using namespace plat::display;
using plat::gdi::Surface;

// Saves surfaces and screenshots as PNG files, loads them back and compares the pixels, and also
// checks the raw bytes and the failure cases. Each test works in a temporary directory of its own,
// made before it and removed with its contents afterwards. The screenshot test also uses the
// screen shared by the whole process, so it resets that at both ends.
class DisplayPng : public ::testing::Test {
protected:
    void SetUp() override {
        // An array, not a pointer to a literal, because mkdtemp writes the name it chose over the
        // X's.
        char pattern[] = "/tmp/kavlo-display-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // Gives an empty string when the file cannot be opened, so callers need to check the size
    // before they index.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string dir_;
};

// Every pixel different, so a swapped channel, a flipped row or an off-by-one column shows.
void Paint32(Surface& s) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            uint8_t* p = s.Row(y) + x * 4;
            // Pixel (2, 3) gets blue 2 * 7 + 3 = 17, green 15 and red 7, the values the round trip
            // test looks up with GetPixel.
            p[0] = uint8_t(x * 7 + y);  // blue
            p[1] = uint8_t(y * 5);      // green
            p[2] = uint8_t(x * 3 + 1);  // red
        }
}

TEST_F(DisplayPng, ThirtyTwoBitSurfaceRoundTrips) {
    Surface s(37, 11, 32, /*bottomUp=*/true);
    Paint32(s);
    ASSERT_TRUE(SaveSurfacePng(s, Path("a.png")));
    auto loaded = LoadPng(Path("a.png"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->BitsPerPixel(), 32);
    EXPECT_EQ(DescribeDifference(*loaded, s), "");
    // The drawing layer reads the loaded surface in its own colour order.
    EXPECT_EQ(loaded->GetPixel(2, 3), uint32_t(7) | (15u << 8) | (17u << 16));
}

TEST_F(DisplayPng, EightBitSurfaceRoundTripsThroughItsColourTable) {
    Surface s(16, 16, 8);
    s.ColorTable().resize(256);
    // The last product wraps at 256 (entry 100 holds 300 - 256 = 44), but the first value is the
    // index itself, so no two entries are alike.
    for (int i = 0; i < 256; ++i)
        s.ColorTable()[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    // 16 by 16 pixels use each index from 0 to 255 exactly once, so one wrong table entry shows up
    // as a wrong pixel.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            s.Row(y)[x] = uint8_t(y * 16 + x);
    ASSERT_TRUE(SaveSurfacePng(s, Path("b.png")));
    auto loaded = LoadPng(Path("b.png"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(DescribeDifference(*loaded, s), "");
}

TEST_F(DisplayPng, SamePixelsGiveTheSameBytesWithoutTimeOrTextChunks) {
    Surface s(20, 20, 32);
    Paint32(s);
    ASSERT_TRUE(SaveSurfacePng(s, Path("1.png")));
    ASSERT_TRUE(SaveSurfacePng(s, Path("2.png")));
    std::string bytes = Bytes(Path("1.png"));
    EXPECT_EQ(bytes, Bytes(Path("2.png")));
    // The signature takes 8 bytes and the IHDR chunk 25, which makes 33. This guards the fixed
    // offsets below, and two unreadable files would otherwise compare equal.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 2) << "colour type RGB";
    // Chunk types are plain ASCII in the file, so a byte search finds them. Comparing two files
    // saved within the same second could miss a time stamp.
    for (const char* chunk : {"tIME", "tEXt", "zTXt", "iTXt"})
        EXPECT_EQ(bytes.find(chunk), std::string::npos) << chunk;
}

TEST_F(DisplayPng, ScreenshotOfAnAreaIsClippedToTheScreen) {
    // An earlier test that stopped at a failed ASSERT may not have reached its own reset.
    ResetScreen();
    ASSERT_TRUE(Configure(64, 48, 16));
    auto screen = Screen();
    {
        std::lock_guard guard(screen->Lock());
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // 5-6-5 pixels: red on the left half, blue from column 32, with the row number in
                // the green bits. Row 47 still fits in the six bits of green. The low byte is
                // stored first.
                uint16_t v = uint16_t((x < 32 ? 0xF800 : 0x001F) | (y << 5));
                screen->Row(y)[x * 2] = uint8_t(v);
                screen->Row(y)[x * 2 + 1] = uint8_t(v >> 8);
            }
        screen->Touch();
    }
    // Reaches past the 64 by 48 screen, which leaves 64 - 30 = 34 columns and 48 - 40 = 8 rows.
    RECT area{30, 40, 100, 100};
    ASSERT_TRUE(SaveScreenshot(Path("s.png"), &area));
    auto part = LoadPng(Path("s.png"));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->Width(), 34);
    ASSERT_EQ(part->Height(), 8);
    Surface expected(34, 8, 32);
    std::vector<uint32_t> xrgb(34 * 8);
    // The buffer holds only the clipped 34 by 8 pixels although the whole area is passed, so this
    // relies on the conversion clipping as well.
    ConvertToXrgb(*screen, area, xrgb.data(), 34);
    for (int y = 0; y < 8; ++y)
        std::memcpy(expected.Row(y), &xrgb[y * 34], 34 * 4);
    EXPECT_EQ(DescribeDifference(*part, expected), "");
    EXPECT_EQ(xrgb[0], 0xFFA200u);  // 5-6-5 widened: green 40 of 63
    // Index 2 is screen column 32, the first blue one.
    EXPECT_EQ(xrgb[2], 0x00A2FFu);

    ASSERT_TRUE(SaveScreenshot(Path("full.png")));
    EXPECT_EQ(LoadPng(Path("full.png"))->Width(), 64);

    // The first lies wholly right of column 63; the second has equal left and right edges, so no
    // width.
    RECT outside{70, 0, 90, 10}, empty{10, 10, 10, 20};
    EXPECT_FALSE(SaveScreenshot(Path("o.png"), &outside));
    EXPECT_FALSE(SaveScreenshot(Path("e.png"), &empty));
    EXPECT_FALSE(fs::exists(Path("o.png")));
    ResetScreen();
}

TEST_F(DisplayPng, UnwritableAndUnreadableFilesFail) {
    Surface s(2, 2, 32);
    EXPECT_FALSE(SaveSurfacePng(s, dir_ + "/no/such/folder/x.png"));
    EXPECT_EQ(LoadPng(Path("missing.png")), nullptr);
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadPng opens the file.
    std::ofstream(Path("text.png")) << "not a picture at all";
    EXPECT_EQ(LoadPng(Path("text.png")), nullptr);
    // A PNG cut short after its header.
    ASSERT_TRUE(SaveSurfacePng(s, Path("whole.png")));
    std::string bytes = Bytes(Path("whole.png"));
    // 40 bytes keep the signature and the IHDR chunk (33 bytes) plus 7 bytes of the next chunk, so
    // the header is valid but no pixel data follows.
    std::ofstream(Path("cut.png"), std::ios::binary) << bytes.substr(0, 40);
    EXPECT_EQ(LoadPng(Path("cut.png")), nullptr);
}

}  // namespace
