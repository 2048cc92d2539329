// Software transitions at the size of a PAL frame (720x576): the alpha wipe through a pattern, the
// dissolve and the push, at 24 and 32 bits, drawn into the incoming picture as the video mixer
// draws them, in microseconds per frame beside libswscale turning the
// same 24-bit frame into 32 bits (goal: at most twice its time), as the medians of seven rounds
// that alternate them. Then the time each catalogue entry takes to make its pattern at 720x480
// (goal: under half a second for the slowest, the shape wipes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "bench_kit.h"
#include "content/CircleWipe.h"
#include "content/TransitionAlbum.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

constexpr int kW = 720, kH = 576;

void Fill(Dib& d, int seed) {
    BYTE* p = d.GetBits();
    for (DWORD i = 0; i < d.ImageSize(); ++i)
        p[i] = static_cast<BYTE>(i * 7 + seed + (i >> 9));
}

// Two pictures and a transition clip of one type at one depth; the mix goes into the second.
struct Frame {
    Frame(Transition* t, int bits) : transition(t), a(kW, kH, bits), b(kW, kH, bits) {
        clip = new Clip(RefPtr<Asset>(transition.Get()), 0, 0);
        Fill(a, 1);
        Fill(b, 2);
        transition->GetCachedPicture(kW, kH, 1.0);  // the pattern is made once per size
    }
    void Mix() { transition->Mix(clip, &b, &a, &b, 0.5); }

    RefPtr<Transition> transition;
    RefPtr<Clip> clip;
    Dib a, b;
};

Transition* Make(int kind) {
    switch (kind) {
    case 0:
        return new CircleWipe(6343, 0.6, 0.62);
    case 1:
        return Transition::TransitionOfType(Transition::typeDissolve, 0);
    default:
        return Transition::TransitionOfType(12, 0);
    }
}
const char* const kNames[] = {"alpha wipe", "dissolve", "push"};

void BM_Mix(benchmark::State& state) {
    Frame frame(Make(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        frame.Mix();
        benchmark::DoNotOptimize(frame.b.GetBits());
    }
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Mix)->ArgsProduct({{0, 1, 2}, {24, 32}})->Unit(benchmark::kMicrosecond);

struct Swscale {
    Swscale() : in(size_t(kW) * kH * 3), out(size_t(kW) * kH * 4) {
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        ctx = sws_getContext(kW, kH, AV_PIX_FMT_BGR24, kW, kH, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    }
    ~Swscale() { sws_freeContext(ctx); }
    void Convert() {
        const uint8_t* src[1] = {in.data()};
        const int srcStride[1] = {kW * 3};
        uint8_t* dst[1] = {out.data()};
        const int dstStride[1] = {kW * 4};
        sws_scale(ctx, src, srcStride, 0, kH, dst, dstStride);
    }
    std::vector<uint8_t> in, out;
    SwsContext* ctx;
};

void BM_Swscale24To32(benchmark::State& state) {
    Swscale s;
    for (auto _ : state) {
        s.Convert();
        benchmark::DoNotOptimize(s.out.data());
    }
}
BENCHMARK(BM_Swscale24To32)->Unit(benchmark::kMicrosecond);

// Seven rounds, each timing every mix and libswscale one after another, so that a busy spell of the
// machine falls on all alike.
void CompareWithSwscale() {
    Swscale s;
    std::vector<std::unique_ptr<Frame>> frames;
    for (int kind = 0; kind < 3; ++kind)
        for (int bits : {24, 32})
            frames.push_back(std::make_unique<Frame>(Make(kind), bits));
    constexpr int kFrames = 60, kRounds = 7;
    std::vector<std::vector<double>> own(frames.size());
    std::vector<double> sws;
    for (int round = 0; round < kRounds; ++round) {
        sws.push_back(bench_kit::MicrosPerCall([&] { s.Convert(); }, kFrames));
        for (size_t i = 0; i < frames.size(); ++i)
            own[i].push_back(bench_kit::MicrosPerCall([&] { frames[i]->Mix(); }, kFrames));
    }
    const double anchor = bench_kit::Median(sws);
    std::printf("\n720x576, microseconds per frame (medians of %d alternating rounds; goal: at most 2x)\n", kRounds);
    std::printf("  libswscale bgr24 to bgra     %8.1f\n", anchor);
    for (size_t i = 0; i < frames.size(); ++i)
        std::printf("  %-10s at %d bits       %8.1f  ratio %.2fx\n", kNames[i / 2], i % 2 ? 32 : 24,
                    bench_kit::Median(own[i]), bench_kit::Median(own[i]) / anchor);
}

// Every catalogue entry's pattern at 720x480 (the tape's alpha picture), the median of three.
void PatternTimes() {
    bench_kit::TempRoot root;
    ZandorApp app;
    Settings settings;
    app.m_pSettings = &settings;
    settings.SetMakeTapeConstraints(FALSE);
    ResourceLibraries libraries;
    app.m_pResourceLibraries = &libraries;
    std::vector<RefPtr<Transition>> entries;
    RefPtr<ClipList> clips(new ClipList);
    BuildTransitionCatalogue(*clips, [&](Transition* t) { entries.emplace_back(t); });
    std::printf("\nPatterns at 720x480, milliseconds (median of 3; goal: under 500)\n");
    double slowest = 0;
    std::string slowestName;
    for (RefPtr<Transition>& t : entries) {
        if (!t->IsPatternWipe())
            continue;
        std::vector<double> times;
        for (int i = 0; i < 3; ++i)
            times.push_back(bench_kit::MicrosPerCall([&] { t->GetPicture(720, 480, 1.0); }, 1) / 1000);
        const double ms = bench_kit::Median(times);
        std::printf("  %-26s %-18s %8.2f\n", static_cast<const char*>(t->GetDisplayName()),
                    t->GetRuntimeClass()->m_lpszClassName, ms);
        if (ms > slowest) {
            slowest = ms;
            slowestName = static_cast<const char*>(t->GetDisplayName());
        }
    }
    std::printf("  slowest: %s, %.1f ms\n", slowestName.c_str(), slowest);
    app.m_pResourceLibraries = nullptr;
    app.m_pSettings = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CompareWithSwscale();
    PatternTimes();
    benchmark::Shutdown();
    return 0;
}
