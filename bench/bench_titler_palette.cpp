// The title designer's colour controls: a 256 x 256 two-dimensional palette picture built pixel
// by pixel from hue, saturation and value (the hue palette: value across, saturation up), beside
// libswscale converting a 256 x 256 YUV 4:2:0 picture to BGRA. Medians of 7 alternating rounds.
#include <benchmark/benchmark.h>

#include <afx.h>
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/COLOR_CONTROLS.h"
#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/FBUF.h"
#include "lang/KPTR.h"
#include "render/HSVA.h"

namespace {

constexpr int kSize = 256;

// Runs before main through the namespace-scope g_registered, so the classes are registered before
// a palette is built.
struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

struct Palette {
    KPTR<FBUF> picture{new FBUF(kSize, kSize)};
    HSVA base;
    Palette() { base.Set(341, 512, 512, 255); }
    // Repaints the same picture from the same base colour on each call, so allocation stays
    // outside the measured time.
    void Build() { PALETTE2D_BUTTON::PaintPicture(picture, base, KC_HUE); }
};

struct Swscale {
    std::vector<uint8_t> y, u, v, out;
    SwsContext* context;
    // In 4:2:0 each chroma plane has half the width and half the height: 65,536 luma bytes, 16,384
    // for u and for v, and 262,144 for the four-byte output pixels.
    Swscale() : y(kSize * kSize), u(kSize * kSize / 4), v(kSize * kSize / 4), out(kSize * kSize * 4) {
        // The cast wraps modulo 256. As a row is 256 bytes long, each row repeats the same values,
        // 7 * x modulo 256.
        for (int i = 0; i < kSize * kSize; i++)
            y[i] = static_cast<uint8_t>(i * 7);
        for (size_t i = 0; i < u.size(); i++) {
            u[i] = static_cast<uint8_t>(i * 3);
            v[i] = static_cast<uint8_t>(i * 5);
        }
        // Source and target have the same size, so the picture is not rescaled, only converted.
        // The context is created once here and reused by each Convert.
        context = sws_getContext(kSize, kSize, AV_PIX_FMT_YUV420P, kSize, kSize, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                 nullptr, nullptr);
    }
    ~Swscale() { sws_freeContext(context); }
    void Convert() {
        const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        // Bytes per row: 256 for luma, 128 for each chroma plane, and 1,024 for the BGRA output
        // below.
        const int strides[3] = {kSize, kSize / 2, kSize / 2};
        uint8_t* dst[1] = {out.data()};
        const int dstStrides[1] = {kSize * 4};
        // The whole picture is passed as one slice, from row 0 for 256 rows.
        sws_scale(context, planes, strides, 0, kSize, dst, dstStrides);
    }
};

void BM_HuePalette(benchmark::State& state) {
    Palette palette;
    for (auto _ : state) {
        palette.Build();
        benchmark::DoNotOptimize(palette.picture->GetBlock());
    }
}
BENCHMARK(BM_HuePalette)->Unit(benchmark::kMicrosecond);

void BM_SwscaleYuvToRgb(benchmark::State& state) {
    Swscale reference;
    for (auto _ : state) {
        reference.Convert();
        benchmark::DoNotOptimize(reference.out.data());
    }
}
BENCHMARK(BM_SwscaleYuvToRgb)->Unit(benchmark::kMicrosecond);

using bench_kit::Median;

}  // namespace

int main(int argc, char** argv) {
    bench_kit::TempRoot root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 7;
    Palette palette;
    Swscale reference;
    std::vector<double> own, theirs;
    // The two conversions alternate within a round, so changes in machine speed affect both
    // medians alike.
    for (int round = 0; round < kRounds; round++) {
        own.push_back(bench_kit::PerCall([&] { palette.Build(); }));
        theirs.push_back(bench_kit::PerCall([&] { reference.Convert(); }));
    }
    std::printf("\n256x256 palette picture from hue, saturation and value, medians of %d alternating rounds:\n",
                kRounds);
    // PerCall's results are in seconds, hence the factor 1e6 for microseconds; the ratio needs no
    // scaling.
    std::printf("  PALETTE2D_BUTTON %8.1f us, libswscale YUV 4:2:0 to BGRA %8.1f us, ratio %.2f (goal: within 2)\n",
                Median(own) * 1e6, Median(theirs) * 1e6, Median(own) / Median(theirs));
    benchmark::Shutdown();
    return 0;
}
