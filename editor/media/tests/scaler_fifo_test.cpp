/*
 * Runs the scaler and the FIFO in small graphs between a hand-pushed source and a sink that
 * records, and checks pixels, refusals, threads and stream events. Each graph is connected, paused
 * so that buffers can be had, fed on the test's thread and stopped. Without a queue a pushed frame
 * has reached the sink when the push returns, so results are read at once; with the FIFO's queue
 * thread in between, the test first waits for the end of stream. A few tests call a filter
 * directly, with no graph around it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "media/FifoFilter.h"
#include "media/ScalerFilter.h"
#include "media/TrackWrappers.h"
#include "media_kit.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

// Rows of 24-bit pixels are padded to a multiple of 4 bytes: width 3 needs 9 bytes and gets 12,
// width 2 needs 6 and gets 8.
int Stride(int width) { return (width * 3 + 3) & ~3; }

// A picture whose pixel (x, y) holds x, y and a fixed 77.
std::vector<BYTE> Picture(int width, int height) {
    std::vector<BYTE> bits(size_t(Stride(width) * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            BYTE* p = &bits[size_t(y * Stride(width) + x * 3)];
            // The pixel carries its own coordinates, so an output pixel tells which input pixel it
            // came from. Sizes must stay within 256 for the bytes to be unambiguous.
            p[0] = BYTE(x), p[1] = BYTE(y), p[2] = 77;
        }
    return bits;
}

// Sends a whole picture lasting 1000 units, so a start of 5000 stops at 6000. Unlike the source's
// own Push it marks the sample as a sync point. The picture must fit the source's buffer, at least
// 4096 bytes here.
HRESULT PushFrame(PushFilter* push, const std::vector<BYTE>& bits, REFERENCE_TIME start) {
    IMediaSample* sample = nullptr;
    HRESULT hr = push->Out()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    std::memcpy(p, bits.data(), bits.size());
    sample->SetActualDataLength(long(bits.size()));
    REFERENCE_TIME stop = start + 1000;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    hr = push->Out()->Deliver(sample);
    sample->Release();
    return hr;
}

class Scaling : public MediaTest {
protected:
    void TearDown() override {
        // Stops the graph also when a failed ASSERT left the test early, so that the base class
        // does not take apart a graph that is still paused.
        control->Stop();
        MediaTest::TearDown();
    }
};

TEST_F(Scaling, FramesTakeTheNearestInputPixelOfTheSizeDownstreamAsks) {
    // In the third case the picture is doubled: output pixel (5, 3) must hold input pixel (2, 1),
    // as 5 / 2 and 3 / 2 round down.
    struct Case {
        int inWidth, inHeight, outWidth, outHeight;
        // Input column and row of output pixel (x, y).
        int (*column)(int), (*row)(int);
    } cases[] = {
        {4, 2, 4, 2, [](int x) { return x; }, [](int y) { return y; }},      // an exact copy
        {4, 2, 2, 2, [](int x) { return 2 * x; }, [](int y) { return y; }},  // every second column from 0
        {3, 2, 6, 4, [](int x) { return x / 2; }, [](int y) { return y / 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outWidth);
        auto* push = Add(new PushFilter(graphtest::VideoType(24, c.inWidth, c.inHeight)), u"push");
        EScaler scaler;
        EGraphBuilder builder(graph);
        ASSERT_EQ(scaler.Create(builder), 1);
        auto* sink = Add(new SinkFilter(), u"sink");
        ASSERT_EQ(graph->ConnectDirect(push->Out(), scaler.GetInputPin(0).Get(), nullptr), S_OK);
        // The sink takes any type, so the output size is settled by the type passed to
        // ConnectDirect.
        CMediaType wanted = graphtest::VideoType(24, c.outWidth, c.outHeight);
        ASSERT_EQ(graph->ConnectDirect(scaler.GetOutputPin(0).Get(), sink->InPin(), &wanted), S_OK);
        // Pausing commits the allocators; before that PushFrame would get no buffer.
        ASSERT_EQ(control->Pause(), S_OK);
        ASSERT_EQ(PushFrame(push, Picture(c.inWidth, c.inHeight), 5000), S_OK);
        auto got = sink->Samples();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].start, 5000);
        EXPECT_EQ(got[0].stop, 6000);
        // Padding counts too: a 2 by 2 output is 2 rows of 8 bytes, 16 in all.
        ASSERT_EQ(got[0].data.size(), size_t(Stride(c.outWidth) * c.outHeight));
        for (int y = 0; y < c.outHeight; y++)
            for (int x = 0; x < c.outWidth; x++) {
                const BYTE* p = &got[0].data[size_t(y * Stride(c.outWidth) + x * 3)];
                EXPECT_EQ(p[0], c.column(x));
                EXPECT_EQ(p[1], c.row(y));
                EXPECT_EQ(p[2], 77);
            }
        // A frame shorter than its picture is refused, not read past its end.
        EXPECT_EQ(push->Out()->Push(6000, 7000, 1, 5), E_FAIL);
        EXPECT_EQ(sink->Samples().size(), 1u);
        control->Stop();
        graph->RemoveFilter(push);
        graph->RemoveFilter(sink);
        // The wrapper lets go of its filter here, since the next case creates a new one with the
        // same object.
        scaler.Release();
    }
}

TEST_F(Scaling, OnlyPlainRgb24IsTakenAndAnUnconnectedOutputHasNoBuffers) {
    HRESULT hr = S_OK;
    auto* scaler = new ScalerFilter(nullptr, &hr);
    // A filter starts with no references, so this one is what the Release at the end drops to
    // destroy it.
    scaler->AddRef();
    CMediaType rgb = graphtest::VideoType(24, 4, 2), rgb32 = graphtest::VideoType(32, 4, 2),
               packed = graphtest::VideoType(24, 4, 2, MAKEFOURCC('Y', 'U', 'Y', '2'));
    EXPECT_EQ(scaler->CheckInputType(&rgb), S_OK);
    EXPECT_EQ(scaler->CheckInputType(&rgb32), E_FAIL);
    EXPECT_EQ(scaler->CheckInputType(&packed), E_FAIL);
    EXPECT_EQ(scaler->CheckTransform(&rgb, &rgb32), E_FAIL);
    // Called for its effect, not its result: a transform filter makes its pins when first asked
    // for one, and the check below is about an output pin that exists but is not connected.
    scaler->GetPin(1);
    ALLOCATOR_PROPERTIES properties{};
    EXPECT_EQ(scaler->DecideBufferSize(nullptr, &properties), E_UNEXPECTED);
    scaler->Release();
}

// A sample that cannot say whether it is a sync point.
class UnsureSample final : public CMediaSample {
public:
    UnsureSample(BYTE* buffer, LONG length) : CMediaSample(nullptr, buffer, length) {}
    // Neither S_OK for yes nor S_FALSE for no, so code that tests for just one of them would take
    // the failure for an answer.
    STDMETHODIMP IsSyncPoint() override { return E_FAIL; }
};

TEST_F(Scaling, AnUnansweredSyncPointQueryWritesNoPixel) {
    HRESULT hr = S_OK;
    auto* scaler = new ScalerFilter(nullptr, &hr);
    scaler->AddRef();
    // Input and output differ in their first byte, so a pixel copied before the query failed would
    // show in out[0].
    BYTE in[32] = {1}, out[32] = {};
    UnsureSample input(in, sizeof in);
    CMediaSample output(nullptr, out, sizeof out);
    EXPECT_EQ(scaler->Transform(&input, &output), E_UNEXPECTED);
    EXPECT_EQ(out[0], 0);
    scaler->Release();
}

// A sink that notes on which thread each sample arrives and whether its Receive may block.
DEFINE_GUID(CLSID_ThreadSink, 0x7d1c0151, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x51);
class ThreadSink final : public CBaseFilter {
    class In final : public CBaseInputPin {
    public:
        In(ThreadSink* f, HRESULT* hr) : CBaseInputPin("sink", f, &f->m_lock, hr, u"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        // The FIFO's choice between a thread of its own and direct delivery follows from this
        // answer.
        STDMETHODIMP ReceiveCanBlock() override { return m_sink->canBlock ? S_OK : S_FALSE; }
        STDMETHODIMP Receive(IMediaSample* s) override {
            BYTE* p = nullptr;
            s->GetPointer(&p);
            std::lock_guard<std::mutex> g(m_sink->lock);
            m_sink->marks.push_back(p[0]);
            m_sink->threads.push_back(std::this_thread::get_id());
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override {
            std::lock_guard<std::mutex> g(m_sink->lock);
            m_sink->ends++;
            return S_OK;
        }
        STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
            std::lock_guard<std::mutex> g(m_sink->lock);
            m_sink->segments++;
            return S_OK;
        }
        ThreadSink* m_sink;
    };

public:
    explicit ThreadSink(bool block) : CBaseFilter("sink", nullptr, &m_lock, CLSID_ThreadSink), canBlock(block) {
        HRESULT hr = S_OK;
        m_pin = new In(this, &hr);
    }
    ~ThreadSink() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    IPin* InPin() { return m_pin; }
    int Ends() {
        std::lock_guard<std::mutex> g(lock);
        return ends;
    }

    CCritSec m_lock;
    In* m_pin;
    bool canBlock;
    std::mutex lock;
    std::vector<BYTE> marks;
    std::vector<std::thread::id> threads;
    int ends = 0, segments = 0;
};

class Queueing : public MediaTest {
protected:
    void TearDown() override {
        control->Stop();
        MediaTest::TearDown();
    }
};

TEST_F(Queueing, ScaledFramesTakeTheQueueThreadOnlyWhenDownstreamMayBlock) {
    for (bool block : {false, true}) {
        SCOPED_TRACE(block);
        auto* push = Add(new PushFilter(graphtest::VideoType(24, 4, 2)), u"push");
        // Frames halved by a scaler on the way, through the FIFO.
        EFifo fifo;
        EScaler scaler;
        EGraphBuilder builder(graph);
        ASSERT_EQ(fifo.Create(builder), 1);
        ASSERT_EQ(scaler.Create(builder), 1);
        auto* sink = Add(new ThreadSink(block), u"sink");
        ASSERT_EQ(graph->ConnectDirect(push->Out(), scaler.GetInputPin(0).Get(), nullptr), S_OK);
        CMediaType half = graphtest::VideoType(24, 2, 2);
        ASSERT_EQ(graph->ConnectDirect(scaler.GetOutputPin(0).Get(), fifo.GetInputPin(0).Get(), &half), S_OK);
        ASSERT_EQ(graph->ConnectDirect(fifo.GetOutputPin(0).Get(), sink->InPin(), nullptr), S_OK);
        // Two casts lead from the interface to the concrete filter, which holds because Create has
        // just made a FifoFilter.
        auto* filter = static_cast<FifoFilter*>(static_cast<CBaseFilter*>(fifo.Get()));
        EXPECT_EQ(filter->Output()->Queue(), nullptr);  // stopped: no queue
        ASSERT_EQ(control->Pause(), S_OK);
        ASSERT_NE(filter->Output()->Queue(), nullptr);
        EXPECT_EQ(filter->Output()->Queue()->IsQueued(), block);
        // A 4 by 2 frame is 2 rows of 12 bytes, hence 24; a shorter one would be refused by the
        // scaler. Each frame is one solid value, so halving keeps its mark.
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(push->Out()->Push(i * 1000, i * 1000 + 1000, BYTE(i), 24), S_OK);
        push->Out()->DeliverNewSegment(0, 10, 1.0);
        EXPECT_EQ(push->Out()->DeliverEndOfStream(), S_OK);
        // The end of stream comes last through the queue. Once it has arrived no more samples or
        // segments follow, so the sink's lists can be read below without its lock.
        while (sink->Ends() == 0)
            Sleep(1);
        EXPECT_EQ(sink->marks, (std::vector<BYTE>{0, 1, 2}));
        EXPECT_EQ(sink->segments, 1);
        // Direct delivery runs on the pushing thread, which is the test's; queued delivery must
        // run on another.
        for (std::thread::id id : sink->threads)
            EXPECT_EQ(id == std::this_thread::get_id(), !block);
        control->Stop();
        EXPECT_EQ(filter->Output()->Queue(), nullptr);
        // Stopped, a new segment is dropped.
        EXPECT_EQ(filter->Output()->DeliverNewSegment(0, 10, 1.0), S_OK);
        EXPECT_EQ(sink->segments, 1);
        graph->RemoveFilter(push);
        graph->RemoveFilter(sink);
        fifo.Release();
        scaler.Release();
    }
}

TEST_F(Queueing, AnUnconnectedOutputEndsWithNotConnected) {
    HRESULT hr = S_OK;
    auto* fifo = new FifoFilter(nullptr, &hr);
    fifo->AddRef();
    EXPECT_EQ(fifo->Output()->Active(), S_OK);
    EXPECT_EQ(fifo->Output()->Queue(), nullptr);
    EXPECT_EQ(fifo->Output()->DeliverEndOfStream(), VFW_E_NOT_CONNECTED);
    // rfind with position 0 matches at the start alone, so this checks the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(fifo->GetName().rfind("Fifo", 0), 0u);
    EXPECT_EQ(fifo->Output()->Label(), fifo->GetName() + "O");
    fifo->Release();
}

}  // namespace
