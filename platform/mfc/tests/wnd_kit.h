// What the window half's tests share: a fresh machine root and a known headless desktop, a
// message pump that goes through the framework's pre-translation (as the application's loop does),
// input helpers in client coordinates, and a clean slate of windows and test hooks afterwards.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"
#include "window_kit.h"
#include "wnd_resources.h"

namespace wndtest {

// Runs the thread's messages through the framework's PreTranslateMessage until none is left.
inline int Pump(int maxMessages = 20000) {
    int n = 0;
    MSG msg;
    while (n < maxMessages && ::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!AfxInternalPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        n++;
    }
    return n;
}

// Screen position of a point in a window's client area.
inline POINT ScreenPoint(HWND hWnd, int x, int y) {
    POINT pt{x, y};
    ::ClientToScreen(hWnd, &pt);
    return pt;
}

// The centre of a window, in screen coordinates.
inline POINT Centre(HWND hWnd) {
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

inline void ClickCentre(HWND hWnd) {
    POINT pt = Centre(hWnd);
    plat::user::InjectClick(pt.x, pt.y);
}

using mfctest::TextOf;

// Runs a list of steps, one each time a modal loop of the thread runs out of input.
class IdleScript {
public:
    IdleScript() {
        plat::user::SetModalIdleHook([this](plat::user::ModalKind kind, HWND hWnd) {
            if (m_next < m_steps.size())
                m_steps[m_next++](kind, hWnd);
        });
    }
    ~IdleScript() { plat::user::SetModalIdleHook(nullptr); }
    IdleScript& Then(std::function<void(plat::user::ModalKind, HWND)> step) {
        m_steps.push_back(std::move(step));
        return *this;
    }
    IdleScript& Then(std::function<void()> step) {
        m_steps.push_back([step](plat::user::ModalKind, HWND) { step(); });
        return *this;
    }
    size_t StepsRun() const { return m_next; }

private:
    std::vector<std::function<void(plat::user::ModalKind, HWND)>> m_steps;
    size_t m_next = 0;
};

// Only the test moves the clock.
class WndTest : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        plat::display::Configure(640, 480, 32);
        plat::user::ResetSystemSettings();
        // Window handles count from one again in each test's root: a click of an earlier test in
        // this process must not pair with this test's first into a double click.
        plat::Clock::Advance(GetDoubleClickTime() + 1);
        plat::user::RepaintDesktop();
        plat::user::ClearRecordedMessageBoxes();
        plat::dialogs::ResetDialogTesting();
    }
    void TearDown() override {
        plat::user::SetModalIdleHook(nullptr);
        plat::user::SetMessageBoxAnswerer(nullptr);
        plat::dialogs::ResetDialogTesting();
        mfctest::DestroyThreadWindows();
        Pump();
        AfxDeleteTempMaps();
        ::ReleaseCapture();
    }

    static COLORREF Pixel(int x, int y) { return plat::display::Screen()->GetPixel(x, y); }

    kavlo::test::TempRoot root_;
};

}  // namespace wndtest
