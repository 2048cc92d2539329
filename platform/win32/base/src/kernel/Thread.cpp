// Threads, thread-local storage and priorities.
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include <algorithm>
#include <thread>
#include <vector>

#include "ThreadObject.h"
#include "plat/Clock.h"

namespace plat {
namespace {

struct ThreadExit {
    DWORD code;
};

void Finish(const std::shared_ptr<ThreadObject>& object, DWORD code) {
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        if (!object->finished) {
            object->exitCode = code;
            object->finished = true;
        }
    }
    KernelSignal();
}

// Marks the thread's object finished when the thread ends, however it ends.
struct CurrentThreadHolder {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThreadHolder() {
        AbandonMutexesOfThisThread();
        if (object)
            Finish(object, 0);
    }
};

thread_local CurrentThreadHolder t_current;

}  // namespace

std::shared_ptr<ThreadObject> CurrentThreadObject() {
    if (!t_current.object) {
        auto object = std::make_shared<ThreadObject>();
        object->tid = CurrentThreadId();
        object->started = true;
        t_current.object = object;
    }
    return t_current.object;
}

}  // namespace plat

using namespace plat;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param,
                           DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    try {
        std::thread([object, start, param] {
            t_current.object = object;
            {
                std::unique_lock<std::mutex> lock(KernelLock());
                object->tid = CurrentThreadId();
                object->startCondition.notify_all();
                // A thread created suspended waits here for ResumeThread.
                object->startCondition.wait(lock, [&] { return object->suspendCount <= 0; });
                object->started = true;
            }
            DWORD code = 0;
            try {
                code = start(param);
            } catch (const ThreadExit& e) {
                code = e.code;
            }
            Finish(object, code);
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(KernelLock());
        object->startCondition.wait(lock, [&] { return object->tid != 0; });
    }
    if (threadId)
        *threadId = object->tid;
    return AddHandle(object);
}

void WINAPI ExitThread(DWORD code) { throw ThreadExit{code}; }

// A thread cannot be stopped safely from outside here: its handle is signalled with the exit code
// at once, so waiters go on, and the thread itself runs to its own end unseen.
BOOL WINAPI TerminateThread(HANDLE thread, DWORD code) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Finish(object, code);
    return TRUE;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD code) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    *code = object->finished ? object->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    int previous = object->suspendCount;
    if (previous > 0 && --object->suspendCount == 0)
        object->startCondition.notify_all();
    return static_cast<DWORD>(previous);
}

// Only a thread that has not started yet can be held; a running thread is never stopped midway.
DWORD WINAPI SuspendThread(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    if (object->started) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return static_cast<DWORD>(-1);
    }
    return static_cast<DWORD>(object->suspendCount++);
}

namespace {

// An ordinary thread's time slice, as the fair scheduler takes it from every process without a
// privilege: a short one puts the thread ahead of busy threads as soon as it wakes, where with the
// default it may wait for each of them to use up its own. 0 asks for the default again.
bool SetTimeSlice(pid_t tid, uint64_t nanoseconds) {
    struct Attributes {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime;
        uint64_t deadline;
        uint64_t period;
    } attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    // The call sets the nice value too: the thread keeps its own.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno != 0)
        return false;
    attributes.nice = nice;
    attributes.runtime = nanoseconds;
    return syscall(SYS_sched_setattr, tid, &attributes, 0) == 0;
}

// The shortest slice the scheduler takes is a tenth of a millisecond; a millisecond keeps the
// thread's own work of a frame in few pieces.
constexpr uint64_t kCriticalSliceNs = 1000000;

// Schedules a thread as time-critical or as an ordinary one, changing only what differs from how
// it is scheduled now (*realTime, *shortSlice, which it updates).
void Schedule(pid_t tid, bool critical, bool* realTime, bool* shortSlice) {
    if (critical != *realTime) {
        sched_param param{};
        param.sched_priority = critical ? 1 : 0;
        if (sched_setscheduler(tid, critical ? SCHED_FIFO : SCHED_OTHER, &param) == 0)
            *realTime = critical;
    }
    const bool shortOne = critical && !*realTime;
    if (shortOne != *shortSlice && SetTimeSlice(tid, shortOne ? kCriticalSliceNs : 0))
        *shortSlice = shortOne;
}

}  // namespace

// Priorities are kept for the asking. Only a time-critical thread changes how it is scheduled: it
// runs in the lowest real-time class, ahead of every ordinary thread, where the system lets this
// process have one (a privilege or an rtprio limit) and the clock is real; elsewhere it stays an
// ordinary thread that asks for a short time slice, so that it runs as soon as it wakes. The
// other priorities, and a thread brought back from time-critical, run as ordinary threads.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    object->priority = priority;
    // On a clock in virtual time no moment passes while a thread waits for its turn, and a
    // thread's polls move the clock on instead of waiting: none is put ahead of the others there.
    const bool critical = priority == THREAD_PRIORITY_TIME_CRITICAL && !Clock::IsVirtual();
    if (object->tid)
        Schedule(static_cast<pid_t>(object->tid), critical, &object->realTime, &object->shortSlice);
    return TRUE;
}

void plat::RunCallingThreadAhead() {
    bool realTime = false, shortSlice = false;
    Schedule(static_cast<pid_t>(CurrentThreadId()), true, &realTime, &shortSlice);
}

int WINAPI GetThreadPriority(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    return object->priority;
}

static DWORD g_priorityClass = NORMAL_PRIORITY_CLASS;
BOOL WINAPI SetPriorityClass(HANDLE, DWORD priorityClass) {
    g_priorityClass = priorityClass;
    return TRUE;
}
DWORD WINAPI GetPriorityClass(HANDLE) { return g_priorityClass; }

BOOL WINAPI SwitchToThread(void) {
    std::this_thread::yield();
    return TRUE;
}

DWORD WINAPI GetThreadIdOfHandle(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object)
        return 0;
    std::lock_guard<std::mutex> guard(KernelLock());
    return object->tid;
}

// ---- thread-local storage ---------------------------------------------------------------------------

namespace {
constexpr DWORD kTlsSlots = 1088;
std::mutex g_tlsLock;
std::vector<bool> g_tlsUsed(kTlsSlots, false);
thread_local std::vector<void*> t_tlsValues;
}  // namespace

DWORD WINAPI TlsAlloc(void) {
    std::lock_guard<std::mutex> guard(g_tlsLock);
    auto it = std::find(g_tlsUsed.begin(), g_tlsUsed.end(), false);
    if (it == g_tlsUsed.end()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return TLS_OUT_OF_INDEXES;
    }
    *it = true;
    return static_cast<DWORD>(it - g_tlsUsed.begin());
}

BOOL WINAPI TlsFree(DWORD index) {
    std::lock_guard<std::mutex> guard(g_tlsLock);
    if (index >= kTlsSlots || !g_tlsUsed[index]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_tlsUsed[index] = false;
    return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
    if (index >= kTlsSlots) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);  // callers tell a stored NULL from failure this way
    return index < t_tlsValues.size() ? t_tlsValues[index] : nullptr;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
    if (index >= kTlsSlots) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (t_tlsValues.size() <= index)
        t_tlsValues.resize(index + 1, nullptr);
    t_tlsValues[index] = value;
    return TRUE;
}
