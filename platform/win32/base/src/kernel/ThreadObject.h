// The kernel object of a thread, shared by the thread functions and the waits.
#pragma once
#include <condition_variable>
#include <memory>

#include "plat/Kernel.h"
#include "w32kernel.h"

namespace plat {

class ThreadObject : public Waitable {
public:
    const char* TypeName() const override { return "thread"; }
    bool IsSignalledFor(uint32_t) const override { return finished; }

    // All fields below are read and written under the kernel lock.
    uint32_t tid = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool finished = false;
    bool started = false;
    int suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    bool realTime = false;  // scheduled in the real-time class (a time-critical thread, where allowed)
    bool shortSlice = false;  // an ordinary thread that asked for a short slice (time-critical without the right)
    std::condition_variable startCondition;  // a suspended thread waits on it
};

// The calling thread's object; threads the platform did not start get one on first use.
std::shared_ptr<ThreadObject> CurrentThreadObject();

// Releases, as abandoned, the in-process mutexes the ending thread still owns.
void AbandonMutexesOfThisThread();

}  // namespace plat
