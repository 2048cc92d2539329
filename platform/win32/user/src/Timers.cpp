// Timers on the platform clock: a due timer yields one WM_TIMER however late it is (the platform
// coalesces them), and its next period starts when the message is taken.
#include "UserInternal.h"
#include "w32kernel.h"

namespace plat::user {
namespace {

// Keeps the timers of a queue in a list and turns a due one into a WM_TIMER message or, for system
// timers, into a direct call. A timer lives in the queue of its window's thread, or in the calling
// thread's queue when it has no window. Whatever changes the list or a due time then calls
// RefreshTimerDue, since TakeTimer and the queue's waits trust the atomic nextTimer instead of
// walking the list. The exported functions take the lock; TakeTimer and KillWindowTimers rely on
// their caller holding it.
UINT_PTR g_nextThreadTimer = 0x7FFF;
// System id 1 is stored as 0xFFFF0001. Lookups also compare the kind of timer, so an application
// timer with that same id stays separate.
constexpr UINT_PTR kSystemTimerBase = 0xFFFF0000u;

// Without a window this is the calling thread's queue, so a thread timer can be removed only by
// the thread that set it.
std::shared_ptr<Queue> QueueForTimer(HWND hwnd) {
    if (!hwnd)
        return QueueOf(plat::CurrentThreadId());
    Wnd* w = Find(hwnd);
    return w ? w->queue : nullptr;
}

bool MatchTimer(const Timer& t, HWND filter) {
    if (!filter)
        return true;
    // The filter -1 asks for thread timers, those set without a window.
    if (filter == reinterpret_cast<HWND>(-1))
        return t.hwnd == nullptr;
    if (t.hwnd == filter)
        return true;
    Wnd* f = Find(filter);
    Wnd* w = Find(t.hwnd);
    return f && w && IsDescendant(f, w);
}

UINT_PTR AddTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc,
                  std::function<void()> internal) {
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::shared_ptr<Queue> q;
    if (hwnd) {
        q = Find(hwnd)->queue;
    } else {
        q = QueueOf(plat::CurrentThreadId());
    }
    if (!q)
        return 0;
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    uint64_t due = plat::Clock::PeekMs() + elapse;
    bool isInternal = static_cast<bool>(internal);
    // Setting a timer again restarts it in place. Id 0 without a window matches nothing, so such a
    // call makes a new timer.
    for (auto& t : q->timers) {
        if (t.hwnd == hwnd && t.id == id && (!hwnd ? id != 0 : true) &&
            static_cast<bool>(t.internal) == isInternal) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            t.internal = std::move(internal);
            RefreshTimerDue(*q);
            plat::KernelSignal();
            // A window timer with id 0 answers 1, because 0 means failure.
            return hwnd ? (id ? id : 1) : id;
        }
    }
    Timer t;
    t.hwnd = hwnd;
    if (!hwnd && !isInternal) {
        // Thread timers get an id of their own.
        bool taken;
        // Ids run from 0x7FFF to 0xFFFE and wrap, so one may still be in use. Checking this queue
        // is enough, as thread timers are looked up per queue.
        do {
            id = g_nextThreadTimer++;
            if (g_nextThreadTimer > 0xFFFE)
                g_nextThreadTimer = 0x7FFF;
            taken = false;
            for (auto& o : q->timers)
                taken |= !o.hwnd && o.id == id;
        } while (taken);
    }
    t.id = id;
    t.interval = elapse;
    t.due = due;
    t.proc = proc;
    t.internal = std::move(internal);
    q->timers.push_back(std::move(t));
    RefreshTimerDue(*q);
    plat::KernelSignal();
    return hwnd ? (id ? id : 1) : id;
}

bool RemoveTimer(HWND hwnd, UINT_PTR id, bool internal) {
    auto q = QueueForTimer(hwnd);
    if (!q)
        return false;
    for (auto it = q->timers.begin(); it != q->timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id && static_cast<bool>(it->internal) == internal) {
            q->timers.erase(it);
            RefreshTimerDue(*q);
            return true;
        }
    }
    return false;
}

}  // namespace

void RefreshTimerDue(Queue& q) {
    // UINT64_MAX stays when the list is empty and means that no timer is set.
    uint64_t next = UINT64_MAX;
    for (auto& t : q.timers)
        next = std::min(next, t.due);
    q.nextTimer.store(next);
}

bool TakeTimer(Queue& q, HWND filter, UINT lo, UINT hi, bool remove, MSG* out) {
    // Most queues have no timer: no need to read the clock for them.
    const uint64_t next = q.nextTimer.load();
    if (next == UINT64_MAX)
        return false;
    uint64_t now = plat::Clock::PeekMs();
    if (next > now)
        return false;
    // The system's own timers (the caret's blink) run first, whatever the filter.
    for (auto& t : q.timers) {
        if (t.internal && t.due <= now) {
            // Rearm and copy the function before unlocking: the call may add or remove timers,
            // which can invalidate t.
            t.due = now + t.interval;
            auto fn = t.internal;
            RefreshTimerDue(q);
            // This gives up one level of the recursive lock, so the caller must hold it exactly
            // once for other threads to get in.
            Lock().unlock();
            fn();
            Lock().lock();
            *out = MSG{};
            out->message = WM_NULL;
            return true;
        }
    }
    // 0 and 0 take everything. A reversed range excludes the gap: with lo 0x200 and hi 0x10F,
    // WM_TIMER (0x113) is left out.
    bool inRange = (lo == 0 && hi == 0) || (lo <= hi ? (WM_TIMER >= lo && WM_TIMER <= hi)
                                                     : (WM_TIMER >= lo || WM_TIMER <= hi));
    if (!inRange)
        return false;
    Timer* best = nullptr;
    for (auto& t : q.timers)
        if (!t.internal && t.due <= now && MatchTimer(t, filter) && (!best || t.due < best->due))
            best = &t;
    if (!best)
        return false;
    *out = MSG{best->hwnd,
               WM_TIMER,
               best->id,
               reinterpret_cast<LPARAM>(best->proc),
               static_cast<DWORD>(now),
               Input().cursor};
    // A timer of 100 ms due at 1000 and taken at 1350 is next due at 1450. Without remove it stays
    // due and is found again.
    if (remove) {
        best->due = now + best->interval;
        RefreshTimerDue(q);
    }
    return true;
}

void KillWindowTimers(HWND hwnd) {
    // Must run while Find still knows the window; both kinds of timer go.
    Wnd* w = Find(hwnd);
    if (!w || !w->queue)
        return;
    auto& ts = w->queue->timers;
    ts.erase(std::remove_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
             ts.end());
    RefreshTimerDue(*w->queue);
}

UINT_PTR SetSystemTimer(HWND hwnd, UINT_PTR id, UINT elapse, std::function<void()> fn) {
    Guard lock(Lock());
    // Makes the thread's queue if needed, since AddTimer fails without one for a timer that has no
    // window.
    CurrentQueue();
    return AddTimer(hwnd, kSystemTimerBase + id, elapse, nullptr, std::move(fn));
}

void KillSystemTimer(HWND hwnd, UINT_PTR id) {
    Guard lock(Lock());
    RemoveTimer(hwnd, kSystemTimerBase + id, true);
}

}  // namespace plat::user

using namespace plat::user;

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (!hwnd)
        CurrentQueue();
    Guard lock(Lock());
    return AddTimer(hwnd, id, elapse, proc, nullptr);
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    Guard lock(Lock());
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!RemoveTimer(hwnd, id, false)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
