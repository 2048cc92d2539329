// The audio renderer's volume step on 16-bit stereo: a tenth of a second at 44.1 kHz scaled by a
// left and a right gain (volume -6 dB, balance 20 dB to the right), beside a plain float loop over
// the same samples (multiply, truncate). Each form of the step has its row: the AVX-512 and the AVX2
// kernels where the processor has them (the step takes the best of them), and the plain form
// that processors without either run (blocks of sixteen samples the compiler makes vector steps
// of). Medians of 15 alternating rounds of this thread's processor time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// The forms of the step, best first, with their numbers for ApplyPcmGainWith.
struct Form {
    const char* name;
    int number;
};
constexpr Form kForms[] = {{"avx512", 2}, {"avx2", 1}, {"plain", 0}};

// Each call works on a fresh copy of the tone, so the samples never fade towards silence.
struct Work {
    std::vector<uint8_t> tone = Tone(), pcm = tone;
    void Volume(int form) {
        std::memcpy(pcm.data(), tone.data(), kBytes);
        dshow_impl::ApplyPcmGainWith(form, pcm.data(), kBytes, 16, kLeft, kRight);
        benchmark::DoNotOptimize(pcm.data());
    }
    void Float() {
        std::memcpy(pcm.data(), tone.data(), kBytes);
        FloatLoop(reinterpret_cast<int16_t*>(pcm.data()), kBytes / 4, static_cast<float>(kLeft),
                  static_cast<float>(kRight));
        benchmark::DoNotOptimize(pcm.data());
    }
};

// A form the processor lacks would run as the plain one: it is not measured.
bool OnThisProcessor(const Form& form) { return form.number <= dshow_impl::BestPcmGainForm(); }

void BM_VolumeStep(benchmark::State& state) {
    const Form& form = kForms[state.range(0)];
    if (!OnThisProcessor(form)) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(form.name);
    Work w;
    for (auto _ : state)
        w.Volume(form.number);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_VolumeStep)->DenseRange(0, 2);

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
    constexpr size_t kCount = std::size(kForms);
    std::vector<double> own[kCount], ratio[kCount], anchor;
    for (int round = 0; round < kRounds; round++) {
        anchor.push_back(bench_kit::SecondsPerCall([&] { w.Float(); }));
        for (size_t f = 0; f < kCount; f++) {
            if (!OnThisProcessor(kForms[f]))
                continue;
            own[f].push_back(bench_kit::SecondsPerCall([&] { w.Volume(kForms[f].number); }));
            ratio[f].push_back(own[f].back() / anchor.back());
        }
    }
    std::printf("\nVolume step, 16-bit stereo, %zu bytes (us of processor time per call, medians of %d alternating "
                "rounds):\n  plain float loop      %6.2f\n",
                kBytes, kRounds, bench_kit::Median(anchor) * 1e6);
    for (size_t f = 0; f < kCount; f++) {
        const int pad = int(7 - std::strlen(kForms[f].name));
        if (!OnThisProcessor(kForms[f])) {
            std::printf("  volume step (%s)%*s not on this processor\n", kForms[f].name, pad, "");
            continue;
        }
        std::printf("  volume step (%s)%*s %6.2f  ratio %.2f%s\n", kForms[f].name, pad, "",
                    bench_kit::Median(own[f]) * 1e6, bench_kit::Median(ratio[f]),
                    kForms[f].number == dshow_impl::BestPcmGainForm() ? " (the form the renderer takes)" : "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintBesideFloat();
    benchmark::Shutdown();
    return 0;
}
