// The handle table, last-error value and the wait machinery.
#include "plat/Kernel.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "ThreadObject.h"
#include "plat/Clock.h"
#include "w32kernel.h"

namespace plat {
namespace {

// Handles are this base plus four times the slot index, so slot 3 is 0x100C. Null lies below the
// base and is never a table handle.
constexpr uintptr_t kFirstHandle = 0x1000;

// An empty slot is a closed handle whose index waits in free. The last one freed is reused first,
// so a closed handle's value can soon name another object.
struct HandleTable {
    std::mutex lock;
    std::vector<std::shared_ptr<KernelObject>> slots;
    std::vector<size_t> free;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // never destroyed: handles outlive static teardown
    return *table;
}

std::condition_variable& KernelCondition() {
    static auto* cv = new std::condition_variable;
    return *cv;
}

// Threads in a wait that a step of the clock can end (a time-out, an object watching the clock);
// under the kernel lock. The held clock steps at every poll: waits that only objects can end
// are not woken for each step.
int g_clockWaiters = 0;

void OnClockSkip() {
    {
        // The clock calls this from whichever thread moves it, and the lock is not recursive: code
        // holding the kernel lock must release it before Clock::Advance, Clock::SleepMs or
        // Clock::HoldRealTime.
        std::lock_guard<std::mutex> guard(KernelLock());
        if (g_clockWaiters == 0)
            return;
    }
    KernelCondition().notify_all();
}

// Runs during static initialisation, so the hook is normally in place before main. Only the first
// character of the variable is looked at.
struct ClockSetup {
    ClockSetup() {
        Clock::SetSkipHook(&OnClockSkip);
        if (const char* v = std::getenv("KAVLO_VIRTUAL_CLOCK"); v && *v == '1')
            Clock::SetVirtual(true);
    }
} g_clockSetup;

thread_local DWORD t_lastError = 0;

}  // namespace

std::mutex& KernelLock() {
    static auto* m = new std::mutex;
    return *m;
}

// Call it without holding the kernel lock, which it takes itself. A waiter holds that lock from
// its check until it sleeps, so it either sees the new state or is already asleep when the
// notification comes.
void KernelSignal() {
    // Taking the lock orders the notification after any state change made under it.
    { std::lock_guard<std::mutex> guard(KernelLock()); }
    KernelCondition().notify_all();
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    size_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
        t.slots[index] = std::move(object);
    } else {
        index = t.slots.size();
        t.slots.push_back(std::move(object));
    }
    return reinterpret_cast<HANDLE>(kFirstHandle + index * 4);
}

// The pseudo handles -1 and -2 fail the multiple-of-four test, leaving remainders 3 and 2, so they
// can never be mistaken for a slot.
static bool IndexOf(HANDLE handle, size_t* index) {
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    if (v < kFirstHandle || (v - kFirstHandle) % 4 != 0)
        return false;
    *index = (v - kFirstHandle) / 4;
    return true;
}

// Returns a shared reference, so the object outlives a CloseHandle by another thread while the
// caller still uses it. Closed, malformed and out-of-range handles give null, as does the
// current-process pseudo handle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    if (handle == GetCurrentThread())
        return CurrentThreadObject();
    size_t index;
    if (!IndexOf(handle, &index))
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return index < t.slots.size() ? t.slots[index] : nullptr;
}

bool RemoveHandle(HANDLE handle) {
    size_t index;
    if (!IndexOf(handle, &index))
        return false;
    std::shared_ptr<KernelObject> dying;  // destroyed outside the table lock
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (index >= t.slots.size() || !t.slots[index])
            return false;
        // Moving the reference out delays the destructor until the lock is released; a destructor
        // that came back to the handle table would otherwise deadlock.
        dying = std::move(t.slots[index]);
        t.slots[index].reset();
        t.free.push_back(index);
    }
    return true;
}

uint32_t CurrentThreadId() {
    static thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

// Tests the objects, then the deadline, then sleeps for a short slice and starts over. Because the
// test comes first, a timeout of 0 still takes an object that is ready. Without waitAll the lowest
// ready index is returned; with it, a success carries no index.
uint32_t WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                        uint32_t timeoutMs) {
    const uint32_t tid = CurrentThreadId();
    const bool anyPolled = std::any_of(objects.begin(), objects.end(),
                                       [](const auto& o) { return o->IsPolled(); });
    // The deadline is on the plat clock, which may be held or virtual, and UINT64_MAX marks a wait
    // without end.
    const uint64_t deadline = timeoutMs == INFINITE ? UINT64_MAX : Clock::PeekMs() + timeoutMs;
    // While waits may not move the held clock, a timed wait also runs out by real time.
    const auto realStart = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(KernelLock());
    for (;;) {
        if (!waitAll) {
            for (size_t i = 0; i < objects.size(); ++i) {
                Waitable& w = *objects[i];
                if (w.IsPolled()) {
                    // A polled object is tried with the kernel lock open. A notification sent in
                    // that gap finds this thread not yet asleep, which is why the slice below
                    // shrinks to 1 ms when polled objects are present.
                    lock.unlock();
                    auto r = w.TryAcquirePolled(tid);
                    lock.lock();
                    if (r == Waitable::PollResult::Taken)
                        return WAIT_OBJECT_0 + i;
                    if (r == Waitable::PollResult::TakenAbandoned)
                        return WAIT_ABANDONED_0 + i;
                } else if (w.IsSignalledFor(tid)) {
                    return (w.Acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                }
            }
        } else {
            // Polled objects count as ready here because their state shows only by trying to take
            // them. That is put off until all the others are signalled.
            bool ready = std::all_of(objects.begin(), objects.end(), [&](const auto& o) {
                return o->IsPolled() || o->IsSignalledFor(tid);
            });
            if (ready) {
                // The polled objects are taken outside the kernel lock; give them back when one
                // of them is busy, so that nothing is held without the whole set.
                std::vector<size_t> taken;
                bool abandoned = false, complete = true;
                lock.unlock();
                for (size_t i = 0; i < objects.size() && complete; ++i) {
                    if (!objects[i]->IsPolled())
                        continue;
                    auto r = objects[i]->TryAcquirePolled(tid);
                    if (r == Waitable::PollResult::Busy)
                        complete = false;
                    else
                        taken.push_back(i), abandoned |= r == Waitable::PollResult::TakenAbandoned;
                }
                if (!complete)
                    for (size_t i : taken)
                        objects[i]->ReleasePolled(tid);
                lock.lock();
                if (complete) {
                    bool stillReady = std::all_of(objects.begin(), objects.end(), [&](const auto& o) {
                        return o->IsPolled() || o->IsSignalledFor(tid);
                    });
                    if (stillReady) {
                        for (const auto& o : objects)
                            if (!o->IsPolled())
                                abandoned |= o->Acquire(tid);
                        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
                    }
                }
            }
        }
        // PeekMs leaves the clock alone. NowMs would advance a virtual clock and so run
        // OnClockSkip, which takes the lock held here.
        uint64_t now = Clock::PeekMs();
        if (now >= deadline)
            return WAIT_TIMEOUT;
        // Polled objects and virtual-clock skips are looked at again every few milliseconds.
        uint64_t slice = anyPolled ? 1 : 50;
        // A 120 ms wait without polled objects sleeps at most 50, 50 and then 20 ms, checking the
        // objects in between.
        uint64_t wait = std::min<uint64_t>(deadline - now, slice);
        const bool clockStill = Clock::IsRealTimeHeld() && !Clock::DoWaitsMoveHeldClock();
        // The clock cannot reach the deadline in this state, so real time decides: with a timeout
        // of 30 ms and 10 already waited, the next slice is at most 20.
        if (clockStill && deadline != UINT64_MAX) {
            const auto waited = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::steady_clock::now() - realStart)
                                                          .count());
            if (waited >= timeoutMs)
                return WAIT_TIMEOUT;
            wait = std::min<uint64_t>(wait, timeoutMs - waited);
        }
        if (anyPolled && Clock::IsVirtual()) {
            // SleepMs moves the virtual clock and thereby calls OnClockSkip, so the lock must be
            // open.
            lock.unlock();
            if (clockStill)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                Clock::SleepMs(1);
            lock.lock();
        } else {
            // An endless wait counts as a clock waiter only if one of its objects watches the
            // clock. The counter changes under the lock, which wait_for holds again when it
            // returns.
            const bool watchesClock = deadline != UINT64_MAX ||
                                      std::any_of(objects.begin(), objects.end(),
                                                  [](const auto& o) { return o->WatchesClock(); });
            g_clockWaiters += watchesClock;
            const std::cv_status woke = KernelCondition().wait_for(lock, std::chrono::milliseconds(wait));
            g_clockWaiters -= watchesClock;
            // Only a slice that ran out moves the clock; a wait ended by a notification does not,
            // and neither does an endless one.
            if (woke == std::cv_status::timeout && deadline != UINT64_MAX && Clock::IsRealTimeHeld() && !clockStill) {
                // With real time held, a timed wait moves the clock by the time it waited.
                lock.unlock();
                Clock::Advance(wait);
                lock.lock();
            }
        }
    }
}

}  // namespace plat

using namespace plat;

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }

// The pseudo handles own no slot, so closing them succeeds and does nothing.
BOOL WINAPI CloseHandle(HANDLE h) {
    if (h == GetCurrentThread() || h == GetCurrentProcess())
        return TRUE;
    if (!RemoveHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// The new handle has its own slot but shares the object, so either can be closed first.
// Duplicating the current-thread pseudo handle yields a real handle to that thread. The process,
// access and inherit arguments are ignored.
BOOL WINAPI DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
    auto object = LookupHandle(source);
    if (!object || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = AddHandle(object);
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}

HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
DWORD WINAPI GetCurrentThreadId(void) { return CurrentThreadId(); }

// All handles are resolved before the wait begins, so one bad handle fails the call with nothing
// acquired. The references collected here keep the objects alive even if their handles are closed
// meanwhile.
static DWORD WaitList(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto w = LookupHandleAs<Waitable>(handles[i]);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(w));
    }
    return WaitForObjects(objects, waitAll != FALSE, timeout);
}

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD timeout) { return WaitList(1, &h, FALSE, timeout); }
// The alertable flag is ignored; this is the same wait as WaitForSingleObject.
DWORD WINAPI WaitForSingleObjectEx(HANDLE h, DWORD timeout, BOOL) { return WaitList(1, &h, FALSE, timeout); }
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout) {
    return WaitList(count, handles, waitAll, timeout);
}
