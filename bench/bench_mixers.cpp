// The per-frame picture work of the video mixer and the keyer, in megapixels per second, beside
// memcpy of the same frame bytes (the least any in-place composition could cost): a dissolve of
// two 24-bit frames at mid progress, a dip through black, and the keyer's composition of a 32-bit
// overlay with its own key into a 24-bit frame, all at 720 by 480.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "content/Transition.h"
#include "model/Clip.h"
#include "model/Dib.h"

namespace {

constexpr int kW = 720, kH = 480;

void Fill(Dib& d, int seed) {
    BYTE* p = d.GetBits();
    for (DWORD i = 0; i < d.ImageSize(); ++i)
        p[i] = static_cast<BYTE>(i * 7 + seed + (i >> 9));
}

void Rate(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<BYTE> a(size_t(kW) * kH * 3, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_Memcpy);

void BM_TransitionMix(benchmark::State& state) {
    RefPtr<Transition> transition(Transition::TransitionOfType(static_cast<int>(state.range(0)), 0));
    RefPtr<Clip> clip(new Clip());
    Dib outgoing(kW, kH, 24), incoming(kW, kH, 24);
    Fill(outgoing, 1);
    Fill(incoming, 2);
    for (auto _ : state) {
        transition->Mix(clip, &incoming, &outgoing, &incoming, 0.375);
        benchmark::DoNotOptimize(incoming.GetBits());
    }
    Rate(state);
}
BENCHMARK(BM_TransitionMix)->Arg(Transition::typeDissolve)->Arg(Transition::typeFade);

void BM_KeyerComposite(benchmark::State& state) {
    Dib main(kW, kH, 24), overlay(kW, kH, 32);
    Fill(main, 3);
    Fill(overlay, 4);
    for (auto _ : state) {
        main.Composite(overlay, overlay, nullptr, nullptr, TRUE);
        benchmark::DoNotOptimize(main.GetBits());
    }
    Rate(state);
}
BENCHMARK(BM_KeyerComposite);

}  // namespace

BENCHMARK_MAIN();
