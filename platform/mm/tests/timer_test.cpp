// Multimedia timers on the held platform clock: they fire when the clock reaches them, a periodic
// one on its own beat, and a killed one never again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kavlo/HeldClock.h"
#include "mmsystem.h"
#include "plat/Clock.h"

namespace {

std::atomic<int> g_fired{0};
std::atomic<DWORD_PTR> g_user{0};

void CALLBACK Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    g_user = user;
    ++g_fired;
}

// Waits in real time (the platform clock stays where the test put it).
bool WaitForCount(int n) {
    for (int i = 0; i < 20000 && g_fired < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return g_fired >= n;
}

class Timers : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override { g_fired = 0; }
};

TEST_F(Timers, PeriodicTimerFiresOnItsBeatUntilKilled) {
    UINT id = timeSetEvent(10, 1, &Tick, 77, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    plat::Clock::Advance(9);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_fired, 0);
    plat::Clock::Advance(26);  // 35 ms: beats at 10, 20, 30
    ASSERT_TRUE(WaitForCount(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_fired, 3);
    EXPECT_EQ(g_user, 77u);
    EXPECT_EQ(timeKillEvent(id), MMRESULT(TIMERR_NOERROR));
    plat::Clock::Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_fired, 3);
    EXPECT_EQ(timeKillEvent(id), MMRESULT(MMSYSERR_INVALPARAM));
}

TEST_F(Timers, OneShotFiresOnceAndSetsEvents) {
    UINT id = timeSetEvent(5, 0, &Tick, 0, TIME_ONESHOT);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    UINT byEvent = timeSetEvent(7, 0, reinterpret_cast<LPTIMECALLBACK>(event), 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
    ASSERT_NE(id, 0u);
    ASSERT_NE(byEvent, 0u);
    plat::Clock::Advance(50);
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(timeKillEvent(id), MMRESULT(MMSYSERR_INVALPARAM));  // already over
    CloseHandle(event);

    EXPECT_EQ(timeSetEvent(0, 0, &Tick, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(5, 0, nullptr, 0, TIME_ONESHOT), 0u);
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 1u);
}

}  // namespace
