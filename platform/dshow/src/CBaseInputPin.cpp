/*
 * The receiving end of a memory connection: it offers or accepts an allocator, decides whether
 * samples may flow, and reads the properties of each sample into m_SampleProps. Receive consumes
 * no data itself; S_OK tells a derived pin that the sample may be used and that m_mt matches it.
 * CheckStreaming is the gate, and it reads the flags that BeginFlush, EndFlush, Inactive and a
 * refused type change set or clear. The allocator is held from GetAllocator or NotifyAllocator
 * until BreakConnect.
 */
#include "dshow/CBaseInputPin.h"

#include <cstring>
#include <typeinfo>

#include "dshow/CMemAllocator.h"
#include "evcode.h"

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator)
        m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // Created on the first request and kept, so that repeated calls during one connection return
    // the same allocator. The query below takes the reference that m_pAllocator holds; the caller
    // gets another of its own.
    if (!m_pAllocator) {
        HRESULT hr = S_OK;
        auto* a = new CMemAllocator("CMemAllocator", nullptr, &hr);
        a->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // This is often the very allocator GetAllocator handed out, so it is counted before the old
    // pointer is released; the other order could destroy it.
    pAllocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// The order decides the answer when several conditions hold: stopped, then flushing, then the
// runtime error. Flushing gives S_FALSE, which is a success code, so callers must compare with
// S_OK and not use SUCCEEDED.
HRESULT CBaseInputPin::CheckStreaming() {
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    IMediaSample2* s2 = nullptr;
    // Matches the exact class only; a class derived from CMediaSample goes through QueryInterface,
    // so that its own GetProperties is used.
    if (typeid(*pSample) == typeid(CMediaSample)) {
        // A sample of the memory allocator: read in place, with no interface asked for and
        // counted for the purpose.
        static_cast<CMediaSample*>(pSample)->ReadProperties(&m_SampleProps);
    } else if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&s2)))) {
        hr = s2->GetProperties(sizeof m_SampleProps, reinterpret_cast<BYTE*>(&m_SampleProps));
        s2->Release();
        if (FAILED(hr))
            return hr;
    } else {
        // A sample of another kind: read what IMediaSample tells.
        std::memset(&m_SampleProps, 0, sizeof m_SampleProps);
        m_SampleProps.cbData = sizeof m_SampleProps;
        // GetTime has three outcomes: S_OK sets both flags, another success code means that only
        // the start is known, and a failure leaves both flags clear.
        hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        if (SUCCEEDED(hr)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            if (hr == S_OK)
                m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        if (pSample->GetMediaType(&m_SampleProps.pMediaType) == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        if (pSample->IsSyncPoint() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (pSample->IsPreroll() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsDiscontinuity() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        if (m_SampleProps.pMediaType) {
            // Only the flag is needed here; the type is checked below and freed.
            CMediaType mt(*m_SampleProps.pMediaType);
            // GetMediaType allocated this structure for the caller, so it is freed once copied
            // into mt. The pointer is then cleared so that no reader of m_SampleProps follows it
            // into freed memory.
            DeleteMediaType(m_SampleProps.pMediaType);
            m_SampleProps.pMediaType = nullptr;
            if (CheckMediaType(&mt) != S_OK) {
                m_bRunTimeError = true;
                m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
                return VFW_E_INVALIDMEDIATYPE;
            }
            m_mt = mt;
        }
        return S_OK;
    }
    if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        // On these two paths the type is only copied and not freed here, unlike the one
        // GetMediaType allocated above.
        CMediaType mt(*m_SampleProps.pMediaType);
        if (CheckMediaType(&mt) != S_OK) {
            // The flag makes the refusal last: CheckStreaming turns away later samples until
            // EndFlush or Inactive clears it, while EC_ERRORABORT tells the graph that the stream
            // cannot go on.
            m_bRunTimeError = true;
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            return VFW_E_INVALIDMEDIATYPE;
        }
        m_mt = mt;
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        // The counter is also the index. The loop ends at the first result other than S_OK,
        // S_FALSE included, and that sample is not counted: if the third of five returns S_FALSE,
        // the count is 2 and S_FALSE is returned.
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        ++*nSamplesProcessed;
    }
    return hr;
}

// S_OK means that Receive may block, and it is the answer in doubt. S_FALSE needs at least one
// output pin and a clear S_FALSE from each connected peer; an unconnected output counts as an
// output but cannot block. A filter without outputs, such as a renderer, gives S_OK.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    int outputs = 0;
    for (int i = 0, n = m_pFilter->GetPinCount(); i < n; ++i) {
        CBasePin* pin = m_pFilter->GetPin(i);
        PIN_DIRECTION dir;
        if (!pin || FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
            continue;
        ++outputs;
        IPin* peer = pin->GetConnected();
        if (!peer)
            continue;
        IMemInputPin* mem = nullptr;
        if (SUCCEEDED(peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&mem)))) {
            HRESULT hr = mem->ReceiveCanBlock();
            mem->Release();
            if (hr != S_FALSE)
                return S_OK;
        } else {
            return S_OK;
        }
    }
    return outputs == 0 ? S_OK : S_FALSE;
}

// Only raises the flag that makes CheckStreaming refuse samples; nothing is passed downstream from
// here.
STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommitting before the release makes a thread that waits in GetBuffer return with an
        // error. Failed connection attempts come through here too, so having no allocator is
        // normal.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // Both flags are cleared so that the next start does not inherit a flush or a type error from
    // this run.
    m_bRunTimeError = false;
    m_bFlushing = FALSE;
    if (m_pAllocator)
        return m_pAllocator->Decommit();
    return S_OK;
}

HRESULT CBaseInputPin::PassNotify(Quality& q) {
    // Quality messages travel upstream: a sink set with SetSink comes first, then the connected
    // output pin if it offers IQualityControl.
    if (m_pQSink)
        return m_pQSink->Notify(m_pFilter, q);
    if (!m_Connected)
        return VFW_E_NOT_FOUND;
    IQualityControl* qc = nullptr;
    if (FAILED(m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&qc))))
        return VFW_E_NOT_FOUND;
    HRESULT hr = qc->Notify(m_pFilter, q);
    qc->Release();
    return hr;
}
