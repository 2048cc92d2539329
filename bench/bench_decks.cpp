// The video path of the simulated bench: a second of PAL tape played by the source deck into the
// box's input, the box's output recorded frame by frame by the record deck. Printed beside
// libswscale converting the same 25 frames from 4:2:2 to 4:2:0, in 7 alternating rounds; the goal
// is at most twice its time.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "../devices/tests/box_kit.h"
#include "bench_kit.h"
#include "devices/Box.h"
#include "devices/DeckCable.h"
#include "plat/Clock.h"
#include "plat/PortIo.h"

namespace {

struct VideoPath {
    VideoPath() {
        plat::Clock::SetVirtual(true);
        plat::Clock::HoldRealTime(true);
        // A long tape of many scenes, so that the deck plays on for the whole run.
        std::ofstream tape(root.path + "/tapes/long.tape");
        tape << "[Tape]\nId=5\n";
        for (int i = 0; i < 60; ++i)
            tape << "[Scene]\nFrames=3000\nPicture=" << (i % 2 ? "bars" : "checker") << "\nLuma=" << 40 + i * 3 << "\n";
        tape.close();
        box = std::dynamic_pointer_cast<devices::Box>(plat::PortIoAt(0x378));
        box->Configure(5001);  // PAL
        box_kit::SetMixer(*box, 17, 0x80);
        box_kit::SetMixer(*box, 21, 128);
        cable = devices::DeckCable::OnBench("COM1");
        devices::DeckOptions source;
        source.protocol = devices::Protocol::Lanc;
        source.tape = "long";
        devices::DeckOptions record;
        record.protocol = devices::Protocol::ControlS;
        record.tape = "blank";
        record.recordLatency = 0;
        cable->SetDeck(0, source);
        cable->SetDeck(1, record);
        cable->ConnectedBox();
        const uint64_t now = plat::Clock::PeekMs();
        auto guard = cable->Lock();
        cable->Deck(0)->SetFramesPerSecond(25, now);
        cable->Deck(1)->SetFramesPerSecond(25, now);
        cable->Deck(0)->Command(2, now);
        cable->Deck(1)->Command(22, now);
    }
    ~VideoPath() {
        cable.reset();
        plat::ResetPortIo();
        plat::Clock::HoldRealTime(false);
        plat::Clock::SetVirtual(false);
    }
    // One second: the tape plays into the box, and the record deck takes the 25 frames out.
    void Second() {
        plat::Clock::Advance(1000);
        cable->Flush();
    }

    bench_kit::TempRoot root;
    std::shared_ptr<devices::Box> box;
    std::shared_ptr<devices::DeckCable> cable;
};

struct Swscale {
    Swscale() : in422(720 * 576 * 2), out420(720 * 576 * 3 / 2) {
        for (size_t i = 0; i < in422.size(); ++i)
            in422[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
        ctx = sws_getContext(720, 576, AV_PIX_FMT_YUV422P, 720, 576, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                             nullptr);
    }
    ~Swscale() { sws_freeContext(ctx); }
    void Frames(int count) {
        const uint8_t* src[3] = {in422.data(), in422.data() + 720 * 576, in422.data() + 720 * 576 + 360 * 576};
        int srcStride[3] = {720, 360, 360};
        uint8_t* dst[3] = {out420.data(), out420.data() + 720 * 576, out420.data() + 720 * 576 + 360 * 288};
        int dstStride[3] = {720, 360, 360};
        for (int i = 0; i < count; ++i)
            sws_scale(ctx, src, srcStride, 0, 576, dst, dstStride);
        benchmark::DoNotOptimize(out420.data());
    }
    std::vector<uint8_t> in422, out420;
    SwsContext* ctx;
};

void BM_SecondOfPalTape(benchmark::State& state) {
    VideoPath path;
    for (auto _ : state)
        path.Second();
    state.counters["frames/s"] = benchmark::Counter(25, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Swscale422To420(benchmark::State& state) {
    Swscale sws;
    for (auto _ : state)
        sws.Frames(25);
    state.counters["frames/s"] = benchmark::Counter(25, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_SecondOfPalTape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swscale422To420)->Unit(benchmark::kMillisecond);

// Processor seconds per call of work, over calls filling about 20 ms.
double PerCall(const std::function<void()>& work) {
    for (int calls = 1;; calls *= 2) {
        const std::clock_t start = std::clock();
        for (int i = 0; i < calls; ++i)
            work();
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (seconds > 0.02 || calls > (1 << 16))
            return seconds / calls;
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::vector<double> own, sws;
    {
        VideoPath path;
        Swscale swscale;
        for (int round = 0; round < 7; ++round) {
            own.push_back(PerCall([&] { path.Second(); }));
            sws.push_back(PerCall([&] { swscale.Frames(25); }));
        }
    }
    const double a = Median(own) * 1e3, b = Median(sws) * 1e3;
    std::printf("\nA second of PAL tape through the box into the record deck: %.3f ms; libswscale 25 frames "
                "4:2:2 -> 4:2:0: %.3f ms; ratio %.2f (goal: at most 2)\n",
                a, b, a / b);
    benchmark::Shutdown();
    return 0;
}
