/*
 * Gives filters their state changes, clock, pin lookup and graph membership, with a few string
 * helpers for names and ids. Stop, Pause and Run work under m_pLock and pass the change to the
 * connected pins first; m_State is written afterwards. The clock is a counted reference, whereas
 * the graph and its event sink are borrowed pointers set by JoinFilterGraph. NotifyEvent and
 * ReconnectPin go through those borrowed pointers, so they return an error until the filter has
 * joined a graph.
 */
#include "dshow/CBaseFilter.h"

#include "Enumerators.h"
#include "dshow/CBasePin.h"
#include "evcode.h"
#include "objbase.h"

using namespace dshow_impl;

namespace dshow_impl {
size_t WLen(const WCHAR* s) {
    size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}
// The capacity counts the terminator and must be at least 1, because capacity - 1 is unsigned and
// would wrap at 0. With a capacity of 4, "video" becomes "vid" and a zero. A null source gives an
// empty string.
void WCopy(WCHAR* dst, const WCHAR* src, size_t capacity) {
    size_t n = std::min(WLen(src), capacity - 1);
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    dst[n] = 0;
}
// Null stays null, so an unset name can be told from an empty one. The copy comes from new[] and
// has to be freed with delete[].
WCHAR* WDup(const WCHAR* s) {
    if (!s)
        return nullptr;
    size_t n = WLen(s);
    auto* d = new WCHAR[n + 1];
    for (size_t i = 0; i <= n; ++i)
        d[i] = s[i];
    return d;
}
// Allocated with CoTaskMemAlloc because the string is handed to COM callers, who free it with
// CoTaskMemFree. Null text gives an empty string, so a null result means only that the allocation
// failed.
LPWSTR TaskString(const WCHAR* text) {
    size_t n = WLen(text);
    auto* d = static_cast<LPWSTR>(CoTaskMemAlloc((n + 1) * sizeof(WCHAR)));
    if (!d)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
        d[i] = text[i];
    d[n] = 0;
    return d;
}
}  // namespace dshow_impl

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock) {}

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock)
        m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IBaseFilter)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IMediaFilter)
        return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IPersist)
        return GetInterface(static_cast<IPersist*>(this), ppv);
    if (riid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID)
        return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    if (!State)
        return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    // The new clock is counted before the old one is released, so setting the same clock again
    // cannot destroy it in between. Null takes the clock away, after which StreamTime fails.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock)
        m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT hr = NOERROR;
    if (m_State != State_Stopped) {
        for (int i = 0, n = GetPinCount(); i < n; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                // A failing pin does not end the loop: the remaining pins are still deactivated,
                // the first error is the one returned, and the filter counts as stopped either
                // way.
                HRESULT r = pin->Inactive();
                if (FAILED(r) && SUCCEEDED(hr))
                    hr = r;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    // Pins are activated only when coming from Stopped; from Running only the state changes. If a
    // pin fails to activate, its error is returned and the state stays Stopped.
    if (m_State == State_Stopped) {
        for (int i = 0, n = GetPinCount(); i < n; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    // Stored before any pin runs, so that StreamTime already counts from the new start when data
    // begins to move. A Run while already running changes only this start time, and the pins are
    // not told.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Takes m_pLock a second time on the same thread, so the lock must be recursive.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        for (int i = 0, n = GetPinCount(); i < n; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(CRefTime& rtStream) {
    if (!m_pClock)
        return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr))
        return hr;
    // Negative until the start time is reached. With a start of 10,000,000 and a clock at
    // 15,000,000, the stream time is 5,000,000, which is half a second in units of 100 ns.
    rtStream = now - m_tStart.m_time;
    return S_OK;
}

BOOL CBaseFilter::IsActive() {
    CAutoLock lock(m_pLock);
    return m_State != State_Stopped;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    std::vector<IPin*> pins;
    {
        // The lock covers only the gathering of the pins; the enumerator is built from that
        // snapshot after it is released.
        CAutoLock lock(m_pLock);
        for (int i = 0, n = GetPinCount(); i < n; ++i)
            if (CBasePin* p = GetPin(i))
                pins.push_back(p);
    }
    *ppEnum = MakeListEnum<IEnumPins, IPin>(std::move(pins), IID_IEnumPins);
    return S_OK;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!ppPin || !Id)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    for (int i = 0, n = GetPinCount(); i < n; ++i) {
        CBasePin* p = GetPin(i);
        LPWSTR pinId = nullptr;
        if (!p || FAILED(p->QueryId(&pinId)))
            continue;
        // Compares what QueryId returns, not the pin's name, so a pin that overrides QueryId is
        // found under its own id. The id is freed before the result is looked at, which covers
        // both outcomes.
        bool same = std::u16string_view(pinId) == std::u16string_view(Id);
        CoTaskMemFree(pinId);
        if (same) {
            *ppPin = p;
            p->AddRef();
            return S_OK;
        }
    }
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    WCopy(pInfo->achName, m_pName ? m_pName : u"", MAX_FILTER_NAME);
    // The graph goes out with a reference that the caller must release; it is null when the filter
    // is in no graph.
    pInfo->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    m_pGraph = pGraph;
    // Cleared first, so that a graph without an event sink, or leaving the graph with a null
    // pGraph, does not keep the sink of the previous graph.
    m_pSink = nullptr;
    if (pGraph) {
        // Not counted: the graph holds this filter.
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink))))
            m_pSink->Release();
    }
    delete[] m_pName;
    m_pName = WDup(pName);
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* sink = m_pSink;
    if (!sink)
        return E_NOTIMPL;
    // The second parameter of EC_COMPLETE names the renderer that finished; a caller that passes 0
    // gets this filter filled in.
    if (EventCode == EC_COMPLETE && EventParam2 == 0)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt) {
    if (!m_pGraph)
        return E_NOINTERFACE;
    IFilterGraph2* graph2 = nullptr;
    // ReconnectEx can carry the wanted media type. The fallback, Reconnect, has no parameter for
    // it, so there pmt is dropped and the pins negotiate again.
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
        HRESULT hr = graph2->ReconnectEx(pPin, pmt);
        graph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}
