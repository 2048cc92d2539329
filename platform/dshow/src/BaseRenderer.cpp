/*
 * Carries the streaming half of a renderer: the input pin hands samples, end of stream and flushes
 * to the filter, which holds each timed sample until the clock reaches it and then calls the
 * derived class's Present. Stop, Pause and Run take m_filterLock and then, inside it,
 * m_sampleLock, which guards the streaming state shared with Receive and EndOfStream. Changes to
 * that state signal m_changed, so a thread held in a wait wakes and looks again. What was
 * presented is kept as records that can be fetched or cleared from outside. SoundRenderer adds
 * volume and balance on top.
 */
#include "BaseRenderer.h"

#include <chrono>
#include <cmath>

#include "SystemClock.h"
#include "plat/Clock.h"
#include "evcode.h"
#include "objbase.h"

namespace dshow_impl {

// ---- the pin -----------------------------------------------------------------------------------------
RendererInputPin::RendererInputPin(BaseRenderer* pRenderer, HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin("Renderer input pin", pRenderer, &pRenderer->m_filterLock, phr, pName), m_pRenderer(pRenderer) {}

HRESULT RendererInputPin::CheckMediaType(const CMediaType* pmt) { return m_pRenderer->CheckMediaType(pmt); }

HRESULT RendererInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    // The derived class hears of the type only once the base class has completed the connection.
    return FAILED(hr) ? hr : m_pRenderer->OnConnect(m_mt);
}

HRESULT RendererInputPin::BreakConnect() { return CBaseInputPin::BreakConnect(); }

STDMETHODIMP RendererInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Tests for S_OK rather than failure because the base class answers S_FALSE during a flush,
    // and that sample must not reach the filter.
    if (hr != S_OK)
        return hr;
    return m_pRenderer->Receive(pSample);
}

STDMETHODIMP RendererInputPin::EndOfStream() {
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    return m_pRenderer->EndOfStream();
}

STDMETHODIMP RendererInputPin::BeginFlush() {
    // The pin starts refusing samples first, and only then is a sample held in the filter
    // released, so no new one slips in behind it. EndFlush undoes the two in reverse order.
    CBaseInputPin::BeginFlush();
    m_pRenderer->BeginFlush();
    return S_OK;
}

STDMETHODIMP RendererInputPin::EndFlush() {
    m_pRenderer->EndFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP RendererInputPin::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(3 * sizeof(WCHAR)));
    if (!*Id)
        return E_OUTOFMEMORY;
    (*Id)[0] = u'I', (*Id)[1] = u'n', (*Id)[2] = 0;
    return S_OK;
}

// ---- the filter --------------------------------------------------------------------------------------
BaseRenderer::BaseRenderer(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, LPCWSTR pinName)
    : CBaseFilter(pName, pUnk, &m_filterLock, clsid) {
    HRESULT hr = S_OK;
    m_pInputPin = new RendererInputPin(this, &hr, pinName);
}

BaseRenderer::~BaseRenderer() {
    // The position object was built on the input pin, so it is released before the pin is deleted.
    if (m_pPosition)
        m_pPosition->Release();
    delete m_pInputPin;
}

STDMETHODIMP BaseRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
        // Seeking goes upstream through the input pin.
        CAutoLock lock(&m_filterLock);
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            auto* pass = new CPosPassThru("Renderer position", GetOwner(), &hr, m_pInputPin);
            // Takes the object's own non-delegating IUnknown. Its ordinary QueryInterface goes to
            // the owner and would come back into this method instead of reaching the pass-through.
            pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_pPosition));
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* BaseRenderer::GetPin(int n) { return n == 0 ? m_pInputPin : nullptr; }

STDMETHODIMP BaseRenderer::Stop() {
    CAutoLock lock(&m_filterLock);
    {
        std::lock_guard g(m_sampleLock);
        // The state changes and waiters are woken before the base class stops the pins. A Receive
        // held for a pause or for the clock then sees State_Stopped and returns VFW_E_WRONG_STATE
        // instead of blocking the stop.
        m_streamState = State_Stopped;
        m_ready = false;
        m_eos = false;
        m_eosSent = false;
        m_lastStop = 0;
        m_changed.notify_all();
    }
    HRESULT hr = CBaseFilter::Stop();
    OnInactive();
    return hr;
}

STDMETHODIMP BaseRenderer::Pause() {
    CAutoLock lock(&m_filterLock);
    // Read before the base class overwrites m_State, since the steps below depend on which state
    // is being left.
    const FILTER_STATE was = m_State;
    if (was == State_Stopped)
        OnActive();
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard g(m_sampleLock);
        // Coming from stopped, the filter has nothing to show yet and must be cued by a first
        // sample. Pausing when already paused takes neither branch and keeps m_ready as it was.
        if (was == State_Stopped) {
            m_ready = false;
            m_eos = false;
            m_eosSent = false;
        } else if (was == State_Running) {
            m_ready = true;  // what was shown last stays as the paused frame
        }
        m_streamState = State_Paused;
        m_changed.notify_all();
    }
    if (was == State_Running)
        OnRunning(false);
    // S_FALSE tells the graph that the pause is still completing, until a sample or end of stream
    // arrives. An unconnected pin will get neither, so it counts as done.
    return (m_ready || !m_pInputPin->IsConnected()) ? S_OK : S_FALSE;
}

STDMETHODIMP BaseRenderer::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_filterLock);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr))
        return hr;
    bool complete = false;
    {
        std::lock_guard g(m_sampleLock);
        m_streamState = State_Running;
        // Stream time zero falls at this clock time: with tStart at 50000000 (5 s), a sample
        // starting at 10000000 is due when the clock reads 60000000.
        m_streamStart = tStart;
        // End of stream reached while paused is reported now.
        if (m_eos && !m_eosSent) {
            m_eosSent = true;
            complete = true;
        }
        m_changed.notify_all();
    }
    OnRunning(true);
    // Sent after m_sampleLock is released. m_eosSent was set under the lock, so EndOfStream cannot
    // report the same end again.
    if (complete)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP BaseRenderer::GetState(DWORD, FILTER_STATE* State) {
    if (!State)
        return E_POINTER;
    *State = m_State;
    std::lock_guard g(m_sampleLock);
    // Reaching end of stream counts as cued, because no sample will follow to set m_ready.
    if (m_State == State_Paused && !m_ready && !m_eos && !m_flushing && m_pInputPin->IsConnected())
        return VFW_S_STATE_INTERMEDIATE;
    return S_OK;
}

// Called with m_sampleLock held, which also protects m_records. The record is added after Present
// returns, even if Present failed.
HRESULT BaseRenderer::PresentNow(IMediaSample* pSample, bool paused) {
    plat::dshow::RenderedSample r;
    REFERENCE_TIME start = 0, stop = 0;
    r.hasTime = SUCCEEDED(pSample->GetTime(&start, &stop));
    r.start = start;
    r.stop = stop;
    r.length = pSample->GetActualDataLength();
    if (m_pClock)
        m_pClock->GetTime(&r.clockTime);
    r.streamTime = r.clockTime - m_streamStart;
    r.paused = paused;
    HRESULT hr = Present(pSample, paused, r);
    m_records.push_back(r);
    return hr;
}

HRESULT BaseRenderer::Receive(IMediaSample* pSample) {
    std::unique_lock lock(m_sampleLock);
    if (m_eos)
        return VFW_E_SAMPLE_REJECTED_EOS;
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(pSample->GetTime(&start, &stop));
    // Each wait gives up the lock, so flush and state are examined afresh on every pass. A sample
    // can go from paused to running, or back to paused, without being lost.
    for (;;) {
        if (m_flushing)
            return S_FALSE;
        if (m_streamState == State_Stopped)
            return VFW_E_WRONG_STATE;
        if (m_streamState == State_Paused) {
            // Only the first sample of a pause is shown at once. The same sample is presented
            // again when its time comes after Run, and so leaves two records.
            if (!m_ready) {
                PresentNow(pSample, true);
                m_ready = true;
                m_changed.notify_all();
            }
            // Held until the graph runs, flushes or stops.
            m_changed.wait(lock, [&] { return m_flushing || m_streamState != State_Paused; });
            continue;
        }
        if (timed) {
            bool came = WaitForClock(m_pClock, m_streamStart + start, lock, m_changed,
                                     [&] { return m_flushing || m_streamState != State_Running; });
            // The wait was broken by a flush or a state change, and the top of the loop decides
            // which. Samples without a time skip the wait and are presented immediately.
            if (!came)
                continue;
        }
        HRESULT hr = PresentNow(pSample, false);
        // EndOfStream waits for this time before it reports completion.
        if (timed)
            m_lastStop = stop;
        // Other success codes become S_OK, since S_FALSE from Receive would tell the upstream
        // filter to stop sending.
        return FAILED(hr) ? hr : S_OK;
    }
}

HRESULT BaseRenderer::EndOfStream() {
    std::unique_lock lock(m_sampleLock);
    // A repeated end of stream is ignored, and one that arrives during a flush is discarded with
    // the rest of the old data.
    if (m_flushing || m_eos)
        return S_OK;
    m_eos = true;
    // Lets a pause complete even when the stream ended without delivering a sample.
    m_ready = true;
    m_changed.notify_all();
    if (m_streamState != State_Running)
        return S_OK;  // reported when the graph runs
    // Complete once the last sample's time is over.
    if (!WaitForClock(m_pClock, m_streamStart + m_lastStop, lock, m_changed,
                      [&] { return m_flushing || m_streamState != State_Running; }))
        return S_OK;
    // Complete once the device has played out what it holds, so the end is not cut short. A clock
    // that skips (virtual or held) is moved on no further than the sound the device still holds;
    // past that the wait is in real time for the device's own thread, which a busy machine can hold
    // back: skipping on would run the clock far past the end of the sound meanwhile. A clock moved
    // by others is not moved here at all.
    const uint64_t heardBy = plat::Clock::PeekMs() + HeldMs() + 1;
    // With the clock at 1000 ms and 200 ms of sound held, heardBy is 1201. Until then a skipping
    // clock that nobody else moves is advanced 1 ms a pass; from then on the loop waits in real
    // time.
    while (!Drained()) {
        const bool skipping = !plat::Clock::InRealTime();
        if (skipping && (ClockMovedByOthers() || plat::Clock::PeekMs() >= heardBy)) {
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        } else {
            // The lock is dropped while sleeping so that Stop, Pause or BeginFlush can get in,
            // which is why the state is checked again below.
            lock.unlock();
            plat::Clock::SleepMs(1);
            lock.lock();
        }
        if (m_flushing || m_streamState != State_Running)
            return S_OK;
    }
    // While the lock was free, a pause and a new Run may already have reported the end, or a flush
    // may have cancelled it.
    if (m_eosSent || !m_eos)
        return S_OK;
    m_eosSent = true;
    lock.unlock();
    NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

void BaseRenderer::BeginFlush() {
    std::lock_guard g(m_sampleLock);
    m_flushing = true;
    // Clearing the end-of-stream marks lets Receive accept samples again after the flush, and the
    // old last stop time no longer delays a later completion.
    m_eos = false;
    m_eosSent = false;
    m_lastStop = 0;
    m_changed.notify_all();
    // Runs with m_sampleLock still held, so an override shares the lock with Present.
    OnFlush();
}

void BaseRenderer::EndFlush() {
    std::lock_guard g(m_sampleLock);
    m_flushing = false;
    if (m_streamState == State_Paused)
        m_ready = false;  // the next sample is the new paused frame
    m_changed.notify_all();
}

std::vector<plat::dshow::RenderedSample> BaseRenderer::Records() {
    std::lock_guard g(m_sampleLock);
    // Returns a copy made under the lock, so the caller can read it while streaming adds more.
    return m_records;
}

void BaseRenderer::ClearRecords() {
    std::lock_guard g(m_sampleLock);
    m_records.clear();
}

// ---- sound renderers ---------------------------------------------------------------------------------
STDMETHODIMP SoundRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), ppv);
    return BaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP SoundRenderer::put_Volume(long lVolume) {
    // Volume is attenuation in hundredths of a decibel, from 0 for full down to -10000 for
    // silence. Values outside are refused and the old level stays.
    if (lVolume < -10000 || lVolume > 0)
        return E_INVALIDARG;
    m_volume = lVolume;
    OnLevel();
    return S_OK;
}

STDMETHODIMP SoundRenderer::get_Volume(long* plVolume) {
    if (!plVolume)
        return E_POINTER;
    *plVolume = m_volume;
    return S_OK;
}

STDMETHODIMP SoundRenderer::put_Balance(long lBalance) {
    if (lBalance < -10000 || lBalance > 10000)
        return E_INVALIDARG;
    m_balance = lBalance;
    // The new value is stored first, so the derived class's OnLevel can read both levels as they
    // now stand.
    OnLevel();
    return S_OK;
}

STDMETHODIMP SoundRenderer::get_Balance(long* plBalance) {
    if (!plBalance)
        return E_POINTER;
    *plBalance = m_balance;
    return S_OK;
}

// Turns hundredths of a decibel into an amplitude factor: 0 gives 1.0 and -2000 gives 0.1. The
// bottom of the range is made exactly zero, where the formula would still leave 0.00001.
double SoundRenderer::Gain(long centiBel) { return centiBel <= -10000 ? 0.0 : std::pow(10.0, double(centiBel) / 2000.0); }

}  // namespace dshow_impl

namespace plat::dshow {

std::vector<RenderedSample> RenderedSamples(IBaseFilter* renderer) {
    // A null pointer or a filter not derived from BaseRenderer fails the cast and yields an empty
    // list.
    auto* r = dynamic_cast<dshow_impl::BaseRenderer*>(renderer);
    return r ? r->Records() : std::vector<RenderedSample>{};
}

void ClearRenderedSamples(IBaseFilter* renderer) {
    if (auto* r = dynamic_cast<dshow_impl::BaseRenderer*>(renderer))
        r->ClearRecords();
}

}  // namespace plat::dshow
