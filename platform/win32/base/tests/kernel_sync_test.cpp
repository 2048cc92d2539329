/*
 * Checks the Win32 synchronization calls: events, mutexes, semaphores, critical sections and
 * interlocked arithmetic. The tests drive these objects from the test thread and, where ownership
 * or contention matters, from short-lived std::thread helpers that are joined before their results
 * are read. A wait with a timeout of 0 serves as a poll, so WAIT_TIMEOUT there means the object
 * was not available at that moment.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kavlo/TempRoot.h"
#include "windows.h"

namespace {

TEST(KernelSync, EventsResetAsTheirKindSays) {
    // Both events start signalled and differ in the second argument: TRUE keeps the signal until
    // ResetEvent, FALSE lets one successful wait consume it.
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(KernelSync, WaitForAnyAndAll) {
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE both[] = {a, b};
    // A wait for any one handle answers WAIT_OBJECT_0 plus the index of the signalled handle; a is
    // unset and b sits at index 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread setter([&] { SetEvent(a); });
    // Blocks until the setter thread signals a. b is still set, because waits do not use up a
    // manual-reset event.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    // a is signalled by now, yet one bad handle in the array must fail the whole call instead of
    // letting index 0 satisfy it.
    HANDLE bogus[] = {a, reinterpret_cast<HANDLE>(0x7777)};
    EXPECT_EQ(WaitForMultipleObjects(2, bogus, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_FALSE(CloseHandle(a));
}

TEST(KernelSync, MutexIsRecursiveOwnedAndAbandoned) {
    // Creating the mutex as its owner counts as the first acquisition and the wait below as the
    // second, so two releases succeed further down and the third fails.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner takes it again
    DWORD otherResult = 0, releaseResult = 0;
    std::thread([&] {
        otherResult = WaitForSingleObject(m, 0);
        // The last error belongs to the thread, so the helper has to read it itself before it
        // ends.
        releaseResult = ReleaseMutex(m) ? 0 : GetLastError();
    }).join();
    EXPECT_EQ(otherResult, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(releaseResult, static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));

    // A thread that ends holding the mutex leaves it abandoned to the next waiter.
    std::thread([&] { WaitForSingleObject(m, INFINITE); }).join();
    // WAIT_ABANDONED_0 still grants ownership, which is why the release after it succeeds.
    EXPECT_EQ(WaitForSingleObject(m, 1000), static_cast<DWORD>(WAIT_ABANDONED_0));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(KernelSync, SemaphoreCountsAndRefusesTooManyPosts) {
    // The count starts at 1 with a maximum of 2. The first wait takes it to 0, and releasing 2
    // fills it, so one more post would make 3 and is refused.
    HANDLE s = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    CloseHandle(s);
}

TEST(KernelSync, NamedEventIsSharedWithinTheProcess) {
    kavlo::test::TempRoot root;
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "Ready");
    // The last error tells a new event from an existing one, so it is read straight after each
    // creation.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "Ready");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetEvent(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    // The name lasts as long as some handle to the event is open; with both closed there is
    // nothing left to open.
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Ready"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelSync, CriticalSectionIsRecursiveAndExcludesOthers) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The section is now entered twice by this thread, so it takes two leaves before another
    // thread can get in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    // Starts as true so that false afterwards proves the helper tried and was refused.
    bool other = true;
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);
    DeleteCriticalSection(&cs);
}

TEST(KernelSync, InterlockedOperationsAreAtomic) {
    LONG counter = 0;
    std::vector<std::thread> threads;
    // Four threads of 10000 increments must give exactly 40000; a single lost update would lower
    // the sum.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&counter);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    // Both outcomes return the old value. The first call finds 40000 and stores 5; the second
    // finds 5, so 7 is not stored; the exchange returns 5 and stores 9, which the add then
    // returns.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 40000), 40000);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 7, 40000), 5);
    EXPECT_EQ(InterlockedExchange(&counter, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&counter, 1), 9);
}

}  // namespace
