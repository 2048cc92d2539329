#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "windows.h"

namespace {

struct VirtualClock {
    VirtualClock() { plat::Clock::SetVirtual(true); }
    ~VirtualClock() { plat::Clock::SetVirtual(false); }
};

TEST(KernelClock, BusyPollInVirtualTimeSeesTimePassWithoutSpinning) {
    VirtualClock virtualClock;
    DWORD start = GetTickCount();
    int reads = 0;
    while (GetTickCount() - start < 500)
        ++reads;
    // Every read moves time on, so the poll ends after about 500 reads however fast the machine.
    EXPECT_LE(reads, 501);
    EXPECT_GE(GetTickCount() - start, 500u);
}

TEST(KernelClock, VirtualSleepAdvancesBothClocks) {
    VirtualClock virtualClock;
    DWORD tick = GetTickCount(), mm = timeGetTime();
    SYSTEMTIME before, after;
    GetSystemTime(&before);
    Sleep(3'600'000);  // an hour, at no real cost
    EXPECT_GE(GetTickCount() - tick, 3'600'000u);
    EXPECT_GE(timeGetTime() - mm, 3'600'000u);
    GetSystemTime(&after);
    FILETIME a, b;
    SystemTimeToFileTime(&before, &a);
    SystemTimeToFileTime(&after, &b);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
}

TEST(KernelClock, TimedWaitEndsWhenAnotherThreadSkipsTime) {
    VirtualClock virtualClock;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> result{0};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        result = WaitForSingleObject(event, 60'000);
        done = true;
    });
    while (!done)
        Sleep(61'000);  // whenever the waiter started, some skip passes its deadline
    waiter.join();
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

// What every timing test stands on: a held clock ignores real time and moves only when told to
// or by the timed waits that run out.
TEST(KernelClock, HeldClockMovesOnlyByAdvancesAndTimedWaits) {
    kavlo::test::HeldClock held;
    const uint64_t start = plat::Clock::PeekMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(plat::Clock::PeekMs(), start);
    plat::Clock::Advance(250);
    EXPECT_EQ(plat::Clock::PeekMs(), start + 250);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 120), static_cast<DWORD>(WAIT_TIMEOUT));
    // The wait's own reads of the clock may add a step or two.
    EXPECT_GE(plat::Clock::PeekMs(), start + 370);
    EXPECT_LE(plat::Clock::PeekMs(), start + 375);
    CloseHandle(event);
}

// With the held clock left to one piece of code, a timed wait elsewhere runs out by real time and
// leaves the clock where it is, while that code's reads and sleeps move it and end such a wait.
TEST(KernelClock, HeldClockLeftStillByTimedWaitsWhileWaitsMayNotMoveIt) {
    kavlo::test::HeldClock held;
    plat::Clock::SetWaitsMoveHeldClock(false);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const uint64_t start = plat::Clock::PeekMs();
    EXPECT_EQ(WaitForSingleObject(event, 40), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(plat::Clock::PeekMs(), start);
    std::atomic<DWORD> result{0};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        result = WaitForSingleObject(event, 600'000);
        done = true;
    });
    while (!done)
        Sleep(601'000);  // whenever the waiter started, a sleep of the clock's mover passes its deadline
    waiter.join();
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
    plat::Clock::SetWaitsMoveHeldClock(true);
    const uint64_t moving = plat::Clock::PeekMs();
    EXPECT_EQ(WaitForSingleObject(event, 40), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(plat::Clock::PeekMs(), moving + 40);
    CloseHandle(event);
}

TEST(KernelClock, FileTimeAndSystemTimeRoundTrip) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};  // not a leap year
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// On a paced clock a device waits for its moments instead of moving the clock, and the driver's
// steps wait until the device has done every moment that fell due: at each step exactly the frames
// due by then are done, each at its own moment, however the threads are scheduled.
TEST(KernelClock, APacedDeviceWorksAtItsMomentsAndHoldsTheDriverUntilDone) {
    kavlo::test::HeldClock clock(true);
    const uint64_t start = plat::Clock::PeekMs();
    std::atomic<bool> stop{false}, started{false};
    std::atomic<int> frames{0};
    std::vector<uint64_t> seen;
    bool stoppedWaiting = false;
    std::thread device([&] {
        plat::Clock::Pacer pacer;
        // Due at once: busy, so the driver's first step waits for this thread to be waiting.
        pacer.Await(start, [] { return false; });
        started = true;
        started.notify_all();
        for (uint64_t n = 1; n <= 3; n++) {
            if (!pacer.Await(start + 50 * n, [&] { return stop.load(); }))
                return;
            seen.push_back(plat::Clock::PeekMs());
            ++frames;
        }
        stoppedWaiting = !pacer.Await(start + 1000, [&] { return stop.load(); });
    });
    started.wait(false);
    for (int step = 0; step < 16; step++) {
        ASSERT_TRUE(plat::Clock::WaitForPacers());
        EXPECT_EQ(frames.load(), std::min(3, step / 5)) << step;
        plat::Clock::Advance(10);
    }
    stop = true;
    device.join();
    EXPECT_EQ(seen, (std::vector<uint64_t>{start + 50, start + 100, start + 150}));
    EXPECT_TRUE(stoppedWaiting);
    EXPECT_EQ(plat::Clock::PeekMs(), start + 160) << "only the driver moved the clock";
}

}  // namespace
