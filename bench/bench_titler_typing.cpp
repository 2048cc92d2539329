// Typing into a title: 200 keys typed into a field of 150 letters, each through the letter
// command with its undo record, the field's layout and the render of the changed rectangle,
// beside cairo (with FreeType behind its text) drawing the whole line anew per key. Medians of 7
// alternating rounds, per key.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/STYLE_DOC.h"
#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/FBUF.h"
#include "lang/KPlayer.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/LetterTyping.h"

namespace {

struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
// Constructed before main starts, so the classes are registered before a title evaluates its first
// command.
const Registered g_registered;

constexpr int kW = 720, kH = 576, kKeys = 200, kLetters = 150;
// 160 characters, of which the first 150 are used, up to "long n". A line shorter than kLetters
// would make substr return fewer letters without an error.
const std::string kLine =
    "The quick brown fox jumps over the lazy dog while the sphinx of black quartz judges my vow and packs my "
    "box with five dozen liquor jugs for the long night ahead";

using bench_kit::Median;
using bench_kit::PerCall;

// The value is copied into a local KVAL, and the returned KPTR takes hold of the object before
// that local is destroyed. Callers cast the result with static_cast, so the text must make the
// type they expect.
KPTR<KOBJ> Eval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return KPTR<KOBJ>(result.Object());
}

struct TypedTitle {
    KGEN_DOC doc;
    STYLE_DOC style;
    KPTR<FBUF> frame = new FBUF(kW, kH);
    D4MATRIX matrix;
    FIELD* field = nullptr;
    TypedTitle() {
        RASTER::Current().SetSize(kW, kH, 4.0 / 3.0);
        CANVAS::Current().Set(6, 4.0 / 3.0);
        // Needs the canvas and raster set just above, since the mapping is made from their present
        // sizes.
        matrix.SetBoxMapping(CANVAS::Current(), RASTER::Current().rect);
        doc.OnNewDocument();
        SetCurrentKgenDoc(&doc);
        get_undoer()->Enable();
        // The temporary KPTR from Eval lives to the end of the statement, by which time font holds
        // the object itself.
        KPTR<FONT> font = static_cast<FONT*>(Eval("font typeface=\"DejaVu Sans\" size=0.3").Get());
        KPTR<LOOK> look = static_cast<LOOK*>(Eval("look (face (rgb 100 90 20)) (edge (rgb 0 0 0) size=3)").Get());
        style.SetStyle(font, look);
        field = cmd_field(new FBOX(-3.9, 0.5, 3.9, -0.5), look, nullptr, font, nullptr, nullptr, JUST_OFF, JUST_OFF,
                          4.0, 0, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        Reset();
    }
    // The field back to its 150 letters, rendered whole.
    void Reset() {
        field->SetText(kLine.substr(0, kLetters).c_str());
        // Looked up after SetText, so the current object belongs to the new text. Typing then
        // starts at the front of the line, where the cairo side inserts too.
        doc.SetCurrentObject(field->GetFirstLetter(FALSE));
        doc.SetRedrawLevel(3);
        KPTR<KGEN_RENDERER> r = new KGEN_RENDERER(&doc, frame, RASTER::Current().rect, matrix, RASTER::Current(), 0, 0);
        r->AddDirtyRect(RASTER::Current().rect);
        r->Render(FALSE);
        // Without this the area of the full render could be carried into the first key's.
        doc.ClearChangedArea();
    }
    // One key: the command, its undo step, the layout and the changed rectangle rendered.
    void Key(int i) {
        // Keys run from a to z and start over: key 26 is a again, and the last, key 199, is r.
        TypeCharacter(static_cast<unsigned>('a' + i % 26));
        // The order matters: the layout places the new letter, UpdateNodes brings the document up
        // to date, and then the render, given no dirty rectangle here, takes the changed area from
        // the document.
        field->UpdateLayout();
        doc.UpdateNodes();
        KPTR<KGEN_RENDERER> r = new KGEN_RENDERER(&doc, frame, RASTER::Current().rect, matrix, RASTER::Current(), 0, 0);
        r->Render(FALSE);
        doc.ClearChangedArea();
    }
    // Starting from Reset keeps each pass at 150 to 350 letters. Its full render is part of the
    // measured time, so a per-key figure carries 1/200 of it.
    void TypeAll() {
        Reset();
        for (int i = 0; i < kKeys; i++)
            Key(i);
    }
};

// cairo: the line (as long as the typed text has grown) filled and stroked anew per key.
struct CairoLine {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    ~CairoLine() { cairo_surface_destroy(surface); }
    void Draw(const std::string& text) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        // Paints out the previous key's line in a band from row 248 to row 328 across the full
        // width; the rest of the surface is left as it is.
        cairo_rectangle(cr, 0, kH / 2 - 40, kW, 80);
        cairo_fill(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        // 0.3 of 6 canvas units on 576 rows is 28.8 pixels, and times 1.4 gives 40.32.
        cairo_set_font_size(cr, 0.3 * kH / 6 * 1.4);
        cairo_move_to(cr, 11, kH / 2);
        cairo_text_path(cr, text.c_str());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 3);
        // The path is kept for the fill, which covers the inner half of the 3-pixel stroke and
        // leaves 1.5 pixels of edge outside the face.
        cairo_stroke_preserve(cr);
        cairo_set_source_rgb(cr, 1, 0.9, 0.2);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    void TypeAll() {
        std::string text = kLine.substr(0, kLetters);
        for (int i = 0; i < kKeys; i++) {
            // Inserted at the front, so the whole line shifts with each key; the first drawing has
            // 151 letters and the last 350.
            text.insert(text.begin(), static_cast<char>('a' + i % 26));
            Draw(text);
        }
    }
};

void BM_TypeIntoTitle(benchmark::State& state) {
    TypedTitle title;
    for (auto _ : state)
        title.TypeAll();
}
BENCHMARK(BM_TypeIntoTitle)->Unit(benchmark::kMillisecond);

void BM_CairoRedrawLine(benchmark::State& state) {
    CairoLine cairo;
    for (auto _ : state)
        cairo.TypeAll();
}
BENCHMARK(BM_CairoRedrawLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench_kit::TempRoot root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 7;
    TypedTitle title;
    CairoLine cairo;
    // An untimed pass before the rounds; its letters are then counted, 150 + 200 = 350 if each key
    // added one. The count is printed, not checked.
    title.TypeAll();
    int letters = 0;
    for (LETTER* l = title.field->GetFirstLetter(FALSE); l; l = l->Next())
        letters++;
    std::printf("\n%d letters in the field after typing (%d and %d typed)\n", letters,
                kLetters, kKeys);
    std::vector<double> own, reference;
    for (int round = 0; round < kRounds; round++) {
        // One call is a whole pass of 200 keys, hence the division; the two sides take turns so
        // that a drift in the machine's speed touches both.
        own.push_back(PerCall([&] { title.TypeAll(); }) / kKeys);
        reference.push_back(PerCall([&] { cairo.TypeAll(); }) / kKeys);
    }
    std::printf("\n%d keys typed into a field of 150 letters, per key, medians of %d alternating rounds:\n", kKeys,
                kRounds);
    std::printf("  command, undo record, layout and changed rectangle %8.3f ms, cairo and FreeType drawing the line "
                "anew %8.3f ms, ratio %.2f (goal: within 5)\n",
                Median(own) * 1e3, Median(reference) * 1e3, Median(own) / Median(reference));
    // Pairs with the Enable in the title's constructor, while the title still exists.
    get_undoer()->Disable();
    benchmark::Shutdown();
    return 0;
}
