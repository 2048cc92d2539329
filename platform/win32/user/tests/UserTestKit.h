// What the window-manager tests share: a fresh machine root, a known headless desktop, and a
// clean slate of windows and settings after each test.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "windows.h"

namespace usertest {

// A window class whose procedure is a std::function per window, and a log of messages.
struct Recorder {
    std::vector<UINT> messages;
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool*)> handler;
    bool Has(UINT m) const {
        for (UINT x : messages)
            if (x == m)
                return true;
        return false;
    }
    int Count(UINT m) const {
        int n = 0;
        for (UINT x : messages)
            n += x == m;
        return n;
    }
};

inline std::map<HWND, Recorder*>& Recorders() {
    static std::map<HWND, Recorder*> m;
    return m;
}
inline Recorder*& Creating() {
    static thread_local Recorder* r = nullptr;
    return r;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Recorder* r = nullptr;
    auto it = Recorders().find(hwnd);
    if (it != Recorders().end()) {
        r = it->second;
    } else if (Creating()) {
        r = Creating();
        Recorders()[hwnd] = r;
    }
    if (msg == WM_NCDESTROY)
        Recorders().erase(hwnd);
    if (r) {
        r->messages.push_back(msg);
        if (r->handler) {
            bool handled = false;
            LRESULT result = r->handler(hwnd, msg, wParam, lParam, &handled);
            if (handled)
                return result;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Timers, repeats and carets are counted in milliseconds: only the test moves the clock.
class UserTest : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        plat::display::Configure(640, 480, 32);
        plat::user::ResetSystemSettings();
        // Window handles count from one again in each test's root: a click of an earlier test in
        // this process must not pair with this test's first into a double click.
        plat::Clock::Advance(GetDoubleClickTime() + 1);
        plat::user::RepaintDesktop();
        plat::user::ClearRecordedMessageBeeps();
    }
    void TearDown() override {
        // The recorders lived in the test body; the windows outlive it by a little.
        Recorders().clear();
        std::vector<HWND> tops;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM p) {
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&tops));
        for (HWND h : tops)
            DestroyWindow(h);
        plat::user::PumpUntilIdle();
        for (const char* c : registered_)
            UnregisterClassA(c, nullptr);
        plat::user::SetModalIdleHook(nullptr);
        ReleaseCapture();
    }

    // Registers a recording class once per test.
    const char* Class(const char* name, UINT style = 0, int background = COLOR_WINDOW + 1) {
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = name;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background));
        wc.cbWndExtra = 16;
        if (RegisterClassA(&wc))
            registered_.push_back(name);
        return name;
    }

    HWND Make(Recorder* r, const char* cls, DWORD style, int x, int y, int w, int h,
              HWND parent = nullptr, DWORD exStyle = 0, UINT_PTR id = 0, const char* title = "") {
        Creating() = r;
        HWND hwnd = CreateWindowExA(exStyle, cls, title, style, x, y, w, h, parent,
                                    reinterpret_cast<HMENU>(id), nullptr, nullptr);
        Creating() = nullptr;
        return hwnd;
    }

    static COLORREF Pixel(int x, int y) { return plat::display::Screen()->GetPixel(x, y); }

    kavlo::test::TempRoot root_;
    std::vector<const char*> registered_;
};

}  // namespace usertest
