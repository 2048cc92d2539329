/*
 * Fans one stream out over several outputs. The input keeps the allocator announced from upstream,
 * the outputs pass it on to their own peers, and each received sample is offered to the output
 * queues in turn. A type is agreed across the whole filter: each side asks the connected peers of
 * the other, and a connection that settles on a different type reconnects what is already joined.
 * Flushes, segments and the end of the stream follow the same path as samples. The queues are
 * opened in Active and closed in Inactive. The filter lock covers the output list and the outputs'
 * reference counts.
 */
#include "media/TeeFilter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "media/FilterCatalogue.h"

namespace {

// Answers a type question once; a second question while the first is under way (the peers asking
// back through the tee) is accepted at once.
class ReentryGuard {
public:
    // m_entered reads the flag before the body sets it, so only the outermost guard counts as
    // entered.
    explicit ReentryGuard(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    // An inner guard leaves the flag set. If it cleared it, a third question arriving while the
    // outer one still runs would start another round among the peers.
    ~ReentryGuard() {
        if (m_entered)
            m_flag = false;
    }
    bool Reentered() const { return !m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

}  // namespace

// ---- input -----------------------------------------------------------------------------------

TeeInputPin::TeeInputPin(TeeFilter* filter, HRESULT* result)
    : CBaseInputPin("Tee input", filter, filter->Lock(), result, u"Input"), m_pTee(filter) {}

// The input takes a type only if every connected output's peer takes it, since they all get the
// same samples. Unconnected outputs have no say, so with no output joined any type passes.
HRESULT TeeInputPin::CheckMediaType(const CMediaType* type) {
    ReentryGuard guard(m_bChecking);
    if (guard.Reentered())
        return S_OK;
    for (TeeOutputPin* out : m_pTee->Outputs()) {
        IPin* peer = out->GetConnected();
        // Anything but S_OK is a refusal. QueryAccept says no with S_FALSE, which a FAILED test
        // would let through.
        if (peer && peer->QueryAccept(type) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT TeeInputPin::CompleteConnect(IPin* pin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    if (FAILED(hr))
        return hr;
    // Outputs can be joined before the input is. Those whose type differs from the one just agreed
    // are reconnected with it; equal types are left alone, which also ends the exchange with
    // TeeOutputPin::CompleteConnect.
    for (TeeOutputPin* out : m_pTee->Outputs())
        if (out->IsConnected() && out->CurrentMediaType() != m_mt)
            m_pTee->ReconnectPin(out, &m_mt);
    return S_OK;
}

// The allocator kept here is the one TeeOutputPin::DecideAllocator hands on, so no output can
// settle its allocator before this call has come.
STDMETHODIMP TeeInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator)
        return E_FAIL;
    {
        CAutoLock lock(m_pTee->Lock());
        m_pTee->SetAllocator(allocator);
    }
    return CBaseInputPin::NotifyAllocator(allocator, readOnly);
}

// Gives up the shared allocator with the connection; outputs joined after this get
// VFW_E_NO_ALLOCATOR until a new one is announced.
HRESULT TeeInputPin::BreakConnect() {
    m_pTee->SetAllocator(nullptr);
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP TeeInputPin::Receive(IMediaSample* sample) {
    // The base class decides first: it turns samples away during a flush or after a stop, and its
    // S_FALSE must go back upstream instead of the sample going on to the outputs.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    for (TeeOutputPin* out : m_pTee->Outputs()) {
        // The first output to answer anything but S_OK ends the round: the outputs after it do not
        // get this sample, and the upstream pin sees that answer.
        hr = out->Deliver(sample);
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

// DeliverEndOfStream answers S_OK whatever the queue did, so EachOutput gets through the whole
// list. The same holds for the flush and segment calls below.
STDMETHODIMP TeeInputPin::EndOfStream() {
    return m_pTee->EachOutput([](TeeOutputPin* out) { return out->DeliverEndOfStream(); });
}

// The flush reaches the output queues first; then the base marks the input as flushing, and its
// Receive turns samples away until EndFlush.
STDMETHODIMP TeeInputPin::BeginFlush() {
    HRESULT hr = m_pTee->EachOutput([](TeeOutputPin* out) { return out->DeliverBeginFlush(); });
    return FAILED(hr) ? hr : CBaseInputPin::BeginFlush();
}

STDMETHODIMP TeeInputPin::EndFlush() {
    HRESULT hr = m_pTee->EachOutput([](TeeOutputPin* out) { return out->DeliverEndFlush(); });
    return FAILED(hr) ? hr : CBaseInputPin::EndFlush();
}

STDMETHODIMP TeeInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    HRESULT hr =
        m_pTee->EachOutput([&](TeeOutputPin* out) { return out->DeliverNewSegment(start, stop, rate); });
    return FAILED(hr) ? hr : CBaseInputPin::NewSegment(start, stop, rate);
}

// ---- outputs ---------------------------------------------------------------------------------

TeeOutputPin::TeeOutputPin(TeeFilter* filter, HRESULT* result, const WCHAR* name)
    : CBaseOutputPin("Tee output", filter, filter->Lock(), result, name), m_pTee(filter) {}

TeeOutputPin::~TeeOutputPin() {
    m_queue.Close();
    if (m_pPosition)
        m_pPosition->Release();
}

// A reference to an output also holds the filter, so that neither goes while it is held.
STDMETHODIMP_(ULONG) TeeOutputPin::AddRef() {
    IUnknown* owner = m_pTee->GetOwner();
    owner->AddRef();
    CAutoLock lock(m_pTee->Lock());
    return ULONG(++m_cRef);
}

// Undoes one AddRef. From a count of 2 it leaves 1 and also gives back one hold on the filter;
// from a count of 1 it leaves 0, the pin is deleted and no hold on the filter is given back.
STDMETHODIMP_(ULONG) TeeOutputPin::Release() {
    // Fetched up front, because ReleaseOutput may delete this pin and m_pTee with it.
    IUnknown* owner = m_pTee->GetOwner();
    ULONG count;
    bool taken;
    {
        CAutoLock lock(m_pTee->Lock());
        taken = m_cRef > 1;  // else this gives up the filter's own hold, which holds no filter
        count = m_pTee->ReleaseOutput(this);
    }
    // Outside the lock's block on purpose: this may be the last hold on the filter, and the lock
    // is a member of the filter.
    if (taken)
        owner->Release();
    return count;
}

STDMETHODIMP TeeOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid != IID_IMediaSeeking && riid != IID_IMediaPosition)
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The exchange makes the claim a single step: the first output gets 1 back and goes on, while
    // a later one gets 0 and has no seeking, even if both ask at the same moment.
    if (!m_bHoldsSeeking) {
        // Only the first output asked takes the role, once.
        if (m_pTee->m_canSeek.exchange(0) == 0)
            return E_NOINTERFACE;
        HRESULT hr = S_OK;
        auto* pass = new (std::nothrow) CPosPassThru("Tee seeking", static_cast<IPin*>(this), &hr, m_pTee->Input());
        if (!pass || FAILED(hr)) {
            delete pass;
            // Hands the role back, so that a later request, on this output or another, can try
            // again.
            m_pTee->m_canSeek = 1;
            return pass ? hr : E_OUTOFMEMORY;
        }
        // The pass-through object is aggregated, with the pin as its outer object. Its
        // non-delegating unknown is kept because a reference through any other interface would
        // count on the pin itself, which would then never go.
        pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_pPosition));
        m_bHoldsSeeking = true;
    }
    return m_pPosition->QueryInterface(riid, ppv);
}

// Needs the consent of the upstream pin and of the peers of the other outputs. This output's own
// peer is left out.
HRESULT TeeOutputPin::CheckMediaType(const CMediaType* type) {
    TeeInputPin* in = m_pTee->Input();
    if (!in->IsConnected())
        return VFW_E_NOT_CONNECTED;
    ReentryGuard guard(m_bChecking);
    if (guard.Reentered())
        return S_OK;
    if (in->GetConnected()->QueryAccept(type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    for (TeeOutputPin* out : m_pTee->Outputs()) {
        IPin* peer = out == this ? nullptr : out->GetConnected();
        if (peer && peer->QueryAccept(type) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

// The tee has no types of its own and offers the upstream pin's list, so there is nothing to offer
// while the input is unconnected.
STDMETHODIMP TeeOutputPin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types)
        return E_POINTER;
    *types = nullptr;
    IPin* upstream = m_pTee->Input()->GetConnected();
    return upstream ? upstream->EnumMediaTypes(types) : VFW_E_NOT_CONNECTED;
}

HRESULT TeeOutputPin::SetMediaType(const CMediaType* type) {
    if (!m_pTee->Input()->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::SetMediaType(type);
}

HRESULT TeeOutputPin::CompleteConnect(IPin* pin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(pin);
    if (FAILED(hr))
        return hr;
    TeeInputPin* in = m_pTee->Input();
    // If this output settled on another type, the input is reconnected with it, and
    // TeeInputPin::CompleteConnect then brings the remaining outputs into line.
    if (in->IsConnected() && in->CurrentMediaType() != m_mt)
        m_pTee->ReconnectPin(in, &m_mt);
    return S_OK;
}

// Every output hands on the input's own samples: the downstream pin gets the shared allocator,
// read-only.
HRESULT TeeOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    if (!pin || !allocator)
        return E_POINTER;
    *allocator = nullptr;
    IMemAllocator* shared = m_pTee->SharedAllocator();
    if (!shared)
        return VFW_E_NO_ALLOCATOR;
    // TRUE tells the peer not to write into the buffers, since the other outputs hand on the same
    // samples.
    HRESULT hr = pin->NotifyAllocator(shared, TRUE);
    if (FAILED(hr))
        return hr;
    // This reference belongs to the caller; the filter keeps its own.
    shared->AddRef();
    *allocator = shared;
    return S_OK;
}

HRESULT TeeOutputPin::Active() {
    if (IsConnected()) {
        HRESULT hr = m_queue.Open(GetConnected());
        if (FAILED(hr))
            return hr;
    }
    return CBaseOutputPin::Active();
}

HRESULT TeeOutputPin::Inactive() {
    // The queue is closed before the base class decommits the allocator.
    m_queue.Close();
    return CBaseOutputPin::Inactive();
}

// An output without a queue (not connected, or stopped) lets the stream go by.
HRESULT TeeOutputPin::Deliver(IMediaSample* sample) {
    HRESULT hr = S_OK;
    // hr starts as S_OK and keeps that value unless the queue sets it, so an output without a
    // queue does not end the round in TeeInputPin::Receive.
    m_queue.Receive(sample, &hr);
    return hr;
}

HRESULT TeeOutputPin::DeliverEndOfStream() {
    m_queue.EndOfStream();
    return S_OK;
}

HRESULT TeeOutputPin::DeliverBeginFlush() {
    m_queue.BeginFlush();
    return S_OK;
}

HRESULT TeeOutputPin::DeliverEndFlush() {
    m_queue.EndFlush();
    return S_OK;
}

HRESULT TeeOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_queue.NewSegment(start, stop, rate);
    return S_OK;
}

STDMETHODIMP TeeOutputPin::Notify(IBaseFilter*, Quality q) {
    std::vector<TeeOutputPin*> outputs = m_pTee->Outputs();
    if (outputs.empty() || outputs.front() != this)
        return S_OK;  // only the first output speaks for the stream
    TeeInputPin* in = m_pTee->Input();
    // A sink set on the input comes before the upstream pin's own quality control. Either way the
    // tee is named as the sender, not the renderer that complained.
    if (IQualityControl* sink = in->QualitySink())
        return sink->Notify(m_pTee, q);
    IPin* upstream = in->GetConnected();
    if (!upstream)
        return VFW_E_NOT_FOUND;
    IQualityControl* control = nullptr;
    if (FAILED(upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&control))) || !control)
        return VFW_E_NOT_FOUND;
    HRESULT hr = control->Notify(m_pTee, q);
    control->Release();
    return hr;
}

// ---- filter ----------------------------------------------------------------------------------

TeeFilter::TeeFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("Tee", outer, &m_lock, CLSID_Tee), m_input(this, result) {}

TeeFilter::~TeeFilter() {
    // Deleted whatever their counts say: each reference taken through AddRef also holds the
    // filter, so none should be left by now.
    for (TeeOutputPin* out : m_outputs)
        delete out;
    SetAllocator(nullptr);
}

CUnknown* WINAPI TeeFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) TeeFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP TeeFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_ITee)
        return GetInterface(static_cast<ITee*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// A number is used up only on success and is not given out again: after Output1 and Output2, with
// Output1 removed, the next pin is Output3.
STDMETHODIMP TeeFilter::AddPin() {
    CAutoLock lock(&m_lock);
    char16_t name[24];
    std::string text = "Output" + std::to_string(m_nNextOutput);
    // At most 23 characters, which leaves room for the closing zero.
    size_t n = std::min(text.size(), sizeof name / sizeof name[0] - 1);
    for (size_t i = 0; i < n; i++)
        name[i] = char16_t(text[i]);
    name[n] = 0;
    HRESULT hr = S_OK;
    auto* pin = new (std::nothrow) TeeOutputPin(this, &hr, name);
    if (!pin || FAILED(hr)) {
        delete pin;
        return E_FAIL;
    }
    m_nNextOutput++;
    m_outputs.push_back(pin);
    m_nOutputs = int(m_outputs.size());
    IncrementPinVersion();
    return S_OK;
}

int TeeFilter::GetPinCount() {
    CAutoLock lock(&m_lock);
    return m_nOutputs + 1;
}

// Pin 0 is the input and the outputs follow in list order: with two outputs GetPinCount answers 3
// and GetPin(2) gives m_outputs[1]. Removing an output moves the later ones down by one.
CBasePin* TeeFilter::GetPin(int n) {
    CAutoLock lock(&m_lock);
    if (n == 0)
        return &m_input;
    if (n > 0 && n <= m_nOutputs)
        return m_outputs[size_t(n - 1)];
    return nullptr;
}

std::vector<TeeOutputPin*> TeeFilter::Outputs() {
    CAutoLock lock(&m_lock);
    return m_outputs;
}

STDMETHODIMP TeeFilter::Stop() {
    CBaseFilter::Stop();
    return S_OK;
}

STDMETHODIMP TeeFilter::Pause() {
    CAutoLock lock(&m_lock);
    HRESULT hr = CBaseFilter::Pause();
    // With nothing upstream no end of stream would ever arrive, so the filter sends it itself. The
    // base call has to come first: it activates the outputs, which opens the queues that carry the
    // message.
    if (!m_input.IsConnected())
        m_input.EndOfStream();
    return hr;
}

STDMETHODIMP TeeFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(&m_lock);
    HRESULT hr = CBaseFilter::Run(start);
    if (!m_input.IsConnected())
        m_input.EndOfStream();
    return hr;
}

template <class F>
HRESULT TeeFilter::EachOutput(F call) {
    for (TeeOutputPin* out : Outputs()) {
        HRESULT hr = call(out);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// An output leaves the filter when its count falls below the filter's own hold, that is when
// whoever wants it gone releases it once more than it took it. An output that is still referred
// to stays, however many outputs are free: its holder (an enumeration of the pins, a peer) would
// otherwise be left with a deleted pin.
ULONG TeeFilter::ReleaseOutput(TeeOutputPin* pin) {
    const LONG count = --pin->m_cRef;
    if (count <= 0) {
        RemoveOutput(pin);
        return 0;
    }
    return ULONG(count);
}

// The pin leaves the list, and the pin version changes, before it is deleted, so that GetPin can
// no longer hand it out.
void TeeFilter::RemoveOutput(TeeOutputPin* pin) {
    auto it = std::find(m_outputs.begin(), m_outputs.end(), pin);
    if (it == m_outputs.end())
        return;
    m_outputs.erase(it);
    m_nOutputs = int(m_outputs.size());
    IncrementPinVersion();
    // A removed seeking output takes the role with it: no other output takes over.
    delete pin;
}

void TeeFilter::SetAllocator(IMemAllocator* allocator) {
    // The new allocator is referenced before the old one is released, so setting the same one
    // again cannot destroy it in between.
    if (allocator)
        allocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = allocator;
}
