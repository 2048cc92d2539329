// A small program on the headless desktop: a frame with children that paint themselves, take
// injected clicks and keys and run timers; its pixels are checked against what they must be.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "UserTestKit.h"
#include "plat/DisplayTesting.h"

namespace {

using usertest::UserTest;

const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kDark = RGB(64, 64, 64);
const COLORREF kBlue = RGB(0, 0, 200);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// What the demo program knows. The window procedure changes it, and the test reads it both
// directly and through Expected, which works out the picture it should give.
struct DemoState {
    bool on = false;
    int count = 0;
    std::string typed;
    HWND toggle = nullptr, counter = nullptr, text = nullptr;
};
// Points to a local of the running test. MakeDemo sets it and the test clears it at its end,
// because child windows may still get messages after the state is gone.
DemoState* g_demo = nullptr;

void Solid(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Serves all three children and tells them apart by comparing the handle with those in the state.
// The handles are filled in after each window is created, so messages sent during creation match
// none of them.
LRESULT CALLBACK DemoChildProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (!g_demo)  // messages that arrive after the demo ended
        return DefWindowProc(h, m, wp, lp);
    DemoState& s = *g_demo;
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        if (h == s.toggle) {
            Solid(dc, rc, s.on ? kGreen : kDark);
        } else if (h == s.counter) {
            Solid(dc, rc, kWhite);
            // One bar for each tick, 10 wide and 15 apart: bar 2 covers x 35 to 44. Expected
            // repeats these numbers and has to change with them.
            for (int i = 0; i < s.count; ++i)
                Solid(dc, RECT{5 + i * 15, 5, 15 + i * 15, 25}, kBlue);
        } else {
            Solid(dc, rc, kWhite);
            // One square for each character, 8 wide and 12 apart, so only the number of characters
            // shows, not which they are.
            for (size_t i = 0; i < s.typed.size(); ++i)
                Solid(dc, RECT{4 + static_cast<int>(i) * 12, 4, 12 + static_cast<int>(i) * 12, 12},
                      kBlack);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Each child takes the focus when it is clicked; for the text child that is what brings it
        // the WM_CHAR messages.
        SetFocus(h);
        if (h == s.toggle) {
            s.on = !s.on;
            // No erasing is needed, since WM_PAINT fills the whole client area.
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_TIMER:
        // The count stops at 5 although the timer keeps ticking, so the final picture doesn't
        // depend on how long the test pumps.
        if (h == s.counter && s.count < 5) {
            ++s.count;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_CHAR:
        if (h == s.text) {
            s.typed.push_back(static_cast<char>(wp));
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

class DemoTest : public UserTest {
protected:
    // The frame and its three children; the counter ticks every 100 ms.
    HWND MakeDemo(DemoState& state) {
        // Set before any window exists, because the child procedure needs it. The state has to
        // live until the test sets the pointer back to null.
        g_demo = &state;
        Class("DemoFrame", CS_DBLCLKS, COLOR_3DFACE + 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DemoChildProc;
        wc.lpszClassName = "DemoChild";
        if (RegisterClassA(&wc))
            registered_.push_back("DemoChild");
        // WS_CLIPCHILDREN keeps the frame's own painting off the children.
        HWND frame =
            Make(&frameRecorder_, "DemoFrame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                 40, 30, 320, 220, nullptr, 0, 0, "Kavlo Demo");
        auto child = [&](int x, int y, int w, int h, int id) {
            return CreateWindowExA(0, "DemoChild", "", WS_CHILD | WS_VISIBLE, x, y, w, h, frame,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                                   nullptr);
        };
        state.toggle = child(10, 10, 100, 40, 1);
        state.counter = child(10, 60, 200, 30, 2);
        state.text = child(10, 100, 200, 20, 3);
        // With no callback, the ticks reach the child as WM_TIMER. The tests stop the timer by the
        // same id.
        SetTimer(state.counter, 3031, 100, nullptr);
        return frame;
    }

    // What the client area must show.
    static COLORREF Expected(const DemoState& s, int x, int y) {
        // The child positions of MakeDemo again, with the right and bottom edges outside. They
        // have to follow any change there.
        if (x >= 10 && x < 110 && y >= 10 && y < 50)
            return s.on ? kGreen : kDark;
        if (x >= 10 && x < 210 && y >= 60 && y < 90) {
            // Relative to the child, as in its painting. With a count of 3, the point 47,70
            // becomes 37,10, which is inside bar 2 (35 to 44), so blue.
            int cx = x - 10, cy = y - 60;
            for (int i = 0; i < s.count; ++i)
                if (cx >= 5 + i * 15 && cx < 15 + i * 15 && cy >= 5 && cy < 25)
                    return kBlue;
            return kWhite;
        }
        if (x >= 10 && x < 210 && y >= 100 && y < 120) {
            int cx = x - 10, cy = y - 100;
            for (int i = 0; i < static_cast<int>(s.typed.size()); ++i)
                if (cx >= 4 + i * 12 && cx < 12 + i * 12 && cy >= 4 && cy < 12)
                    return kBlack;
            return kWhite;
        }
        return GetSysColor(COLOR_3DFACE);
    }

    // Compares the whole client area with Expected and returns the number of wrong pixels. Pending
    // paints must be pumped first, or the screen still shows the old state.
    int WrongClientPixels(HWND frame, const DemoState& s) {
        POINT origin{0, 0};
        ClientToScreen(frame, &origin);
        RECT client;
        GetClientRect(frame, &client);
        int wrong = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                wrong += Pixel(origin.x + x, origin.y + y) != Expected(s, x, y);
        return wrong;
    }

    usertest::Recorder frameRecorder_;
};

TEST_F(DemoTest, FrameWithChildrenTakesInputAndTimersAndMatchesItsPixels) {
    DemoState state;
    HWND frame = MakeDemo(state);
    ASSERT_TRUE(frame);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), frame);
    // Checks the first picture before any input, so that later differences come from the input or
    // the timer.
    EXPECT_EQ(WrongClientPixels(frame, state), 0);

    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    plat::user::InjectClick(origin.x + 60, origin.y + 30);   // the toggle
    plat::user::InjectClick(origin.x + 50, origin.y + 110);  // focus to the text child
    // Goes to the window that has the focus when the keys are handled, so it has to follow the
    // click on the text child.
    plat::user::InjectText("ab+");
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(state.on);
    EXPECT_EQ(GetFocus(), state.text);
    EXPECT_EQ(state.typed, "ab+");
    // Ticks at 100, 200 and 300 ms make three; 350 leaves half an interval of slack on either
    // side.
    plat::user::PumpFor(350);
    EXPECT_EQ(state.count, 3);
    plat::user::PumpFor(1000);
    EXPECT_EQ(state.count, 5);  // stops there
    KillTimer(state.counter, 3031);
    EXPECT_EQ(WrongClientPixels(frame, state), 0);

    // The frame: edges, active caption, a caption button, the desktop around.
    RECT wr;
    GetWindowRect(frame, &wr);
    EXPECT_EQ(Pixel(wr.left, wr.top), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(wr.right - 1, wr.bottom - 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(wr.left + 200, wr.top + 6), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(Pixel(wr.left + 200, wr.top + 4 + 18),
              GetSysColor(COLOR_3DFACE));  // line under the caption
    EXPECT_EQ(Pixel(wr.right - 15, wr.top + 12), GetSysColor(COLOR_BTNTEXT));   // close glyph
    EXPECT_EQ(Pixel(wr.right - 22, wr.top + 7), GetSysColor(COLOR_3DHILIGHT));  // its face
    EXPECT_EQ(Pixel(wr.left - 1, wr.top - 1), RGB(0, 128, 128));

    // The screenshot holds the same pixels.
    std::string png = root_.Path() + "/demo.png";
    // Only the frame's rectangle is saved, so pixel 0,0 of the picture is wr.left, wr.top on the
    // screen.
    ASSERT_TRUE(plat::display::SaveScreenshot(png, &wr));
    auto shot = plat::display::LoadPng(png);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->Width(), wr.right - wr.left);
    int differ = 0;
    for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x)
            differ += (shot->GetPixel(x, y) & 0xFFFFFF) != Pixel(wr.left + x, wr.top + y);
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("DemoTest.Desktop")));
    // The state ends with this test, while the windows may still get messages.
    g_demo = nullptr;
}

// The same program in a real window on a private X server, driven through the server.
TEST_F(DemoTest, ShowsARealWindowUnderXvfb) {
    using namespace plat::display;
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualX x(800, 600);
    ASSERT_TRUE(x.Running()) << x.Error();
    // Started before the frame is made, so the window on the server shows the demo from its first
    // picture.
    ASSERT_TRUE(StartPresenting("Kavlo Demo"));
    DemoState state;
    HWND frame = MakeDemo(state);
    plat::user::PumpUntilIdle();
    auto shown = CapturePresentedWindow();
    ASSERT_NE(shown, nullptr);
    // The description is empty when the window and the headless screen match.
    EXPECT_EQ(DescribeDifference(*shown, *Screen()), "");

    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // These go through the X server and come back as its events, using the same points as the
    // headless test: the toggle first, then the text child for the focus.
    ASSERT_TRUE(SendServerMouseMove(origin.x + 60, origin.y + 30));
    ASSERT_TRUE(SendServerMouseButton(0, true, origin.x + 60, origin.y + 30));
    ASSERT_TRUE(SendServerMouseButton(0, false, origin.x + 60, origin.y + 30));
    ASSERT_TRUE(SendServerMouseButton(0, true, origin.x + 50, origin.y + 110));
    ASSERT_TRUE(SendServerMouseButton(0, false, origin.x + 50, origin.y + 110));
    for (const char* key : {"a", "b"}) {
        ASSERT_TRUE(SendServerKey(key, true));
        ASSERT_TRUE(SendServerKey(key, false));
    }
    // Input from the server arrives in its own time, so the loop pumps and then waits for up to 10
    // ms, until both effects are seen. 3000 rounds of 10 ms bound it at about 30 seconds.
    for (int i = 0; i < 3000 && (state.typed.size() < 2 || !state.on); ++i) {  // a hang bound
        plat::user::PumpUntilIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_TRUE(state.on);
    EXPECT_EQ(state.typed, "ab");
    // Stopped before the last comparison, so that no tick changes the counter between the window's
    // capture and the reading of the screen.
    KillTimer(state.counter, 3031);
    plat::user::PumpUntilIdle();
    shown = CapturePresentedWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DescribeDifference(*shown, *Screen()), "");
    StopPresenting();
    g_demo = nullptr;
}

}  // namespace
