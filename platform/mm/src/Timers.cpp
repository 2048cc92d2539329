// Multimedia timers on the platform clock. One thread runs every timer of the process: it waits for
// the earliest one to fall due and calls it without holding the lock, so a callback may set or kill
// timers. A periodic timer keeps its own beat: when the clock jumps, the missed beats all fire.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "ClockWait.h"
#include "mmsystem.h"
#include "plat/Clock.h"

namespace {

struct Timer {
    UINT delay;
    LPTIMECALLBACK proc;
    DWORD_PTR user;
    UINT flags;
    uint64_t due;
};

struct Timers {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<UINT, Timer> live;
    UINT nextId = 1;
    uint64_t generation = 0;  // moves on whenever the set of timers changes
    UINT running = 0;  // the timer whose callback runs now
    std::thread::id threadId;
    bool started = false;

    void Run() {
        std::unique_lock guard(lock);
        threadId = std::this_thread::get_id();
        for (;;) {
            if (live.empty()) {
                wake.wait(guard);
                continue;
            }
            auto next = live.begin();
            for (auto it = live.begin(); it != live.end(); ++it)
                if (it->second.due < next->second.due)
                    next = it;
            const uint64_t due = next->second.due;
            if (plat::Clock::PeekMs() < due) {
                const uint64_t seen = generation;
                mm::WaitForClock(guard, wake, due, [&] { return generation != seen; });
                continue;  // the set may have changed
            }
            const UINT id = next->first;
            Timer t = next->second;
            if (t.flags & TIME_PERIODIC)
                next->second.due += std::max<UINT>(t.delay, 1);
            else
                live.erase(next);
            running = id;
            guard.unlock();
            Fire(id, t);
            guard.lock();
            running = 0;
            idle.notify_all();
        }
    }

    static void Fire(UINT id, const Timer& t) {
        if (t.flags & TIME_CALLBACK_EVENT_SET)
            SetEvent(reinterpret_cast<HANDLE>(t.proc));
        else if (t.flags & TIME_CALLBACK_EVENT_PULSE)
            PulseEvent(reinterpret_cast<HANDLE>(t.proc));
        else if (t.proc)
            t.proc(id, 0, t.user, 0, 0);
    }
};

Timers& T() {
    static auto* t = new Timers;
    return *t;
}

}  // namespace

MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent) {
    if (uDelay == 0 || uDelay > 1000000 || !lpTimeProc)
        return 0;
    Timers& t = T();
    std::lock_guard guard(t.lock);
    if (!t.started) {
        t.started = true;
        std::thread([&t] { t.Run(); }).detach();
    }
    UINT id = t.nextId++;
    if (t.nextId == 0)
        t.nextId = 1;
    t.live[id] = {uDelay, lpTimeProc, dwUser, fuEvent, plat::Clock::PeekMs() + uDelay};
    ++t.generation;
    t.wake.notify_all();
    return id;
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID) {
    Timers& t = T();
    std::unique_lock guard(t.lock);
    auto it = t.live.find(uTimerID);
    const bool wasRunning = t.running == uTimerID;
    if (it == t.live.end() && !wasRunning)
        return MMSYSERR_INVALPARAM;
    if (it != t.live.end())
        t.live.erase(it);
    ++t.generation;
    t.wake.notify_all();
    // A synchronous kill returns once a callback in progress has ended (unless it kills itself).
    if (wasRunning && std::this_thread::get_id() != t.threadId)
        t.idle.wait(guard, [&] { return t.running != uTimerID; });
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
    if (!ptc || cbtc < sizeof(TIMECAPS))
        return TIMERR_STRUCT;
    ptc->wPeriodMin = 1;
    ptc->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeGetSystemTime(LPMMTIME pmmt, UINT cbmmt) {
    if (!pmmt || cbmmt < sizeof(MMTIME))
        return TIMERR_STRUCT;
    pmmt->wType = TIME_MS;
    pmmt->u.ms = timeGetTime();
    return TIMERR_NOERROR;
}
