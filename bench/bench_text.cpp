// Text: drawing runs of text into a 1024x768 32-bit memory surface, and measuring strings, in the
// editor's fonts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// Times GDI text drawing and measuring through Google Benchmark. Each benchmark builds one memory
// surface, with its font already selected, before the timed loop starts, so setup stays out of the
// figures; the destructor undoes the selections when the function returns. Three of the loops take
// their strings from one shared table by an index modulo its length, which mixes short and long
// runs. Only the last benchmark swaps further fonts into the surface, and it puts the surface's
// own font back in every iteration.
struct Surface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    HFONT font;
    HGDIOBJ oldFont;

    explicit Surface(const char* face, int height, DWORD quality = DEFAULT_QUALITY) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 1024;
        // A negative height makes the bitmap top-down, with row 0 at the top.
        bi.bmiHeader.biHeight = -768;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // A new memory DC holds a 1x1 monochrome bitmap, so without this selection no text would
        // reach the 32-bit surface.
        oldBitmap = SelectObject(dc, bitmap);
        font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, quality, 0,
                           face);
        oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~Surface() {
        // A bitmap or font must not be deleted while a DC still has it selected, so the original
        // objects go back first.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// The loops index this table with % 6, so adding or removing a string means changing that number
// too.
const char* const kRuns[] = {
        "0:00:12.05",       "Holiday at the beach",           "Scene 14",
        "Transition: wipe", "C:\\Movies\\Holiday\\beach.avi", "Insert the tape and press Play"};

// 10,000 TextOut runs per iteration, spread over the surface.
void BM_TextOut10000(benchmark::State& state) {
    Surface s("Arial", 14, state.range(0) ? ANTIALIASED_QUALITY : DEFAULT_QUALITY);
    if (state.range(1)) SetBkMode(s.dc, OPAQUE);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const char* text = kRuns[i % 6];
            // The remainders keep every origin within 0..899 by 0..739: run 60 starts at x = 2220
            // % 900 = 420 and y = 780 % 740 = 40.
            TextOutA(s.dc, (i * 37) % 900, (i * 13) % 740, text, static_cast<int>(strlen(text)));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel(std::string(state.range(0) ? "antialiased" : "mono") +
                   (state.range(1) ? ", opaque" : ""));
}
BENCHMARK(BM_TextOut10000)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

// DrawText into rectangles with an end ellipsis, centred vertically: the skinned windows' use.
void BM_DrawTextEllipsis(benchmark::State& state) {
    Surface s("MS Sans Serif", 10);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            RECT r{(i * 37) % 900, (i * 13) % 740, (i * 37) % 900 + 90, (i * 13) % 740 + 18};
            DrawTextA(s.dc, kRuns[i % 6], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DrawTextEllipsis)->Unit(benchmark::kMillisecond);

void BM_MeasureString(benchmark::State& state) {
    // A negative height asks for a character height, where the positive values elsewhere ask for a
    // cell height.
    Surface s("Courier", -10);
    SIZE size;
    int i = 0;
    for (auto _ : state) {
        const char* text = kRuns[i++ % 6];
        GetTextExtentPoint32A(s.dc, text, static_cast<int>(strlen(text)), &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureString);

// The word-wrapped measuring of a static text control.
void BM_DrawTextCalcRectWrapped(benchmark::State& state) {
    Surface s("Arial", 14);
    const char* text =
            "Connect the camcorder to the capture box and switch it to playback mode, then press "
            "Next.";
    for (auto _ : state) {
        // DT_CALCRECT writes the measured size into the rectangle, so the wrapping width of 180 is
        // set afresh for each call.
        RECT r{0, 0, 180, 0};
        benchmark::DoNotOptimize(DrawTextA(s.dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawTextCalcRectWrapped);

// A fresh font each time: creation, realization and the first glyphs.
void BM_CreateSelectMeasure(benchmark::State& state) {
    Surface s("Arial", 14);
    int i = 0;
    for (auto _ : state) {
        // Heights cycle through 10 to 29, so consecutive iterations never ask for the same size.
        HFONT f = CreateFontA(10 + i++ % 20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                              "Arial");
        HGDIOBJ old = SelectObject(s.dc, f);
        SIZE size;
        GetTextExtentPoint32A(s.dc, "0:00:00.00", 10, &size);
        SelectObject(s.dc, old);
        DeleteObject(f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateSelectMeasure);

}  // namespace

BENCHMARK_MAIN();
