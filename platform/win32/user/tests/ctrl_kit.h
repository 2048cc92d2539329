// What the control tests share: a parent window on the headless desktop that records the
// notifications its controls send, and helpers to click and type at a control.
#pragma once
#include <functional>
#include <vector>

#include "input_kit.h"

namespace ctrltest {

struct Command {
    UINT id;
    UINT code;
    HWND from;
};

class ControlTest : public usertest::InputTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        parentRec_.handler = [this](HWND h, UINT m, WPARAM wp, LPARAM lp,
                                    bool* handled) -> LRESULT {
            if (m == WM_COMMAND && lp)
                commands_.push_back(Command{LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
            if (onParent) {
                LRESULT r = onParent(h, m, wp, lp, handled);
                if (*handled)
                    return r;
            }
            return 0;
        };
        parent_ = Make(&parentRec_, Class("CtrlTestParent", CS_DBLCLKS, COLOR_3DFACE + 1),
                       WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300);
        plat::user::PumpUntilIdle();
    }

    HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, UINT id,
               DWORD exStyle = 0) {
        HWND c =
            CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        plat::user::PumpUntilIdle();
        return c;
    }

    // A key with a modifier held (VK_SHIFT, VK_CONTROL, VK_MENU).
    static void KeyWith(UINT modifier, UINT vk) {
        plat::user::InjectKey(modifier, true);
        plat::user::InjectKeyPress(vk);
        plat::user::InjectKey(modifier, false);
        plat::user::PumpUntilIdle();
    }
    static void Type(const std::string& text) {
        plat::user::InjectText(text);
        plat::user::PumpUntilIdle();
    }
    void Focus(HWND control) {
        SetActiveWindow(parent_);
        SetFocus(control);
        plat::user::PumpUntilIdle();
    }

    // The notification codes one control sent, in order.
    std::vector<UINT> Codes(HWND from) const {
        std::vector<UINT> out;
        for (const Command& c : commands_)
            if (c.from == from)
                out.push_back(c.code);
        return out;
    }
    int CountOf(HWND from, UINT code) const {
        int n = 0;
        for (const Command& c : commands_)
            n += c.from == from && c.code == code;
        return n;
    }

    static std::string Text(HWND h) {
        char buffer[1024];
        GetWindowTextA(h, buffer, sizeof buffer);
        return buffer;
    }

    // Columns of the client rectangle (within rows top..bottom) that hold a pixel of the colour.
    static std::pair<int, int> InkColumns(HWND h, COLORREF ink, int top, int bottom) {
        RECT r;
        GetClientRect(h, &r);
        int first = -1, last = -1;
        for (int x = 0; x < r.right; ++x)
            for (int y = top; y < bottom; ++y)
                if (At(h, x, y) == ink) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    usertest::Recorder parentRec_;
    HWND parent_ = nullptr;
    std::vector<Command> commands_;
    // Extra handling of the parent's messages (owner-draw, colours); set *handled to answer.
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool*)> onParent;
};

}  // namespace ctrltest
