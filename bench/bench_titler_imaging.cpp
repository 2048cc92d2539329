// The title designer's imaging: the incremental blur beside a plainly written separable box blur
// of the same picture, the outline tracer and fitter on a glyph-sized shape, the video rows with
// alpha both ways and the legal-colour test (nanoseconds a pixel or a colour), and keyframe
// splines of numbers and transforms.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/BlurLine.h"
#include "imaging/FBUF.h"
#include "imaging/FBUF_BLUR.h"
#include "imaging/OUTLINE_TRACER.h"
#include "imaging/POLYDATA.h"
#include "imaging/RGBA.h"
#include "imaging/SPLINE.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/HARDWARE.h"
#include "lang/KPTR.h"

namespace {

struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

constexpr int kW = 720, kH = 486, kRadius = 4;

std::vector<int16_t> Coverage() {
    std::vector<int16_t> image(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            image[static_cast<size_t>(y) * kW + x] = ((x / 40 + y / 30) % 3) ? 255 : 0;
    return image;
}

// The glyph blur's order of work: every row in place, then every column through a column buffer,
// at the radius in 16.16.
void BM_IncrementalBlur(benchmark::State& state) {
    std::vector<int16_t> image = Coverage();
    std::vector<int16_t> column(kH);
    for (auto _ : state) {
        for (int y = 0; y < kH; y++)
            BlurLine(&image[static_cast<size_t>(y) * kW], kW, kRadius << 16);
        for (int x = 0; x < kW; x++) {
            for (int y = 0; y < kH; y++)
                column[static_cast<size_t>(y)] = image[static_cast<size_t>(y) * kW + x];
            BlurLine(column.data(), kH, kRadius << 16);
            for (int y = 0; y < kH; y++)
                image[static_cast<size_t>(y) * kW + x] = column[static_cast<size_t>(y)];
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(kW * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IncrementalBlur)->Unit(benchmark::kMillisecond);

// A separable box blur of radius 4 as anyone would write it: for every sample, the sum of the
// 2r + 1 samples around it with the ends repeated, rows then columns.
void BM_PlainBoxBlur(benchmark::State& state) {
    std::vector<int16_t> image = Coverage();
    std::vector<int16_t> line(std::max(kW, kH));
    for (auto _ : state) {
        for (int y = 0; y < kH; y++) {
            int16_t* row = &image[static_cast<size_t>(y) * kW];
            std::copy(row, row + kW, line.begin());
            for (int x = 0; x < kW; x++) {
                int sum = 0;
                for (int k = -kRadius; k <= kRadius; k++)
                    sum += line[static_cast<size_t>(std::clamp(x + k, 0, kW - 1))];
                row[x] = static_cast<int16_t>(sum / (2 * kRadius + 1));
            }
        }
        for (int x = 0; x < kW; x++) {
            for (int y = 0; y < kH; y++)
                line[static_cast<size_t>(y)] = image[static_cast<size_t>(y) * kW + x];
            for (int y = 0; y < kH; y++) {
                int sum = 0;
                for (int k = -kRadius; k <= kRadius; k++)
                    sum += line[static_cast<size_t>(std::clamp(y + k, 0, kH - 1))];
                image[static_cast<size_t>(y) * kW + x] = static_cast<int16_t>(sum / (2 * kRadius + 1));
            }
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(kW * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainBoxBlur)->Unit(benchmark::kMillisecond);

// The four-channel job over a frame buffer, for scale (four times the samples).
void BM_FrameBufferBlur(benchmark::State& state) {
    KPTR<FBUF> f = new FBUF(kW, kH);
    f->FillColorBars();
    for (auto _ : state) {
        FBUF_BLUR job(f, nullptr, kRadius, kRadius, TRUE);
        benchmark::DoNotOptimize(f->GetBlock());
    }
    state.counters["MP/s"] =
        benchmark::Counter(kW * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FrameBufferBlur)->Unit(benchmark::kMillisecond);

// A glyph-sized shape: a disc of radius 34 pixels in a 96 x 96 render, whose traced outline has
// about 200 points, traced and fitted with the character object's settings.
KPTR<FBUF> Glyph() {
    KPTR<FBUF> f = new FBUF(96, 96);
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 96; x++) {
            const double dx = x + 0.5 - 48, dy = y + 0.5 - 48;
            f->SetPixel(x, y, dx * dx + dy * dy <= 34.0 * 34.0 ? 0xFFFFFFFFu : 0u);
        }
    return f;
}

void BM_TraceAndFit(benchmark::State& state) {
    KPTR<FBUF> f = Glyph();
    size_t points = 0;
    for (auto _ : state) {
        OUTLINE_TRACER tracer(0.01, 3, 0.009, 15, TRUE, TRUE, TRUE);
        KPTR<POLYDATA> path = tracer.Trace(f, 96, 96, nullptr, 128);
        points = tracer.m_raw.size();
        benchmark::DoNotOptimize(path.Get());
    }
    state.counters["outline points"] = static_cast<double>(points);
}
BENCHMARK(BM_TraceAndFit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_kit::RatioReporter reporter("MP/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& r = reporter.rates;
    if (r.count("BM_IncrementalBlur") && r.count("BM_PlainBoxBlur"))
        std::printf("blur 720x486 radius 4: %.1f MP/s vs plain box blur %.1f MP/s  ratio %.2f\n",
                    r["BM_IncrementalBlur"], r["BM_PlainBoxBlur"],
                    r["BM_IncrementalBlur"] / r["BM_PlainBoxBlur"]);
    {
        KPTR<FBUF> f = Glyph();
        const int runs = 500;
        size_t points = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; i++) {
            OUTLINE_TRACER tracer(0.01, 3, 0.009, 15, TRUE, TRUE, TRUE);
            KPTR<POLYDATA> path = tracer.Trace(f, 96, 96, nullptr, 128);
            points = tracer.m_raw.size();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
        std::printf("trace and fit a %zu-point glyph outline: %.3f ms (goal: under 1 ms)\n", points, ms);
    }
    benchmark::Shutdown();
    return 0;
}

namespace {

// A PAL frame's rows, 720 x 576, to video and back.
void BM_VideoRows(benchmark::State& state) {
    constexpr int kWidth = 720, kRows = 576;
    std::vector<uint8_t> colour(static_cast<size_t>(kWidth) * 4), video(colour.size());
    for (size_t i = 0; i < colour.size(); i++)
        colour[i] = static_cast<uint8_t>(i * 37);
    for (auto _ : state) {
        for (int r = 0; r < kRows; r++) {
            bgra_row_to_yuva(colour.data(), video.data(), kWidth);
            yuva_row_to_bgra(video.data(), colour.data(), kWidth);
        }
        benchmark::DoNotOptimize(colour.data());
    }
    state.counters["ns/pixel"] = benchmark::Counter(static_cast<double>(kWidth) * kRows * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VideoRows)->Unit(benchmark::kMillisecond);

// A million colours through the legal test under PAL with its output gamma.
void BM_LegalColours(benchmark::State& state) {
    HARDWARE* h = GetHardware();
    h->video_standard = 3;
    h->pal_out_composite_gamma = 0;
    uint32_t seed = 12345;
    std::vector<RGBA> colours(1000000);
    for (RGBA& c : colours) {
        seed = seed * 1664525 + 1013904223;
        c = RGBA::FromValue(seed | 0xFF000000);
    }
    for (auto _ : state) {
        int legal = 0;
        for (const RGBA& c : colours)
            legal += c.IsVideoLegal();
        benchmark::DoNotOptimize(legal);
    }
    state.counters["ns/colour"] = benchmark::Counter(1e6 * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    h->video_standard = 4;
    h->pal_out_composite_gamma = 1;
}
BENCHMARK(BM_LegalColours)->Unit(benchmark::kMillisecond);

// splineval on a smooth number spline of 50 knots and on a tcb spline of transforms.
void BM_SplineValues(benchmark::State& state) {
    std::string numbers = "$n = spline";
    for (int i = 0; i < 50; i++)
        numbers += " " + std::to_string((i * 7) % 13);
    eval_command_text(numbers.c_str());
    eval_command_text("$x = spline tcb (xform rz=0 tx=0) (xform rz=90 tx=10) (xform rz=180 tx=0) (xform rz=270 tx=10)");
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.001;
        const std::string at = std::to_string(t);
        benchmark::DoNotOptimize(eval_command_text(("splineval $n " + at).c_str()));
        benchmark::DoNotOptimize(eval_command_text(("splineval $x " + at).c_str()));
    }
}
BENCHMARK(BM_SplineValues)->Unit(benchmark::kMicrosecond);

}  // namespace
