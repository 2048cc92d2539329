#include "media/FifoFilter.h"

#include <atomic>
#include <cstdio>

#include "media/FilterCatalogue.h"

namespace {

std::string Numbered(const char* format, const std::string& text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

}  // namespace

FifoInputPin::FifoInputPin(FifoFilter* filter, HRESULT* result)
    : CTransInPlaceInputPin("Fifo Input", filter, result, u"Fifo Input"),
      m_label(Numbered("%sI", filter->GetName())) {}

FifoOutputPin::FifoOutputPin(FifoFilter* filter, HRESULT* result)
    : CTransInPlaceOutputPin("Fifo Output", filter, result, u"Fifo Output"),
      m_label(Numbered("%sO", filter->GetName())) {}

FifoOutputPin::~FifoOutputPin() { delete m_pQueue; }

HRESULT FifoOutputPin::Active() {
    if (!IsConnected())
        return S_OK;
    if (!m_pQueue) {
        HRESULT hr = S_OK;
        // Decide by the downstream pin: a thread only when its Receive can block.
        m_pQueue = new COutputQueue(GetConnected(), &hr, TRUE, FALSE, 1, FALSE, 10, 0);
        if (FAILED(hr)) {
            delete m_pQueue;
            m_pQueue = nullptr;
            return hr;
        }
    }
    return CTransInPlaceOutputPin::Active();
}

HRESULT FifoOutputPin::Inactive() {
    delete m_pQueue;
    m_pQueue = nullptr;
    return CTransInPlaceOutputPin::Inactive();
}

HRESULT FifoOutputPin::Deliver(IMediaSample* sample) {
    if (m_pQueue) {
        sample->AddRef();
        return m_pQueue->Receive(sample);
    }
    return CTransInPlaceOutputPin::Deliver(sample);
}

HRESULT FifoOutputPin::DeliverEndOfStream() {
    if (m_pQueue) {
        m_pQueue->EOS();
        return S_OK;
    }
    return CTransInPlaceOutputPin::DeliverEndOfStream();
}

HRESULT FifoOutputPin::DeliverBeginFlush() {
    if (m_pQueue) {
        m_pQueue->BeginFlush();
        return S_OK;
    }
    return CTransInPlaceOutputPin::DeliverBeginFlush();
}

HRESULT FifoOutputPin::DeliverEndFlush() {
    if (m_pQueue) {
        m_pQueue->EndFlush();
        return S_OK;
    }
    return CTransInPlaceOutputPin::DeliverEndFlush();
}

HRESULT FifoOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // Without a queue (an inactive output) the segment is not passed on.
    if (m_pQueue)
        m_pQueue->NewSegment(start, stop, rate);
    return S_OK;
}

FifoFilter::FifoFilter(LPUNKNOWN outer, HRESULT* result)
    : CTransInPlaceFilter("Zandor Fifo", outer, CLSID_Fifo, result, false) {
    static std::atomic<int> instances{0};
    char name[32];
    std::snprintf(name, sizeof name, "Fifo%d", ++instances);
    m_name = name;
}

CUnknown* WINAPI FifoFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) FifoFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

CBasePin* FifoFilter::GetPin(int n) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new FifoInputPin(this, &hr);
        m_pOutput = new FifoOutputPin(this, &hr);
    }
    return n == 0 ? static_cast<CBasePin*>(m_pInput) : n == 1 ? static_cast<CBasePin*>(m_pOutput) : nullptr;
}
