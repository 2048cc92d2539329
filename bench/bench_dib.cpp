// Picture scaling and keying throughput, in megapixels per second, beside libswscale on the same
// sizes (point, bilinear, area, bicubic and Lanczos for the five modes). At the end, each scaling is
// timed against libswscale in 7 alternating rounds and the medians are compared: the time of the
// designed algorithm over the library's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "model/Dib.h"
#include "model/DibScale.h"

namespace {

// Source width and height, then destination width and height, in pixels. The Dibs and the
// libswscale contexts are both built from these, so the two libraries do the same job.
struct Size {
    int sw, sh, dw, dh;
};
// One shrink, by 4.5 across (720 to 160) and 4 down, and one enlargement by 4 both ways. The index
// is the first benchmark argument; the argument lists and the loop in main repeat the count of 2,
// so a new size must be added there too.
const Size kSizes[] = {{720, 480, 160, 120}, {180, 120, 720, 480}};

// Multiplying by 7 modulo 256 repeats after 256 bytes; the shifted term adds one more every 512,
// so byte 0 is 0 and byte 512 is 1. The libswscale buffers are filled by the same formula.
void Fill(Dib& d) {
    BYTE* p = d.GetBits();
    for (DWORD i = 0; i < d.ImageSize(); ++i) p[i] = static_cast<BYTE>(i * 7 + (i >> 9));
}

void BM_DibScale(benchmark::State& state) {
    const Size& s = kSizes[state.range(0)];
    const int mode = static_cast<int>(state.range(1));
    Dib src(s.sw, s.sh, 24), dst(s.dw, s.dh, 24);
    Fill(src);
    for (auto _ : state) {
        // Nothing else is called on the object, so constructing it does the scaling, and any setup
        // it needs is timed with it.
        DibScale scale(&dst, &src, mode);
        benchmark::DoNotOptimize(dst.GetBits());
    }
    // Destination pixels are counted, whatever the source size: 160 x 120 gives 0.0192 MP per
    // iteration. The rate flag multiplies by the iterations and divides by the time.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(s.dw) * s.dh / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// Indexed by the DibScale mode, so the order must stay in step with the mode numbers and with the
// names in main.
const int kSwsFlags[] = {SWS_POINT, SWS_BILINEAR, SWS_AREA, SWS_BICUBIC, SWS_LANCZOS};

void BM_Swscale(benchmark::State& state) {
    const Size& s = kSizes[state.range(0)];
    const int mode = static_cast<int>(state.range(1));
    // The same pixel format on both sides leaves only scaling to do. The context is made before
    // the loop, so its setup is not in the measured time.
    SwsContext* ctx = sws_getContext(s.sw, s.sh, AV_PIX_FMT_BGR24, s.dw, s.dh, AV_PIX_FMT_BGR24,
                                     kSwsFlags[mode], nullptr, nullptr, nullptr);
    std::vector<uint8_t> in(static_cast<size_t>(s.sw) * s.sh * 3), out(static_cast<size_t>(s.dw) * s.dh * 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const uint8_t* srcPlanes[1] = {in.data()};
    uint8_t* dstPlanes[1] = {out.data()};
    // BGR24 is packed, so one plane and one stride are enough. Source rows of 2160 and 540 bytes
    // are multiples of four, so tight rows match the DWORD alignment of a DIB.
    int srcStride[1] = {s.sw * 3}, dstStride[1] = {s.dw * 3};
    for (auto _ : state) {
        sws_scale(ctx, srcPlanes, srcStride, 0, s.sh, dstPlanes, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(ctx);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(s.dw) * s.dh / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The argument chooses the premultiplied flag. The destination is not refilled between iterations,
// so each pass composites over the result of the last.
void BM_Composite(benchmark::State& state) {
    const BOOL premultiplied = static_cast<BOOL>(state.range(0));
    Dib dst(720, 576, 24), pic(720, 576, 24), key(720, 576, 8);
    Fill(dst);
    Fill(pic);
    key.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    // Three bands of 240 columns: 0, 255, then x - 465, which runs from 15 at x = 480 to 254 at x
    // = 719, so the third band holds only partial values. Indexing by y * 720 works because a
    // 720-byte row needs no padding.
    for (int y = 0; y < 576; ++y)  // transparent, opaque and ramps
        for (int x = 0; x < 720; ++x) key.GetBits()[y * 720 + x] = static_cast<BYTE>(x < 240 ? 0 : x < 480 ? 255 : x - 465);
    for (auto _ : state) {
        dst.Composite(pic, key, nullptr, nullptr, premultiplied);
        benchmark::DoNotOptimize(dst.GetBits());
    }
    state.counters["MP/s"] =
        benchmark::Counter(720.0 * 576 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

using bench_kit::Median;
using bench_kit::PerCall;

// Medians of 7 alternating rounds of DibScale and libswscale on one size and mode, in milliseconds.
std::pair<double, double> Rounds(const Size& s, int mode) {
    Dib src(s.sw, s.sh, 24), dst(s.dw, s.dh, 24);
    Fill(src);
    SwsContext* ctx = sws_getContext(s.sw, s.sh, AV_PIX_FMT_BGR24, s.dw, s.dh, AV_PIX_FMT_BGR24,
                                     kSwsFlags[mode], nullptr, nullptr, nullptr);
    std::vector<uint8_t> in(static_cast<size_t>(s.sw) * s.sh * 3), out(static_cast<size_t>(s.dw) * s.dh * 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const uint8_t* srcPlanes[1] = {in.data()};
    uint8_t* dstPlanes[1] = {out.data()};
    int srcStride[1] = {s.sw * 3}, dstStride[1] = {s.dw * 3};
    std::vector<double> own, sws;
    for (int round = 0; round < 7; ++round) {
        // Timing one library right after the other in each round spreads slow changes in machine
        // speed over both, and the median drops stray rounds.
        own.push_back(PerCall([&] {
            DibScale scale(&dst, &src, mode);
            benchmark::DoNotOptimize(dst.GetBits());
        }));
        sws.push_back(PerCall([&] {
            sws_scale(ctx, srcPlanes, srcStride, 0, s.sh, dstPlanes, dstStride);
            benchmark::DoNotOptimize(out.data());
        }));
    }
    sws_freeContext(ctx);
    return {Median(own) * 1e3, Median(sws) * 1e3};
}

// Ten runs per library, size first and mode second. Both arguments index arrays without a check,
// so they must stay within 0 to 1 and 0 to 4.
BENCHMARK(BM_DibScale)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Swscale)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Composite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must be the counter name the benchmarks above set.
    bench_kit::RatioReporter reporter("MP/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* names[] = {"point", "bilinear", "area", "bicubic", "lanczos"};
    std::printf("\nDibScale beside libswscale, processor time per picture (medians of 7 alternating rounds):\n");
    for (int size = 0; size < 2; ++size) {
        for (int mode = 0; mode < 5; ++mode) {
            auto [own, sws] = Rounds(kSizes[size], mode);
            // A ratio above 1 means DibScale took longer: 0.50 ms against 0.25 ms prints 2.00.
            std::printf("  %dx%d -> %dx%d mode %d: %8.3f ms, libswscale %-8s %8.3f ms, ratio %.2f\n",
                        kSizes[size].sw, kSizes[size].sh, kSizes[size].dw, kSizes[size].dh, mode, own,
                        names[mode], sws, own / sws);
        }
    }
    benchmark::Shutdown();
    return 0;
}
