/*
 * Drives the progress bar with messages and checks both the replies and the painted pixels.
 * Position, step and range messages answer with the earlier value, so one call's reply confirms
 * what the call before it stored. Painting arrives through the message queue, so the tests pump
 * until idle before they sample colours. One test moves the bar from a second thread, which works
 * only while the thread that owns the window keeps pumping.
 */
#include <atomic>
#include <thread>

#include "cc_kit.h"

namespace {

using namespace plat::user;

class ProgressTest : public cctest::CommonTest {
protected:
    // The pixel sums in the tests rest on the default 200 x 20 size: 2 pixels off each end leave
    // 196 to fill.
    HWND Bar(DWORD style = 0, int w = 200, int h = 20) {
        return Child(PROGRESS_CLASSA, style, 10, 10, w, h, 1300);
    }
};

TEST_F(ProgressTest, MessagesAnswerWhatWasThereBefore) {
    HWND bar = Bar();
    // The range travels as two 16-bit halves of one value.
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(10, 200)), MAKELONG(0, 100));
    PBRANGE r{};
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 10);
    EXPECT_EQ(r.iHigh, 200);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 200);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10);  // moved into the range

    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 150, 0), 10);
    // 500 is cut to the upper limit of 200, but the reply is still the earlier 150; the cut shows
    // only in the next read.
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 500, 0), 150);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 200);
    EXPECT_EQ(SendMessageA(bar, PBM_DELTAPOS, static_cast<WPARAM>(-50), 0), 200);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 150);
    EXPECT_EQ(SendMessageA(bar, PBM_SETSTEP, 40, 0), 10);
    EXPECT_EQ(SendMessageA(bar, PBM_STEPIT, 0, 0), 150);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 190);
    // Past the end the bar starts over.
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    // 190 + 40 is 230, which is 30 past the end at 200; that rest is carried on from the lower
    // limit of 10.
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10 + 30);

    // 100000 does not fit a 16-bit half, so this range needs the 32-bit message.
    SendMessageA(bar, PBM_SETRANGE32, static_cast<WPARAM>(-1000), 100000);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), -1000);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100000);
}

TEST_F(ProgressTest, AWorkerThreadDrivesTheBarThroughSendMessage) {
    HWND bar = Bar();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 50));
        SendMessageA(bar, PBM_SETSTEP, 1, 0);
        for (int i = 0; i < 30; ++i)
            SendMessageA(bar, PBM_STEPIT, 0, 0);
        done = true;
    });
    // Each SendMessage in the worker waits until this thread handles it, so joining without
    // pumping first would deadlock.
    while (!done) {
        PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 30);
    // 30 of 50 painted: the bar's inside starts 2 pixels in and is 196 wide.
    int filled = 30 * 196 / 50;
    EXPECT_EQ(At(bar, 3, 10), Sys(COLOR_HIGHLIGHT));
    // 30 * 196 / 50 is 117; the extra 20 pixels step clear of a block that begins before that
    // point and runs past it.
    EXPECT_EQ(At(bar, 2 + filled + 20, 10), Sys(COLOR_BTNFACE));
}

TEST_F(ProgressTest, BlocksAreTwoThirdsOfTheThicknessWithGapsAndSmoothFillsExactly) {
    HWND blocks = Bar(0, 200, 20);
    HWND smooth = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 10, 40,
                                  200, 20, parent_, nullptr, nullptr, nullptr);
    for (HWND h : {blocks, smooth})
        SendMessageA(h, PBM_SETPOS, 50, 0);
    PumpUntilIdle();
    // Inside the sunken edge and a pixel of background: x from 2 to 197, 16 pixels thick, so
    // blocks of 10 with 2-pixel gaps; half of 196 is 98, reached by the block starting at 96.
    EXPECT_EQ(At(blocks, 0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(At(blocks, 1, 10), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(blocks, 2, 10), Sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(blocks, 11, 10), Sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(blocks, 12, 10), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(blocks, 14, 10), Sys(COLOR_HIGHLIGHT));
    // Blocks repeat every 12 pixels, so one starts at 96 and is drawn whole, up to 105, although
    // the fill ends at 98.
    EXPECT_EQ(At(blocks, 2 + 96 + 9, 10), Sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(blocks, 2 + 108, 10), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(smooth, 2 + 97, 10), Sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(smooth, 2 + 98, 10), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(smooth, 12, 10), Sys(COLOR_HIGHLIGHT));

    // Colours can be set; vertical bars fill from the bottom.
    SendMessageA(smooth, PBM_SETBARCOLOR, 0, RGB(0, 128, 0));
    SetWindowLongA(smooth, GWL_STYLE, GetWindowLongA(smooth, GWL_STYLE) | PBS_VERTICAL);
    SetWindowPos(smooth, nullptr, 0, 0, 20, 100, SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(smooth, nullptr, TRUE);
    PumpUntilIdle();
    // At 100 high the inside runs from y 2 to 97, so position 50 colours the lower half: 97 is its
    // last row and 5 is well above it.
    EXPECT_EQ(At(smooth, 10, 97), RGB(0, 128, 0));
    EXPECT_EQ(At(smooth, 10, 5), Sys(COLOR_BTNFACE));
}

}  // namespace
