// The media graph's own cost: samples through a chain of three filters (a source, an in-place
// transform, a sink) against a plain loop calling the same transform on the same buffers; and
// cycles of seek, run and end of stream on that chain.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>
#include <mutex>

#include "bench_kit.h"
#include "streams.h"

namespace {

constexpr long kBytes = 1024;
// In units of 100 ns: 400,000 is 40 ms, the span of one sample.
constexpr REFERENCE_TIME kUnit = 400000;

DEFINE_GUID(CLSID_BenchSource, 0x7d1c0101, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01);
DEFINE_GUID(CLSID_BenchTransform, 0x7d1c0102, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02);
DEFINE_GUID(CLSID_BenchSink, 0x7d1c0103, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03);

CMediaType StreamType() {
    CMediaType mt(&MEDIATYPE_Stream);
    mt.SetSubtype(&MEDIASUBTYPE_NULL);
    mt.SetFormatType(&FORMAT_None);
    mt.SetSampleSize(kBytes);
    return mt;
}

// The transform both sides run: a small pass over every byte. Kept out of line, so that both run
// the same code (inlined into the plain loop with its length known, it would be another loop).
[[gnu::noinline]] void Work(BYTE* p, long n) {
    // The arithmetic wraps at a byte: 100 becomes 501, which is stored as 245.
    for (long i = 0; i < n; ++i)
        p[i] = BYTE(p[i] * 5 + 1);
}

// The source's output pin. CSourceStream's worker thread calls FillBuffer and delivers downstream,
// while seeks arrive on the caller's thread through IMediaSeeking. The three position fields have
// no lock of their own: SetPositions changes them only after the worker has stopped filling.
class Stream final : public CSourceStream, public IMediaSeeking {
public:
    Stream(HRESULT* phr, CSource* s) : CSourceStream("bench stream", phr, s, u"Out") {}
    // IMediaSeeking brings a second set of IUnknown methods beside the pin's, so the three are
    // defined here once for both bases.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT GetMediaType(CMediaType* pmt) override {
        *pmt = StreamType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES*) override {
        // Four buffers of 1024 bytes with no alignment need and no prefix; the plain loop takes
        // turns over four as well.
        ALLOCATOR_PROPERTIES want{4, kBytes, 1, 0}, got{};
        return a->SetProperties(&want, &got);
    }
    HRESULT FillBuffer(IMediaSample* s) override {
        // S_FALSE makes the base class's loop send end of stream downstream and wait for its next
        // command. The stop position is exclusive.
        if (m_current >= m_stop)
            return S_FALSE;
        // Stamps count from the last seek, not from the start of the media. After a seek to sample
        // 7 (2,800,000) the first sample is still stamped 0 to 400,000. The bytes are not filled
        // in, so making a sample costs next to nothing.
        REFERENCE_TIME t0 = m_current - m_start, t1 = t0 + kUnit;
        s->SetTime(&t0, &t1);
        s->SetActualDataLength(kBytes);
        m_current += kUnit;
        return S_OK;
    }
    // Seeking as the system's own sources do it: flush, stop the worker, move, restart.
    STDMETHODIMP SetPositions(LONGLONG* cur, DWORD cf, LONGLONG* stop, DWORD sf) override {
        // The filter's state lock keeps a pause or stop of the filter from starting or ending the
        // worker during the seek.
        CAutoLock lock(m_pFilter->pStateLock());
        // The worker exists while the filter is paused or running. In a stopped filter the seek
        // only stores the positions for the next start.
        const bool active = ThreadExists();
        if (active) {
            // The flush comes first because Stop waits for the worker's answer, and a worker held
            // up in a delivery downstream could not give one. The flush has to end before the
            // restart, or the new samples would be refused.
            DeliverBeginFlush();
            Stop();
            DeliverEndFlush();
        }
        // The low two bits hold the positioning mode; zero means that this position stays as it
        // is. m_start is the base of the stamps and m_current the next sample to make, so a seek
        // sets both.
        if (cf & 3)
            m_start = m_current = *cur;
        if (sf & 3)
            m_stop = *stop;
        // Sets the worker filling again from the new position, even if it had already reached its
        // end of stream.
        if (active)
            Pause();
        return S_OK;
    }
    STDMETHODIMP GetCapabilities(DWORD* c) override { *c = AM_SEEKING_CanSeekAbsolute; return S_OK; }
    STDMETHODIMP CheckCapabilities(DWORD*) override { return S_OK; }
    STDMETHODIMP IsFormatSupported(const GUID*) override { return S_OK; }
    STDMETHODIMP QueryPreferredFormat(GUID* f) override { *f = TIME_FORMAT_MEDIA_TIME; return S_OK; }
    STDMETHODIMP GetTimeFormat(GUID* f) override { return QueryPreferredFormat(f); }
    STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return S_OK; }
    STDMETHODIMP SetTimeFormat(const GUID*) override { return S_OK; }
    // The stream has no length of its own, so the last stop position set serves as its duration.
    STDMETHODIMP GetDuration(LONGLONG* d) override { *d = m_stop; return S_OK; }
    STDMETHODIMP GetStopPosition(LONGLONG* s) override { *s = m_stop; return S_OK; }
    STDMETHODIMP GetCurrentPosition(LONGLONG* c) override { *c = m_start; return S_OK; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* s) override { *c = m_start; *s = m_stop; return S_OK; }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRate(double) override { return S_OK; }
    STDMETHODIMP GetRate(double* r) override { *r = 1; return S_OK; }
    STDMETHODIMP GetPreroll(LONGLONG* p) override { *p = 0; return S_OK; }

    REFERENCE_TIME m_start = 0, m_current = 0, m_stop = 0;
};

class Source final : public CSource {
public:
    Source() : CSource("bench source", nullptr, CLSID_BenchSource) {
        HRESULT hr = S_OK;
        // The pin adds itself to the source's list of pins and CSource's destructor deletes it, so
        // there is no delete here.
        stream = new Stream(&hr, this);
    }
    Stream* stream;
};

class Scramble final : public CTransInPlaceFilter {
public:
    Scramble() : CTransInPlaceFilter("bench transform", nullptr, CLSID_BenchTransform, nullptr) {}
    HRESULT CheckInputType(const CMediaType* mt) override { return *mt->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE; }
    // Changes the bytes in the sample's own buffer. S_OK lets the base class pass the sample on;
    // S_FALSE would drop it.
    HRESULT Transform(IMediaSample* s) override {
        BYTE* p = nullptr;
        s->GetPointer(&p);
        Work(p, s->GetActualDataLength());
        return S_OK;
    }
};

// Takes every sample at once and tells when the stream ended.
class Sink final : public CBaseFilter {
public:
    class Pin final : public CBaseInputPin {
    public:
        Pin(Sink* f, HRESULT* phr) : CBaseInputPin("bench sink pin", f, &f->m_lock, phr, u"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType* mt) override { return *mt->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE; }
        STDMETHODIMP Receive(IMediaSample* s) override {
            // The base class refuses samples while the pin is flushing or the filter is stopped,
            // so only accepted ones are counted. The count is atomic because this runs on the
            // streaming thread.
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr == S_OK)
                ++m_sink->received;
            return hr;
        }
        STDMETHODIMP BeginFlush() override {
            {
                // Forgets an end of stream from before the seek, which WaitEnd would otherwise
                // take for the end of the new range.
                std::lock_guard g(m_sink->m_eosLock);
                m_sink->m_eos = false;
            }
            return CBaseInputPin::BeginFlush();
        }
        STDMETHODIMP EndOfStream() override {
            // An end that arrives during a flush belongs to the range being dropped.
            if (IsFlushing())
                return S_OK;
            std::lock_guard g(m_sink->m_eosLock);
            m_sink->m_eos = true;
            m_sink->m_eosCv.notify_all();
            return S_OK;
        }
        Sink* m_sink;
    };
    Sink() : CBaseFilter("bench sink", nullptr, &m_lock, CLSID_BenchSink) {
        HRESULT hr = S_OK;
        m_pin = new Pin(this, &hr);
    }
    ~Sink() override {
        // The pass-through object works on m_pin, so it is let go before the pin is deleted.
        if (m_position)
            m_position->Release();
        delete m_pin;
    }
    // Seeking goes upstream, as a renderer's does.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMediaSeeking) {
            // Made on the first request and kept. It hands seek calls to the output pin connected
            // to m_pin, and so on up the chain to Stream::SetPositions.
            if (!m_position) {
                HRESULT hr = S_OK;
                auto* pass = new CPosPassThru("bench sink position", GetOwner(), &hr, m_pin);
                // This is the object's own inner IUnknown. Its seeking interface counts references
                // on the sink, so holding that one instead would have the sink keep itself alive.
                pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_position));
            }
            return m_position->QueryInterface(riid, ppv);
        }
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    void WaitEnd() {
        std::unique_lock lock(m_eosLock);
        // The condition also covers an end of stream that came before the wait began. There is no
        // timeout: the call returns only once the end has arrived.
        m_eosCv.wait(lock, [&] { return m_eos; });
        // Cleared for the next range, since one sink serves many plays.
        m_eos = false;
    }

    CCritSec m_lock;
    Pin* m_pin;
    IUnknown* m_position = nullptr;
    std::atomic<long> received{0};
    // Guards m_eos, which the streaming thread sets and the waiting thread clears.
    std::mutex m_eosLock;
    std::condition_variable m_eosCv;
    bool m_eos = false;
};

// source -> transform -> sink in a graph without a clock: samples go as fast as they are made.
struct Chain {
    Chain() {
        CoInitialize(nullptr);
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
        IMediaFilter* mf = nullptr;
        graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
        // With no clock the graph has no times to hold samples back for.
        mf->SetSyncSource(nullptr);
        mf->Release();
        // A new filter starts with a reference count of zero. This reference is the chain's own
        // and keeps the filters alive until the destructor releases them, after the graph has let
        // go.
        for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), static_cast<IBaseFilter*>(transform), static_cast<IBaseFilter*>(sink)})
            f->AddRef();
        graph->AddFilter(source, u"source");
        graph->AddFilter(transform, u"transform");
        graph->AddFilter(sink, u"sink");
        // ConnectDirect puts no other filter in between. The upstream link is made first because
        // the transform offers on its output the type agreed on its input.
        graph->ConnectDirect(source->stream, transform->GetPin(0), nullptr);
        graph->ConnectDirect(transform->GetPin(1), sink->m_pin, nullptr);
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    }
    ~Chain() {
        // Stopping ends the source's worker thread before the interfaces and filters go.
        control->Stop();
        seeking->Release();
        control->Release();
        graph->Release();
        source->Release();
        transform->Release();
        sink->Release();
        CoUninitialize();
    }
    // Plays samples [first, first + count) to their end of stream.
    void Play(long first, long count) {
        // Play(7, 2) gives 2,800,000 to 3,600,000: samples 7 and 8, with 9 left out.
        LONGLONG start = first * kUnit, stop = (first + count) * kUnit;
        // Pausing before the seek starts the worker, which still has the former range and may send
        // its end of stream at once. The seek then finds the worker active and flushes, which
        // clears that end in the sink.
        control->Pause();
        seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
        control->Run();
        sink->WaitEnd();
        control->Stop();
    }

    bench_kit::TempRoot root;
    Source* source = new Source;
    Scramble* transform = new Scramble;
    Sink* sink = new Sink;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
};

constexpr long kSamples = 20000;

void BM_GraphChain(benchmark::State& state) {
    // Built outside the timed loop, so creating and connecting the filters is not measured.
    Chain chain;
    for (auto _ : state)
        chain.Play(0, kSamples);
    // The value is for one iteration; the flag multiplies it by the iterations and divides by the
    // time, giving samples per second.
    state.counters["items/s"] = benchmark::Counter(double(kSamples), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainLoop(benchmark::State& state) {
    // The same transform on the same four buffers in turn, with the sample stamps set as the source does.
    std::vector<BYTE> buffers(4 * kBytes);
    for (auto _ : state) {
        for (long i = 0; i < kSamples; ++i) {
            // Takes the buffers in the order 0, 1, 2, 3, 0, as a pool of four would be reused.
            BYTE* p = &buffers[size_t(i % 4) * kBytes];
            Work(p, kBytes);
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    }
    state.counters["items/s"] = benchmark::Counter(double(kSamples), benchmark::Counter::kIsIterationInvariantRate);
}

constexpr long kCycles = 10000;

void BM_SeekAndRunCycles(benchmark::State& state) {
    Chain chain;
    // The start moves on by one sample a cycle and returns to 0 after 499, so consecutive cycles
    // seek to different places. Each plays two samples, so nearly all the time goes to changes of
    // state and seeking.
    for (auto _ : state)
        for (long c = 0; c < kCycles; ++c)
            chain.Play(c % 500, 2);
    state.counters["items/s"] = benchmark::Counter(double(kCycles), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SeekAndRunPlainLoop(benchmark::State& state) {
    // What the cycles do without a graph: two samples through the transform.
    std::vector<BYTE> buffers(2 * kBytes);
    for (auto _ : state)
        for (long c = 0; c < kCycles; ++c) {
            Work(&buffers[0], kBytes);
            Work(&buffers[kBytes], kBytes);
            benchmark::DoNotOptimize(buffers.data());
        }
    state.counters["items/s"] = benchmark::Counter(double(kCycles), benchmark::Counter::kIsIterationInvariantRate);
}

// The chain and the plain loop in alternating rounds, so that a busy spell of the machine falls on
// both alike: medians of the wall clock per sample, and of the process's processor time (the
// chain's filters run on threads of their own).
void PrintChainBesideLoop() {
    Chain chain;
    std::vector<BYTE> buffers(4 * kBytes);
    auto loop = [&] {
        for (long i = 0; i < kSamples; ++i) {
            BYTE* p = &buffers[size_t(i % 4) * kBytes];
            Work(p, kBytes);
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    };
    auto time = [](const std::function<void()>& run, double* wall, double* processor) {
        // Processor time is taken for the whole process, since the transform runs on the source's
        // worker thread and not on the one that waits here.
        const double cpu = bench_kit::ProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        run();
        *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kSamples;
        *processor = (bench_kit::ProcessSeconds() - cpu) / kSamples;
    };
    chain.Play(0, kSamples);  // warm-up
    std::vector<double> chainWall, chainCpu, loopWall, loopCpu;
    for (int round = 0; round < 9; ++round) {
        double wall = 0, cpu = 0;
        // The figure includes the pause, seek and stop around the run, spread over 20,000 samples.
        time([&] { chain.Play(0, kSamples); }, &wall, &cpu);
        chainWall.push_back(wall);
        chainCpu.push_back(cpu);
        time(loop, &wall, &cpu);
        loopWall.push_back(wall);
        loopCpu.push_back(cpu);
    }
    const double cw = bench_kit::Median(chainWall), lw = bench_kit::Median(loopWall);
    const double cc = bench_kit::Median(chainCpu), lc = bench_kit::Median(loopCpu);
    std::printf("\nSamples of %ld bytes through source, in-place transform and sink / plain loop (us per sample, medians "
                "of 9 alternating rounds):\n  wall clock %.3f vs %.3f, the graph adds %.3f; processor %.3f vs %.3f, "
                "the graph adds %.3f\n",
                kBytes, cw * 1e6, lw * 1e6, (cw - lw) * 1e6, cc * 1e6, lc * 1e6, (cc - lc) * 1e6);
}

// The work happens on the worker thread while the benchmark's own thread waits, so rates have to
// come from the wall clock; the waiting thread's processor time would leave the work out.
BENCHMARK(BM_GraphChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
// One iteration is already 10,000 cycles. Iterations and UseRealTime both add to the benchmark's
// reported name, which main looks up.
BENCHMARK(BM_SeekAndRunCycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SeekAndRunPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_kit::RatioReporter samples("items/s");  // samples per second, or cycles per second
    benchmark::RunSpecifiedBenchmarks(&samples);
    PrintChainBesideLoop();
    // The key has to match the registration above, suffixes included; a change there without one
    // here means the ratio is not printed.
    auto cycles = samples.rates.find("BM_SeekAndRunCycles/iterations:1/real_time");
    auto plain = samples.rates.find("BM_SeekAndRunPlainLoop");
    // Either entry is missing when a command-line filter leaves its benchmark out, and the ratio
    // is then skipped. The last figure turns the rate into a time: 20,000 cycles per second would
    // print as 50.0 us.
    if (cycles != samples.rates.end() && plain != samples.rates.end() && plain->second > 0)
        std::printf("10,000 cycles of seek, run and end of stream (two samples each) / plain loop (cycles per second): "
                    "%.0f vs %.0f  ratio %.5f; %.1f us per cycle\n",
                    cycles->second, plain->second, cycles->second / plain->second, 1e6 / cycles->second);
    benchmark::Shutdown();
    return 0;
}
