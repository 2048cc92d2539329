// The title designer's faces: advances of a face's cached characters, kerning look-ups over all of
// a face's pairs, and making characters (advance and outline as polygon data) from the font, each
// beside FreeType doing the same job on the same font file at the same em of 2048 units.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <afx.h>
#include <cstdio>
#include <vector>

#include "bench_kit.h"

#include "app/TARSO_APP.h"
#include "bench_freetype.h"
#include "lang/KPTR.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"

namespace {

// Constructing g_registered runs the registration during static initialisation, so it is done
// before main starts the first benchmark.
struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

void BM_FaceAdvances(benchmark::State& state) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    double sum = 0;
    // The sum runs on across iterations and goes to DoNotOptimize, so the compiler can't drop the
    // look-ups as unused.
    for (auto _ : state) {
        for (unsigned code = 32; code < 127; ++code)
            sum += face->GetCharWidth(code, 0);
        benchmark::DoNotOptimize(sum);
    }
    // Codes 32 to 126 make 127 - 32 = 95 look-ups an iteration, so the reported item rate is
    // look-ups per second.
    state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_FaceAdvances);

void BM_FreeTypeAdvances(benchmark::State& state) {
    FreeTypeFace ft("Arial");
    // After SkipWithError the function has to return at once, since the loop below would pass a
    // null face to FreeType.
    if (!ft.face()) {
        state.SkipWithError("no font file");
        return;
    }
    FT_Fixed sum = 0;
    for (auto _ : state) {
        for (unsigned code = 32; code < 127; ++code) {
            FT_Fixed advance = 0;
            // The character code is turned into a glyph index inside the timed loop, because the
            // face's own call also starts from a code. FT_LOAD_NO_SCALE gives the advance in font
            // units, with no pixel size needing to be set.
            FT_Get_Advance(ft.face(), FT_Get_Char_Index(ft.face(), code), FT_LOAD_NO_SCALE,
                           &advance);
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_FreeTypeAdvances);

// Asks GDI for the font's kerning pairs, which serve both kerning benchmarks as one list of
// look-ups. The result is empty if the font has none.
std::vector<KERNINGPAIR> PairsOf(const char* name) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks GDI for the em height and not the cell height, so the pairs come at
    // 2048 units an em.
    HFONT font = CreateFontA(-2048, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
    HGDIOBJ old = SelectObject(dc, font);
    // With no buffer the call only returns the number of pairs; the second call fills a vector of
    // exactly that size.
    DWORD n = GetKerningPairsW(dc, 0, nullptr);
    std::vector<KERNINGPAIR> pairs(n);
    if (n)
        GetKerningPairsW(dc, n, pairs.data());
    // The old font goes back into the context first, because a GDI font should not be deleted
    // while it is still selected.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return pairs;
}

// Every pair of the face looked up once: the face walks its pairs in stored order.
void BM_FaceKerning(benchmark::State& state) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    std::vector<KERNINGPAIR> pairs = PairsOf("Arial");
    if (pairs.empty()) {
        state.SkipWithError("no kerning pairs");
        return;
    }
    double sum = 0;
    for (auto _ : state) {
        for (const KERNINGPAIR& p : pairs)
            sum += face->GetKerning(p.wFirst, p.wSecond);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
    // An iteration covers the whole list, so its time means little without the number of pairs
    // beside it.
    state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_FaceKerning)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeKerning(benchmark::State& state) {
    FreeTypeFace ft("Arial");
    std::vector<KERNINGPAIR> pairs = PairsOf("Arial");
    if (!ft.face() || pairs.empty()) {
        state.SkipWithError("no font file or no kerning pairs");
        return;
    }
    FT_Pos sum = 0;
    for (auto _ : state) {
        for (const KERNINGPAIR& p : pairs) {
            // The vector starts at zero for each pair, so a look-up that writes nothing adds
            // nothing to the sum. FT_KERNING_UNSCALED keeps the distance in font units.
            FT_Vector k{};
            FT_Get_Kerning(ft.face(), FT_Get_Char_Index(ft.face(), p.wFirst),
                           FT_Get_Char_Index(ft.face(), p.wSecond), FT_KERNING_UNSCALED, &k);
            sum += k.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_FreeTypeKerning)->Unit(benchmark::kMicrosecond);

// Characters A to Z made afresh: advance, native outline records and their polygon data.
void BM_FaceMakeCharacters(benchmark::State& state) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    int points = 0;
    for (auto _ : state) {
        for (unsigned code = 'A'; code <= 'Z'; ++code) {
            KPTR<TFCHAR> c(new TFCHAR(face, code, 0));
            points += c->m_outline ? c->m_outline->count : 0;
            // Each character is taken off the face's list again, so the 26 made in one iteration
            // aren't left there for the next.
            face->m_characters.Remove(c);
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_FaceMakeCharacters)->Unit(benchmark::kMicrosecond);

// Serves as both the move and the line callback, which have the same signature. The user pointer
// is the running total, and returning 0 matters because any other value stops
// FT_Outline_Decompose.
int CountPoint(const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}
// A conic adds 3, the same as a cubic: two control points and an end point, which is what the
// curve needs once written as a cubic.
int CountConic(const FT_Vector*, const FT_Vector*, void* user) {
    *static_cast<int*>(user) += 3;
    return 0;
}
int CountCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
    *static_cast<int*>(user) += 3;
    return 0;
}

void BM_FreeTypeMakeCharacters(benchmark::State& state) {
    FreeTypeFace ft("Arial");
    if (!ft.face()) {
        state.SkipWithError("no font file");
        return;
    }
    // The last two fields are shift and delta; at 0 the coordinates reach the callbacks unchanged.
    const FT_Outline_Funcs funcs{CountPoint, CountPoint, CountConic, CountCubic, 0, 0};
    int points = 0;
    for (auto _ : state) {
        for (unsigned code = 'A'; code <= 'Z'; ++code) {
            // Each load overwrites the face's single glyph slot, so the outline has to be walked
            // before the next letter is loaded.
            FT_Load_Glyph(ft.face(), FT_Get_Char_Index(ft.face(), code), FT_LOAD_NO_SCALE);
            FT_Outline_Decompose(&ft.face()->glyph->outline, &funcs, &points);
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_FreeTypeMakeCharacters)->Unit(benchmark::kMicrosecond);

// Advances of the 95 printable characters and every kerning pair, the face's and FreeType's in
// alternating rounds: medians of this thread's processor time per look-up.
void PrintBesideFreeType() {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    FreeTypeFace ft("Arial");
    std::vector<KERNINGPAIR> pairs = PairsOf("Arial");
    // Without both faces and at least one pair there is nothing to compare, and the division by
    // the number of pairs below would be by zero, so nothing is printed.
    if (!face || !ft.face() || pairs.empty())
        return;
    double sum = 0;
    FT_Pos ftSum = 0;
    // The four lambdas each do one whole pass and add into sum or ftSum by reference; both totals
    // are handed to DoNotOptimize after the rounds so that the work is kept.
    auto faceAdvances = [&] {
        for (unsigned code = 32; code < 127; ++code)
            sum += face->GetCharWidth(code, 0);
    };
    auto ftAdvances = [&] {
        for (unsigned code = 32; code < 127; ++code) {
            FT_Fixed advance = 0;
            FT_Get_Advance(ft.face(), FT_Get_Char_Index(ft.face(), code), FT_LOAD_NO_SCALE, &advance);
            ftSum += advance;
        }
    };
    auto faceKerning = [&] {
        for (const KERNINGPAIR& p : pairs)
            sum += face->GetKerning(p.wFirst, p.wSecond);
    };
    auto ftKerning = [&] {
        for (const KERNINGPAIR& p : pairs) {
            FT_Vector k{};
            FT_Get_Kerning(ft.face(), FT_Get_Char_Index(ft.face(), p.wFirst), FT_Get_Char_Index(ft.face(), p.wSecond),
                           FT_KERNING_UNSCALED, &k);
            ftSum += k.x;
        }
    };
    std::vector<double> a, b, c, d;
    // Each round times all four jobs in turn, so a slow spell of the machine falls on both sides
    // of a ratio and not on one alone.
    for (int round = 0; round < 9; ++round) {
        a.push_back(bench_kit::SecondsPerCall(faceAdvances));
        b.push_back(bench_kit::SecondsPerCall(ftAdvances));
        c.push_back(bench_kit::SecondsPerCall(faceKerning));
        d.push_back(bench_kit::SecondsPerCall(ftKerning));
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(ftSum);
    const double n = static_cast<double>(pairs.size());
    // A median is seconds per pass, so it is divided by the look-ups in a pass and scaled to
    // nanoseconds: 1.9e-6 s over 95 characters prints as 20.0. The ratios use the undivided
    // medians, as both sides make the same number of look-ups.
    std::printf("\nFace beside FreeType on the same font (ns per look-up, medians of 9 alternating rounds):\n"
                "  advances of 95 characters  %7.1f vs %7.1f  ratio %.2f (goal: at most 1.5)\n"
                "  kerning of %zu pairs       %7.1f vs %7.1f  ratio %.2f (goal: at most 1.5)\n",
                bench_kit::Median(a) / 95 * 1e9, bench_kit::Median(b) / 95 * 1e9, bench_kit::Median(a) / bench_kit::Median(b),
                pairs.size(), bench_kit::Median(c) / n * 1e9, bench_kit::Median(d) / n * 1e9,
                bench_kit::Median(c) / bench_kit::Median(d));
}

}  // namespace

// The comparison table comes after the registered benchmarks and doesn't depend on them, so it is
// printed even when a filter on the command line selects none.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintBesideFreeType();
    benchmark::Shutdown();
    return 0;
}
