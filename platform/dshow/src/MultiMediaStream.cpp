// The multimedia stream object: a media graph of its own (or the caller's), the streams added to it
// by purpose, and a file opened for reading whose media the graph connects to those streams
// through the file source, the parser and whatever decoders the formats need.
#include <algorithm>
#include <new>
#include <vector>

#include "DirectDrawStream.h"
#include "plat/Com.h"

namespace dshow_impl {
namespace {

// Returns a counted pointer that the caller must release, or null when unk is null or does not
// offer iid. The iid must be the one belonging to T, since the cast checks nothing.
template <class T>
T* QueryOf(IUnknown* unk, REFIID iid) {
    T* p = nullptr;
    if (unk && FAILED(unk->QueryInterface(iid, reinterpret_cast<void**>(&p))))
        p = nullptr;
    return p;
}

// Gives the filter that owns the pin, or null if the query fails. QueryPinInfo adds a reference to
// pFilter, and that reference passes to the caller.
IBaseFilter* OwnerOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    return info.pFilter;  // counted
}

// The output of the filter right after `source` on the way up from `sink`: the parser's pin that
// the stream's chain starts from.
IPin* OriginOf(IPin* sink, IBaseFilter* source) {
    // This variable owns one reference at a time. The AddRef lets the first round release the sink
    // just as later rounds release the pins they climbed from.
    IPin* in = sink;
    in->AddRef();
    // Each round climbs one filter, from an input pin to the output feeding it and on to that
    // filter's own input. With source, parser, decoder and sink in a row, round one finds the
    // decoder's output, fed by the parser; round two finds the parser's output, fed by the source,
    // and returns it. A chain not resolved in 16 rounds gives null.
    for (int step = 0; step < 16; ++step) {
        IPin* out = nullptr;
        in->ConnectedTo(&out);
        in->Release();
        in = nullptr;
        if (!out)
            return nullptr;
        IBaseFilter* filter = OwnerOf(out);
        if (!filter) {
            out->Release();
            return nullptr;
        }
        // The filter's connected input, and whether it is fed by the source itself.
        IEnumPins* pins = nullptr;
        bool fedBySource = false;
        if (SUCCEEDED(filter->EnumPins(&pins))) {
            IPin* p = nullptr;
            // Stops at the first connected input, so only that one is followed on a filter with
            // several.
            while (!in && pins->Next(1, &p, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                IPin* peer = nullptr;
                if (SUCCEEDED(p->QueryDirection(&dir)) && dir == PINDIR_INPUT && SUCCEEDED(p->ConnectedTo(&peer)) && peer) {
                    IBaseFilter* up = OwnerOf(peer);
                    fedBySource = up == source;
                    if (up)
                        up->Release();
                    peer->Release();
                    in = p;
                    // Keeps the pin for the next round, since p is released below in either case.
                    in->AddRef();
                }
                p->Release();
            }
            pins->Release();
        }
        filter->Release();
        if (fedBySource) {
            in->Release();
            return out;  // counted
        }
        out->Release();
        // A filter without a connected input ends the climb. A source joined straight to the sink
        // comes here too, so the origin can be null after a good connection.
        if (!in)
            return nullptr;
    }
    if (in)
        in->Release();
    return nullptr;
}

// Calls build on each other: Initialize sets the graph, AddMediaStream adds the sink, OpenFile
// connects the file, and only then do state, time and seek calls work. A non-null m_source marks
// an open file: it bars further streams and a second file. Public methods that touch the members
// take m_lock; SetStateLocked and the connecting helpers rely on their caller holding it.
class MultiMediaStream final : public CUnknown, public IAMMultiMediaStream {
public:
    DECLARE_IUNKNOWN
    explicit MultiMediaStream(LPUNKNOWN pUnk) : CUnknown("Multimedia stream", pUnk) {}
    // The streams stop first, so that no update is left waiting while the graph stops. The graph
    // is released last because removing the streams' filters still needs it.
    ~MultiMediaStream() override {
        if (m_control) {
            for (DirectDrawStream* s : m_streams)
                s->SetRunning(false);
            m_control->Stop();
            m_control->Release();
        }
        for (DirectDrawStream* s : m_streams) {
            if (m_graph)
                m_graph->RemoveFilter(s->Filter());
            // Callers may hold references from GetMediaStream or AddMediaStream, so a stream can
            // outlive this object. It is therefore detached before the reference held here goes.
            s->Detach();
            s->Release();
        }
        if (m_source)
            m_source->Release();
        if (m_seeking)
            m_seeking->Release();
        if (m_graph)
            m_graph->Release();
    }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* s = new (std::nothrow) MultiMediaStream(pUnk);
        if (!s && phr)
            *phr = E_OUTOFMEMORY;
        return s;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMultiMediaStream)
            return GetInterface(static_cast<IMultiMediaStream*>(this), ppv);
        if (riid == IID_IAMMultiMediaStream)
            return GetInterface(static_cast<IAMMultiMediaStream*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // ---- IAMMultiMediaStream ---------------------------------------------------------------------
    STDMETHODIMP Initialize(STREAM_TYPE type, DWORD, IGraphBuilder* graph) override {
        CAutoLock lock(&m_lock);
        if (type != STREAMTYPE_READ)
            return E_NOTIMPL;  // streams that write or transform are not offered
        // The graph is set once. Stream filters are added to it, so it must not be exchanged under
        // them.
        if (m_graph)
            return E_UNEXPECTED;
        // Either way m_graph ends up with one reference of its own: added to the caller's graph,
        // or received with the new one.
        if (graph) {
            graph->AddRef();
            m_graph = graph;
        } else if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                           reinterpret_cast<void**>(&m_graph)))) {
            m_graph = nullptr;
            return E_OUTOFMEMORY;
        }
        m_control = QueryOf<IMediaControl>(m_graph, IID_IMediaControl);
        m_seeking = QueryOf<IMediaSeeking>(m_graph, IID_IMediaSeeking);
        return m_control && m_seeking ? S_OK : E_NOINTERFACE;
    }

    STDMETHODIMP GetFilterGraph(IGraphBuilder** graph) override {
        if (!graph)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        *graph = m_graph;
        // Before Initialize the result is S_OK with a null graph, so callers have to test the
        // pointer.
        if (m_graph)
            m_graph->AddRef();
        return S_OK;
    }

    STDMETHODIMP AddMediaStream(IUnknown* object, const MSPID* purpose, DWORD, IMediaStream** made) override {
        // Cleared before any check, so each failure below leaves the caller with null.
        if (made)
            *made = nullptr;
        if (!purpose)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        if (!m_graph)
            return MS_E_NOTINIT;
        if (m_source)
            return MS_E_SOURCEALREADYDEFINED;  // streams come before the file
        if (*purpose == MSPID_PrimaryAudio)
            return E_NOTIMPL;  // sound is not read through streams here
        if (*purpose != MSPID_PrimaryVideo)
            return MS_E_PURPOSEID;
        if (!m_streams.empty())
            return MS_E_PURPOSEID;  // one stream a purpose
        // An object passed in has to offer IDirectDraw. Without one, a DirectDraw object is
        // created at the normal cooperative level, which needs no window. Both ways dd is a
        // reference of this method, dropped once the stream is constructed.
        IDirectDraw* dd = nullptr;
        if (object) {
            dd = QueryOf<IDirectDraw>(object, IID_IDirectDraw);
            if (!dd)
                return MS_E_INCOMPATIBLE;
        } else {
            HRESULT hr = DirectDrawCreate(nullptr, &dd, nullptr);
            if (SUCCEEDED(hr))
                hr = dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
            if (FAILED(hr)) {
                if (dd)
                    dd->Release();
                return hr;
            }
        }
        HRESULT hr = S_OK;
        auto* stream = new (std::nothrow) DirectDrawStream(static_cast<IAMMultiMediaStream*>(this), dd, &hr);
        dd->Release();
        if (!stream)
            return E_OUTOFMEMORY;
        // A CUnknown object starts with a count of zero, so this is the reference that m_streams
        // will own.
        stream->NonDelegatingAddRef();
        if (SUCCEEDED(hr))
            hr = m_graph->AddFilter(stream->Filter(), u"Primary video stream");
        // Covers a failed constructor as well as a failed AddFilter. The stream is not in
        // m_streams yet, so its only reference is dropped here.
        if (FAILED(hr)) {
            stream->Detach();
            stream->Release();
            return hr;
        }
        m_streams.push_back(stream);
        if (made) {
            *made = static_cast<IDirectDrawMediaStream*>(stream);
            // The caller's reference is separate from the one m_streams keeps.
            stream->AddRef();
        }
        return S_OK;
    }

    STDMETHODIMP OpenFile(LPCWSTR name, DWORD flags) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        if (!m_graph)
            return MS_E_NOTINIT;
        if (m_source)
            return MS_E_SOURCEALREADYDEFINED;
        IBaseFilter* source = nullptr;
        HRESULT hr = m_graph->AddSourceFilter(name, name, &source);
        if (FAILED(hr))
            return hr;
        // AMMSF_NORENDER adds the source and connects nothing. Otherwise the streams connect
        // first, so that RenderTheRest finds only the parser outputs they did not take.
        const DWORD render = flags & AMMSF_RENDERTYPEMASK;
        if (render != AMMSF_NORENDER) {
            hr = ConnectStreams(source);
            if (SUCCEEDED(hr) && render == AMMSF_RENDERALLSTREAMS)
                RenderTheRest(source);
            // m_source is still null here, so OpenFile can be called again. Filters that the graph
            // put in between go before the source does, and the streams' sinks stay for the next
            // attempt.
            if (FAILED(hr)) {
                RemoveAllBut(source);
                m_graph->RemoveFilter(source);
                source->Release();
                return hr;
            }
        }
        m_source = source;
        if (flags & AMMSF_NOCLOCK) {
            if (IMediaFilter* mf = QueryOf<IMediaFilter>(m_graph, IID_IMediaFilter)) {
                mf->SetSyncSource(nullptr);  // as fast as the samples are taken
                mf->Release();
            }
            // From here on GetInformation no longer reports MMSSF_HASCLOCK.
            m_clock = false;
        }
        // Has to follow the assignment of m_source, without which SetStateLocked returns
        // MS_E_NOTINIT.
        if (flags & AMMSF_RUN)
            return SetStateLocked(STREAMSTATE_RUN);
        return S_OK;
    }

    // ---- IMultiMediaStream -----------------------------------------------------------------------
    STDMETHODIMP GetInformation(DWORD* flags, STREAM_TYPE* type) override {
        CAutoLock lock(&m_lock);
        // Seeking is reported without asking the graph. Whether the open file can be sought shows
        // only in the results of GetDuration and Seek.
        if (flags)
            *flags = MMSSF_SUPPORTSEEK | (m_clock ? MMSSF_HASCLOCK : 0);
        if (type)
            *type = STREAMTYPE_READ;
        return S_OK;
    }
    STDMETHODIMP GetMediaStream(REFMSPID purpose, IMediaStream** stream) override {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        CAutoLock lock(&m_lock);
        for (DirectDrawStream* s : m_streams) {
            MSPID id;
            s->GetInformation(&id, nullptr);
            if (id == purpose) {
                *stream = static_cast<IDirectDrawMediaStream*>(s);
                s->AddRef();
                return S_OK;
            }
        }
        return MS_E_NOSTREAM;
    }
    STDMETHODIMP EnumMediaStreams(long index, IMediaStream** stream) override {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        CAutoLock lock(&m_lock);
        // Indexes count from 0 and S_FALSE marks the end: with one stream, index 0 gives it and
        // index 1 gives S_FALSE with a null pointer.
        if (index < 0 || size_t(index) >= m_streams.size())
            return S_FALSE;
        *stream = static_cast<IDirectDrawMediaStream*>(m_streams[size_t(index)]);
        (*stream)->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetState(STREAM_STATE* state) override {
        if (!state)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        *state = m_state;
        return S_OK;
    }
    STDMETHODIMP SetState(STREAM_STATE state) override {
        CAutoLock lock(&m_lock);
        return SetStateLocked(state);
    }
    STDMETHODIMP GetTime(STREAM_TIME* time) override {
        if (!time)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        if (!m_source)
            return MS_E_NOTINIT;
        // The first stream's own position is the time when there is one; the graph's position
        // serves only a file opened without streams.
        if (!m_streams.empty()) {
            *time = m_streams.front()->Position();
            return S_OK;
        }
        return m_seeking->GetCurrentPosition(time);
    }
    STDMETHODIMP GetDuration(STREAM_TIME* duration) override {
        if (!duration)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        if (!m_source)
            return MS_E_NOTINIT;
        HRESULT hr = m_seeking->GetDuration(duration);
        return FAILED(hr) ? MS_E_NOSEEKING : hr;
    }
    STDMETHODIMP Seek(STREAM_TIME time) override {
        CAutoLock lock(&m_lock);
        if (!m_source)
            return MS_E_NOTINIT;
        LONGLONG duration = 0;
        if (FAILED(m_seeking->GetDuration(&duration)))
            return MS_E_NOSEEKING;
        // The file's streams restart from the position, times counted from 0 there.
        LONGLONG at = std::clamp<LONGLONG>(time, 0, duration);
        // Only the current position moves; the stop position is left alone. With a duration of
        // 50000000 units (5 seconds), a request for 70000000 seeks to 50000000 and a negative one
        // to 0.
        HRESULT hr = m_seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        if (FAILED(hr))
            return hr == E_NOTIMPL ? MS_E_NOSEEKING : hr;
        // Told only after the graph accepted the seek, and given the clamped position, so a
        // refused seek leaves the streams as they were.
        for (DirectDrawStream* s : m_streams)
            s->Sought(at);
        return S_OK;
    }
    STDMETHODIMP GetEndOfStreamEventHandle(HANDLE*) override { return E_NOTIMPL; }

private:
    // Expects m_lock to be held. Asking for the state already recorded does nothing and succeeds.
    HRESULT SetStateLocked(STREAM_STATE state) {
        if (!m_source)
            return MS_E_NOTINIT;
        if (state == m_state)
            return S_OK;
        HRESULT hr;
        if (state == STREAMSTATE_RUN) {
            // From stopped the graph plays on from where it stopped (or was sought).
            LONGLONG at = 0;
            // The streams get their position and are set running before Run, so they are ready
            // when the first sample arrives.
            m_seeking->GetCurrentPosition(&at);
            for (DirectDrawStream* s : m_streams) {
                s->Sought(at);
                s->SetRunning(true);
            }
            hr = m_control->Run();
            // The streams and the graph are stopped again and m_state keeps its old value, so a
            // later request to run is tried afresh.
            if (FAILED(hr)) {
                for (DirectDrawStream* s : m_streams)
                    s->SetRunning(false);
                m_control->Stop();
                return hr;
            }
        } else {
            // Updates waiting for a frame give up first, so the graph can stop.
            for (DirectDrawStream* s : m_streams)
                s->SetRunning(false);
            hr = m_control->Stop();
        }
        m_state = state;
        // Run may return S_FALSE while filters are still changing state; callers get S_OK for it.
        return SUCCEEDED(hr) ? S_OK : hr;
    }

    // Each stream gets the file's first media it can take, through whatever the graph puts between.
    HRESULT ConnectStreams(IBaseFilter* source) {
        IPin* out = nullptr;
        if (FAILED(source->FindPin(u"Output", &out)) || !out)
            return VFW_E_CANNOT_RENDER;
        // Without streams there is nothing to connect, so an open that asks for rendering fails
        // here.
        HRESULT result = m_streams.empty() ? VFW_E_CANNOT_RENDER : S_OK;
        for (DirectDrawStream* s : m_streams) {
            IPin* origin = nullptr;
            // Works while the source's output is free. Once that output is connected, the call
            // fails and the parser's remaining outputs are tried instead. If nothing is connected
            // there, the failure stands.
            HRESULT hr = m_graph->Connect(out, s->Input());
            if (SUCCEEDED(hr)) {
                origin = OriginOf(s->Input(), source);
            } else if (IPin* parsed = ParserOutput(out)) {
                // The parser is in already: from its other outputs.
                hr = ConnectFromParser(parsed, s->Input(), &origin);
                parsed->Release();
            }
            if (FAILED(hr)) {
                result = hr;
                break;
            }
            s->Opened(m_graph, origin);
            if (origin)
                origin->Release();
        }
        out->Release();
        return result;
    }

    // The parser on the source's output, if one is connected there (its input pin's owner).
    static IPin* ParserOutput(IPin* sourceOut) {
        // The counted result is the input pin on the far side of the connection, not an output.
        // Callers pass it to OwnerOf to reach the parser and enumerate its pins.
        IPin* peer = nullptr;
        if (FAILED(sourceOut->ConnectedTo(&peer)) || !peer)
            return nullptr;
        return peer;  // the parser's input pin; its filter holds the outputs
    }

    HRESULT ConnectFromParser(IPin* parserIn, IPin* sink, IPin** origin) {
        IBaseFilter* parser = OwnerOf(parserIn);
        if (!parser)
            return VFW_E_CANNOT_RENDER;
        // Tries the parser's free outputs in enumeration order until the graph can connect one to
        // the sink. If a first output carries sound that a video sink refuses, the loop simply
        // goes on to the next. A failing ConnectedTo is what marks an output as free.
        HRESULT result = VFW_E_CANNOT_RENDER;
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(parser->EnumPins(&pins))) {
            IPin* p = nullptr;
            while (FAILED(result) && pins->Next(1, &p, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                IPin* peer = nullptr;
                if (SUCCEEDED(p->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && FAILED(p->ConnectedTo(&peer)) &&
                    SUCCEEDED(m_graph->Connect(p, sink))) {
                    result = S_OK;
                    *origin = p;
                    // This reference belongs to the caller through origin; the one from Next is
                    // released below.
                    p->AddRef();
                }
                if (peer)
                    peer->Release();
                p->Release();
            }
            pins->Release();
        }
        parser->Release();
        return result;
    }

    // The file's other media go to the graph's own renderers.
    void RenderTheRest(IBaseFilter* source) {
        IPin* out = nullptr;
        if (FAILED(source->FindPin(u"Output", &out)) || !out)
            return;
        IPin* parserIn = ParserOutput(out);
        out->Release();
        if (!parserIn)
            return;
        IBaseFilter* parser = OwnerOf(parserIn);
        parserIn->Release();
        if (!parser)
            return;
        // Free outputs are gathered before any is rendered, because Render changes the graph and
        // may add pins while an enumerator is open. Each pin in the list keeps its reference from
        // Next until it has been rendered.
        std::vector<IPin*> free;
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(parser->EnumPins(&pins))) {
            IPin* p = nullptr;
            while (pins->Next(1, &p, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                IPin* peer = nullptr;
                if (SUCCEEDED(p->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && FAILED(p->ConnectedTo(&peer)))
                    free.push_back(p);
                else
                    p->Release();
                if (peer)
                    peer->Release();
            }
            pins->Release();
        }
        for (IPin* p : free) {
            m_graph->Render(p);  // media no renderer takes stay unconnected
            p->Release();
        }
        parser->Release();
    }

    // After a failed open: every filter but the streams' sinks and the source goes.
    void RemoveAllBut(IBaseFilter* source) {
        IEnumFilters* filters = nullptr;
        if (FAILED(m_graph->EnumFilters(&filters)))
            return;
        // Removing a filter puts an open filter enumerator out of step, so the filters are listed
        // first and removed afterwards. The references from Next keep each one alive through its
        // removal.
        std::vector<IBaseFilter*> doomed;
        IBaseFilter* f = nullptr;
        while (filters->Next(1, &f, nullptr) == S_OK) {
            bool keep = f == source;
            for (DirectDrawStream* s : m_streams)
                keep = keep || f == s->Filter();
            if (keep)
                f->Release();
            else
                doomed.push_back(f);
        }
        filters->Release();
        for (IBaseFilter* d : doomed) {
            m_graph->RemoveFilter(d);
            d->Release();
        }
    }

    CCritSec m_lock;
    IGraphBuilder* m_graph = nullptr;  // counted
    IMediaControl* m_control = nullptr;  // counted
    IMediaSeeking* m_seeking = nullptr;  // counted
    IBaseFilter* m_source = nullptr;     // counted, once a file is open
    // Holds at most one entry, since AddMediaStream takes only the primary video purpose, and only
    // once.
    std::vector<DirectDrawStream*> m_streams;  // counted
    // The last state set through this object. The graph is not asked, so a caller who stops the
    // graph directly does not change what GetState reports.
    STREAM_STATE m_state = STREAMSTATE_STOP;
    bool m_clock = true;
};

plat::com::ClassRegistration g_multiMediaStreamClass(CLSID_AMMultiMediaStream, &MultiMediaStream::CreateInstance);

}  // namespace
}  // namespace dshow_impl
