/*
 * Turns the platform clock into a reference clock in 100-ns units that is held to the highest
 * value handed out so far, and signals events and semaphores when their times come. Advises are
 * kept in a map under one lock; a worker thread, started by the first of them, scans the map,
 * signals what is due and sleeps until the next look. The renderers' wait does not use that
 * worker: it polls on the caller's thread and, in virtual time that nobody else moves, pushes the
 * clock forward itself.
 */
#include "SystemClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "plat/Clock.h"
#include "plat/Com.h"
#include "windows.h"

namespace dshow_impl {

namespace {
plat::com::ClassRegistration g_clockClass(CLSID_SystemClock, &SystemClock::CreateInstance);
// Shared by all instances, so two clock objects cannot disagree about which time was handed out
// last.
std::atomic<REFERENCE_TIME> g_last{0};
std::mutex g_advanceLock;  // virtual sleeps of several renderers move the clock once, not once each

bool Skipping() { return !plat::Clock::InRealTime(); }
}  // namespace

REFERENCE_TIME SystemClock::Now() {
    // A clock that another thread moves is only read here: a read's step in virtual time would
    // move it too, a microsecond at a time, while the graph waits for that thread.
    REFERENCE_TIME t = REFERENCE_TIME(ClockMovedByOthers() ? plat::Clock::PeekUs() : plat::Clock::NowUs()) * 10;
    REFERENCE_TIME last = g_last.load();
    // A failed exchange reloads `last`, so the loop ends once this thread has stored t or another
    // has stored a time at least as late. With t = 500 and 700 already handed out, nothing is
    // stored and 700 is returned.
    while (t > last && !g_last.compare_exchange_weak(last, t)) {
    }
    return std::max(t, last);
}

SystemClock::SystemClock(LPUNKNOWN pUnk, HRESULT*) : CUnknown("System clock", pUnk) {}

SystemClock::~SystemClock() {
    {
        std::lock_guard g(m_lock);
        m_quit = true;
        m_changed.notify_all();
    }
    // Joined after the lock is released: the worker must retake m_lock to leave its wait and see
    // m_quit, so joining under it would deadlock.
    if (m_thread.joinable())
        m_thread.join();
}

CUnknown* WINAPI SystemClock::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* c = new (std::nothrow) SystemClock(pUnk, phr);
    if (!c && phr)
        *phr = E_OUTOFMEMORY;
    return c;
}

STDMETHODIMP SystemClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IReferenceClock)
        return GetInterface(static_cast<IReferenceClock*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP SystemClock::GetTime(REFERENCE_TIME* pTime) {
    if (!pTime)
        return E_POINTER;
    *pTime = Now();
    return S_OK;
}

HRESULT SystemClock::Add(const Advise& a, DWORD_PTR* cookie) {
    std::lock_guard g(m_lock);
    *cookie = m_nextCookie++;
    m_advises[*cookie] = a;
    // The new thread blocks on m_lock until this call returns, so its first scan already finds the
    // advise.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Worker(); });
    m_changed.notify_all();
    return S_OK;
}

STDMETHODIMP SystemClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                                     DWORD_PTR* pdwAdviseCookie) {
    if (!pdwAdviseCookie)
        return E_POINTER;
    *pdwAdviseCookie = 0;
    if (!hEvent || baseTime + streamTime < 0)
        return E_INVALIDARG;
    return Add({baseTime + streamTime, 0, reinterpret_cast<HANDLE>(hEvent)}, pdwAdviseCookie);
}

STDMETHODIMP SystemClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                         DWORD_PTR* pdwAdviseCookie) {
    if (!pdwAdviseCookie)
        return E_POINTER;
    *pdwAdviseCookie = 0;
    if (!hSemaphore || startTime < 0 || periodTime <= 0)
        return E_INVALIDARG;
    return Add({startTime, periodTime, reinterpret_cast<HANDLE>(hSemaphore)}, pdwAdviseCookie);
}

STDMETHODIMP SystemClock::Unadvise(DWORD_PTR dwAdviseCookie) {
    std::lock_guard g(m_lock);
    // The worker signals under the same lock, so once this returns the handle is no longer used
    // for this advise. A one-shot that has already fired was erased by the worker and gives
    // S_FALSE.
    return m_advises.erase(dwAdviseCookie) ? S_OK : S_FALSE;
}

void SystemClock::Worker() {
    std::unique_lock lock(m_lock);
    while (!m_quit) {
        const REFERENCE_TIME now = Now();
        REFERENCE_TIME next = INT64_MAX;
        for (auto it = m_advises.begin(); it != m_advises.end();) {
            Advise& a = it->second;
            if (a.due <= now) {
                if (a.period) {
                    // The next due time stays on the original grid: due 100, period 30 and now 175
                    // give 175 - 15 + 30 = 190, skipping 130 and 160.
                    ReleaseSemaphore(a.handle, 1, nullptr);
                    // A clock that jumped releases once and goes on from now.
                    a.due = std::max(a.due + a.period, now - (now - a.due) % a.period + a.period);
                } else {
                    SetEvent(a.handle);
                    it = m_advises.erase(it);
                    continue;
                }
            }
            next = std::min(next, a.due);
            ++it;
        }
        // The platform clock may be moved on by others at any moment when it is virtual or held:
        // look again every millisecond; in real time sleep until the next advise.
        auto wait = std::chrono::milliseconds(Skipping() ? 1 : 10);
        // 35000 units ahead gives 3 ms; the wait stays between 1 and 10 ms.
        if (!Skipping() && next != INT64_MAX)
            wait = std::min(wait, std::chrono::milliseconds(std::max<REFERENCE_TIME>((next - now) / 10000, 1)));
        // m_quit was tested under the lock that this wait gives up, so the destructor's
        // notification cannot fall in between.
        if (m_advises.empty())
            m_changed.wait(lock);
        else
            m_changed.wait_for(lock, wait);
    }
}

bool ClockMovedByOthers() {
    return plat::Clock::IsPaced() || (plat::Clock::IsRealTimeHeld() && !plat::Clock::DoWaitsMoveHeldClock());
}

bool WaitForClock(IReferenceClock* clock, REFERENCE_TIME due, std::unique_lock<std::mutex>& lock,
                  std::condition_variable& cv, const std::function<bool()>& cancelled) {
    for (;;) {
        if (cancelled())
            return false;
        REFERENCE_TIME now = 0;
        // A missing or failing clock counts as the time having come, so the caller is not held
        // forever.
        if (!clock || FAILED(clock->GetTime(&now)) || now >= due)
            return true;
        const bool byOthers = ClockMovedByOthers();
        if (plat::Clock::IsVirtual() && !byOthers) {
            lock.unlock();
            {
                std::lock_guard g(g_advanceLock);
                REFERENCE_TIME again = 0;
                // Read again under the lock: another sleeper may have moved the clock past `due`
                // meanwhile.
                clock->GetTime(&again);
                // Rounded up to whole milliseconds: 25000 units become 3. Rounded down, a rest of
                // 4000 would advance by 0 and the loop would never finish.
                if (again < due)
                    plat::Clock::Advance(uint64_t((due - again + 9999) / 10000));
            }
            lock.lock();
            continue;
        }
        // A clock moved by others moves in their steps: look again every millisecond.
        const auto ms = byOthers ? 1 : std::clamp<REFERENCE_TIME>((due - now) / 10000, 1, 10);
        cv.wait_for(lock, std::chrono::milliseconds(ms));
    }
}

}  // namespace dshow_impl
