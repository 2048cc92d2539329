// The audio mixer's work per buffer: summing one 16-bit stereo input into another in place, and
// cutting the summed part off the front of an input, beside memcpy and memmove of the same bytes
// (the least any pass over those bytes can cost).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/AudioMixerFilter.h"

namespace {

constexpr int64_t kFrames = 4410;  // 0.1 s at 44,100 Hz
constexpr size_t kBytes = kFrames * 4;

std::vector<BYTE> Noise(unsigned seed) {
    std::vector<BYTE> bytes(kBytes);
    for (BYTE& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = BYTE(seed >> 16);
    }
    return bytes;
}

void BM_AddSamples16Stereo(benchmark::State& state) {
    WaveFormat format(44100, 16, 2);
    std::vector<BYTE> into = Noise(1), from = Noise(2);
    for (auto _ : state) {
        AudioMixerFilter::AddSamples(format, into.data(), from.data(), kFrames);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<BYTE> into = Noise(1), from = Noise(2);
    for (auto _ : state) {
        std::memcpy(into.data(), from.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// Cutting half a buffer off its front: the move a used input's remainder costs.
void BM_TrimMove(benchmark::State& state) {
    std::vector<BYTE> buffer = Noise(3);
    for (auto _ : state) {
        std::memmove(buffer.data(), buffer.data() + kBytes / 2, kBytes / 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes / 2));
}

}  // namespace

BENCHMARK(BM_AddSamples16Stereo);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_TrimMove);
BENCHMARK_MAIN();
