// The title renderer: a 720 x 576 title of 3 fields and 150 letters (face, edge, drop shadow) over
// a ramp background, rendered from an empty glyph cache and again after a one-letter edit, beside
// cairo (with FreeType behind its text) drawing the same text filled, stroked and with an offset
// shadow over the same gradient, all of it and then only the edited letter's rectangle. Medians
// of 7 alternating rounds; the longest slice of a pass at idle_slice 50 is printed as a figure.
// Goals: the cold render at most 3 times cairo's, no slice longer than 20 ms.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/FBUF.h"
#include "lang/KPlayer.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "render/RAMP.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

namespace {

struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

constexpr int kW = 720, kH = 576;
const char* const kRows[3] = {"The quick brown fox jumps over the lazy dog again", "Pack my box with five dozen liquor jugs and wine",
                              "Sphinx of black quartz, judge my vow and tell all"};

using bench_kit::Median;
using bench_kit::PerCall;

KPTR<KOBJ> Eval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return KPTR<KOBJ>(result.Object());
}

// The title and its renderers.
struct Title {
    KGEN_DOC doc;
    KPTR<FBUF> frame = new FBUF(kW, kH);
    D4MATRIX matrix;
    LETTER* edited = nullptr;
    KPTR<FONT> font;
    int edits = 0;
    Title() {
        RASTER::Current().SetSize(kW, kH, 4.0 / 3.0);
        CANVAS::Current().Set(6, 4.0 / 3.0);
        matrix.SetBoxMapping(CANVAS::Current(), RASTER::Current().rect);
        doc.OnNewDocument();
        SetCurrentKgenDoc(&doc);
        KGEN_DOC::SetBackgroundShader(
            &doc, static_cast<RAMP*>(Eval("ramp top_left=(rgb 10 10 60) top_right=(rgb 10 10 60) "
                                          "bottom_left=(rgb 60 10 10) bottom_right=(rgb 60 10 10)")
                                         .Get()),
            0);
        font = static_cast<FONT*>(Eval("font typeface=\"DejaVu Sans\" size=0.55").Get());
        KPTR<LOOK> look = static_cast<LOOK*>(
            Eval("look (face (rgb 100 90 20)) (edge (rgb 0 0 0) size=3) (shadow distance=5)").Get());
        for (int i = 0; i < 3; i++) {
            const double top = 2.6 - 1.8 * i;
            FIELD* field = cmd_field(new FBOX(-3.9, top, 3.9, top - 1), look, nullptr, font, nullptr, nullptr,
                                     JUST_OFF, JUST_OFF, 4.0, 0, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
            field->SetText(kRows[i]);
            if (i == 1)
                edited = field->GetFirstLetter(FALSE)->Next()->Next();
        }
        doc.SetRedrawLevel(3);
    }
    // Every glyph dropped from the nodes and the cache, then the whole raster rendered.
    void Cold() {
        for (KNODE* n = doc.GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* node = dynamic_cast<DNODE*>(n))
                node->SetGlyph(nullptr);
        GetGlyphMgr()->Flush();
        doc.SetRedrawLevel(3);
        KPTR<KGEN_RENDERER> r = new KGEN_RENDERER(&doc, frame, RASTER::Current().rect, matrix, RASTER::Current(), 0, 0);
        r->AddDirtyRect(RASTER::Current().rect);
        r->Render(FALSE);
        doc.ClearChangedArea();
    }
    // One letter changed into a glyph the cache has never held (its size differs in the fifth
    // decimal each time); only its area is rendered again.
    void Edit() {
        KPTR<FONT> changed = static_cast<FONT*>(font->Dup());
        changed->m_size = 0.55 + 1e-5 * (++edits % 5000);
        edited->SetFont(changed);
        edited->Changed();
        KGEN_DOC::AddChangedBox(&doc, edited->GetScreenRect());
        doc.SetRedrawLevel(2);
        KPTR<KGEN_RENDERER> r = new KGEN_RENDERER(&doc, frame, RASTER::Current().rect, matrix, RASTER::Current(), 0, 0);
        r->Render(FALSE);
        doc.ClearChangedArea();
    }
    // The pixel rectangle an edit renders again.
    RECT EditRect() {
        edited->Changed();
        KGEN_DOC::AddChangedBox(&doc, edited->GetScreenRect());
        doc.SetRedrawLevel(2);
        KPTR<KGEN_RENDERER> r = new KGEN_RENDERER(&doc, frame, RASTER::Current().rect, matrix, RASTER::Current(), 0, 0);
        r->Start();
        r->Step();  // prepare: the changed area becomes the dirty rectangle
        const RECT rect = r->GetDirtyRect();
        while (r->GetState() != 0)
            r->Step();
        doc.ClearChangedArea();
        return rect;
    }
    // The longest slice of a cold pass cut into slices of idle_slice milliseconds: this thread's
    // processor time (what a busy machine does not stretch) and the wall clock's.
    std::pair<double, double> LongestSlice() {
        for (KNODE* n = doc.GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* node = dynamic_cast<DNODE*>(n))
                node->SetGlyph(nullptr);
        GetGlyphMgr()->Flush();
        doc.SetRedrawLevel(3);
        GetDebugOptions()->idle_slice = 50;
        KPTR<KGEN_RENDERER> r = new KGEN_RENDERER(&doc, frame, RASTER::Current().rect, matrix, RASTER::Current(), 0, 0);
        r->AddDirtyRect(RASTER::Current().rect);
        r->Start();
        double longest = 0, longestWall = 0;
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu = bench_kit::ThreadSeconds();
            const int more = r->RenderSlice(0);
            longest = std::max(longest, bench_kit::ThreadSeconds() - cpu);
            longestWall =
                std::max(longestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!more)
                break;
        }
        doc.ClearChangedArea();
        return {longest, longestWall};
    }
};

// cairo: the gradient, then each row's text as a path: the shadow offset, the edge stroked, the
// face filled; with a clip, only that rectangle.
struct CairoTitle {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    ~CairoTitle() { cairo_surface_destroy(surface); }
    void Draw(const RECT* clip) {
        cairo_t* cr = cairo_create(surface);
        if (clip) {
            cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
            cairo_clip(cr);
        }
        cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, kH);
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0.1, 0.1, 0.6);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 0.6, 0.1, 0.1);
        cairo_set_source(cr, ramp);
        cairo_paint(cr);
        cairo_pattern_destroy(ramp);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 0.55 * kH / 6 * 1.4);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (int i = 0; i < 3; i++) {
            const double y = (3 - (2.6 - 1.8 * i)) * kH / 6 + 50;
            cairo_new_path(cr);
            cairo_move_to(cr, 11 + 5, y + 5);
            cairo_text_path(cr, kRows[i]);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
            cairo_set_line_width(cr, 6);
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
            cairo_new_path(cr);
            cairo_move_to(cr, 11, y);
            cairo_text_path(cr, kRows[i]);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke_preserve(cr);
            cairo_set_source_rgb(cr, 1, 0.9, 0.2);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
};

void BM_TitleCold(benchmark::State& state) {
    Title title;
    for (auto _ : state)
        title.Cold();
}
BENCHMARK(BM_TitleCold)->Unit(benchmark::kMillisecond);

void BM_TitleEdit(benchmark::State& state) {
    Title title;
    title.Cold();
    for (auto _ : state)
        title.Edit();
}
BENCHMARK(BM_TitleEdit)->Unit(benchmark::kMillisecond);

void BM_CairoTitle(benchmark::State& state) {
    CairoTitle cairo;
    for (auto _ : state)
        cairo.Draw(nullptr);
}
BENCHMARK(BM_CairoTitle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench_kit::TempRoot root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 7;

    Title title;
    CairoTitle cairo;
    title.Cold();
    int faces = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            faces += title.frame->GetPixel(x, y) == RGBA{51, 229, 255, 255}.Value();
    std::printf("\n%d pixels of the letters' face colour in the cold render\n", faces);
    const RECT rect = title.EditRect();
    std::vector<double> own, reference;
    for (int round = 0; round < kRounds; round++) {
        own.push_back(PerCall([&] { title.Cold(); }));
        reference.push_back(PerCall([&] { cairo.Draw(nullptr); }));
    }
    std::printf("\nA 720x576 title of 3 fields and 150 letters over a ramp, medians of %d alternating rounds:\n",
                kRounds);
    std::printf("  cold render %8.3f ms, cairo and FreeType drawing it all %8.3f ms, ratio %.2f (goal: at most 3)\n",
                Median(own) * 1e3, Median(reference) * 1e3, Median(own) / Median(reference));
    own.clear();
    reference.clear();
    for (int round = 0; round < kRounds; round++) {
        own.push_back(PerCall([&] { title.Edit(); }));
        reference.push_back(PerCall([&] { cairo.Draw(&rect); }));
    }
    std::printf("  one-letter edit %8.3f ms, cairo redrawing its %ld x %ld rectangle %8.3f ms, ratio %.2f (goal: "
                "within 2)\n",
                Median(own) * 1e3, static_cast<long>(rect.right - rect.left), static_cast<long>(rect.bottom - rect.top),
                Median(reference) * 1e3, Median(own) / Median(reference));
    std::vector<double> wall;
    own.clear();
    for (int round = 0; round < kRounds; round++) {
        const auto [cpu, clock] = title.LongestSlice();
        own.push_back(cpu);
        wall.push_back(clock);
    }
    std::printf("  longest slice of a cold pass at idle_slice 50: %.3f ms of processor time (goal: at most 20), "
                "%.3f ms by the wall clock (medians of %d passes)\n",
                Median(own) * 1e3, Median(wall) * 1e3, kRounds);
    benchmark::Shutdown();
    return 0;
}
