// Copies one input stream to any number of outputs: every sample received goes out on every
// output, each through its own output queue. Outputs are added through ITee; the first output
// asked for seeking takes that role for the whole filter.
#pragma once
#include <atomic>
#include <vector>

#include "media/PinQueue.h"
#include "streams.h"

DEFINE_GUID(CLSID_Tee, 0x7FD8F2E1, 0x3B4D, 0x11D1, 0xB3, 0x3D, 0x00, 0xA0, 0x24, 0x9C, 0x56, 0x44);
DEFINE_GUID(IID_ITee, 0x7FD8F2E2, 0x3B4D, 0x11D1, 0xB3, 0x3D, 0x00, 0xA0, 0x24, 0x9C, 0x56, 0x44);

struct ITee : public IUnknown {
    STDMETHOD(AddPin)() = 0;
    STDMETHOD(DropSamples)(DWORD a, DWORD b, DWORD c) = 0;
};

class TeeFilter;

class TeeInputPin : public CBaseInputPin {
public:
    TeeInputPin(TeeFilter* filter, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CompleteConnect(IPin* pin) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    IQualityControl* QualitySink() const { return m_pQSink; }

private:
    TeeFilter* m_pTee;
    bool m_bChecking = false;
};

class TeeOutputPin : public CBaseOutputPin {
public:
    TeeOutputPin(TeeFilter* filter, HRESULT* result, const WCHAR* name);
    ~TeeOutputPin() override;

    // The pin counts its own references, starting with the filter's hold; see
    // TeeFilter::ReleaseOutput.
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Deliver(IMediaSample* sample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality q) override;

    bool HoldsSeeking() const { return m_bHoldsSeeking; }

private:
    friend class TeeFilter;
    TeeFilter* m_pTee;
    LONG m_cRef = 1;  // the filter's own hold, given up by a release without an AddRef
    PinQueue m_queue;
    IUnknown* m_pPosition = nullptr;
    bool m_bHoldsSeeking = false;
    bool m_bChecking = false;
};

class TeeFilter : public CBaseFilter, public ITee {
public:
    TeeFilter(LPUNKNOWN outer, HRESULT* result);
    ~TeeFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP AddPin() override;
    STDMETHODIMP DropSamples(DWORD, DWORD, DWORD) override { return S_OK; }

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    TeeInputPin* Input() { return &m_input; }
    // The outputs in creation order (a copy; the list changes only on the filter lock).
    std::vector<TeeOutputPin*> Outputs();
    CCritSec* Lock() { return &m_lock; }
    IMemAllocator* SharedAllocator() const { return m_pAllocator; }

private:
    friend class TeeInputPin;
    friend class TeeOutputPin;
    // The release rule of an output pin, under the filter lock; answers the new count.
    ULONG ReleaseOutput(TeeOutputPin* pin);
    void RemoveOutput(TeeOutputPin* pin);
    void SetAllocator(IMemAllocator* allocator);
    // Sends the call to every output in order, stopping at the first failure.
    template <class F>
    HRESULT EachOutput(F call);

    CCritSec m_lock;
    TeeInputPin m_input;
    std::vector<TeeOutputPin*> m_outputs;
    int m_nOutputs = 0;
    int m_nNextOutput = 1;
    std::atomic<int> m_canSeek{1};
    IMemAllocator* m_pAllocator = nullptr;
};
