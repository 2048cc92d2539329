// Test filters for the media graph: a seekable source of numbered frames or of a tone, an in-place
// inverter, a decoder of a private "compressed" format registered as a converter, a file source of
// ".tst" files; and helpers to build and drive graphs.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mmsystem.h"
#include "plat/MediaGraph.h"
#include "streams.h"

namespace graphtest {

// In units of 100 ns, so one frame lasts 40 ms.
constexpr REFERENCE_TIME kFrame = 400000;  // 25 frames a second
// At 24 bits a row is 96 bytes, already a multiple of four, so a frame is 96 * 24 = 2304 bytes
// without padding.
constexpr int kWidth = 32, kHeight = 24;

// A four-character code no real decoder knows: frames "compressed" by this kit.
constexpr DWORD kTestCode = 0x54534554;  // 'TEST'
// Subtypes made from a four-character code share one GUID tail and differ in Data1.
// MEDIATYPE_Video has that tail, so replacing its first field is enough.
inline GUID TestSubtype() {
    GUID g = MEDIATYPE_Video;
    g.Data1 = kTestCode;
    return g;
}
DEFINE_GUID(CLSID_TestDecoder, 0x7d1c0001, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01);
DEFINE_GUID(CLSID_TestFileSource, 0x7d1c0002, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02);
DEFINE_GUID(CLSID_TestSource, 0x7d1c0003, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03);
DEFINE_GUID(CLSID_TestInvert, 0x7d1c0004, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04);
DEFINE_GUID(CLSID_TestCapture, 0x7d1c0005, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x05);

// Builds a complete video type whose sample size follows from the bitmap header. Compression other
// than BI_RGB gets the kit's own subtype, while the sizes are still worked out as for an
// uncompressed picture of the given depth.
inline CMediaType VideoType(int bits, int width = kWidth, int height = kHeight, DWORD compression = BI_RGB) {
    CMediaType mt(&MEDIATYPE_Video);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->AvgTimePerFrame = kFrame;
    BITMAPINFOHEADER& h = vih->bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = compression;
    // DIBSIZE reads width, height and bit count from the header, so those must be set by now. The
    // subtype and the sample size below depend on the finished header in turn.
    h.biSizeImage = DIBSIZE(h);
    mt.SetFormatType(&FORMAT_VideoInfo);
    GUID sub = compression == BI_RGB ? GetBitmapSubtype(&h) : TestSubtype();
    mt.SetSubtype(&sub);
    mt.SetSampleSize(h.biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

inline CMediaType AudioType(WORD channels = 2, DWORD rate = 22050, WORD bits = 16) {
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    w->wFormatTag = WAVE_FORMAT_PCM;
    w->nChannels = channels;
    w->nSamplesPerSec = rate;
    w->wBitsPerSample = bits;
    // The byte rate below is computed from this field, so the order matters. The defaults give 2 *
    // 16 / 8 = 4 bytes a block and 22050 * 4 = 88200 bytes a second.
    w->nBlockAlign = WORD(channels * bits / 8);
    w->nAvgBytesPerSec = rate * w->nBlockAlign;
    mt.SetSampleSize(w->nBlockAlign);
    return mt;
}

// The picture of frame n: every byte n*7 + position, so each frame has its own hash.
inline void FillFrame(BYTE* p, long size, LONGLONG n) {
    // Only the low byte of the sum is kept. Frame 1 starts 7, 8, 9; since 7 is odd, the first byte
    // differs within any 256 consecutive frames and repeats after that.
    for (long i = 0; i < size; ++i)
        p[i] = BYTE(n * 7 + i);
}

class TestSource;

// One stream: frames (or tone buffers) from the current position to the stop position, stamped
// from 0 at each new start; a seek flushes and restarts the worker, as the system's own sources do.
class TestStream final : public CSourceStream, public IMediaSeeking {
public:
    TestStream(HRESULT* phr, CSource* source, const CMediaType& mt, REFERENCE_TIME duration, REFERENCE_TIME unit);

    // Both bases bring in IUnknown, and these three overrides give them one shared identity and
    // count, that of the pin.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT GetMediaType(CMediaType* pmt) override {
        *pmt = m_type;
        return S_OK;
    }
    // Only the exact type is accepted, format block included, so a connection can't settle on
    // another size or rate.
    HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt == m_type ? S_OK : E_FAIL; }
    // Raises the downstream request to this stream's minimum and never lowers it. The allocator
    // may grant less than it is asked for, so the granted size is checked too: FillBuffer writes
    // up to BufferBytes() without looking at the sample's capacity.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        ALLOCATOR_PROPERTIES want = *req, actual{};
        want.cBuffers = std::max(want.cBuffers, 2L);
        want.cbBuffer = std::max<long>(want.cbBuffer, BufferBytes());
        want.cbAlign = std::max(want.cbAlign, 1L);
        HRESULT hr = alloc->SetProperties(&want, &actual);
        return FAILED(hr) ? hr : actual.cbBuffer < BufferBytes() ? E_FAIL : S_OK;
    }
    // Runs on the worker thread, once per sample. S_FALSE tells the base class that the stream is
    // over, and it then sends the end of stream downstream.
    HRESULT FillBuffer(IMediaSample* sample) override {
        // The gate is passed before the lock is taken: it can wait for as long as a test likes,
        // and the position calls need the lock meanwhile.
        WaitAtGate();
        CAutoLock lock(&m_posLock);
        if (m_current >= m_stop)
            return S_FALSE;
        // The last sample is cut short when the stop position falls inside a unit.
        const REFERENCE_TIME end = std::min(m_current + m_unit, m_stop);
        REFERENCE_TIME t0 = ToStream(m_current), t1 = ToStream(end);
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        long bytes = BufferBytes();
        if (*m_type.Type() == MEDIATYPE_Audio) {
            const auto* w = reinterpret_cast<const WAVEFORMATEX*>(m_type.Format());
            // A 40 ms unit at 22050 Hz gives 400000 * 22050 / 10000000 = 882 frames, or 3528 bytes
            // in 16-bit stereo.
            long frames = long((end - m_current) * w->nSamplesPerSec / 10000000);
            bytes = frames * w->nBlockAlign;
            // The sine's phase comes from the absolute position, so the tone runs on smoothly from
            // one buffer to the next: the second buffer starts at frame 882.
            LONGLONG first = m_current * w->nSamplesPerSec / 10000000;
            for (long f = 0; f < frames; ++f) {
                // One period is 50 frames, 441 Hz at 22050 Hz, with a peak of 10000. The values
                // are 16 bits wide, so the type must be 16-bit PCM.
                auto v = int16_t(std::lround(std::sin((first + f) * 2 * 3.14159265358979 / 50.0) * 10000));
                for (int c = 0; c < w->nChannels; ++c)
                    std::memcpy(p + f * w->nBlockAlign + c * 2, &v, 2);
            }
        } else {
            // The picture is numbered by its place in the source, not by its stamp. After a seek
            // to 1200000 the first sample is stamped 0 but shows frame 3.
            FillFrame(p, bytes, m_current / m_unit);
        }
        sample->SetActualDataLength(bytes);
        sample->SetTime(&t0, &t1);
        // Media times carry the absolute sample index with an exclusive end, so they too stay tied
        // to the source after a seek.
        LONGLONG m0 = m_current / m_unit, m1 = m0 + 1;
        sample->SetMediaTime(&m0, &m1);
        sample->SetSyncPoint(TRUE);
        sample->SetDiscontinuity(m_discontinuity);
        // Only the first sample after the start or a seek is marked; SetPositions raises the flag
        // again.
        m_discontinuity = false;
        m_current = end;
        ++m_filled;
        return S_OK;
    }

    // IMediaSeeking: the owner's lock is held for the whole repositioning.
    STDMETHODIMP GetCapabilities(DWORD* c) override {
        *c = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
             AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
        return S_OK;
    }
    STDMETHODIMP CheckCapabilities(DWORD* c) override {
        DWORD have;
        GetCapabilities(&have);
        // S_OK only when each requested bit is supported; one extra bit makes it S_FALSE.
        return (*c & have) == *c ? S_OK : S_FALSE;
    }
    STDMETHODIMP IsFormatSupported(const GUID* f) override { return *f == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE; }
    STDMETHODIMP QueryPreferredFormat(GUID* f) override {
        *f = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    STDMETHODIMP GetTimeFormat(GUID* f) override { return QueryPreferredFormat(f); }
    STDMETHODIMP IsUsingTimeFormat(const GUID* f) override { return IsFormatSupported(f); }
    STDMETHODIMP SetTimeFormat(const GUID* f) override { return *f == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG; }
    STDMETHODIMP GetDuration(LONGLONG* d) override {
        *d = m_duration;
        return S_OK;
    }
    STDMETHODIMP GetStopPosition(LONGLONG* s) override {
        CAutoLock lock(&m_posLock);
        *s = m_stop;
        return S_OK;
    }
    // Reports where the last seek began, not how far the worker has come; m_current holds the
    // progress.
    STDMETHODIMP GetCurrentPosition(LONGLONG* c) override {
        CAutoLock lock(&m_posLock);
        *c = m_start;
        return S_OK;
    }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG* cur, DWORD cf, LONGLONG* stop, DWORD sf) override;
    STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* s) override {
        GetCurrentPosition(c);
        return GetStopPosition(s);
    }
    STDMETHODIMP GetAvailable(LONGLONG* e, LONGLONG* l) override {
        *e = 0;
        *l = m_duration;
        return S_OK;
    }
    // Zero and reverse rates are refused. The rate changes stamps through ToStream, not the
    // pictures or the tone, and goes downstream with the next SetPositions on an active stream.
    STDMETHODIMP SetRate(double r) override {
        if (r <= 0)
            return E_INVALIDARG;
        m_rate = r;
        return S_OK;
    }
    STDMETHODIMP GetRate(double* r) override {
        *r = m_rate;
        return S_OK;
    }
    STDMETHODIMP GetPreroll(LONGLONG* p) override {
        *p = 0;
        return S_OK;
    }

    // Counts samples over the stream's whole life; a seek doesn't reset it.
    int Filled() const { return m_filled; }
    // The stream stalls before producing the sample at index n (-1: never), until released or told
    // to stop; so a test can act while the graph runs at a known point.
    void HoldAt(LONGLONG n) { m_holdAt = n; }
    // A new format for the next connection (the graph is stopped).
    void SetType(const CMediaType& mt) { m_type = mt; }

private:
    // Polls every millisecond and takes the lock just long enough to read the position, so a seek
    // can move the stream while it waits. With HoldAt(3) and a unit of 400000 it stalls at
    // position 1200000. A command pending for the worker also opens the gate, otherwise stopping
    // would wait forever.
    void WaitAtGate() {
        for (;;) {
            LONGLONG index;
            {
                CAutoLock lock(&m_posLock);
                index = m_current / m_unit;
            }
            if (index != m_holdAt.load() || CheckRequest(nullptr))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    long BufferBytes() const {
        if (*m_type.Type() == MEDIATYPE_Audio) {
            const auto* w = reinterpret_cast<const WAVEFORMATEX*>(m_type.Format());
            // The extra block leaves room for what the division rounds away.
            return long(m_unit * w->nAvgBytesPerSec / 10000000) + w->nBlockAlign;
        }
        return long(m_type.GetSampleSize());
    }
    // Source time to stream time: measured from the last seek and divided by the rate. At rate 2,
    // a point 400000 after the start is stamped 200000.
    REFERENCE_TIME ToStream(REFERENCE_TIME t) const { return REFERENCE_TIME(double(t - m_start) / m_rate); }

    CMediaType m_type;
    const REFERENCE_TIME m_duration, m_unit;
    // Guards the positions, which the worker advances while other threads read or move them.
    CCritSec m_posLock;
    REFERENCE_TIME m_start = 0, m_current = 0, m_stop;
    double m_rate = 1.0;
    bool m_discontinuity = true;
    // This counter and the gate index are atomic because the test thread uses them while the
    // worker runs.
    std::atomic<int> m_filled{0};
    std::atomic<LONGLONG> m_holdAt{-1};
};

class TestSource final : public CSource {
public:
    // A source of `duration` in samples of `unit`, with the given type.
    TestSource(const CMediaType& mt, REFERENCE_TIME duration, REFERENCE_TIME unit)
        : CSource("Test source", nullptr, CLSID_TestSource) {
        HRESULT hr = S_OK;
        // The pin's base constructor adds it to the source, which owns it from then on; m_stream
        // is a plain pointer valid as long as the filter lives.
        m_stream = new TestStream(&hr, this, mt, duration, unit);
    }
    TestStream* Stream() const { return m_stream; }
    IPin* Out() const { return m_stream; }

private:
    TestStream* m_stream;
};

inline TestStream::TestStream(HRESULT* phr, CSource* source, const CMediaType& mt, REFERENCE_TIME duration,
                              REFERENCE_TIME unit)
    : CSourceStream("Test stream", phr, source, u"Out"), m_type(mt), m_duration(duration), m_unit(unit),
      m_stop(duration) {}

// Works out the new range, empties the pipeline, stores the range and restarts the worker. When no
// worker exists only the range is stored, and the next start uses it.
inline STDMETHODIMP TestStream::SetPositions(LONGLONG* cur, DWORD cf, LONGLONG* stop, DWORD sf) {
    CAutoLock lock(m_pFilter->pStateLock());
    REFERENCE_TIME start, end;
    {
        CAutoLock pos(&m_posLock);
        // The low two bits of the flags choose the kind of move, and a bound without one keeps its
        // value. An incremental stop counts from the new start: start 800000 with stop 400000 ends
        // at 1200000.
        start = (cf & 3) == AM_SEEKING_AbsolutePositioning ? *cur : (cf & 3) == AM_SEEKING_RelativePositioning ? m_start + *cur : m_start;
        end = (sf & 3) == AM_SEEKING_AbsolutePositioning ? *stop : (sf & 3) == AM_SEEKING_RelativePositioning ? m_stop + *stop
              : (sf & 3) == AM_SEEKING_IncrementalPositioning ? start + *stop : m_stop;
    }
    // This must be settled before the stop, since it also decides whether the worker is restarted
    // below.
    const bool active = ThreadExists();
    if (active) {
        // The flush comes first because the worker may be blocked downstream, and Stop waits for
        // it. m_posLock is free here, since the worker may need it to finish its sample. The flush
        // ends only once no more old data can be sent.
        DeliverBeginFlush();
        Stop();
        DeliverEndFlush();
    }
    {
        CAutoLock pos(&m_posLock);
        // Positions outside the source are pulled to its ends. If the start lands at or behind the
        // stop, the next FillBuffer ends the stream at once.
        m_start = m_current = std::clamp<REFERENCE_TIME>(start, 0, m_duration);
        m_stop = std::clamp<REFERENCE_TIME>(end, 0, m_duration);
        m_discontinuity = true;
    }
    if (active) {
        // The segment must go out before the worker resumes, so that it precedes the first new
        // sample.
        DeliverNewSegment(m_start, m_stop, m_rate);
        Pause();
    }
    return S_OK;
}

// Inverts every byte where it is.
class InvertFilter final : public CTransInPlaceFilter {
public:
    InvertFilter() : CTransInPlaceFilter("Invert", nullptr, CLSID_TestInvert, nullptr) {}
    HRESULT CheckInputType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Video && *mt->FormatType() == FORMAT_VideoInfo ? S_OK : S_FALSE;
    }
    // Changes just the bytes in use, not the whole buffer, and needs no copy. Applying it twice
    // restores the picture.
    HRESULT Transform(IMediaSample* s) override {
        BYTE* p = nullptr;
        s->GetPointer(&p);
        for (long i = 0, n = s->GetActualDataLength(); i < n; ++i)
            p[i] = BYTE(~p[i]);
        ++transformed;
        return S_OK;
    }
    std::atomic<int> transformed{0};
};

// Turns the kit's 'TEST' frames into RGB24 of the same size (a plain copy); registered as a converter.
class TestDecoder final : public CTransformFilter {
public:
    TestDecoder() : CTransformFilter("Test decoder", nullptr, CLSID_TestDecoder) {}
    static CUnknown* WINAPI Create(LPUNKNOWN, HRESULT*) { return new TestDecoder; }
    HRESULT CheckInputType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Video && *mt->Subtype() == TestSubtype() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Checks the output's subtype and format kind; its size is not compared with the input's.
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        if (CheckInputType(in) != S_OK || *out->Subtype() != MEDIASUBTYPE_RGB24 || *out->FormatType() != FORMAT_VideoInfo)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    // Offers a single output type, 24-bit RGB at the input's size, so the input must be connected
    // before it is asked.
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (i > 0)
            return VFW_S_NO_MORE_ITEMS;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format());
        *mt = VideoType(24, vih->bmiHeader.biWidth, vih->bmiHeader.biHeight);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* req) override {
        ALLOCATOR_PROPERTIES want = *req, got{};
        want.cBuffers = std::max(want.cBuffers, 1L);
        // The size comes from the type agreed for the output, so this relies on the output pin's
        // type being set already.
        want.cbBuffer = std::max<long>(want.cbBuffer, long(m_pOutput->CurrentMediaType().GetSampleSize()));
        want.cbAlign = std::max(want.cbAlign, 1L);
        return a->SetProperties(&want, &got);
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        BYTE *s = nullptr, *d = nullptr;
        in->GetPointer(&s);
        out->GetPointer(&d);
        // Copying the lesser of the data length and the output's capacity keeps the copy within
        // both buffers.
        long n = std::min(in->GetActualDataLength(), out->GetSize());
        std::memcpy(d, s, size_t(n));
        out->SetActualDataLength(n);
        return S_OK;
    }
};

// A file source for ".tst" files: 10 frames of the kit's 'TEST' format, whatever the file holds.
class TestFileSource final : public CSource, public IFileSourceFilter {
public:
    DECLARE_IUNKNOWN
    TestFileSource() : CSource("Test file source", nullptr, CLSID_TestFileSource) {
        HRESULT hr = S_OK;
        // The pin registers itself with this source, which owns it, so the pointer need not be
        // kept. The stream lasts 10 * 400000 = 4000000, or 0.4 s.
        new TestStream(&hr, this, VideoType(24, kWidth, kHeight, kTestCode), 10 * kFrame, kFrame);
    }
    static CUnknown* WINAPI Create(LPUNKNOWN, HRESULT*) { return static_cast<CSource*>(new TestFileSource); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
        return CSource::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP Load(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
        // Nothing is opened: a name containing "missing" stands for an absent file, and others
        // succeed. The name must not be null.
        if (std::u16string_view(name).find(u"missing") != std::u16string_view::npos)
            return HRESULT(0x80070002);  // the file is not there
        m_name = name;
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE*) override {
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc((m_name.size() + 1) * 2));
        std::memcpy(*name, m_name.c_str(), (m_name.size() + 1) * 2);
        return S_OK;
    }

private:
    std::u16string m_name;
};

// ---- graph helpers -------------------------------------------------------------------------------------
template <class T>
T* Query(IUnknown* unk, REFIID iid) {
    // Stays null when the object is null or lacks the interface. Otherwise the caller owns the new
    // reference.
    T* p = nullptr;
    if (unk)
        unk->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
}

// Returns a borrowed pointer that the caller must not release, or null when there is no such pin.
inline IPin* PinOf(IBaseFilter* f, PIN_DIRECTION dir, int index = 0) {
    IEnumPins* e = nullptr;
    f->EnumPins(&e);
    IPin* pin = nullptr;
    ULONG got = 0;
    IPin* found = nullptr;
    while (!found && e->Next(1, &pin, &got) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        // The index is counted down only at pins of the wanted direction, because the comparison
        // before it short-circuits. For output 1, inputs are passed over, the first output lowers
        // the index to 0 and the second is taken.
        if (d == dir && index-- == 0)
            found = pin;
        else
            pin->Release();
    }
    e->Release();
    if (found)
        found->Release();  // the filter keeps its pins alive
    return found;
}

inline IBaseFilter* Create(REFCLSID clsid) {
    // Null when the class can't be made; otherwise the caller owns the one reference.
    IBaseFilter* f = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return f;
}

// Waits for the next event with a bound that only guards against a hang; E_ABORT when none came.
inline HRESULT NextEvent(IMediaEvent* ev, long* code, LONG_PTR* p1 = nullptr, LONG_PTR* p2 = nullptr, long ms = 20000) {
    // These start at zero, so the optional outputs have defined values even when GetEvent sets
    // nothing.
    LONG_PTR a = 0, b = 0;
    HRESULT hr = ev->GetEvent(code, &a, &b, ms);
    if (p1)
        *p1 = a;
    if (p2)
        *p2 = b;
    return hr;
}

}  // namespace graphtest
