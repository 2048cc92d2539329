// The infinite tee: every sample of its input delivered on each connected output, and a new output
// pin whenever the last free one connects. Each output delivers through its own queue, so that a
// renderer holding its paused frame does not keep the sample from the others. The outputs carry the input's type; an input type that
// a connected output's peer refuses is refused. Seeking passes upstream from any output.
#include <memory>
#include <mutex>
#include <vector>

#include "dshow/CBaseInputPin.h"
#include "dshow/CBaseOutputPin.h"
#include "dshow/CMediaPosition.h"
#include "dshow/COutputQueue.h"
#include "objbase.h"
#include "plat/Com.h"
#include "streams.h"

namespace dshow_impl {
namespace {

class InfTee;

class TeeInput final : public CBaseInputPin {
public:
    TeeInput(InfTee* tee, CCritSec* lock);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT CompleteConnect(IPin* pin) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME t0, REFERENCE_TIME t1, double rate) override;

private:
    InfTee* m_tee;
};

class TeeOutput final : public CBaseOutputPin {
public:
    TeeOutput(InfTee* tee, CCritSec* lock, int number);
    ~TeeOutput() override {
        if (m_position)
            m_position->Release();
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int i, CMediaType* mt) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Through the queue while active.
    HRESULT Send(IMediaSample* sample) {
        if (!m_queue)
            return Deliver(sample);
        sample->AddRef();
        return m_queue->Receive(sample);
    }
    HRESULT SendEndOfStream() {
        if (!m_queue)
            return DeliverEndOfStream();
        m_queue->EOS();
        return S_OK;
    }
    HRESULT SendBeginFlush() {
        if (!m_queue)
            return DeliverBeginFlush();
        m_queue->BeginFlush();
        return S_OK;
    }
    HRESULT SendEndFlush() {
        if (!m_queue)
            return DeliverEndFlush();
        m_queue->EndFlush();
        return S_OK;
    }
    HRESULT SendNewSegment(REFERENCE_TIME t0, REFERENCE_TIME t1, double rate) {
        if (!m_queue)
            return DeliverNewSegment(t0, t1, rate);
        m_queue->NewSegment(t0, t1, rate);
        return S_OK;
    }

private:
    InfTee* m_tee;
    std::unique_ptr<COutputQueue> m_queue;
    IUnknown* m_position = nullptr;
};

class InfTee final : public CBaseFilter {
public:
    explicit InfTee(LPUNKNOWN pUnk) : CBaseFilter("Infinite tee", pUnk, &m_lock, CLSID_InfTee) {
        m_input = std::make_unique<TeeInput>(this, &m_lock);
        m_outputs.push_back(std::make_unique<TeeOutput>(this, &m_lock, 1));
    }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) InfTee(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    int GetPinCount() override {
        std::lock_guard lock(m_outputsLock);
        return 1 + int(m_outputs.size());
    }
    CBasePin* GetPin(int n) override {
        std::lock_guard lock(m_outputsLock);
        if (n == 0)
            return m_input.get();
        return n > 0 && size_t(n) <= m_outputs.size() ? m_outputs[size_t(n - 1)].get() : nullptr;
    }

    // Input first: it refuses samples, and the receive lock waits out one in progress, before the
    // outputs drop their queues.
    STDMETHODIMP Stop() override {
        CAutoLock lock(&m_lock);
        if (m_State == State_Stopped)
            return S_OK;
        if (m_input->IsConnected())
            m_input->Inactive();
        CAutoLock receiving(&m_receiveLock);
        return CBaseFilter::Stop();
    }

    TeeInput* Input() const { return m_input.get(); }
    CCritSec* ReceiveLock() { return &m_receiveLock; }
    void OutputConnected() {
        std::lock_guard lock(m_outputsLock);
        for (auto& o : m_outputs)
            if (!o->IsConnected())
                return;
        m_outputs.push_back(std::make_unique<TeeOutput>(this, &m_lock, int(m_outputs.size()) + 1));
        IncrementPinVersion();
    }
    // The connected outputs, as the streaming thread sees them: pins are never removed while the
    // filter lives, so the list only grows (and only while stopped).
    template <class F>
    HRESULT EachConnected(F f) {
        HRESULT result = S_OK;
        int delivered = 0, refused = 0;
        for (size_t i = 0;; ++i) {
            TeeOutput* o;
            {
                std::lock_guard lock(m_outputsLock);
                if (i >= m_outputs.size())
                    break;
                o = m_outputs[i].get();
            }
            if (!o->IsConnected())
                continue;
            HRESULT hr = f(o);
            ++(hr == S_OK ? delivered : refused);
            if (FAILED(hr))
                result = hr;
        }
        // One output that stopped taking samples does not stop the others.
        return delivered > 0 ? S_OK : result;
    }

private:
    CCritSec m_lock;
    CCritSec m_receiveLock;  // the streaming path
    // The list of outputs, taken last and never held while taking another lock: the streaming
    // path reads it under the receive lock, while Stop holds the filter lock and waits for that.
    std::mutex m_outputsLock;
    std::unique_ptr<TeeInput> m_input;
    std::vector<std::unique_ptr<TeeOutput>> m_outputs;
};

TeeInput::TeeInput(InfTee* tee, CCritSec* lock) : CBaseInputPin("Tee input", tee, lock, nullptr, u"Input"), m_tee(tee) {}

HRESULT TeeInput::CheckMediaType(const CMediaType* mt) {
    for (int i = 1;; ++i) {
        CBasePin* pin = m_tee->GetPin(i);
        if (!pin)
            return S_OK;
        if (IPin* peer = pin->GetConnected(); peer && peer->QueryAccept(mt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
}

HRESULT TeeInput::CompleteConnect(IPin* pin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    if (FAILED(hr))
        return hr;
    // Outputs joined under another type connect again with this one.
    for (int i = 1;; ++i) {
        CBasePin* out = m_tee->GetPin(i);
        if (!out)
            return S_OK;
        if (out->IsConnected() && out->CurrentMediaType() != m_mt)
            m_tee->ReconnectPin(out, &m_mt);
    }
}

STDMETHODIMP TeeInput::Receive(IMediaSample* sample) {
    CAutoLock lock(m_tee->ReceiveLock());
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_tee->EachConnected([&](TeeOutput* o) { return o->Send(sample); });
}

STDMETHODIMP TeeInput::EndOfStream() {
    CAutoLock lock(m_tee->ReceiveLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_tee->EachConnected([](TeeOutput* o) { return o->SendEndOfStream(); });
    return S_OK;
}

STDMETHODIMP TeeInput::BeginFlush() {
    HRESULT hr = CBaseInputPin::BeginFlush();
    m_tee->EachConnected([](TeeOutput* o) { return o->SendBeginFlush(); });
    return hr;
}

STDMETHODIMP TeeInput::EndFlush() {
    {
        // The flush has let go of the deliveries; the streaming path is idle.
        CAutoLock lock(m_tee->ReceiveLock());
        m_tee->EachConnected([](TeeOutput* o) { return o->SendEndFlush(); });
    }
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP TeeInput::NewSegment(REFERENCE_TIME t0, REFERENCE_TIME t1, double rate) {
    CBasePin::NewSegment(t0, t1, rate);
    m_tee->EachConnected([&](TeeOutput* o) { return o->SendNewSegment(t0, t1, rate); });
    return S_OK;
}

TeeOutput::TeeOutput(InfTee* tee, CCritSec* lock, int number)
    : CBaseOutputPin("Tee output", tee, lock, nullptr,
                     (u"Output" + std::u16string(1, char16_t(u'0' + number / 10 % 10)) + char16_t(u'0' + number % 10)).c_str()),
      m_tee(tee) {}

STDMETHODIMP TeeOutput::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        if (!m_position) {
            HRESULT hr = S_OK;
            auto* pass = new CPosPassThru("Pass through", static_cast<IPin*>(this), &hr, m_tee->Input());
            pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_position));
        }
        return m_position->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT TeeOutput::CheckMediaType(const CMediaType* mt) {
    TeeInput* in = m_tee->Input();
    if (!in->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return *mt == in->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TeeOutput::GetMediaType(int i, CMediaType* mt) {
    if (i < 0)
        return E_INVALIDARG;
    TeeInput* in = m_tee->Input();
    if (!in->IsConnected())
        return E_UNEXPECTED;
    if (i > 0)
        return VFW_S_NO_MORE_ITEMS;
    *mt = in->CurrentMediaType();
    return S_OK;
}

HRESULT TeeOutput::CheckConnect(IPin* pin) {
    if (!m_tee->Input()->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT TeeOutput::CompleteConnect(IPin* pin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(pin);
    if (SUCCEEDED(hr))
        m_tee->OutputConnected();
    return hr;
}

// The samples delivered are the input's; this allocator only satisfies the connection.
HRESULT TeeOutput::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) {
    ALLOCATOR_PROPERTIES want = *req, got{};
    want.cBuffers = std::max(want.cBuffers, 1L);
    want.cbBuffer = std::max(want.cbBuffer, 1L);
    want.cbAlign = std::max(want.cbAlign, 1L);
    return alloc->SetProperties(&want, &got);
}

HRESULT TeeOutput::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr) || !IsConnected())
        return hr;
    HRESULT made = S_OK;
    // Queued when the peer may block (renderers), direct otherwise.
    m_queue = std::make_unique<COutputQueue>(GetConnected(), &made, TRUE, FALSE);
    if (FAILED(made))
        m_queue.reset();
    return made;
}

HRESULT TeeOutput::Inactive() {
    m_queue.reset();
    return CBaseOutputPin::Inactive();
}

plat::com::ClassRegistration g_infTeeClass(CLSID_InfTee, &InfTee::CreateInstance);

}  // namespace
}  // namespace dshow_impl
