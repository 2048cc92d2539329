/*
 * Plays a track's envelope by setting the graph's output volume at moments announced by the
 * reference clock. Run arms an alarm at the start position; the clock signals an event, the worker
 * thread wakes and ProcessAlarm applies the level and arms the next alarm that FindNextAlarm
 * picks. The envelope, the level applied and the alarm's token are shared between the worker and
 * the graph's calls, so both sides take m_lock. Stop, Pause and a change of clock cancel the
 * pending alarm.
 */
#include "audio/VolumeFilter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include "audio/VolumeList.h"
#include "audio/VolumeSourcePosition.h"
#include "shell/MessageLog.h"

namespace {
std::atomic<int> g_volumeCount{0};
}

VolumeFilter::VolumeFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter(nullptr, outer, &m_lock, CLSID_VolumeFilter, result), m_nSequence(++g_volumeCount) {
    std::snprintf(m_name, sizeof m_name, "%s%d", "Vol", m_nSequence);
    m_pPosition = new VolumeSourcePosition(GetOwner(), &m_lock, this);
    // At least one frame: a step of 0 would leave NextStep standing still and FindNextAlarm
    // looping. At 30 frames per second it is 7.
    m_step = Timecode(std::max(Timecode::GetFramesPerSecond() / 4, 1));
    m_hAlarm = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The event and this state have to be in place before the thread starts, since the worker
    // leaves its loop on any state other than 1.
    m_nWorkerState = 1;
    m_worker = std::thread([this] { Work(); });
}

VolumeFilter::~VolumeFilter() {
    {
        CAutoLock lock(&m_lock);
        CancelAlarm(nullptr);
    }
    if (m_nWorkerState == 1) {
        // Set before the event is signalled, so the woken worker sees the request and ends instead
        // of processing an alarm.
        m_nWorkerState = 2;
        ::SetEvent(m_hAlarm);
    }
    if (m_worker.joinable())
        m_worker.join();
    delete m_pPosition;
    ::CloseHandle(m_hAlarm);
    m_envelope = nullptr;
    if (m_pAudio)
        m_pAudio->Release();
}

CUnknown* WINAPI VolumeFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) VolumeFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP VolumeFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IVolume))
        return GetInterface(static_cast<IVolume*>(this), ppv);
    // Position and seeking requests are answered by the helper object, the others by the filter or
    // its base.
    if (IsEqualGUID(riid, IID_IMediaPosition) || IsEqualGUID(riid, IID_IMediaSeeking))
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP VolumeFilter::SetBasicAudio(IBasicAudio* audio) {
    CAutoLock lock(&m_lock);
    // The new reference is taken before the old one is released, so passing the object already
    // held cannot destroy it.
    if (audio)
        audio->AddRef();
    if (m_pAudio)
        m_pAudio->Release();
    m_pAudio = audio;
    return S_OK;
}

STDMETHODIMP VolumeFilter::SetVolumeList(VolumeList* list) {
    CAutoLock lock(&m_lock);
    m_envelope = list;
    if (m_State == State_Running)
        ProcessAlarm();
    return S_OK;
}

STDMETHODIMP VolumeFilter::Stop() {
    CAutoLock lock(&m_lock);
    // An alarm still to come would only set the level again.
    CancelAlarm(nullptr);
    m_nLevel = 500;
    if (m_pAudio) {
        long volume = 0;
        m_pAudio->get_Volume(&volume);
        // Level 500 is an attenuation of -600, that is -6 dB in the hundredths of a decibel that
        // IBasicAudio uses.
        m_pAudio->put_Volume(AttenuationFromLevel(500));
    }
    return CBaseFilter::Stop();
}

STDMETHODIMP VolumeFilter::Pause() {
    CAutoLock lock(&m_lock);
    HRESULT hr = CBaseFilter::Pause();
    CancelAlarm("VolumeFilter::Unadvise");
    return hr;
}

STDMETHODIMP VolumeFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(&m_lock);
    // The base call comes first because it sets m_tStart, from which SetAlarm counts. The alarm at
    // the start position is then due as soon as the run begins.
    HRESULT hr = CBaseFilter::Run(start);
    Timecode t;
    t.FromReferenceTime(m_llStartPosition);
    SetAlarm(t);
    return hr;
}

int VolumeFilter::GetLevel() {
    CAutoLock lock(&m_lock);
    return m_nLevel;
}

Timecode VolumeFilter::GetAlarmTime() {
    CAutoLock lock(&m_lock);
    return m_alarmTime;
}

BOOL VolumeFilter::HasPendingAlarm() {
    CAutoLock lock(&m_lock);
    return m_alarmToken != 0;
}

STDMETHODIMP VolumeFilter::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(&m_lock);
    // A token means something only to the clock that issued it, so it is returned before the base
    // replaces m_pClock.
    CancelAlarm(nullptr);
    return CBaseFilter::SetSyncSource(clock);
}

void VolumeFilter::CancelAlarm(const char* trace) {
    if (!m_alarmToken)
        return;
    if (m_pClock && FAILED(m_pClock->Unadvise(m_alarmToken)) && trace)
        LogMessage("%s\n", trace);
    m_alarmToken = 0;
}

void VolumeFilter::SetAlarm(Timecode t) {
    // One alarm at a time: the pending one is replaced.
    CancelAlarm(nullptr);
    m_alarmTime = t;
    // The clock counts from the run's start, not from the envelope's: with a start position of 1
    // second, an alarm at 3 seconds is due 2 seconds after m_tStart.
    if (!m_pClock || FAILED(m_pClock->AdviseTime(m_tStart, t.ToReferenceTime(0) - m_llStartPosition,
                                                 reinterpret_cast<HEVENT>(m_hAlarm), &m_alarmToken))) {
        m_alarmToken = 0;
        LogMessage("VolumeFilter::SetAlarm\n");
    }
}

void VolumeFilter::ProcessAlarm() {
    // An alarm that fires after a stop or a pause changes nothing.
    if (m_State != State_Running)
        return;
    REFERENCE_TIME now = 0;
    if (!m_pClock || FAILED(m_pClock->GetTime(&now)))
        LogMessage("VolumeFilter::ProcessAlarm\n");
    Timecode t;
    t.FromReferenceTime(now - m_tStart + m_llStartPosition);
    const int level = m_envelope ? m_envelope->GetLevelAt(t) : 500;
    // Stored before FindNextAlarm is called, which looks for the first level that differs from
    // this one.
    m_nLevel = level;
    if (m_pAudio) {
        long volume = 0;
        m_pAudio->get_Volume(&volume);
        m_pAudio->put_Volume(AttenuationFromLevel(level));
    }
    // A result of 0 means that the end is reached or that there is no envelope; either way
    // completion is reported and no alarm stays pending.
    const Timecode next = FindNextAlarm(t);
    if (next != 0) {
        SetAlarm(next);
        return;
    }
    CancelAlarm(nullptr);
    m_alarmTime = 0;
    if (FAILED(NotifyEvent(EC_COMPLETE, 0, 0)))
        LogMessage("VolumeFilter::NotifyEvent\n");
}

Timecode VolumeFilter::FindNextAlarm(Timecode t) {
    if (!m_envelope)
        return 0;
    const Timecode end = m_envelope->GetDuration();
    for (;;) {
        t = NextStep(t);
        if (t == 0 || t == end || m_envelope->GetLevelAt(t) != m_nLevel)
            return t;
        // Along a flat stretch at the level applied the steps change nothing up to the next
        // point: all but the last of them are taken at once (a long envelope costs no time per
        // step).
        const int count = m_envelope->GetCount();
        int next = 0;
        while (next < count && m_envelope->GetAt(next).GetTime() <= t)
            next++;
        if (next >= count || m_envelope->GetAt(next).GetLevel() != m_nLevel ||
            (next > 0 && m_envelope->GetAt(next - 1).GetLevel() != m_nLevel))
            continue;
        const long long stretchEnd = std::min(m_envelope->GetAt(next).GetTime().GetValue(), end.GetValue());
        if (stretchEnd <= t.GetValue())
            continue;
        // With t at 10, a step of 7 and the next point at 100 there are 12 whole steps; 11 are
        // taken at once, to 87, and the loop goes on singly to 94 and 101.
        const long long steps = (stretchEnd - t.GetValue()) / m_step.GetValue();
        if (steps > 1)
            t = Timecode(static_cast<int>(t.GetValue() + (steps - 1) * m_step.GetValue()));
    }
}

Timecode VolumeFilter::NextStep(Timecode t) {
    if (!m_envelope)
        return 0;
    const Timecode end = m_envelope->GetDuration();
    if (t >= end)
        return 0;
    t = t + m_step;
    if (t >= end)
        return end;
    // FindIndex gives the last point before t. When no point follows it the level no longer
    // changes, so the next moment of interest is the end.
    const int i = m_envelope->FindIndex(t);
    if (i >= m_envelope->GetCount() - 1)
        return end;
    // A step (two points at one time) is met where it stands.
    if (m_envelope->GetAt(i) == m_envelope->GetAt(i + 1))
        t = m_envelope->GetAt(i).GetTime();
    return t;
}

void VolumeFilter::Work() {
    // The event is of the manual kind and is reset before the alarm is processed. ProcessAlarm may
    // arm an alarm that is due at once, and a reset after it would wipe out that signal.
    while (::WaitForSingleObject(m_hAlarm, INFINITE) == WAIT_OBJECT_0 && m_nWorkerState == 1) {
        ::ResetEvent(m_hAlarm);
        CAutoLock lock(&m_lock);
        ProcessAlarm();
    }
    m_nWorkerState = 0;
}
