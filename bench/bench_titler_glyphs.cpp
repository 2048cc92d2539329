// The title designer's glyph kinds: a 720 x 576 ramp glyph (four corners, highlight on) beside
// cairo's four-corner mesh gradient of the same size with the band as a linear gradient over it;
// and the letter 'A' in look row 32 (ramp face, edge, drop shadow) at 100 pixels an em from an
// empty cache beside FreeType and cairo filling, stroking and offsetting the same outline into one
// coverage picture per detail. Medians of 7 alternating rounds.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/TARSO_APP.h"
#include "bench_freetype.h"
#include "bench_kit.h"
#include "lang/IQUAD.h"
#include "lang/KPlayer.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "render/LTR_GLYPH_DESC.h"
#include "render/RAMP.h"
#include "render/RAMP_GLYPH_DESC.h"
#include "scene/FONT.h"

#include FT_OUTLINE_H

namespace {

// The constructor of g_registered registers the classes before main, and so before Eval first runs
// a command that makes one of their objects.
struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

constexpr int kW = 720, kH = 576;
constexpr double kEm = 100;

using bench_kit::Median;
using bench_kit::PerCall;

RASTER Pal() {
    RASTER r;
    r.SetSize(kW, kH, 4.0 / 3.0);
    return r;
}

// Runs a command text and hands back the object it yields. The result is copied into a local KVAL,
// and the returned KPTR is built from it before that KVAL is destroyed at the end of the function.
KPTR<KOBJ> Eval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return KPTR<KOBJ>(result.Object());
}

// ---- the ramp glyph -------------------------------------------------------------------------------

struct RampGlyph {
    // The cast works on the raw pointer of a temporary KPTR, which lives to the end of this
    // initialiser, so the member has hold of the object before the temporary lets go. Colours are
    // in percent: rgb 10 20 70 is the 0.10, 0.20, 0.70 given to cairo below.
    KPTR<RAMP> ramp = static_cast<RAMP*>(Eval("ramp (rgb 10 20 70) (rgb 60 10 60) (rgb 5 50 45) (rgb 10 40 10) "
                                              "-hilite_enabled hilitedirection=30 hilitethickness=10 "
                                              "hilitecolor=(rgb 100 95 80 85)")
                                             .Get());
    IQUAD corners;
    // The corners run round the full 720 x 576 rectangle, starting at (0, 576) and ending at (0,
    // 0).
    RampGlyph() {
        corners.p0 = {0, kH};
        corners.p1 = {kW, kH};
        corners.p2 = {kW, 0};
        corners.p3 = {0, 0};
    }
    // A new descriptor is made on every call, so its construction, CreateGlyph and RenderStep are
    // all part of the measured time. The ramp and corners are made once and reused.
    void Render() {
        KPTR<RAMP_GLYPH_DESC> desc = new RAMP_GLYPH_DESC(ramp->GetGlyphDescList(), corners, POINT{0, 0}, Pal());
        desc->CreateGlyph();
        desc->RenderStep(1);
        benchmark::DoNotOptimize(desc->GetGlyph());
    }
};

// cairo: the four corners as a mesh patch, then the band as a linear gradient across its line.
struct CairoRamp {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    cairo_pattern_t* band = nullptr;
    CairoRamp() {
        // Path and colours must be set between begin and end. Three lines are enough for the
        // patch, as cairo closes the missing fourth side with a straight line to the start.
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, 0, 0);
        cairo_mesh_pattern_line_to(mesh, kW, 0);
        cairo_mesh_pattern_line_to(mesh, kW, kH);
        cairo_mesh_pattern_line_to(mesh, 0, kH);
        // Cairo numbers the corners in path order: top left, top right, bottom right, bottom left.
        // That is why the ramp's fourth colour goes to corner 2 and its third to corner 3.
        cairo_mesh_pattern_set_corner_color_rgb(mesh, 0, 0.10, 0.20, 0.70);
        cairo_mesh_pattern_set_corner_color_rgb(mesh, 1, 0.60, 0.10, 0.60);
        cairo_mesh_pattern_set_corner_color_rgb(mesh, 2, 0.10, 0.40, 0.10);
        cairo_mesh_pattern_set_corner_color_rgb(mesh, 3, 0.05, 0.50, 0.45);
        cairo_mesh_pattern_end_patch(mesh);
        // The band: 10 % of the height thick at 30 degrees through the centre, y down.
        const double r = 30 * 3.14159265358979323846 / 180, nx = std::sin(r), ny = std::cos(r), t = 0.1 * kH;
        // The gradient runs along the band's normal (sin 30, cos 30) = (0.5, 0.866), for t = 57.6
        // pixels to each side of the centre (360, 288): from about (331.2, 238.1) to (388.8,
        // 337.9).
        band = cairo_pattern_create_linear(kW / 2.0 - nx * t, kH / 2.0 - ny * t, kW / 2.0 + nx * t, kH / 2.0 + ny * t);
        // Seventeen stops sample a bell curve of opacity: i = 0 lies at offset 0.5 with alpha
        // 0.85, and i = -8 and 8 lie at the ends with 0.85 * exp(-3.2), about 0.035.
        for (int i = -8; i <= 8; i++)
            cairo_pattern_add_color_stop_rgba(band, (i + 8) / 16.0, 1, 0.95, 0.8,
                                              0.85 * std::exp(-(i * i) / 20.0));
    }
    ~CairoRamp() {
        cairo_pattern_destroy(band);
        cairo_pattern_destroy(mesh);
        cairo_surface_destroy(surface);
    }
    // The mesh has to be painted first, as the band is blended over it with cairo's default
    // operator. Surface and patterns are reused, so only the painting is measured.
    void Render() {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source(cr, mesh);
        cairo_paint(cr);
        cairo_set_source(cr, band);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Cairo requires a flush before the pixels are reached directly, so that pending drawing
        // is in the memory.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
};

// ---- the letter -----------------------------------------------------------------------------------

struct Letter {
    // Members are initialised in the order declared, so library has to stay above look, which is
    // fetched from it.
    LOOK_LIBRARY library;
    KPTR<FONT> font = static_cast<FONT*>(Eval("font typeface=\"DejaVu Sans\"").Get());
    KPTR<LOOK> look = library.GetLook(32);
    D4MATRIX matrix;
    // Scales one em to 100 pixels and flips y, as glyphs have y up and the picture has y down: a
    // point 0.5 em above the baseline lands at -50.
    Letter() { matrix.SetScale(kEm, -kEm, 1); }
    void Render() {
        // The look must be on the font before GetGlyphDescList is called for the descriptor. It is
        // taken off again after rendering, so every call starts from a font without a look.
        font->m_look = look;
        KPTR<LTR_GLYPH_DESC> desc = new LTR_GLYPH_DESC(font->GetGlyphDescList(), 'A', 'A', matrix, Pal(), 0);
        desc->CreateGlyph();
        desc->RenderStep(1);
        font->m_look = nullptr;
        benchmark::DoNotOptimize(desc->GetGlyph());
    }
};

// FreeType's outline of the same letter as a cairo path, in pixels (y down), then the three
// details: the face filled, the edge (7 % of the em) stroked and filled, the shadow (10 % of the em
// down and right) the edged shape filled again, each into a coverage picture of its own.
struct CairoLetter {
    FreeTypeFace face{"DejaVu Sans"};
    // The letter's origin is at (40, 170). An em of 100 ends at x = 140, and an edge of 7 and a
    // shadow of 7.07 bring that to about 154, well inside 220.
    static constexpr int kSide = 220;
    cairo_surface_t* layers[3];
    CairoLetter() {
        for (cairo_surface_t*& s : layers)
            s = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    }
    ~CairoLetter() {
        for (cairo_surface_t* s : layers)
            cairo_surface_destroy(s);
    }
    // Makes a context on a cleared layer; the caller destroys it. Clearing needs the SOURCE
    // operator, since painting a transparent colour with OVER would leave the last call's coverage
    // in place. The opaque black set afterwards writes full coverage into the A8 surface.
    static cairo_t* Context(cairo_surface_t* s) {
        cairo_t* cr = cairo_create(s);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        return cr;
    }
    // Adds the outline in the face's glyph slot to the context's path, moved by dx and dy, so the
    // letter must have been loaded beforehand. The callbacks capture nothing, as FreeType takes
    // plain function pointers, and get the context, scale and origin through Pen.
    void Path(cairo_t* cr, double dx, double dy) {
        FT_Outline_Funcs funcs{};
        struct Pen {
            cairo_t* cr;
            double scale, dx, dy;
        } pen{cr, kEm / face.face()->units_per_EM, 40 + dx, 170 + dy};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* p = static_cast<Pen*>(user);
            // Closes the contour before this one; for the first contour there is no current point
            // and the call does nothing. Left open, a contour would be stroked with a gap or line
            // caps where it should join.
            cairo_close_path(p->cr);
            cairo_move_to(p->cr, p->dx + to->x * p->scale, p->dy - to->y * p->scale);
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            auto* p = static_cast<Pen*>(user);
            cairo_line_to(p->cr, p->dx + to->x * p->scale, p->dy - to->y * p->scale);
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            auto* p = static_cast<Pen*>(user);
            double x0, y0;
            cairo_get_current_point(p->cr, &x0, &y0);
            const double cx = p->dx + c->x * p->scale, cy = p->dy - c->y * p->scale;
            const double x3 = p->dx + to->x * p->scale, y3 = p->dy - to->y * p->scale;
            // Cairo has only cubic curves, so the conic is raised to one: each control point lies
            // two thirds of the way from an end point to the conic's control. With x running from
            // 0 to 60 and the control at 30, they fall at 20 and 40.
            cairo_curve_to(p->cr, x0 + 2 * (cx - x0) / 3, y0 + 2 * (cy - y0) / 3, x3 + 2 * (cx - x3) / 3,
                           y3 + 2 * (cy - y3) / 3, x3, y3);
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            auto* p = static_cast<Pen*>(user);
            cairo_curve_to(p->cr, p->dx + c1->x * p->scale, p->dy - c1->y * p->scale, p->dx + c2->x * p->scale,
                           p->dy - c2->y * p->scale, p->dx + to->x * p->scale, p->dy - to->y * p->scale);
            return 0;
        };
        FT_Outline_Decompose(&face.face()->glyph->outline, &funcs, &pen);
        // No further move follows the last contour, so it is closed here.
        cairo_close_path(cr);
    }
    void Render() {
        // One load in font units serves all three Path calls, which scale the outline themselves.
        FT_Load_Char(face.face(), 'A', FT_LOAD_NO_SCALE);
        // The edge is 7 pixels. The shadow's 10 pixels are measured along the diagonal, so each
        // axis moves by 10 / sqrt(2), about 7.07.
        const double edge = 0.07 * kEm, shadow = 0.10 * kEm / std::sqrt(2.0);
        cairo_t* cr = Context(layers[0]);
        Path(cr, 0, 0);
        cairo_fill(cr);
        cairo_destroy(cr);
        cr = Context(layers[1]);
        Path(cr, 0, 0);
        // A stroke lies half on each side of the outline, so a width of 14 grows the letter
        // outward by 7.
        cairo_set_line_width(cr, 2 * edge);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The plain fill would discard the path; the preserving one keeps it for the stroke that
        // follows.
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
        cairo_destroy(cr);
        cr = Context(layers[2]);
        Path(cr, shadow, shadow);
        cairo_set_line_width(cr, 2 * edge);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
        cairo_destroy(cr);
        for (cairo_surface_t* s : layers)
            cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(layers[2]));
    }
};

void BM_RampGlyph(benchmark::State& state) {
    RampGlyph ramp;
    for (auto _ : state)
        ramp.Render();
}
BENCHMARK(BM_RampGlyph)->Unit(benchmark::kMillisecond);

void BM_CairoMeshAndBand(benchmark::State& state) {
    CairoRamp ramp;
    for (auto _ : state)
        ramp.Render();
}
BENCHMARK(BM_CairoMeshAndBand)->Unit(benchmark::kMillisecond);

void BM_LetterGlyph(benchmark::State& state) {
    Letter letter;
    for (auto _ : state)
        letter.Render();
}
BENCHMARK(BM_LetterGlyph)->Unit(benchmark::kMillisecond);

void BM_FreeTypeCairoLetter(benchmark::State& state) {
    CairoLetter letter;
    // Checked before the loop because Render and Path use the face without testing it.
    if (!letter.face.face()) {
        state.SkipWithError("no font file");
        return;
    }
    for (auto _ : state)
        letter.Render();
}
BENCHMARK(BM_FreeTypeCairoLetter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench_kit::TempRoot root;
    // The current raster is set to the PAL one before any benchmark or glyph below is run.
    RASTER::Current() = Pal();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 7;

    RampGlyph ramp;
    CairoRamp cairoRamp;
    std::vector<double> own, reference;
    // The two sides take turns within a round, so that a change in the machine's speed affects
    // both medians alike.
    for (int round = 0; round < kRounds; round++) {
        own.push_back(PerCall([&] { ramp.Render(); }));
        reference.push_back(PerCall([&] { cairoRamp.Render(); }));
    }
    std::printf("\nRamp glyph of 720x576 with its highlight, medians of %d alternating rounds:\n", kRounds);
    std::printf("  RAMP_GLYPH_DESC %8.3f ms, cairo mesh gradient and band %8.3f ms, ratio %.2f (goal: within 2)\n",
                Median(own) * 1e3, Median(reference) * 1e3, Median(own) / Median(reference));

    Letter letter;
    CairoLetter cairoLetter;
    // The ramp's figures are already printed by now; only the letter's comparison is given up, and
    // the run still ends with Shutdown and 0.
    if (!cairoLetter.face.face()) {
        std::printf("\nno font file for the letter's reference\n");
        benchmark::Shutdown();
        return 0;
    }
    // The vectors are reused, and ramp times left in them would be mixed into the letter's
    // medians.
    own.clear();
    reference.clear();
    for (int round = 0; round < kRounds; round++) {
        own.push_back(PerCall([&] { letter.Render(); }));
        reference.push_back(PerCall([&] { cairoLetter.Render(); }));
    }
    std::printf("\nThe letter of look row 32 at 100 pixels an em from an empty cache, medians of %d rounds:\n",
                kRounds);
    // Medians are in seconds and are printed as milliseconds; a ratio above 1 means that
    // LTR_GLYPH_DESC took longer than the reference.
    std::printf("  LTR_GLYPH_DESC %8.3f ms, FreeType and cairo fill, stroke and offset %8.3f ms, ratio %.2f "
                "(goal: within 8)\n",
                Median(own) * 1e3, Median(reference) * 1e3, Median(own) / Median(reference));
    benchmark::Shutdown();
    return 0;
}
