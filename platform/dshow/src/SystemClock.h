// The reference clock on the platform clock, and the wait the renderers use to present on time.
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "combase.h"
#include "strmif.h"

namespace dshow_impl {

class SystemClock final : public CUnknown, public IReferenceClock {
public:
    DECLARE_IUNKNOWN
    SystemClock(LPUNKNOWN pUnk, HRESULT* phr);
    ~SystemClock() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;

    // The platform clock in 100-ns units, never going back.
    static REFERENCE_TIME Now();

private:
    struct Advise {
        REFERENCE_TIME due;
        REFERENCE_TIME period;  // 0: one-shot
        HANDLE handle;          // event (one-shot) or semaphore (periodic)
    };
    void Worker();
    HRESULT Add(const Advise& a, DWORD_PTR* cookie);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<DWORD_PTR, Advise> m_advises;
    DWORD_PTR m_nextCookie = 1;
    bool m_quit = false;
    std::thread m_thread;
};

// The platform clock is moved by others only: a paced clock (the test's steps), or a held one whose
// timed waits leave it where it is (a tape run's worker moves it).
bool ClockMovedByOthers();

// Waits until `clock` reaches `due` or `cancelled()` holds (tested under `lock`; whoever changes
// what it reads notifies `cv`). In virtual time the wait is a sleep: it moves the platform clock on
// to `due`; on a clock moved by others it leaves that to them, as a device does, so that a playing
// graph cannot run the clock ahead of a thread that a busy machine starved. True when the time
// came, false when cancelled.
bool WaitForClock(IReferenceClock* clock, REFERENCE_TIME due, std::unique_lock<std::mutex>& lock,
                  std::condition_variable& cv, const std::function<bool()>& cancelled);

}  // namespace dshow_impl
