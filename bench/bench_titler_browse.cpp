// The browser's picture of one typeface: the sample title with the two letters "Aa" rendered into
// 64 x 48 pixels with the face's glyphs released afterwards, as the browser renders each picture in
// idle time; beside FreeType rendering the same two letters at the same em into a picture of the
// same size. Medians of 7 alternating rounds. Printed beside them, the floor under the picture: the
// glyph path alone for the same two letters from outlines read beforehand (the shell at four
// sub-pixels a pixel, the 15-tap filter, the coded coverage rows), which every picture pays.
#include <benchmark/benchmark.h>

#include <afx.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/THUMBNAIL_CACHE.h"
#include "bench_freetype.h"
#include "bench_kit.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/SCAN_CONVERT.h"
#include "imaging/XSHELL.h"
#include "render/RASTER.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"

namespace {

struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

constexpr char kFace[] = "Arial";
constexpr int kW = 64, kH = 48;
constexpr int kEm = 30;  // the browser's sample em in pixels

struct OwnSample {
    THUMBNAIL_CACHE cache;
    void Render() {
        KPTR<FBUF> picture = cache.RenderAlone(THUMBNAIL_CACHE::KIND_TYPEFACE, kFace);
        benchmark::DoNotOptimize(picture.Get());
    }
};

// The two letters from their outlines to coded coverage rows, as the sample's face detail draws
// them: nothing of the title, its layout, the face's records or the picture.
struct GlyphPathFloor {
    KPTR<TYPEFACE> face = new TYPEFACE(kFace, 0, 0);
    KPTR<POLYDATA> outlines[2];
    D4MATRIX matrix;
    GlyphPathFloor() {
        int i = 0;
        for (char c : {'A', 'a'})
            if (TFCHAR* character = face->GetTfchar(static_cast<unsigned>(c), 0))
                outlines[i++] = character->GetOutline();
        // Outline units, 2048 to the em, onto pixels with y down.
        matrix.SetScale(kEm / 2048.0, -kEm / 2048.0, 1);
    }
    void Render() {
        for (const KPTR<POLYDATA>& outline : outlines) {
            if (!outline)
                continue;
            D2POINT pin;
            KPTR<XSHELL> shell = build_xshell(*outline, pin, 4, matrix);
            apply_nonzero_winding(*shell);
            COVERAGE_IMAGE coverage;
            PrepareCoverageImage(coverage, shell->box.right - shell->box.left, shell->line_count,
                                 shell->pin.x - shell->box.left, shell->pin.y - shell->box.top, 0);
            FILTER_PASS pass;
            while (!FilterGlyph(*shell, coverage.rows.data(), coverage.row_count, coverage.row_length, coverage.phase,
                                1, 3, 60, pass)) {
            }
            KPTR<PIXARR> array = new PIXARR(FALSE, coverage.row_length, coverage.row_count, RASTER());
            EncodeCoverageRows(array, coverage.row_count, coverage.row_length, coverage.rows.data(), 1);
            benchmark::DoNotOptimize(array.Get());
        }
    }
};

// The two letters' coverage drawn into a grey picture, centred as the sample is.
struct FreeTypeSample {
    FreeTypeFace face{kFace};
    std::vector<uint32_t> picture = std::vector<uint32_t>(kW * kH);
    void Render() {
        std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);
        FT_Set_Pixel_Sizes(face.face(), 0, kEm);
        int penX = 14;
        for (char c : {'A', 'a'}) {
            if (FT_Load_Char(face.face(), static_cast<FT_ULong>(c), FT_LOAD_RENDER))
                continue;
            const FT_GlyphSlot slot = face.face()->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            for (unsigned y = 0; y < bitmap.rows; y++)
                for (unsigned x = 0; x < bitmap.width; x++) {
                    const int px = penX + slot->bitmap_left + static_cast<int>(x);
                    const int py = 34 - slot->bitmap_top + static_cast<int>(y);
                    if (px < 0 || py < 0 || px >= kW || py >= kH)
                        continue;
                    const uint32_t a = bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x];
                    const uint32_t v = 255 - a;
                    picture[static_cast<size_t>(py * kW + px)] = 0xFF000000u | v << 16 | v << 8 | v;
                }
            penX += static_cast<int>(slot->advance.x >> 6);
        }
        benchmark::DoNotOptimize(picture.data());
    }
};

void BM_BrowserSample(benchmark::State& state) {
    OwnSample own;
    for (auto _ : state)
        own.Render();
}
BENCHMARK(BM_BrowserSample)->Unit(benchmark::kMillisecond);

void BM_FreeTypeSample(benchmark::State& state) {
    FreeTypeSample ft;
    if (!ft.face.face()) {
        state.SkipWithError("no font file");
        return;
    }
    for (auto _ : state)
        ft.Render();
}
BENCHMARK(BM_FreeTypeSample)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench_kit::TempRoot root;
    RASTER::Current().SetSize(720, 576, 4.0 / 3.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 7;
    OwnSample own;
    FreeTypeSample reference;
    if (!reference.face.face()) {
        std::printf("\nno font file for the reference\n");
        benchmark::Shutdown();
        return 0;
    }
    GlyphPathFloor floor;
    std::vector<double> ours, theirs, floors;
    for (int round = 0; round < kRounds; round++) {
        ours.push_back(bench_kit::PerCall([&] { own.Render(); }));
        theirs.push_back(bench_kit::PerCall([&] { reference.Render(); }));
        floors.push_back(bench_kit::PerCall([&] { floor.Render(); }));
    }
    const double a = bench_kit::Median(ours), b = bench_kit::Median(theirs), f = bench_kit::Median(floors);
    std::printf("\nA browser picture of %s (\"Aa\", %d pixels an em, 64x48), medians of %d alternating rounds:\n",
                kFace, kEm, kRounds);
    std::printf("  THUMBNAIL_CACHE %8.3f ms, FreeType %8.3f ms, ratio %.2f (goal: within 3)\n", a * 1e3, b * 1e3,
                a / b);
    std::printf("  floor: the glyph path alone (4 sub-pixels a pixel, 15-tap filter, coded rows) %8.3f ms,\n"
                "         ratio %.2f to FreeType, %.0f%% of the picture\n",
                f * 1e3, f / b, 100 * f / a);
    benchmark::Shutdown();
    return 0;
}
