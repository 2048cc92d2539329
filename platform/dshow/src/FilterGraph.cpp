// The graph manager.
//
// Threads. Application threads call the graph (building, state changes, seeks, events). Each source
// stream runs a worker thread that delivers downstream through the filters to the renderers; a
// COutputQueue may add a delivery thread. The reference clock runs one thread for its advises.
// Streaming threads never call into the graph except Notify (IMediaEventSink).
//
// Locks, in the order they may be taken:
//   1. the graph lock (m_graphLock): every application call that reads or changes filters,
//      connections, state or positions; re-entrant;
//   2. a filter's own lock: taken by the filter for its state change and connections;
//   3. a filter's streaming locks (a transform's receive lock, a renderer's sample lock);
//   4. leaves: allocators, the event queue (m_eventLock), the clock's advise list.
// A streaming thread holds at most 3 and 4, so the graph lock never waits on a streaming thread
// while that thread waits for it. Connecting takes the locks of two filters at once (a pin asks its
// peer, and an in-place filter asks the pin upstream of it); connections are made only under the
// graph lock, one at a time, so those pairs never wait on each other. State changes go downstream first (renderers, then the filters
// feeding them, then the sources): a stopped renderer refuses samples, which frees the threads
// upstream before their filters stop and join them.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dshow/NoTypeInfo.h"
#include "Catalogue.h"
#include "Enumerators.h"
#include "SystemClock.h"
#include "combase.h"
#include "dshow/CCritSec.h"
#include "dshow/CMediaType.h"
#include "control.h"
#include "evcode.h"
#include "objbase.h"
#include "plat/Com.h"
#include "windows.h"

using namespace dshow_impl;

namespace {

// A counted interface pointer.
template <class T>
struct Ref {
    // Null means empty; otherwise this object owns one reference, given back by the destructor.
    T* p = nullptr;
    Ref() = default;
    // Pass false for addRef to take over a reference the caller already owns, such as one returned
    // by an enumerator's Next.
    explicit Ref(T* q, bool addRef = true) : p(q) {
        if (p && addRef)
            p->AddRef();
    }
    Ref(const Ref& o) : Ref(o.p) {}
    Ref& operator=(const Ref& o) {
        // The new reference is taken before the old one is dropped (when tmp dies), so assigning a
        // Ref to itself cannot free the object.
        Ref tmp(o);
        std::swap(p, tmp.p);
        return *this;
    }
    ~Ref() {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    // For calls that return a counted pointer through an out parameter. Use it on an empty Ref
    // only: nothing held in p is released before it is overwritten.
    T** out() { return &p; }
    explicit operator bool() const { return p != nullptr; }
};

// The result is empty when unk is null or lacks the interface, so callers test the Ref instead of
// an HRESULT.
template <class T>
Ref<T> Query(IUnknown* unk, REFIID iid) {
    Ref<T> r;
    if (unk)
        unk->QueryInterface(iid, reinterpret_cast<void**>(r.out()));
    return r;
}

// Gathers the pins before anyone acts on them, so callers may connect and disconnect while they
// walk the list. A filter whose enumeration fails simply yields no pins.
std::vector<Ref<IPin>> PinsOf(IBaseFilter* f) {
    std::vector<Ref<IPin>> pins;
    Ref<IEnumPins> e;
    if (FAILED(f->EnumPins(e.out())) || !e)
        return pins;
    IPin* pin = nullptr;
    ULONG got = 0;
    // Next has already counted the pin for us; false hands that reference to the Ref instead of
    // adding a second one that nobody would release.
    while (e->Next(1, &pin, &got) == S_OK && got == 1)
        pins.emplace_back(pin, false);
    return pins;
}

PIN_DIRECTION DirectionOf(IPin* pin) {
    // The starting value decides for a pin whose query fails without writing: it counts as an
    // input and is never taken for a source of data.
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    return d;
}

Ref<IBaseFilter> OwnerOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return {};
    // QueryPinInfo adds a reference to the filter it returns, and the Ref takes that one over.
    // Reading pFilter without doing so would leak the filter.
    return Ref<IBaseFilter>(info.pFilter, false);
}

bool IsConnectedPin(IPin* pin) {
    Ref<IPin> peer;
    return SUCCEEDED(pin->ConnectedTo(peer.out())) && peer;
}

std::string LowerExtension(const WCHAR* file) {
    std::u16string name(file);
    size_t dot = name.rfind(u'.');
    size_t slash = name.find_last_of(u"\\/");
    // A dot before the last slash belongs to a folder. "C:\a.b\Clip.AVI" gives ".avi", while
    // "C:\a.b\Clip" gives an empty string.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && slash > dot))
        return {};
    std::string ext;
    for (size_t i = dot; i < name.size(); ++i) {
        char16_t c = name[i];
        // The test keeps std::tolower within the range it is defined for. Other characters become
        // a question mark, which cannot be part of a Windows file name.
        ext.push_back(c < 128 ? char(std::tolower(int(c))) : '?');
    }
    return ext;
}

struct Event {
    long code;
    LONG_PTR p1, p2;
};

// The play position is computed, not asked of the filters: m_positionBase, m_baseStreamTime and
// m_rate describe it together with the clock. Code that starts, seeks or changes the rate has to
// leave those in agreement, or CurrentPosition jumps.
class FilterGraph final : public CUnknown,
                          public IFilterGraph2,
                          public NoTypeInfo<IMediaControl>,
                          public IMediaSeeking,
                          public NoTypeInfo<IMediaPosition>,
                          public NoTypeInfo<IMediaEventEx>,
                          public IMediaEventSink,
                          public IMediaFilter {
public:
    DECLARE_IUNKNOWN

    FilterGraph(LPUNKNOWN pUnk, HRESULT*) : CUnknown("Filter graph", pUnk) {
        // A manual-reset event, at first unsignalled. It stays signalled while events wait in the
        // queue, so several waits can see it; GetEvent resets it once the queue is empty.
        m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }

    ~FilterGraph() override {
        // Streaming has to end before anything is taken apart, since worker threads still deliver
        // through these pins and may call Notify on this object.
        Stop();
        std::vector<Ref<IBaseFilter>> filters;
        for (auto& e : m_filters)
            filters.push_back(e.filter);
        // Connected pins refer to each other, so both ends are disconnected before the filters are
        // let go. The copied list keeps the filters alive during the walk.
        for (auto& f : filters)
            for (auto& pin : PinsOf(f.p)) {
                Ref<IPin> peer;
                if (SUCCEEDED(pin->ConnectedTo(peer.out())) && peer) {
                    peer->Disconnect();
                    pin->Disconnect();
                }
            }
        for (auto& f : filters) {
            f->SetSyncSource(nullptr);
            // A filter may outlive the graph if the application holds it; the null graph makes it
            // forget a pointer that is about to dangle.
            f->JoinFilterGraph(nullptr, nullptr);
        }
        m_filters.clear();
        if (m_clock)
            m_clock->Release();
        CloseHandle(m_hEvent);
    }

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* g = new (std::nothrow) FilterGraph(pUnk, phr);
        if (!g && phr)
            *phr = E_OUTOFMEMORY;
        return g;
    }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // IFilterGraph2 extends IGraphBuilder, which extends IFilterGraph, so one pointer serves
        // all three.
        if (riid == IID_IFilterGraph || riid == IID_IGraphBuilder || riid == IID_IFilterGraph2)
            return GetInterface(static_cast<IFilterGraph2*>(this), ppv);
        if (riid == IID_IMediaControl)
            return GetInterface(static_cast<IMediaControl*>(this), ppv);
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        if (riid == IID_IMediaPosition)
            return GetInterface(static_cast<IMediaPosition*>(this), ppv);
        if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
            return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
        if (riid == IID_IMediaEventSink)
            return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
        if (riid == IID_IMediaFilter || riid == IID_IPersist)
            return GetInterface(static_cast<IMediaFilter*>(this), ppv);
        // Several bases derive from IDispatch, so the cast has to pick one; callers of plain
        // IDispatch get the IMediaControl half.
        if (riid == IID_IDispatch)
            return GetInterface(static_cast<IMediaControl*>(this), ppv);
        if (riid == IID_IVideoWindow || riid == IID_IBasicAudio) {
            // The renderer's own interface: the graph hands out what its renderer offers.
            CAutoLock lock(&m_graphLock);
            // The first filter in adding order that offers the interface wins. The pointer belongs
            // to that filter, not to the graph: its counting and any further QueryInterface go to
            // the filter.
            for (auto& e : m_filters)
                if (SUCCEEDED(e.filter->QueryInterface(riid, ppv)))
                    return S_OK;
            if (ppv)
                *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // ---- IFilterGraph -----------------------------------------------------------------------------
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override {
        if (!pFilter)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        // The same filter object may be in the graph once only; a second entry would have it
        // started and stopped twice. This check is on the object, the one below on its name.
        if (Find(pFilter))
            return VFW_E_DUPLICATE_NAME;
        std::u16string base = pName ? std::u16string(pName) : DefaultName(pFilter);
        std::u16string name = base;
        HRESULT result = S_OK;
        // Appends a counter to the original name, not to the last attempt. With "Audio" and "Audio
        // 0001" taken, a third "Audio" becomes "Audio 0002". Only a caller who gave a name is told
        // of the change, through VFW_S_DUPLICATE_NAME.
        for (int n = 1; NameTaken(name); ++n) {
            wchar_t digits[8];
            std::swprintf(digits, 8, L" %04d", n);
            name = base;
            for (const wchar_t* d = digits; *d; ++d)
                name.push_back(char16_t(*d));
            if (pName)
                result = VFW_S_DUPLICATE_NAME;
            // Past four digits the search gives up; 10000 still fits the eight-element buffer, so
            // the formatting above has room before this return.
            if (n > 9999)
                return VFW_E_DUPLICATE_NAME;
        }
        // The filter may refuse to join, so it enters the list only after it has accepted.
        HRESULT hr = pFilter->JoinFilterGraph(static_cast<IFilterGraph2*>(this), name.c_str());
        if (FAILED(hr))
            return hr;
        m_filters.push_back({Ref<IBaseFilter>(pFilter), name});
        // A filter added after the clock was chosen gets it here; those added earlier got theirs
        // from SetSyncSource.
        if (m_clock)
            pFilter->SetSyncSource(m_clock);
        return result;
    }

    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override {
        if (!pFilter)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter.p == pFilter; });
        if (it == m_filters.end())
            return VFW_E_NOT_FOUND;
        for (auto& pin : PinsOf(pFilter)) {
            Ref<IPin> peer;
            if (SUCCEEDED(pin->ConnectedTo(peer.out())) && peer) {
                // The peer goes first, and its refusal stops the removal while the filter is still
                // listed and joined.
                HRESULT hr = peer->Disconnect();
                if (FAILED(hr))
                    return hr;
                pin->Disconnect();
            }
        }
        // Erasing the entry drops the graph's reference, which may be the last one; this keeps the
        // filter alive for the two calls that follow.
        Ref<IBaseFilter> keep(pFilter);
        m_filters.erase(it);
        pFilter->SetSyncSource(nullptr);
        pFilter->JoinFilterGraph(nullptr, nullptr);
        return S_OK;
    }

    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        std::vector<IBaseFilter*> list;
        // Bare pointers are enough here, because the enumerator takes its own references while the
        // graph lock still guards the list.
        for (auto& e : m_filters)
            list.push_back(e.filter.p);
        *ppEnum = MakeListEnum<IEnumFilters, IBaseFilter>(std::move(list), IID_IEnumFilters);
        return S_OK;
    }

    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override {
        if (!pName || !ppFilter)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        for (auto& e : m_filters)
            if (e.name == pName) {
                *ppFilter = e.filter.p;
                // The caller owns the reference returned with the pointer and must release it.
                e.filter->AddRef();
                return S_OK;
            }
        *ppFilter = nullptr;
        return VFW_E_NOT_FOUND;
    }

    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override {
        if (!ppinOut || !ppinIn)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        if (!InGraph(ppinOut) || !InGraph(ppinIn))
            return VFW_E_NOT_IN_GRAPH;
        // Connections change only while the graph is stopped, when no worker thread is delivering
        // through the pins.
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        // No converter is tried here: the two pins agree directly or the call fails. Connect is
        // the version that looks for filters to put between.
        return ppinOut->Connect(ppinIn, pmt);
    }

    STDMETHODIMP Reconnect(IPin* ppin) override { return ReconnectEx(ppin, nullptr); }

    STDMETHODIMP Disconnect(IPin* ppin) override {
        if (!ppin)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        // Breaks this end only. The caller has to disconnect the peer pin with a second call.
        return ppin->Disconnect();
    }

    STDMETHODIMP SetDefaultSyncSource() override {
        CAutoLock lock(&m_graphLock);
        HRESULT hr = S_OK;
        auto* clock = new SystemClock(nullptr, &hr);
        Ref<IReferenceClock> ref;
        // The new clock has no reference yet; this query gives it its first, held by ref.
        // SetSyncSource adds the graph's own, so the clock survives when ref goes.
        clock->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(ref.out()));
        return SetSyncSource(ref.p);
    }

    // ---- IGraphBuilder ----------------------------------------------------------------------------
    STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override {
        if (!ppinOut || !ppinIn)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        if (!InGraph(ppinOut) || !InGraph(ppinIn))
            return VFW_E_NOT_IN_GRAPH;
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        // The pins may come in either order; ConnectVia needs the output first.
        if (DirectionOf(ppinOut) != PINDIR_OUTPUT)
            std::swap(ppinOut, ppinIn);
        return ConnectVia(ppinOut, ppinIn, 0);
    }

    STDMETHODIMP Render(IPin* ppinOut) override {
        if (!ppinOut)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        if (!InGraph(ppinOut))
            return VFW_E_NOT_IN_GRAPH;
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        if (DirectionOf(ppinOut) != PINDIR_OUTPUT)
            return VFW_E_INVALID_DIRECTION;
        // RenderFrom would otherwise try every filter in the catalogue against a pin that can
        // accept none.
        if (IsConnectedPin(ppinOut))
            return VFW_E_ALREADY_CONNECTED;
        return RenderFrom(ppinOut, 0);
    }

    STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) override {
        if (!lpcwstrFile)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        Ref<IBaseFilter> source;
        // The full path also serves as the filter's name, so loading the same file twice gives the
        // second source a numbered name.
        HRESULT hr = AddSourceFilter(lpcwstrFile, lpcwstrFile, source.out());
        if (FAILED(hr))
            return hr;
        int outputs = 0, rendered = 0;
        for (auto& pin : PinsOf(source.p)) {
            if (DirectionOf(pin.p) != PINDIR_OUTPUT)
                continue;
            ++outputs;
            // Each stream is rendered by itself, so one without a fitting filter does not hold
            // back the others. A file with two streams of which one renders gives
            // VFW_S_PARTIAL_RENDER.
            rendered += SUCCEEDED(RenderFrom(pin.p, 0));
        }
        if (rendered == 0) {
            // Nothing came of it, so the source goes again and leaves the graph's filters as they
            // were. A source without output pins ends here too.
            RemoveFilter(source.p);
            return VFW_E_CANNOT_RENDER;
        }
        return rendered == outputs ? S_OK : VFW_S_PARTIAL_RENDER;
    }

    STDMETHODIMP AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) override {
        if (!lpcwstrFileName || !ppFilter)
            return E_POINTER;
        *ppFilter = nullptr;
        CAutoLock lock(&m_graphLock);
        const std::string ext = LowerExtension(lpcwstrFileName);
        // Holds the reason of the latest failed candidate, to be returned if none succeeds; it
        // keeps this value when no source entry fits the extension.
        HRESULT last = VFW_E_UNKNOWN_FILE_TYPE;
        for (const auto& entry : plat::dshow::Catalogue()) {
            if (entry.role != plat::dshow::FilterRole::Source)
                continue;
            // An entry without extensions takes any file. The others are compared with the
            // lower-case extension including its dot, so the catalogue has to list them in that
            // form.
            if (!entry.extensions.empty() &&
                std::find(entry.extensions.begin(), entry.extensions.end(), ext) == entry.extensions.end())
                continue;
            Ref<IBaseFilter> filter;
            if (FAILED(CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(filter.out())))) {
                last = VFW_E_CANNOT_LOAD_SOURCE_FILTER;
                continue;
            }
            auto load = Query<IFileSourceFilter>(filter.p, IID_IFileSourceFilter);
            if (!load) {
                last = VFW_E_CANNOT_LOAD_SOURCE_FILTER;
                continue;
            }
            // The file is opened before the filter joins the graph, so a candidate that cannot
            // read it is dropped without any cleaning up. Its pins may also depend on the file.
            HRESULT hr = load->Load(lpcwstrFileName, nullptr);
            if (FAILED(hr)) {
                last = hr;
                continue;
            }
            hr = AddFilter(filter.p, lpcwstrFilterName ? lpcwstrFilterName : lpcwstrFileName);
            if (FAILED(hr))
                return hr;
            *ppFilter = filter.p;
            // The local Ref releases its reference on return and the graph holds its own; this
            // third one is the caller's.
            filter->AddRef();
            return S_OK;
        }
        return last;
    }

    STDMETHODIMP SetLogFile(DWORD_PTR) override { return S_OK; }
    STDMETHODIMP Abort() override { return S_OK; }
    STDMETHODIMP ShouldOperationContinue() override { return S_OK; }

    // ---- IFilterGraph2 ----------------------------------------------------------------------------
    STDMETHODIMP AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCWSTR name,
                                           IBaseFilter** ppFilter) override {
        if (!pMoniker || !ppFilter)
            return E_POINTER;
        HRESULT hr = pMoniker->BindToObject(pCtx, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
        if (FAILED(hr))
            return hr;
        hr = AddFilter(*ppFilter, name);
        // The reference from BindToObject passes to the caller only on success. On failure it is
        // given back and the pointer cleared, so there is nothing to release.
        if (FAILED(hr)) {
            (*ppFilter)->Release();
            *ppFilter = nullptr;
        }
        return hr;
    }

    STDMETHODIMP ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) override {
        if (!ppin)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        Ref<IPin> peer;
        if (FAILED(ppin->ConnectedTo(peer.out())) || !peer)
            return VFW_E_NOT_CONNECTED;
        IPin* out = ppin;
        IPin* in = peer.p;
        if (DirectionOf(out) != PINDIR_OUTPUT)
            std::swap(out, in);
        // Disconnecting makes each pin drop its peer, so both are held here until the new
        // connection is made or refused.
        Ref<IPin> keepOut(out), keepIn(in);
        AM_MEDIA_TYPE old{};
        // Copied before the disconnect, which loses it. The copy owns its format block, so each
        // way out below has to free it.
        out->ConnectionMediaType(&old);
        HRESULT hr = in->Disconnect();
        if (FAILED(hr)) {
            FreeMediaType(old);
            return hr;
        }
        out->Disconnect();
        hr = out->Connect(in, pmt);
        // Only a reconnection without a given type falls back to the old one, and hr still reports
        // the failure. If the caller asked for a type and it is refused, both pins stay
        // disconnected.
        if (FAILED(hr) && !pmt)
            out->Connect(in, &old);  // put back what was there
        FreeMediaType(old);
        return hr;
    }

    STDMETHODIMP RenderEx(IPin* pPinOut, DWORD, DWORD*) override { return Render(pPinOut); }

    // ---- IMediaControl ----------------------------------------------------------------------------
    STDMETHODIMP Run() override {
        CAutoLock lock(&m_graphLock);
        if (m_state == State_Running)
            return S_OK;
        if (m_state == State_Stopped) {
            // Filters go from stopped to running by way of paused, which also sets up the clock,
            // the renderer count and the position. S_FALSE from a pause that has not settled is no
            // failure, so running goes ahead.
            HRESULT hr = Pause();
            if (FAILED(hr))
                return hr;
        }
        // Chosen so that stream time goes on where it was paused. Paused at stream time 3 s and
        // resumed when the clock shows 50 s, the start is 47 s and stream time is again 3 s.
        m_tStart = ClockTime() - m_pausedStreamTime;
        HRESULT result = S_OK;
        // Each filter gets the same start time, so their stream times agree. A failure is
        // remembered but does not keep the rest from being started.
        for (auto& f : DownstreamFirst()) {
            HRESULT hr = f->Run(m_tStart);
            if (FAILED(hr))
                result = hr;
        }
        m_state = State_Running;
        return result;
    }

    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_graphLock);
        if (m_state == State_Paused)
            return S_OK;
        if (m_state == State_Stopped) {
            // A default clock is made only if none was ever set; an application that set a null
            // clock keeps the graph without one. This comes before the state changes, because
            // SetSyncSource refuses unless stopped.
            if (!m_clock && !m_noClock)
                SetDefaultSyncSource();
            // Connections cannot change until the next stop, so the number of ends to wait for is
            // fixed here for Notify.
            CountRenderers();
            // Playback goes on from where it stopped.
            if (m_stoppedAt != m_positionBase)
                SeekRenderers(m_stoppedAt);
            // Stream time starts at zero again after a stop, so the position reached becomes the
            // base and both stream times are cleared. Stopped at 20 s, playback counts on as 20 s
            // plus the new stream time.
            m_positionBase = m_stoppedAt;
            m_pausedStreamTime = 0;
            m_baseStreamTime = 0;
        } else {
            // Only a running graph gets here. Stream time is frozen now, and Run later derives the
            // new start time from it.
            m_pausedStreamTime = ClockTime() - m_tStart;
        }
        HRESULT result = S_OK;
        for (auto& f : DownstreamFirst()) {
            HRESULT hr = f->Pause();
            if (FAILED(hr))
                result = hr;
        }
        // Set even if a filter failed, so that a later Stop does its work instead of returning
        // early, and the filters that did pause are stopped.
        m_state = State_Paused;
        if (FAILED(result))
            return result;
        // S_FALSE means some filter is still on its way, for instance a renderer waiting for its
        // first sample; GetState can wait for it.
        return AllSettled() ? S_OK : S_FALSE;
    }

    STDMETHODIMP Stop() override {
        CAutoLock lock(&m_graphLock);
        if (m_state == State_Stopped)
            return S_OK;
        // Has to be read before the state changes: once stopped, CurrentPosition just returns this
        // value.
        m_stoppedAt = CurrentPosition();
        HRESULT result = S_OK;
        // A filter that fails to stop does not keep the others from being stopped; the latest
        // failure is returned.
        for (auto& f : DownstreamFirst()) {
            HRESULT hr = f->Stop();
            if (FAILED(hr))
                result = hr;
        }
        m_state = State_Stopped;
        m_pausedStreamTime = 0;
        {
            // The end marks belong to the run that is over. Left in place, they would swallow the
            // next EC_COMPLETE and hold the position at the stop position.
            std::lock_guard g(m_eventLock);
            m_completed.clear();
            m_allComplete = false;
        }
        return result;
    }

    STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override {
        if (!pfs)
            return E_POINTER;
        // Only the filters are waited on; the graph lock is not held meanwhile, so a filter's
        // thread may still reach the graph.
        FILTER_STATE state;
        // Counted copies, because a filter could be removed from the graph while the wait goes on
        // without the lock.
        std::vector<Ref<IBaseFilter>> filters;
        {
            CAutoLock lock(&m_graphLock);
            state = m_state;
            for (auto& e : m_filters)
                filters.push_back(e.filter);
        }
        *pfs = state;
        // The clock here is the steady one, so changes of the system time do not stretch the wait.
        // A negative timeout gives a deadline of now, which INFINITE (-1 as a LONG) never
        // consults.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout < 0 ? 0 : msTimeout);
        for (;;) {
            bool settled = true;
            for (auto& f : filters) {
                FILTER_STATE fs;
                // Each filter is asked with a timeout of 0, so the filters are polled in turn and
                // the whole wait keeps to one deadline.
                if (f->GetState(0, &fs) == VFW_S_STATE_INTERMEDIATE)
                    settled = false;
            }
            if (settled)
                return S_OK;
            // Tested after a full look at the filters, so a timeout of 0 still gets one true
            // answer.
            if (msTimeout != LONG(INFINITE) && std::chrono::steady_clock::now() >= deadline)
                return VFW_S_STATE_INTERMEDIATE;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    STDMETHODIMP RenderFile(BSTR strFilename) override { return RenderFile(strFilename, nullptr); }
    STDMETHODIMP AddSourceFilter(BSTR strFilename, IDispatch** ppUnk) override {
        if (ppUnk)
            *ppUnk = nullptr;
        Ref<IBaseFilter> f;
        return AddSourceFilter(strFilename, strFilename, f.out());
    }
    STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP StopWhenReady() override {
        CAutoLock lock(&m_graphLock);
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
        OAFilterState fs;
        GetState(INFINITE, &fs);
        return Stop();
    }

    // ---- IMediaFilter -----------------------------------------------------------------------------
    STDMETHODIMP GetClassID(CLSID* pClsID) override {
        if (!pClsID)
            return E_POINTER;
        *pClsID = CLSID_FilterGraph;
        return S_OK;
    }
    // The start time given is ignored: the graph works out its own from its clock and paused
    // stream time.
    STDMETHODIMP Run(REFERENCE_TIME) override { return Run(); }
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override {
        OAFilterState fs;
        HRESULT hr = GetState(LONG(dwMilliSecsTimeout), &fs);
        if (State)
            *State = FILTER_STATE(fs);
        return hr;
    }
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override {
        CAutoLock lock(&m_graphLock);
        // m_tStart is a reading of the current clock, so changing clocks in mid-play would make
        // the stream time meaningless.
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        // The new clock is counted before the old one is released, which matters when both are the
        // same object with a single reference.
        if (pClock)
            pClock->AddRef();
        if (m_clock)
            m_clock->Release();
        m_clock = pClock;
        // Tells a null clock that was asked for from one never set; Pause makes a default clock
        // only in the second case.
        m_noClock = pClock == nullptr;
        for (auto& e : m_filters)
            e.filter->SetSyncSource(pClock);
        return S_OK;
    }
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override {
        if (!pClock)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        *pClock = m_clock;
        // A graph without a clock returns S_OK with a null pointer, so callers have to test the
        // pointer too.
        if (m_clock)
            m_clock->AddRef();
        return S_OK;
    }

    // ---- IMediaSeeking ----------------------------------------------------------------------------
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override {
        if (!pCapabilities)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        auto seekers = Seekers();
        if (seekers.empty())
            return E_NOTIMPL;
        // Starts with all bits set and keeps those that each answering renderer has. Binary 111
        // and 101 leave 101, since the graph can do only what all of them can.
        DWORD caps = ~DWORD(0);
        for (auto& s : seekers) {
            DWORD c = 0;
            if (SUCCEEDED(s->GetCapabilities(&c)))
                caps &= c;
        }
        *pCapabilities = caps;
        return S_OK;
    }
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override {
        if (!pCapabilities)
            return E_POINTER;
        DWORD have = 0;
        HRESULT hr = GetCapabilities(&have);
        if (FAILED(hr))
            return hr;
        DWORD wanted = *pCapabilities;
        *pCapabilities &= have;
        // pCapabilities comes back holding the wanted bits that are present. Asking for binary 110
        // when only 010 is there gives S_FALSE and 010; asking for 100 gives E_FAIL and 0.
        return *pCapabilities == wanted ? S_OK : (*pCapabilities ? S_FALSE : E_FAIL);
    }
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override {
        if (!pFormat)
            return E_POINTER;
        return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
    }
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override {
        if (!pFormat)
            return E_POINTER;
        *pFormat = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override { return QueryPreferredFormat(pFormat); }
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override { return IsFormatSupported(pFormat); }
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override {
        if (!pFormat)
            return E_POINTER;
        return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
    }
    // The graph's duration and stop are the longest its seekable filters answer.
    HRESULT LongestOfSeekers(LONGLONG* pOut, HRESULT (STDMETHODCALLTYPE IMediaSeeking::*get)(LONGLONG*)) {
        if (!pOut)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        // Stays at -1 until some renderer answers, so a true length of 0 is told apart from no
        // answer. Lengths of 30 s and 42 s give 42 s.
        LONGLONG best = -1;
        for (auto& s : Seekers()) {
            LONGLONG t = 0;
            if (SUCCEEDED((s.p->*get)(&t)))
                best = std::max(best, t);
        }
        if (best < 0)
            return E_NOTIMPL;
        *pOut = best;
        return S_OK;
    }
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override {
        return LongestOfSeekers(pDuration, &IMediaSeeking::GetDuration);
    }
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override {
        return LongestOfSeekers(pStop, &IMediaSeeking::GetStopPosition);
    }
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override {
        if (!pCurrent)
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        *pCurrent = CurrentPosition();
        return S_OK;
    }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override {
        if (!pTarget)
            return E_POINTER;
        // A null format stands for the current one, which is always media time here; with one unit
        // on both sides, the conversion is a plain copy.
        auto isTime = [](const GUID* f) { return !f || *f == TIME_FORMAT_MEDIA_TIME; };
        if (!isTime(pTargetFormat) || !isTime(pSourceFormat))
            return E_INVALIDARG;
        *pTarget = Source;
        return S_OK;
    }
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override {
        // The low bits select how to position; other flags such as AM_SEEKING_ReturnTime share the
        // same word and must not enter the comparisons below.
        const DWORD curKind = dwCurrentFlags & AM_SEEKING_PositioningBitsMask;
        const DWORD stopKind = dwStopFlags & AM_SEEKING_PositioningBitsMask;
        if ((curKind && !pCurrent) || (stopKind && !pStop))
            return E_POINTER;
        CAutoLock lock(&m_graphLock);
        auto seekers = Seekers();
        if (seekers.empty())
            return E_NOTIMPL;
        const FILTER_STATE was = m_state;
        // A running graph pauses for the seek and runs on from the new position.
        if (was == State_Running)
            PauseFilters();
        // Taken after the filters paused, so a relative seek adds to a position that no longer
        // moves.
        LONGLONG newCurrent = CurrentPosition();
        if (curKind == AM_SEEKING_AbsolutePositioning)
            newCurrent = *pCurrent;
        else if (curKind == AM_SEEKING_RelativePositioning || curKind == AM_SEEKING_IncrementalPositioning)
            newCurrent += *pCurrent;
        HRESULT result = E_NOTIMPL;
        for (auto& s : seekers) {
            // Each renderer gets fresh copies, because SetPositions may write to its arguments and
            // the next renderer must still see the caller's values.
            LONGLONG cur = pCurrent ? *pCurrent : 0, stop = pStop ? *pStop : 0;
            HRESULT hr = s->SetPositions(&cur, dwCurrentFlags, &stop, dwStopFlags);
            // One success is enough: a later failure does not replace it. If none succeeds, the
            // first answer other than E_NOTIMPL is returned.
            if (SUCCEEDED(hr) || result == E_NOTIMPL)
                result = hr;
        }
        if (curKind) {
            LONGLONG reported = 0;
            // The first renderer may have landed elsewhere than asked, so its own report is
            // preferred over the computed target.
            if (SUCCEEDED(seekers.front()->GetCurrentPosition(&reported)))
                newCurrent = reported;
            m_positionBase = newCurrent;
            m_stoppedAt = newCurrent;
            // Stream time begins at zero again from the new position. After a seek to 60 s, the
            // position is 60 s plus whatever runs from here.
            m_pausedStreamTime = 0;
            m_baseStreamTime = 0;
            // The streams will reach their end anew, so the end marks are cleared. The guard goes
            // with this block: the filters started below may call Notify, which needs the same
            // lock.
            std::lock_guard g(m_eventLock);
            m_completed.clear();
            m_allComplete = false;
        }
        if (was == State_Running) {
            // After a seek the paused stream time is 0, so the start is the clock's present time.
            // If only the stop position changed, it keeps its value and playback goes on where it
            // paused.
            m_tStart = ClockTime() - m_pausedStreamTime;
            for (auto& f : DownstreamFirst())
                f->Run(m_tStart);
            m_state = State_Running;
        }
        if (dwCurrentFlags & AM_SEEKING_ReturnTime && pCurrent)
            *pCurrent = m_positionBase;
        return result;
    }
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override {
        HRESULT hr = S_OK;
        if (pCurrent)
            hr = GetCurrentPosition(pCurrent);
        if (SUCCEEDED(hr) && pStop)
            hr = GetStopPosition(pStop);
        return hr;
    }
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override {
        if (pEarliest)
            *pEarliest = 0;
        return pLatest ? GetDuration(pLatest) : S_OK;
    }
    STDMETHODIMP SetRate(double dRate) override {
        // Standing still is what Pause is for, and playing backwards is not offered.
        if (dRate <= 0)
            return E_INVALIDARG;
        CAutoLock lock(&m_graphLock);
        HRESULT result = E_NOTIMPL;
        for (auto& s : Seekers()) {
            HRESULT hr = s->SetRate(dRate);
            // The rate counts as set once one renderer takes it, the same rule as in SetPositions.
            if (SUCCEEDED(hr) || result == E_NOTIMPL)
                result = hr;
        }
        if (SUCCEEDED(result)) {
            // The position so far stays; from here it moves at the new rate.
            m_positionBase = CurrentPosition();
            // Must follow the line above, which still needs the old base and rate. At stream time
            // 10 s and rate 1 the base becomes 10 s; at rate 2, stream time 12 s then gives 10 + 2
            // * 2 = 14 s.
            m_baseStreamTime = StreamTimeNow();
            m_rate = dRate;
        }
        return result;
    }
    STDMETHODIMP GetRate(double* pdRate) override {
        if (!pdRate)
            return E_POINTER;
        *pdRate = m_rate;
        return S_OK;
    }
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override {
        if (!pllPreroll)
            return E_POINTER;
        *pllPreroll = 0;
        return S_OK;
    }

    // ---- IMediaPosition ---------------------------------------------------------------------------
    // A position of the seeking half, in seconds.
    template <class Get>
    static HRESULT InSeconds(REFTIME* seconds, Get get) {
        if (!seconds)
            return E_POINTER;
        // Stays 0 when the call fails without writing, so the caller then gets 0.0 with the error
        // code. A value of 25,000,000 units of 100 ns comes out as 2.5 s.
        LONGLONG t = 0;
        HRESULT hr = get(&t);
        *seconds = double(t) / 1e7;
        return hr;
    }
    STDMETHODIMP get_Duration(REFTIME* plength) override {
        return InSeconds(plength, [this](LONGLONG* t) { return GetDuration(t); });
    }
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override {
        // Seconds to units of 100 ns, cutting off what is finer: 1.5 s becomes 15,000,000.
        LONGLONG t = LONGLONG(llTime * 1e7);
        return SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override {
        return InSeconds(pllTime, [this](LONGLONG* t) { return GetCurrentPosition(t); });
    }
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override {
        return InSeconds(pllTime, [this](LONGLONG* t) { return GetStopPosition(t); });
    }
    STDMETHODIMP put_StopTime(REFTIME llTime) override {
        LONGLONG t = LONGLONG(llTime * 1e7);
        return SetPositions(nullptr, AM_SEEKING_NoPositioning, &t, AM_SEEKING_AbsolutePositioning);
    }
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override {
        if (!pllTime)
            return E_POINTER;
        *pllTime = 0;
        return S_OK;
    }
    STDMETHODIMP put_PrerollTime(REFTIME) override { return E_NOTIMPL; }
    STDMETHODIMP put_Rate(double dRate) override { return SetRate(dRate); }
    STDMETHODIMP get_Rate(double* pdRate) override { return GetRate(pdRate); }
    STDMETHODIMP CanSeekForward(LONG* p) override {
        if (!p)
            return E_POINTER;
        // A graph without seekable renderers is no error here: the answer is OAFALSE with S_OK.
        DWORD caps = 0;
        *p = SUCCEEDED(GetCapabilities(&caps)) && (caps & AM_SEEKING_CanSeekForwards) ? OATRUE : OAFALSE;
        return S_OK;
    }
    STDMETHODIMP CanSeekBackward(LONG* p) override {
        if (!p)
            return E_POINTER;
        DWORD caps = 0;
        *p = SUCCEEDED(GetCapabilities(&caps)) && (caps & AM_SEEKING_CanSeekBackwards) ? OATRUE : OAFALSE;
        return S_OK;
    }

    // ---- IMediaEvent(Ex) --------------------------------------------------------------------------
    STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override {
        // The handle stays the graph's own and is closed in its destructor, so the caller must
        // neither close it nor use it after the graph is gone.
        if (!hEvent)
            return E_POINTER;
        *hEvent = reinterpret_cast<OAEVENT>(m_hEvent);
        return S_OK;
    }
    STDMETHODIMP GetEvent(long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) override {
        if (!lEventCode || !lParam1 || !lParam2)
            return E_POINTER;
        // Waiting on the condition gives up this lock, so Notify can add the event being waited
        // for. The graph lock is not taken, and other calls go on meanwhile.
        std::unique_lock lock(m_eventLock);
        if (m_events.empty() && msTimeout != 0) {
            auto ready = [&] { return !m_events.empty(); };
            // The cast also catches INFINITE passed as a positive number where long is wider than
            // 32 bits.
            if (msTimeout < 0 || DWORD(msTimeout) == INFINITE)
                m_eventAdded.wait(lock, ready);
            else
                m_eventAdded.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
        }
        if (m_events.empty()) {
            // Signalled by hand with nothing queued: a reader looping on the handle must not spin.
            ResetEvent(m_hEvent);
            *lEventCode = 0;
            *lParam1 = *lParam2 = 0;
            return E_ABORT;
        }
        Event e = m_events.front();
        m_events.pop_front();
        // Done under the event lock, so it cannot cross a Notify that is just adding an event and
        // setting the handle.
        if (m_events.empty())
            ResetEvent(m_hEvent);
        *lEventCode = e.code;
        *lParam1 = e.p1;
        *lParam2 = e.p2;
        return S_OK;
    }
    STDMETHODIMP WaitForCompletion(long msTimeout, long* pEvCode) override {
        if (!pEvCode)
            return E_POINTER;
        *pEvCode = 0;
        std::unique_lock lock(m_eventLock);
        // Looks through the queue without removing anything, so GetEvent still delivers the
        // completion afterwards. It runs under the event lock and fills in pEvCode when it finds
        // one.
        auto done = [&] {
            for (const Event& e : m_events)
                if (e.code == EC_COMPLETE || e.code == EC_ERRORABORT || e.code == EC_USERABORT) {
                    *pEvCode = e.code;
                    return true;
                }
            return false;
        };
        if (msTimeout < 0 || DWORD(msTimeout) == INFINITE)
            m_eventAdded.wait(lock, done);
        else if (!m_eventAdded.wait_for(lock, std::chrono::milliseconds(msTimeout), done))
            return E_ABORT;
        return S_OK;
    }
    STDMETHODIMP CancelDefaultHandling(long lEvCode) override {
        std::lock_guard g(m_eventLock);
        // With EC_COMPLETE in this set, Notify stops gathering the renderers' ends and queues each
        // one as it comes, with its own parameters.
        m_noDefault.insert(lEvCode);
        return lEvCode == EC_COMPLETE || lEvCode == EC_REPAINT ? S_OK : S_FALSE;
    }
    STDMETHODIMP RestoreDefaultHandling(long lEvCode) override {
        std::lock_guard g(m_eventLock);
        m_noDefault.erase(lEvCode);
        return S_OK;
    }
    STDMETHODIMP FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetNotifyWindow(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) override {
        // The three values change together under the lock, so Notify never posts a new message
        // number to an old window. A null window ends the posting.
        std::lock_guard g(m_eventLock);
        m_notifyWnd = reinterpret_cast<HWND>(hwnd);
        m_notifyMsg = UINT(lMsg);
        m_notifyData = lInstanceData;
        return S_OK;
    }
    STDMETHODIMP SetNotifyFlags(long lNoNotifyFlags) override {
        if (lNoNotifyFlags & ~long(AM_MEDIAEVENT_NONOTIFY))
            return E_INVALIDARG;
        std::lock_guard g(m_eventLock);
        m_noNotify = lNoNotifyFlags != 0;
        if (m_noNotify) {
            // Switching notification off also drops what is queued, and the handle is reset to
            // agree with the empty queue.
            m_events.clear();
            ResetEvent(m_hEvent);
        }
        return S_OK;
    }
    STDMETHODIMP GetNotifyFlags(long* lplNoNotifyFlags) override {
        if (!lplNoNotifyFlags)
            return E_POINTER;
        *lplNoNotifyFlags = m_noNotify ? AM_MEDIAEVENT_NONOTIFY : 0;
        return S_OK;
    }

    // ---- IMediaEventSink: from any thread, under the event lock only ------------------------------
    STDMETHODIMP Notify(long code, LONG_PTR p1, LONG_PTR p2) override {
        std::lock_guard g(m_eventLock);
        if (code == EC_COMPLETE && !m_noDefault.count(EC_COMPLETE)) {
            // One EC_COMPLETE for the graph, once every renderer has reached its end.
            if (m_allComplete)
                return S_OK;
            // A set keyed on the second parameter, so a renderer reporting twice counts once. With
            // two renderers, A, A and B leave two entries, and only B's report lets the event
            // through.
            m_completed.insert(p2);
            if (long(m_completed.size()) < m_renderers)
                return S_OK;
            m_allComplete = true;
            // The single event speaks for the graph, so the last renderer's own result and pointer
            // are replaced.
            p1 = S_OK;
            p2 = 0;
        }
        // Comes after the bookkeeping above, so m_allComplete is right for CurrentPosition even
        // when the application wants no events.
        if (m_noNotify)
            return S_OK;
        m_events.push_back({code, p1, p2});
        SetEvent(m_hEvent);
        m_eventAdded.notify_all();
        // Posting does not wait for the window's thread, so it can be done with the lock held. The
        // message only says that something is queued; its contents come from GetEvent.
        if (m_notifyWnd)
            PostMessageA(m_notifyWnd, m_notifyMsg, 0, m_notifyData);
        return S_OK;
    }

private:
    // One filter of the graph, with the name it was given on joining. The name is unique here,
    // with case counting.
    struct Entry {
        Ref<IBaseFilter> filter;
        std::u16string name;
    };

    bool Find(IBaseFilter* f) {
        for (auto& e : m_filters)
            if (e.filter.p == f)
                return true;
        return false;
    }
    bool NameTaken(const std::u16string& name) {
        for (auto& e : m_filters)
            if (e.name == name)
                return true;
        return false;
    }
    bool InGraph(IPin* pin) {
        auto owner = OwnerOf(pin);
        // Ownership is judged by the filter's interface pointer, which has to be the very one
        // passed to AddFilter.
        return owner && Find(owner.p);
    }
    std::u16string DefaultName(IBaseFilter* f) {
        FILTER_INFO info{};
        // The name the filter already carries comes first, then the catalogue's name for its
        // class, then a fixed word. AddFilter makes the result unique.
        if (SUCCEEDED(f->QueryFilterInfo(&info))) {
            // QueryFilterInfo returns the graph with a reference added; it is not needed here but
            // has to be given back.
            if (info.pGraph)
                info.pGraph->Release();
            if (info.achName[0])
                return info.achName;
        }
        CLSID clsid{};
        if (SUCCEEDED(f->GetClassID(&clsid)))
            for (const auto& entry : plat::dshow::Catalogue())
                if (entry.clsid == clsid)
                    return entry.name;
        return u"Filter";
    }

    REFERENCE_TIME ClockTime() {
        // Without a clock the time is always 0, so the computed stream time does not move either.
        REFERENCE_TIME t = 0;
        if (m_clock)
            m_clock->GetTime(&t);
        return t;
    }

    // Filters ordered so that each comes before the filters upstream of it.
    std::vector<Ref<IBaseFilter>> DownstreamFirst() {
        std::vector<Ref<IBaseFilter>> order;
        std::set<IBaseFilter*> placed;
        std::vector<Ref<IBaseFilter>> left;
        for (auto& e : m_filters)
            left.push_back(e.filter);
        // Each pass places the filters whose downstream neighbours are all placed. For a source,
        // parser and renderer added in that order, the first pass places the renderer, the second
        // the parser and the third the source.
        while (!left.empty()) {
            bool progress = false;
            for (auto it = left.begin(); it != left.end();) {
                bool ready = true;
                for (auto& pin : PinsOf(it->p)) {
                    if (DirectionOf(pin.p) != PINDIR_OUTPUT)
                        continue;
                    Ref<IPin> peer;
                    if (SUCCEEDED(pin->ConnectedTo(peer.out())) && peer) {
                        auto down = OwnerOf(peer.p);
                        // A neighbour outside the graph is ignored; it could never be placed and
                        // would hold this filter back for good.
                        if (down && !placed.count(down.p) && Find(down.p))
                            ready = false;
                    }
                }
                if (ready) {
                    placed.insert(it->p);
                    order.push_back(*it);
                    // erase returns the next element, so the iterator is advanced only in the
                    // other branch.
                    it = left.erase(it);
                    progress = true;
                } else {
                    ++it;
                }
            }
            // Nothing placed in a whole pass means nothing can be in the next, and the loop would
            // never end.
            if (!progress) {
                // A cycle: take the rest as they are.
                for (auto& f : left)
                    order.push_back(f);
                break;
            }
        }
        return order;
    }

    // Renderers: filters with a connected input and no output pins, and filters without any pins
    // that can be seeked (they follow the play position and report their end as renderers do).
    std::vector<Ref<IBaseFilter>> Renderers() {
        std::vector<Ref<IBaseFilter>> out;
        for (auto& e : m_filters) {
            bool input = false, output = false, pins = false;
            for (auto& pin : PinsOf(e.filter.p)) {
                pins = true;
                if (DirectionOf(pin.p) == PINDIR_OUTPUT)
                    output = true;
                else if (IsConnectedPin(pin.p))
                    input = true;
            }
            // A converter with a free output is no renderer. Neither is a filter whose inputs are
            // all unconnected, as it would never report an end and would hold back the graph's
            // EC_COMPLETE.
            if ((input && !output) || (!pins && Query<IMediaSeeking>(e.filter.p, IID_IMediaSeeking)))
                out.push_back(e.filter);
        }
        return out;
    }

    // The order is that in which the filters were added; SetPositions and CurrentPosition take the
    // first as the one to ask.
    std::vector<Ref<IMediaSeeking>> Seekers() {
        std::vector<Ref<IMediaSeeking>> out;
        for (auto& r : Renderers())
            if (auto s = Query<IMediaSeeking>(r.p, IID_IMediaSeeking))
                out.push_back(s);
        return out;
    }

    void CountRenderers() {
        // Counted before the event lock is taken, because it calls into filters and that lock must
        // cover no such calls.
        long n = long(Renderers().size());
        std::lock_guard g(m_eventLock);
        m_renderers = n;
        m_completed.clear();
        m_allComplete = false;
    }

    void SeekRenderers(LONGLONG position) {
        for (auto& s : Seekers()) {
            // A copy for each renderer, since SetPositions may change it.
            LONGLONG t = position;
            s->SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        }
    }

    // The short pause for a seek. Unlike Pause, it keeps the base position and renderer count, and
    // does not ask whether the filters have settled. It is right only for a running graph, where
    // m_tStart holds.
    void PauseFilters() {
        m_pausedStreamTime = ClockTime() - m_tStart;
        for (auto& f : DownstreamFirst())
            f->Pause();
        m_state = State_Paused;
    }

    REFERENCE_TIME StreamTimeNow() {
        if (m_state == State_Stopped)
            return 0;
        // While running, time follows the clock; while paused, it is the value frozen by the
        // pause.
        return m_state == State_Running ? ClockTime() - m_tStart : m_pausedStreamTime;
    }

    bool AllSettled() {
        for (auto& e : m_filters) {
            FILTER_STATE fs;
            if (e.filter->GetState(0, &fs) == VFW_S_STATE_INTERMEDIATE)
                return false;
        }
        return true;
    }

    // The seek position plus the stream time since, at the rate; the stop position once every
    // renderer is through.
    LONGLONG CurrentPosition() {
        if (m_state == State_Stopped)
            return m_stoppedAt;
        // Clamped at zero, so the position never falls behind its base.
        REFERENCE_TIME streamTime = std::max<REFERENCE_TIME>(StreamTimeNow() - m_baseStreamTime, 0);
        // With base 5 s, stream time 4 s counted from 1 s, and rate 2, this gives 5 + 3 * 2 = 11
        // s. If the stop position is 10 s, the answer below is 10 s.
        LONGLONG pos = m_positionBase + LONGLONG(double(streamTime) * m_rate);
        LONGLONG stop = 0;
        bool complete;
        {
            // The block ends the lock before the renderers are asked. The mutex is not re-entrant,
            // so a Notify made during such a call would block for ever.
            std::lock_guard g(m_eventLock);
            complete = m_allComplete;
        }
        auto seekers = Seekers();
        if (!seekers.empty() && SUCCEEDED(seekers.front()->GetStopPosition(&stop)) && (complete || pos > stop))
            pos = stop;
        return pos;
    }

    HRESULT ConnectVia(IPin* out, IPin* in, int depth) {
        // The direct connection is tried first at each level, so no converter is added that is not
        // needed. Depth 3 allows only this attempt, which limits a chain to three converters.
        HRESULT direct = out->Connect(in, nullptr);
        // Only a disagreement on the type is worth a converter.
        if (SUCCEEDED(direct) || depth >= 3 || direct == VFW_E_ALREADY_CONNECTED || direct == VFW_E_NOT_STOPPED ||
            direct == VFW_E_INVALID_DIRECTION)
            return direct;
        for (const auto& entry : plat::dshow::Catalogue()) {
            if (entry.role != plat::dshow::FilterRole::Converter)
                continue;
            Ref<IBaseFilter> middle;
            if (FAILED(CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(middle.out()))))
                continue;
            // Joined before connecting, so the converter is part of the graph when its pins are
            // asked. A refusal just moves on to the next entry.
            if (FAILED(AddFilter(middle.p, entry.name.c_str())))
                continue;
            bool joined = false;
            for (auto& mid : PinsOf(middle.p)) {
                if (DirectionOf(mid.p) != PINDIR_INPUT || FAILED(out->Connect(mid.p, nullptr)))
                    continue;
                // The rest of the way is found by the same method, from the converter's free
                // outputs to the original input, one level deeper.
                for (auto& midOut : PinsOf(middle.p))
                    if (DirectionOf(midOut.p) == PINDIR_OUTPUT && !IsConnectedPin(midOut.p) &&
                        SUCCEEDED(ConnectVia(midOut.p, in, depth + 1))) {
                        joined = true;
                        break;
                    }
                if (joined)
                    break;
                // Both ends are freed, so out can be offered to the next pin or converter. Deeper
                // levels have already removed what they added.
                mid->Disconnect();
                out->Disconnect();
            }
            if (joined)
                return S_OK;
            RemoveFilter(middle.p);
        }
        return VFW_E_CANNOT_CONNECT;
    }

    HRESULT RenderFrom(IPin* out, int depth) {
        // Depths 0 to 5 each add one filter, so a chain holds at most six after the pin that is
        // rendered. This also ends a search in which converters keep feeding each other.
        if (depth > 5)
            return VFW_E_CANNOT_RENDER;
        // The catalogue's order is the order of preference: the first filter that connects and can
        // be rendered onwards is kept.
        for (const auto& entry : plat::dshow::Catalogue()) {
            if (entry.role == plat::dshow::FilterRole::Source)
                continue;
            Ref<IBaseFilter> next;
            if (FAILED(CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(next.out()))))
                continue;
            if (FAILED(AddFilter(next.p, entry.name.c_str())))
                continue;
            bool done = false;
            for (auto& in : PinsOf(next.p)) {
                if (DirectionOf(in.p) != PINDIR_INPUT || FAILED(out->Connect(in.p, nullptr)))
                    continue;
                int outputs = 0, rendered = 0;
                // The pins are listed anew after connecting, because a filter may make its outputs
                // only once it knows its input.
                for (auto& o : PinsOf(next.p))
                    if (DirectionOf(o.p) == PINDIR_OUTPUT) {
                        ++outputs;
                        rendered += SUCCEEDED(RenderFrom(o.p, depth + 1));
                    }
                // No outputs means the data ends here, in a renderer. With outputs, one that could
                // be rendered is enough, so a splitter is kept even if one of its streams finds no
                // filter.
                if (outputs == 0 || rendered > 0) {
                    done = true;
                    break;
                }
                // The filter took the data but led nowhere, so both ends are freed for the next
                // candidate before it leaves the graph.
                in->Disconnect();
                out->Disconnect();
            }
            if (done)
                return S_OK;
            RemoveFilter(next.p);
        }
        return VFW_E_CANNOT_RENDER;
    }

    // Re-entrant, which the public methods rely on: Run calls Pause and RenderFile calls
    // AddSourceFilter with it already held.
    CCritSec m_graphLock;
    std::vector<Entry> m_filters;
    FILTER_STATE m_state = State_Stopped;
    IReferenceClock* m_clock = nullptr;  // counted
    bool m_noClock = false;              // the application asked for none
    // The clock's time at which stream time was zero; it has meaning only while running.
    REFERENCE_TIME m_tStart = 0;
    // The stream time at which the graph was paused; zero after a stop or a seek.
    REFERENCE_TIME m_pausedStreamTime = 0;
    LONGLONG m_positionBase = 0;  // where the last seek (or stop) left the stream
    // The position to report while stopped and to go on from at the next start; set by Stop and by
    // a seek.
    LONGLONG m_stoppedAt = 0;
    double m_rate = 1.0;
    REFERENCE_TIME m_baseStreamTime = 0;  // the stream time at which m_positionBase held

    // Guards the queue, the completion marks and the notification settings below. Filters must not
    // be called while it is held, since they may answer with Notify.
    std::mutex m_eventLock;
    std::condition_variable m_eventAdded;
    std::deque<Event> m_events;
    HANDLE m_hEvent;
    std::set<long> m_noDefault;
    // The renderers that have reached their end in this run, by the second parameter of their
    // EC_COMPLETE.
    std::set<LONG_PTR> m_completed;
    // How many ends Notify waits for, as counted at the last start from stopped.
    long m_renderers = 0;
    bool m_allComplete = false;
    bool m_noNotify = false;
    HWND m_notifyWnd = nullptr;
    UINT m_notifyMsg = 0;
    LONG_PTR m_notifyData = 0;
};

// Built when the program loads, it ties the class id to the factory function, so the graph can be
// made by its id without this file's class being visible elsewhere.
plat::com::ClassRegistration g_graphClass(CLSID_FilterGraph, &FilterGraph::CreateInstance);

}  // namespace
