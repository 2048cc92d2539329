// Mouse and keyboard at a window for the control tests: points in a window's client area, fed
// through the headless input queue and pumped until the desktop is idle.
#pragma once
#include "UserTestKit.h"

namespace usertest {

class InputTest : public UserTest {
protected:
    static POINT Screen(HWND h, int x, int y) {
        POINT p{x, y};
        ClientToScreen(h, &p);
        return p;
    }
    static void ClickAt(HWND h, int x, int y) {
        POINT p = Screen(h, x, y);
        plat::user::InjectClick(p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void Press(HWND h, int x, int y) {
        POINT p = Screen(h, x, y);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectMouseButton(0, true, p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void MoveTo(HWND h, int x, int y) {
        POINT p = Screen(h, x, y);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void Release(HWND h, int x, int y) {
        POINT p = Screen(h, x, y);
        plat::user::InjectMouseButton(0, false, p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void Key(UINT vk) {
        plat::user::InjectKeyPress(vk);
        plat::user::PumpUntilIdle();
    }
    // The screen pixel under a client point of a window.
    static COLORREF At(HWND h, int x, int y) {
        POINT p = Screen(h, x, y);
        return Pixel(p.x, p.y);
    }
};

}  // namespace usertest
