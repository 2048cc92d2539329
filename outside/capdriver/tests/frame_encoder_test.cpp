// The "YVU9" frame worked in whole numbers gives the bytes of its formulas written in doubles,
// the exact halves included (where plain whole-number rounding would go the other way), with the
// vector rows and the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capdriver/FrameEncoder.h"

namespace {

using capdriver::kCaptureHeight;
using capdriver::kCaptureWidth;
using Picture = std::vector<uint8_t>;  // 24 bits, bottom-up, byte 0 red

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// The formulas in doubles, pixel by pixel.
std::vector<uint8_t> Yvu9InDoubles(const Picture& rgb) {
    const int w = kCaptureWidth, h = kCaptureHeight;
    std::vector<uint8_t> out(size_t(w * h + 2 * (w / 4) * (h / 4) + 5 * h));
    std::vector<double> cb(size_t(w * h)), cr(size_t(w * h));
    uint8_t* u = out.data() + w * h;
    uint8_t* v = u + (w / 4) * (h / 4);
    uint8_t* samples = v + (w / 4) * (h / 4);
    for (int row = 0; row < h; ++row) {
        const uint8_t* p = rgb.data() + size_t(h - 1 - row) * w * 3;
        for (int x = 0; x < w; ++x) {
            const double r = p[3 * x], g = p[3 * x + 1], b = p[3 * x + 2];
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            out[size_t(row * w + x)] = Clamp(luma);
            cb[size_t(row * w + x)] = 0.564 * (b - luma);
            cr[size_t(row * w + x)] = 0.713 * (r - luma);
        }
        for (int k = 0; k < 5; ++k) {
            double sum = 0;
            for (int x = 32 * k; x < 32 * k + 32; ++x)
                sum += 0.299 * p[3 * x] + 0.587 * p[3 * x + 1] + 0.114 * p[3 * x + 2];
            samples[5 * row + k] = Clamp(sum / 32);
        }
    }
    for (int by = 0; by < h / 4; ++by)
        for (int bx = 0; bx < w / 4; ++bx) {
            double su = 0, sv = 0;
            for (int k = 0; k < 16; ++k) {
                const size_t i = size_t((4 * by + k / 4) * w + 4 * bx + k % 4);
                su += cb[i];
                sv += cr[i];
            }
            u[by * (w / 4) + bx] = Clamp(128 + su / 16);
            v[by * (w / 4) + bx] = Clamp(128 + sv / 16);
        }
    return out;
}

struct Rgb {
    uint8_t r, g, b;
};

// Each pixel from its position (column, row from the top).
template <class F>
Picture Paint(F colour) {
    Picture p(size_t(kCaptureWidth * kCaptureHeight * 3));
    for (int row = 0; row < kCaptureHeight; ++row)
        for (int x = 0; x < kCaptureWidth; ++x) {
            const Rgb c = colour(x, row);
            uint8_t* q = p.data() + (size_t(kCaptureHeight - 1 - row) * kCaptureWidth + x) * 3;
            q[0] = c.r, q[1] = c.g, q[2] = c.b;
        }
    return p;
}

// A 4 by 4 block whose blue differences sum to an exact half: fifteen pixels of one colour and
// one of another.
Picture HalfBlocks(Rgb many, Rgb one) {
    return Paint([=](int x, int row) { return x % 4 == 3 && row % 4 == 3 ? one : many; });
}

struct FrameEncoder : testing::TestWithParam<bool> {
    void TearDown() override { capdriver::UseVectorRows(true); }
};

TEST_P(FrameEncoder, Yvu9FramesAreTheDoubleFormulasBytes) {
    capdriver::UseVectorRows(GetParam());
    std::mt19937 random(56);
    Picture noise(size_t(kCaptureWidth * kCaptureHeight * 3));
    for (uint8_t& b : noise)
        b = uint8_t(random());
    const struct {
        const char* name;
        Picture picture;
    } cases[] = {
        {"black", Paint([](int, int) { return Rgb{0, 0, 0}; })},
        {"white", Paint([](int, int) { return Rgb{255, 255, 255}; })},
        {"saturated primaries",
         Paint([](int x, int row) { return Rgb{uint8_t(x < 53 ? 255 : 0), uint8_t(x >= 53 && x < 106 ? 255 : 0),
                                               uint8_t(row < 60 || x >= 106 ? 255 : 0)}; })},
        {"ramps", Paint([](int x, int row) { return Rgb{uint8_t(x * 255 / 159), uint8_t(row * 2), uint8_t(x ^ row)}; })},
        {"noise", noise},
        // 0.299 R + 0.587 G + 0.114 B is 21.5 exactly: the luminance and the scene samples.
        {"luminance on a half", Paint([](int, int) { return Rgb{0, 36, 12}; })},
        // Blue differences averaging 70.5 and -70.5 exactly.
        {"blue difference on a half above", HalfBlocks({0, 101, 208}, {145, 0, 190})},
        {"blue difference on a half below", HalfBlocks({208, 107, 0}, {45, 190, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> frame(capdriver::FrameBytes(capdriver::kFourccYvu9));
        capdriver::EncodeYvu9(c.picture.data(), frame.data());
        const std::vector<uint8_t> expected = Yvu9InDoubles(c.picture);
        ASSERT_EQ(frame.size(), expected.size());
        const auto [a, b] = std::mismatch(frame.begin(), frame.end(), expected.begin());
        EXPECT_EQ(a, frame.end()) << "first difference at byte " << (a - frame.begin());
    }
}

// The vector rows where the processor has them, and the plain ones.
INSTANTIATE_TEST_SUITE_P(Rows, FrameEncoder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Vector" : "Plain"; });

}  // namespace
