// Glyph rasterising: a 50-point outline (an "O" of two cubic contours, 2048 units to the em) at
// 100 pixels an em, scan-converted into a shell at four units a pixel and filtered into 16-bit
// coverage, beside FreeType's anti-aliasing rasteriser turning the same outline into 8-bit
// coverage. The goal is within twice FreeType's time.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <afx.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/TARSO_APP.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/POLYDATA.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/SCAN_CONVERT.h"
#include "imaging/XSHELL.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"

namespace {

struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

constexpr double kPixelsPerEm = 100;

struct Point {
    double x, y;
    int type;  // 6 move, 4 curve point
};

// One closed contour of eight cubic arcs around an ellipse: 1 + 8 x 3 = 25 points.
void Ellipse(std::vector<Point>& out, double cx, double cy, double rx, double ry, bool reverse) {
    const int n = 8;
    const double k = 4.0 / 3.0 * std::tan(M_PI / (2 * n));
    auto at = [&](double a) { return Point{cx + rx * std::cos(a), cy + ry * std::sin(a), 4}; };
    auto tangent = [&](double a, double s) { return Point{-rx * std::sin(a) * s, ry * std::cos(a) * s, 4}; };
    const double dir = reverse ? -1 : 1;
    Point start = at(0);
    start.type = 6;
    out.push_back(start);
    for (int i = 0; i < n; i++) {
        const double a0 = dir * 2 * M_PI * i / n, a1 = dir * 2 * M_PI * (i + 1) / n;
        const Point p0 = at(a0), p1 = at(a1), t0 = tangent(a0, k * dir), t1 = tangent(a1, k * dir);
        out.push_back(Point{p0.x + t0.x, p0.y + t0.y, 4});
        out.push_back(Point{p1.x - t1.x, p1.y - t1.y, 4});
        out.push_back(p1);
    }
}

std::vector<Point> Glyph() {
    std::vector<Point> pts;
    Ellipse(pts, 1024, 1000, 760, 900, false);
    Ellipse(pts, 1024, 1000, 480, 640, true);
    return pts;
}

// The own path: build the shell, keep the non-zero interior, filter into coverage.
struct Own {
    KPTR<POLYDATA> path = new POLYDATA;
    D4MATRIX matrix;
    Own() {
        for (const Point& p : Glyph())
            path->AppendPoint(p.type, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
        const double s = kPixelsPerEm / 2048;
        matrix.SetScale(s, s, 1);
    }
    // The scan conversion alone: the shell with its non-zero interior.
    XSHELL* Shell() {
        D2POINT pin;
        XSHELL* shell = build_xshell(*path, pin, 4, matrix);
        apply_nonzero_winding(*shell);
        return shell;
    }
    // The filtering alone, of a shell made before.
    static int Filter(const XSHELL& shell) {
        COVERAGE_IMAGE image;
        PrepareCoverageImage(image, shell.box.right, shell.line_count, shell.pin.x, shell.pin.y, 1.0);
        FILTER_PASS pass;
        while (!FilterGlyph(shell, image.rows.data(), image.row_count, image.row_length, image.phase, FILTER_MEDIUM,
                            0, 0, pass)) {
        }
        return image.rows[static_cast<size_t>(image.row_count / 2)][image.row_length / 2];
    }
    int Run() {
        KPTR<XSHELL> shell = Shell();
        return Filter(*shell);
    }
};

// FreeType: the same points (26.6 at 100 pixels an em), rendered by its smooth rasteriser.
struct Reference {
    FT_Library library = nullptr;
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    FT_Outline outline{};
    std::vector<unsigned char> pixels;
    FT_Bitmap bitmap{};
    Reference() {
        FT_Init_FreeType(&library);
        const std::vector<Point> g = Glyph();
        const double s = kPixelsPerEm / 2048 * 64;
        for (size_t i = 0; i < g.size(); i++) {
            const Point& p = g[i];
            points.push_back(FT_Vector{std::lround(p.x * s), std::lround(p.y * s)});
            // Each contour: the move point, then per arc two cubic controls and an end point.
            const bool control = p.type == 4 && ((i % 25) % 3 != 0);
            tags.push_back(control ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_ON);
            if (i % 25 == 24)
                ends.push_back(static_cast<short>(i - 1));  // the last point repeats the first
        }
        // Drop each contour's closing point, which FreeType closes on its own.
        std::vector<FT_Vector> p2;
        std::vector<char> t2;
        for (size_t i = 0; i < points.size(); i++)
            if (i % 25 != 24) {
                p2.push_back(points[i]);
                t2.push_back(tags[i]);
            }
        points = p2;
        tags = t2;
        ends = {23, 47};
        outline.n_points = static_cast<short>(points.size());
        outline.n_contours = 2;
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        outline.flags = FT_OUTLINE_NONE;
        const int size = static_cast<int>(kPixelsPerEm) + 8;
        pixels.assign(static_cast<size_t>(size * size), 0);
        bitmap.rows = static_cast<unsigned>(size);
        bitmap.width = static_cast<unsigned>(size);
        bitmap.pitch = size;
        bitmap.buffer = pixels.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    }
    ~Reference() { FT_Done_FreeType(library); }
    int Run() {
        std::fill(pixels.begin(), pixels.end(), 0);
        FT_Outline_Get_Bitmap(library, &outline, &bitmap);
        return pixels[pixels.size() / 2];
    }
};

void BM_ShellAndFilter(benchmark::State& state) {
    Own own;
    for (auto _ : state) {
        benchmark::DoNotOptimize(own.Run());
        clear_reference_list();
    }
    state.counters["glyphs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShellAndFilter)->Unit(benchmark::kMicrosecond);

void BM_ShellOnly(benchmark::State& state) {
    Own own;
    for (auto _ : state) {
        benchmark::DoNotOptimize(own.Shell());
        clear_reference_list();
    }
}
BENCHMARK(BM_ShellOnly)->Unit(benchmark::kMicrosecond);

void BM_FilterOnly(benchmark::State& state) {
    Own own;
    KPTR<XSHELL> shell = own.Shell();
    for (auto _ : state)
        benchmark::DoNotOptimize(Own::Filter(*shell));
    clear_reference_list();
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeSmooth(benchmark::State& state) {
    Reference ft;
    for (auto _ : state)
        benchmark::DoNotOptimize(ft.Run());
    state.counters["glyphs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FreeTypeSmooth)->Unit(benchmark::kMicrosecond);

template <class F>
double Seconds(F f, int n) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++)
        benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Alternating rounds, medians: the figure to compare.
    Own own;
    Reference ft;
    std::vector<double> a, b, c;
    for (int round = 0; round < 7; round++) {
        a.push_back(Seconds([&] {
            const int v = own.Run();
            clear_reference_list();
            return v;
        }, 300));
        b.push_back(Seconds([&] { return ft.Run(); }, 300));
        c.push_back(Seconds([&] {
            XSHELL* shell = own.Shell();
            clear_reference_list();
            return shell;
        }, 300));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::sort(c.begin(), c.end());
    std::printf("\n50-point outline at %.0f px: shell + filter %.1f us (shell %.1f us), FreeType smooth %.1f us, "
                "ratio %.2f (goal <= 2)\n",
                kPixelsPerEm, a[3] * 1e6, c[3] * 1e6, b[3] * 1e6, a[3] / b[3]);
    benchmark::Shutdown();
    return 0;
}
