// The filter without pins that keeps the CD drive in step with the preview. CD audio never flows
// through the media graph: the drive plays to the card's CD line itself. When the graph runs, the
// filter finds the CD clip due at the start position, positions the drive there, and has the
// graph's reference clock wake its alarm thread to start the drive at the clip's movie start and
// to pause it at the clip's end, then moves on to the next clip of the disc in the drive.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

#include "model/RefPtr.h"
#include "streams.h"

class ASourcePosition;
class CdDevice;
class Clip;
class ClipList;
class MciBasicAudio;

DEFINE_GUID(IID_ICd, 0xCBBFF0E1, 0x1D53, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct ICd : public IUnknown {
    STDMETHOD(SetClipList)(ClipList* list) = 0;
};

class CdFilter : public CBaseFilter, public ICd {
public:
    enum { actionStop = 0, actionStart = 1 };

    CdFilter(LPUNKNOWN outer, HRESULT* result);
    // Ends the alarm thread first, without the lock, which the thread takes.
    ~CdFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The graph's stop position becomes the end of the list's last clip (0 for an empty list).
    STDMETHODIMP SetClipList(ClipList* list) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    // The first clip of the drive's disc whose stream end lies after t; it becomes the current
    // clip.
    Clip* FindClipAt(LONGLONG t);
    // The next clip of the drive's disc after c; it becomes the current clip.
    Clip* FindNextClip(Clip* c);
    // Positions the drive inside c's track for the stream time t (nothing outside the clip).
    void SeekTo(Clip* c, LONGLONG t);
    // One alarm at a time: the pending one is cancelled first.
    void SetAlarm(Clip* c, LONGLONG t, int action);
    // The alarm step, on the alarm thread under the filter lock.
    void OnAlarm();

    ClipList* GetClipList();
    ASourcePosition* GetPosition() const { return m_pPosition; }
    // Read under the filter lock, so an alarm being handled is seen finished.
    BOOL IsPlaying();
    BOOL HasPendingAlarm();
    LONGLONG GetAlarmTime();
    int GetNextAction();
    Clip* GetAlarmClip();
    REFERENCE_TIME GetRunStart() const { return m_tStart; }

private:
    void CancelAlarm(const char* label);
    void NotifyComplete();
    // The drive's disc identity (read once per search).
    CString DriveDiscId();
    void AlarmThread();

    CCritSec m_lock;
    ASourcePosition* m_pPosition = nullptr;
    MciBasicAudio* m_pVolume = nullptr;
    CCritSec m_listLock;
    RefPtr<ClipList> m_clipList;
    RefPtr<Clip> m_currentClip;
    BOOL m_bPlaying = FALSE;
    std::atomic<int> m_nThreadState{0};
    HANDLE m_hAlarmEvent = NULL;
    DWORD_PTR m_dwAlarmCookie = 0;
    RefPtr<Clip> m_alarmClip;
    LONGLONG m_llAlarmTime = 0;
    int m_nNextAction = actionStop;
    CdDevice* m_pDevice = nullptr;
    std::thread m_thread;
};
