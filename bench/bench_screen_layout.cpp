// The screen layout of each skin, computed as on every size change of the main view: the frame and
// cell bitmaps that size the movie window are loaded anew each time. Runs in a fresh temporary root
// with the screen libraries. Goal: far below one frame time (33 ms), so resizing stays smooth.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_kit.h"
#include "plat/Display.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

struct Fixture {
    bench_kit::TempRoot root;
    ZandorApp app;
    std::unique_ptr<Settings> settings = std::make_unique<Settings>();
    std::unique_ptr<ResourceLibraries> libraries;

    Fixture() { app.m_pSettings = settings.get(); }
    ~Fixture() {
        app.m_pResourceLibraries = NULL;
        libraries.reset();
        app.m_pSettings = NULL;
    }
    // The desktop and the screen library of one skin.
    void Screen(int width, int height) {
        app.m_pResourceLibraries = NULL;
        libraries.reset();
        plat::display::Configure(width, height, 32);
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
    }
};

Fixture& Root() {
    static Fixture fixture;
    return fixture;
}

void BM_Calculate(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    Root().Screen(width, width <= 800 ? 600 : 768);
    ScreenLayout layout;
    for (auto _ : state) {
        layout.Calculate(FALSE);
        benchmark::DoNotOptimize(layout.GetStoryboardValue2());
    }
    if (layout.GetStoryboardValue2() <= 0)
        state.SkipWithError("the skin's bitmaps were not found");
}
BENCHMARK(BM_Calculate)->Arg(800)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
