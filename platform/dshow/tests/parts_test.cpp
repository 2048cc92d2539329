// The pieces under the graph: media types and their helpers, samples and the allocator, the output
// queue, a source stream's worker, the reference clock's advises and the system device enumerator.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "GraphFixture.h"

namespace graphtest {
namespace {

TEST(MediaTypes, CopyEqualityAndPartialMatch) {
    CMediaType a = VideoType(24);
    CMediaType b(a);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.Format(), b.Format());  // each owns its block
    b.Format()[sizeof(VIDEOINFOHEADER) - 1] ^= 1;
    EXPECT_FALSE(a == b);

    CMediaType partial(&MEDIATYPE_Video);
    EXPECT_TRUE(partial.IsPartiallySpecified());
    EXPECT_TRUE(a.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_RGB32);
    EXPECT_FALSE(a.MatchesPartial(&partial));

    AM_MEDIA_TYPE* raw = CreateMediaType(&a);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(CMediaType(*raw) == a);
    DeleteMediaType(raw);
    DeleteMediaType(nullptr);

    EXPECT_EQ(sizeof(VIDEOINFO), 1128u);
    EXPECT_EQ(sizeof(WAVEFORMATEX), 18u);
}

TEST(MediaTypes, BitmapSubtypesAndNames) {
    struct Case {
        WORD bits;
        DWORD compression;
        GUID subtype;
    };
    const Case cases[] = {{1, BI_RGB, MEDIASUBTYPE_RGB1},   {4, BI_RGB, MEDIASUBTYPE_RGB4},
                          {8, BI_RGB, MEDIASUBTYPE_RGB8},   {16, BI_RGB, MEDIASUBTYPE_RGB555},
                          {24, BI_RGB, MEDIASUBTYPE_RGB24}, {32, BI_RGB, MEDIASUBTYPE_RGB32}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        EXPECT_EQ(GetBitmapSubtype(&h), c.subtype) << c.bits;
        EXPECT_EQ(GetBitCount(&c.subtype), c.bits == 16 ? 16 : c.bits);
    }
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } rgb565{{sizeof(BITMAPINFOHEADER), 0, 0, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
    EXPECT_EQ(GetBitmapSubtype(&rgb565.h), MEDIASUBTYPE_RGB565);
    BITMAPINFOHEADER coded{};
    coded.biCompression = kTestCode;
    EXPECT_EQ(GetBitmapSubtype(&coded), TestSubtype());

    EXPECT_STREQ(GuidNames[MEDIATYPE_Video], "MEDIATYPE_Video");
    EXPECT_STREQ(GuidNames[MEDIASUBTYPE_RGB24], "MEDIASUBTYPE_RGB24");
    EXPECT_STREQ(GuidNames[FORMAT_WaveFormatEx], "FORMAT_WaveFormatEx");
    EXPECT_STREQ(GuidNames[CLSID_TestDecoder], "Unknown GUID Name");

    char text[100];
    EXPECT_GT(AMGetErrorTextA(VFW_E_NOT_CONNECTED, text, sizeof text), 0u);
    EXPECT_STREQ(text, "The operation cannot be performed because the pins are not connected.");
    EXPECT_EQ(AMGetErrorTextA(VFW_E_CANNOT_CONNECT, text, 10), 9u);  // cut to the buffer
    EXPECT_EQ(std::string(text), "No combin");
}

class Allocator : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        auto* a = new CMemAllocator("test", nullptr, &hr);
        a->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&alloc));
    }
    void TearDown() override { alloc->Release(); }
    IMemAllocator* alloc = nullptr;
};

TEST_F(Allocator, PropertiesCommitAndWaitingForBuffers) {
    ALLOCATOR_PROPERTIES want{2, 1000, 16, 0}, got{};
    IMediaSample* s = nullptr;
    EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ALLOCATOR_PROPERTIES bad{2, 1000, 3, 0};
    EXPECT_EQ(alloc->SetProperties(&bad, &got), VFW_E_BADALIGN);
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    EXPECT_EQ(got.cbBuffer, 1008);  // whole alignment units
    ASSERT_EQ(alloc->Commit(), S_OK);
    EXPECT_EQ(alloc->SetProperties(&want, &got), VFW_E_ALREADY_COMMITTED);

    IMediaSample *a = nullptr, *b = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&a, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(alloc->GetBuffer(&b, nullptr, nullptr, 0), S_OK);
    BYTE *pa = nullptr, *pb = nullptr;
    a->GetPointer(&pa);
    b->GetPointer(&pb);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pa) % 16, 0u);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    // A waiter gets the buffer released on another thread; decommit wakes the next waiter.
    std::thread giver([&] { a->Release(); });
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    giver.join();
    HRESULT late = S_OK;
    std::thread waiter([&] {
        IMediaSample* none = nullptr;
        late = alloc->GetBuffer(&none, nullptr, nullptr, 0);
    });
    // Whether it is waiting already or comes after: a decommitted allocator answers it.
    alloc->Decommit();
    waiter.join();
    EXPECT_EQ(late, VFW_E_NOT_COMMITTED);
    // Buffers out still work and go home; the allocator lives while they are out.
    s->Release();
    b->Release();
}

// Samples let go on another thread come back without the allocator's lock: a getter waiting for
// one is always woken, no buffer is out twice at once, and a decommit while some are out frees
// the memory once the releasing thread has handed back the last of them.
TEST_F(Allocator, SamplesComingBackFromAnotherThread) {
    auto* allocator = static_cast<CMemAllocator*>(alloc);
    ALLOCATOR_PROPERTIES want{3, 64, 1, 0}, got{};
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    std::mutex lock;
    std::condition_variable handed;
    std::deque<IMediaSample*> queue;
    std::set<BYTE*> held;
    bool done = false;
    std::thread releaser([&] {
        std::unique_lock hold(lock);
        for (;;) {
            handed.wait(hold, [&] { return done || !queue.empty(); });
            if (queue.empty())
                return;
            IMediaSample* s = queue.front();
            queue.pop_front();
            BYTE* p = nullptr;
            s->GetPointer(&p);
            held.erase(p);
            hold.unlock();
            s->Release();
            hold.lock();
        }
    });
    for (int i = 0; i < 20000; ++i) {
        IMediaSample* s = nullptr;
        ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
        BYTE* p = nullptr;
        s->GetPointer(&p);
        std::lock_guard hold(lock);
        ASSERT_TRUE(held.insert(p).second) << "a buffer handed out while still held, at " << i;
        queue.push_back(s);
        handed.notify_one();
    }
    // The last ones may still be out when the allocator is decommitted.
    alloc->Decommit();
    {
        std::lock_guard hold(lock);
        done = true;
        handed.notify_one();
    }
    releaser.join();
    EXPECT_EQ(allocator->Outstanding(), 0);
    IMediaSample* s = nullptr;
    EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(alloc->Commit(), S_OK);
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    s->Release();
    alloc->Decommit();
}

// The buffer let go of last goes out next, ahead of those that lay free longer: its memory is the
// likeliest still in a cache. So a producer that takes one sample at a time keeps reusing one
// buffer, and buffers let go of together go out latest first.
TEST_F(Allocator, TheBufferLetGoOfLastGoesOutNext) {
    ALLOCATOR_PROPERTIES want{4, 64, 1, 0}, got{};
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    auto take = [&] {
        IMediaSample* s = nullptr;
        EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
        return s;
    };
    auto pointer = [](IMediaSample* s) {
        BYTE* p = nullptr;
        s->GetPointer(&p);
        return p;
    };
    IMediaSample* first = take();
    BYTE* const reused = pointer(first);
    first->Release();
    for (int i = 0; i < 5; ++i) {  // three others lie free all along
        IMediaSample* s = take();
        EXPECT_EQ(pointer(s), reused) << "take " << i;
        s->Release();
    }
    IMediaSample* out[3] = {take(), take(), take()};
    BYTE* const let[3] = {pointer(out[0]), pointer(out[1]), pointer(out[2])};
    out[1]->Release();
    out[0]->Release();
    out[2]->Release();
    IMediaSample* again[3] = {take(), take(), take()};
    EXPECT_EQ(pointer(again[0]), let[2]);
    EXPECT_EQ(pointer(again[1]), let[0]);
    EXPECT_EQ(pointer(again[2]), let[1]);
    for (IMediaSample* s : again)
        s->Release();
    alloc->Decommit();
}

TEST_F(Allocator, SampleTimesFlagsAndProperties) {
    ALLOCATOR_PROPERTIES want{1, 64, 1, 0}, got{};
    alloc->SetProperties(&want, &got);
    alloc->Commit();
    IMediaSample* s = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    REFERENCE_TIME t0 = 0, t1 = 0;
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    t0 = 100;
    s->SetTime(&t0, nullptr);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(t1, 101);
    t1 = 200;
    s->SetTime(&t0, &t1);
    EXPECT_EQ(s->GetTime(&t0, &t1), S_OK);
    LONGLONG m0 = 5, m1 = 4;
    EXPECT_EQ(s->SetMediaTime(&m0, &m1), VFW_E_START_TIME_AFTER_END);
    m1 = 6;
    EXPECT_EQ(s->SetMediaTime(&m0, &m1), S_OK);
    m0 = m1 = 0;
    s->GetMediaTime(&m0, &m1);
    EXPECT_EQ(m1, 6);
    EXPECT_EQ(s->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(10), S_OK);
    s->SetSyncPoint(TRUE);
    s->SetPreroll(TRUE);
    s->SetDiscontinuity(TRUE);
    EXPECT_EQ(s->IsSyncPoint(), S_OK);
    EXPECT_EQ(s->IsPreroll(), S_OK);
    EXPECT_EQ(s->IsDiscontinuity(), S_OK);
    CMediaType mt = VideoType(24);
    s->SetMediaType(&mt);
    auto* s2 = Query<IMediaSample2>(s, IID_IMediaSample2);
    AM_SAMPLE2_PROPERTIES p{};
    ASSERT_EQ(s2->GetProperties(sizeof p, reinterpret_cast<BYTE*>(&p)), S_OK);
    EXPECT_EQ(p.lActual, 10);
    EXPECT_EQ(p.tStart, 100);
    EXPECT_EQ(p.tStop, 200);
    EXPECT_TRUE(p.dwSampleFlags & AM_SAMPLE_TYPECHANGED);
    EXPECT_TRUE(p.dwSampleFlags & AM_SAMPLE_PREROLL);
    p.dwStreamId = AM_STREAM_CONTROL;
    p.lActual = 1000;
    EXPECT_EQ(s2->SetProperties(sizeof p, reinterpret_cast<BYTE*>(&p)), E_INVALIDARG);
    p.lActual = 20;
    ASSERT_EQ(s2->SetProperties(sizeof p, reinterpret_cast<BYTE*>(&p)), S_OK);
    AM_SAMPLE2_PROPERTIES q{};
    s2->GetProperties(sizeof q, reinterpret_cast<BYTE*>(&q));
    EXPECT_EQ(q.dwStreamId, DWORD(AM_STREAM_CONTROL));
    EXPECT_EQ(s->GetActualDataLength(), 20);
    s2->Release();
    s->Release();
    // A buffer comes back clean.
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    AM_MEDIA_TYPE* none = nullptr;
    EXPECT_EQ(s->GetMediaType(&none), S_FALSE);
    s->Release();
}

// The output queue's thread delivers samples and end of stream in their order.
TEST(OutputQueue, QueuedDeliveryKeepsTheOrderOfSamplesAndEndOfStream) {
    kavlo::test::HeldClock clock;
    kavlo::test::TempRoot root;
    CoInitialize(nullptr);
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
    auto* source = new TestSource(VideoType(24), 10 * kFrame, kFrame);
    source->AddRef();
    IBaseFilter* renderer = Create(CLSID_VideoRenderer);
    graph->AddFilter(source, u"S");
    graph->AddFilter(renderer, u"R");
    ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(renderer, PINDIR_INPUT), nullptr), S_OK);
    auto* control = Query<IMediaControl>(graph, IID_IMediaControl);
    auto* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
    // The source is held before its first frame; the test delivers through a queue of its own.
    source->Stream()->HoldAt(0);
    control->Run();
    HRESULT hr = S_OK;
    IPin* in = PinOf(renderer, PINDIR_INPUT);
    {
        COutputQueue queue(in, &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_TRUE(queue.IsQueued());  // a renderer's Receive blocks: the queue gets a thread
        // Samples of an allocator the renderer was never told of: it takes them all the same.
        HRESULT made = S_OK;
        IMemAllocator* alloc = nullptr;
        (new CMemAllocator("foreign", nullptr, &made))->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&alloc));
        ALLOCATOR_PROPERTIES want{3, long(VideoType(24).GetSampleSize()), 1, 0}, got{};
        alloc->SetProperties(&want, &got);
        alloc->Commit();
        for (int i = 0; i < 3; ++i) {
            IMediaSample* s = nullptr;
            ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            FillFrame(p, s->GetSize(), i);
            REFERENCE_TIME t0 = i * kFrame, t1 = t0 + kFrame;
            s->SetTime(&t0, &t1);
            EXPECT_EQ(queue.Receive(s), S_OK);
        }
        queue.EOS();
        long code = 0;
        ASSERT_EQ(NextEvent(events, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        alloc->Release();
    }
    std::vector<plat::dshow::RenderedSample> played;
    for (auto& r : plat::dshow::RenderedSamples(renderer))
        if (!r.paused)
            played.push_back(r);
    ASSERT_EQ(played.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(played[size_t(i)].start, i * kFrame);
    control->Stop();
    events->Release();
    control->Release();
    graph->Release();
    renderer->Release();
    source->Release();
    CoUninitialize();
}

// A sink whose Receive waits at a gate the test opens; it counts the samples that reached it.
class GatedSink final : public CBaseFilter {
public:
    GatedSink() : CBaseFilter("gated sink", nullptr, &m_lock, GUID_NULL), m_pin(this) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    void Open(int samples) {
        std::lock_guard g(m_gateLock);
        m_allowed += samples;
        m_gate.notify_all();
    }
    void Close() {
        std::lock_guard g(m_gateLock);
        m_allowed = m_entered;
    }

private:
    struct Pin final : public CBaseInputPin {
        explicit Pin(GatedSink* f) : CBaseInputPin("gated pin", f, &f->m_lock, nullptr, u"In"), sink(f) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        STDMETHODIMP Receive(IMediaSample*) override {
            std::unique_lock g(sink->m_gateLock);
            ++sink->m_entered;
            sink->m_gate.wait(g, [&] { return sink->m_allowed >= sink->m_entered; });
            return S_OK;
        }
        STDMETHODIMP ReceiveCanBlock() override { return S_OK; }
        GatedSink* sink;
    };
    CCritSec m_lock;
    Pin m_pin;
    std::mutex m_gateLock;
    std::condition_variable m_gate;
    int m_allowed = 0, m_entered = 0;
};

// A producer that reads ahead waits once the queue is full and goes on when half of it is gone;
// letting waiters go frees it whatever the queue holds.
TEST(OutputQueue, AProducerWaitsForRoomInBatches) {
    kavlo::test::TempRoot root;
    CoInitialize(nullptr);
    auto* sink = new GatedSink;
    sink->AddRef();
    HRESULT hr = S_OK;
    IMemAllocator* alloc = nullptr;
    (new CMemAllocator("queue test", nullptr, &hr))->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&alloc));
    ALLOCATOR_PROPERTIES want{8, 16, 1, 0}, got{};
    alloc->SetProperties(&want, &got);
    alloc->Commit();
    {
        COutputQueue queue(sink->GetPin(0), &hr);
        ASSERT_TRUE(queue.IsQueued());
        for (int i = 0; i < 7; ++i) {
            IMediaSample* s = nullptr;
            ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
            ASSERT_EQ(queue.Receive(s), S_OK);
        }
        // At most one sample is in the sink, so six or seven wait in the queue until the gate opens.
        std::atomic<bool> returned{false};
        std::thread producer([&] {
            queue.WaitForRoom(6, 2);
            returned = true;
        });
        queue.WaitForRoom(8, 2);  // not full: no wait
        EXPECT_FALSE(returned);
        sink->Open(100);
        producer.join();
        // The first samples all through (and their buffers back) before the gate closes: the
        // second batch needs seven of the allocator's eight buffers.
        while (!queue.IsIdle())
            std::this_thread::yield();

        sink->Close();  // what comes next waits again
        for (int i = 0; i < 7; ++i) {
            IMediaSample* s = nullptr;
            ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
            ASSERT_EQ(queue.Receive(s), S_OK);
        }
        std::thread stopped([&] { queue.WaitForRoom(6, 2); });
        queue.ReleaseWaiters();
        stopped.join();
        queue.WaitForRoom(6, 2);  // released for good: a stopping producer never waits again
        sink->Open(100);
    }
    alloc->Release();
    sink->Release();
    CoUninitialize();
}

// A stream of three frames that counts its worker's starts and ends; a start can be refused.
class CountedStream final : public CSourceStream {
public:
    CountedStream(HRESULT* phr, CSource* source) : CSourceStream("counted stream", phr, source, u"Out") {}
    HRESULT GetMediaType(CMediaType* mt) override {
        *mt = VideoType(24);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{2, long(VideoType(24).GetSampleSize()), 1, 0}, got{};
        return alloc->SetProperties(&want, &got);
    }
    HRESULT OnThreadCreate() override {
        m_next = 0;
        ++created;
        return refuse ? E_FAIL : S_OK;
    }
    HRESULT OnThreadDestroy() override {
        ++destroyed;
        return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* s) override {
        if (m_next == 3)
            return S_FALSE;
        REFERENCE_TIME t0 = m_next * kFrame, t1 = t0 + kFrame;
        s->SetTime(&t0, &t1);
        ++m_next;
        return S_OK;
    }
    std::atomic<int> created{0}, destroyed{0};
    std::atomic<bool> refuse{false};

private:
    int m_next = 0;
};

class CountedSource final : public CSource {
public:
    CountedSource() : CSource("counted source", nullptr, GUID_NULL) {
        HRESULT hr = S_OK;
        stream = new CountedStream(&hr, this);
    }
    CountedStream* stream;
};

// Counts the frames and the ends of stream that reach it; takes RGB24 only.
class CountingSink final : public CBaseFilter {
public:
    CountingSink() : CBaseFilter("counting sink", nullptr, &m_lock, GUID_NULL), m_pin(this) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    // Waits (bounded only against a hang) until `ends` ends of stream came.
    bool WaitEnds(int ends) {
        std::unique_lock g(m_countLock);
        return m_counted.wait_for(g, std::chrono::seconds(20), [&] { return m_ends >= ends; });
    }
    int Frames() {
        std::lock_guard g(m_countLock);
        return m_frames;
    }

private:
    struct Pin final : public CBaseInputPin {
        explicit Pin(CountingSink* f) : CBaseInputPin("counting pin", f, &f->m_lock, nullptr, u"In"), sink(f) {}
        HRESULT CheckMediaType(const CMediaType* mt) override {
            return *mt->Subtype() == MEDIASUBTYPE_RGB24 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        }
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            std::lock_guard g(sink->m_countLock);
            sink->m_frames += hr == S_OK;
            return hr;
        }
        STDMETHODIMP EndOfStream() override {
            std::lock_guard g(sink->m_countLock);
            ++sink->m_ends;
            sink->m_counted.notify_all();
            return S_OK;
        }
        CountingSink* sink;
    };
    CCritSec m_lock;
    Pin m_pin;
    std::mutex m_countLock;
    std::condition_variable m_counted;
    int m_frames = 0, m_ends = 0;
};

class SourceWorker : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        source = Add(new CountedSource, u"Source");
        sink = Add(new CountingSink, u"Sink");
        ASSERT_EQ(graph->ConnectDirect(source->stream, sink->GetPin(0), nullptr), S_OK);
    }
    CountedSource* source = nullptr;
    CountingSink* sink = nullptr;
};

// Every run has a worker of its own from the start to the stop, begun and ended once; between
// runs there is none. The stream goes at the end with the graph.
TEST_F(SourceWorker, EachRunStartsAndEndsTheWorkerOnce) {
    CountedStream* stream = source->stream;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(control->Run(), S_OK);
        EXPECT_TRUE(stream->ThreadExists());
        ASSERT_TRUE(sink->WaitEnds(run));
        EXPECT_EQ(control->Stop(), S_OK);
        EXPECT_FALSE(stream->ThreadExists());
        EXPECT_EQ(stream->created, run);
        EXPECT_EQ(stream->destroyed, run);
        EXPECT_EQ(sink->Frames(), 3 * run);
    }
}

// A worker that refuses its start (OnThreadCreate fails) fails the pause and leaves no worker
// behind: the stop after it has nothing to wait for, and the next start runs.
TEST_F(SourceWorker, AStartTheWorkerRefusesLeavesNoWorkerBehind) {
    CountedStream* stream = source->stream;
    stream->refuse = true;
    EXPECT_TRUE(FAILED(control->Pause()));
    EXPECT_FALSE(stream->ThreadExists());
    EXPECT_EQ(stream->destroyed, 1);
    EXPECT_EQ(control->Stop(), S_OK);
    stream->refuse = false;
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(sink->WaitEnds(1));
    EXPECT_EQ(sink->Frames(), 3);
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(stream->created, 2);
    EXPECT_EQ(stream->destroyed, 2);
}

// An input pin reads each sample's times, flags and length as it comes; a sample that brings a
// type brings the pin's new type when the pin takes it, and fails when the pin refuses it.
TEST_F(Allocator, AnInputPinReadsEachSampleAndItsNewType) {
    ALLOCATOR_PROPERTIES want{1, 1000, 1, 0}, got{};
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    auto* sink = new CountingSink;
    sink->AddRef();
    ASSERT_EQ(sink->Pause(), S_OK);
    auto* pin = static_cast<CBaseInputPin*>(sink->GetPin(0));
    IMediaSample* s = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    REFERENCE_TIME t0 = 10, t1 = 20;
    s->SetTime(&t0, &t1);
    s->SetSyncPoint(TRUE);
    s->SetActualDataLength(300);
    EXPECT_EQ(pin->Receive(s), S_OK);
    const AM_SAMPLE2_PROPERTIES* props = pin->SampleProps();
    EXPECT_EQ(props->tStart, 10);
    EXPECT_EQ(props->tStop, 20);
    EXPECT_EQ(props->lActual, 300);
    EXPECT_EQ(props->cbBuffer, 1000);
    EXPECT_EQ(props->dwSampleFlags, DWORD(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_SPLICEPOINT));
    EXPECT_EQ(props->pMediaType, nullptr);

    CMediaType rgb24 = VideoType(24), rgb32 = VideoType(32);
    s->SetMediaType(&rgb24);
    EXPECT_EQ(pin->Receive(s), S_OK);
    EXPECT_TRUE(pin->CurrentMediaType() == rgb24);
    s->SetMediaType(&rgb32);
    EXPECT_EQ(pin->Receive(s), VFW_E_INVALIDMEDIATYPE);
    EXPECT_TRUE(pin->CurrentMediaType() == rgb24);
    EXPECT_EQ(sink->Frames(), 2);

    s->Release();
    sink->Stop();
    sink->Release();
}

TEST(ReferenceClock, AdvisesFireAsTheClockPassesThem) {
    kavlo::test::HeldClock held;
    CoInitialize(nullptr);
    IReferenceClock* clock = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                               reinterpret_cast<void**>(&clock)), S_OK);
    REFERENCE_TIME now = 0;
    clock->GetTime(&now);
    HANDLE once = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE cancelled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE ticks = CreateSemaphoreA(nullptr, 0, 100, nullptr);
    DWORD_PTR c1 = 0, c2 = 0, c3 = 0;
    ASSERT_EQ(clock->AdviseTime(now, 500000, reinterpret_cast<HEVENT>(once), &c1), S_OK);
    ASSERT_EQ(clock->AdviseTime(now, 500000, reinterpret_cast<HEVENT>(cancelled), &c2), S_OK);
    ASSERT_EQ(clock->AdvisePeriodic(now + 100000, 100000, reinterpret_cast<HSEMAPHORE>(ticks), &c3), S_OK);
    EXPECT_EQ(clock->AdviseTime(-now, -1, reinterpret_cast<HEVENT>(once), &c1), E_INVALIDARG);
    EXPECT_EQ(clock->Unadvise(c2), S_OK);
    EXPECT_EQ(clock->Unadvise(c2), S_FALSE);

    // Nothing before its time: the clock is held.
    EXPECT_EQ(WaitForSingleObject(once, 0), DWORD(WAIT_TIMEOUT));
    plat::Clock::Advance(60);  // past 50 ms: the one-shot fires, the periodic one has ticked
    ASSERT_EQ(WaitForSingleObject(once, 20000), DWORD(WAIT_OBJECT_0));
    int count = 0;
    while (WaitForSingleObject(ticks, count < 1 ? 20000 : 0) == WAIT_OBJECT_0)
        ++count;
    EXPECT_GE(count, 1);
    EXPECT_EQ(WaitForSingleObject(cancelled, 0), DWORD(WAIT_TIMEOUT));
    clock->Unadvise(c3);
    REFERENCE_TIME later = 0;
    clock->GetTime(&later);
    EXPECT_GE(later - now, 600000);
    CloseHandle(once);
    CloseHandle(cancelled);
    CloseHandle(ticks);
    clock->Release();
    CoUninitialize();
}

TEST(DeviceEnumerator, CategoriesMonikersNamesAndBinding) {
    CoInitialize(nullptr);
    plat::com::AddClass(CLSID_TestDecoder, &TestDecoder::Create);
    plat::dshow::RegisterDevice({CLSID_LegacyAmFilterCategory, u"Test Codec", CLSID_TestDecoder});
    plat::dshow::RegisterDevice({CLSID_LegacyAmFilterCategory, u"Second Codec", CLSID_TestDecoder});
    // A category the system lists nothing in, so the order is the test's own.
    ICreateDevEnum* devices = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devices)), S_OK);
    IEnumMoniker* none = nullptr;
    EXPECT_EQ(devices->CreateClassEnumerator(CLSID_AudioRendererCategory, &none, 0), S_FALSE);
    EXPECT_EQ(none, nullptr);

    IEnumMoniker* list = nullptr;
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &list, 0), S_OK);
    std::vector<std::u16string> names;
    IMoniker* m = nullptr;
    ULONG got = 0;
    list->Reset();
    while (list->Next(1, &m, &got) == S_OK) {
        IPropertyBag* bag = nullptr;
        ASSERT_EQ(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(bag->Read(u"FriendlyName", &v, nullptr), S_OK);
        ASSERT_EQ(v.vt, VT_BSTR);
        names.emplace_back(v.bstrVal);
        VariantClear(&v);
        bag->Release();
        IBaseFilter* filter = nullptr;
        ASSERT_EQ(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
        CLSID clsid{};
        filter->GetClassID(&clsid);
        EXPECT_EQ(clsid, CLSID_TestDecoder);
        filter->Release();
        LPOLESTR display = nullptr;
        ASSERT_EQ(m->GetDisplayName(nullptr, nullptr, &display), S_OK);
        EXPECT_EQ(std::u16string(display).rfind(u"@device:sw:", 0), 0u);
        CoTaskMemFree(display);
        m->Release();
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Test Codec", u"Second Codec"}));
    list->Release();
    devices->Release();
    plat::dshow::UnregisterDevice(CLSID_LegacyAmFilterCategory, u"Test Codec");
    plat::dshow::UnregisterDevice(CLSID_LegacyAmFilterCategory, u"Second Codec");
    plat::com::RemoveClass(CLSID_TestDecoder);
    CoUninitialize();
}

}  // namespace
}  // namespace graphtest
