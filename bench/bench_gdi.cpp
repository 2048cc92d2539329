// The drawing core on a 1024x768 desktop: solid fills, pattern fills and blits between equal and
// different formats, in operations (whole-desktop passes) per second.
#include <benchmark/benchmark.h>

#include "wingdi.h"

namespace {

constexpr int kW = 1024, kH = 768;

// Holds a memory DC with a DIB section of the asked depth selected into it. It owns the three
// handles and frees them at the end of the benchmark's scope, so it should not be copied.
struct Section {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    explicit Section(int bpp, int w = kW, int h = kH) {
        BITMAPINFO bi{};
        // The negative height makes the rows run top-down, so row 0 is the top of the picture.
        bi.bmiHeader = {
            sizeof(BITMAPINFOHEADER), w, -h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        void* bits;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
        // Writing the whole bitmap here brings its memory into use before a timed loop starts.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Section() {
        // The bitmap has to leave the DC first, because DeleteObject fails on one that is still
        // selected.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

void Passes(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    // A pass counts as 1024 x 768 x 4 = 3,145,728 bytes whatever the source's depth, so the byte
    // rates of the blits can be compared.
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void BM_FillRectDesktop(benchmark::State& state) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 128));
    RECT all{0, 0, kW, kH};
    for (auto _ : state)
        FillRect(screen, &all, brush);
    Passes(state);
    DeleteObject(brush);
    DeleteDC(screen);
}
BENCHMARK(BM_FillRectDesktop);

void BM_PatBltSolidDesktop(benchmark::State& state) {
    Section s(32);
    HGDIOBJ old = SelectObject(s.dc, CreateSolidBrush(RGB(200, 10, 10)));
    for (auto _ : state)
        PatBlt(s.dc, 0, 0, kW, kH, PATCOPY);
    Passes(state);
    // SelectObject hands back the brush made above, whose handle was kept nowhere else, so it is
    // deselected and deleted in one step.
    DeleteObject(SelectObject(s.dc, old));
}
BENCHMARK(BM_PatBltSolidDesktop);

void BM_PatInvertCheckerboard(benchmark::State& state) {
    Section s(32);
    // Rows of a monochrome bitmap are padded to 16 bits and the low byte comes first in memory.
    // 0x55 and 0xAA are 01010101 and 10101010, so alternate rows are shifted by one pixel.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    HGDIOBJ old = SelectObject(s.dc, brush);
    // PATINVERT XORs the pattern into the destination, so unlike PATCOPY each pass also has to
    // read the pixels it writes.
    for (auto _ : state)
        PatBlt(s.dc, 0, 0, kW, kH, PATINVERT);
    Passes(state);
    SelectObject(s.dc, old);
    DeleteObject(brush);
    DeleteObject(pattern);
}
BENCHMARK(BM_PatInvertCheckerboard);

void BM_BlitDesktopSameFormat(benchmark::State& state) {
    Section from(32), to(32);
    for (auto _ : state)
        BitBlt(to.dc, 0, 0, kW, kH, from.dc, 0, 0, SRCCOPY);
    Passes(state);
}
BENCHMARK(BM_BlitDesktopSameFormat);

void BM_BlitToScreen(benchmark::State& state) {
    Section from(32);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    for (auto _ : state)
        BitBlt(screen, 0, 0, kW, kH, from.dc, 0, 0, SRCCOPY);
    Passes(state);
    DeleteDC(screen);
}
BENCHMARK(BM_BlitToScreen);

void BM_Blit24To32(benchmark::State& state) {
    Section from(24), to(32);
    for (auto _ : state)
        BitBlt(to.dc, 0, 0, kW, kH, from.dc, 0, 0, SRCCOPY);
    Passes(state);
}
BENCHMARK(BM_Blit24To32);

void BM_Blit8To32(benchmark::State& state) {
    Section from(8), to(32);
    for (auto _ : state)
        BitBlt(to.dc, 0, 0, kW, kH, from.dc, 0, 0, SRCCOPY);
    Passes(state);
}
BENCHMARK(BM_Blit8To32);

void BM_StretchDIBitsDesktop(benchmark::State& state) {
    std::vector<uint32_t> pixels(640 * 480, 0x00336699);
    BITMAPINFO bi{};
    // The positive height means bottom-up rows. 640x480 onto 1024x768 is a stretch by 1.6 both
    // ways.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 640, 480, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Section to(32);
    for (auto _ : state)
        StretchDIBits(to.dc, 0, 0, kW, kH, 0, 0, 640, 480, pixels.data(), &bi, DIB_RGB_COLORS,
                      SRCCOPY);
    Passes(state);
}
BENCHMARK(BM_StretchDIBitsDesktop);

}  // namespace

BENCHMARK_MAIN();
