/*
 * Carries out the connection between two pins and keeps its result, the peer in m_Connected and
 * the type in m_mt. Connect goes through AgreeMediaType and TryMediaTypes to AttemptConnection,
 * which calls ReceiveConnection on the other pin. Both ends run CheckConnect, CheckMediaType,
 * SetMediaType and CompleteConnect in that order, and call BreakConnect to undo a failed attempt.
 * The peer is a counted reference; the filter, the lock and the quality sink are borrowed.
 */
#include "dshow/CBasePin.h"

#include "Enumerators.h"
#include <cstring>

#include "objbase.h"

using namespace dshow_impl;

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT*, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr), m_pName(WDup(pName ? pName : u"")), m_dir(dir), m_pLock(pLock), m_pFilter(pFilter) {}

CBasePin::~CBasePin() {
    delete[] m_pName;
    if (m_Connected)
        m_Connected->Release();
}

// A pin lives as long as its filter: its counts are the filter's.
STDMETHODIMP_(ULONG) CBasePin::AddRef() { return m_pFilter->GetOwner()->AddRef(); }
STDMETHODIMP_(ULONG) CBasePin::Release() { return m_pFilter->GetOwner()->Release(); }

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPin || riid == IID_IUnknown)
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION otherDir;
    if (FAILED(pReceivePin->QueryDirection(&otherDir)) || otherDir == m_dir)
        return VFW_E_INVALID_DIRECTION;
    CMediaType wanted;
    if (pmt)
        wanted = *pmt;
    else
        wanted.majortype = GUID_NULL;  // anything
    return AgreeMediaType(pReceivePin, &wanted);
}

// A complete type is tried once, with no fallback to the pins' own lists. A partial one acts as a
// filter on the types that the two pins enumerate.
HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        // With m_bTryMyTypesFirst set, pass 0 uses this pin's types and pass 1 the peer's; when it
        // is clear, the order is reversed.
        bool mine = (pass == 0) == m_bTryMyTypesFirst;
        IEnumMediaTypes* types = nullptr;
        HRESULT hr = mine ? EnumMediaTypes(&types) : pReceivePin->EnumMediaTypes(&types);
        if (FAILED(hr) || !types)
            continue;
        hr = TryMediaTypes(pReceivePin, pmt, types);
        types->Release();
        if (SUCCEEDED(hr))
            return S_OK;
        // Keep the most telling failure: a refusal of the type says more than "no types".
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    return last;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    pEnum->Reset();
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG got = 0;
    while (pEnum->Next(1, &mt, &got) == S_OK && got == 1) {
        // Copied and freed at once, so that neither the skip nor the early return below can leak
        // the enumerated type.
        CMediaType candidate(*mt);
        DeleteMediaType(mt);
        if (pmt && !candidate.MatchesPartial(pmt))
            continue;
        HRESULT hr = AttemptConnection(pReceivePin, &candidate);
        if (SUCCEEDED(hr))
            return hr;
        last = hr;
    }
    return last;
}

void CBasePin::ClearConnection() {
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Anything but S_OK is a refusal, S_FALSE included. S_FALSE and the vague errors E_FAIL and
    // E_INVALIDARG become VFW_E_TYPE_NOT_ACCEPTED, while a more specific error is passed on.
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    // Set before the peer is called, so that the steps that follow, CompleteConnect among them,
    // already find the connection in place.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
        hr = pReceivePin->ReceiveConnection(this, pmt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(pReceivePin);
            if (SUCCEEDED(hr))
                return S_OK;
            // The peer has accepted by now and holds its own end, so it must be told to let go.
            // This comes before ClearConnection, which releases the reference to it.
            pReceivePin->Disconnect();
        }
    }
    ClearConnection();
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

// The other half of AttemptConnection, run by the pin that did not start the connection. Its
// CompleteConnect finishes before that of the connecting pin. So when an input pin connects, the
// output pin here has already negotiated the allocator, and NotifyAllocator has reached the input
// pin before that pin's own CompleteConnect.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt);
    hr = CheckMediaType(&mt);
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(pConnector);
    // Undone here because the connecting pin calls Disconnect only after a successful
    // ReceiveConnection.
    if (FAILED(hr)) {
        ClearConnection();
        BreakConnect();
    }
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_Connected)
        return S_FALSE;
    // Runs while m_Connected is still set, and a failure leaves the connection standing. Only this
    // end is undone; the peer needs a Disconnect of its own.
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    ClearConnection();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin)
        return E_POINTER;
    *pPin = m_Connected;
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        // Zeroed so that a caller who frees the type regardless of the result finds no stray
        // pointers.
        std::memset(pmt, 0, sizeof *pmt);
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The caller must release pFilter.
    m_pFilter->AddRef();
    pInfo->dir = m_dir;
    WCopy(pInfo->achName, m_pName, MAX_PIN_NAME);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    *Id = TaskString(m_pName);
    return *Id ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    CMediaType mt(*pmt);
    // Every kind of refusal, errors included, becomes S_FALSE.
    return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    std::vector<CMediaType> types;
    {
        CAutoLock lock(m_pLock);
        // The limit ends the loop even if an override of GetMediaType accepts every index.
        for (int i = 0; i < 1024; ++i) {
            CMediaType mt;
            if (GetMediaType(i, &mt) != S_OK)
                break;
            types.push_back(mt);
        }
    }
    *ppEnum = MakeTypeEnum(std::move(types));
    return S_OK;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* pSelf, Quality q) {
    if (m_pQSink)
        return m_pQSink->Notify(pSelf, q);
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock lock(m_pLock);
    // Not counted, so the sink must outlive its use here or be reset with null.
    m_pQSink = piqc;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    m_mt = *pmt;
    return S_OK;
}
HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION pd;
    pPin->QueryDirection(&pd);
    return pd == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
// By default a pin proposes no types: EnumMediaTypes gives an empty list, and the connection
// depends on the peer's types or on a complete type given to Connect.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }
