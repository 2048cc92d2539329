#include <cstdlib>

#include "BoxFixture.h"
#include "FramePlanes.h"
#include "model/DibScale.h"

namespace {

// A picture whose colour changes every two pixels (so 4:2:2 chroma loses nothing), top-down rows.
void Paint(Dib& d, int seed) {
    const int bytes = d.BitCount() / 8;
    for (int y = 0; y < d.Height(); ++y) {
        uint8_t* p = d.PixelAddress(0, y);
        for (int x = 0; x < d.Width(); ++x) {
            const int pair = x / 2;
            p[x * bytes + 0] = static_cast<uint8_t>(40 + (pair * 3 + y + seed) % 170);
            p[x * bytes + 1] = static_cast<uint8_t>(40 + (pair * 7 + 2 * y) % 170);
            p[x * bytes + 2] = static_cast<uint8_t>(40 + (pair * 5 + 3 * y + seed) % 170);
            if (bytes == 4)
                p[x * 4 + 3] = static_cast<uint8_t>(x + y);
        }
    }
}

// One step of Y, Cb or Cr is up to two levels of a colour channel (2.017 for blue).
constexpr int kOneStep = 2;

int MaxDifference(const Dib& a, const Dib& b, int columns, int lines) {
    const int bytes = a.BitCount() / 8;
    int worst = 0;
    for (int y = 0; y < lines; ++y)
        for (int i = 0; i < columns * bytes; ++i)
            worst = std::max(worst, std::abs(a.PixelAddress(0, y)[i] - b.PixelAddress(0, y)[i]));
    return worst;
}

TEST(FramePlanes, LineLayoutWithInsertedByteAndFill) {
    FramePlanes planes(720, 480);
    EXPECT_EQ(planes.GetPlaneSize(), 482 * 768);
    for (int i = 0; i < FramePlanes::kHeadBytes; ++i) {
        ASSERT_EQ(planes.GetLuma()[i], 16);
        ASSERT_EQ(planes.GetChroma()[i], 128);
        ASSERT_EQ(planes.GetAlpha()[i], 0);
    }
    Dib picture(720, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 720; ++x)
            picture.PixelAddress(x, y)[3] = static_cast<uint8_t>(1 + x % 250);
    ASSERT_TRUE(planes.FromDib(picture, KR_RGB));
    const uint8_t* even = planes.AlphaLine(0);
    EXPECT_EQ(even - planes.GetAlpha(), 1536);
    EXPECT_EQ(even[511], 1 + 511 % 250);
    EXPECT_EQ(even[512], 0);
    EXPECT_EQ(even[513], 1 + 512 % 250);
    EXPECT_EQ(even[720], 1 + 719 % 250);
    const uint8_t* odd = planes.AlphaLine(1);
    EXPECT_EQ(odd[256], 0);
    EXPECT_EQ(odd[257], 1 + 256 % 250);
    for (int i = 721; i < 768; ++i) {
        EXPECT_EQ(planes.LumaLine(0)[i], 16);
        EXPECT_EQ(planes.ChromaLine(0)[i], 128);
        EXPECT_EQ(even[i], 0);
    }
    // Lines below the picture are blank.
    EXPECT_EQ(planes.LumaLine(4)[0], 16);
    EXPECT_EQ(planes.ChromaLine(479)[767], 128);
}

TEST(FramePlanes, NarrowPictureLeavesTheRestBlank) {
    FramePlanes planes(720, 480);
    Dib picture(100, 480, 24);
    Paint(picture, 1);
    ASSERT_TRUE(planes.FromDib(picture, KR_RGB));
    for (int line : {0, 1, 479}) {
        for (int i = 100; i < 768; ++i) {
            ASSERT_EQ(planes.LumaLine(line)[i], 16) << line << " " << i;
            ASSERT_EQ(planes.ChromaLine(line)[i], 128);
            ASSERT_EQ(planes.AlphaLine(line)[i], 0);
        }
        // No alpha source: opaque.
        EXPECT_EQ(planes.AlphaLine(line)[99], 255);
    }
}

TEST(FramePlanes, FullFrameReadBackBlacksTheEdges) {
    FramePlanes planes(720, 480);
    Dib picture(720, 480, 24);
    Paint(picture, 3);
    planes.FromDib(picture, KR_RGB);
    Dib back(720, 480, 24);
    ASSERT_TRUE(planes.ToDib(back, KR_RGB));
    for (int y = 0; y < 480; ++y) {
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(back.PixelAddress(718, y)[i], 0);
    }
    EXPECT_EQ(std::memcmp(back.PixelAddress(0, 477), back.PixelAddress(0, 478), 720 * 3), 0);
    EXPECT_EQ(std::memcmp(back.PixelAddress(0, 477), back.PixelAddress(0, 479), 720 * 3), 0);
    EXPECT_LE(MaxDifference(picture, back, 718, 478), kOneStep);
}

TEST(FramePlanes, YuvPicturesPassUnchanged) {
    FramePlanes planes(720, 480);
    Dib picture(720, 480, 32);
    Paint(picture, 5);
    planes.FromDib(picture, KR_YUV);
    EXPECT_EQ(planes.LumaLine(0)[0], picture.PixelAddress(0, 0)[0]);
    Dib back(720, 480, 32);
    planes.ToDib(back, KR_YUV);
    EXPECT_EQ(MaxDifference(picture, back, 718, 478), 0);
}

TEST(FramePlanes, PairPackingAveragesChroma) {
    const uint8_t pixels[] = {10, 100, 200, 20, 101, 50, 30, 7, 9};  // two pixels and a lone third
    uint8_t y[3], c[4];
    FramePlanes::UnpackLine(y, c, nullptr, pixels, 3);
    EXPECT_EQ(y[2], 30);
    EXPECT_EQ(c[0], 101);  // (100 + 101 + 1) / 2
    EXPECT_EQ(c[1], 125);
    EXPECT_EQ(c[2], 7);
    EXPECT_EQ(c[3], 9);
    uint8_t out[9];
    FramePlanes::PackLine(out, y, c, nullptr, 3);
    EXPECT_EQ(out[3], 20);
    EXPECT_EQ(out[4], 101);
    EXPECT_EQ(out[5], 125);
}

TEST(FramePlanes, OtherDepths) {
    // A 4-bit picture is stored as its 8-bit expansion, in colour.
    Dib four(64, 8, 4);
    RGBQUAD* colors = four.GetColors();
    for (int i = 0; i < 16; ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i * 16), static_cast<BYTE>(i * 8), 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            four.PixelAddress(0, y)[x] = static_cast<uint8_t>((x % 16) << 4 | (x % 16));
    Dib eight(64, 8, 8);
    eight.CopyColorTable(four);
    eight.Copy(four);
    FramePlanes a(720, 8), b(720, 8);
    ASSERT_TRUE(a.FromDib(four, KR_YUV));
    ASSERT_TRUE(b.FromDib(eight, KR_RGB));
    EXPECT_EQ(std::memcmp(a.GetLuma(), b.GetLuma(), a.GetPlaneSize()), 0);
    EXPECT_EQ(std::memcmp(a.GetChroma(), b.GetChroma(), a.GetPlaneSize()), 0);
    // A 16-bit picture is not written to.
    Dib sixteen(32, 8, 16);
    sixteen.PixelAddress(0, 0)[0] = 0x5A;
    EXPECT_FALSE(a.ToDib(sixteen, KR_RGB));
    EXPECT_EQ(sixteen.PixelAddress(0, 0)[0], 0x5A);
}

TEST(FramePlanes, AlphaFromPaletteGreyLevels) {
    FramePlanes planes(720, 480, 0, 1);
    EXPECT_EQ(planes.GetPlaneSize(), 242 * 768);
    Dib mask(720, 480, 8);
    RGBQUAD* colors = mask.GetColors();
    for (int i = 0; i < mask.ColorCount(); ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 0};
    for (int y = 0; y < 480; ++y)
        std::memset(mask.PixelAddress(0, y), y & 1 ? 3 : 200, 720);
    ASSERT_TRUE(planes.AlphaFromDib(mask));
    // One field: only the even lines, one stored line each.
    EXPECT_EQ(planes.AlphaLine(2)[0], (200 + 200 + 55) / 3);
    EXPECT_EQ(planes.AlphaLine(3), planes.AlphaLine(2));
    // Read back into an 8-bit picture, the odd lines repeat the even ones.
    Dib back(720, 480, 8);
    planes.ToDib(back, KR_RGB);
    EXPECT_EQ(back.PixelAddress(0, 11)[5], (200 + 200 + 55) / 3);
}

// Scaling by picking pixels converts only the pixels picked, and gives the very bytes of the whole
// conversion followed by the nearest-pixel scaling: stored lines with their extra byte, single
// fields, the blacked last columns and repeated last lines, a left margin, both row orders.
TEST(FramePlanes, PickedPixelsMatchTheWholeConversionScaled) {
    struct Case {
        int width, height, layout, singleField, x0, sourceWidth, sourceHeight, outWidth, outHeight;
    };
    const Case cases[] = {
        {180, 120, 1, 0, 0, 180, 120, 160, 120},   // a picon into the capture's pictures
        {180, 144, 1, 0, 0, 180, 144, 160, -120},  // top-down
        {720, 480, 0, 0, 6, 708, 478, 320, 240},   // a whole frame, its margins and last lines left out
        {720, 480, 0, 1, 6, 708, 480, 97, 61},     // one field; odd sizes
        {720, 572, 2, 0, 0, 720, 572, 800, 600},   // larger than the source: pixels repeat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " layout " << c.layout << " into "
                                        << c.outWidth << "x" << c.outHeight);
        FramePlanes planes(c.width, c.height, c.layout, c.singleField);
        uint32_t seed = 12345;
        for (uint8_t* plane : {planes.GetLuma(), planes.GetChroma()})
            for (int i = 0; i < planes.GetPlaneSize(); ++i) {
                seed = seed * 1103515245u + 12345u;
                plane[i] = static_cast<uint8_t>(seed >> 16);
            }
        Dib source(c.sourceWidth, c.sourceHeight, 24);
        ASSERT_TRUE(planes.ToDib(source, KR_RGB, c.x0));
        Dib whole(c.outWidth, std::abs(c.outHeight), 24);
        DibScale scale(&whole, &source, 0, nullptr);

        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), c.outWidth, c.outHeight, 1, 24, BI_RGB};
        std::vector<uint8_t> bits(size_t((c.outWidth * 3 + 3) & ~3) * std::abs(c.outHeight), 0xAA);
        Dib picked(&info, bits.data());
        ASSERT_TRUE(planes.ToDibNearest(picked, c.x0, c.sourceWidth, c.sourceHeight));
        for (int y = 0; y < std::abs(c.outHeight); ++y)
            ASSERT_EQ(std::memcmp(picked.PixelAddress(0, y), whole.PixelAddress(0, y), size_t(c.outWidth) * 3), 0)
                << "line " << y;
    }
    // What the whole conversion would not fill is left to it.
    FramePlanes planes(180, 120, 1, 0);
    Dib picture(160, 120, 24);
    EXPECT_FALSE(planes.ToDibNearest(picture, 0, 181, 120));
    EXPECT_FALSE(planes.ToDibNearest(picture, 0, 180, 121));
    Dib grey(160, 120, 8);
    EXPECT_FALSE(planes.ToDibNearest(grey, 0, 180, 120));
}

class PlanesThroughTheBox : public BoxTest, public ::testing::WithParamInterface<int> {};

// Planes written to the simulated frame memory and read back make the picture again.
TEST_P(PlanesThroughTheBox, RoundTrip) {
    const int height = GetParam();
    FramePlanes planes(720, height);
    Dib picture(720, height, 24);
    Paint(picture, height);
    planes.FromDib(picture, KR_RGB);
    engine->m_portMode = 1;
    engine->WritePlane(8, planes.GetLuma(), planes.GetPlaneSize(), 1, 0);
    engine->WritePlane(16, planes.GetChroma(), planes.GetPlaneSize(), 1, 0);
    engine->WritePlane(32, planes.GetAlpha(), planes.GetPlaneSize(), 1, 0);
    EXPECT_EQ(std::memcmp(box->FrameMemory(1), planes.GetChroma(), planes.GetPlaneSize()), 0);
    FramePlanes back(720, height);
    std::memset(back.GetLuma(), 0, back.GetPlaneSize());
    engine->ReadPlane(8, back.GetLuma(), back.GetPlaneSize(), 1, 0);
    engine->ReadPlane(16, back.GetChroma(), back.GetPlaneSize(), 1, 0);
    Dib result(720, height, 24);
    back.ToDib(result, KR_RGB);
    EXPECT_LE(MaxDifference(picture, result, 718, height - 2), kOneStep);
}

INSTANTIATE_TEST_SUITE_P(Standards, PlanesThroughTheBox, ::testing::Values(480, 572));

}  // namespace
