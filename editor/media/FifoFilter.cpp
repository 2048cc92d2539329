/*
 * Runs a two-pin in-place filter whose output pin can pass the stream through a queue. The queue
 * opens when the output goes active while connected and closes when it goes inactive. While it is
 * there, samples, end of stream and flushes go to it; otherwise each of these calls falls back to
 * the base class pin. The filter changes no sample and accepts every media type.
 */
#include "media/FifoFilter.h"

#include <atomic>
#include <cstdio>

#include "media/FilterCatalogue.h"

namespace {

std::string Numbered(const char* format, const std::string& text) {
    // Text longer than 63 characters is cut to fit with its terminator, so a label may be
    // shortened but never runs past the buffer.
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

HRESULT FifoOutputPin::Active() {
    if (!IsConnected())
        return S_OK;
    // Opened before the base class goes active, so a failed open ends activation with the base
    // class untouched.
    HRESULT hr = m_queue.Open(GetConnected());
    if (FAILED(hr))
        return hr;
    return CTransInPlaceOutputPin::Active();
}

HRESULT FifoOutputPin::Inactive() {
    m_queue.Close();
    return CTransInPlaceOutputPin::Inactive();
}

// Without a queue the output hands the stream on itself.
HRESULT FifoOutputPin::Deliver(IMediaSample* sample) {
    // Receive's answer tells whether a queue took the sample, while hr carries that call's own
    // result; a failure inside the queue is therefore returned and not mistaken for a missing
    // queue.
    HRESULT hr = S_OK;
    return m_queue.Receive(sample, &hr) ? hr : CTransInPlaceOutputPin::Deliver(sample);
}

HRESULT FifoOutputPin::DeliverEndOfStream() {
    return m_queue.EndOfStream() ? S_OK : CTransInPlaceOutputPin::DeliverEndOfStream();
}

HRESULT FifoOutputPin::DeliverBeginFlush() {
    return m_queue.BeginFlush() ? S_OK : CTransInPlaceOutputPin::DeliverBeginFlush();
}

HRESULT FifoOutputPin::DeliverEndFlush() {
    return m_queue.EndFlush() ? S_OK : CTransInPlaceOutputPin::DeliverEndFlush();
}

HRESULT FifoOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // Without a queue (an inactive output) the segment is not passed on.
    m_queue.NewSegment(start, stop, rate);
    return S_OK;
}

FifoFilter::FifoFilter(LPUNKNOWN outer, HRESULT* result)
    : CTransInPlaceFilter("Zandor Fifo", outer, CLSID_Fifo, result, false) {
    // The atomic counter gives each filter its own number even when several threads create them.
    // The name must be set before the pins are made, since they copy it into their labels: the
    // first filter is Fifo1, its pins Fifo1I and Fifo1O.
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
    // The pins are made as a pair on the first call, so testing the input is enough for both. An
    // index other than 0 or 1 gets null.
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new FifoInputPin(this, &hr);
        m_pOutput = new FifoOutputPin(this, &hr);
    }
    return n == 0 ? static_cast<CBasePin*>(m_pInput) : n == 1 ? static_cast<CBasePin*>(m_pOutput) : nullptr;
}
