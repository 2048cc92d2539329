// The preview's mixing path for 720 by 480 video at 29.97 frames a second under a dissolve with a
// title over it: for each frame, the video mixer wraps the two rolls' samples and lets the
// transition compose the incoming frame from both (progress swept over a two-second transition),
// and the keyer lays the 32-bit title over the result. Frames mixed per second on one thread are
// set against the frame rate (the goal is four times real time). A mid-grey title that covers
// the whole frame with a half key is the worst case for the keyer.
//
// The same frames also go through the real filters: two rolls into the video mixer, its output
// and the title into the keyer, the keyer into a sink that takes every frame at once; three
// threads push the frames as the sources' threads do. That run gives frames per second of wall
// time and frames per second of processor time (all threads together: the one-core figure).
//
// Beside it: libswscale turning the same 32-bit title frame into 24 bits (one pass that reads the
// title and writes a frame, the nearest single job a library does on these frames), and memcpy of
// a 24-bit frame, the least any pass over the frame costs. At the end, a checksum of a fixed
// sequence of mixed frames shows that the output stays the same whatever is done for speed.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "../editor/media/tests/push_source.h"
#include "bench_kit.h"
#include "content/Transition.h"
#include "media/Keyer.h"
#include "media/VideoMixer.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "plat/Com.h"
#include "streams.h"
#include "uuids.h"

namespace {

constexpr int kW = 720, kH = 480;
constexpr double kFrameRate = 30000.0 / 1001.0;
constexpr int kTransitionFrames = 60;

// Camera-like frames: smooth gradients with some texture, different for each roll.
void FillVideo(Dib& d, int seed) {
    for (int y = 0; y < kH; ++y) {
        BYTE* p = d.GetBits() + size_t(y) * size_t(d.LineSize());
        for (int x = 0; x < kW; ++x, p += 3) {
            p[0] = static_cast<BYTE>((x * (seed + 1) / 3 + y) & 0xFF);
            p[1] = static_cast<BYTE>((y * 2 + seed * 40 + ((x ^ y) & 15)) & 0xFF);
            p[2] = static_cast<BYTE>((x + y * seed + 17 * seed) & 0xFF);
        }
    }
}

// A title as the still source makes it: premultiplied colour with the key in the fourth byte.
// The usual title is clear above, with lettering (opaque, anti-aliased edges) and a lower third
// at half key; the worst one is a half-keyed grey over the whole frame.
void FillTitle(Dib& d, bool wholeFrame) {
    for (int y = 0; y < kH; ++y) {
        BYTE* p = d.GetBits() + size_t(y) * size_t(d.LineSize());
        for (int x = 0; x < kW; ++x, p += 4) {
            int key = 0;
            if (wholeFrame) {
                key = 128;
            } else if (y >= 360 && y < 440) {
                key = 128;  // the band under the lettering
                if (y >= 376 && y < 424) {
                    int cell = x % 24;  // letters: strokes with ramps at their edges
                    key = cell < 3 ? 60 + cell * 60 : cell < 14 ? 255 : cell < 17 ? 255 - (cell - 13) * 60 : 128;
                }
            }
            const int grey = 220;
            p[0] = p[1] = p[2] = static_cast<BYTE>(grey * key / 255);
            p[3] = static_cast<BYTE>(key);
        }
    }
}

// One frame's work: the pins' wrapping of the samples, the dissolve into the incoming frame, the
// title keyed over it.
struct MixPath {
    MixPath(bool wholeTitle) : outgoing(kW, kH, 24), incoming(kW, kH, 24), title(kW, kH, 32) {
        FillVideo(outgoing, 1);
        FillVideo(incoming, 2);
        FillTitle(title, wholeTitle);
        transition = RefPtr<Transition>(Transition::TransitionOfType(Transition::typeDissolve, 0));
        clip = RefPtr<Clip>(new Clip());
        sampleA.assign(outgoing.ImageSize(), 0);
        sampleB.assign(incoming.ImageSize(), 0);
        sampleTitle.assign(title.ImageSize(), 0);
    }
    // The samples arrive afresh for every frame: the upstream filters write them.
    void Arrive() {
        std::memcpy(sampleA.data(), outgoing.GetBits(), sampleA.size());
        std::memcpy(sampleB.data(), incoming.GetBits(), sampleB.size());
        std::memcpy(sampleTitle.data(), title.GetBits(), sampleTitle.size());
    }
    void Mix(int frame) {
        Dib a, b, t;
        a.Attach(reinterpret_cast<BITMAPINFO*>(outgoing.GetHeader()), sampleA.data());
        b.Attach(reinterpret_cast<BITMAPINFO*>(incoming.GetHeader()), sampleB.data());
        t.Attach(reinterpret_cast<BITMAPINFO*>(title.GetHeader()), sampleTitle.data());
        const double progress = (frame % kTransitionFrames + 0.5) / kTransitionFrames;
        transition->Mix(clip, &b, &a, &b, progress);
        b.Composite(t, t, nullptr, nullptr, TRUE);
    }

    Dib outgoing, incoming, title;
    std::vector<BYTE> sampleA, sampleB, sampleTitle;
    RefPtr<Transition> transition;
    RefPtr<Clip> clip;
};

void Rates(benchmark::State& state) {
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x real time"] =
        benchmark::Counter(double(state.iterations()) / kFrameRate, benchmark::Counter::kIsRate);
}

// The mixing alone: the samples stay where the last frame left them.
void BM_MixFrame(benchmark::State& state) {
    MixPath path(state.range(0) != 0);
    path.Arrive();
    int frame = 0;
    for (auto _ : state) {
        path.Mix(frame++);
        benchmark::DoNotOptimize(path.sampleB.data());
        benchmark::ClobberMemory();
    }
    Rates(state);
}
BENCHMARK(BM_MixFrame)->ArgName("wholeTitle")->Arg(0)->Arg(1);

// The same with the three samples written anew before each frame, as the sources write them.
void BM_MixFreshFrame(benchmark::State& state) {
    MixPath path(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        path.Arrive();
        state.ResumeTiming();
        path.Mix(frame++);
        benchmark::DoNotOptimize(path.sampleB.data());
        benchmark::ClobberMemory();
    }
    Rates(state);
}
BENCHMARK(BM_MixFreshFrame)->ArgName("wholeTitle")->Arg(0)->Arg(1);

void BM_SwscaleTitleTo24(benchmark::State& state) {
    Dib title(kW, kH, 32), out(kW, kH, 24);
    FillTitle(title, false);
    SwsContext* ctx = sws_getContext(kW, kH, AV_PIX_FMT_BGRA, kW, kH, AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    const uint8_t* src[4] = {title.GetBits(), nullptr, nullptr, nullptr};
    int srcStride[4] = {title.LineSize(), 0, 0, 0};
    uint8_t* dst[4] = {out.GetBits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {out.LineSize(), 0, 0, 0};
    for (auto _ : state) {
        sws_scale(ctx, src, srcStride, 0, kH, dst, dstStride);
        benchmark::DoNotOptimize(out.GetBits());
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
    Rates(state);
}
BENCHMARK(BM_SwscaleTitleTo24);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<BYTE> a(size_t(kW) * kH * 3, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Rates(state);
}
BENCHMARK(BM_MemcpyFrame);

// ---- the filter path ---------------------------------------------------------------------------

DEFINE_GUID(CLSID_BenchSink, 0x5b3e2a02, 0x7c11, 0x4d21, 0x9a, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x72);

constexpr REFERENCE_TIME kFrameTime = 333333;  // the graph's frame: 1/30 s

CMediaType VideoType(int bits) {
    CMediaType mt(&MEDIATYPE_Video);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    std::memset(vih, 0, sizeof *vih);
    vih->AvgTimePerFrame = kFrameTime;
    BITMAPINFOHEADER& h = vih->bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = kW;
    h.biHeight = kH;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = DIBSIZE(h);
    mt.SetFormatType(&FORMAT_VideoInfo);
    GUID sub = GetBitmapSubtype(&h);
    mt.SetSubtype(&sub);
    mt.SetSampleSize(h.biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

// A source whose frames the bench pushes from a thread of its own, with buffers of a whole frame;
// it answers seeking as a source must for the mixers to connect.
using Feed = mediatest::PushFilter;

Feed* NewFeed(const CMediaType& mt) {
    auto* feed = new Feed(mt);
    feed->Out()->bufferBytes = long(mt.GetSampleSize());
    return feed;
}

// Delivers one frame: the picture's bytes.
HRESULT PushFrame(Feed* feed, int frame, const Dib& picture) {
    return feed->Out()->PushBytes(frame * kFrameTime, (frame + 1) * kFrameTime, picture.GetBits(),
                                  long(picture.ImageSize()));
}

// Takes every frame at once; counts them and checksums the first bytes of each row band.
class Sink final : public CBaseFilter {
    class In final : public CBaseInputPin {
    public:
        In(Sink* f, CCritSec* lock, HRESULT* hr) : CBaseInputPin("sink", f, lock, hr, u"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr != S_OK)
                return hr;
            m_sink->frames++;
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override {
            m_sink->ended = true;
            return S_OK;
        }
        Sink* m_sink;
    };

public:
    Sink() : CBaseFilter("sink", nullptr, &m_lock, CLSID_BenchSink) {
        HRESULT hr = S_OK;
        m_pin = new In(this, &m_lock, &hr);
    }
    ~Sink() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    IPin* InPin() { return m_pin; }
    std::atomic<int> frames{0};
    std::atomic<bool> ended{false};

private:
    CCritSec m_lock;
    In* m_pin;
};

RefPtr<ClipList> ListOf(RefPtr<Clip> clip) {
    RefPtr<ClipList> list(new ClipList());
    list->AddTail(clip);
    list->LinkClips();
    return list;
}

struct GraphRun {
    double wallFps = 0, cpuFps = 0;
    int frames = 0;
};

// One run of a whole transition of `frames` frames through the two filters.
GraphRun RunGraph(int frames, bool wholeTitle) {
    GraphRun result;
    IGraphBuilder* graph = nullptr;
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph)) != S_OK)
        return result;
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    const CMediaType rgb24 = VideoType(24), rgb32 = VideoType(32);
    HRESULT hr = S_OK;
    auto* mixer = new VideoMixerFilter(nullptr, &hr);
    auto* keyer = new KeyerFilter(nullptr, &hr);
    auto* rollA = NewFeed(rgb24);
    auto* rollB = NewFeed(rgb24);
    auto* titles = NewFeed(rgb32);
    auto* sink = new Sink();
    IBaseFilter* filters[] = {static_cast<IBaseFilter*>(mixer), static_cast<IBaseFilter*>(keyer), rollA, rollB,
                              titles, sink};
    const char16_t* names[] = {u"mixer", u"keyer", u"a", u"b", u"title", u"sink"};
    for (int i = 0; i < 6; ++i) {
        filters[i]->AddRef();
        graph->AddFilter(filters[i], names[i]);
    }
    mixer->SetSuggestedMediaType(&rgb24);
    keyer->SetSuggestedMediaType(&rgb24);
    bool connected = graph->ConnectDirect(rollA->Out(), mixer->GetInputPin(0), nullptr) == S_OK &&
                     graph->ConnectDirect(rollB->Out(), mixer->GetInputPin(1), nullptr) == S_OK &&
                     graph->ConnectDirect(mixer->GetOutputPin(0), keyer->GetInputPin(0), nullptr) == S_OK &&
                     graph->ConnectDirect(titles->Out(), keyer->GetInputPin(1), nullptr) == S_OK &&
                     graph->ConnectDirect(keyer->GetOutputPin(0), sink->InPin(), nullptr) == S_OK;
    // The transition and the title each cover the whole run.
    RefPtr<Clip> transition(new Clip(RefPtr<Asset>(Transition::TransitionOfType(Transition::typeDissolve, 0)),
                                     Timecode(0), 0));
    transition->SetDuration(Timecode(frames));
    transition->SetStreamTimes(0, 0);
    RefPtr<Clip> title(new Clip());
    title->SetStart(Timecode(0));
    title->SetDuration(Timecode(frames));
    title->SetStreamTimes(0, 0);
    mixer->SetClipList(ListOf(transition));
    keyer->SetClipList(ListOf(title));

    MixPath pictures(wholeTitle);
    if (connected && control->Run() == S_OK) {
        const std::clock_t cpu0 = std::clock();
        const auto wall0 = std::chrono::steady_clock::now();
        auto push = [frames](Feed* feed, const Dib* picture) {
            for (int i = 0; i < frames; ++i)
                if (FAILED(PushFrame(feed, i, *picture)))
                    break;
            feed->Out()->DeliverEndOfStream();
        };
        std::thread a(push, rollA, &pictures.outgoing), b(push, rollB, &pictures.incoming),
            t(push, titles, &pictures.title);
        a.join();
        b.join();
        t.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        result.frames = sink->frames.load();
        if (sink->ended && wall > 0 && cpu > 0) {
            result.wallFps = result.frames / wall;
            result.cpuFps = result.frames / cpu;
        }
        control->Stop();
    }
    mixer->SetClipList(nullptr);
    keyer->SetClipList(nullptr);
    for (IBaseFilter* f : filters) {
        graph->RemoveFilter(f);
        f->Release();
    }
    control->Release();
    graph->Release();
    return result;
}

void ReportGraph() {
    bench_kit::TempRoot root;
    Timecode::SetFramesPerSample(2);
    Timecode::SetVideoStandard(0);
    CoInitialize(nullptr);
    const int frames = 300;
    for (bool whole : {false, true}) {
        GraphRun best;
        for (int round = 0; round < 5; ++round) {
            GraphRun run = RunGraph(frames, whole);
            if (run.frames != frames)
                std::printf("  (a run delivered %d of %d frames)\n", run.frames, frames);
            if (run.cpuFps > best.cpuFps)
                best = run;
        }
        std::printf("  through the filters, %s title: %7.1f frames/s of processor time = %5.1f x real time"
                    " (%7.1f frames/s of wall time)\n",
                    whole ? "whole-frame" : "lower-third", best.cpuFps, best.cpuFps / kFrameRate, best.wallFps);
    }
    CoUninitialize();
}

// FNV-1a over the mixed frames of one whole transition, each from fresh samples.
unsigned long long Checksum(bool wholeTitle) {
    MixPath path(wholeTitle);
    unsigned long long h = 1469598103934665603ull;
    for (int frame = 0; frame < kTransitionFrames; ++frame) {
        path.Arrive();
        path.Mix(frame);
        for (BYTE byte : path.sampleB)
            h = (h ^ byte) * 1099511628211ull;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_kit::RatioReporter reporter("frames/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto rate = [&](const char* name) {
        auto it = reporter.rates.find(name);
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const double title = rate("BM_MixFreshFrame/wholeTitle:0"), whole = rate("BM_MixFreshFrame/wholeTitle:1");
    const double sws = rate("BM_SwscaleTitleTo24");
    std::printf("\n720x480 dissolve with a title, frames mixed per second on one thread (goal: 4 x %.2f = %.1f):\n",
                kFrameRate, 4 * kFrameRate);
    std::printf("  lower-third title: %7.1f frames/s = %5.1f x real time\n", title, title / kFrameRate);
    std::printf("  whole-frame title: %7.1f frames/s = %5.1f x real time\n", whole, whole / kFrameRate);
    ReportGraph();
    if (sws > 0)
        std::printf("  libswscale, the title frame to 24 bits: %7.1f frames/s (mixing / libswscale %.2f)\n", sws,
                    title / sws);
    std::printf("Checksums of a whole transition's mixed frames: lower third %016llx, whole frame %016llx\n",
                Checksum(false), Checksum(true));
    benchmark::Shutdown();
    return 0;
}
