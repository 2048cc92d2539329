// A tape run's still made ready for the box: a 640 by 480 picture with its opacity scaled to the TV
// size, the picture written into the box's frame memory and its alpha into the alpha memory over
// the simulated printer port (as the tape maker loads a still or a title), beside libswscale
// scaling the same picture to the same size in the same run. Then a one-scene run on the bench's
// decks on the held clock: the processor time the run takes per second of tape. At the end,
// medians of 7 alternating rounds: the still's time over the library's, the median of the rounds'
// ratios (goal: at most 2), and
// beside it what the port's block transfers save: the still's register writes replayed into the
// simulated box one handshake per byte, as a port that takes no blocks has them.
#include <benchmark/benchmark.h>

#include <Kestor.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_kit.h"
#include "capture/HardwareManager.h"
#include "devices/Box.h"
#include "plat/PortIo.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "output/TapeMaker.h"
#include "plat/Clock.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int kSourceWidth = 640, kSourceHeight = 480, kWidth = 720, kHeight = 480;

// A quiet maker: the steps are not traced.
class QuietMaker : public TapeMaker {
public:
    explicit QuietMaker(Kestor* box) : TapeMaker(NULL, box) {}
    void Step(const CString&) override {}
};

struct Fixture {
    Fixture() : log(CString("C:\\bench.log")) {
        settings = new Settings;
        app.m_pSettings = settings;
        app.m_pHardwareManager = &hardware;
        hardware.OpenKestorPort();
        box = hardware.GetKestor(TRUE);
        // A title: a smooth picture, opaque in a box in the middle, clear around it.
        picture = new Dib(kSourceWidth, kSourceHeight, 32);
        for (int y = 0; y < kSourceHeight; ++y)
            for (int x = 0; x < kSourceWidth; ++x) {
                BYTE* p = picture->PixelAddress(x, y);
                p[0] = BYTE(x * 255 / kSourceWidth);
                p[1] = BYTE(y * 255 / kSourceHeight);
                p[2] = ((x / 80 + y / 60) % 2) ? 200 : 40;
                p[3] = (x > 100 && x < 540 && y > 120 && y < 360) ? 255 : 0;
            }
        bgra.assign(picture->GetBits(), picture->GetBits() + size_t(kSourceWidth) * kSourceHeight * 4);
    }
    // Never destroyed with the fixture, which lives to the end: main deletes its folder.
    bench_kit::TempRoot& root = bench_kit::LastingRoot();
    ZandorApp app;
    MessageLog log;
    Settings* settings = nullptr;
    HardwareManager hardware;
    Kestor* box = nullptr;
    RefPtr<Dib> picture;
    std::vector<uint8_t> bgra;
};

Fixture& TheFixture() {
    static Fixture* f = new Fixture;
    return *f;
}

// What the tape maker does for a still with a title: the picture and its alpha at the TV size,
// written into the box.
void PrepareStill(Fixture& f, QuietMaker& maker) {
    RefPtr<GraphicAsset> asset = GraphicAsset::GraphicAssetOfDib(f.picture);
    RefPtr<Dib> picture = asset->GetPicture(kWidth, kHeight, maker.GetAspectFactor());
    RefPtr<Dib> alpha = asset->GetAlpha(kWidth, kHeight, maker.GetAspectFactor());
    maker.LoadGraphic(picture, NULL, NULL);
    maker.LoadAbuf(alpha, NULL);
}

struct Swscale {
    Swscale() : out(size_t(kWidth) * kHeight * 4) {
        ctx = sws_getContext(kSourceWidth, kSourceHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_BGRA,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    ~Swscale() { sws_freeContext(ctx); }
    void Run(const std::vector<uint8_t>& in) {
        const uint8_t* src[1] = {in.data()};
        uint8_t* dst[1] = {out.data()};
        int srcStride[1] = {kSourceWidth * 4}, dstStride[1] = {kWidth * 4};
        sws_scale(ctx, src, srcStride, 0, kSourceHeight, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    SwsContext* ctx;
    std::vector<uint8_t> out;
};

void BM_StillForTheBox(benchmark::State& state) {
    Fixture& f = TheFixture();
    QuietMaker maker(f.box);
    for (auto _ : state)
        PrepareStill(f, maker);
}

void BM_Swscale(benchmark::State& state) {
    Fixture& f = TheFixture();
    Swscale sws;
    for (auto _ : state)
        sws.Run(f.bgra);
}

// The register writes that one still makes, in order, recorded by the simulated box.
std::vector<plat::PortWrite> StillWrites(Fixture& f, QuietMaker& maker, uint16_t base) {
    std::vector<plat::PortWrite> writes;
    auto box = std::dynamic_pointer_cast<devices::Box>(plat::PortIoAt(base));
    if (!box)
        return writes;
    box->ClearAccesses();
    box->TraceAccesses(true);
    PrepareStill(f, maker);
    box->TraceAccesses(false);
    for (const devices::Box::Access& a : box->Accesses())
        if (a.write)
            writes.push_back({a.offset, a.value});
    box->ClearAccesses();
    return writes;
}

BENCHMARK(BM_StillForTheBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swscale)->Unit(benchmark::kMillisecond);

// A run of one scene of `seconds` on the bench's decks, on the held clock: processor seconds.
double RunSeconds(Fixture& f, int seconds) {
    plat::Clock::SetVirtual(true);
    plat::Clock::HoldRealTime(true);
    Timecode::SetFramesPerSecond(30);
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\capture\\a.avi", 0));
    tape->SetHasTimecode(TRUE);
    RefPtr<Clip> clip(new Clip(Scene::SceneOfTape(tape, 100, seconds * 30), 0, 0));
    clip->SetTrimStart(100);
    clip->SetDuration(seconds * 30);
    movie->AddTail(clip);
    movie->LinkClips();
    QuietMaker maker(f.box);
    const double start = bench_kit::ProcessSeconds();
    // The wait sleeps between the worker's requests, as the programs wait for a run.
    if (maker.DoMakeTape(NULL, movie, 0, 0, 0))
        maker.WaitForWorker();
    const double used = bench_kit::ProcessSeconds() - start;
    plat::Clock::HoldRealTime(false);
    plat::Clock::SetVirtual(false);
    if (!maker.IsCompleted())
        std::fprintf(stderr, "the run did not complete\n");
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Fixture& f = TheFixture();
    QuietMaker maker(f.box);
    Swscale sws;
    const uint16_t base = plat::ParallelPortAddress("LPT1");
    const std::vector<plat::PortWrite> writes = StillWrites(f, maker, base);
    std::vector<double> own, lib, port, ratio;
    const auto still = [&] { return bench_kit::SecondsPerCall([&] { PrepareStill(f, maker); }); };
    const auto library = [&] { return bench_kit::SecondsPerCall([&] { sws.Run(f.bgra); }); };
    for (int round = 0; round < 7; ++round) {
        // Each side twice in the order ABBA, which comes first alternating, the faster of the two
        // kept: now and then a spell of other work on the machine stretches a measure by half or
        // more, and it never shortens one.
        double ours[2], theirs[2];
        if (round % 2) {
            theirs[0] = library();
            ours[0] = still();
            ours[1] = still();
            theirs[1] = library();
        } else {
            ours[0] = still();
            theirs[0] = library();
            theirs[1] = library();
            ours[1] = still();
        }
        own.push_back(std::min(ours[0], ours[1]));
        lib.push_back(std::min(theirs[0], theirs[1]));
        ratio.push_back(own.back() / lib.back());
        port.push_back(bench_kit::SecondsPerCall([&] { plat::PortOutMany(base, writes.data(), writes.size()); }));
    }
    const double a = bench_kit::Median(own) * 1e3, b = bench_kit::Median(lib) * 1e3;
    const double floor = bench_kit::Median(port) * 1e3;
    {
        RefPtr<GraphicAsset> asset = GraphicAsset::GraphicAssetOfDib(f.picture);
        RefPtr<Dib> picture, alpha;
        const double scale = bench_kit::SecondsPerCall([&] {
            RefPtr<GraphicAsset> fresh = GraphicAsset::GraphicAssetOfDib(f.picture);
            picture = fresh->GetPicture(kWidth, kHeight, maker.GetAspectFactor());
            alpha = fresh->GetAlpha(kWidth, kHeight, maker.GetAspectFactor());
        });
        const double write = bench_kit::SecondsPerCall([&] { maker.LoadGraphic(picture, NULL, NULL); });
        const double writeAlpha = bench_kit::SecondsPerCall([&] { maker.LoadAbuf(alpha, NULL); });
        std::printf("  of which: scaling %.3f ms, picture into the box %.3f ms, alpha into the box %.3f ms\n",
                    scale * 1e3, write * 1e3, writeAlpha * 1e3);
    }
    std::printf("\nA still with its alpha for the box, 640x480 to 720x480, beside libswscale scaling it\n"
                "(medians of 7 alternating rounds, each the faster of two measures a side):\n  still for the box "
                "%8.3f ms, libswscale %7.3f ms, ratio %.2f (goal 2; the median of the rounds' ratios; of the "
                "medians: %.2f)\n",
                a, b, bench_kit::Median(ratio), a / b);
    std::printf("  beside it: the still's %zu register writes replayed one by one into the simulated box\n"
                "  (no block transfers) %.3f ms, %.2f of libswscale on their own\n",
                writes.size(), floor, floor / b);
    const int seconds = 10;
    const double used = RunSeconds(f, seconds);
    std::printf("A one-scene tape run of %d s on the held clock: %.3f s of processor time, %.1f ms per tape "
                "second\n",
                seconds, used, used * 1e3 / seconds);
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
