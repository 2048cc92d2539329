// Decouples an upstream streaming thread from a renderer: samples pass through untouched, and
// when the downstream pin may block in Receive the output hands them to a queue with a thread of
// its own, so that upstream returns as soon as a sample is queued.
#pragma once
#include <string>

#include "media/PinQueue.h"
#include "streams.h"

class FifoFilter;

class FifoInputPin : public CTransInPlaceInputPin {
public:
    FifoInputPin(FifoFilter* filter, HRESULT* result);
    const std::string& Label() const { return m_label; }

private:
    std::string m_label;
};

class FifoOutputPin : public CTransInPlaceOutputPin {
public:
    FifoOutputPin(FifoFilter* filter, HRESULT* result);

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Deliver(IMediaSample* sample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // The queue while active and connected, else null.
    COutputQueue* Queue() const { return m_queue.Get(); }
    const std::string& Label() const { return m_label; }

private:
    PinQueue m_queue;
    std::string m_label;
};

class FifoFilter : public CTransInPlaceFilter {
public:
    FifoFilter(LPUNKNOWN outer, HRESULT* result);
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    CBasePin* GetPin(int n) override;
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    HRESULT Transform(IMediaSample*) override { return S_OK; }

    const std::string& GetName() const { return m_name; }
    FifoOutputPin* Output() { return static_cast<FifoOutputPin*>(GetPin(1)); }

private:
    std::string m_name;
};
