// The media graph's system filters: an AVI decoded to RGB24 through file source, AVI splitter and
// AVI decompressor against the installed decompressor called in a loop on the same frames; and AVI
// writing through the multiplexer and file writer from frames in memory against the AVI writer
// called in a loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "bench_kit.h"
#include "streams.h"
#include "vfw.h"

namespace {

bench_kit::TempRoot& Root() { return bench_kit::LastingRoot(); }

DEFINE_GUID(CLSID_BenchRgbSink, 0x7d1c0201, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01);
DEFINE_GUID(CLSID_BenchFrames, 0x7d1c0202, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02);

constexpr REFERENCE_TIME kFrameTime = 333667;
using Clock = std::chrono::steady_clock;

struct Coded {
    const char* name;
    DWORD code;
    LONG width, height;
    WORD bits;
    DWORD frameBytes;
    int frames;  // enough that starting and stopping the graph does not weigh in
};
// The installed 'YVU9' decompressor takes the capture size; the larger picture goes through the
// platform's packed-YUV decompressor.
const Coded kCoded[] = {
    {"YVU9 160x120", mmioFOURCC('Y', 'V', 'U', '9'), 160, 120, 9, 21600, 2000},
    {"YUY2 720x480", mmioFOURCC('Y', 'U', 'Y', '2'), 720, 480, 16, 720 * 480 * 2, 100},
};

BITMAPINFOHEADER CodedHeader(const Coded& c) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = c.width;
    h.biHeight = c.height;
    h.biPlanes = 1;
    h.biBitCount = c.bits;
    h.biCompression = c.code;
    h.biSizeImage = c.frameBytes;
    return h;
}

std::vector<BYTE> Frame(const Coded& c, int n) {
    std::vector<BYTE> f(c.frameBytes);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = BYTE((i * 13 + size_t(n) * 7) >> 2);
    return f;
}

// The coded AVI, written once per format.
const char* CodedFile(int which) {
    static bool made[2] = {};
    static const char* names[2] = {"C:\\yvu9.avi", "C:\\yuy2.avi"};
    if (!made[which]) {
        Root();
        const Coded& c = kCoded[which];
        PAVIFILE f = nullptr;
        AVIFileOpenA(&f, names[which], OF_CREATE | OF_WRITE, nullptr);
        AVISTREAMINFOA si{};
        si.fccType = streamtypeVIDEO;
        si.fccHandler = c.code;
        si.dwScale = 1001;
        si.dwRate = 30000;
        PAVISTREAM s = nullptr;
        AVIFileCreateStreamA(f, &s, &si);
        BITMAPINFOHEADER h = CodedHeader(c);
        AVIStreamSetFormat(s, 0, &h, sizeof h);
        for (int i = 0; i < c.frames; ++i) {
            auto frame = Frame(c, i);
            AVIStreamWrite(s, i, 1, frame.data(), LONG(frame.size()), AVIIF_KEYFRAME, nullptr, nullptr);
        }
        AVIStreamRelease(s);
        AVIFileRelease(f);
        made[which] = true;
    }
    return names[which];
}

// Takes RGB24 and tells when the stream ended.
class RgbSink final : public CBaseFilter {
public:
    RgbSink() : CBaseFilter("bench RGB sink", nullptr, &m_lock, CLSID_BenchRgbSink), m_pin(this) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    // Waits for the end of the stream; answers when the first frame came and when the end did.
    void WaitEnd(Clock::time_point* first, Clock::time_point* end) {
        std::unique_lock lock(m_eosLock);
        m_eosCv.wait(lock, [&] { return m_eos; });
        m_eos = false;
        *first = m_first;
        *end = m_end;
        m_first = {};
        m_started.store(false, std::memory_order_relaxed);
    }
    long received = 0;

private:
    class Pin final : public CBaseInputPin {
    public:
        explicit Pin(RgbSink* f) : CBaseInputPin("bench sink pin", f, &f->m_lock, nullptr, u"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType* mt) override {
            return *mt->Subtype() == MEDIASUBTYPE_RGB24 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        }
        // Counts the frame; the first of a run notes the time. A sink does no more, and the lock
        // is taken only then: the graph is not charged a lock a frame of the bench's own.
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr == S_OK) {
                ++m_sink->received;
                if (!m_sink->m_started.load(std::memory_order_relaxed)) {
                    std::lock_guard g(m_sink->m_eosLock);
                    m_sink->m_first = Clock::now();
                    m_sink->m_started.store(true, std::memory_order_relaxed);
                }
            }
            return hr;
        }
        STDMETHODIMP EndOfStream() override {
            std::lock_guard g(m_sink->m_eosLock);
            m_sink->m_end = Clock::now();
            m_sink->m_eos = true;
            m_sink->m_eosCv.notify_all();
            return S_OK;
        }
        RgbSink* m_sink;
    };
    CCritSec m_lock;
    Pin m_pin;
    std::mutex m_eosLock;
    std::condition_variable m_eosCv;
    bool m_eos = false;
    std::atomic<bool> m_started{false};  // m_first is set
    Clock::time_point m_first{}, m_end{};
};

IGraphBuilder* NewGraph() {
    CoInitialize(nullptr);
    IGraphBuilder* g = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, reinterpret_cast<void**>(&g));
    IMediaFilter* mf = nullptr;
    g->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
    mf->SetSyncSource(nullptr);  // as fast as it goes
    mf->Release();
    return g;
}

std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// An AVI file decoded to RGB24 through file source, splitter and decompressor into a sink.
struct DecodeGraph {
    explicit DecodeGraph(int which) : which(which) {
        const auto file = Wide(CodedFile(which));
        graph = NewGraph();
        graph->AddSourceFilter(file.c_str(), u"Source", &source);
        sink = new RgbSink;
        sink->AddRef();
        graph->AddFilter(sink, u"Sink");
        source->FindPin(u"Output", &out);
        // Connect puts in the splitter and the decompressor.
        CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&splitter));
        graph->AddFilter(splitter, u"Splitter");
        splitter->FindPin(u"Input", &in);
        if (graph->Connect(out, in) != S_OK) {
            error = "no splitter";
            return;
        }
        splitter->FindPin(u"1", &stream);
        if (!stream || graph->Connect(stream, sink->GetPin(0)) != S_OK) {
            error = "no decompressor for the format";
            return;
        }
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    }
    ~DecodeGraph() {
        for (IUnknown* p : {static_cast<IUnknown*>(control), static_cast<IUnknown*>(stream),
                            static_cast<IUnknown*>(in), static_cast<IUnknown*>(out), static_cast<IUnknown*>(splitter),
                            static_cast<IUnknown*>(source), static_cast<IUnknown*>(graph)})
            if (p)
                p->Release();
        sink->Release();
    }
    // Plays the file from its start once; answers the seconds per frame from the first frame to
    // the end of the stream (starting the stream's threads is a latency of its own, counted apart).
    // With processor, the processor seconds per frame of the whole process over the whole run
    // instead: the work every thread of the graph did, which a busy machine does not stretch.
    double Play(double* startSeconds = nullptr, double* processor = nullptr) {
        const int n = kCoded[which].frames;
        const double cpu = bench_kit::ProcessSeconds();
        const auto run = Clock::now();
        control->Run();
        Clock::time_point first, end;
        sink->WaitEnd(&first, &end);
        control->Stop();
        if (processor)
            *processor = (bench_kit::ProcessSeconds() - cpu) / n;
        if (startSeconds)
            *startSeconds += std::chrono::duration<double>(first - run).count();
        return std::chrono::duration<double>(end - first).count() / (n - 1);
    }

    // The buffers the splitter reads ahead into.
    size_t ReadBuffers() {
        IPin* peer = nullptr;
        IMemInputPin* input = nullptr;
        IMemAllocator* allocator = nullptr;
        ALLOCATOR_PROPERTIES props{};
        if (stream && SUCCEEDED(stream->ConnectedTo(&peer)) &&
            SUCCEEDED(peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))) &&
            SUCCEEDED(input->GetAllocator(&allocator)))
            allocator->GetProperties(&props);
        for (IUnknown* p : {static_cast<IUnknown*>(allocator), static_cast<IUnknown*>(input), static_cast<IUnknown*>(peer)})
            if (p)
                p->Release();
        return size_t(std::max(props.cBuffers, 0L));
    }

    int which;
    const char* error = nullptr;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IBaseFilter* splitter = nullptr;
    RgbSink* sink = nullptr;
    IPin *out = nullptr, *in = nullptr, *stream = nullptr;
    IMediaControl* control = nullptr;
};

// Where each video chunk's bytes start in an AVI file and how many there are: the chunks of its
// 'movi' list, walked as they lie.
std::vector<std::pair<LONGLONG, DWORD>> VideoChunks(HANDLE file) {
    std::vector<std::pair<LONGLONG, DWORD>> chunks;
    auto read = [&](LONGLONG at, void* to, DWORD n) {
        OVERLAPPED where{};
        where.Offset = DWORD(at);
        where.OffsetHigh = DWORD(ULONGLONG(at) >> 32);
        DWORD got = 0;
        return ReadFile(file, to, n, &got, &where) && got == n;
    };
    auto walk = [&](auto& self, LONGLONG at, LONGLONG end) -> void {
        BYTE head[12];
        while (at + 8 <= end && read(at, head, 8)) {
            DWORD size = 0;
            std::memcpy(&size, head + 4, 4);
            if (std::memcmp(head, "LIST", 4) == 0 || std::memcmp(head, "RIFF", 4) == 0) {
                if (read(at + 8, head + 8, 4))
                    self(self, at + 12, at + 8 + size);
            } else if (head[2] == 'd' && (head[3] == 'c' || head[3] == 'b')) {
                chunks.push_back({at + 8, size});
            }
            at += 8 + size + (size & 1);
        }
    };
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    walk(walk, 0, size.QuadPart);
    return chunks;
}

// The installed decompressor called in a loop on the same frames: from memory, or read from the
// same file as the graph reads it (each frame's bytes by one read at their offset).
struct DecodeLoop {
    explicit DecodeLoop(int which, bool fromFile = false) : c(kCoded[which]) {
        Root();
        if (fromFile) {
            file = CreateFileA(CodedFile(which), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                error = "the coded file does not open";
                return;
            }
            chunks = VideoChunks(file);
            if (chunks.size() != size_t(c.frames)) {
                error = "the coded file's chunks are not its frames";
                return;
            }
            frames.assign(1, std::vector<BYTE>(c.frameBytes));
        } else {
            for (int i = 0; i < c.frames; ++i)
                frames.push_back(Frame(c, i));
        }
        in = CodedHeader(c);
        out = in;
        out.biBitCount = 24;
        out.biCompression = BI_RGB;
        out.biSizeImage = DWORD(((c.width * 3 + 3) & ~3) * c.height);
        hic = ICLocate(ICTYPE_VIDEO, c.code, &in, &out, ICMODE_DECOMPRESS);
        if (!hic || ICDecompressBegin(hic, &in, &out) != ICERR_OK)
            error = "no decompressor for the format";
        rgb.resize(out.biSizeImage);
    }
    ~DecodeLoop() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (hic) {
            ICDecompressEnd(hic);
            ICClose(hic);
        }
    }
    // Seconds per frame of one pass over the frames; with processor, also its processor seconds.
    double Pass(double* processor = nullptr) {
        const double cpu = bench_kit::ProcessSeconds();
        const auto start = Clock::now();
        if (file != INVALID_HANDLE_VALUE) {
            BYTE* f = frames[0].data();
            for (size_t i = 0; i < chunks.size(); ++i) {
                ReadChunk(i, f);
                ICDecompress(hic, 0, &in, f, &out, rgb.data());
                benchmark::DoNotOptimize(rgb.data());
            }
        } else {
            for (auto& f : frames) {
                ICDecompress(hic, 0, &in, f.data(), &out, rgb.data());
                benchmark::DoNotOptimize(rgb.data());
            }
        }
        if (processor)
            *processor = (bench_kit::ProcessSeconds() - cpu) / double(c.frames);
        return std::chrono::duration<double>(Clock::now() - start).count() / double(c.frames);
    }

    // The loop's reads and decodes on its one thread, each frame read into the next of `buffers`
    // buffers in turn as the hand-over does: what the hand-over's buffers cost without its second
    // thread (a frame's bytes are cold in the cache when they are read and decoded).
    double RotatingPass(size_t buffers, double* processor = nullptr) {
        buffers = std::max<size_t>(buffers, 2);
        if (pool.size() != buffers)
            pool.assign(buffers, std::vector<BYTE>(c.frameBytes));
        const double cpu = bench_kit::ProcessSeconds();
        const auto start = Clock::now();
        size_t next = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            BYTE* f = pool[next].data();
            next = (next + 1) % buffers;
            ReadChunk(i, f);
            ICDecompress(hic, 0, &in, f, &out, rgb.data());
            benchmark::DoNotOptimize(rgb.data());
        }
        if (processor)
            *processor = (bench_kit::ProcessSeconds() - cpu) / double(c.frames);
        return std::chrono::duration<double>(Clock::now() - start).count() / double(c.frames);
    }

    // The same reads and decodes on two threads of their own, frames handed from the reading one
    // to the decoding one through `buffers` buffers, with the graph's batching (the reader waits
    // once all but two are queued, until half of them are gone): what the graph's threading model
    // costs on its own, without any of the graph's code. Reads from the file: with `readFirst`,
    // by the reading thread into the buffer it hands over, so that the bytes move from one
    // processor's cache to the other's; without, by the decoding thread just before it decodes
    // them (the reading thread hands over where they lie). The graph hands no frame over: the
    // thread that reads a frame decodes it.
    double HandOverPass(size_t buffers, double* processor = nullptr, bool readFirst = false) {
        buffers = std::max<size_t>(buffers, 2);
        if (pool.size() != buffers)
            pool.assign(buffers, std::vector<BYTE>(c.frameBytes));
        std::mutex lock;
        std::condition_variable queued, room, freed;
        std::vector<BYTE*> free;
        std::deque<std::pair<BYTE*, size_t>> queue;  // a buffer and its frame's chunk
        for (auto& b : pool)
            free.push_back(b.data());
        bool done = false, roomWanted = false, freeWanted = false;
        const size_t full = buffers - 2, most = full / 2;
        const double cpu = bench_kit::ProcessSeconds();
        const auto start = Clock::now();
        std::thread decoder([&] {
            std::unique_lock hold(lock);
            for (;;) {
                if (!done && queue.empty())
                    ++decoderWaits;
                queued.wait(hold, [&] { return done || !queue.empty(); });
                if (queue.empty())
                    return;
                auto [f, chunk] = queue.front();
                queue.pop_front();
                if (roomWanted && queue.size() <= most) {
                    roomWanted = false;
                    room.notify_all();
                }
                hold.unlock();
                if (!readFirst)
                    ReadChunk(chunk, f);
                ICDecompress(hic, 0, &in, f, &out, rgb.data());
                benchmark::DoNotOptimize(rgb.data());
                hold.lock();
                free.push_back(f);
                if (freeWanted)
                    freed.notify_one();
            }
        });
        for (size_t chunk = 0; chunk < chunks.size(); ++chunk) {
            BYTE* f = nullptr;
            {
                std::unique_lock hold(lock);
                freeWanted = free.empty();
                if (freeWanted)
                    ++readerWaits;
                freed.wait(hold, [&] { return !free.empty(); });
                freeWanted = false;
                f = free.back();
                free.pop_back();
            }
            if (readFirst)
                ReadChunk(chunk, f);
            std::unique_lock hold(lock);
            queue.push_back({f, chunk});
            queued.notify_all();
            if (full > 1 && queue.size() >= full) {
                ++readerWaits;
                roomWanted = true;
                room.wait(hold, [&] { return queue.size() <= most; });
                roomWanted = false;
            }
        }
        {
            std::lock_guard hold(lock);
            done = true;
            queued.notify_all();
        }
        decoder.join();
        if (processor)
            *processor = (bench_kit::ProcessSeconds() - cpu) / double(c.frames);
        return std::chrono::duration<double>(Clock::now() - start).count() / double(c.frames);
    }

    // One frame's bytes by one read at their offset, as the graph's file source reads them.
    void ReadChunk(size_t chunk, BYTE* to) {
        OVERLAPPED where{};
        where.Offset = DWORD(chunks[chunk].first);
        where.OffsetHigh = DWORD(ULONGLONG(chunks[chunk].first) >> 32);
        DWORD got = 0;
        ReadFile(file, to, chunks[chunk].second, &got, &where);
    }

    const Coded& c;
    const char* error = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::vector<std::vector<BYTE>> pool;  // the hand-over's buffers
    long decoderWaits = 0, readerWaits = 0;  // hand-overs' waits that went to sleep, over all passes
    std::vector<std::pair<LONGLONG, DWORD>> chunks;
    std::vector<std::vector<BYTE>> frames;
    BITMAPINFOHEADER in{}, out{};
    HIC hic = nullptr;
    std::vector<BYTE> rgb;
};

void BM_DecodeThroughGraph(benchmark::State& state) {
    const int which = int(state.range(0));
    DecodeGraph decode(which);
    if (decode.error) {
        state.SkipWithError(decode.error);
        return;
    }
    double startSeconds = 0;
    const int n = kCoded[which].frames;
    for (auto _ : state)
        state.SetIterationTime(decode.Play(&startSeconds) * n);
    state.counters["start ms"] = benchmark::Counter(startSeconds * 1000 / double(state.iterations()));
    state.counters["frames/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(kCoded[which].name);
    if (decode.sink->received < long(state.iterations()) * n)
        state.SkipWithError("frames went missing");
}

void BM_DecodeInALoop(benchmark::State& state) {
    const int which = int(state.range(0));
    DecodeLoop loop(which);
    if (loop.error) {
        state.SkipWithError(loop.error);
        return;
    }
    for (auto _ : state)
        loop.Pass();
    state.counters["frames/s"] = benchmark::Counter(double(loop.c.frames), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(loop.c.name);
}

// Page faults and context switches of the whole process so far (every thread).
struct Usage {
    double faults = 0, switches = 0;
    static Usage Now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {double(u.ru_minflt + u.ru_majflt), double(u.ru_nvcsw + u.ru_nivcsw)};
    }
};

// The graph and the loop in alternating rounds, each round the two side by side twice in the order
// ABBA, which side comes first alternating (a busy spell of the machine falls on both alike), and
// the faster of each side's two passes kept; medians per frame of the wall clock and
// of the process's processor time (the graph spreads its work over threads). The overhead is the
// median of the rounds' ratios: this machine's speed drifts over seconds, so the ratio of two
// medians taken apart swings by a tenth from run to run where the paired ratios hold still. The
// short frames get three times the rounds. The loop the goal is measured against reads its frames
// from the same file as the graph; the loop from memory beside it shows what reading the file
// costs on its own. The same reads and decodes handed from one thread to another show, beside
// them, what a hand-over between threads would cost (the graph reads and decodes each frame on one
// thread).
void PrintDecodeOverhead() {
    constexpr int kRounds = 15;
    for (int which = 0; which < 2; ++which) {
        DecodeGraph decode(which);
        DecodeLoop loop(which, true), memory(which);
        if (decode.error || loop.error || memory.error)
            continue;
        const size_t buffers = decode.ReadBuffers();
        decode.Play();  // warm-up
        loop.Pass();
        memory.Pass();
        // The hand-over with each frame read on the decoding thread; the other way, on the reading
        // thread, is printed beside it.
        loop.HandOverPass(buffers);
        loop.HandOverPass(buffers, nullptr, true);
        loop.RotatingPass(buffers);
        loop.decoderWaits = loop.readerWaits = 0;
        std::vector<double> graph, plain, graphCpu, plainCpu, memoryCpu, handCpu, otherCpu, rotatingCpu;
        Usage graphUsage;
        std::vector<double> ratio;  // each round's graph over the same round's loop
        const int rounds = kRounds * (which == 0 ? 3 : 1);
        for (int round = 0; round < rounds; ++round) {
            double cpu = 0;
            // Each side twice, the faster pass kept: now and then a spell of other work on the
            // machine stretches a pass by up to a half (it never shortens one).
            double graphWall[2], graphPass[2], plainWall[2], plainPass[2];
            auto playGraph = [&](int pass) {
                const Usage before = Usage::Now();
                graphWall[pass] = decode.Play(nullptr, &graphPass[pass]);
                const Usage after = Usage::Now();
                graphUsage.faults += after.faults - before.faults;
                graphUsage.switches += after.switches - before.switches;
            };
            // The loop on a thread of its own, as the graph's work is (see OnANewThread).
            auto passLoop = [&](int pass) {
                plainWall[pass] = bench_kit::OnANewThread([&] { return loop.Pass(&plainPass[pass]); });
            };
            // In the order ABBA, alternating which comes first: a drift of the machine's speed over
            // the round falls on both alike.
            if (round % 2) {
                passLoop(0);
                playGraph(0);
                playGraph(1);
                passLoop(1);
            } else {
                playGraph(0);
                passLoop(0);
                passLoop(1);
                playGraph(1);
            }
            graph.push_back(std::min(graphWall[0], graphWall[1]));
            graphCpu.push_back(std::min(graphPass[0], graphPass[1]));
            plain.push_back(std::min(plainWall[0], plainWall[1]));
            plainCpu.push_back(std::min(plainPass[0], plainPass[1]));
            ratio.push_back(graphCpu.back() / plainCpu.back());
            bench_kit::OnANewThread([&] { return memory.Pass(&cpu); });
            memoryCpu.push_back(cpu);
            bench_kit::OnANewThread([&] { return loop.HandOverPass(buffers, &cpu); });
            handCpu.push_back(cpu);
            bench_kit::OnANewThread([&] { return loop.RotatingPass(buffers, &cpu); });
            rotatingCpu.push_back(cpu);
            const long waits[2] = {loop.decoderWaits, loop.readerWaits};
            bench_kit::OnANewThread([&] { return loop.HandOverPass(buffers, &cpu, true); });
            otherCpu.push_back(cpu);
            loop.decoderWaits = waits[0], loop.readerWaits = waits[1];  // counted for the hand-over only
        }
        const double g = bench_kit::Median(graph), l = bench_kit::Median(plain);
        const double gc = bench_kit::Median(graphCpu), lc = bench_kit::Median(plainCpu);
        const double mc = bench_kit::Median(memoryCpu), hc = bench_kit::Median(handCpu);
        // Other work on the machine only adds time: the fastest rounds are the steadiest figures.
        auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        const double gf = fastest(graphCpu), lf = fastest(plainCpu), hf = fastest(handCpu);
        const double passes = double(rounds) * double(kCoded[which].frames);
        const double graphPasses = 2 * passes;
        const double overhead = (bench_kit::Median(ratio) - 1) * 100;
        std::printf("%s to RGB24 through the graph / the decompressor in a loop reading the same file (us per "
                    "frame, medians of %d rounds, each the faster of two passes, alternating the two and their order):\n  %s: wall clock %.2f vs %.2f, "
                    "overhead %.1f%%; processor %.2f vs %.2f, overhead %.1f%% (the median of the rounds' ratios; "
                    "goal: under 10%%)\n  fastest rounds: processor "
                    "%.2f vs %.2f, overhead %.1f%%\n  the graph's whole process a frame: %.2f page faults, %.2f "
                    "context switches\n  the loop from memory: processor %.2f, so reading the file "
                    "takes %.2f of the loop's %.2f\n  beside it, the loop's reads and decodes handed from one thread "
                    "to another through %zu buffers without the graph (which reads and decodes a frame on one thread), "
                    "each frame read by the decoding thread: processor %.2f (fastest %.2f), %.1f%% (fastest %.1f%%) "
                    "over the loop; the graph against it %+.1f%% (fastest %+.1f%%)\n",
                    kCoded[which].name, rounds, kCoded[which].name, g * 1e6, l * 1e6, (g / l - 1) * 100, gc * 1e6, lc * 1e6, overhead,
                    gf * 1e6, lf * 1e6, (gf / lf - 1) * 100, graphUsage.faults / graphPasses, graphUsage.switches / graphPasses,
                    mc * 1e6, (lc - mc) * 1e6, lc * 1e6, buffers, hc * 1e6,
                    hf * 1e6, (hc / lc - 1) * 100,
                    (hf / lf - 1) * 100, (gc - hc) / lc * 100, (gf - hf) / lf * 100);
        // Where the hand-over's time goes: the buffers alone (one thread reading into each in turn), and
        // beyond them the second thread: its wake-ups and, where the reading thread reads the
        // frames, their bytes moving between the threads' caches.
        const double rc = bench_kit::Median(rotatingCpu), rf = fastest(rotatingCpu);
        const double fc = bench_kit::Median(otherCpu), ff = fastest(otherCpu);
        std::printf("  the hand-over's parts: the loop reading into the %zu buffers in turn on its one thread: processor "
                    "%.2f (fastest %.2f), %.1f%% (fastest %.1f%%) over the loop; the second thread adds %.1f%% "
                    "(fastest %.1f%%), going to sleep %.2f times a frame (decoding thread %.2f, reading thread %.2f)\n"
                    "  the same hand-over with each frame read by the reading thread: processor %.2f (fastest %.2f), "
                    "%.1f%% (fastest %.1f%%) over the loop\n",
                    buffers, rc * 1e6, rf * 1e6, (rc / lc - 1) * 100, (rf / lf - 1) * 100, (hc - rc) / lc * 100,
                    (hf - rf) / lf * 100, double(loop.decoderWaits + loop.readerWaits) / passes,
                    double(loop.decoderWaits) / passes, double(loop.readerWaits) / passes,
                    fc * 1e6, ff * 1e6,
                    (fc / lc - 1) * 100, (ff / lf - 1) * 100);
    }
}

// ---- writing -----------------------------------------------------------------------------------------

constexpr LONG kW = 720, kH = 480;
constexpr long kFrameBytes = kW * kH * 3;
constexpr int kWriteFrames = 300;

CMediaType RgbType() {
    CMediaType mt(&MEDIATYPE_Video);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    std::memset(vih, 0, sizeof *vih);
    vih->AvgTimePerFrame = kFrameTime;
    vih->bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB, DWORD(kFrameBytes), 0, 0, 0, 0};
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    mt.SetSampleSize(kFrameBytes);
    return mt;
}

const std::vector<BYTE>& Picture() {
    static const std::vector<BYTE> p = [] {
        std::vector<BYTE> v(static_cast<size_t>(kFrameBytes));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = BYTE(i * 31);
        return v;
    }();
    return p;
}

// Frames copied from memory, as fast as taken.
class Frames final : public CSource {
public:
    Frames() : CSource("bench frames", nullptr, CLSID_BenchFrames) {
        HRESULT hr = S_OK;
        new Stream(&hr, this);
    }

private:
    class Stream final : public CSourceStream {
    public:
        Stream(HRESULT* phr, CSource* s) : CSourceStream("bench frames", phr, s, u"Out") {}
        HRESULT GetMediaType(CMediaType* mt) override {
            *mt = RgbType();
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES*) override {
            ALLOCATOR_PROPERTIES want{4, kFrameBytes, 1, 0}, got{};
            return a->SetProperties(&want, &got);
        }
        HRESULT OnThreadStartPlay() override {
            m_next = 0;
            return S_OK;
        }
        HRESULT FillBuffer(IMediaSample* s) override {
            if (m_next >= kWriteFrames)
                return S_FALSE;
            BYTE* p = nullptr;
            s->GetPointer(&p);
            std::memcpy(p, Picture().data(), size_t(kFrameBytes));
            REFERENCE_TIME t0 = m_next * kFrameTime, t1 = t0 + kFrameTime;
            s->SetTime(&t0, &t1);
            s->SetSyncPoint(TRUE);
            s->SetActualDataLength(kFrameBytes);
            ++m_next;
            return S_OK;
        }
        int m_next = 0;
    };
};

void BM_WriteThroughMultiplexer(benchmark::State& state) {
    Root();
    IGraphBuilder* graph = NewGraph();
    auto* frames = new Frames;
    frames->AddRef();
    IBaseFilter* mux = nullptr;
    IBaseFilter* writer = nullptr;
    CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&mux));
    CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&writer));
    IFileSinkFilter* sink = nullptr;
    writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    sink->SetFileName(u"C:\\written.avi", nullptr);
    sink->Release();
    graph->AddFilter(frames, u"Frames");
    graph->AddFilter(mux, u"Mux");
    graph->AddFilter(writer, u"Writer");
    IPin *muxOut = nullptr, *writerIn = nullptr, *muxIn = nullptr;
    mux->FindPin(u"AVI Out", &muxOut);
    writer->FindPin(u"in", &writerIn);
    mux->FindPin(u"Input 01", &muxIn);
    if (graph->ConnectDirect(muxOut, writerIn, nullptr) != S_OK ||
        graph->ConnectDirect(frames->GetPin(0), muxIn, nullptr) != S_OK) {
        state.SkipWithError("cannot connect");
        return;
    }
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    for (auto _ : state) {
        control->Run();
        long code = 0;
        LONG_PTR a, b;
        while (events->GetEvent(&code, &a, &b, INFINITE) == S_OK && code != EC_COMPLETE) {
        }
        control->Stop();
    }
    state.counters["MB/s"] = benchmark::Counter(double(kFrameBytes) * kWriteFrames / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    for (IUnknown* p : {static_cast<IUnknown*>(events), static_cast<IUnknown*>(control), static_cast<IUnknown*>(muxOut),
                        static_cast<IUnknown*>(writerIn), static_cast<IUnknown*>(muxIn), static_cast<IUnknown*>(mux),
                        static_cast<IUnknown*>(writer), static_cast<IUnknown*>(graph)})
        p->Release();
    frames->Release();
}

void BM_WriteInALoop(benchmark::State& state) {
    Root();
    std::vector<BYTE> sample(static_cast<size_t>(kFrameBytes));
    for (auto _ : state) {
        PAVIFILE f = nullptr;
        AVIFileOpenA(&f, "C:\\looped.avi", OF_CREATE | OF_WRITE, nullptr);
        AVISTREAMINFOA si{};
        si.fccType = streamtypeVIDEO;
        si.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
        si.dwScale = 1001;
        si.dwRate = 30000;
        PAVISTREAM s = nullptr;
        AVIFileCreateStreamA(f, &s, &si);
        BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB, DWORD(kFrameBytes), 0, 0, 0, 0};
        AVIStreamSetFormat(s, 0, &h, sizeof h);
        for (int i = 0; i < kWriteFrames; ++i) {
            // The copy the source makes into its sample, done here too.
            std::memcpy(sample.data(), Picture().data(), sample.size());
            AVIStreamWrite(s, i, 1, sample.data(), kFrameBytes, AVIIF_KEYFRAME, nullptr, nullptr);
        }
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }
    state.counters["MB/s"] = benchmark::Counter(double(kFrameBytes) * kWriteFrames / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Both sides on the wall clock (the graph spreads its work over threads), and the median of a few
// runs, since one busy moment of the machine can take a tenth off either side.
BENCHMARK(BM_DecodeThroughGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeInALoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteThroughMultiplexer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteInALoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The frame rates for the decoding goal, and the writing rates beside them.
class Reporter final : public bench_kit::RatioReporter {
public:
    Reporter() : RatioReporter("frames/s") {}
    std::map<std::string, double> written;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (auto it = run.counters.find("MB/s"); it != run.counters.end())
                written[run.benchmark_name()] = it->second;
        RatioReporter::ReportRuns(runs);
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter frames;
    benchmark::RunSpecifiedBenchmarks(&frames);
    auto mux = frames.written.find("BM_WriteThroughMultiplexer/real_time");
    auto loop = frames.written.find("BM_WriteInALoop/real_time");
    if (mux != frames.written.end() && loop != frames.written.end())
        std::printf("AVI writing from memory through the multiplexer and file writer / the AVI writer in a loop (MB/s): "
                    "%.0f vs %.0f (goal: over 100 MB/s through the graph)\n",
                    mux->second, loop->second);
    PrintDecodeOverhead();
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
