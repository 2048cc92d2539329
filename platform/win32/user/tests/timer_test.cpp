/*
 * Checks when timers fire, in what order they are served and when they stop. Apart from the last
 * test, time moves only as the tests direct it, so due times can be hit to the millisecond without
 * waiting. A timer message appears when the queue is pumped or read after its time has come, which
 * is why advancing the clock is followed by a pump or a read.
 */
#include <atomic>
#include <thread>

#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;
using namespace plat::user;

class TimerTest : public UserTest {};

TEST_F(TimerTest, WindowTimersFireOnTheVirtualClockAndCoalesce) {
    const char* cls = Class("TimerWnd");
    Recorder r;
    std::vector<WPARAM> ids;
    r.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        if (m == WM_TIMER)
            ids.push_back(wp);
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(SetTimer(w, 3031, 200, nullptr), 3031u);
    PumpUntilIdle();
    EXPECT_TRUE(ids.empty());
    // One millisecond short of the period; the next step makes it 201.
    plat::Clock::Advance(199);
    PumpUntilIdle();
    EXPECT_TRUE(ids.empty());
    plat::Clock::Advance(2);
    PumpUntilIdle();
    EXPECT_EQ(ids, (std::vector<WPARAM>{3031}));
    // Long late: still one message, and the next period starts when it is taken.
    plat::Clock::Advance(1000);
    PumpUntilIdle();
    // 1000 ms hold five periods of 200, yet only one message comes.
    EXPECT_EQ(ids.size(), 2u);
    plat::Clock::Advance(150);
    PumpUntilIdle();
    EXPECT_EQ(ids.size(), 2u);
    // Setting it again restarts its period; killing it stops it.
    SetTimer(w, 3031, 500, nullptr);
    // 150 ms had passed before the timer was set again. 150 + 300 would be past the old period of
    // 200, but the new one of 500 counts from zero.
    plat::Clock::Advance(300);
    PumpUntilIdle();
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(KillTimer(w, 3031));
    // The first call removed the timer, so there is nothing left to kill.
    EXPECT_FALSE(KillTimer(w, 3031));
    plat::Clock::Advance(1000);
    PumpUntilIdle();
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(TimerTest, TimersComeAfterPostedMessagesAndPaints) {
    const char* cls = Class("TimerOrder");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    PumpUntilIdle();
    SetTimer(w, 1, 10, nullptr);
    // Makes the timer due before the paint and the posted message exist, so its last place comes
    // from priority and not from arrival.
    plat::Clock::Advance(20);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageA(w, WM_USER, 0, 0);
    r.messages.clear();
    PumpUntilIdle();
    std::vector<UINT> order;
    for (UINT m : r.messages)
        if (m == WM_USER || m == WM_PAINT || m == WM_TIMER)
            order.push_back(m);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
}

std::vector<UINT_PTR> g_procIds;
// Runs for timers without a window, hence the null handle; the id tells them apart.
void CALLBACK TimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
    g_procIds.push_back(id);
}

TEST_F(TimerTest, ThreadTimersCallTheirProcedure) {
    g_procIds.clear();
    // With no window the id passed in is not used, and the call returns one of its own, which is
    // needed to kill the timer.
    UINT_PTR id = SetTimer(nullptr, 0, 50, TimerProc);
    ASSERT_NE(id, 0u);
    UINT_PTR other = SetTimer(nullptr, 0, 80, TimerProc);
    EXPECT_NE(other, id);
    PumpFor(100);
    // Due at 50, 80 and 100, so the first timer runs twice around the second.
    EXPECT_EQ(g_procIds, (std::vector<UINT_PTR>{id, other, id}));
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_TRUE(KillTimer(nullptr, other));
}

TEST_F(TimerTest, DestroyedWindowsTakeTheirTimersAlong) {
    const char* cls = Class("TimerGone");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 7, 10, nullptr);
    DestroyWindow(w);
    plat::Clock::Advance(100);
    MSG m;
    // The clock is far past the 10 ms period, so a timer that outlived its window would show up
    // here.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(TimerTest, AWaitingLoopWakesWhenTheClockSkips) {
    const char* cls = Class("TimerWake");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 3042, 2000, nullptr);
    // This thread will be blocked in GetMessageA, so another one has to move the clock. The skip
    // of 2500 passes the 2000 ms period and must wake the wait.
    std::thread skipper([] {
        plat::Clock::SleepMs(5);
        plat::Clock::Advance(2500);
    });
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, 3042u);
    skipper.join();
}

// The real-time path: the clock stays held, so the wait itself moves it.
TEST_F(TimerTest, RealTimeTimersWakeGetMessage) {
    plat::Clock::SetVirtual(false);
    const char* cls = Class("TimerReal");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 1, 30, nullptr);
    DWORD start = GetTickCount();
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    // Accepts a wait up to 5 ms short of the period. The unsigned difference stays right even if
    // the tick count wraps in between.
    EXPECT_GE(GetTickCount() - start, 25u);
}

}  // namespace
