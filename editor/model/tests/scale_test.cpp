#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/DibScale.h"

namespace {

void Pattern(Dib& d) {
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
            d.SetPixel(x, y, RGB((x * 7 + y) & 0xFF, (x * 3 + y * 5) & 0xFF, (x ^ y) & 0xFF));
}

bool Same(const Dib& a, const Dib& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

TEST(DibScale, NearestTakesEverySecondPixelFromTheCorner) {
    Dib src(160, 120, 24), dst(80, -60, 24);  // orientations may differ
    Pattern(src);
    DibScale scale(&dst, &src, 0);
    EXPECT_FALSE(scale.IsCancelled());
    for (int y : {0, 1, 59})
        for (int x : {0, 1, 79})
            EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(2 * x, 2 * y));
}

TEST(DibScale, ConstantInConstantOutInEveryMode) {
    for (int mode = 0; mode <= 4; ++mode) {
        for (auto size : {std::pair{37, 23}, std::pair{200, 150}, std::pair{80, 120}}) {
            Dib src(64, 48, 24), dst(size.first, size.second, 24);
            src.Set(RGB(12, 200, 77));
            DibScale scale(&dst, &src, mode);
            for (int y : {0, size.second - 1})
                for (int x : {0, size.first / 2, size.first - 1})
                    ASSERT_EQ(dst.GetPixel(x, y), RGB(12, 200, 77)) << mode;
        }
    }
}

TEST(DibScale, BilinearEndsOnTheLastSourcePixel) {
    Dib src(2, 2, 8), dst(5, 5, 8);
    src.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    src.SetPixel(0, 0, 0);
    src.SetPixel(1, 0, 200);
    src.SetPixel(0, 1, 100);
    src.SetPixel(1, 1, 100);
    DibScale scale(&dst, &src, 1);
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);
    // Column 4 lies at 1.6: b clamps to the last column, so the value is the last column's.
    EXPECT_EQ(dst.GetPixel(4, 0), 200u);
    EXPECT_EQ(dst.GetPixel(2, 0), 160u);  // 0.8 of the way: 200 x 0.8
    EXPECT_EQ(dst.GetPixel(0, 4), 100u);
}

TEST(DibScale, ModeTwoFallsBackToBilinearWhenClose) {
    Dib src(160, 120, 24), a(140, 110, 24), b(140, 110, 24);
    Pattern(src);
    DibScale two(&a, &src, 2);
    DibScale one(&b, &src, 1);
    EXPECT_TRUE(Same(a, b));
}

TEST(DibScale, HalvingFilterAndPyramid) {
    std::vector<int> in = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    std::vector<int> half(6), out(6);
    DibScale::Halve(in.data(), 12, half.data());
    Dib none;
    DibScale scaler(&none, &none, 2);
    scaler.Resample(in.data(), 12, out.data(), 6);
    EXPECT_EQ(out, half);  // exact 2:1 is the filter's output
    EXPECT_EQ(half[0], 15);
    EXPECT_EQ(half[1], 30);  // (20 + 60 + 40 + 2) >> 2
    EXPECT_EQ(half[5], 105);  // (in[9] + in[10] + 1) >> 1

    // 3:1 mixes the 2:1 and 4:1 levels half and half.
    std::vector<int> big(24);
    for (int i = 0; i < 24; ++i) big[i] = i * 10;
    std::vector<int> l1(12), l2(6), third(8);
    DibScale::Halve(big.data(), 24, l1.data());
    DibScale::Halve(l1.data(), 12, l2.data());
    scaler.Resample(big.data(), 24, third.data(), 8);
    // Output 1 lies at 1.5 on the 2:1 level and at 0.75 on the 4:1 level.
    long long f = l1[1] * 65536LL + 0x8000LL * (l1[2] - l1[1]);
    long long g = l2[0] * 65536LL + 0xC000LL * (l2[1] - l2[0]);
    EXPECT_EQ(third[1], static_cast<int>((f + 0x8000 * ((g - f + 0x8000) >> 16) + 0x8000) >> 16));

    // Short inputs give sensible ends.
    int two[2] = {10, 30}, one[1];
    DibScale::Halve(two, 2, one);
    EXPECT_EQ(one[0], 20);
    int four[4] = {0, 100, 100, 0}, pair[2];
    DibScale::Halve(four, 4, pair);
    EXPECT_EQ(pair[0], 50);
    EXPECT_EQ(pair[1], 100);  // (in[1] + in[2] + 1) >> 1
}

TEST(DibScale, EightTapKernelIsNormalised) {
    const int* k = DibScale::Kernel8();
    for (int f = 0; f < 32; ++f) {
        int sum = 0;
        for (int t = 0; t < 8; ++t) sum += k[f * 8 + t];
        EXPECT_NEAR(sum, 65536, 8) << f;
    }
    EXPECT_EQ(k[0 * 8 + 3], 1013 * 65536 / 1013);
    // Mirror phases.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(k[5 * 8 + t], k[26 * 8 + 7 - t]);
}

TEST(DibScale, EnlargementKernelsKeepSamplesAtWholePositions) {
    std::vector<int> in = {0, 0, 0, 200, 200, 200, 0, 0};
    Dib none;
    for (int mode : {2, 3, 4}) {
        DibScale scaler(&none, &none, mode);
        std::vector<int> out(16);
        scaler.Resample(in.data(), 8, out.data(), 16);
        // Position 3.0; the 8-tap kernel's phase 0 is not quite the identity.
        EXPECT_NEAR(out[6], 200, mode == 4 ? 3 : 0) << mode;
        EXPECT_NEAR(out[0], 0, 1) << mode;
    }
}

TEST(DibScale, GreyAndColourSourcesAreConvertedFirst) {
    Dib src(4, 4, 8);
    RGBQUAD* c = src.GetColors();
    for (int i = 0; i < 256; ++i) c[i] = RGBQUAD{0, 0, BYTE(i == 1 ? 90 : 0), 0};  // red only
    src.Set(1);
    Dib grey(2, 2, 8);
    DibScale toGrey(&grey, &src, 0);
    EXPECT_EQ(grey.GetPixel(1, 1), 30u);  // through the grey table
    Dib colour(2, 2, 24);
    DibScale toColour(&colour, &src, 2);
    EXPECT_EQ(colour.GetPixel(0, 0), RGB(90, 0, 0));
}

int g_calls = 0;
int Refuse(double) {
    ++g_calls;
    return 0;
}

TEST(DibScale, CancelOnTheFirstCallLeavesTheDestination) {
    for (int mode : {0, 1, 2}) {
        Dib src(20, 20, 24), dst(10, 10, 24);
        Pattern(src);
        dst.Set(RGB(1, 2, 3));
        g_calls = 0;
        DibScale scale(&dst, &src, mode, Refuse);
        EXPECT_TRUE(scale.IsCancelled());
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(dst.GetPixel(5, 5), RGB(1, 2, 3));
    }
}

}  // namespace
