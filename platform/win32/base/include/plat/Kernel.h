// Kernel objects and the handle table behind HANDLE values, and the wait machinery shared by every
// waitable object (events, mutexes, semaphores, threads, and anything later layers add).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include "../windef.h"

namespace plat {

class KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
    virtual ~KernelObject() = default;
    virtual const char* TypeName() const = 0;
};

// An object a thread can wait on. Signal state is read and changed under KernelLock(); whoever
// changes it calls KernelSignal() afterwards so that waiting threads look again.
class Waitable : public KernelObject {
public:
    // Under the kernel lock: would a wait by this thread be satisfied now?
    virtual bool IsSignalledFor(uint32_t threadId) const = 0;
    // Under the kernel lock: consume the signal (auto-reset, mutex ownership, semaphore count).
    // Answers true when the object was a mutex abandoned by its owner.
    virtual bool Acquire(uint32_t threadId) { return false; }

    // Objects whose state lives outside this process cannot wake the kernel condition; waits poll
    // them with TryAcquirePolled instead (never under the kernel lock).
    virtual bool IsPolled() const { return false; }
    enum class PollResult { Busy, Taken, TakenAbandoned };
    virtual PollResult TryAcquirePolled(uint32_t threadId) { return PollResult::Busy; }
    // Gives back what TryAcquirePolled took (a wait for all that could not complete).
    virtual void ReleasePolled(uint32_t threadId) {}
    // Under the kernel lock: can a step of the clock alone signal the object (a timer due)?
    // Waits on objects that cannot, without a time-out, sleep through the clock's steps.
    virtual bool WatchesClock() const { return false; }
};

std::mutex& KernelLock();
void KernelSignal();

// The handle table. Handles are small multiples of four; a handle keeps its object alive.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes the table entry; the object dies with its last reference.
bool RemoveHandle(HANDLE handle);

// Windows thread id of the calling thread (the Linux thread id).
uint32_t CurrentThreadId();

// Schedules the calling thread, one the platform did not start (a simulated device's own), as a
// time-critical thread is: in the lowest real-time class where the process may have it, else as an
// ordinary thread with a short time slice.
void RunCallingThreadAhead();

// Waits for one (waitAll false) or all of the objects, with a time-out in milliseconds of the
// platform clock (INFINITE for none). Answers WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT.
uint32_t WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                        uint32_t timeoutMs);

}  // namespace plat
