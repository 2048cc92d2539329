// What the common-control tests share: a parent window on the headless desktop that records the
// notifications, commands and scroll messages of its controls, and helpers for the mouse.
#pragma once
#include <functional>
#include <vector>

#include "commctrl.h"
#include "input_kit.h"

namespace cctest {

struct Scroll {
    UINT msg;  // WM_HSCROLL or WM_VSCROLL
    int code;
    int pos;
    HWND from;
};

class CommonTest : public usertest::InputTest {
protected:
    void SetUp() override {
        // The base set-up configures the display and resets the settings, so it has to run before
        // the parent window is created.
        UserTest::SetUp();
        parentRec_.handler = [this](HWND h, UINT m, WPARAM wp, LPARAM lp, bool* handled) -> LRESULT {
            switch (m) {
            case WM_NOTIFY: {
                auto* hdr = reinterpret_cast<NMHDR*>(lp);
                // Recorded before onNotify runs, so Count also sees the notifications that a test
                // answers itself.
                codes.push_back(hdr->code);
                if (onNotify)
                    return onNotify(hdr, handled);
                break;
            }
            case WM_COMMAND: commands.push_back(LOWORD(wp)); break;
            case WM_HSCROLL:
            case WM_VSCROLL:
                // The position travels in 16 bits; the cast to short keeps its sign, so 0xFFFF is
                // stored as -1 and not 65535.
                scrolls.push_back(Scroll{m, LOWORD(wp), static_cast<short>(HIWORD(wp)),
                                         reinterpret_cast<HWND>(lp)});
                break;
            case WM_DRAWITEM:
                // Without a drawing callback the message stays unhandled and goes on to
                // DefWindowProcA.
                if (onDraw) {
                    onDraw(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
                    *handled = true;
                    return TRUE;
                }
                break;
            }
            (void)h;
            // The value counts for nothing here: handled is still false, so RecordingProc passes
            // the message to DefWindowProcA and returns that result.
            return 0;
        };
        parent_ = Make(&parentRec_, Class("CcParent", CS_DBLCLKS, COLOR_3DFACE + 1),
                       WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300);
        plat::user::PumpUntilIdle();
    }
    void TearDown() override {
        // The callbacks may capture locals of the test body, which are gone by now, so they are
        // dropped before the base starts taking the windows down.
        onNotify = nullptr;
        onDraw = nullptr;
        UserTest::TearDown();
    }

    HWND Child(const char* cls, DWORD style, int x, int y, int w, int h, UINT id = 100,
               DWORD exStyle = 0, const char* text = "") {
        // For a child window the menu argument of CreateWindowExA carries the control id.
        HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                 parent_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                                 nullptr);
        plat::user::PumpUntilIdle();
        return c;
    }

    // Counts by code alone, whichever control sent the notification.
    int Count(UINT code) const {
        int n = 0;
        for (UINT c : codes)
            n += c == code;
        return n;
    }

    static COLORREF Sys(int index) { return GetSysColor(index); }

    usertest::Recorder parentRec_;
    HWND parent_ = nullptr;
    std::vector<UINT> codes;
    std::vector<UINT> commands;
    std::vector<Scroll> scrolls;
    std::function<LRESULT(NMHDR*, bool*)> onNotify;
    std::function<void(DRAWITEMSTRUCT*)> onDraw;
};

}  // namespace cctest
