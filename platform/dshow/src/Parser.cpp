#include "Parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objbase.h"

namespace dshow_impl {

bool ReadExactly(IAsyncReader* reader, uint64_t offset, void* buffer, uint32_t bytes) {
    if (bytes == 0)
        return true;
    if (bytes > 0x7FFFFFFF || offset > uint64_t(0x7FFFFFFFFFFFFFFFLL))
        return false;
    return reader->SyncRead(LONGLONG(offset), LONG(bytes), static_cast<BYTE*>(buffer)) == S_OK;
}

GUID FourccSubtype(DWORD fourcc) {
    GUID g = MEDIATYPE_Video;  // the four-character-code family
    g.Data1 = fourcc;
    return g;
}

uint64_t Track::SampleAt(REFERENCE_TIME t) const {
    if (t <= 0)
        return 0;
    // Round up, then step back where the rounding went past a sample that starts exactly at t.
    const double at = std::ceil(double(t) * rate / (double(scale) * 10000000.0)) - first;
    if (at <= 0)
        return 0;
    auto n = uint64_t(at);
    while (n > 0 && TimeOf(n - 1) >= t)
        --n;
    return std::min(n, Samples());
}

// ---- the input pin ---------------------------------------------------------------------------------

class ParserInput final : public CBasePin {
public:
    ParserInput(ParserFilter* f, HRESULT* phr) : CBasePin("Parser input", f, f->pStateLock(), phr, u"Input", PINDIR_INPUT), m_parser(f) {}

    HRESULT CheckMediaType(const CMediaType* mt) override {
        if (*mt->Type() != MEDIATYPE_Stream)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return *mt->Subtype() == m_parser->FileSubtype() || *mt->Subtype() == GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckConnect(IPin* pin) override {
        HRESULT hr = CBasePin::CheckConnect(pin);
        if (FAILED(hr))
            return hr;
        IAsyncReader* reader = nullptr;
        if (FAILED(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))) || !reader)
            return VFW_E_NO_TRANSPORT;
        reader->Release();
        return S_OK;
    }
    HRESULT CompleteConnect(IPin* pin) override {
        HRESULT hr = CBasePin::CompleteConnect(pin);
        return FAILED(hr) ? hr : m_parser->MakeStreams(pin);
    }
    HRESULT BreakConnect() override {
        m_parser->DropStreams();
        return CBasePin::BreakConnect();
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    ParserFilter* m_parser;
};

// ---- the filter ------------------------------------------------------------------------------------

ParserFilter::ParserFilter(LPCTSTR name, LPUNKNOWN pUnk, REFCLSID clsid) : CSource(name, pUnk, clsid) {
    HRESULT hr = S_OK;
    m_input = new ParserInput(this, &hr);
}

ParserFilter::~ParserFilter() {
    if (m_reader)
        m_reader->Release();
    m_retired.clear();
    delete m_input;
}

int ParserFilter::GetPinCount() { return 1 + CSource::GetPinCount(); }

CBasePin* ParserFilter::GetPin(int n) { return n == 0 ? m_input : CSource::GetPin(n - 1); }

STDMETHODIMP ParserFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    if (std::u16string_view(Id) == u"Input") {
        *ppPin = m_input;
        m_input->AddRef();
        return S_OK;
    }
    // The streams by their number from 1, as their QueryId gives it.
    *ppPin = nullptr;
    size_t n = 0;
    for (const WCHAR* p = Id; *p; ++p) {
        if (*p < u'0' || *p > u'9' || n > 100000)
            return VFW_E_NOT_FOUND;
        n = n * 10 + size_t(*p - u'0');
    }
    CAutoLock lock(pStateLock());
    if (n == 0 || n > m_paStreams.size())
        return VFW_E_NOT_FOUND;
    *ppPin = m_paStreams[n - 1];
    (*ppPin)->AddRef();
    return S_OK;
}

HRESULT ParserFilter::MakeStreams(IPin* peer) {
    IAsyncReader* reader = nullptr;
    if (FAILED(peer->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))) || !reader)
        return VFW_E_NO_TRANSPORT;
    LONGLONG total = 0, available = 0;
    std::vector<Track> tracks;
    HRESULT hr = reader->Length(&total, &available);
    if (SUCCEEDED(hr))
        hr = total < 0 ? VFW_E_INVALID_FILE_FORMAT : Parse(reader, uint64_t(total), &tracks);
    if (SUCCEEDED(hr) && tracks.empty())
        hr = VFW_E_INVALID_FILE_FORMAT;
    if (FAILED(hr)) {
        reader->Release();
        return hr;
    }
    CAutoLock lock(pStateLock());
    m_reader = reader;
    for (auto& t : tracks) {
        HRESULT made = S_OK;
        new ParserStream(&made, this, std::move(t));  // registers itself with the filter
    }
    return S_OK;
}

void ParserFilter::DropStreams() {
    CAutoLock lock(pStateLock());
    while (!m_paStreams.empty()) {
        auto* s = static_cast<ParserStream*>(m_paStreams.back());
        if (IPin* peer = s->GetConnected()) {
            peer->AddRef();
            peer->Disconnect();
            s->Disconnect();
            peer->Release();
        }
        RemovePin(s);
        m_retired.emplace_back(s);
    }
    if (m_reader) {
        m_reader->Release();
        m_reader = nullptr;
    }
}

// ---- an output stream ------------------------------------------------------------------------------

ParserStream::ParserStream(HRESULT* phr, ParserFilter* filter, Track track)
    : CSourceStream("Parser stream", phr, filter, track.name.c_str()),
      m_parser(filter),
      m_track(std::move(track)),
      m_duration(m_track.TimeOf(m_track.Samples())),
      m_stop(m_duration) {}

STDMETHODIMP ParserStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT ParserStream::GetMediaType(CMediaType* pmt) {
    *pmt = m_track.type;
    return S_OK;
}

HRESULT ParserStream::CheckMediaType(const CMediaType* pmt) { return *pmt == m_track.type ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }

uint32_t ParserStream::BufferBytes() const {
    if (m_track.generated || !m_track.sampleSize)
        return std::max<uint32_t>(m_track.largest, 1);
    // About a tenth of a second of fixed-size samples, never more than the stream holds.
    const uint64_t perTenth = std::max<uint64_t>(uint64_t(m_track.rate) / (uint64_t(m_track.scale) * 10), 1);
    const uint64_t bytes = std::min<uint64_t>(perTenth * m_track.sampleSize, std::max<uint64_t>(m_track.bytes, m_track.sampleSize));
    return uint32_t(std::min<uint64_t>(bytes, 1u << 24));
}

HRESULT ParserStream::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) {
    ALLOCATOR_PROPERTIES want = *req, actual{};
    // Enough buffers that reading runs ahead of a downstream that works on its own thread (a
    // queued stream, see Active), within a few megabytes. The reading thread sleeps once per half of them gone (Deliver), and
    // on a virtual machine a wake-up costs several times the read of a small frame: small frames
    // get up to 256 buffers, so that the wake-ups weigh little beside the frames.
    const long ahead = long(std::clamp<uint32_t>((4u << 20) / std::max<uint32_t>(BufferBytes(), 1), 2, 256));
    want.cBuffers = std::max(want.cBuffers, ahead);
    want.cbBuffer = std::max<long>(want.cbBuffer, long(BufferBytes()));
    want.cbAlign = std::max(want.cbAlign, 1L);
    HRESULT hr = alloc->SetProperties(&want, &actual);
    return FAILED(hr) ? hr : actual.cbBuffer < long(BufferBytes()) ? E_FAIL : S_OK;
}

HRESULT ParserStream::ReadBytes(uint64_t from, uint32_t bytes, BYTE* out) {
    size_t i = size_t(std::upper_bound(m_track.before.begin(), m_track.before.end(), from) - m_track.before.begin() - 1);
    while (bytes) {
        const auto& p = m_track.pieces[i];
        const uint64_t within = from - m_track.before[i];
        const auto n = uint32_t(std::min<uint64_t>(bytes, p.size - within));
        if (!ReadExactly(m_parser->Reader(), p.offset + within, out, n))
            return VFW_E_FILE_TOO_SHORT;
        out += n, from += n, bytes -= n;
        ++i;
    }
    return S_OK;
}

HRESULT ParserStream::FillBuffer(IMediaSample* sample) {
    CAutoLock lock(&m_posLock);
    const uint64_t count = m_track.Samples();
    // Empty pieces (dropped frames) carry nothing to show.
    while (!m_track.generated && !m_track.sampleSize && m_next < count && m_track.pieces[size_t(m_next)].size == 0)
        ++m_next;
    if (m_next >= count || m_track.TimeOf(m_next) >= m_stop)
        return S_FALSE;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    const long room = sample->GetSize();
    uint64_t first = m_next, last;
    uint32_t bytes;
    bool key = true;
    if (m_track.generated) {
        const uint64_t end = std::min(count, std::max(m_track.SampleAt(m_stop), first + 1));
        if (HRESULT hr = m_parser->Generate(m_track, first, end, m_discontinuity, p, uint32_t(room), &last, &bytes); FAILED(hr))
            return hr;
    } else if (!m_track.sampleSize) {
        const auto& piece = m_track.pieces[size_t(first)];
        if (piece.size > uint32_t(room))
            return VFW_E_BUFFER_OVERFLOW;
        // Read by the worker that goes on to deliver it (frames are never queued, see Active),
        // into the sample just before it goes downstream.
        if (!ReadExactly(m_parser->Reader(), piece.offset, p, piece.size))
            return VFW_E_FILE_TOO_SHORT;
        bytes = piece.size;
        key = piece.key;
        last = first + 1;
    } else {
        uint64_t n = std::max<uint64_t>(uint64_t(room) / m_track.sampleSize, 1);
        n = std::min(n, count - first);
        // Up to the stop position only.
        const uint64_t end = std::max(m_track.SampleAt(m_stop), first + 1);
        n = std::min(n, end - first);
        bytes = uint32_t(n * m_track.sampleSize);
        if (HRESULT hr = ReadBytes(first * m_track.sampleSize, bytes, p); FAILED(hr))
            return hr;
        last = first + n;
    }
    REFERENCE_TIME t0 = REFERENCE_TIME(double(m_track.TimeOf(first) - m_start) / m_rate);
    REFERENCE_TIME t1 = REFERENCE_TIME(double(m_track.TimeOf(last) - m_start) / m_rate);
    sample->SetActualDataLength(long(bytes));
    sample->SetTime(&t0, &t1);
    LONGLONG m0 = LONGLONG(first), m1 = LONGLONG(last);
    sample->SetMediaTime(&m0, &m1);
    sample->SetSyncPoint(key);
    // Samples before the start (from the key frame on) only prepare the decoder.
    sample->SetPreroll(m_track.TimeOf(last) <= m_start && m_start > 0);
    sample->SetDiscontinuity(m_discontinuity);
    m_discontinuity = false;
    m_next = last;
    return S_OK;
}

void ParserStream::Rewind() {
    // From the key frame at or before the start: the frames between prepare the decoder.
    uint64_t at = m_track.SampleAt(m_start);
    if (at > 0 && (at >= m_track.Samples() || m_track.TimeOf(at) > m_start))
        --at;
    if (!m_track.sampleSize)
        while (at > 0 && at < m_track.pieces.size() && !m_track.pieces[size_t(at)].key)
            --at;
    m_next = at;
    m_discontinuity = true;
}

// Each start from stopped plays from the current position again.
HRESULT ParserStream::OnThreadCreate() {
    CAutoLock pos(&m_posLock);
    Rewind();
    return S_OK;
}

// ---- delivery ------------------------------------------------------------------------------------


HRESULT ParserStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    // Frames (one piece of the file a sample) go downstream from this stream's worker itself, each
    // read into the sample just before it goes: the thread that reads a frame decodes it, in the
    // buffer that came back last (still in its caches), with no hand-over to another thread and no
    // wake-ups between the two. A queue's thread would do the same reads and decodes, only with
    // this worker handing it the samples.
    const bool frames = !m_track.generated && !m_track.sampleSize;
    if (IsConnected() && !m_queue && !m_pFilter->IsActive() && !frames) {
        HRESULT made = S_OK;
        // Queued when the peer may block; a peer that never blocks takes the samples directly.
        m_queue = std::make_unique<COutputQueue>(GetConnected(), &made, TRUE, FALSE);
        if (FAILED(made)) {
            m_queue.reset();
            return made;
        }
        // Downstream holds a sample or two of the allocator's while it works on them.
        ALLOCATOR_PROPERTIES props{};
        m_queueFull = m_pAllocator && SUCCEEDED(m_pAllocator->GetProperties(&props)) ? size_t(std::max(props.cBuffers - 2, 0L)) : 0;
    }
    HRESULT hr = CSourceStream::Active();
    if (FAILED(hr))
        m_queue.reset();
    return hr;
}

HRESULT ParserStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_queue)
        m_queue->ReleaseWaiters();  // a worker waiting for room sees the stop command
    HRESULT hr = CSourceStream::Inactive();  // the worker has ended: nothing more goes into the queue
    m_queue.reset();
    return hr;
}

HRESULT ParserStream::Deliver(IMediaSample* sample) {
    if (!m_queue)
        return CSourceStream::Deliver(sample);
    sample->AddRef();  // the queue takes this reference over
    HRESULT hr = m_queue->Receive(sample);
    // A full queue: read on once half of it has gone downstream, so that neither side wakes the
    // other for every sample.
    if (hr == S_OK && m_queueFull > 1)
        m_queue->WaitForRoom(m_queueFull, m_queueFull / 2);
    return hr;
}

HRESULT ParserStream::DeliverEndOfStream() {
    if (!m_queue)
        return CSourceStream::DeliverEndOfStream();
    m_queue->EOS();
    return S_OK;
}

HRESULT ParserStream::DeliverBeginFlush() {
    if (!m_queue)
        return CSourceStream::DeliverBeginFlush();
    m_queue->BeginFlush();
    return S_OK;
}

HRESULT ParserStream::DeliverEndFlush() {
    if (!m_queue)
        return CSourceStream::DeliverEndFlush();
    m_queue->EndFlush();
    return S_OK;
}

HRESULT ParserStream::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (!m_queue)
        return CSourceStream::DeliverNewSegment(start, stop, rate);
    m_queue->NewSegment(start, stop, rate);
    return S_OK;
}

// ---- seeking ---------------------------------------------------------------------------------------

STDMETHODIMP ParserStream::GetCapabilities(DWORD* c) {
    if (!c)
        return E_POINTER;
    *c = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
         AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}
STDMETHODIMP ParserStream::CheckCapabilities(DWORD* c) {
    if (!c)
        return E_POINTER;
    DWORD have = 0;
    GetCapabilities(&have);
    const DWORD asked = *c;
    *c &= have;
    return *c == asked ? S_OK : *c ? S_FALSE : E_FAIL;
}
STDMETHODIMP ParserStream::IsFormatSupported(const GUID* f) {
    if (!f)
        return E_POINTER;
    return *f == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}
STDMETHODIMP ParserStream::QueryPreferredFormat(GUID* f) {
    if (!f)
        return E_POINTER;
    *f = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}
STDMETHODIMP ParserStream::GetTimeFormat(GUID* f) { return QueryPreferredFormat(f); }
STDMETHODIMP ParserStream::IsUsingTimeFormat(const GUID* f) { return IsFormatSupported(f); }
STDMETHODIMP ParserStream::SetTimeFormat(const GUID* f) {
    if (!f)
        return E_POINTER;
    return *f == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}
STDMETHODIMP ParserStream::GetDuration(LONGLONG* d) {
    if (!d)
        return E_POINTER;
    *d = m_duration;
    return S_OK;
}
STDMETHODIMP ParserStream::GetStopPosition(LONGLONG* s) {
    if (!s)
        return E_POINTER;
    CAutoLock lock(&m_posLock);
    *s = m_stop;
    return S_OK;
}
STDMETHODIMP ParserStream::GetCurrentPosition(LONGLONG* c) {
    if (!c)
        return E_POINTER;
    CAutoLock lock(&m_posLock);
    *c = m_start;
    return S_OK;
}
STDMETHODIMP ParserStream::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
    if (!target)
        return E_POINTER;
    const GUID media = TIME_FORMAT_MEDIA_TIME;
    if ((targetFormat && *targetFormat != media && *targetFormat != GUID_NULL) ||
        (sourceFormat && *sourceFormat != media && *sourceFormat != GUID_NULL))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}
STDMETHODIMP ParserStream::SetPositions(LONGLONG* cur, DWORD cf, LONGLONG* stop, DWORD sf) {
    if (((cf & 3) && !cur) || ((sf & 3) && !stop))
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    REFERENCE_TIME start, end;
    {
        CAutoLock pos(&m_posLock);
        switch (cf & 3) {
        case AM_SEEKING_AbsolutePositioning: start = *cur; break;
        case AM_SEEKING_RelativePositioning: start = m_start + *cur; break;
        case AM_SEEKING_IncrementalPositioning: start = m_start + *cur; break;
        default: start = m_start; break;
        }
        switch (sf & 3) {
        case AM_SEEKING_AbsolutePositioning: end = *stop; break;
        case AM_SEEKING_RelativePositioning: end = m_stop + *stop; break;
        case AM_SEEKING_IncrementalPositioning: end = start + *stop; break;
        default: end = m_stop; break;
        }
    }
    if (!(cf & 3)) {
        // Only the stop moves: the stream goes on from where it is.
        CAutoLock pos(&m_posLock);
        m_stop = std::clamp<REFERENCE_TIME>(end, 0, m_duration);
        return S_OK;
    }
    const bool active = ThreadExists();
    if (active) {
        DeliverBeginFlush();
        Stop();
        DeliverEndFlush();
    }
    {
        CAutoLock pos(&m_posLock);
        m_start = std::clamp<REFERENCE_TIME>(start, 0, m_duration);
        m_stop = std::clamp<REFERENCE_TIME>(end, 0, m_duration);
        Rewind();
    }
    if (active) {
        DeliverNewSegment(m_start, m_stop, m_rate);
        Pause();
    }
    return S_OK;
}
STDMETHODIMP ParserStream::GetPositions(LONGLONG* c, LONGLONG* s) {
    if (!c || !s)
        return E_POINTER;
    GetCurrentPosition(c);
    return GetStopPosition(s);
}
STDMETHODIMP ParserStream::GetAvailable(LONGLONG* e, LONGLONG* l) {
    if (e)
        *e = 0;
    if (l)
        *l = m_duration;
    return S_OK;
}
STDMETHODIMP ParserStream::SetRate(double r) {
    if (r <= 0)
        return E_INVALIDARG;
    CAutoLock pos(&m_posLock);
    m_rate = r;
    return S_OK;
}
STDMETHODIMP ParserStream::GetRate(double* r) {
    if (!r)
        return E_POINTER;
    *r = m_rate;
    return S_OK;
}
STDMETHODIMP ParserStream::GetPreroll(LONGLONG* p) {
    if (!p)
        return E_POINTER;
    *p = 0;
    return S_OK;
}

}  // namespace dshow_impl
