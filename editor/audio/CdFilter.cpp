/*
 * Plays the CD clips of a clip list on the drive in step with a DirectShow graph's clock; the
 * sound itself does not pass through the filter. Run seeks to the first suitable clip and books an
 * alarm for its start. From then on the worker thread alternates: a start alarm plays the clip and
 * books its end, and a stop alarm pauses the drive, seeks to the next clip and books its start,
 * until no clip is left and completion is reported. m_lock guards the playing and alarm state,
 * m_listLock the clip list and the current clip.
 */
#include "audio/CdFilter.h"

#include <algorithm>
#include <new>

#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "media/FilterCatalogue.h"
#include "media/MciBasicAudio.h"
#include "media/MediaTypes.h"
#include "media/SourcePosition.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"

CdFilter::CdFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("Zandor Cd Player", outer, &m_lock, CLSID_CdPlayer, result) {
    m_pPosition = new ASourcePosition("Cd position", GetOwner(), &m_lock, nullptr);
    m_pVolume = new MciBasicAudio("Cd volume", GetOwner(), 0);
    m_hAlarmEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_pDevice = GetCdDevice();
    // The state is set before the thread starts because the thread's loop runs only while it is 1.
    // The thread comes last, when the event and the helpers it uses exist.
    m_nThreadState = 1;
    m_thread = std::thread([this] { AlarmThread(); });
}

CdFilter::~CdFilter() {
    {
        // The lock is held for the cancelling only. The worker takes it to handle an alarm, so
        // joining the thread with it held could wait for ever.
        CAutoLock lock(&m_lock);
        CancelAlarm(nullptr);
    }
    if (m_nThreadState == 1) {
        m_nThreadState = 2;
        ::SetEvent(m_hAlarmEvent);
    }
    if (m_thread.joinable())
        m_thread.join();
    delete m_pPosition;
    delete m_pVolume;
    ::CloseHandle(m_hAlarmEvent);
    CAutoLock lock(&m_listLock);
    m_currentClip = nullptr;
    m_clipList = nullptr;
    m_alarmClip = nullptr;
}

CUnknown* WINAPI CdFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) CdFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP CdFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_ICd))
        return GetInterface(static_cast<ICd*>(this), ppv);
    // The helpers were made with this filter's owner as theirs, so references to their interfaces
    // count on the owner. That is why the destructor deletes them directly.
    if (IsEqualGUID(riid, IID_IBasicAudio))
        return m_pVolume->NonDelegatingQueryInterface(riid, ppv);
    if (IsEqualGUID(riid, IID_IMediaPosition) || IsEqualGUID(riid, IID_IMediaSeeking))
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CdFilter::SetClipList(ClipList* list) {
    CAutoLock lock(&m_listLock);
    m_clipList = list;
    m_currentClip = nullptr;
    LONGLONG stop = 0;
    if (list) {
        ClipIterator all(*list, -1);
        // The stop position is the stream end of the last clip visited, whatever its kind; a null
        // or empty list gives 0.
        for (Clip* clip = all.First(); clip; clip = all.Next())
            stop = clip->GetStreamEnd();
    }
    m_pPosition->SetStopPosition(stop);
    return S_OK;
}

ClipList* CdFilter::GetClipList() {
    CAutoLock lock(&m_listLock);
    return m_clipList;
}

STDMETHODIMP CdFilter::Stop() {
    CAutoLock lock(&m_lock);
    // An alarm still to come would start the drive again.
    CancelAlarm(nullptr);
    if (m_pDevice)
        m_pDevice->Stop(0);
    m_bPlaying = FALSE;
    return CBaseFilter::Stop();
}

STDMETHODIMP CdFilter::Pause() {
    CAutoLock lock(&m_lock);
    CancelAlarm("CdFilter::Unadvise");
    if (m_pDevice) {
        m_pDevice->Open();
        // The drive is paused only if an alarm of this filter had started it.
        if (m_bPlaying)
            m_pDevice->Pause(0);
    }
    m_bPlaying = FALSE;
    return CBaseFilter::Pause();
}

STDMETHODIMP CdFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(&m_lock);
    const LONGLONG t = m_pPosition->GetStart();
    // The drive is used at normal speed only; at any other rate the filter finds no clip and
    // reports completion at once.
    Clip* clip = m_pPosition->Rate() == 1.0 ? FindClipAt(t) : nullptr;
    // The filter runs with the graph in any case, so that it is never left paused in a running
    // graph; without a clip it only reports that it is done.
    const HRESULT hr = CBaseFilter::Run(start);
    if (!clip) {
        NotifyComplete();
        return hr;
    }
    // Starting at 5 s with a clip from 8 s to 20 s gives 8 s, so the drive waits at the clip's
    // beginning. Starting at 10 s gives 10 s, a place inside the clip.
    const LONGLONG s = std::max(t, clip->GetStreamStart());
    SeekTo(clip, s);
    // This has to follow CBaseFilter::Run, which sets the start time that the alarm is counted
    // from and the running state without which OnAlarm does nothing.
    SetAlarm(clip, s, actionStart);
    return hr;
}

CString CdFilter::DriveDiscId() { return m_pDevice ? m_pDevice->GetDiscId() : CString(); }

Clip* CdFilter::FindClipAt(LONGLONG t) {
    // The drive is asked before the list is locked, so that the list is not held while the device
    // answers.
    const CString disc = DriveDiscId();
    CAutoLock lock(&m_listLock);
    m_currentClip = nullptr;
    if (!m_clipList)
        return nullptr;
    ClipIterator all(*m_clipList, -1);
    for (Clip* clip = all.First(); clip; clip = all.Next()) {
        CdAsset* asset = clip->GetCdAsset();
        if (asset && CdAsset::IsSameDisc(disc, asset->GetDiscId()) && clip->GetStreamEnd() > t) {
            m_currentClip = clip;
            break;
        }
    }
    return m_currentClip;
}

// Clips before c, and clips of other discs or kinds, are passed over. If c is no longer in the
// list the result is null, which ends playback.
Clip* CdFilter::FindNextClip(Clip* c) {
    const CString disc = DriveDiscId();
    CAutoLock lock(&m_listLock);
    m_currentClip = nullptr;
    if (!c || !m_clipList)
        return nullptr;
    ClipIterator all(*m_clipList, -1);
    bool after = false;
    for (Clip* clip = all.First(); clip; clip = all.Next()) {
        if (clip == c) {
            after = true;
            continue;
        }
        CdAsset* asset = after ? clip->GetCdAsset() : nullptr;
        if (asset && CdAsset::IsSameDisc(disc, asset->GetDiscId())) {
            m_currentClip = clip;
            break;
        }
    }
    return m_currentClip;
}

void CdFilter::SeekTo(Clip* c, LONGLONG t) {
    CdAsset* asset = c ? c->GetCdAsset() : nullptr;
    const LONGLONG d = asset ? t - c->GetStreamStart() : -1;
    if (d < 0 || d > c->GetStreamLength() || !m_pDevice)
        return;
    // Stream times are in units of 100 ns and the drive's in milliseconds. With the track at
    // 180000 ms, t 2 s into the clip and a source start of 5 s, the target is 180000 + 7000 =
    // 187000.
    const LONGLONG target = m_pDevice->GetTrackStart(asset->GetTrack()) + (d + c->GetStreamSourceStart()) / 10000;
    m_pDevice->Seek(MCI_TO | MCI_WAIT, static_cast<DWORD>(target), MCI_FORMAT_MILLISECONDS);
}

void CdFilter::SetAlarm(Clip* c, LONGLONG t, int action) {
    CancelAlarm(nullptr);
    m_alarmClip = c;
    m_llAlarmTime = t;
    m_nNextAction = action;
    if (!m_pClock) {
        CheckHResult(E_POINTER, "CdFilter::SetAlarm", FALSE);
        return;
    }
    // The clock adds the offset to the start time: after a run from 5 s, an alarm for 8 s is due 3
    // s after m_tStart.
    if (CheckHResult(m_pClock->AdviseTime(m_tStart, t - m_pPosition->GetStart(),
                                          reinterpret_cast<HEVENT>(m_hAlarmEvent), &m_dwAlarmCookie),
                     "CdFilter::SetAlarm", FALSE))
        m_dwAlarmCookie = 0;
}

// A cookie other than 0 is the only sign of a pending alarm, so it is cleared even when there is
// no clock left to tell.
void CdFilter::CancelAlarm(const char* label) {
    if (!m_dwAlarmCookie)
        return;
    if (m_pClock) {
        const HRESULT hr = m_pClock->Unadvise(m_dwAlarmCookie);
        if (label)
            CheckHResult(hr, label, FALSE);
    }
    m_dwAlarmCookie = 0;
}

void CdFilter::NotifyComplete() { CheckHResult(NotifyEvent(EC_COMPLETE, 0, 0), "CdFilter::NotifyEvent", FALSE); }

void CdFilter::OnAlarm() {
    // An alarm that fires after a stop or a pause (or that was cancelled meanwhile) changes nothing.
    if (m_State != State_Running || !m_dwAlarmCookie)
        return;
    // The alarm fires once and is now spent. Clearing the cookie first keeps SetAlarm below from
    // cancelling it again.
    m_dwAlarmCookie = 0;
    // Holds a reference of its own, since SetAlarm replaces m_alarmClip while the clip is still in
    // use.
    RefPtr<Clip> clip = m_alarmClip;
    if (!clip)
        return;
    if (m_nNextAction == actionStart) {
        if (m_pDevice)
            m_pDevice->Play(0);
        m_bPlaying = TRUE;
        SetAlarm(clip, clip->GetStreamEnd(), actionStop);
        return;
    }
    if (m_pDevice)
        m_pDevice->Pause(0);
    m_bPlaying = FALSE;
    Clip* next = FindNextClip(clip);
    if (!next) {
        m_alarmClip = nullptr;
        NotifyComplete();
        return;
    }
    // The seek comes before the alarm, so the drive is already in place when the next clip is due.
    SeekTo(next, next->GetStreamStart());
    SetAlarm(next, next->GetStreamStart(), actionStart);
}

void CdFilter::AlarmThread() {
    while (::WaitForSingleObject(m_hAlarmEvent, INFINITE) == WAIT_OBJECT_0 && m_nThreadState == 1) {
        ::ResetEvent(m_hAlarmEvent);
        // The event was reset before this point because OnAlarm may book the next alarm on the
        // same event; a later reset could wipe out its signal.
        CAutoLock lock(&m_lock);
        OnAlarm();
    }
    m_nThreadState = 0;
}

BOOL CdFilter::IsPlaying() {
    CAutoLock lock(&m_lock);
    // Tells what the filter last ordered, not what the drive reports.
    return m_bPlaying;
}

BOOL CdFilter::HasPendingAlarm() {
    CAutoLock lock(&m_lock);
    return m_dwAlarmCookie != 0;
}

LONGLONG CdFilter::GetAlarmTime() {
    CAutoLock lock(&m_lock);
    return m_llAlarmTime;
}

int CdFilter::GetNextAction() {
    CAutoLock lock(&m_lock);
    return m_nNextAction;
}

// The lock covers only the reading; the worker may move on to another clip as soon as this
// returns.
Clip* CdFilter::GetAlarmClip() {
    CAutoLock lock(&m_lock);
    return m_alarmClip;
}
