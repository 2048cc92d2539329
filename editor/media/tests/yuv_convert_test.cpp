/*
 * Checks the conversions between RGB and YUV rows in their packed, planar and grey forms. Expected
 * values come from the lookup tables, from known black, white and red, and from RgbToYuvPixel,
 * which serves as the reference for the row functions. RGB rows hold blue, green, red and, where
 * alpha is used, a fourth byte. The last test compares the output of two separately built copies
 * of the converters.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "media/YuvConvert.h"
#include "yuv_probe.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Converts one packed Y, U, V pixel and turns the blue-first output bytes round into r, g, b.
Rgb ToRgb(int y, int u, int v) {
    uint8_t yuv[3] = {uint8_t(y), uint8_t(u), uint8_t(v)}, bgr[3];
    YuvToRgbRow(yuv, bgr, 1);
    return {bgr[2], bgr[1], bgr[0]};
}

std::vector<uint8_t> Identity() {
    std::vector<uint8_t> map(256);
    std::iota(map.begin(), map.end(), 0);
    return map;
}

TEST(YuvConvert, TablesTruncateTowardZero) {
    const YuvTables& t = GetYuvTables();
    EXPECT_EQ(t.y[16], 0);
    // Entries are scaled by 65536. This product is about -1220542.46, so truncation stores
    // -1220542 where rounding down would store -1220543.
    EXPECT_EQ(t.y[0], static_cast<int32_t>(-16 * 1.164 * 65536.0));  // negative: toward zero
    EXPECT_EQ(t.vToR[255], static_cast<int32_t>(127 * 1.596 * 65536.0));
    EXPECT_EQ(t.uToG[0], static_cast<int32_t>(-128 * -0.392 * 65536.0));
    EXPECT_EQ(t.yLimited[0], 0);
    // Luma 255 would give 239 x 1.164, about 278, so the limited table stops at 255 x 65536; luma
    // 100 gives about 98 and stays the same in both tables.
    EXPECT_EQ(t.yLimited[255], 0xFF0000);
    EXPECT_EQ(t.yLimited[100], t.y[100]);
}

TEST(YuvConvert, BlackAndWhiteEnds) {
    // Chroma 128 means no colour. Luma 235 gives 219 x 1.164 = 254.9, which reaches 255 because
    // the result is rounded, not cut off.
    Rgb black = ToRgb(16, 128, 128), white = ToRgb(235, 128, 128);
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(black.g, 0);
    EXPECT_EQ(black.b, 0);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 255);
    EXPECT_EQ(white.b, 255);
}

TEST(YuvConvert, OutOfRangeSumsAreLimitedNotWrapped) {
    // Even with luma limited to 255, red adds 127 x 1.596 and comes to about 457, far beyond a
    // byte.
    Rgb c = ToRgb(255, 128, 255);
    EXPECT_EQ(c.r, 255);
    Rgb d = ToRgb(0, 0, 0);  // huge negative blue term
    EXPECT_EQ(d.b, 0);
}

TEST(YuvConvert, WhiteGivesNominalLumaBeforeTheMap) {
    uint8_t bgr[3] = {255, 255, 255}, yuv[3];
    auto map = Identity();
    RgbToYuvRow(bgr, yuv, 1, map.data());
    EXPECT_EQ(yuv[0], 235);
    EXPECT_EQ(yuv[1], 128);
    EXPECT_EQ(yuv[2], 128);
    // The map applies to the luma only.
    std::vector<uint8_t> invert(256);
    for (int i = 0; i < 256; ++i) invert[i] = uint8_t(255 - i);
    RgbToYuvRow(bgr, yuv, 1, invert.data());
    // The map is looked up with the finished luma: 255 - 235 = 20.
    EXPECT_EQ(yuv[0], 20);
    EXPECT_EQ(yuv[1], 128);

    uint8_t y, u, v;
    // The pixel function takes red, green, blue, the reverse of the byte order in a row, and has
    // no luma map.
    RgbToYuvPixel(255, 255, 255, &y, &u, &v);
    EXPECT_EQ(y, 235);
    RgbToYuvPixel(0, 0, 0, &y, &u, &v);
    EXPECT_EQ(y, 16);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
}

TEST(YuvConvert, RedLandsInTheThirdByte) {
    // Pure red: V high, U low, and back to a pixel whose third byte is the strongest.
    uint8_t bgr[3] = {0, 0, 255}, yuv[3], back[3];
    auto map = Identity();
    RgbToYuvRow(bgr, yuv, 1, map.data());
    EXPECT_GT(yuv[2], 200);
    EXPECT_LT(yuv[1], 128);
    YuvToRgbRow(yuv, back, 1);
    // Both conversions round, so the trip back is given a small tolerance instead of exact 255 and
    // 0.
    EXPECT_GE(back[2], 250);
    EXPECT_LE(back[0], 5);
}

TEST(YuvConvert, GreyRowReproducesLimitedLuma) {
    uint8_t y[4] = {0, 16, 126, 255}, alpha[4] = {1, 2, 3, 4}, out[16];
    GreyToRgbRow(y, alpha, out, 4);
    const YuvTables& t = GetYuvTables();
    for (int i = 0; i < 4; ++i) {
        // Adding 0x8000, half of 65536, rounds to nearest before the shift. Luma 126 is 110 x
        // 1.164 = 128.04 and gives grey 128.
        int grey = (t.yLimited[y[i]] + 0x8000) >> 16;
        EXPECT_EQ(out[i * 4 + 0], grey);
        EXPECT_EQ(out[i * 4 + 1], grey);
        EXPECT_EQ(out[i * 4 + 2], grey);
        EXPECT_EQ(out[i * 4 + 3], alpha[i]);
    }
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[12], 255);
    // No U/V row: the same grey.
    uint8_t out2[12];
    Yuv422ToRgbRow(y, nullptr, nullptr, out2, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out2[i * 3], out[i * 4]);
}

TEST(YuvConvert, PairsShareAveragedChroma) {
    // Two different pixels: Y per pixel, one U/V from their average.
    uint8_t in[6] = {0, 0, 255, 255, 0, 0}, y[2], uv[2], yuv[3];
    RgbToYuv422Row(y, uv, nullptr, in, 2);
    uint8_t yy, u, v;
    RgbToYuvPixel(255, 0, 0, &yy, &u, &v);
    EXPECT_EQ(y[0], yy);
    RgbToYuvPixel(0, 0, 255, &yy, &u, &v);
    EXPECT_EQ(y[1], yy);
    // The average is taken on the RGB bytes and rounded down, (255 + 0) >> 1 = 127, before it is
    // converted to U and V.
    RgbToYuvPixel(127, 0, 127, &yy, &u, &v);
    EXPECT_EQ(uv[0], u);
    EXPECT_EQ(uv[1], v);
    // And back: both pixels of the pair use that chroma.
    uint8_t out[6];
    Yuv422ToRgbRow(y, uv, nullptr, out, 2);
    uint8_t trip[3] = {y[0], uv[0], uv[1]}, single[3];
    YuvToRgbRow(trip, single, 1);
    EXPECT_EQ(out[0], single[0]);
    EXPECT_EQ(out[2], single[2]);
    (void)yuv;
}

TEST(YuvConvert, AlphaTravelsThroughThePlanes) {
    // Asking for alpha makes the input four bytes per pixel; the null chroma pointer below leaves
    // U and V out.
    uint8_t in[8] = {10, 20, 30, 77, 40, 50, 60, 99}, y[2], a[2], yOnly[2], aOnly[2];
    RgbToYuv422Row(y, nullptr, a, in, 2);
    EXPECT_EQ(a[0], 77);
    EXPECT_EQ(a[1], 99);
    RgbToYRow(yOnly, aOnly, in, 2);
    EXPECT_EQ(yOnly[0], y[0]);
    EXPECT_EQ(yOnly[1], y[1]);
    EXPECT_EQ(aOnly[1], 99);
}

TEST(YuvConvert, OddWidthTreatsTheLastPixelAsItsOwnPair) {
    // Three pixels need two U/V pairs, hence four chroma bytes. The second pair is prefilled so
    // that leaving it unwritten would show.
    uint8_t in[9] = {0, 0, 0, 0, 0, 0, 255, 0, 0}, y[3], uv[4] = {0, 0, 0xEE, 0xEE};
    RgbToYuv422Row(y, uv, nullptr, in, 3);
    uint8_t yy, u, v;
    RgbToYuvPixel(0, 0, 255, &yy, &u, &v);
    EXPECT_EQ(uv[2], u);
    EXPECT_EQ(uv[3], v);
    EXPECT_EQ(y[2], yy);
}

// Rows of every shape against the pixel conversion: luma per pixel, chroma of each pair's average
// (a lone last pixel with itself), alpha copied.
TEST(YuvConvert, RowsMatchThePixelConversion) {
    for (int width : {1, 2, 3, 8, 33}) {
        for (const bool withAlpha : {false, true}) {
            for (const bool withChroma : {false, true}) {
                SCOPED_TRACE(::testing::Message() << width << " alpha " << withAlpha << " chroma " << withChroma);
                const int step = withAlpha ? 4 : 3;
                std::vector<uint8_t> in(static_cast<size_t>(width) * step);
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = uint8_t(i * 97 + width * 31 + 7);
                // An odd width writes one chroma byte more than it has pixels: 33 pixels make 17
                // pairs, 34 bytes.
                std::vector<uint8_t> y(static_cast<size_t>(width)), uv(static_cast<size_t>(width) + 1), a(static_cast<size_t>(width));
                RgbToYuv422Row(y.data(), withChroma ? uv.data() : nullptr, withAlpha ? a.data() : nullptr, in.data(),
                               width);
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = &in[size_t(x) * step];
                    uint8_t yy, u, v;
                    RgbToYuvPixel(p[2], p[1], p[0], &yy, &u, &v);
                    EXPECT_EQ(y[size_t(x)], yy) << x;
                    if (withAlpha)
                        EXPECT_EQ(a[size_t(x)], p[3]) << x;
                    if (withChroma && x % 2 == 0) {
                        // A lone last pixel is averaged with itself, which leaves its values
                        // unchanged.
                        const uint8_t* q = x + 1 < width ? p + step : p;
                        RgbToYuvPixel((p[2] + q[2]) >> 1, (p[1] + q[1]) >> 1, (p[0] + q[0]) >> 1, &yy, &u, &v);
                        EXPECT_EQ(uv[size_t(x)], u) << x;
                        EXPECT_EQ(uv[size_t(x) + 1], v) << x;
                    }
                }
            }
        }
    }
}

TEST(YuvConvert, EveryCopyComputesTheSame) {
    std::vector<uint8_t> editor = ProbeEditorCopy(), module = ProbeModuleCopy();
    // Two empty results would compare equal, so the probe must first be shown to have produced
    // output.
    ASSERT_FALSE(editor.empty());
    EXPECT_EQ(editor, module);
}

}  // namespace
