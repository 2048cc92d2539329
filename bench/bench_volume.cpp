// The audio renderer's volume step on 16-bit stereo: a tenth of a second at 44.1 kHz scaled by a
// left and a right gain (volume -6 dB, balance 20 dB to the right), beside a plain float loop over
// the same samples (multiply, truncate). The sample-at-a-time form it replaced is printed too.
// Medians of 15 alternating rounds of this thread's processor time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PcmGain.h"
#include "bench_kit.h"

namespace {

constexpr size_t kBytes = 4410 * 2 * 2;

std::vector<uint8_t> Tone() {
    std::vector<uint8_t> pcm(kBytes);
    for (size_t i = 0; i < kBytes / 2; i++) {
        const auto s = static_cast<int16_t>(std::lround(30000 * std::sin(0.0627 * static_cast<double>(i / 2))));
        std::memcpy(&pcm[2 * i], &s, 2);
    }
    return pcm;
}

const double kLeft = std::pow(10.0, -2600 / 2000.0), kRight = std::pow(10.0, -600 / 2000.0);

// The anchor: what a plain loop does with the same samples in single precision.
[[gnu::noinline]] void FloatLoop(int16_t* s, size_t frames, float left, float right) {
    for (size_t i = 0; i < frames; i++) {
        s[2 * i] = static_cast<int16_t>(static_cast<float>(s[2 * i]) * left);
        s[2 * i + 1] = static_cast<int16_t>(static_cast<float>(s[2 * i + 1]) * right);
    }
}

// Each call works on a fresh copy of the tone, so the samples never fade towards silence.
struct Work {
    std::vector<uint8_t> tone = Tone(), pcm = tone;
    void Volume() {
        std::memcpy(pcm.data(), tone.data(), kBytes);
        dshow_impl::ApplyPcmGain(pcm.data(), kBytes, 16, kLeft, kRight);
        benchmark::DoNotOptimize(pcm.data());
    }
    void Plain() {
        std::memcpy(pcm.data(), tone.data(), kBytes);
        dshow_impl::ApplyPcmGainPlain(pcm.data(), kBytes, 16, kLeft, kRight);
        benchmark::DoNotOptimize(pcm.data());
    }
    void Float() {
        std::memcpy(pcm.data(), tone.data(), kBytes);
        FloatLoop(reinterpret_cast<int16_t*>(pcm.data()), kBytes / 4, static_cast<float>(kLeft),
                  static_cast<float>(kRight));
        benchmark::DoNotOptimize(pcm.data());
    }
};

void BM_VolumeStep(benchmark::State& state) {
    Work w;
    for (auto _ : state)
        w.Volume();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_VolumeStep);

void BM_FloatLoop(benchmark::State& state) {
    Work w;
    for (auto _ : state)
        w.Float();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_FloatLoop);

void PrintBesideFloat() {
    Work w;
    constexpr int kRounds = 15;
    std::vector<double> own, plain, anchor, ratio;
    for (int round = 0; round < kRounds; round++) {
        own.push_back(bench_kit::SecondsPerCall([&] { w.Volume(); }));
        anchor.push_back(bench_kit::SecondsPerCall([&] { w.Float(); }));
        plain.push_back(bench_kit::SecondsPerCall([&] { w.Plain(); }));
        ratio.push_back(own.back() / anchor.back());
    }
    std::printf("\nVolume step, 16-bit stereo, %zu bytes (us of processor time per call, medians of %d alternating "
                "rounds):\n  volume step %.2f, plain float loop %.2f, ratio %.2f (goal: at most 1.2); sample at a "
                "time %.2f (%.2fx the float loop)\n",
                kBytes, kRounds, bench_kit::Median(own) * 1e6, bench_kit::Median(anchor) * 1e6,
                bench_kit::Median(ratio), bench_kit::Median(plain) * 1e6,
                bench_kit::Median(plain) / bench_kit::Median(anchor));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintBesideFloat();
    benchmark::Shutdown();
    return 0;
}
