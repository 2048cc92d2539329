/*
 * Turns samples arriving on an input pin into new samples on an output pin. The pins forward
 * connection, type, buffer and flush calls to the filter and combine its answer with that of their
 * base class. A sample goes from the input pin's Receive to the filter's, which obtains an output
 * buffer, calls Transform and delivers the result. m_csFilter guards state changes and flushes,
 * m_csReceive guards samples and end of stream; where both are needed, m_csFilter is taken first.
 * Both pins are created by the first GetPin call, and much of the code relies on that having
 * happened.
 */
#include "dshow/CTransformFilter.h"

#include "evcode.h"
#include "objbase.h"

// ---- input pin ---------------------------------------------------------------------------------------
CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

// "In" here and "Out" on the output pin are the ids FindPin compares with, so both places must
// change together. They differ from the pin names given in GetPin. The caller frees the string
// with CoTaskMemFree.
STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(3 * sizeof(WCHAR)));
    if (!*Id)
        return E_OUTOFMEMORY;
    (*Id)[0] = u'I', (*Id)[1] = u'n', (*Id)[2] = 0;
    return S_OK;
}

// The filter can veto the connection before the base class looks at it. A success code from the
// filter is not passed on; the base class then gives the result.
HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    return FAILED(hr) ? hr : CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    return FAILED(hr) ? hr : CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    // With the output already connected, a new input type must also be convertible to the type
    // agreed there, or the existing connection would no longer hold.
    if (m_pTransformFilter->m_pOutput && m_pTransformFilter->m_pOutput->IsConnected())
        return m_pTransformFilter->CheckTransform(pmt, &m_pTransformFilter->m_pOutput->CurrentMediaType());
    return S_OK;
}

// The base class stores the type first, so the filter finds it on the pin when it is told.
HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
    HRESULT hr = CBasePin::SetMediaType(mt);
    return FAILED(hr) ? hr : m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

// Without a connected output there is nowhere to send results, so streaming is refused before the
// base class checks its own conditions.
HRESULT CTransformInputPin::CheckStreaming() {
    if (!m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    // Waits for a sample still in Receive, so that the end of stream reaches downstream after the
    // last sample and not in the middle of it.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr == S_OK)
        hr = m_pTransformFilter->EndOfStream();
    return hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    // m_csReceive must not be taken here: a Receive blocked downstream may hold it, and the flush
    // is what gets that call to return.
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The input starts refusing samples before downstream is flushed; in the other order a new
    // sample could slip in behind the flush.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The reverse order of BeginFlush: downstream is ready again before the input accepts samples.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    // Anything but S_OK, such as S_FALSE during a flush, goes back to upstream and the sample is
    // not transformed. The lock held above keeps the filter to one sample at a time.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr == S_OK)
        hr = m_pTransformFilter->Receive(pSample);
    return hr;
}

// ---- output pin --------------------------------------------------------------------------------------
CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

CTransformOutputPin::~CTransformOutputPin() {
    if (m_pPosition)
        m_pPosition->Release();
}

// Position and seeking requests are passed upstream through the input pin by a helper object, made
// on the first request and kept until the pin is destroyed. GetPin creates the input pin first, so
// m_pInput is set by then.
STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            auto* pass = new CPosPassThru("Pass through", static_cast<IPin*>(this), &hr,
                                          m_pTransformFilter->m_pInput);
            // The pin holds the pass-through's own unknown; its interfaces count on the pin.
            pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_pPosition));
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(4 * sizeof(WCHAR)));
    if (!*Id)
        return E_OUTOFMEMORY;
    (*Id)[0] = u'O', (*Id)[1] = u'u', (*Id)[2] = u't', (*Id)[3] = 0;
    return S_OK;
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
    // The input has to be connected first, because the output's types are derived from and checked
    // against the input's current type.
    if (!m_pTransformFilter->m_pInput->IsConnected())
        return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    return FAILED(hr) ? hr : CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    return FAILED(hr) ? hr : CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmtOut) {
    if (!m_pTransformFilter->m_pInput->IsConnected())
        return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&m_pTransformFilter->m_pInput->CurrentMediaType(), pmtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBasePin::SetMediaType(pmt);
    return FAILED(hr) ? hr : m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (!m_pTransformFilter->m_pInput->IsConnected())
        return E_UNEXPECTED;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q) {
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // S_FALSE means the filter did not deal with the quality message, which then goes on upstream.
    // Any other result, failures included, ends it here.
    if (hr != S_FALSE)
        return hr;
    return m_pTransformFilter->m_pInput->PassNotify(q);
}

// ---- filter ------------------------------------------------------------------------------------------
CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

// The filter owns its pins. If GetPin was not called both pointers are null, and deleting them
// does nothing.
CTransformFilter::~CTransformFilter() {
    delete m_pInput;
    delete m_pOutput;
}

// Pins are made on demand through this virtual method, so a derived filter can supply its own
// kinds. An override must set both pointers, as the rest of the class uses them as a pair.
CBasePin* CTransformFilter::GetPin(int n) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new CTransformInputPin("Transform input pin", this, &hr, u"XForm In");
        m_pOutput = new CTransformOutputPin("Transform output pin", this, &hr, u"XForm Out");
    }
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    std::u16string_view id(Id);
    // The match is exact and case-sensitive. Going through GetPin also creates the pins if this is
    // the first request for one.
    CBasePin* pin = id == u"In" ? GetPin(0) : id == u"Out" ? GetPin(1) : nullptr;
    *ppPin = pin;
    if (!pin)
        return VFW_E_NOT_FOUND;
    pin->AddRef();
    return S_OK;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return NOERROR;
    // Called for its side effect: the pins must exist before they are dereferenced below.
    GetPin(0);
    if (!m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        return NOERROR;
    }
    // The input refuses samples first, so that the streaming path is free to stop.
    m_pInput->Inactive();
    // Taken only after the input has gone inactive, and waits for a Receive in progress to finish.
    // StopStreaming can then release what Transform uses without a sample being in the middle of
    // it.
    CAutoLock receive(&m_csReceive);
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    // If StopStreaming fails the state is left as it was, so a later Stop goes through the whole
    // sequence again.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    GetPin(0);
    HRESULT hr = NOERROR;
    if (m_State == State_Paused) {
        // nothing to do
    } else if (!m_pInput->IsConnected()) {
        // Nothing will come: say so downstream at once.
        if (m_pOutput->IsConnected() && !m_bEOSDelivered) {
            // The flag keeps the end of stream from being sent twice; Stop clears it for the next
            // run.
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // StartStreaming runs only when coming from stopped, not from running to paused. It
        // precedes CBaseFilter::Pause, which activates the pins, so the filter is prepared before
        // samples arrive.
        if (m_State == State_Stopped) {
            CAutoLock receive(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    // Cleared on each Pause, even a repeated one, so a gap from before does not mark the next
    // sample and a later drop is reported again.
    m_bSampleSkipped = false;
    m_bQualityChanged = false;
    return hr;
}

// Gets an output buffer and carries over the input's times and flags. On success the caller owns
// one reference to *ppOutSample; on failure it is left untouched.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    const DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &props->tStart : nullptr,
                                              (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &props->tStop : nullptr, flags);
    if (FAILED(hr))
        return hr;
    if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID)
        out->SetTime(&props->tStart, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &props->tStop : nullptr);
    out->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    // A dropped sample leaves a gap in the output, so the next one is marked as a discontinuity
    // even if the input was continuous.
    out->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0 || m_bSampleSkipped);
    out->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    LONGLONG ms = 0, me = 0;
    if (pSample->GetMediaTime(&ms, &me) == S_OK)
        out->SetMediaTime(&ms, &me);
    *ppOutSample = out;
    return S_OK;
}

// A filter that uses the Receive below must override this, or each sample fails with E_UNEXPECTED.
// The in-place filter has its own Receive and does not come here.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(pSample, &out);
    if (FAILED(hr))
        return hr;
    hr = Transform(pSample, out);
    if (FAILED(hr)) {
        out->Release();
        return hr;
    }
    if (hr == NOERROR) {
        hr = m_pOutput->Deliver(out);
        m_bSampleSkipped = false;
    } else {
        // S_FALSE: the transform dropped this one.
        m_bSampleSkipped = true;
        // The graph is told of the first drop only, not of each one, until Pause clears the flag.
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = true;
        }
        hr = NOERROR;
    }
    // Gives up this method's reference; a downstream filter that keeps the sample holds its own.
    out->Release();
    return hr;
}

// Nothing is queued in this class, so these four calls go straight downstream. A derived filter
// that holds samples back has to send them before the end of stream and discard them on a flush.
HRESULT CTransformFilter::EndOfStream() { return m_pOutput->DeliverEndOfStream(); }
HRESULT CTransformFilter::BeginFlush() { return m_pOutput->DeliverBeginFlush(); }
HRESULT CTransformFilter::EndFlush() { return m_pOutput->DeliverEndFlush(); }
HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}
