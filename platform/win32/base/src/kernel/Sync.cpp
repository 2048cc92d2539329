// Events, mutexes, semaphores, critical sections and interlocked operations.
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ThreadObject.h"
#include "plat/Root.h"
#include "plat/Shared.h"

namespace plat {
namespace {

// Backs the Win32 synchronization calls with waitable objects reached through handles. Such an
// object tells through IsSignalledFor() whether a thread may pass, and Acquire() then takes it and
// returns whether it had been abandoned. Events, semaphores and unnamed mutexes change state under
// KernelLock(); a change that can let a waiter through is followed by KernelSignal() once the lock
// is dropped. Named mutexes keep their state in shared memory and are polled instead. Critical
// sections and interlocked operations stand apart, built directly on a recursive mutex and on
// atomics, without handles.
class EventObject : public Waitable {
public:
    EventObject(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}
    const char* TypeName() const override { return "event"; }
    bool IsSignalledFor(uint32_t) const override { return signalled_; }
    bool Acquire(uint32_t) override {
        // An auto-reset event is used up by the thread that takes it; a manual one stays signalled
        // until Set(false).
        if (!manual_)
            signalled_ = false;
        return false;
    }
    void Set(bool on) { signalled_ = on; }

private:
    bool manual_;
    bool signalled_;
};

class SemaphoreObject : public Waitable {
public:
    SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
    const char* TypeName() const override { return "semaphore"; }
    bool IsSignalledFor(uint32_t) const override { return count_ > 0; }
    bool Acquire(uint32_t) override {
        // Counts down without a check, so IsSignalledFor() must have been true under the same hold
        // of the lock, or the count would go below zero.
        --count_;
        return false;
    }
    bool Release(LONG n, LONG* previous) {
        // Comparing with maximum_ - n avoids the overflow that count_ + n could cause. With a
        // count of 3 and a maximum of 5, releasing 3 is refused (3 > 2) and releasing 2 is
        // accepted (3 > 3 is false), giving 5. A refusal changes neither the count nor *previous.
        if (n <= 0 || count_ > maximum_ - n)
            return false;
        if (previous)
            *previous = count_;
        count_ += n;
        return true;
    }

private:
    LONG count_;
    LONG maximum_;
};

// A mutex of this process: recursive for its owner, abandoned when the owner ends holding it.
class MutexObject : public Waitable {
public:
    const char* TypeName() const override { return "mutex"; }
    // The owner passes too, which is what makes the mutex recursive.
    bool IsSignalledFor(uint32_t tid) const override { return owner_ == 0 || owner_ == tid; }
    bool Acquire(uint32_t tid) override;
    bool Release(uint32_t tid) {
        if (owner_ != tid)
            return false;
        // Only the release that matches the first acquire frees the mutex: after two acquires the
        // count goes 2, 1 with the owner kept, then 0 with the owner cleared.
        if (--count_ == 0)
            owner_ = 0;
        return true;
    }
    // Drops all levels of recursion at once and leaves a mark for the next Acquire() to report.
    // The caller holds KernelLock().
    void Abandon() {
        owner_ = 0;
        count_ = 0;
        abandoned_ = true;
    }
    uint32_t Owner() const { return owner_; }

private:
    uint32_t owner_ = 0;
    int count_ = 0;
    bool abandoned_ = false;
};

// A plain pointer, so that it is still there when the thread's holder object is destroyed.
thread_local std::vector<std::weak_ptr<MutexObject>>* t_ownedMutexes = nullptr;

bool MutexObject::Acquire(uint32_t tid) {
    // Only the outermost acquire records the owner and the list entry; a recursive one just raises
    // the count.
    if (count_++ == 0) {
        // The thread's holder object abandons what the thread still holds when the thread ends.
        CurrentThreadObject();
        owner_ = tid;
        if (!t_ownedMutexes)
            t_ownedMutexes = new std::vector<std::weak_ptr<MutexObject>>;
        std::erase_if(*t_ownedMutexes, [tid](const std::weak_ptr<MutexObject>& w) {
            auto m = w.lock();
            return !m || m->Owner() != tid;
        });
        // The list holds weak pointers, so it does not keep a mutex alive after its last handle
        // and user are gone.
        t_ownedMutexes->push_back(std::static_pointer_cast<MutexObject>(shared_from_this()));
    }
    // Abandonment is reported once, to the first acquire after it, and then forgotten.
    bool was = abandoned_;
    abandoned_ = false;
    return was;
}

// A named mutex lives in the root's shared memory, so that every process of the root sees it.
class NamedMutexObject : public Waitable {
public:
    explicit NamedMutexObject(std::shared_ptr<SharedSegment> segment) : segment_(std::move(segment)) {
        segment_->KeepMappedForever();
    }
    const char* TypeName() const override { return "mutex"; }
    // Readiness is not told from here, because another process can change the shared state without
    // a KernelSignal() in this one. IsPolled() marks the object as one to be taken through
    // TryAcquirePolled().
    bool IsSignalledFor(uint32_t) const override { return false; }
    bool IsPolled() const override { return true; }
    PollResult TryAcquirePolled(uint32_t) override {
        switch (SharedMutex::TryLock(Storage())) {
            case SharedMutex::Result::Taken: return PollResult::Taken;
            case SharedMutex::Result::TakenAbandoned: return PollResult::TakenAbandoned;
            // Whatever is not one of the two kinds of success counts as busy.
            default: return PollResult::Busy;
        }
    }
    void ReleasePolled(uint32_t) override { SharedMutex::Unlock(Storage()); }
    bool Release() { return SharedMutex::Unlock(Storage()); }
    SharedMutexStorage* Storage() const { return static_cast<SharedMutexStorage*>(segment_->Data()); }

private:
    std::shared_ptr<SharedSegment> segment_;
};

// Events and semaphores with names are shared within the process (nothing here needs them across
// processes); the name space is the root's, like the named mutexes'.
std::map<std::string, std::weak_ptr<KernelObject>>& LocalNames() {
    // Allocated once and never destroyed, so the map stays usable while static objects are torn
    // down at exit. Callers hold KernelLock() around each use. The entries are weak: a name does
    // not keep its object alive.
    static auto* names = new std::map<std::string, std::weak_ptr<KernelObject>>;
    return *names;
}

template <class T, class Make>
HANDLE CreateNamedLocal(LPCSTR name, Make make) {
    // An object without a name never enters the map, so each such call makes a new one.
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return AddHandle(make());
    }
    std::string key = RootTag() + "\\" + name;
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        // A new name gets an empty slot here and a name whose object has died still has an expired
        // one; lock() gives null for both, so both lead to a fresh object below.
        auto& slot = LocalNames()[key];
        object = slot.lock();
        // All types share one name space: asking for an event under the name of a living semaphore
        // fails instead of returning the wrong kind.
        if (object && !std::dynamic_pointer_cast<T>(object)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (!object) {
            // Made while the lock is still held, so two threads asking for the same new name
            // cannot each create an object.
            object = make();
            slot = object;
            SetLastError(ERROR_SUCCESS);
        } else {
            SetLastError(ERROR_ALREADY_EXISTS);
        }
    }
    // Kept across AddHandle(), so that the caller reliably sees whether the object already
    // existed.
    DWORD error = GetLastError();
    HANDLE h = AddHandle(object);
    SetLastError(error);
    return h;
}

template <class T>
HANDLE OpenNamedLocal(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        // Looks up with find() rather than [], so a failed open leaves no empty slot behind.
        auto it = LocalNames().find(RootTag() + "\\" + name);
        if (it != LocalNames().end())
            object = it->second.lock();
    }
    if (!object || !std::dynamic_pointer_cast<T>(object)) {
        // A living object of another type gives ERROR_INVALID_HANDLE; a name never used, or one
        // whose object has died, gives ERROR_FILE_NOT_FOUND.
        SetLastError(object ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return AddHandle(object);
}

}  // namespace

// Runs on the ending thread itself, from the destructor of its holder object, since the list is
// thread-local.
void AbandonMutexesOfThisThread() {
    if (!t_ownedMutexes)
        return;
    uint32_t tid = CurrentThreadId();
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        // The list may name mutexes that were released, destroyed or taken by another thread
        // since, so the owner is checked again before abandoning.
        for (auto& weak : *t_ownedMutexes)
            if (auto m = weak.lock(); m && m->Owner() == tid)
                m->Abandon();
    }
    delete t_ownedMutexes;
    t_ownedMutexes = nullptr;
    // Wakes the waiters after the lock is dropped, so they can find the abandoned mutexes free.
    KernelSignal();
}

}  // namespace plat

using namespace plat;

// ---- events -----------------------------------------------------------------------------------------

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCSTR name) {
    // The factory runs only when a new object is needed: for an existing name, manual and initial
    // are ignored.
    return CreateNamedLocal<EventObject>(name, [&] {
        return std::make_shared<EventObject>(manual != FALSE, initial != FALSE);
    });
}

HANDLE WINAPI OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamedLocal<EventObject>(name); }

static BOOL ChangeEvent(HANDLE h, bool on) {
    auto event = LookupHandleAs<EventObject>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        event->Set(on);
    }
    // Only setting an event can let a waiter through; a reset has nobody to wake.
    if (on)
        KernelSignal();
    return TRUE;
}

BOOL WINAPI SetEvent(HANDLE h) { return ChangeEvent(h, true); }
BOOL WINAPI ResetEvent(HANDLE h) { return ChangeEvent(h, false); }

// Lets the threads waiting now through, then resets.
BOOL WINAPI PulseEvent(HANDLE h) {
    if (!ChangeEvent(h, true))
        return FALSE;
    std::this_thread::yield();
    return ChangeEvent(h, false);
}

// ---- mutexes ----------------------------------------------------------------------------------------

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    if (!name || !*name) {
        auto mutex = std::make_shared<MutexObject>();
        if (initialOwner) {
            std::lock_guard<std::mutex> guard(KernelLock());
            // Goes through Acquire() so that the mutex is also listed for abandonment if this
            // thread ends holding it.
            mutex->Acquire(CurrentThreadId());
        }
        SetLastError(ERROR_SUCCESS);
        return AddHandle(mutex);
    }
    bool existed = false;
    uint32_t error = 0;
    auto segment = SharedSegment::Open("mutex", name, sizeof(SharedMutexStorage),
                                       SharedSegment::Mode::OpenOrCreate, &existed, &error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    auto mutex = std::make_shared<NamedMutexObject>(segment);
    // Only the creator initializes the storage, and it takes the initial ownership before
    // MarkReady(). For a mutex that already exists, initialOwner is ignored.
    if (segment->Created()) {
        SharedMutex::Init(mutex->Storage());
        if (initialOwner)
            SharedMutex::Lock(mutex->Storage());
        segment->MarkReady();
    }
    HANDLE h = AddHandle(mutex);
    // Set after AddHandle() so that this is the error value the caller reads.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint32_t error = 0;
    auto segment = SharedSegment::Open("mutex", name, 0, SharedSegment::Mode::OpenExisting, nullptr, &error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    // Each open makes its own object around the same shared storage, and leaves that storage as
    // the creator set it up.
    return AddHandle(std::make_shared<NamedMutexObject>(segment));
}

BOOL WINAPI ReleaseMutex(HANDLE h) {
    auto object = LookupHandle(h);
    if (auto named = std::dynamic_pointer_cast<NamedMutexObject>(object)) {
        if (!named->Release()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // No KernelSignal() here, because a named mutex is polled.
        return TRUE;
    }
    // Casting a null pointer gives null, so an unknown handle and a handle of another type both
    // end in ERROR_INVALID_HANDLE.
    auto mutex = std::dynamic_pointer_cast<MutexObject>(object);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool released;
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        released = mutex->Release(CurrentThreadId());
    }
    if (!released) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Signals even when the owner still holds outer levels; a waiter then finds the mutex still
    // owned.
    KernelSignal();
    return TRUE;
}

// ---- semaphores -------------------------------------------------------------------------------------

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCSTR name) {
    // Establishes 0 <= count <= maximum with a maximum of at least 1, which the arithmetic in
    // SemaphoreObject::Release() relies on.
    if (maximum <= 0 || initial < 0 || initial > maximum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamedLocal<SemaphoreObject>(name, [&] {
        return std::make_shared<SemaphoreObject>(initial, maximum);
    });
}

BOOL WINAPI ReleaseSemaphore(HANDLE h, LONG count, LPLONG previous) {
    auto semaphore = LookupHandleAs<SemaphoreObject>(h);
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool ok;
    {
        std::lock_guard<std::mutex> guard(KernelLock());
        ok = semaphore->Release(count, previous);
    }
    if (!ok) {
        // Release() gives the same false for both refusals, so the count tells them apart: zero or
        // less is a bad argument, anything else would have passed the maximum.
        SetLastError(count <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    KernelSignal();
    return TRUE;
}

// ---- critical sections ------------------------------------------------------------------------------

static std::recursive_mutex* Impl(LPCRITICAL_SECTION cs) {
    return static_cast<std::recursive_mutex*>(cs->Impl);
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    cs->Impl = new std::recursive_mutex;
    // Entering and leaving do not touch LockCount, so it keeps this value; the recursive mutex
    // does the real locking.
    cs->LockCount = -1;
    cs->RecursionCount = 0;
    cs->OwningThread = nullptr;
    cs->LockSemaphore = nullptr;
    cs->SpinCount = 0;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
    InitializeCriticalSection(cs);
    // Must follow InitializeCriticalSection(), which zeroes the field. The value is only recorded;
    // entering does not spin by it.
    cs->SpinCount = spin;
    return TRUE;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    // No thread may hold the section now: destroying a locked std::recursive_mutex is undefined
    // behaviour.
    delete Impl(cs);
    cs->Impl = nullptr;
}

static void NoteEntered(LPCRITICAL_SECTION cs) {
    // Called with the mutex held, so plain fields suffice. Only the outermost entry, where the
    // count goes from 0 to 1, records the owner.
    if (cs->RecursionCount++ == 0)
        cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(CurrentThreadId()));
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    Impl(cs)->lock();
    NoteEntered(cs);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    // Also succeeds for a thread already inside, which must then leave once more.
    if (!Impl(cs)->try_lock())
        return FALSE;
    NoteEntered(cs);
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // The fields are updated before the unlock, because afterwards another thread may enter and
    // write them.
    if (--cs->RecursionCount == 0)
        cs->OwningThread = nullptr;
    Impl(cs)->unlock();
}

// ---- interlocked ------------------------------------------------------------------------------------

static std::atomic_ref<LONG> Ref(LONG volatile* p) { return std::atomic_ref<LONG>(*const_cast<LONG*>(p)); }

// fetch_add returns the value before the addition, so 1 is added again to return the new one: 5
// becomes 6 and 6 is returned. InterlockedExchangeAdd returns the old value as it is.
LONG WINAPI InterlockedIncrement(LONG volatile* p) { return Ref(p).fetch_add(1) + 1; }
LONG WINAPI InterlockedDecrement(LONG volatile* p) { return Ref(p).fetch_sub(1) - 1; }
LONG WINAPI InterlockedExchange(LONG volatile* p, LONG v) { return Ref(p).exchange(v); }
LONG WINAPI InterlockedExchangeAdd(LONG volatile* p, LONG v) { return Ref(p).fetch_add(v); }
LONG WINAPI InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
    // On failure the call writes the value it found into comparand; on success comparand already
    // equals it. Either way comparand ends as the old value: with 7 stored, comparand 5 and
    // exchange 9, the 7 stays and is returned; with comparand 7, 9 is stored and 7 is returned.
    Ref(p).compare_exchange_strong(comparand, exchange);
    return comparand;
}
PVOID WINAPI InterlockedExchangePointer(PVOID volatile* p, PVOID v) {
    return std::atomic_ref<PVOID>(*const_cast<PVOID*>(p)).exchange(v);
}
PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand) {
    // The strong form does not fail spuriously, so a result equal to the caller's comparand means
    // that the exchange took place.
    std::atomic_ref<PVOID>(*const_cast<PVOID*>(p)).compare_exchange_strong(comparand, exchange);
    return comparand;
}
