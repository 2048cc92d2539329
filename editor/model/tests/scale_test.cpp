#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "model/DibScale.h"

// The separable modes as they were first built, channel by channel through the one-dimensional
// resampler and column by column down the picture: the reference the row-wise scaler must match
// byte for byte.
namespace reference {

int At(const int* v, int n, long long i) { return v[i < 0 ? 0 : (i >= n ? n - 1 : i)]; }
BYTE Limit(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void Halve(const int* in, int n, int* out) {
    const int h = (n + 1) / 2;
    auto s = [&](long long i) { return At(in, n, i); };
    if (h <= 0)
        return;
    out[0] = (s(0) + s(1) + 1) >> 1;
    if (h >= 2)
        out[h - 1] = (s(2 * h - 3) + s(2 * h - 2) + 1) >> 1;
    if (h >= 3) {
        out[1] = (s(1) + 2 * s(2) + s(3) + 2) >> 2;
        for (int k = 2; k <= h - 3; ++k) {
            int v = (-4 * s(2 * k - 4) + 4 * s(2 * k - 2) + 10 * s(2 * k - 1) + 12 * s(2 * k) + 10 * s(2 * k + 1) +
                     4 * s(2 * k + 2) - 4 * s(2 * k + 4) + 16) >>
                    5;
            out[k] = v < 0 ? 0 : v;
        }
        out[h - 2] = (s(2 * h - 5) + 2 * s(2 * h - 4) + s(2 * h - 3) + 2) >> 2;
    }
}

void Resample(const int* in, int n, int* out, int m, int mode) {
    bool constant = true;
    for (int i = 1; i < n && constant; ++i)
        constant = in[i] == in[0];
    if (constant) {
        std::fill(out, out + m, in[0]);
        return;
    }
    if (m < n) {
        long long R = static_cast<long long>(n) * 65536 / m;
        std::vector<int> a(n), b(n);
        int* buffers[2] = {a.data(), b.data()};
        const int* fine = in;
        int fineCount = n;
        int* coarse = buffers[0];
        int coarseCount = (n + 1) / 2;
        Halve(fine, fineCount, coarse);
        int which = 0;
        while (R > 0x20000) {
            R /= 2;
            fine = coarse;
            fineCount = coarseCount;
            which ^= 1;
            coarse = buffers[which];
            coarseCount = (fineCount + 1) / 2;
            Halve(fine, fineCount, coarse);
        }
        if (R == 0x20000) {
            for (int k = 0; k < m; ++k)
                out[k] = At(coarse, coarseCount, k);
            return;
        }
        for (int k = 0; k < m; ++k) {
            long long c = k * R;
            long long i = c >> 16, fr = c & 0xFFFF;
            long long f = At(fine, fineCount, i) * 65536LL + fr * (At(fine, fineCount, i + 1) - At(fine, fineCount, i));
            long long c2 = c / 2;
            long long j = c2 >> 16, gr = c2 & 0xFFFF;
            long long g = At(coarse, coarseCount, j) * 65536LL +
                          gr * (At(coarse, coarseCount, j + 1) - At(coarse, coarseCount, j));
            out[k] = static_cast<int>((f + (R & 0xFFFF) * ((g - f + 0x8000) >> 16) + 0x8000) >> 16);
        }
        return;
    }
    const long long step = static_cast<long long>(n) * 65536 / m;
    for (int k = 0; k < m; ++k) {
        long long c = k * step;
        long long i = c >> 16, fr = c & 0xFFFF;
        if (mode == 4 || mode == 3) {
            const int taps = mode == 4 ? 8 : 4;
            const int* kernel = (mode == 4 ? DibScale::Kernel8() : DibScale::Kernel4()) + ((c >> 11) & 31) * taps;
            long long first = i - (taps == 8 ? 3 : 1);
            long long sum = 0;
            for (int t = 0; t < taps; ++t)
                sum += static_cast<long long>(At(in, n, first + t)) * kernel[t];
            out[k] = sum < 0 ? 0 : static_cast<int>((sum + 0x8000) >> 16);
        } else {
            out[k] = static_cast<int>((At(in, n, i) * (65536 - fr) + fr * At(in, n, i + 1) + 0x8000) >> 16);
        }
    }
}

// One channel of a picture as a signal: along row y (across) or down column x.
void Scale(Dib& out, Dib& in, int mode) {
    const int ow = out.Width(), oh = out.Height(), iw = in.Width(), ih = in.Height(), ps = out.PixelSize();
    Dib across(ow, ih, out.BitCount());
    std::vector<int> line(std::max(iw, ih)), result(std::max(ow, oh));
    for (int y = 0; y < ih; ++y)
        for (int c = 0; c < ps; ++c) {
            for (int x = 0; x < iw; ++x)
                line[x] = in.PixelAddress(x, y)[c];
            Resample(line.data(), iw, result.data(), ow, mode);
            for (int x = 0; x < ow; ++x)
                across.PixelAddress(x, y)[c] = Limit(result[x]);
        }
    if (oh == ih) {
        for (int y = 0; y < oh; ++y)
            std::memcpy(out.PixelAddress(0, y), across.PixelAddress(0, y), static_cast<size_t>(ow) * ps);
        return;
    }
    for (int x = 0; x < ow; ++x)
        for (int c = 0; c < ps; ++c) {
            for (int y = 0; y < ih; ++y)
                line[y] = across.PixelAddress(x, y)[c];
            Resample(line.data(), ih, result.data(), oh, mode);
            for (int y = 0; y < oh; ++y)
                out.PixelAddress(x, y)[c] = Limit(result[y]);
        }
}

}  // namespace reference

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

// Across only (the same height), pixels go eight at a time where the processor can: every byte,
// alpha included, is the weighted pick of its two source columns, up to the row's last pixel.
TEST(DibScale, BilinearAcrossIsEveryChannelsWeightedPick) {
    for (const int bits : {32, 24, 8})
    for (const int iw : {640, 37, 9}) {
        const int ps = bits / 8;
        Dib src(iw, 6, bits);
        if (bits == 8)
            src.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));  // grey levels: scaled as they are
        uint32_t seed = 12345;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < iw; ++x)
                for (int c = 0; c < ps; ++c) {
                    seed = seed * 1103515245 + 12345;
                    src.PixelAddress(x, y)[c] = BYTE(seed >> 23);
                }
        for (const int ow : {720, 641, iw - 1, 17, 8, 3}) {
            Dib dst(ow, 6, bits);
            DibScale scale(&dst, &src, 1);
            const long long across = static_cast<long long>(iw) * 65536 / ow;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < ow; ++x) {
                    const long long q = x * across;
                    const int a = int(q >> 16), b = a + 1 < iw ? a + 1 : a, fx = int(q & 0xFFFF);
                    for (int c = 0; c < ps; ++c) {
                        const int Aa = src.PixelAddress(a, y)[c], Ab = src.PixelAddress(b, y)[c];
                        ASSERT_EQ(dst.PixelAddress(x, y)[c], BYTE(Aa - ((fx * (Aa - Ab) + 0x7FFF) >> 16)))
                            << bits << " bits, " << iw << " to " << ow << " at " << x << "," << y << " byte " << c;
                    }
                }
        }
    }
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

TEST(DibScale, SeparableModesGiveTheReferenceBytes) {
    struct Size {
        int w, h;
    };
    // Sources and destinations that reach every branch: short signals, exact halvings, mixed levels,
    // one axis enlarged, pictures one pixel across, pyramids as deep as 16-bit lanes go (720 to 4)
    // and deeper.
    const std::vector<std::pair<Size, std::vector<Size>>> cases = {
        {{720, 480}, {{160, 120}, {360, 240}, {90, 60}, {700, 100}, {160, 480}, {4, 3}, {1, 1}}},
        {{600, 3}, {{1, 2}, {3, 1}}},
        {{181, 97}, {{40, 30}, {181, 50}, {60, 97}, {300, 20}, {20, 300}, {3, 2}, {2, 5}}},
        {{9, 7}, {{4, 3}, {2, 2}, {1, 6}, {5, 1}, {3, 20}}},
        {{2, 64}, {{1, 10}, {5, 31}}},
        {{64, 1}, {{10, 1}, {13, 2}}},
    };
    std::mt19937 random(20240531);
    for (int bits : {24, 8, 32}) {
        for (const auto& [from, targets] : cases) {
            if (bits != 24 && from.w * from.h > 100000)
                continue;
            Dib src(from.w, from.h, bits);
            if (bits == 8)
                src.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
            // Hard edges as well as noise: the filter overshoots and undershoots on them.
            for (DWORD i = 0; i < src.ImageSize(); ++i)
                src.GetBits()[i] = static_cast<BYTE>(random() % 3 == 0 ? (random() & 1) * 255 : random());
            for (const Size& to : targets) {
                // every other destination top-down
                const int down = (&to - targets.data()) % 2 ? -1 : 1;
                for (int mode : {2, 3, 4}) {
                    if (mode == 2 && to.w >= 4 * from.w / 5 && to.h >= 4 * from.h / 5)
                        continue;  // bilinear then
                    SCOPED_TRACE(testing::Message() << from.w << "x" << from.h << " -> " << to.w << "x"
                                                    << to.h * down << " bits " << bits << " mode " << mode);
                    Dib dst(to.w, to.h * down, bits), expected(to.w, to.h * down, bits);
                    DibScale scale(&dst, &src, mode);
                    reference::Scale(expected, src, mode);
                    int wrong = 0;
                    for (int y = 0; y < to.h; ++y)
                        wrong += std::memcmp(dst.PixelAddress(0, y), expected.PixelAddress(0, y),
                                             static_cast<size_t>(to.w) * dst.PixelSize()) != 0;
                    ASSERT_EQ(wrong, 0);
                }
            }
        }
    }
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

std::vector<double> g_reports;
int ScaleRecord(double done) {
    g_reports.push_back(done);
    return 1;
}

TEST(DibScale, TheFilteredModesReportRowsInAndOutInOrder) {
    // 30 rows in, 7 out: at most one report for each, rising and below the whole.
    Dib src(40, 30, 24), dst(10, 7, 24);
    Pattern(src);
    g_reports.clear();
    DibScale scale(&dst, &src, 2, ScaleRecord);
    EXPECT_FALSE(scale.IsCancelled());
    EXPECT_GT(g_reports.size(), 7u);
    EXPECT_LE(g_reports.size(), 37u);
    EXPECT_TRUE(std::is_sorted(g_reports.begin(), g_reports.end()));
    EXPECT_EQ(g_reports.front(), 0.0);
    EXPECT_LT(g_reports.back(), 1.0);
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
