/*
 * Runs the decision loop and the pins of a filter that merges timed samples from several upstream
 * threads. A sample comes in through Receive, and Process marks the pin pending and calls Mix. The
 * decision sets pin states and signals wake events, and the woken thread delivers its own sample
 * through output 0. A seek suspends decisions, and one more Mix at its end restarts them.
 * Connections settle on the first input's media type, and samples live in that input's allocator,
 * so they go downstream without a copy.
 */
#include "media/MixerFilter.h"

#include <cstdio>
#include <map>
#include <utility>

#include "media/MediaTypes.h"
#include "model/Clip.h"
#include "model/ClipList.h"

namespace {

// Counts instances for each prefix separately. A new map entry starts at 0, so the first filter
// with a prefix gets 1. The lock is needed because filters may be created on several threads.
int NextInstance(const char* prefix) {
    static std::mutex lock;
    static std::map<std::string, int> counters;
    std::lock_guard<std::mutex> guard(lock);
    return ++counters[prefix];
}

// Widens the formatted text one char at a time, which holds only for plain ASCII formats.
// "Input%d" with 1 gives "Input1". Text beyond 31 characters is cut by snprintf.
std::u16string PinName(const char* format, int number) {
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    std::u16string wide;
    for (const char* p = text; *p; p++)
        wide += static_cast<char16_t>(*p);
    return wide;
}

}  // namespace

const char* MixerPinStateName(int state) {
    switch (state) {
    case PinNotReady:
        return "NOT READY";
    case PinPending:
        return "PENDING";
    case PinReady:
        return "READY";
    case PinEosPending:
        return "EOS PENDING";
    case PinEnded:
        return "END OF STREAM";
    default:
        return "UNKNOWN PIN STATE!!";
    }
}

// ---- the filter ------------------------------------------------------------------------------

MixerFilter::MixerFilter(LPCTSTR objectName, const char* prefix, LPUNKNOWN outer, REFCLSID clsid, HRESULT* result)
    : CBaseFilter(objectName, outer, &m_filterLock, clsid, result) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, NextInstance(prefix));
    // Must be set before any pin is added, because an input pin builds its label from this name in
    // its constructor.
    m_name = name;
}

// The filter owns its pins through plain pointers and deletes them here. The pass-through is
// retired first, while the pins it was set up with still exist.
MixerFilter::~MixerFilter() {
    ReleasePassThru();
    for (MixerInputPin* pin : m_inputs)
        delete pin;
    for (MixerOutputPin* pin : m_outputs)
        delete pin;
    delete m_pSuggested;
    m_cachedClip = nullptr;
    m_clipList = nullptr;
}

STDMETHODIMP MixerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IMixer))
        return GetInterface(static_cast<IMixer*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Keeps its own copy of the type, so the caller's block may go afterwards. Null withdraws the
// suggestion, and the first input then no longer filters types by it.
STDMETHODIMP MixerFilter::SetSuggestedMediaType(const AM_MEDIA_TYPE* type) {
    delete m_pSuggested;
    m_pSuggested = type ? new CMediaType(*type) : nullptr;
    return S_OK;
}

STDMETHODIMP MixerFilter::SetClipList(ClipList* list) {
    CAutoLock lock(&m_listLock);
    m_clipList = list;
    // The cached clip belongs to the old list. Kept, it would make FindClip walk on through that
    // list's links.
    m_cachedClip = nullptr;
    return S_OK;
}

int MixerFilter::GetPinCount() { return static_cast<int>(m_outputs.size() + m_inputs.size()); }

// Outputs are numbered before inputs. With one output and two inputs, 0 is the output, 1 and 2 are
// the inputs, and 3 gives null.
CBasePin* MixerFilter::GetPin(int n) {
    if (n < 0)
        return nullptr;
    if (n < static_cast<int>(m_outputs.size()))
        return m_outputs[static_cast<size_t>(n)];
    n -= static_cast<int>(m_outputs.size());
    if (n < static_cast<int>(m_inputs.size()))
        return m_inputs[static_cast<size_t>(n)];
    return nullptr;
}

// The pin constructor reports through result, so the caller must pass in a success value to start
// with, as AddPins does. A pin whose constructor reported a failure is still stored, and the
// destructor frees it.
HRESULT MixerFilter::AddOutputPin(HRESULT* result) {
    int index = static_cast<int>(m_outputs.size());
    std::u16string name = PinName("Output%d", index + 1);
    MixerOutputPin* pin = CreateOutputPin(result, name.c_str(), index);
    if (!pin)
        return E_OUTOFMEMORY;
    m_outputs.push_back(pin);
    // Tells enumerators already handed out that their view of the pins is out of date.
    IncrementPinVersion();
    return *result;
}

HRESULT MixerFilter::AddInputPin(HRESULT* result) {
    int index = static_cast<int>(m_inputs.size());
    std::u16string name = PinName("Input%d", index + 1);
    MixerInputPin* pin = CreateInputPin(result, name.c_str(), index);
    if (!pin)
        return E_OUTOFMEMORY;
    m_inputs.push_back(pin);
    // The first input becomes the current one before anything is delivered, so that the output pin
    // has an input to ask about media types and to pass quality messages to.
    if (!m_pCurrentInput)
        m_pCurrentInput = pin;
    IncrementPinVersion();
    return *result;
}

MixerOutputPin* MixerFilter::CreateOutputPin(HRESULT* result, LPCWSTR name, int index) {
    return new MixerOutputPin(this, result, name, index);
}

MixerInputPin* MixerFilter::CreateInputPin(HRESULT* result, LPCWSTR name, int index) {
    return new MixerInputPin(this, result, name, index);
}

// Null outside the range. Loops over the output pins rely on the same rule in GetOutputPin to find
// their end.
MixerInputPin* MixerFilter::GetInputPin(int i) const {
    return i >= 0 && i < static_cast<int>(m_inputs.size()) ? m_inputs[static_cast<size_t>(i)] : nullptr;
}

MixerOutputPin* MixerFilter::GetOutputPin(int i) const {
    return i >= 0 && i < static_cast<int>(m_outputs.size()) ? m_outputs[static_cast<size_t>(i)] : nullptr;
}

void MixerFilter::SetSeeking(BOOL on) {
    m_bSeeking = on;
    CAutoLock lock(&m_listLock);
    // Cleared at both ends of a seek. FindClip only walks forward from the cached clip, so after a
    // seek backwards it would miss the earlier clips.
    m_cachedClip = nullptr;
}

// 1.0 until the output is connected, since only then does a pass-through exist to ask.
double MixerFilter::GetRate() {
    double rate = 1.0;
    if (m_pPassThru)
        m_pPassThru->GetRate(&rate);
    return rate;
}

REFERENCE_TIME MixerFilter::SeekBase() { return m_pPassThru ? m_pPassThru->Base() : 0; }

// At rate 2 with a seek base of 50000000 (5 s), stream time 10000000 (1 s) gives 20000000 +
// 50000000 = 70000000, or 7 s. Times are in units of 100 ns.
REFERENCE_TIME MixerFilter::MovieTime(REFERENCE_TIME t) {
    return static_cast<REFERENCE_TIME>(static_cast<double>(t) * GetRate()) + SeekBase();
}

RefPtr<Clip> MixerFilter::FindClip(MixerInputPin* pin) {
    REFERENCE_TIME start = MovieTime(pin->m_start);
    // 20000 units are 2 ms. A sample from 0 to 400000 at rate 1 and base 0 is looked up with stop
    // 380000: a clip ending at 500000 is returned at once, one ending at 380000 is kept as the
    // exact match.
    REFERENCE_TIME stop = MovieTime(pin->m_stop) - 20000;
    CAutoLock lock(&m_listLock);
    if (!m_clipList)
        return nullptr;
    if (!m_cachedClip)
        m_cachedClip = m_clipList->FindFirst(-1, 0, 0);
    Clip* exact = nullptr;
    // The walk ends at the first clip that starts after stop, so it counts on the links being in
    // order of stream start.
    for (Clip* clip = m_cachedClip; clip && clip->GetStreamStart() <= stop; clip = clip->GetNextLink()) {
        LONGLONG end = clip->GetStreamEnd();
        if (end < start)
            continue;
        if (end > stop)
            return RefPtr<Clip>(clip);
        if (end == stop)
            exact = clip;  // ends exactly 2 ms before the sample does
    }
    // Without an exact match this clears the cache, and the next lookup starts again from the
    // front of the list. The early return above leaves the cache as it was.
    m_cachedClip = exact;
    return RefPtr<Clip>(exact);
}

// Called when the output connection completes. The pass-through covers the inputs that exist at
// that moment, and an earlier one is retired first.
HRESULT MixerFilter::CreatePassThru() {
    ReleasePassThru();
    m_pPassThru = new MixerPosPassThru(GetOwner(), this);
    std::vector<IPin*> pins(m_inputs.begin(), m_inputs.end());
    HRESULT hr = m_pPassThru->SetPins(pins.data(), nullptr, static_cast<int>(pins.size()));
    CheckHResult(hr, "MixerFilter _mixer_pass_thru->SetPins", FALSE);
    return hr;
}

void MixerFilter::ReleasePassThru() {
    // Taken out first: letting the upstream pins go can end filters whose disconnection comes back here.
    if (MixerPosPassThru* passThru = std::exchange(m_pPassThru, nullptr)) {
        // Stored before Retire runs, so the object has an owner during any call that comes back.
        // It outlives its use because callers may still hold the seeking interface the output pin
        // gave them.
        m_retiredPassThru.emplace_back(passThru);
        passThru->Retire();
    }
}

void MixerFilter::Mix() {
    // While a seek runs nothing is decided and parked pins stay parked. SetPositions calls Mix
    // again once the seek is over.
    if (m_bSeeking.load())
        return;
    CAutoLock lock(&m_mixLock);
    MixerInputPin* pin = NextPinToMix(false);
    if (!pin)
        return;
    AlignPins(pin);
    ReleaseSample(pin);
}

void MixerFilter::AddPins(int inputs, HRESULT* result) {
    HRESULT hr = S_OK;
    AddOutputPin(&hr);
    // SUCCEEDED(hr) also covers the output pin: when that fails, no input is added.
    for (int i = 0; i < inputs && SUCCEEDED(hr); i++)
        AddInputPin(&hr);
    if (result && FAILED(hr))
        *result = hr;
}

MixerInputPin* MixerFilter::NextPinToMix(bool clearMixed) {
    MixerInputPin* pin = GetNextPin();
    if (!pin)
        return nullptr;
    if (clearMixed)
        m_bMixed = FALSE;
    if (pin->State() == PinEosPending) {
        EndOfStreamAll();
        return nullptr;
    }
    return pin;
}

// The hook for a different order of inputs. The base prefers the shorter sample at equal starts.
MixerInputPin* MixerFilter::GetNextPin() { return PickNextPin(false); }

// With samples 0-100 and 0-40 parked, the second is chosen, or the first when longerFirst is set.
// An input at its end is answered only when no sample is parked, so the end never overtakes data.
MixerInputPin* MixerFilter::PickNextPin(bool longerFirst) {
    MixerInputPin* best = nullptr;
    MixerInputPin* ended = nullptr;
    for (MixerInputPin* pin : m_inputs) {
        if (!pin->IsConnected())
            continue;
        switch (pin->State()) {
        case PinPending:
            if (!best || pin->m_start < best->m_start ||
                (pin->m_start == best->m_start &&
                 (longerFirst ? pin->m_stop > best->m_stop : pin->m_stop < best->m_stop)))
                best = pin;
            break;
        case PinEosPending:
            ended = pin;
            break;
        case PinEnded:
            break;
        // Covers PinReady as well: an input whose thread is still delivering must come back with
        // its next sample or its end before the order is known.
        default:
            // Nothing is decided until every connected input has a sample or has ended.
            return nullptr;
        }
    }
    return best ? best : ended;
}

// Cuts the overlap from samples that outlast the chosen one. If 0-100 is chosen and another input
// holds 50-150, that one becomes 100-150, both in the pin and in the sample. A sample that ends
// within the chosen one is left alone.
void MixerFilter::AlignPins(MixerInputPin* pin) {
    for (MixerInputPin* other : m_inputs) {
        if (other == pin || other->State() != PinPending || !other->m_pSample)
            continue;
        if (other->m_start < pin->m_stop && other->m_stop > pin->m_stop) {
            other->m_start = pin->m_stop;
            REFERENCE_TIME start = other->m_start, stop = other->m_stop;
            other->m_pSample->SetTime(&start, &stop);
        }
    }
}

// The woken thread finds a state other than PinReady, so Process returns without delivering and
// upstream may send its next sample.
void MixerFilter::DropSample(MixerInputPin* pin) {
    if (pin->State() == PinPending) {
        pin->SetState(PinNotReady);
        pin->Signal();
    }
}

void MixerFilter::ReleaseSample(MixerInputPin* pin) {
    if (pin->State() == PinPending) {
        // The state is set before the signal because the woken thread reads it to learn what was
        // decided.
        pin->SetState(PinReady);
        pin->Signal();
    }
}

// Several inputs may be waiting at their end, but downstream must get one end of stream. With two
// waiting, the first becomes PinEosDeliver and passes it on, and the second becomes PinEnded and
// just returns.
void MixerFilter::EndOfStreamAll() {
    bool delivered = false;
    for (MixerInputPin* pin : m_inputs) {
        if (pin->State() != PinEosPending)
            continue;
        pin->SetState(delivered ? PinEnded : PinEosDeliver);
        delivered = true;
        pin->Signal();
    }
}

// ---- seeking ---------------------------------------------------------------------------------

STDMETHODIMP MixerPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    {
        // Waits for a decision in progress. The lock is released again before the flushes, because
        // the inputs' BeginFlush and EndFlush take it themselves, possibly on other threads.
        CAutoLock lock(m_pOwner->MixLock());
        m_pOwner->SetSeeking(TRUE);
    }
    // Threads that finish with a sample from before the seek now stop in WaitGate instead of
    // returning to upstream for more.
    for (int i = 0; i < m_pOwner->InputCount(); i++)
        m_pOwner->GetInputPin(i)->CloseGate();
    // Goes out before the upstream seek, so that a thread blocked in a downstream Deliver comes
    // free.
    for (int i = 0; MixerOutputPin* out = m_pOwner->GetOutputPin(i); i++)
        out->DeliverBeginFlush();
    ForwardPositions(current, currentFlags, stop, stopFlags);
    // A flush caused by the seek has already opened its input's gate. This opens those of inputs
    // that got no flush.
    for (int i = 0; i < m_pOwner->InputCount(); i++)
        m_pOwner->GetInputPin(i)->OpenGate();
    for (int i = 0; MixerOutputPin* out = m_pOwner->GetOutputPin(i); i++)
        out->DeliverEndFlush();
    // Must come before Mix, which returns at once while the flag is set. That Mix makes up for
    // decisions skipped during the seek, without which pins parked meanwhile could wait forever.
    m_pOwner->SetSeeking(FALSE);
    m_pOwner->Mix();
    return S_OK;
}

// ---- the input pin ---------------------------------------------------------------------------

MixerInputPin::MixerInputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index)
    : CBaseInputPin("Mixer input pin", filter, filter->pStateLock(), result, name), m_pMixer(filter),
      m_nIndex(index), m_label(filter->GetName() + "I" + std::to_string(index)) {}

void MixerInputPin::Signal() {
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        // The flag outlasts the notification, so a signal that comes between ResetWake and
        // WaitWake is not lost: the wait then returns at once.
        m_bWakeSignalled = true;
    }
    m_eventChanged.notify_all();
}

void MixerInputPin::ResetWake() {
    std::lock_guard<std::mutex> guard(m_eventLock);
    // A stopped pin never parks: the stop may have signalled before this thread came to reset.
    if (!m_bStopped)
        m_bWakeSignalled = false;
}

void MixerInputPin::WaitWake() {
    std::unique_lock<std::mutex> guard(m_eventLock);
    m_eventChanged.wait(guard, [this] { return m_bWakeSignalled || m_bStopped; });
}

void MixerInputPin::SetStopped(bool stopped) {
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_bStopped = stopped;
        if (stopped)
            m_bWakeSignalled = true;
    }
    m_eventChanged.notify_all();
}

void MixerInputPin::CloseGate() {
    std::lock_guard<std::mutex> guard(m_eventLock);
    m_bGateClosed = true;
}

void MixerInputPin::OpenGate() {
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_bGateClosed = false;
    }
    m_eventChanged.notify_all();
}

// A stop does not end this wait by itself, which is why Inactive opens the gate too.
void MixerInputPin::WaitGate() {
    std::unique_lock<std::mutex> guard(m_eventLock);
    m_eventChanged.wait(guard, [this] { return !m_bGateClosed; });
}

CBaseOutputPin* MixerInputPin::GetOutputPin() { return m_pMixer->GetOutputPin(0); }

HRESULT MixerInputPin::Active() {
    {
        CAutoLock lock(m_pMixer->pStateLock());
        m_nState = PinNotReady;
        m_bNewSegment = false;
        // Has to come before the pin can park again, since ResetWake leaves the event signalled
        // for a stopped pin.
        SetStopped(false);
        Signal();
    }
    return CBaseInputPin::Active();
}

HRESULT MixerInputPin::Inactive() {
    {
        CAutoLock lock(m_pMixer->pStateLock());
        m_nState = PinNotReady;
        m_bNewSegment = false;
        // Releases a thread parked now and keeps one that is about to park from waiting: its
        // streaming check may still pass until the filter's state reads stopped.
        SetStopped(true);
    }
    // A thread held here by a seek must get out of Receive for the stop to finish.
    OpenGate();
    return CBaseInputPin::Inactive();
}

// The first input sets the type and every other input must match it exactly, so the others cannot
// connect before it. The first is bound by the suggested type and, once the output is connected,
// by what the downstream pin accepts.
HRESULT MixerInputPin::CheckMediaType(const CMediaType* type) {
    MixerInputPin* first = m_pMixer->GetInputPin(0);
    if (first != this)
        return first && first->IsConnected() && *type == first->CurrentMediaType() ? S_OK : S_FALSE;
    if (const CMediaType* suggested = m_pMixer->SuggestedType())
        if (!type->MatchesPartial(suggested))
            return S_FALSE;
    CBaseOutputPin* out = GetOutputPin();
    if (out && out->IsConnected())
        return out->GetConnected()->QueryAccept(type) == S_OK ? S_OK : S_FALSE;
    return S_OK;
}

HRESULT MixerInputPin::GetMediaType(int position, CMediaType* type) {
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    if (const CMediaType* suggested = m_pMixer->SuggestedType()) {
        *type = *suggested;
        return S_OK;
    }
    // Without a suggestion the first input offers nothing, which leaves the proposal to the
    // upstream pin. Later inputs offer the first one's type.
    MixerInputPin* first = m_pMixer->GetInputPin(0);
    if (first != this && first && first->IsConnected()) {
        *type = first->CurrentMediaType();
        return S_OK;
    }
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT MixerInputPin::CompleteConnect(IPin* receivePin) {
    CBaseOutputPin* out = GetOutputPin();
    // The output may have been connected earlier with another type. It is reconnected with this
    // input's type, so that samples passed through match what downstream expects.
    if (out && out->IsConnected() && out->CurrentMediaType() != m_mt) {
        HRESULT hr = m_pMixer->ReconnectPin(out, &m_mt);
        if (FAILED(hr))
            return hr;
    }
    return CBaseInputPin::CompleteConnect(receivePin);
}

// Only stored here. Process sends it just before this input's next delivered sample, so it stays
// in order with the data. The flag is set last, after the values it announces.
STDMETHODIMP MixerInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_segmentStart = start;
    m_segmentStop = stop;
    m_dSegmentRate = rate;
    m_bNewSegment = true;
    return S_OK;
}

void MixerInputPin::ReadTimes(IMediaSample* sample) {
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    m_start = start;
    m_stop = stop;
}

STDMETHODIMP MixerInputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    ReadTimes(sample);
    sample->AddRef();
    m_pSample = sample;
    HRESULT hr = Process();
    m_pSample = nullptr;
    // Released before the gate, so a thread held there by a seek ties up no upstream buffer.
    sample->Release();
    WaitGate();
    HRESULT streaming = CheckStreaming();
    // A stop during the delivery or the wait is a failure and replaces the result. A flush gives
    // S_FALSE, which is no failure, so the result of Process stands.
    return FAILED(streaming) ? streaming : hr;
}

HRESULT MixerInputPin::Process() {
    // An empty sample, or one that ends at or before stream time 0, is swallowed with success and
    // never takes part in a decision.
    if (m_stop <= m_start || m_stop <= 0)
        return S_OK;
    HRESULT result = S_OK;
    for (;;) {
        {
            CAutoLock lock(m_pMixer->MixLock());
            m_nState = PinPending;
            m_pMixer->Mix();
            // The mix lock is still held, so another input's decision cannot signal between this
            // test and the reset. Had Mix already released this pin, a reset would wipe out its
            // signal.
            if (m_nState == PinPending)
                ResetWake();
        }
        // Checked after parking: a flush may have set PinNotReady just before PinPending overwrote
        // it, and waiting then would miss it.
        if (CheckStreaming() != S_OK)
            break;
        if (m_nState == PinPending)
            WaitWake();
        // Anything but PinReady here means the sample was dropped, flushed or stopped, and nothing
        // is delivered.
        if (m_nState != PinReady) {
            m_bNewSegment = false;
            break;
        }
        CBaseOutputPin* out = GetOutputPin();
        if (m_bNewSegment) {
            if (out)
                out->DeliverNewSegment(m_segmentStart, m_segmentStop, m_dSegmentRate);
            m_bNewSegment = false;
        }
        REFERENCE_TIME s = 0, e = 0;
        // Read from the sample again because a decision may have changed its times. If it was
        // shortened to 0-100 while m_stop is 150, this round delivers 0-100, then the sample
        // becomes 100-150 and parks again.
        m_pSample->GetTime(&s, &e);
        if (s < e) {
            // Set before Deliver, so that a quality message sent back during the delivery reaches
            // this input.
            m_pMixer->SetCurrentInput(this);
            HRESULT hr = out ? out->Deliver(m_pSample) : VFW_E_NOT_CONNECTED;
            if (FAILED(hr)) {
                result = hr;
                break;
            }
        }
        if (e >= m_stop)
            break;
        // The rest of the sample is still due.
        m_start = e;
        REFERENCE_TIME rest = e, end = m_stop;
        m_pSample->SetTime(&rest, &end);
    }
    if (m_nState != PinPending) {
        m_nState = PinNotReady;
        return result;
    }
    // Left undecided (the graph stopped): another input's decision may be reading this sample's
    // picture now. The pin leaves under the locks every decision holds, so none touches the
    // sample once the caller lets it go.
    CAutoLock mix(m_pMixer->MixLock());
    CAutoLock state(m_pMixer->pStateLock());
    m_nState = PinNotReady;
    return result;
}

STDMETHODIMP MixerInputPin::EndOfStream() {
    {
        CAutoLock lock(m_pMixer->MixLock());
        // Both a flush (S_FALSE) and a stop end the call here, before the pin's state changes.
        HRESULT hr = CheckStreaming();
        if (hr != S_OK)
            return hr;
        m_nState = PinEosPending;
        // Comes before Mix, unlike in Process, because Mix may pass on the ends and signal this
        // very pin.
        ResetWake();
        m_pMixer->Mix();
    }
    if (m_nState == PinEosPending)
        WaitWake();
    HRESULT result = S_OK;
    if (m_nState == PinEosDeliver) {
        // A pin that was made PinEnded by the decision skips this and returns success, as another
        // input's thread delivers the one end.
        m_nState = PinEnded;
        CBaseOutputPin* out = GetOutputPin();
        result = out ? out->DeliverEndOfStream() : VFW_E_NOT_CONNECTED;
    }
    WaitGate();
    HRESULT streaming = CheckStreaming();
    return FAILED(streaming) ? streaming : result;
}

STDMETHODIMP MixerInputPin::BeginFlush() {
    HRESULT hr;
    // In a seek the flush has already been sent downstream by SetPositions, so it is not repeated
    // here.
    if (m_pMixer->IsSeeking()) {
        CAutoLock lock(m_pMixer->MixLock());
        // The base sets its flushing state before the thread is woken, so CheckStreaming already
        // reports the flush to it.
        hr = CBaseInputPin::BeginFlush();
        CheckHResult(hr, "CBaseInputPin::BeginFlush", FALSE);
        // The streaming thread must be able to leave Receive or EndOfStream during the flush, or
        // upstream would wait for it in vain.
        OpenGate();
        m_nState = PinNotReady;
        Signal();
        return hr;
    }
    hr = CBaseInputPin::BeginFlush();
    // A flush from upstream releases a thread parked here as well, so that it never waits for a
    // decision that the flush has made moot.
    m_nState = PinNotReady;
    Signal();
    if (FAILED(hr))
        return hr;
    CBaseOutputPin* out = GetOutputPin();
    if (out && out->IsConnected()) {
        hr = out->DeliverBeginFlush();
        CheckHResult(hr, "Mixer::DeliverBeginFlush", FALSE);
    }
    return hr;
}

STDMETHODIMP MixerInputPin::EndFlush() {
    HRESULT hr = S_OK;
    if (!m_pMixer->IsSeeking()) {
        CBaseOutputPin* out = GetOutputPin();
        if (out && out->IsConnected()) {
            // Downstream leaves its flush before the base call below lets this pin take samples
            // again.
            hr = out->DeliverEndFlush();
            CheckHResult(hr, "Mixer::DeliverEndFlush", FALSE);
        }
    }
    CAutoLock lock(m_pMixer->MixLock());
    m_nState = PinNotReady;
    m_pMixer->m_bMixed = FALSE;
    HRESULT base = CBaseInputPin::EndFlush();
    CheckHResult(base, "CBaseInputPin::EndFlush", FALSE);
    return FAILED(base) ? base : hr;
}

// ---- the output pin --------------------------------------------------------------------------

MixerOutputPin::MixerOutputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index)
    : CBaseOutputPin("Mixer output pin", filter, filter->pStateLock(), result, name), m_pMixer(filter),
      m_nIndex(index) {}

STDMETHODIMP MixerOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // Seeking is answered by the pass-through, which exists only while the output is connected:
    // E_UNEXPECTED before that. IMediaPosition is refused with E_NOINTERFACE.
    if (IsEqualGUID(riid, IID_IMediaSeeking) || IsEqualGUID(riid, IID_IMediaPosition)) {
        MixerPosPassThru* passThru = m_pMixer->PassThru();
        if (!passThru || !IsEqualGUID(riid, IID_IMediaSeeking)) {
            if (ppv)
                *ppv = nullptr;
            return passThru ? E_NOINTERFACE : E_UNEXPECTED;
        }
        return GetInterface(static_cast<IMediaSeeking*>(passThru), ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Applies the current input's own rules. With no connected current input any type is accepted, and
// CompleteConnect settles a difference with the first input later.
HRESULT MixerOutputPin::CheckMediaType(const CMediaType* type) {
    MixerInputPin* current = m_pMixer->CurrentInput();
    if (current && current->IsConnected())
        return current->CheckMediaType(type);
    return S_OK;
}

HRESULT MixerOutputPin::GetMediaType(int position, CMediaType* type) {
    MixerInputPin* current = m_pMixer->CurrentInput();
    if (position == 0 && current && current->IsConnected()) {
        *type = current->CurrentMediaType();
        return S_OK;
    }
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT MixerOutputPin::CompleteConnect(IPin* receivePin) {
    MixerInputPin* first = m_pMixer->GetInputPin(0);
    if (first && first->IsConnected() && first->CurrentMediaType() != m_mt)
        return m_pMixer->ReconnectPin(this, &first->CurrentMediaType());
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    if (FAILED(hr))
        return hr;
    return m_pMixer->CreatePassThru();
}

HRESULT MixerOutputPin::BreakConnect() {
    m_pMixer->ReleasePassThru();
    return CBaseOutputPin::BreakConnect();
}

// Hands the first input's allocator to the downstream pin, since samples travel on in the buffers
// they came in. GetAllocator's reference passes to the caller on success and is released here on
// failure.
HRESULT MixerOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    MixerInputPin* first = m_pMixer->GetInputPin(0);
    IMemAllocator* shared = nullptr;
    if (!first || FAILED(first->GetAllocator(&shared)) || !shared)
        return VFW_E_NO_ALLOCATOR;
    ALLOCATOR_PROPERTIES wanted = {};
    pin->GetAllocatorRequirements(&wanted);
    HRESULT hr = DecideBufferSize(shared, &wanted);
    if (SUCCEEDED(hr))
        hr = pin->NotifyAllocator(shared, FALSE);
    if (FAILED(hr)) {
        shared->Release();
        return hr;
    }
    *allocator = shared;
    return S_OK;
}

// Only ever raises the allocator's present values. With one output and two inputs, an allocator
// with 1 buffer and a wish for 2 ends up with 3, so each parked input can hold one without
// starving the others.
HRESULT MixerOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
    ALLOCATOR_PROPERTIES now = {};
    allocator->GetProperties(&now);
    ALLOCATOR_PROPERTIES want = now;
    bool grow = false;
    long pins = m_pMixer->GetPinCount();
    // The type's own sample size: a picture's bytes, while sound keeps the length its sources
    // chose, so the mix runs no further ahead of the speaker than a buffer for each pin.
    long size = static_cast<long>(m_mt.GetSampleSize());
    if (want.cBuffers < std::max<long>(pins, properties->cBuffers)) {
        want.cBuffers = std::max<long>(pins, properties->cBuffers);
        grow = true;
    }
    if (want.cbBuffer < std::max<long>(size, properties->cbBuffer)) {
        want.cbBuffer = std::max<long>(size, properties->cbBuffer);
        grow = true;
    }
    // Fills in a missing alignment for the request, but does not by itself cause one.
    if (want.cbAlign < 1)
        want.cbAlign = 1;
    if (!grow)
        return S_OK;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = allocator->SetProperties(&want, &actual);
    // An allocator already in use keeps its buffers; that is not a failure of the connection.
    return hr == VFW_E_ALREADY_COMMITTED ? S_OK : hr;
}

STDMETHODIMP MixerOutputPin::Notify(IBaseFilter* sender, Quality quality) {
    if (!sender)
        return E_POINTER;
    // A mixed output was made from several inputs, so all are told, and the last one's answer is
    // returned. Otherwise the message concerns only the input that delivered last.
    if (m_pMixer->m_bMixed.load()) {
        HRESULT hr = S_OK;
        for (int i = 0; i < m_pMixer->InputCount(); i++)
            hr = m_pMixer->GetInputPin(i)->PassNotify(quality);
        return hr;
    }
    MixerInputPin* current = m_pMixer->CurrentInput();
    return current ? current->PassNotify(quality) : VFW_E_NOT_FOUND;
}
