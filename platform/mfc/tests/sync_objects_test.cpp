// The synchronisation objects between threads, and a named mutex between processes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "afxmt.h"
#include "kavlo/TempRoot.h"

namespace {

// Checks the locking classes by holding an object in one place and trying to take it from another.
// Zero or short time-outs turn a refused wait into a FALSE result instead of a hang. A critical
// section or mutex belongs to the thread that took it, and that thread may take it again, so
// whether one is free is asked through OnOtherThread. The named mutex is probed from a child
// process in the same way.
class SyncTest : public ::testing::Test {
protected:
    kavlo::test::TempRoot root_;
};

// Runs fn on another thread and answers its result.
template <class FN>
auto OnOtherThread(FN fn) {
    // The result type must be default-constructible and assignable. Capturing by reference is
    // sound because join() comes before the result is read.
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

TEST_F(SyncTest, CriticalSectionSerialisesThreads) {
    CCriticalSection section;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            for (int n = 0; n < 10000; n++) {
                CSingleLock lock(&section, TRUE);
                int seen = counter;
                // Yields while holding the lock, between the read and the write, at n = 0, 1000
                // and so on up to 9000. Without mutual exclusion another thread could write in
                // that gap and its increment would be lost.
                if (n % 1000 == 0)
                    std::this_thread::yield();
                counter = seen + 1;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);

    // Held here, another thread's attempt with a time-out fails.
    CSingleLock held(&section, TRUE);
    EXPECT_TRUE(held.IsLocked());
    // No Unlock follows in the lambda because the attempt is expected to fail.
    EXPECT_FALSE(OnOtherThread([&] { return section.Lock(20) != FALSE; }));
    held.Unlock();
    EXPECT_TRUE(OnOtherThread([&] {
        // A thread that gets the section must also leave it, so the release happens here and not
        // in the caller.
        BOOL ok = section.Lock(20);
        if (ok)
            section.Unlock();
        return ok != FALSE;
    }));
}

TEST_F(SyncTest, MutexIsOwnedByOneThreadAndRecursive) {
    CMutex mutex(TRUE);  // owned by this thread
    EXPECT_TRUE(mutex.Lock(0));  // again, recursively
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0) != FALSE; }));
    EXPECT_TRUE(mutex.Unlock());
    // Two holds were taken, by the constructor and by Lock(0), so one Unlock still leaves the
    // mutex owned.
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0) != FALSE; }));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());  // not owned any more
    EXPECT_TRUE(OnOtherThread([&] {
        CSingleLock lock(&mutex);
        return lock.Lock(0) && lock.IsLocked();
    }));
}

TEST_F(SyncTest, EventsWakeWaiters) {
    CEvent autoReset;  // not signalled, auto reset
    EXPECT_FALSE(autoReset.Lock(0));
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        // The order of SetEvent and this wait does not matter: an auto-reset event stays signalled
        // until one wait consumes it.
        if (autoReset.Lock(5000))
            woken++;
    });
    autoReset.SetEvent();
    waiter.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(autoReset.Lock(0));  // the wake reset it

    CEvent manual(TRUE, TRUE);  // signalled, manual reset
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(0));
    EXPECT_TRUE(manual.Unlock());
}

TEST_F(SyncTest, SemaphoreCounts) {
    // The free count starts at 2 of at most 3. Locks a and b bring it to 0, a's release lets c in,
    // and b's release raises it from 0 to 1. Unlock(3) would then make 4, so it is refused.
    CSemaphore semaphore(2, 3);
    CSingleLock a(&semaphore), b(&semaphore), c(&semaphore);
    EXPECT_TRUE(a.Lock(0));
    EXPECT_TRUE(b.Lock(0));
    EXPECT_FALSE(c.Lock(0));
    EXPECT_TRUE(a.Unlock());
    EXPECT_FALSE(a.IsLocked());
    EXPECT_TRUE(c.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(b.Unlock(1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semaphore.Unlock(3));  // above the maximum
}

// The destructor gives back what the lock holds, and only that.
TEST_F(SyncTest, SingleLockReleasesOnScopeExit) {
    CMutex mutex;
    {
        CSingleLock lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());  // already held: kept, not taken twice
    }
    // Had the second Lock added a hold, the destructor's single release would leave the mutex
    // owned and this attempt would fail.
    EXPECT_TRUE(OnOtherThread([&] {
        BOOL ok = mutex.Lock(0);
        if (ok)
            mutex.Unlock();
        return ok != FALSE;
    }));
}

TEST_F(SyncTest, MultiLockWaitsForAnyOrAll) {
    CEvent first(FALSE, TRUE), second(FALSE, TRUE);
    CMutex mutex;
    // The mutex stands last so that a count of 2 leaves it out of the first two locks.
    CSyncObject* objects[] = {&first, &second, &mutex};

    CMultiLock none(objects, 2);
    EXPECT_EQ(none.Lock(0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(none.IsLocked(0));

    second.SetEvent();
    CMultiLock any(objects, 2);
    // The answer is WAIT_OBJECT_0 plus the index of the object that ended the wait, here 1 for
    // second. Being manual reset, second stays set for the wait on all three.
    EXPECT_EQ(any.Lock(1000, FALSE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    EXPECT_FALSE(any.IsLocked(0));
    EXPECT_TRUE(any.IsLocked(1));
    EXPECT_FALSE(any.IsLocked(7));

    CMultiLock all(objects, 3);
    EXPECT_EQ(all.Lock(0, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));  // the first is not set
    first.SetEvent();
    EXPECT_EQ(all.Lock(1000, TRUE), static_cast<DWORD>(WAIT_OBJECT_0));
    for (DWORD i = 0; i < 3; i++)
        EXPECT_TRUE(all.IsLocked(i));
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0) != FALSE; }));
    EXPECT_TRUE(all.Unlock());
    EXPECT_FALSE(all.IsLocked(2));
    EXPECT_TRUE(OnOtherThread([&] {
        BOOL ok = mutex.Lock(0);
        if (ok)
            mutex.Unlock();
        return ok != FALSE;
    }));
}

TEST_F(SyncTest, MultiLockReleasesSemaphores) {
    CSemaphore semaphore(1, 1);
    CEvent event(TRUE, TRUE);
    CSyncObject* objects[] = {&event, &semaphore};
    CMultiLock lock(objects, 2, TRUE);
    EXPECT_TRUE(lock.IsLocked(1));
    EXPECT_FALSE(semaphore.Lock(0));
    LONG previous = -1;
    // The count form of Unlock acts on semaphores: the count goes from 0 back to 1, and the old
    // value is reported.
    EXPECT_TRUE(lock.Unlock(1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(lock.IsLocked(1));
    EXPECT_TRUE(lock.IsLocked(0));  // the event is not a semaphore
    CSyncObject* eventsOnly[] = {&event};
    CMultiLock noSemaphore(eventsOnly, 1, TRUE);
    EXPECT_FALSE(noSemaphore.Unlock(1));
}

// A kernel object that cannot be made is the framework's resource failure.
TEST_F(SyncTest, FailedCreationRaisesResourceException) {
    CSemaphore taken(1, 1, "SyncTestName");
    int raised = 0;
    try {
        // Events and semaphores share one name space, so a name in use by a semaphore cannot be
        // given to an event.
        CEvent clash(FALSE, FALSE, "SyncTestName");
    } catch (CResourceException* e) {
        raised = 1;
        char text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_GT(strlen(text), 0u);
        e->Delete();
    }
    EXPECT_EQ(raised, 1);
    // The same name of the same kind opens the existing object.
    CSemaphore again(0, 1, "SyncTestName");
    // Both objects reach one count. The initial 0 given to again is ignored because the semaphore
    // already exists with 1, and taking that 1 leaves nothing for again.
    EXPECT_TRUE(taken.Lock(0));
    EXPECT_FALSE(again.Lock(0));
}

// A named mutex held here is held for another process too.
TEST_F(SyncTest, NamedMutexAcrossProcesses) {
    const char* const kName = "SyncTestLink";
    int result = -1;
    {
        CMutex mutex(TRUE, kName);
        result = kavlo::test::RunInChildProcess([&] {
            CMutex other(FALSE, kName);
            CSingleLock lock(&other);
            return lock.Lock(50) ? 1 : 0;
        });
        EXPECT_EQ(result, 0);
        // Released while the CMutex is still in scope, so the second child opens an existing but
        // free mutex.
        mutex.Unlock();
        result = kavlo::test::RunInChildProcess([&] {
            CMutex other(FALSE, kName);
            CSingleLock lock(&other);
            return lock.Lock(1000) ? 1 : 0;
        });
        EXPECT_EQ(result, 1);
    }
}

}  // namespace
