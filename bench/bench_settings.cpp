// The settings getters that read the registry at every call: each opens the section's key (creating
// it when missing), reads with write-back of a missing value, and closes the key again. 100,000
// calls per run. Runs in a fresh temporary root.
#include <benchmark/benchmark.h>

#include "bench_kit.h"
#include "shell/Settings.h"

namespace {

constexpr int kCalls = 100000;

struct Fixture {
    bench_kit::TempRoot root;

    Fixture() {
        settings = new Settings;  // the first start writes every default
    }
    ~Fixture() { delete settings; }
    Settings* settings = nullptr;
};

Fixture& Root() {
    static Fixture fixture;
    return fixture;
}

// The stream modes the hardware and thunk libraries change (per-machine key).
void BM_GetMixerOutStream(benchmark::State& state) {
    Settings& s = *Root().settings;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(s.GetMixerOutStream());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetMixerOutStream)->Unit(benchmark::kMillisecond);

// A per-user number and a per-machine string, as the capture options ask for them.
void BM_GetUseIndeoAndLineIn(benchmark::State& state) {
    Settings& s = *Root().settings;
    for (auto _ : state) {
        for (int i = 0; i < kCalls / 2; ++i) {
            benchmark::DoNotOptimize(s.GetUseIndeo());
            benchmark::DoNotOptimize(s.GetAudioMixerLineIn());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetUseIndeoAndLineIn)->Unit(benchmark::kMillisecond);

// The gamma: a re-read number turned into a double.
void BM_GetGammaCorrection(benchmark::State& state) {
    Settings& s = *Root().settings;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(s.GetGammaCorrection());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetGammaCorrection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
