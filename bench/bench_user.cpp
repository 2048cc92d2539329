// The window manager's paint cycle: a frame with 500 child windows is invalidated as a whole and
// painted through the message loop (visible regions, update regions, WM_ERASEBKGND and WM_PAINT
// for every child). Runs in a fresh temporary root on the headless desktop.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_kit.h"
#include "plat/Display.h"
#include "plat/Root.h"
#include "plat/User.h"
#include "windows.h"

namespace {

constexpr int kChildren = 500;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{2, 2, 8, 8};
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Fixture {
    bench_kit::TempRoot root;

    Fixture() {
        plat::SetMachineRoot(root.path);
        plat::display::Configure(1024, 768, 32);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
        wc.lpszClassName = "BenchFrame";
        RegisterClassA(&wc);
        wc.lpfnWndProc = ChildProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "BenchChild";
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, "BenchFrame", "Bench",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1024, 768,
                                nullptr, nullptr, nullptr, nullptr);
        // A grid of small overlapping-free children, as a storyboard of clips is.
        for (int i = 0; i < kChildren; ++i) {
            int x = (i % 25) * 40, y = (i / 25) * 36;
            CreateWindowExA(0, "BenchChild", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, 38,
                            34, frame, reinterpret_cast<HMENU>(static_cast<uintptr_t>(i + 1)),
                            nullptr, nullptr);
        }
        plat::user::PumpUntilIdle();
    }
    ~Fixture() {
        DestroyWindow(frame);
    }
    HWND frame = nullptr;
};

Fixture& Desk() {
    static Fixture fixture;
    return fixture;
}

// One whole repaint: invalidate the frame and its children, then let the loop paint them.
void BM_PaintCycle500Children(benchmark::State& state) {
    Fixture& f = Desk();
    for (auto _ : state) {
        RedrawWindow(f.frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        int n = plat::user::PumpUntilIdle();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("cycles of 501 windows");
}
BENCHMARK(BM_PaintCycle500Children)->Unit(benchmark::kMillisecond);

// The same through RDW_UPDATENOW: painted before RedrawWindow returns.
void BM_PaintCycleUpdateNow(benchmark::State& state) {
    Fixture& f = Desk();
    for (auto _ : state)
        RedrawWindow(f.frame, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintCycleUpdateNow)->Unit(benchmark::kMillisecond);

// Moving the frame: exposure of the desktop and a repaint of everything at the new place.
void BM_MoveFrame(benchmark::State& state) {
    Fixture& f = Desk();
    int i = 0;
    for (auto _ : state) {
        MoveWindow(f.frame, (i++ % 2) * 8, 0, 1000, 760, TRUE);
        plat::user::PumpUntilIdle();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
