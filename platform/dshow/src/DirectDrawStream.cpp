/*
 * Lets an application pull decoded video frames one at a time out of a DirectShow graph into
 * DirectDraw surfaces. A sink filter's input pin hands samples to the stream on the streaming
 * thread, where Receive blocks until an application thread has called a sample's Update, which
 * ends up in Fill. The two meet through m_waiting, m_filled and one condition variable under
 * m_lock; the frame is copied while that lock is held. Flush, stop, end of stream and a halt of
 * the multimedia stream wake whichever side they concern. The pixel format chosen in SetFormat
 * decides which media types the pin takes, so changing it on a connected pin rebuilds the chain of
 * filters in front of it.
 */
#include "DirectDrawStream.h"

#include <cstring>
#include <new>
#include <vector>

#include "VideoFormats.h"
#include "evcode.h"

namespace dshow_impl {
namespace {

// A CLSID of its own, so the graph can tell the sink from other filters; never registered.
DEFINE_GUID(CLSID_DirectDrawStreamSink, 0x7C1F7A10, 0x3B2E, 0x4C5D, 0x9E, 0x41, 0x52, 0x6B, 0x0D, 0x83, 0x17, 0x21);

// The media subtype of frames in a pixel format, GUID_NULL for one a stream cannot take.
GUID SubtypeOf(const DDPIXELFORMAT& pf) {
    // Alpha is masked out of the flags before the comparison, so RGB with alpha passes this test,
    // while palettised, YUV or other formats with further flags do not.
    if (pf.dwSize != sizeof(DDPIXELFORMAT) || (pf.dwFlags & ~DWORD(DDPF_ALPHAPIXELS)) != DDPF_RGB)
        return GUID_NULL;
    const DWORD r = pf.dwRBitMask, g = pf.dwGBitMask, b = pf.dwBBitMask;
    // 24 and 32-bit formats must have eight bits per colour with blue in the lowest byte, the
    // layout of RGB24 and RGB32 media samples; CopyFrame copies rows byte for byte and cannot swap
    // channels.
    const bool eight = r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    switch (pf.dwRGBBitCount) {
    case 16:
        if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
            return MEDIASUBTYPE_RGB565;
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F)
            return MEDIASUBTYPE_RGB555;
        return GUID_NULL;
    case 24: return eight && !(pf.dwFlags & DDPF_ALPHAPIXELS) ? MEDIASUBTYPE_RGB24 : GUID_NULL;
    // An alpha flag makes no difference here: both 32-bit forms map to RGB32, whereas 24 bits with
    // alpha is refused.
    case 32: return eight ? MEDIASUBTYPE_RGB32 : GUID_NULL;
    default: return GUID_NULL;
    }
}

// Compares only what matters to a raw copy, the depth and the colour masks. Flags and the alpha
// mask are left out, so 32-bit surfaces with and without alpha count as the same format.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask;
}

// Starts from a zeroed structure, so the alpha mask is 0; the masks are the ones SubtypeOf
// requires for 24 bits.
DDPIXELFORMAT Rgb24() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = 24;
    pf.dwRBitMask = 0xFF0000, pf.dwGBitMask = 0xFF00, pf.dwBBitMask = 0xFF;
    return pf;
}

}  // namespace

// ---- the sink --------------------------------------------------------------------------------------

class StreamSinkPin final : public CBaseInputPin {
public:
    StreamSinkPin(CBaseFilter* f, CCritSec* lock, DirectDrawStream** stream, std::mutex* streamLock, HRESULT* phr)
        : CBaseInputPin("Stream sink input", f, lock, phr, u"In"),
          m_stream(stream),
          m_streamLock(streamLock) {}

    // Once the stream has detached itself there is no format to check against, so every type is
    // refused.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        DirectDrawStream* s = Stream();
        return s ? s->CheckMediaType(mt) : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CompleteConnect(IPin* pin) override {
        // The base class goes first; the stream learns the frame size from m_mt only when the
        // connection really stands.
        HRESULT hr = CBaseInputPin::CompleteConnect(pin);
        if (SUCCEEDED(hr))
            if (DirectDrawStream* s = Stream())
                s->Connected(m_mt);
        return hr;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        HRESULT hr = CBaseInputPin::Receive(sample);
        // The base class answers something other than S_OK during a flush or when the pin cannot
        // take data; such a sample must not reach the stream, where it would wait for an Update.
        if (hr != S_OK)
            return hr;
        DirectDrawStream* s = Stream();
        // This call may block for as long as the application asks for no frame. Without a stream,
        // S_FALSE tells the upstream filter to stop sending.
        return s ? s->Receive(sample) : S_FALSE;
    }
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override {
        HRESULT hr = CBaseInputPin::BeginFlush();
        // Wakes a Receive blocked in the stream. Without it the streaming thread would stay there
        // holding its sample, and the flush could not finish upstream.
        if (DirectDrawStream* s = Stream())
            s->Flushing(true);
        return hr;
    }
    STDMETHODIMP EndFlush() override {
        // The stream leaves its flushing state before the base class lets samples in again;
        // otherwise the first new sample could be turned away with S_FALSE.
        if (DirectDrawStream* s = Stream())
            s->Flushing(false);
        return CBaseInputPin::EndFlush();
    }
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        CBasePin::NewSegment(start, stop, rate);
        if (DirectDrawStream* s = Stream())
            s->NewSegment(start);
        return S_OK;
    }
    HRESULT Active() override {
        // Comes before the base class call so that the first sample finds m_active set and waits,
        // instead of being refused as if the graph were stopped.
        if (DirectDrawStream* s = Stream())
            s->Active(true);
        return CBaseInputPin::Active();
    }
    HRESULT Inactive() override {
        // A frame waiting for a sample lets the streaming thread go.
        if (DirectDrawStream* s = Stream())
            s->Active(false);
        return CBaseInputPin::Inactive();
    }

private:
    // The stream, until it goes; it is not counted, since the stream owns the sink.
    DirectDrawStream* Stream() {
        // The lock guards only the reading of the pointer. It is released before the caller uses
        // the result, so a Receive that blocks does not hold it.
        std::lock_guard g(*m_streamLock);
        return *m_stream;
    }
    // Points at the filter's own m_stream, not at the stream, so a single StreamSink::Detach takes
    // effect for the pin as well.
    DirectDrawStream** m_stream;
    std::mutex* m_streamLock;
};

// The filter around the pin. Besides owning it, it passes seeking requests upstream and tells the
// graph about the end of the stream, exactly once per end and only while running: an end reached
// while paused is kept in m_ended until Run reports it.
class StreamSink final : public CBaseFilter {
public:
    explicit StreamSink(DirectDrawStream* stream, HRESULT* phr)
        : CBaseFilter("Stream sink", nullptr, &m_filterLock, CLSID_DirectDrawStreamSink), m_stream(stream) {
        // Created in the body, when the locks and the m_stream whose addresses it receives have
        // been constructed.
        m_pin = new StreamSinkPin(this, &m_filterLock, &m_stream, &m_streamLock, phr);
    }
    ~StreamSink() override {
        // The pass-through object was given the pin, so it goes before the pin does.
        if (m_position)
            m_position->Release();
        delete m_pin;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
            // Seeking goes upstream, as through any renderer.
            CAutoLock lock(&m_filterLock);
            if (!m_position) {
                HRESULT hr = S_OK;
                // Aggregated on this filter: interfaces obtained from it count references on the
                // filter. The non-delegating IUnknown fetched next carries the object's own count,
                // so holding it in m_position does not make the filter keep itself alive.
                auto* pass = new CPosPassThru("Stream sink position", GetOwner(), &hr, m_pin);
                pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_position));
            }
            return m_position->QueryInterface(riid, ppv);
        }
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    StreamSinkPin* Pin() { return m_pin; }

    STDMETHODIMP Stop() override {
        HRESULT hr = CBaseFilter::Stop();
        std::lock_guard g(m_endLock);
        // A stop forgets the end, so the next run can reach and report one again.
        m_ended = m_reported = false;
        return hr;
    }
    // The end of the stream counts for the graph once it runs.
    STDMETHODIMP Run(REFERENCE_TIME start) override {
        HRESULT hr = CBaseFilter::Run(start);
        std::lock_guard g(m_endLock);
        // m_reported covers the case where Ended ran after the base class had switched to running
        // and has already posted the event.
        if (m_ended && !m_reported) {
            m_reported = true;
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        }
        return hr;
    }
    // True comes from the pin's EndOfStream, false from a seek. False also clears m_reported, so
    // that the next end is announced again.
    void Ended(bool ended) {
        std::lock_guard g(m_endLock);
        m_ended = ended;
        if (!ended) {
            m_reported = false;
        } else if (m_State == State_Running && !m_reported) {
            m_reported = true;
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        }
    }
    // Called by the stream's destructor. The filter can outlive the stream when others still hold
    // references to it; from here on its pin finds a null stream.
    void Detach() {
        std::lock_guard g(m_streamLock);
        m_stream = nullptr;
    }

private:
    CCritSec m_filterLock;
    std::mutex m_streamLock;
    DirectDrawStream* m_stream;
    StreamSinkPin* m_pin = nullptr;
    IUnknown* m_position = nullptr;
    std::mutex m_endLock;
    bool m_ended = false, m_reported = false;
};

STDMETHODIMP StreamSinkPin::EndOfStream() {
    // During a flush or when stopped, an end of stream belongs to data being thrown away and must
    // not be recorded.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    if (DirectDrawStream* s = Stream())
        s->EndOfStream();
    // Runs after the stream's own EndOfStream, which wakes a waiting Update, and also when no
    // stream is left, so the graph still gets its completion event.
    static_cast<StreamSink*>(m_pFilter)->Ended(true);
    return S_OK;
}

// ---- a sample --------------------------------------------------------------------------------------

class DirectDrawStreamSample final : public CUnknown, public IDirectDrawStreamSample {
public:
    DECLARE_IUNKNOWN
    DirectDrawStreamSample(DirectDrawStream* stream, IDirectDrawSurface* surface, const RECT& rect)
        : CUnknown("Stream sample", nullptr), m_stream(stream), m_surface(surface), m_rect(rect) {
        // A sample keeps the stream and its surface alive for its whole life; the stream in turn
        // only counts its samples in m_samples and holds no reference to them.
        m_stream->AddRef();
        m_surface->AddRef();
    }
    ~DirectDrawStreamSample() override {
        m_surface->Release();
        // Must precede the Release below, which may destroy the stream if this was the last
        // reference.
        m_stream->SampleGone();
        m_stream->Release();
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IStreamSample)
            return GetInterface(static_cast<IStreamSample*>(this), ppv);
        if (riid == IID_IDirectDrawStreamSample)
            return GetInterface(static_cast<IDirectDrawStreamSample*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP GetMediaStream(IMediaStream** stream) override {
        if (!stream)
            return E_POINTER;
        *stream = m_stream;
        m_stream->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetSampleTimes(STREAM_TIME* start, STREAM_TIME* end, STREAM_TIME* current) override {
        {
            // The block ends before Position is called. Position takes the stream's m_lock, and
            // Receive takes m_timeLock while holding m_lock, so nesting them the other way round
            // here could deadlock.
            std::lock_guard g(m_timeLock);
            if (start)
                *start = m_start;
            if (end)
                *end = m_end;
        }
        if (current)
            *current = m_stream->Position();
        return S_OK;
    }
    STDMETHODIMP SetSampleTimes(const STREAM_TIME*, const STREAM_TIME*) override { return MS_E_INVALIDSTREAMTYPE; }
    STDMETHODIMP Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR) override {
        // Only the synchronous form is offered; an asynchronous request fails rather than
        // returning before the frame is there.
        if (flags || event || apc)
            return E_NOTIMPL;
        // Blocks until a frame has been copied, the stream ends or the multimedia stream stops
        // running.
        return m_stream->Fill(this);
    }
    STDMETHODIMP CompletionStatus(DWORD, DWORD) override { return S_OK; }  // nothing is ever pending
    STDMETHODIMP GetSurface(IDirectDrawSurface** surface, RECT* rect) override {
        if (surface) {
            *surface = m_surface;
            m_surface->AddRef();
        }
        if (rect) {
            std::lock_guard g(m_timeLock);
            *rect = m_rect;
        }
        return S_OK;
    }
    STDMETHODIMP SetRect(const RECT* rect) override {
        if (!rect)
            return E_POINTER;
        RECT checked{};
        // The check takes the stream's m_lock, so it is done before m_timeLock is taken. On
        // failure the old rectangle stays in force.
        HRESULT hr = m_stream->CheckRect(m_surface, rect, &checked);
        if (FAILED(hr))
            return hr;
        std::lock_guard g(m_timeLock);
        m_rect = checked;
        return S_OK;
    }

    IDirectDrawSurface* Surface() { return m_surface; }
    RECT Rect() {
        std::lock_guard g(m_timeLock);
        return m_rect;
    }
    void SetTimes(STREAM_TIME start, STREAM_TIME end) {
        std::lock_guard g(m_timeLock);
        m_start = start;
        m_end = end;
    }

private:
    DirectDrawStream* m_stream;  // counted
    IDirectDrawSurface* m_surface;  // counted
    std::mutex m_timeLock;
    RECT m_rect;
    STREAM_TIME m_start = 0, m_end = 0;
};

// ---- the stream ------------------------------------------------------------------------------------

DirectDrawStream::DirectDrawStream(IMultiMediaStream* owner, IDirectDraw* dd, HRESULT* phr)
    : CUnknown("DirectDraw media stream", nullptr), m_owner(owner), m_dd(dd) {
    m_dd->AddRef();
    // Frames come in the display's format until told otherwise (24-bit on a palette display).
    DDSURFACEDESC mode{};
    mode.dwSize = sizeof mode;
    // m_format starts with a format that has a media subtype and is replaced only by others that
    // have one, here and in SetFormat; CheckMediaType relies on it.
    m_format = Rgb24();
    if (SUCCEEDED(m_dd->GetDisplayMode(&mode)) && SubtypeOf(mode.ddpfPixelFormat) != GUID_NULL)
        m_format = mode.ddpfPixelFormat;
    m_sink = new (std::nothrow) StreamSink(this, phr);
    if (!m_sink) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // The sink starts with a count of zero; this is the stream's own reference, given back in the
    // destructor.
    m_sink->NonDelegatingAddRef();
}

DirectDrawStream::~DirectDrawStream() {
    if (m_sink) {
        // Detached first, since the release need not destroy the filter: a graph may still hold
        // it.
        m_sink->Detach();
        m_sink->NonDelegatingRelease();
    }
    if (m_origin)
        m_origin->Release();
    m_dd->Release();
}

STDMETHODIMP DirectDrawStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaStream)
        return GetInterface(static_cast<IMediaStream*>(this), ppv);
    if (riid == IID_IDirectDrawMediaStream)
        return GetInterface(static_cast<IDirectDrawMediaStream*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

IBaseFilter* DirectDrawStream::Filter() { return m_sink; }
IPin* DirectDrawStream::Input() { return m_sink->Pin(); }

// Owner and graph are uncounted, so they have to be forgotten before they go. Afterwards
// GetMultiMediaStream returns E_UNEXPECTED and Reconnect returns VFW_E_NOT_CONNECTED.
void DirectDrawStream::Detach() {
    std::lock_guard g(m_lock);
    m_owner = nullptr;
    m_graph = nullptr;
}

void DirectDrawStream::Opened(IGraphBuilder* graph, IPin* origin) {
    std::lock_guard g(m_lock);
    m_graph = graph;
    if (m_origin)
        m_origin->Release();
    m_origin = origin;
    if (m_origin)
        m_origin->AddRef();
}

STDMETHODIMP DirectDrawStream::GetMultiMediaStream(IMultiMediaStream** mms) {
    if (!mms)
        return E_POINTER;
    std::lock_guard g(m_lock);
    *mms = m_owner;
    if (!m_owner)
        return E_UNEXPECTED;  // the multimedia stream has gone
    m_owner->AddRef();
    return S_OK;
}

STDMETHODIMP DirectDrawStream::GetInformation(MSPID* purpose, STREAM_TYPE* type) {
    if (purpose)
        *purpose = MSPID_PrimaryVideo;
    if (type)
        *type = STREAMTYPE_READ;
    return S_OK;
}

STDMETHODIMP DirectDrawStream::AllocateSample(DWORD, IStreamSample** sample) {
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    IDirectDrawStreamSample* made = nullptr;
    // The flags are ignored. Without a surface given, CreateSample makes one of exactly the
    // frame's size.
    HRESULT hr = CreateSample(nullptr, nullptr, 0, &made);
    if (SUCCEEDED(hr))
        *sample = made;  // IDirectDrawStreamSample is an IStreamSample
    return hr;
}

void DirectDrawStream::Describe(DDSURFACEDESC* desc) {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    // The size is marked valid only once a connection has supplied it; before that m_width is 0.
    desc->dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT | (m_width ? DDSD_WIDTH | DDSD_HEIGHT : 0);
    desc->dwWidth = m_width;
    desc->dwHeight = m_height;
    desc->ddpfPixelFormat = m_format;
    desc->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
}

STDMETHODIMP DirectDrawStream::GetFormat(DDSURFACEDESC* current, IDirectDrawPalette** palette, DDSURFACEDESC* desired,
                                         DWORD* flags) {
    // The caller must have filled in dwSize of each structure it passes; all four outputs are
    // optional. Current and desired get the same description, as the stream keeps a single format.
    if ((current && current->dwSize != sizeof(DDSURFACEDESC)) || (desired && desired->dwSize != sizeof(DDSURFACEDESC)))
        return DDERR_INVALIDPARAMS;
    std::lock_guard g(m_lock);
    if (!m_width)
        return MS_E_NOSTREAM;  // no file gave the frames a size yet
    if (current)
        Describe(current);
    if (desired)
        Describe(desired);
    if (palette)
        *palette = nullptr;
    if (flags)
        *flags = 0;
    return S_OK;
}

// Changes the pixel format of future frames. All refusals come before m_format is touched, so a
// rejected call leaves the stream as it was. A description without a pixel format succeeds after
// the size check and changes nothing.
STDMETHODIMP DirectDrawStream::SetFormat(const DDSURFACEDESC* desc, IDirectDrawPalette* palette) {
    if (!desc)
        return E_POINTER;
    if (desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    if (palette)
        return DDERR_UNSUPPORTED;  // RGB formats only
    DDPIXELFORMAT old;
    bool reconnect;
    {
        std::lock_guard g(m_lock);
        if (m_samples)
            return MS_E_SAMPLEALLOC;  // the samples' surfaces have the present format
        if (m_running)
            return MS_E_BUSY;
        // The frames keep the file's size: nothing here scales.
        if ((desc->dwFlags & DDSD_WIDTH) && m_width && desc->dwWidth != m_width)
            return MS_E_INCOMPATIBLE;
        if ((desc->dwFlags & DDSD_HEIGHT) && m_height && desc->dwHeight != m_height)
            return MS_E_INCOMPATIBLE;
        if (!(desc->dwFlags & DDSD_PIXELFORMAT))
            return S_OK;
        if (SubtypeOf(desc->ddpfPixelFormat) == GUID_NULL)
            return DDERR_INVALIDPIXELFORMAT;
        old = m_format;
        m_format = desc->ddpfPixelFormat;
        // A format differing only in alpha, or one set before the pin is connected, needs no new
        // connection; the next one is negotiated with the new m_format anyway.
        reconnect = !SameFormat(old, m_format) && m_sink->Pin()->IsConnected();
    }
    if (!reconnect)
        return S_OK;
    // Called without m_lock: connecting comes back into CheckMediaType and Connected, which take
    // this non-recursive mutex themselves.
    HRESULT hr = Reconnect();
    if (FAILED(hr)) {
        // The frames stay as they were.
        {
            std::lock_guard g(m_lock);
            m_format = old;
        }
        // Tries to restore the former chain now that the old format is back. The caller still gets
        // the first failure, which says the new format was not taken.
        Reconnect();
    }
    return hr;
}

// Takes out what the graph put between the parser's output and the sink, and connects them again
// for the present format.
HRESULT DirectDrawStream::Reconnect() {
    IGraphBuilder* graph;
    IPin* origin;
    {
        std::lock_guard g(m_lock);
        graph = m_graph;
        origin = m_origin;
    }
    if (!graph || !origin)
        return VFW_E_NOT_CONNECTED;
    std::vector<IBaseFilter*> between;
    IPin* in = m_sink->Pin();
    // Walks upstream from the sink, one filter per step, until it meets the origin pin. With
    // origin, decoder, converter and sink in a row, it collects the converter, then the decoder,
    // and stops. Connected directly to the origin, it collects nothing. The limit of 16 bounds the
    // walk.
    for (int step = 0; step < 16; ++step) {
        IPin* out = nullptr;
        if (FAILED(in->ConnectedTo(&out)) || !out)
            break;
        // Compared before the reference is dropped. The filter owning the origin pin is not one to
        // remove, so its reference is released at once.
        const bool reached = out == origin;
        PIN_INFO info{};
        out->QueryPinInfo(&info);
        out->Release();
        if (reached || !info.pFilter) {
            if (info.pFilter)
                info.pFilter->Release();
            break;
        }
        between.push_back(info.pFilter);  // counted until removed
        // Upstream through the filter's connected input.
        IEnumPins* pins = nullptr;
        in = nullptr;
        if (SUCCEEDED(info.pFilter->EnumPins(&pins))) {
            IPin* p = nullptr;
            // Takes the first input pin that has a peer; unconnected inputs and outputs are passed
            // over. If there is none, the walk ends with the filters found so far.
            while (!in && pins->Next(1, &p, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                IPin* peer = nullptr;
                if (SUCCEEDED(p->QueryDirection(&dir)) && dir == PINDIR_INPUT && SUCCEEDED(p->ConnectedTo(&peer)) && peer) {
                    peer->Release();
                    in = p;  // the filter keeps it alive
                }
                p->Release();
            }
            pins->Release();
        }
        if (!in)
            break;
    }
    // The filters are removed only after the walk, because it depends on their connections. Each
    // release gives back the reference QueryPinInfo added.
    for (IBaseFilter* f : between) {
        graph->RemoveFilter(f);
        f->Release();
    }
    graph->Disconnect(m_sink->Pin());
    graph->Disconnect(origin);
    // The graph builder may insert new decoders or converters here; the sink accepts only types
    // matching the present m_format, which steers its choice.
    return graph->Connect(origin, m_sink->Pin());
}

STDMETHODIMP DirectDrawStream::GetDirectDraw(IDirectDraw** dd) {
    if (!dd)
        return E_POINTER;
    std::lock_guard g(m_lock);
    *dd = m_dd;
    m_dd->AddRef();
    return S_OK;
}

STDMETHODIMP DirectDrawStream::SetDirectDraw(IDirectDraw* dd) {
    if (!dd)
        return E_POINTER;
    std::lock_guard g(m_lock);
    // Existing samples have surfaces from the old display object, so it cannot be swapped while
    // any remain.
    if (m_samples)
        return MS_E_SAMPLEALLOC;
    // The new reference is taken before the old one is dropped, so passing the object already in
    // use does not destroy it.
    dd->AddRef();
    m_dd->Release();
    m_dd = dd;
    return S_OK;
}

// Checks that a surface can take a frame and gives the rectangle to use; a null rect means the
// frame's size at the top left corner. For 320x240 frames on a 640x480 surface, {100, 100, 420,
// 340} passes, while {400, 0, 720, 240} fails because 720 exceeds the width.
HRESULT DirectDrawStream::CheckRect(IDirectDrawSurface* surface, const RECT* rect, RECT* out) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = surface->GetSurfaceDesc(&desc);
    if (FAILED(hr))
        return hr;
    std::lock_guard g(m_lock);
    if (!m_width)
        return MS_E_NOSTREAM;
    if (!SameFormat(desc.ddpfPixelFormat, m_format))
        return DDERR_INVALIDPIXELFORMAT;
    RECT r{0, 0, LONG(m_width), LONG(m_height)};
    if (rect)
        r = *rect;
    // A frame goes whole into the rectangle, unscaled.
    if (r.left < 0 || r.top < 0 || r.right - r.left != LONG(m_width) || r.bottom - r.top != LONG(m_height) ||
        r.right > LONG(desc.dwWidth) || r.bottom > LONG(desc.dwHeight))
        return DDERR_INVALIDRECT;
    *out = r;
    return S_OK;
}

STDMETHODIMP DirectDrawStream::CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD,
                                            IDirectDrawStreamSample** sample) {
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    IDirectDrawSurface* own = nullptr;
    if (!surface) {
        DDSURFACEDESC desc{};
        IDirectDraw* dd;
        {
            std::lock_guard g(m_lock);
            if (!m_width)
                return MS_E_NOSTREAM;
            Describe(&desc);
            dd = m_dd;
            // The extra reference lets CreateSurface run outside m_lock even if SetDirectDraw
            // replaces m_dd meanwhile.
            dd->AddRef();
        }
        HRESULT hr = dd->CreateSurface(&desc, &own, nullptr);
        dd->Release();
        if (FAILED(hr))
            return hr;
        surface = own;
        // The new surface is exactly one frame in size, so a caller's rectangle has no meaning and
        // is dropped.
        rect = nullptr;
    }
    RECT r{};
    HRESULT hr = CheckRect(surface, rect, &r);
    if (SUCCEEDED(hr)) {
        {
            std::lock_guard g(m_lock);
            // Balanced by SampleGone in the sample's destructor. While the count is above zero,
            // SetFormat and SetDirectDraw refuse to change anything.
            ++m_samples;
        }
        auto* made = new DirectDrawStreamSample(this, surface, r);
        made->NonDelegatingAddRef();
        *sample = made;
    }
    // On success the sample holds its own reference to the surface; on failure this release frees
    // it.
    if (own)
        own->Release();
    return hr;
}

void DirectDrawStream::SampleGone() {
    std::lock_guard g(m_lock);
    --m_samples;
}

STDMETHODIMP DirectDrawStream::GetTimePerFrame(STREAM_TIME* frameTime) {
    if (!frameTime)
        return E_POINTER;
    if (!m_sink->Pin()->IsConnected())
        return MS_E_NOSTREAM;
    // The time is in units of 100 ns, as STREAM_TIME is: 25 frames per second give 400000.
    const VIDEOINFOHEADER* vih = VideoInfo(m_sink->Pin()->CurrentMediaType());
    if (!vih)
        return MS_E_NOSTREAM;
    *frameTime = vih->AvgTimePerFrame;
    return S_OK;
}

void DirectDrawStream::SetRunning(bool running) {
    std::lock_guard g(m_lock);
    m_running = running;
    // Turning running off must wake a blocked Fill, which then returns MS_E_NOTRUNNING.
    m_changed.notify_all();
}

void DirectDrawStream::Sought(STREAM_TIME t) {
    // The end of the stream is left alone: a running graph flushes on the seek, which clears it,
    // and the new segment may have ended already (a seek to the very end) before this is called.
    // A stopped graph clears it when it becomes active.
    std::lock_guard g(m_lock);
    m_position = t;
    m_segmentStart = t;
    // This resets the filter's completion record, which is separate from m_eos, so that a later
    // end posts EC_COMPLETE again. Ended takes m_endLock inside m_lock here; the pin's EndOfStream
    // calls stream and filter one after the other and nests neither.
    m_sink->Ended(false);
}

STREAM_TIME DirectDrawStream::Position() {
    std::lock_guard g(m_lock);
    return m_position;
}

// ---- streaming -------------------------------------------------------------------------------------

HRESULT DirectDrawStream::CheckMediaType(const CMediaType* mt) {
    const VIDEOINFOHEADER* vih = VideoInfo(*mt);
    if (!vih)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER& h = vih->bmiHeader;
    std::lock_guard g(m_lock);
    // The depth is checked besides the subtype, since the header could contradict it and CopyFrame
    // computes its row sizes from the header.
    if (*mt->Subtype() != SubtypeOf(m_format) || h.biBitCount != m_format.dwRGBBitCount)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Bit fields are allowed for 16 bits only, where a header may use them to tell 565 from 555.
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && h.biBitCount == 16))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The sign of the height only gives the row order, top-down when negative; both are accepted.
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biWidth <= 0 || height == 0 || h.biWidth > 16384 || height > 16384)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Once a size is known, a reconnection has to keep it, as the surfaces and rectangles already
    // handed out were measured against it.
    if (m_width && (DWORD(h.biWidth) != m_width || DWORD(height) != m_height))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// The type has passed CheckMediaType, so it has a video header and a size within the limits. The
// height is stored without its sign.
void DirectDrawStream::Connected(const CMediaType& mt) {
    const VIDEOINFOHEADER* vih = VideoInfo(mt);
    std::lock_guard g(m_lock);
    m_width = DWORD(vih->bmiHeader.biWidth);
    m_height = DWORD(vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight);
}

HRESULT DirectDrawStream::Receive(IMediaSample* sample) {
    // Frames before a seek's position only prepare a decoder.
    if (sample->IsPreroll() == S_OK)
        return S_OK;
    std::unique_lock lock(m_lock);
    // Holds the graph back until an Update wants a frame. m_filled has to be false too: after a
    // copy m_waiting stays set until Fill wakes, and a second frame would overwrite the first.
    m_changed.wait(lock, [&] { return (m_waiting && !m_filled) || m_flushing || !m_active; });
    // Tested before m_waiting is used, which may be null when a flush or stop caused the wake-up.
    if (m_flushing || !m_active)
        return S_FALSE;
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT times = sample->GetTime(&start, &stop);
    // m_lock stays held during the copy, so Fill cannot return and let its sample go in the middle
    // of it. A failed copy is reported through Update; the graph just carries on.
    m_fillResult = CopyFrame(sample, m_waiting);
    if (SUCCEEDED(m_fillResult)) {
        // Sample times count from the start of the segment. After a seek to 5 s (50000000), a
        // sample stamped 400000 becomes 50400000. Without a valid stop time, the end equals the
        // start.
        start += m_segmentStart;
        stop = times == S_OK ? stop + m_segmentStart : start;
        m_waiting->SetTimes(start, stop);
        m_position = start;
    }
    m_filled = true;
    m_changed.notify_all();
    return S_OK;
}

HRESULT DirectDrawStream::CopyFrame(IMediaSample* in, DirectDrawStreamSample* to) {
    const VIDEOINFOHEADER* vih = VideoInfo(m_sink->Pin()->CurrentMediaType());
    if (!vih)
        return VFW_E_NOT_CONNECTED;
    const BITMAPINFOHEADER& h = vih->bmiHeader;
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // DIB rows are padded to four bytes, while rowBytes is the pixel data alone. A width of 5 at
    // 24 bits gives (120 + 31) / 32 * 4 = 16 for the stride and 15 for rowBytes, so the padding is
    // never written to the surface.
    const size_t stride = (size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const size_t rowBytes = size_t(h.biWidth) * h.biBitCount / 8;
    BYTE* bits = nullptr;
    if (FAILED(in->GetPointer(&bits)) || !bits || size_t(in->GetActualDataLength()) < stride * size_t(rows))
        return MS_E_INCOMPATIBLE;  // not a whole frame
    RECT r = to->Rect();
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    // Locking with a rectangle makes lpSurface point at its top left corner, so the rows below
    // need no offset of their own.
    HRESULT hr = to->Surface()->Lock(&r, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(hr))
        return hr;
    auto* dst = static_cast<BYTE*>(locked.lpSurface);
    for (LONG y = 0; y < rows; ++y) {
        // With a positive height of 240, target row 0 comes from source row 239 and row 239 from
        // row 0; with a negative height the rows keep their order.
        const BYTE* src = bits + stride * size_t(h.biHeight > 0 ? rows - 1 - y : y);  // DIBs are bottom-up
        std::memcpy(dst + ptrdiff_t(y) * locked.lPitch, src, rowBytes);
    }
    to->Surface()->Unlock(nullptr);
    return S_OK;
}

void DirectDrawStream::EndOfStream() {
    std::lock_guard g(m_lock);
    // A stopping graph lets a waiting frame go (Active(false)) before the filter counts as stopped, so
    // the source's closing end of stream may still arrive: it ends nothing of a stream that no longer
    // runs (and the next run starts without it).
    if (!m_active)
        return;
    m_eos = true;
    // Wakes a waiting Fill, which then returns MS_S_ENDOFSTREAM.
    m_changed.notify_all();
}

// The start of a flush turns away a frame held in Receive. Its end also clears m_eos, since new
// data follows. A waiting Fill is not ended by a flush; it goes on to wait for a frame from after
// it.
void DirectDrawStream::Flushing(bool begin) {
    std::lock_guard g(m_lock);
    m_flushing = begin;
    if (!begin)
        m_eos = false;
    m_changed.notify_all();
}

void DirectDrawStream::NewSegment(REFERENCE_TIME start) {
    std::lock_guard g(m_lock);
    m_segmentStart = start;
}

// True lets Receive wait for an Update and clears the end left from an earlier run; false makes a
// waiting Receive return S_FALSE, so that the streaming thread can finish.
void DirectDrawStream::Active(bool active) {
    std::lock_guard g(m_lock);
    m_active = active;
    if (active)
        m_eos = false;
    m_changed.notify_all();
}

// The application's half of the exchange. It registers the sample, wakes Receive and sleeps until
// the frame is copied. Update callers depend on the stream running and on no other sample waiting.
HRESULT DirectDrawStream::Fill(DirectDrawStreamSample* sample) {
    std::unique_lock lock(m_lock);
    if (!m_running)
        return MS_E_NOTRUNNING;
    if (m_waiting)
        return MS_E_BUSY;  // one update at a time
    if (m_eos)
        return MS_S_ENDOFSTREAM;
    m_waiting = sample;
    // Reset together with setting m_waiting; the two open the gate in Receive for exactly one
    // frame.
    m_filled = false;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_filled || m_eos || !m_running; });
    m_waiting = nullptr;
    // Looked at before m_eos: if the last frame and the end both arrive before this thread wakes,
    // the frame is still delivered and the next Update reports the end.
    if (m_filled)
        return m_fillResult;
    return m_eos ? MS_S_ENDOFSTREAM : MS_E_NOTRUNNING;
}

}  // namespace dshow_impl
