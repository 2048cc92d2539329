// The capture graph builder: an output file through the multiplexer and writer, streams from a
// capture pin through an intermediate filter, and the capture interfaces found along the stream.
#include <set>

#include "GraphFixture.h"
#include "devices/SoundCard.h"
#include "kavlo/WaveFixture.h"
#include "vfw.h"

namespace graphtest {
namespace {

// The kit's header has this name in the enclosing namespace with another value; unqualified uses
// in this block find this one.
DEFINE_GUID(CLSID_TestCapture, 0x6B1D0A01, 0x55C2, 0x4E3A, 0x9A, 0x11, 0x2F, 0x7C, 0x10, 0x33, 0x44, 0x01);
DEFINE_GUID(CLSID_TestCompressor, 0x6B1D0A02, 0x55C2, 0x4E3A, 0x9A, 0x11, 0x2F, 0x7C, 0x10, 0x33, 0x44, 0x02);

// A capture pin: `count` frame slots of the type's frame time, each frame numbered by its slot in
// its last four bytes; slots in `drop` are lost as a device loses them (counted, not delivered).
// Stream control holds back the slots before the start and ends the stream at the stop.
class CaptureStream final : public CSourceStream,
                            public CPinCategory,
                            public IAMStreamConfig,
                            public IAMDroppedFrames,
                            public CBaseStreamControl {
public:
    // Slots are counted from 0, and entries of drop at or beyond count have no effect. The type
    // starts as the kit's 32 by 24 RGB24 and can be replaced through SetFormat until the pin
    // connects.
    CaptureStream(HRESULT* phr, CSource* source, int count, std::set<int> drop)
        : CSourceStream("Test capture stream", phr, source, u"Capture"), CPinCategory(PIN_CATEGORY_CAPTURE),
          m_type(VideoType(24)), m_count(count),
          m_drop(std::move(drop)) {}

    // The pin's bases each bring in IUnknown, so these overrides send them all to the source
    // stream's single identity and count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::Release(); }
    // The property set lets a graph builder read the pin's category; without it a search by
    // category would not find this pin. The other three are the interfaces an application asks for
    // on a capture pin.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (riid == IID_IAMDroppedFrames)
            return GetInterface(static_cast<IAMDroppedFrames*>(this), ppv);
        if (riid == IID_IAMStreamControl)
            return GetInterface(static_cast<IAMStreamControl*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT GetMediaType(CMediaType* pmt) override {
        *pmt = m_type;
        return S_OK;
    }
    // Compares with the current m_type, so a format given through SetFormat is the only one the
    // next connection can use.
    HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt == m_type ? S_OK : E_FAIL; }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        ALLOCATOR_PROPERTIES want = *req, actual{};
        want.cBuffers = std::max(want.cBuffers, 2L);
        want.cbBuffer = std::max<long>(want.cbBuffer, long(m_type.GetSampleSize()));
        want.cbAlign = std::max(want.cbAlign, 1L);
        return alloc->SetProperties(&want, &actual);
    }
    // Picks the next slot that is neither lost nor held back, then fills the sample for it. With
    // 12 slots and drop {3, 4, 9} it delivers 0, 1, 2, 5, 6, 7, 8, 10 and 11, then returns S_FALSE
    // to end the stream.
    HRESULT FillBuffer(IMediaSample* sample) override {
        // Read from the type on each call because SetFormat can change the frame time after
        // construction.
        const REFERENCE_TIME frame = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format())->AvgTimePerFrame;
        for (;;) {
            // Lost slots are passed first, ahead of the stream control check, so they count as
            // dropped even when they lie before the start. The bound is tested before the set, and
            // again below because the last slots may be lost.
            while (m_slot < m_count && m_drop.count(m_slot)) {
                ++m_slot;
                ++m_dropped;
            }
            if (m_slot >= m_count)
                return S_FALSE;
            // Stream control judges a slot by its nominal time. With a start of 1200000 and frames
            // of 400000, slots 0 to 2 are discarded and slot 3 is the first to flow.
            const StreamState state = CheckStreamState(m_slot * frame);
            if (state == STREAM_ENDED)
                return S_FALSE;
            if (state == STREAM_FLOWING)
                break;
            // A slot held back by stream control uses up its number but enters neither counter.
            // The loop then looks at the next one, so no sample leaves before the start.
            ++m_slot;
        }
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        const long bytes = long(m_type.GetSampleSize());
        FillFrame(p, bytes, m_slot);
        const uint32_t number = uint32_t(m_slot);
        // The number replaces the pattern's last four bytes, so a reader can tell which slot a
        // stored frame came from. It must follow FillFrame, which writes the whole buffer.
        std::memcpy(p + bytes - 4, &number, 4);
        sample->SetActualDataLength(bytes);
        // The stamp comes from the slot, not from the number delivered, so a lost slot leaves a
        // gap in time. With frames of 500000, slot 5 is stamped 2500000 although only three frames
        // went before it.
        REFERENCE_TIME t0 = m_slot * frame, t1 = t0 + frame;
        sample->SetTime(&t0, &t1);
        sample->SetSyncPoint(TRUE);
        ++m_slot;
        ++m_delivered;
        return S_OK;
    }

    // IAMStreamConfig: any RGB24 size and frame time, before the pin connects.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt)
            return E_POINTER;
        // The type is fixed once agreed with the other pin, so changes are refused from then on.
        if (IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        // The block's length is checked before it is read as a VIDEOINFOHEADER below.
        if (pmt->formattype != FORMAT_VideoInfo || pmt->cbFormat < sizeof(VIDEOINFOHEADER))
            return VFW_E_INVALIDMEDIATYPE;
        const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
        // Only width, height and frame time are taken over. The rest is rebuilt, so the type is
        // RGB24 with matching sizes whatever depth or image size the caller filled in.
        CMediaType mt = VideoType(24, v->bmiHeader.biWidth, v->bmiHeader.biHeight);
        reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->AvgTimePerFrame = v->AvgTimePerFrame;
        m_type = mt;
        return S_OK;
    }
    // The caller gets an allocated copy and frees it with DeleteMediaType; editing it changes
    // nothing here until it goes back through SetFormat.
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt)
            return E_POINTER;
        *ppmt = CreateMediaType(&m_type);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP GetNumDropped(long* n) override {
        *n = m_dropped;
        return S_OK;
    }
    STDMETHODIMP GetNumNotDropped(long* n) override {
        *n = m_delivered;
        return S_OK;
    }
    STDMETHODIMP GetDroppedInfo(long, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAverageFrameSize(long*) override { return E_NOTIMPL; }

private:
    CMediaType m_type;
    const int m_count;
    const std::set<int> m_drop;
    // Touched by FillBuffer alone and not reset at a stop, so a second run of the same filter goes
    // on from the slot the first one reached.
    int m_slot = 0;
    // Atomic because the test reads the counts from its own thread while the worker updates them.
    std::atomic<long> m_dropped{0}, m_delivered{0};
};

class TestCapture final : public CSource {
public:
    TestCapture(int count, std::set<int> drop) : CSource("Test capture", nullptr, CLSID_TestCapture) {
        HRESULT hr = S_OK;
        // As with the kit's sources, the pin adds itself to the filter, which owns it; m_stream is
        // only a shortcut.
        m_stream = new CaptureStream(&hr, this, count, std::move(drop));
    }
    IPin* Out() const { return m_stream; }

private:
    CaptureStream* m_stream;
};

// Passes frames through and keeps the quality it is given.
class TestCompressor final : public CTransInPlaceFilter, public IAMVideoCompression {
public:
    DECLARE_IUNKNOWN
    TestCompressor() : CTransInPlaceFilter("Test compressor", nullptr, CLSID_TestCompressor, nullptr) {}
    // Exposes the compression interface on the filter itself, where a search that starts at the
    // capture pin and moves downstream can reach it.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMVideoCompression)
            return GetInterface(static_cast<IAMVideoCompression*>(this), ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckInputType(const CMediaType* mt) override { return *mt->Type() == MEDIATYPE_Video ? S_OK : S_FALSE; }
    // The data stays as it is, so the file behind this filter shows exactly what the capture pin
    // sent; the count tells how many frames came through.
    HRESULT Transform(IMediaSample*) override {
        ++passed;
        return S_OK;
    }
    STDMETHODIMP put_Quality(double q) override {
        // Values above 1 are refused and leave the old setting in place; negative ones are
        // accepted.
        if (q > 1)
            return E_INVALIDARG;
        quality = q;
        return S_OK;
    }
    STDMETHODIMP get_Quality(double* q) override {
        *q = quality;
        return S_OK;
    }
    // Starts outside the range from 0 to 1, so a test can tell a value that was set from one that
    // never was.
    double quality = -1;
    std::atomic<int> passed{0};
};

class CaptureBuilder : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // The builder starts without a graph. Each test either gives it the fixture's or lets it
        // make its own, and some tests check the refusals that come from that order.
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                   reinterpret_cast<void**>(&builder)),
                  S_OK);
    }
    void TearDown() override {
        // Released before the base class tears down, since that ends with CoUninitialize. The
        // pointer is null if SetUp failed early.
        if (builder)
            builder->Release();
        GraphTest::TearDown();
    }
    // Spares each caller the cast to void**. On success the caller owns the returned reference.
    template <class T>
    HRESULT Find(const GUID* category, IBaseFilter* f, REFIID iid, T** out) {
        return builder->FindInterface(category, f, iid, reinterpret_cast<void**>(out));
    }
    ICaptureGraphBuilder* builder = nullptr;
};

TEST_F(CaptureBuilder, CapturesThroughACompressorIntoAnAviWithTheGivenFormatAndDroppedFramesShowing) {
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
    // A builder's graph can be set once; the second call is refused even though it names the same
    // graph.
    EXPECT_EQ(builder->SetFiltergraph(graph), E_UNEXPECTED);
    IBaseFilter* mux = nullptr;
    IFileSinkFilter* sink = nullptr;
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\cap.avi", &mux, &sink), S_OK);
    ASSERT_NE(mux, nullptr);
    ASSERT_NE(sink, nullptr);
    LPOLESTR name = nullptr;
    ASSERT_EQ(sink->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"C:\\cap.avi");
    CoTaskMemFree(name);
    sink->Release();

    // Nine of the 12 slots are delivered. The losses cover both a run of neighbours and a single
    // frame, and neither end of the stream is lost.
    auto* capture = Add(new TestCapture(12, {3, 4, 9}), u"Capture");
    auto* compressor = Add(new TestCompressor, u"");

    // The format is set through the pin before the stream is built.
    IAMStreamConfig* config = nullptr;
    ASSERT_EQ(Find(&PIN_CATEGORY_CAPTURE, capture, IID_IAMStreamConfig, &config), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(config->GetFormat(&mt), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    vih->bmiHeader.biWidth = 40;
    vih->bmiHeader.biHeight = 30;
    // 500000 units of 100 ns are 50 ms, which the file must later show as 20 frames a second.
    vih->AvgTimePerFrame = 500000;
    // This has to precede RenderStream, since the pin refuses a new format once it is connected.
    ASSERT_EQ(config->SetFormat(mt), S_OK);
    // SetFormat built its own type from the values, so the edited copy can go.
    DeleteMediaType(mt);

    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, static_cast<IBaseFilter*>(capture), compressor, mux), S_OK);
    config->Release();

    IAMVideoCompression* compression = nullptr;
    ASSERT_EQ(Find(nullptr, compressor, IID_IAMVideoCompression, &compression), S_OK);
    ASSERT_EQ(compression->put_Quality(0.75), S_OK);
    compression->Release();
    // Reads the test filter's own field, which proves that the call reached this object and not
    // another one in the graph.
    EXPECT_EQ(compressor->quality, 0.75);
    // Downstream of the capture pin the compressor's interface is found as well.
    ASSERT_EQ(Find(&PIN_CATEGORY_CAPTURE, capture, IID_IAMVideoCompression, &compression), S_OK);
    compression->Release();
    IAMDroppedFrames* dropped = nullptr;
    ASSERT_EQ(Find(&PIN_CATEGORY_CAPTURE, capture, IID_IAMDroppedFrames, &dropped), S_OK);

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    long lost = -1, kept = -1;
    // Read after the stop, when the worker can no longer change the counts: 3 lost and 12 - 3 = 9
    // delivered.
    ASSERT_EQ(dropped->GetNumDropped(&lost), S_OK);
    ASSERT_EQ(dropped->GetNumNotDropped(&kept), S_OK);
    dropped->Release();
    EXPECT_EQ(lost, 3);
    EXPECT_EQ(kept, 9);
    // The frames that left the pin all passed through the compressor, so the loss happened at the
    // source and not on the way.
    EXPECT_EQ(compressor->passed, 9);
    mux->Release();

    // Lost frames keep their places empty, so the rate holds and the numbering shows the gaps.
    const std::string path = root_.Linux("drive_c/cap.avi");
    auto v = kavlo::test::ProbeStream(path, "v:0");
    EXPECT_EQ(v["error"], "");
    EXPECT_EQ(v["width"], "40");
    EXPECT_EQ(v["height"], "30");
    EXPECT_EQ(v["r_frame_rate"], "20/1");
    // The length counts slots, not stored pictures: nine frames and three empty places.
    EXPECT_EQ(v["duration_ts"], "12");

    AVIFileInit();
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, "C:\\cap.avi", OF_READ, nullptr), 0);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), 0);
    ASSERT_EQ(AVIStreamLength(stream), 12);
    // A row is 40 * 3 = 120 bytes, a multiple of four, so the 3600 bytes hold one frame without
    // padding.
    std::vector<BYTE> buf(40 * 30 * 3);
    for (int i = 0; i < 12; ++i) {
        LONG bytes = 0;
        ASSERT_EQ(AVIStreamRead(stream, i, 1, buf.data(), LONG(buf.size()), &bytes, nullptr), 0);
        // An empty place still reads successfully but yields no bytes. Checking the same three
        // indices that were dropped shows that later frames didn't move up to fill the gaps.
        if (i == 3 || i == 4 || i == 9) {
            EXPECT_EQ(bytes, 0) << i;
            continue;
        }
        ASSERT_EQ(bytes, LONG(buf.size())) << i;
        uint32_t number = 0;
        // Picks up the slot number the capture pin wrote at the end of the frame. It must equal
        // the position in the file, so the frame lies in its own place.
        std::memcpy(&number, buf.data() + buf.size() - 4, 4);
        EXPECT_EQ(number, uint32_t(i));
    }
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
}

// Stream control through the builder: the capture pin holds back the frames before the start and
// ends its stream at the stop, so the file holds just those frames and the graph completes.
TEST_F(CaptureBuilder, ControlStreamStartsAndStopsTheCaptureStream) {
    struct Case {
        bool startNow;
        REFERENCE_TIME start, stop;  // in frames; MAXLONGLONG: never
        int first, end;              // the frames written
    };
    // The largest reference time serves as "no such moment"; it must never be multiplied by the
    // frame time, see below.
    const REFERENCE_TIME never = MAXLONGLONG;
    // Starting at once with a stop at 5 leaves slots 0 to 4; from 3 to 8 leaves 3 to 7. When the
    // stream never starts, the 20 slots are all discarded and the graph must still complete.
    const Case cases[] = {{true, 0, 5, 0, 5}, {false, 3, 8, 3, 8}, {false, never, never, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop);
        // Each case gets its own builder, which makes its own graph, so no stream control setting
        // carries over. The fixture's graph isn't used here.
        ICaptureGraphBuilder* b = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                   reinterpret_cast<void**>(&b)),
                  S_OK);
        IGraphBuilder* g = nullptr;
        ASSERT_EQ(b->GetFiltergraph(&g), S_OK);
        // Without a controllable pin nothing is set.
        EXPECT_EQ(b->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, nullptr, nullptr, 0, 0), E_NOINTERFACE);
        IBaseFilter* mux = nullptr;
        ASSERT_EQ(b->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\control.avi", &mux, nullptr), S_OK);
        // Not added through the fixture, since Add would put it in the fixture's graph. The
        // reference taken by hand here is released at the end of the case.
        auto* capture = new TestCapture(20, {});
        capture->AddRef();
        ASSERT_EQ(g->AddFilter(capture, u"Capture"), S_OK);
        ASSERT_EQ(b->RenderStream(&PIN_CATEGORY_CAPTURE, static_cast<IBaseFilter*>(capture), nullptr, mux), S_OK);
        // The pin belongs to the capture category, so asking for a preview pin finds nothing to
        // control.
        EXPECT_EQ(b->ControlStream(&PIN_CATEGORY_PREVIEW, capture, nullptr, nullptr, 0, 0), E_NOINTERFACE);
        // Only real frame numbers are scaled, 3 becoming 1200000. Multiplying the "never" value
        // would overflow.
        REFERENCE_TIME start = c.start == never ? never : c.start * kFrame;
        REFERENCE_TIME stop = c.stop == never ? never : c.stop * kFrame;
        // A null filter reaches every filter of the graph.
        ASSERT_EQ(b->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, c.startNow ? nullptr : &start, &stop, 1, 2), S_OK);
        // The settings are read back from the pin itself, which shows that the builder's call
        // arrived there together with both cookies.
        auto* control = Query<IAMStreamControl>(capture->Out(), IID_IAMStreamControl);
        AM_STREAM_INFO info{};
        ASSERT_EQ(control->GetInfo(&info), S_OK);
        EXPECT_EQ(info.dwStartCookie, 1u);
        EXPECT_EQ(info.dwStopCookie, 2u);
        // Before the graph runs, only a start at "never" is expected to report discarding; a start
        // three frames ahead is not. A stop counts as defined unless it is "never".
        EXPECT_EQ((info.dwFlags & AM_STREAM_INFO_DISCARDING) != 0, c.start == never);
        EXPECT_EQ((info.dwFlags & AM_STREAM_INFO_STOP_DEFINED) != 0, c.stop != never);
        control->Release();

        auto* mc = Query<IMediaControl>(g, IID_IMediaControl);
        auto* ev = Query<IMediaEventEx>(g, IID_IMediaEventEx);
        ASSERT_EQ(mc->Run(), S_OK);
        long code = 0;
        HRESULT hr;
        // The same wait as WaitComplete, written out because it must listen to this case's graph
        // and not to the fixture's.
        while ((hr = NextEvent(ev, &code)) == S_OK && code != EC_COMPLETE) {
        }
        EXPECT_EQ(hr, S_OK);
        // The graph is stopped and the references are released before the file is opened for
        // reading.
        mc->Stop();
        mc->Release();
        ev->Release();
        mux->Release();
        g->Release();
        b->Release();
        capture->Release();

        AVIFileInit();
        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, "C:\\control.avi", OF_READ, nullptr), 0);
        PAVISTREAM stream = nullptr;
        std::vector<int> written;
        // The file of the case that never starts may have no video stream to open. written then
        // stays empty, which is what that case expects.
        if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0) {
            std::vector<BYTE> buf(size_t(VideoType(24).GetSampleSize()));
            // The length includes empty places. With a start at 3, positions 0 to 2 yield no bytes
            // and are passed over, and frame 3 is found at position 3.
            for (LONG i = 0; i < AVIStreamLength(stream); ++i) {
                LONG bytes = 0;
                ASSERT_EQ(AVIStreamRead(stream, i, 1, buf.data(), LONG(buf.size()), &bytes, nullptr), 0);
                if (bytes) {
                    uint32_t number = 0;
                    std::memcpy(&number, buf.data() + bytes - 4, 4);
                    EXPECT_EQ(number, uint32_t(i));
                    written.push_back(int(number));
                }
            }
            AVIStreamRelease(stream);
        }
        AVIFileRelease(file);
        AVIFileExit();
        std::vector<int> expected;
        // The end is exclusive, so the case from 0 to 0 expects an empty list.
        for (int i = c.first; i < c.end; ++i)
            expected.push_back(i);
        EXPECT_EQ(written, expected);
    }
}

TEST_F(CaptureBuilder, RefusesWhatItCannotBuildAndLeavesTheGraphAsItWas) {
    IBaseFilter* mux = nullptr;
    // A plain source offers no property set on its pin, so it has no category to be found by. The
    // reference is held by hand because the source goes into the builder's graph, not the
    // fixture's.
    auto* source = new TestSource(VideoType(24), 4 * kFrame, kFrame);  // an output without a category
    source->AddRef();
    EXPECT_EQ(builder->RenderStream(nullptr, static_cast<IBaseFilter*>(source), nullptr, nullptr), E_UNEXPECTED);  // no graph yet

    // Asked first, the builder makes its own graph; only AVI files are written.
    IGraphBuilder* own = nullptr;
    ASSERT_EQ(builder->GetFiltergraph(&own), S_OK);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, graph);
    // Having made its own graph, the builder refuses another one, just as it would after an
    // earlier SetFiltergraph.
    EXPECT_EQ(builder->SetFiltergraph(graph), E_UNEXPECTED);
    EXPECT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_RGB24, u"C:\\x.avi", &mux, nullptr), E_INVALIDARG);
    EXPECT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, nullptr, &mux, nullptr), E_POINTER);
    EXPECT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\x.avi", nullptr, nullptr), E_POINTER);
    IEnumFilters* e = nullptr;
    ASSERT_EQ(own->EnumFilters(&e), S_OK);
    IBaseFilter* f = nullptr;
    // No filter is in the graph, so the three refused calls before this left nothing behind.
    EXPECT_EQ(e->Next(1, &f, nullptr), S_FALSE);
    e->Release();

    ASSERT_EQ(own->AddFilter(source, u"Source"), S_OK);
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\x.avi", &mux, nullptr), S_OK);
    // The capture category names no pin of this source; without a category its pin is found.
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, static_cast<IBaseFilter*>(source), nullptr, mux), E_FAIL);
    // A non-null start value shows that the builder itself writes null when it finds nothing.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, source, IID_IAMDroppedFrames, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(builder->FindInterface(nullptr, nullptr, IID_IAMDroppedFrames, &none), E_POINTER);
    EXPECT_EQ(builder->RenderStream(nullptr, static_cast<IBaseFilter*>(source), nullptr, mux), S_OK);
    // Its one output is taken now, by filter or by pin.
    EXPECT_EQ(builder->RenderStream(nullptr, static_cast<IBaseFilter*>(source), nullptr, mux), E_FAIL);
    // Given as a pin, the occupied output is an invalid argument; given as a filter, it is simply
    // not found among the free ones. The two errors differ.
    EXPECT_EQ(builder->RenderStream(nullptr, source->Out(), nullptr, mux), E_INVALIDARG);
    // The multiplexer's settings are found downstream of the source.
    IConfigAviMux* config = nullptr;
    // The search starts at the source without a category and follows the connection made by the
    // successful RenderStream, so it only works after that call.
    EXPECT_EQ(builder->FindInterface(nullptr, source, IID_IConfigAviMux, reinterpret_cast<void**>(&config)), S_OK);
    if (config)
        config->Release();
    // Taken out of the graph before the last references go, as this source isn't in the fixture's
    // list and TearDown won't handle it.
    own->RemoveFilter(source);
    mux->Release();
    own->Release();
    source->Release();
}

TEST_F(CaptureBuilder, AStreamWithoutASinkIsRendered) {
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
    // With neither an intermediate filter nor a sink named, the builder must choose a renderer
    // itself. The graph isn't run; only the connection is checked.
    auto* capture = Add(new TestCapture(5, {}), u"Capture");
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, static_cast<IBaseFilter*>(capture), nullptr, nullptr), S_OK);
    IPin* to = nullptr;
    // ConnectedTo hands out a reference, as do the pin information for its filter and the filter
    // information for its graph, so the test ends with three releases.
    ASSERT_EQ(capture->Out()->ConnectedTo(&to), S_OK);
    PIN_INFO info{};
    to->QueryPinInfo(&info);
    FILTER_INFO fi{};
    info.pFilter->QueryFilterInfo(&fi);
    EXPECT_EQ(std::u16string(fi.achName), u"Video Renderer");
    fi.pGraph->Release();
    info.pFilter->Release();
    to->Release();
}


// The devices of a category in the enumerator's order, with the first whose name begins with
// `prefix` bound (null when none does).
std::vector<std::u16string> Devices(REFGUID category, const std::u16string& prefix, IBaseFilter** bound) {
    std::vector<std::u16string> names;
    *bound = nullptr;
    ICreateDevEnum* devices = nullptr;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, reinterpret_cast<void**>(&devices));
    IEnumMoniker* list = nullptr;
    // An empty category gives S_FALSE and no enumerator, so only S_OK lets the loop run; otherwise
    // the list of names is returned empty.
    if (devices && devices->CreateClassEnumerator(category, &list, 0) == S_OK) {
        IMoniker* m = nullptr;
        while (list->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
            VARIANT v;
            VariantInit(&v);
            bag->Read(u"FriendlyName", &v, nullptr);
            // The string is copied here, before VariantClear frees the original.
            names.emplace_back(v.bstrVal);
            VariantClear(&v);
            bag->Release();
            // Searching backwards from position 0 can only match there, so this tests whether the
            // name begins with the prefix. Only the first match is bound, and its reference
            // belongs to the caller; the loop goes on so that the list of names is complete.
            if (!*bound && names.back().rfind(prefix, 0) == 0)
                m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(bound));
            m->Release();
        }
        list->Release();
    }
    if (devices)
        devices->Release();
    return names;
}

TEST_F(CaptureBuilder, VideoCompressorsAreListedAndChosenByNamePrefix) {
    IBaseFilter* first = nullptr;
    auto names = Devices(CLSID_VideoCompressorCategory, u"", &first);
    // The installed compressors in the order of the compressor list, each under its description
    // (the registered codec first, then the platform's own), then the filters registered as such.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Velmora Kavlo 400 video codec", u"Full Frames (Uncompressed)",
                                                  u"Motion JPEG", u"RGB555 compressor"}));
    // The name comparison above doesn't end the test when it fails, so these checks guard the
    // pointers used further down.
    ASSERT_GE(names.size(), 2u);
    ASSERT_NE(first, nullptr);
    IBaseFilter* rgb = nullptr;
    Devices(CLSID_VideoCompressorCategory, u"RGB", &rgb);
    ASSERT_NE(rgb, nullptr);
    CLSID a{}, b{};
    first->GetClassID(&a);
    rgb->GetClassID(&b);
    // Two entries of the list must be different classes, not one class under two names.
    EXPECT_NE(a, b);
    // The codec's filter and the platform's own must behave alike here, so both go through the
    // same checks and are released inside the loop, without a place in owned.
    for (IBaseFilter* f : {first, rgb}) {
        IAMVideoCompression* vc = nullptr;
        ASSERT_EQ(Find(nullptr, f, IID_IAMVideoCompression, &vc), S_OK);
        double q = 0;
        EXPECT_EQ(vc->get_Quality(&q), S_OK);
        EXPECT_LT(q, 0);  // the compressor's default until one is set
        // A refused value must not disturb the filter, and a valid one set straight after must
        // read back unchanged.
        EXPECT_EQ(vc->put_Quality(1.5), E_INVALIDARG);
        EXPECT_EQ(vc->put_Quality(0.3), S_OK);
        EXPECT_EQ(vc->get_Quality(&q), S_OK);
        EXPECT_EQ(q, 0.3);
        vc->Release();
        // No format before there is an input to make it of.
        IAMStreamConfig* sc = nullptr;
        ASSERT_EQ(Find(nullptr, f, IID_IAMStreamConfig, &sc), S_OK);
        // A deliberately non-null pointer proves that the failing call clears the output.
        AM_MEDIA_TYPE* mt = reinterpret_cast<AM_MEDIA_TYPE*>(1);
        EXPECT_EQ(sc->GetFormat(&mt), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(mt, nullptr);
        sc->Release();
        f->Release();
    }
    IBaseFilter* none = nullptr;
    Devices(CLSID_VideoCompressorCategory, u"Nothing of that name", &none);
    EXPECT_EQ(none, nullptr);
    // No Indeo encoder is installed: making one by its class fails, which its users handle.
    const CLSID indeo = {0xA2551F60, 0x705F, 0x11CF, {0xA4, 0x24, 0x00, 0xAA, 0x00, 0x37, 0x35, 0xBE}};
    EXPECT_TRUE(FAILED(CoCreateInstance(indeo, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&none))));
    EXPECT_EQ(none, nullptr);
}

// Captured frames through a compressor into an AVI: the compressor's format made of the capture
// format the pin was given, and set back through its stream configuration.
struct Case {
    const char16_t* prefix;
    int width, height;
    const char* tag;
    // Uncompressed output has a fixed size per frame: at 40 by 30 that is 2400 bytes for RGB555
    // and 3600 for full frames.
    DWORD frameBytes;  // 0: variable
};
class CompressedCapture : public CaptureBuilder {
protected:
    // Sets the capture format, connects the compressor by hand, sets its format and quality, lets
    // the builder finish the way to the file, then runs the graph and checks the result. The order
    // matters because each format depends on the connection before it.
    void Capture(const Case& c) {
        ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
        IBaseFilter* mux = nullptr;
        ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\out.avi", &mux, nullptr), S_OK);
        // Six slots with slot 2 lost, so five frames are compressed and the file must still have
        // six places.
        auto* capture = Add(new TestCapture(6, {2}), u"Capture");
        IAMStreamConfig* config = nullptr;
        ASSERT_EQ(Find(&PIN_CATEGORY_CAPTURE, capture, IID_IAMStreamConfig, &config), S_OK);
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(config->GetFormat(&mt), S_OK);
        reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biWidth = c.width;
        reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biHeight = c.height;
        // 800000 units are 80 ms, or 12.5 frames a second, which the probe below reports as 25/2.
        reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame = 2 * kFrame;
        ASSERT_EQ(config->SetFormat(mt), S_OK);
        DeleteMediaType(mt);
        config->Release();

        IBaseFilter* compressor = nullptr;
        Devices(CLSID_VideoCompressorCategory, c.prefix, &compressor);
        ASSERT_NE(compressor, nullptr);
        // Devices returned a counted reference, and this hands it to the fixture. Going through
        // Add would count a second one.
        owned.push_back(compressor);
        ASSERT_TRUE(SUCCEEDED(graph->AddFilter(compressor, u"")));
        // The capture pin's input is connected first; the output format follows it.
        ASSERT_EQ(graph->ConnectDirect(capture->Out(), PinOf(compressor, PINDIR_INPUT), nullptr), S_OK);
        // Now that the input is connected, the compressor can give a format, and it must carry
        // over the size and the frame time of the capture pin.
        ASSERT_EQ(Find(nullptr, compressor, IID_IAMStreamConfig, &config), S_OK);
        ASSERT_EQ(config->GetFormat(&mt), S_OK);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        EXPECT_EQ(vih->bmiHeader.biWidth, c.width);
        EXPECT_EQ(vih->AvgTimePerFrame, 2 * kFrame);
        // Handing the offered format back unchanged must succeed, which shows that the refusals
        // below come from the altered fields.
        ASSERT_EQ(config->SetFormat(mt), S_OK);
        // Neither another size nor another rate than the frames come at.
        vih->bmiHeader.biWidth += 2;
        EXPECT_EQ(config->SetFormat(mt), VFW_E_INVALIDMEDIATYPE);
        vih->bmiHeader.biWidth -= 2;
        vih->AvgTimePerFrame = kFrame;
        EXPECT_EQ(config->SetFormat(mt), VFW_E_INVALIDMEDIATYPE);
        DeleteMediaType(mt);
        config->Release();
        IAMVideoCompression* vc = nullptr;
        ASSERT_EQ(Find(nullptr, compressor, IID_IAMVideoCompression, &vc), S_OK);
        ASSERT_EQ(vc->put_Quality(0.8), S_OK);
        vc->Release();
        // The capture pin is taken; the stream continues from the compressor's output.
        ASSERT_EQ(builder->RenderStream(nullptr, PinOf(compressor, PINDIR_OUTPUT), nullptr, mux), S_OK);

        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_EQ(WaitComplete(), S_OK);
        ASSERT_EQ(control->Stop(), S_OK);
        mux->Release();

        const std::string path = root_.Linux("drive_c/out.avi");
        auto v = kavlo::test::ProbeStream(path, "v:0");
        EXPECT_EQ(v["width"], std::to_string(c.width));
        EXPECT_EQ(v["height"], std::to_string(c.height));
        EXPECT_EQ(v["r_frame_rate"], "25/2");
        // Counts the lost slot as well: five pictures and one empty place.
        EXPECT_EQ(v["duration_ts"], "6");
        // A case with a codec tag is checked by that tag, the others by pixel format: 40 * 30 * 2
        // = 2400 bytes mean rgb555le, and any other size bgr24.
        if (*c.tag)
            EXPECT_EQ(v["codec_tag_string"], c.tag);
        else
            EXPECT_EQ(v["pix_fmt"], c.frameBytes == DWORD(c.width * c.height * 2) ? "rgb555le" : "bgr24");

        AVIFileInit();
        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, "C:\\out.avi", OF_READ, nullptr), 0);
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), 0);
        for (int i = 0; i < 6; ++i) {
            LONG bytes = 0;
            // Without a buffer the call reports only the size of the stored frame, which is all
            // this check needs.
            ASSERT_EQ(AVIStreamRead(stream, i, 1, nullptr, 0, &bytes, nullptr), 0);
            // The lost slot must stay empty behind a real compressor too, at its own index.
            if (i == 2)
                EXPECT_EQ(bytes, 0);
            else if (c.frameBytes)
                EXPECT_EQ(bytes, LONG(c.frameBytes));
            else
                EXPECT_GT(bytes, 0);
        }
        AVIStreamRelease(stream);
        AVIFileRelease(file);
        AVIFileExit();
    }
};

// Two bytes a pixel make rows of 80 bytes, so a frame is 2400 bytes without padding.
TEST_F(CompressedCapture, ThroughTheOwnRgb555Compressor) { Capture({u"RGB555", 40, 30, "", 40 * 30 * 2}); }
// Compressed sizes vary from frame to frame, so the last value is 0 and the test only asks for
// non-empty frames.
TEST_F(CompressedCapture, ThroughTheInstalledCodec) { Capture({u"Velmora Kavlo 400", 160, 120, "vmra", 0}); }
TEST_F(CompressedCapture, ThroughThePlatformsMotionJpeg) { Capture({u"Motion JPEG", 40, 30, "MJPG", 0}); }
TEST_F(CompressedCapture, AsFullFrames) { Capture({u"Full Frames", 40, 30, "", 40 * 30 * 3}); }

// As a movie is made: the audio compressor chosen by its exact name, rendered into the multiplexer,
// then given the movie's PCM format over the first 18 bytes of its own; the file has that format
// and the stream's length at the new rate.
TEST_F(CaptureBuilder, TheAudioCompressorWritesThePcmFormatSetAfterTheStreamIsBuilt) {
    IBaseFilter* converter = nullptr;
    auto names = Devices(CLSID_AudioCompressorCategory, u"PCM converter", &converter);
    ASSERT_EQ(names, std::vector<std::u16string>{u"PCM converter"});
    ASSERT_NE(converter, nullptr);
    // The fixture takes over the reference that Devices returned.
    owned.push_back(converter);
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
    IBaseFilter* mux = nullptr;
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\sound.avi", &mux, nullptr), S_OK);
    // Ten units of 40 ms give 0.4 s of sound, 17640 sample frames at 44100 Hz. The length check at
    // the end is based on this duration.
    auto* source = Add(new TestSource(AudioType(2, 44100, 16), 10 * kFrame, kFrame), u"Sound");
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(converter, u"")));
    IAMStreamConfig* config = nullptr;
    ASSERT_EQ(Find(nullptr, converter, IID_IAMStreamConfig, &config), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    // The converter derives its format from its input, so it has none to give until RenderStream
    // has connected it.
    EXPECT_EQ(config->GetFormat(&mt), VFW_E_NOT_CONNECTED);
    ASSERT_EQ(builder->RenderStream(nullptr, static_cast<IBaseFilter*>(source), converter, mux), S_OK);

    ASSERT_EQ(config->GetFormat(&mt), S_OK);
    // The copy below writes 18 bytes, the size of a WAVEFORMATEX, so the format block must be at
    // least that long.
    ASSERT_GE(mt->cbFormat, 18u);
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat)->nSamplesPerSec, 44100u);
    // Mono 8-bit at 11025 Hz: one byte a block, so the byte rate equals the sample rate. All three
    // properties differ from the source's, so the converter has to change each of them.
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    std::memcpy(mt->pbFormat, &pcm, 18);
    ASSERT_EQ(config->SetFormat(mt), S_OK);
    // Twelve bits don't fit the one-byte block that is still in the structure. The refusal must
    // leave the format set just before in force, which the probe confirms.
    reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat)->wBitsPerSample = 12;
    EXPECT_EQ(config->SetFormat(mt), VFW_E_INVALIDMEDIATYPE);
    DeleteMediaType(mt);
    config->Release();

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    mux->Release();
    auto a = kavlo::test::ProbeStream(root_.Linux("drive_c/sound.avi"), "a:0");
    EXPECT_EQ(a["error"], "");
    EXPECT_EQ(a["sample_rate"], "11025");
    EXPECT_EQ(a["channels"], "1");
    EXPECT_EQ(a["codec_name"], "pcm_u8");

    AVIFileInit();
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, "C:\\sound.avi", OF_READ, nullptr), 0);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeAUDIO, 0), 0);
    // 0.4 s at 11025 Hz. An unconverted length would be 17640.
    EXPECT_EQ(AVIStreamLength(stream), 4410);  // 0.4 s
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
}

// The sound card's wave input as the audio input device, as the audio capture graph uses it: bound
// from its category, given a format over the first 18 bytes of its own, rendered into the
// multiplexer, and recorded for exactly two seconds of the microphone.
TEST_F(CaptureBuilder, TheAudioInputDeviceRecordsTheMicrophoneIntoAnAviOfOneAudioStream) {
    // The test needs the controls of this particular card class, so it ends here if another kind
    // is current.
    auto card = std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
    ASSERT_TRUE(card);
    const std::vector<int32_t> microphone = {0, 0, 1, 0};  // the recording multiplexer's items
    // Recording is switched to the microphone first. Both volumes on that path, the overall one
    // and the microphone's, are then set to full, because the peak level is checked at the end.
    ASSERT_EQ(card->SetValues(card->ControlId("Recording", "", MIXERCONTROL_CONTROLTYPE_MUX), 1, microphone), 0u);
    for (const char* line : {"", "Microphone"})
        ASSERT_EQ(card->SetValues(card->ControlId("Recording", line, MIXERCONTROL_CONTROLTYPE_VOLUME), 1, {65535}), 0u);

    IBaseFilter* device = nullptr;
    auto names = Devices(CLSID_AudioInputDeviceCategory, u"", &device);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find(u"Wave In"), std::u16string::npos);
    ASSERT_NE(device, nullptr);
    // From here the fixture releases the device, along with the other owned filters.
    owned.push_back(device);
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
    IBaseFilter* mux = nullptr;
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"C:\\voice.avi", &mux, nullptr), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(device, u"")));

    IAMStreamConfig* config = nullptr;
    ASSERT_EQ(Find(&PIN_CATEGORY_CAPTURE, device, IID_IAMStreamConfig, &config), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(config->GetFormat(&mt), S_OK);
    // Guards the two copies of 18 bytes below, as the block belongs to the device's own format.
    ASSERT_GE(mt->cbFormat, 18u);
    // A rate the card does not record is refused; the voice-over's format is taken.
    WAVEFORMATEX odd{WAVE_FORMAT_PCM, 2, 96000, 384000, 4, 16, 0};
    std::memcpy(mt->pbFormat, &odd, 18);
    EXPECT_EQ(config->SetFormat(mt), VFW_E_INVALIDMEDIATYPE);
    // Mono 16-bit: 2 bytes a block and 22050 * 2 = 44100 bytes a second. It is set before the pin
    // is connected by RenderStream.
    WAVEFORMATEX voice{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    std::memcpy(mt->pbFormat, &voice, 18);
    ASSERT_EQ(config->SetFormat(mt), S_OK);
    DeleteMediaType(mt);
    config->Release();
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, static_cast<IBaseFilter*>(device), nullptr, mux), S_OK);
    // From stream time 0 (wave in starts on the clock's millisecond, a little before) to 2 s.
    REFERENCE_TIME start = 0, stop = 20000000;
    ASSERT_EQ(builder->ControlStream(&PIN_CATEGORY_CAPTURE, device, &start, &stop, 0, 0), S_OK);

    ASSERT_EQ(control->Run(), S_OK);
    // The clock stands still unless a test moves it, so the recording gets its time from this
    // call. 2100 ms carries it past the stop at 2000 ms; it must come after Run and before the
    // wait.
    plat::Clock::Advance(2100);
    ASSERT_EQ(WaitComplete(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    mux->Release();

    const std::string path = root_.Linux("drive_c/voice.avi");
    auto a = kavlo::test::ProbeStream(path, "a:0");
    EXPECT_EQ(a["error"], "");
    EXPECT_EQ(a["codec_name"], "pcm_s16le");
    EXPECT_EQ(a["sample_rate"], "22050");
    EXPECT_EQ(a["channels"], "1");
    // No video stream and no second audio stream: the file holds the one recording and nothing
    // else.
    EXPECT_TRUE(kavlo::test::ProbeStream(path, "v").empty());
    EXPECT_TRUE(kavlo::test::ProbeStream(path, "a:1").empty());

    // Exactly two seconds of the microphone's tone (440 Hz): as many samples, as many crossings.
    AVIFileInit();
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, "C:\\voice.avi", OF_READ, nullptr), 0);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeAUDIO, 0), 0);
    // 2 s at 22050 samples a second.
    ASSERT_EQ(AVIStreamLength(stream), 44100);
    std::vector<int16_t> pcm(44100);
    LONG bytes = 0;
    ASSERT_EQ(AVIStreamRead(stream, 0, 44100, pcm.data(), LONG(pcm.size() * 2), &bytes, nullptr), 0);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
    int crossings = 0, loudest = 0;
    for (size_t i = 1; i < pcm.size(); ++i) {
        // Adds one wherever the sign changes between neighbouring samples; zero counts as
        // positive.
        crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
        // Widened to int before abs, so that -32768 has a positive counterpart.
        loudest = std::max(loudest, std::abs(int(pcm[i])));
    }
    // A tone crosses zero twice a period, so 440 Hz over 2 s gives 1760 crossings. The tolerance
    // of 2 allows for where the recording begins and ends within a period.
    EXPECT_NEAR(crossings, 2 * 440 * 2, 2);
    // The peak must come close to 6000 without passing it, so both a weakened and an amplified
    // recording would fail.
    EXPECT_GT(loudest, 5900);
    EXPECT_LE(loudest, 6000);
}

}  // namespace
}  // namespace graphtest
