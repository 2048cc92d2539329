// The audio renderer's volume step: the vector form gives the samples of std::lround of each
// product, for every 16-bit value, at the volume and balance gains, from any start and length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "PcmGain.h"

namespace {

using dshow_impl::ApplyPcmGain;
using dshow_impl::ApplyPcmGainPlain;

int16_t PcmGainAt(const std::vector<uint8_t>& pcm, size_t sample) {
    int16_t s;
    std::memcpy(&s, &pcm[2 * sample], 2);
    return s;
}

// Halves round away from zero, left and right take their own gains (twice over, so that the
// vector forms take the samples).
TEST(PcmGain, HalvesRoundAwayFromZeroPerChannel) {
    const int16_t in[8] = {3, 3, -3, -3, 1, -1, -32768, 32767};
    const int16_t want[8] = {2, 3, -2, -3, 1, -1, -16384, 32767};
    std::vector<uint8_t> pcm(2 * sizeof in);
    std::memcpy(pcm.data(), in, sizeof in);
    std::memcpy(pcm.data() + sizeof in, in, sizeof in);
    ApplyPcmGain(pcm.data(), pcm.size(), 16, 0.5, 1.0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(PcmGainAt(pcm, i), want[i % 8]) << i;
}

// Every 16-bit value at a table of gains the renderer makes (volume and balance in hundredths of a
// decibel), in every form the processor has (the plain one too), starting at an odd address and
// ending on an odd byte that stays as it was: each sample is std::lround of its product, cut to 16
// bits. Gains beyond 1 and below 0, which only the plain form takes, as well.
TEST(PcmGain, EverySampleMatchesTheRoundedProduct) {
    std::vector<uint8_t> all(2 * 65536 + 1 + 1);
    for (int v = 0; v < 65536; v++) {
        const auto s = static_cast<int16_t>(v);
        std::memcpy(&all[1 + 2 * static_cast<size_t>(v)], &s, 2);
    }
    all.back() = 0x5A;
    auto expected = [&](double left, double right) {
        std::vector<uint8_t> want = all;
        for (size_t i = 0; i < 65536; i++) {
            int16_t s;
            std::memcpy(&s, &all[1 + 2 * i], 2);
            s = static_cast<int16_t>(std::lround(s * (i % 2 ? right : left)));
            std::memcpy(&want[1 + 2 * i], &s, 2);
        }
        return want;
    };
    auto gain = [](long centiBel) { return centiBel <= -10000 ? 0.0 : std::pow(10.0, double(centiBel) / 2000.0); };
    const long levels[] = {0, -1, -600, -601, -2000, -2600, -4321, -9999, -10000};
    for (int form = 0; form <= dshow_impl::BestPcmGainForm(); form++) {
        for (long left : levels)
            for (long right : {0L, -600L, -10000L}) {
                std::vector<uint8_t> out = all;
                dshow_impl::ApplyPcmGainWith(form, out.data() + 1, out.size() - 1, 16, gain(left), gain(right));
                ASSERT_EQ(out, expected(gain(left), gain(right))) << "form " << form << " " << left << " " << right;
                EXPECT_EQ(out.back(), 0x5A);
            }
    }
    for (auto [left, right] : {std::pair{1.5, -0.5}, {-1.0, 3.25}, {40000.5, 0.999}, {1e6, -65536.0}}) {
        std::vector<uint8_t> out = all;
        ApplyPcmGainPlain(out.data() + 1, out.size() - 1, 16, left, right);
        ASSERT_EQ(out, expected(left, right)) << left << " " << right;
    }
}

// 8-bit samples scale around 128.
TEST(PcmGain, EightBitSamplesScaleAroundTheMiddle) {
    std::vector<uint8_t> pcm = {0, 255, 128, 129, 127, 130};
    ApplyPcmGain(pcm.data(), pcm.size(), 8, 0.5, 0.25);
    EXPECT_EQ(pcm, (std::vector<uint8_t>{64, 160, 128, 128, 127, 129}));
}

}  // namespace
