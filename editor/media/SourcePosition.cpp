/*
 * Holds the start, stop and current position of a source stream and lets them be changed through
 * IMediaSeeking and IMediaPosition. The IMediaPosition setters for positions turn seconds into 100
 * ns units and call SetPositions, which works out the new range and has ChangePositions apply it,
 * restarting the stream if its thread exists. ToStreamTime turns a position into a time counted
 * from the start and scaled by the rate. SeekableSourceStream owns such an object and answers
 * requests for both interfaces with it.
 */
#include "media/SourcePosition.h"

#include <cmath>
#include <cstdio>

#include "media/MediaTypes.h"
#include "shell/MessageLog.h"

namespace {

// Holds a lock for the length of a scope, or does nothing when given null, so the position object
// can also be used without a lock.
class OptionalLock {
public:
    explicit OptionalLock(CCritSec* lock) : m_pLock(lock) {
        if (m_pLock)
            m_pLock->Lock();
    }
    ~OptionalLock() {
        if (m_pLock)
            m_pLock->Unlock();
    }

private:
    CCritSec* m_pLock;
};

}  // namespace

ASourcePosition::ASourcePosition(LPCTSTR name, LPUNKNOWN outer, CCritSec* lock, CSourceStream* stream)
    : CMediaPosition(name, outer), m_pStream(stream), m_pLock(lock) {}

STDMETHODIMP ASourcePosition::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IMediaSeeking))
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CMediaPosition::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP ASourcePosition::GetCapabilities(DWORD* capabilities) {
    if (!capabilities)
        return E_POINTER;
    *capabilities = 0x7F;
    return S_OK;
}

STDMETHODIMP ASourcePosition::CheckCapabilities(DWORD* capabilities) { return capabilities ? S_OK : E_POINTER; }
STDMETHODIMP ASourcePosition::IsFormatSupported(const GUID*) { return S_OK; }
STDMETHODIMP ASourcePosition::QueryPreferredFormat(GUID*) { return S_FALSE; }

STDMETHODIMP ASourcePosition::GetTimeFormat(GUID* format) {
    if (!format)
        return E_POINTER;
    *format = m_timeFormat;
    return S_OK;
}

STDMETHODIMP ASourcePosition::IsUsingTimeFormat(const GUID*) { return S_OK; }

STDMETHODIMP ASourcePosition::SetTimeFormat(const GUID* format) {
    if (!format)
        return E_POINTER;
    m_timeFormat = *format;
    return S_OK;
}

// The length of the selected range, not of the whole source: a start of 2 s and a stop of 5 s give
// 3 s.
STDMETHODIMP ASourcePosition::GetDuration(LONGLONG* duration) {
    if (!duration)
        return E_POINTER;
    *duration = m_llStop - m_llStart;
    return S_OK;
}

STDMETHODIMP ASourcePosition::GetStopPosition(LONGLONG* stop) {
    if (!stop)
        return E_POINTER;
    *stop = m_llStop;
    return S_OK;
}

STDMETHODIMP ASourcePosition::GetCurrentPosition(LONGLONG* current) {
    if (!current)
        return E_POINTER;
    *current = m_llCurrent;
    return S_OK;
}

STDMETHODIMP ASourcePosition::ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) { return E_NOTIMPL; }

// With start 20 and stop 100, a relative start of 5 and an incremental stop of 30 give 25 and 55.
// A null pointer or flags without positioning leave that end as it was.
STDMETHODIMP ASourcePosition::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    OptionalLock lock(m_pLock);
    LONGLONG start = m_llStart;
    switch (currentFlags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_AbsolutePositioning:
        if (current)
            start = *current;
        break;
    case AM_SEEKING_RelativePositioning:
        if (current)
            start = m_llStart + *current;
        break;
    case AM_SEEKING_IncrementalPositioning:
        LogMessage("ASourcePosition:AM_SEEKING_IncrementalPosition requested on start time\n");
        break;
    default:
        break;
    }
    // Worked out after the start, because an incremental stop counts from the new start.
    LONGLONG end = m_llStop;
    switch (stopFlags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_AbsolutePositioning:
        if (stop)
            end = *stop;
        break;
    case AM_SEEKING_RelativePositioning:
        if (stop)
            end = m_llStop + *stop;
        break;
    case AM_SEEKING_IncrementalPositioning:
        if (stop)
            end = start + *stop;
        break;
    default:
        break;
    }
    return ChangePositions(start, end);
}

// Must not be called on the stream's own thread, since Stop waits for that thread to answer. When
// no thread exists only the fields change.
HRESULT ASourcePosition::ChangePositions(LONGLONG start, LONGLONG stop) {
    const bool running = m_pStream && m_pStream->ThreadExists();
    if (running) {
        // The flush begins first because it frees a thread that is blocked in a delivery
        // downstream, for which Stop would otherwise wait. It ends only after Stop, when no old
        // sample can follow.
        CheckHResult(m_pStream->DeliverBeginFlush(), "ASourcePosition::DeliverBeginFlush", FALSE);
        m_pStream->Stop();
        CheckHResult(m_pStream->DeliverEndFlush(), "ASourcePosition::DeliverEndFlush", FALSE);
    }
    // Written while the thread is stopped, so that it cannot work with a new start and an old
    // stop.
    m_llStart = start;
    m_llStop = stop;
    m_llCurrent = start;
    if (running)
        m_pStream->Pause();
    return S_OK;
}

STDMETHODIMP ASourcePosition::GetPositions(LONGLONG* current, LONGLONG* stop) {
    if (!current || !stop)
        return E_POINTER;
    *current = m_llCurrent;
    *stop = m_llStop;
    return S_OK;
}

STDMETHODIMP ASourcePosition::GetAvailable(LONGLONG*, LONGLONG*) { return E_NOTIMPL; }

// Any value is stored, and a running stream is not restarted; ToStreamTime copes with rates of 0
// or below.
STDMETHODIMP ASourcePosition::SetRate(double rate) {
    m_dRate = rate;
    return S_OK;
}

STDMETHODIMP ASourcePosition::GetRate(double* rate) {
    if (!rate)
        return E_POINTER;
    *rate = m_dRate;
    return S_OK;
}

STDMETHODIMP ASourcePosition::GetPreroll(LONGLONG* preroll) {
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

STDMETHODIMP ASourcePosition::get_Duration(REFTIME* length) {
    if (!length)
        return E_POINTER;
    OptionalLock lock(m_pLock);
    *length = (m_llStop - m_llStart) * 1e-7;
    return S_OK;
}

STDMETHODIMP ASourcePosition::put_CurrentPosition(REFTIME time) {
    // SetPositions takes the same lock again, which works because a CCritSec can be entered
    // repeatedly by the thread that holds it.
    OptionalLock lock(m_pLock);
    // 2.5 s becomes 25000000. The stop is passed along, but its flag leaves it unchanged.
    LONGLONG start = static_cast<LONGLONG>(time * 1e7), stop = m_llStop;
    return SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
}

STDMETHODIMP ASourcePosition::get_CurrentPosition(REFTIME* time) {
    if (!time)
        return E_POINTER;
    OptionalLock lock(m_pLock);
    *time = m_llCurrent * 1e-7;
    return S_OK;
}

STDMETHODIMP ASourcePosition::get_StopTime(REFTIME* time) {
    if (!time)
        return E_POINTER;
    OptionalLock lock(m_pLock);
    *time = m_llStop * 1e-7;
    return S_OK;
}

// The start stays the same, yet a running stream is flushed and begins again from it, because this
// too goes through ChangePositions.
STDMETHODIMP ASourcePosition::put_StopTime(REFTIME time) {
    OptionalLock lock(m_pLock);
    LONGLONG start = m_llStart, stop = static_cast<LONGLONG>(time * 1e7);
    return SetPositions(&start, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP ASourcePosition::put_Rate(double rate) { return SetRate(rate); }

STDMETHODIMP ASourcePosition::get_Rate(double* rate) { return GetRate(rate); }

STDMETHODIMP ASourcePosition::CanSeekForward(LONG* can) {
    if (!can)
        return E_POINTER;
    *can = OATRUE;
    return S_OK;
}

STDMETHODIMP ASourcePosition::CanSeekBackward(LONG* can) {
    if (!can)
        return E_POINTER;
    *can = OATRUE;
    return S_OK;
}

// For 2000 units after the start, a rate of 2.5 gives 1000, 1.7 gives 2000, 0.5 gives 4000 and -1
// gives 2000.
LONGLONG ASourcePosition::ToStreamTime(LONGLONG t) const {
    // The rate counts in whole steps: 2.5 plays as 2. A rate of 0 or below is kept (GetRate
    // answers it) but stretches nothing; a slow rate, whose whole part is 0, stretches by itself.
    const LONGLONG elapsed = t - m_llStart;
    if (m_dRate <= 0 || m_dRate == 1.0)
        return elapsed;
    const double whole = std::trunc(m_dRate);
    return static_cast<LONGLONG>(static_cast<double>(elapsed) / (whole >= 1 ? whole : m_dRate));
}

// ---- the stream ------------------------------------------------------------------------------

SeekableSourceStream::SeekableSourceStream(LPCTSTR objectName, HRESULT* result, CSource* source, LPCWSTR pinName,
                                           const char* label, int instance)
    : CSourceStream(objectName, result, source, pinName) {
    std::snprintf(m_label, sizeof m_label, "%s%d", label, instance);
    // With the source's owner as outer unknown, a reference to the position object counts for the
    // source. Sharing the state lock keeps seeks apart from the filter's state changes.
    m_pPosition = new ASourcePosition(nullptr, source->GetOwner(), source->pStateLock(), this);
}

// Deleted, not released: its reference counting goes to the source, so no Release would free it.
SeekableSourceStream::~SeekableSourceStream() { delete m_pPosition; }

STDMETHODIMP SeekableSourceStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The non-delegating query is needed: the delegating one would go to the source's owner and
    // not to the position object.
    if (IsEqualGUID(riid, IID_IMediaSeeking) || IsEqualGUID(riid, IID_IMediaPosition))
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}
