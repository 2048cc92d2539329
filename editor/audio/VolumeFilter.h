// The volume filter of a track: a filter without pins beside the graph's sources that holds the
// track's envelope and the graph's audio volume control. A worker thread wakes at the reference
// clock's alarms, sets the output volume to the envelope's level at the play position and arms
// the next alarm where the level changes next: every quarter second along a ramp, not at all
// along a flat stretch. At the envelope's end it reports completion like a renderer.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "streams.h"

class VolumeList;
class VolumeSourcePosition;

DEFINE_GUID(CLSID_VolumeFilter, 0xDE87F241, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);
DEFINE_GUID(IID_IVolume, 0xDE87F242, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IVolume : public IUnknown {
    STDMETHOD(SetBasicAudio)(IBasicAudio* audio) = 0;
    STDMETHOD(SetVolumeList)(VolumeList* list) = 0;
};

class VolumeFilter : public CBaseFilter, public IVolume {
public:
    VolumeFilter(LPUNKNOWN outer, HRESULT* result);
    // Ends the worker first, without the lock, which the worker takes.
    ~VolumeFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetBasicAudio(IBasicAudio* audio) override;
    // While running, the new envelope is heard at once.
    STDMETHODIMP SetVolumeList(VolumeList* list) override;

    // Stopped, the output goes back to the default level.
    STDMETHODIMP Stop() override;
    // Paused, no alarm is pending.
    STDMETHODIMP Pause() override;
    // Running, the level at the play position is applied at once.
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    // An alarm of the old clock is cancelled first.
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    const char* GetName() const { return m_name; }
    IBasicAudio* GetBasicAudio() const { return m_pAudio; }
    VolumeList* GetVolumeList() const { return m_envelope; }
    // Read under the lock, so an alarm being processed is seen finished.
    int GetLevel();
    Timecode GetAlarmTime();
    BOOL HasPendingAlarm();
    REFERENCE_TIME GetRunStart() const { return m_tStart; }
    Timecode GetStep() const { return m_step; }
    // Set by the seeking object: where the next run begins (100-ns units).
    void SetStartPosition(LONGLONG position) { m_llStartPosition = position; }
    LONGLONG GetStartPosition() const { return m_llStartPosition; }

    // The next moment after t where the level differs from the one applied; the envelope's end
    // when it comes first; 0 when t is at or past the end.
    Timecode FindNextAlarm(Timecode t);
    Timecode NextStep(Timecode t);

private:
    // Both under the lock.
    void SetAlarm(Timecode t);
    void ProcessAlarm();
    void CancelAlarm(const char* trace);
    void Work();

    CCritSec m_lock;
    int m_nSequence;
    char m_name[24];
    IBasicAudio* m_pAudio = nullptr;
    VolumeSourcePosition* m_pPosition = nullptr;
    RefPtr<VolumeList> m_envelope;
    int m_nLevel = 500;
    LONGLONG m_llStartPosition = 0;
    Timecode m_step;
    // 1 running, 2 stop requested, 0 ended.
    std::atomic<int> m_nWorkerState{0};
    HANDLE m_hAlarm = nullptr;
    DWORD_PTR m_alarmToken = 0;
    Timecode m_alarmTime = 0;
    std::thread m_worker;
};
