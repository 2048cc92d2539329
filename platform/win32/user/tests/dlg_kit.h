// What the dialog tests share: a clean dialog layer per test, input aimed at controls, and steps
// run one per idle moment of a modal loop.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "UserTestKit.h"
#include "commdlg.h"
#include "plat/Dialogs.h"

namespace dlgtest {

class DialogTest : public usertest::UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        plat::dialogs::ResetDialogTesting();
        plat::user::SetMessageBoxAnswerer(nullptr);
        plat::user::ClearRecordedMessageBoxes();
    }
    void TearDown() override {
        plat::user::SetModalIdleHook(nullptr);
        plat::dialogs::ResetDialogTesting();
        plat::user::SetMessageBoxAnswerer(nullptr);
        UserTest::TearDown();
    }

    static POINT CenterOf(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void Click(HWND h) {
        POINT p = CenterOf(h);
        plat::user::InjectClick(p.x, p.y);
    }
    static void Key(UINT vk) { plat::user::InjectKeyPress(vk); }
    static void ShiftKey(UINT vk) {
        plat::user::InjectKey(VK_SHIFT, true);
        plat::user::InjectKeyPress(vk);
        plat::user::InjectKey(VK_SHIFT, false);
    }
    static void AltKey(UINT vk, char ch) {
        plat::user::InjectKey(VK_MENU, true);
        plat::user::InjectKey(vk, true);
        plat::user::InjectChar(static_cast<unsigned char>(ch));
        plat::user::InjectKey(vk, false);
        plat::user::InjectKey(VK_MENU, false);
    }
    static std::string Text(HWND h) {
        std::string s(static_cast<size_t>(GetWindowTextLengthA(h)) + 1, '\0');
        s.resize(static_cast<size_t>(GetWindowTextA(h, s.data(), static_cast<int>(s.size()))));
        return s;
    }
    static std::string ClassOf(HWND h) {
        char buffer[64] = {};
        GetClassNameA(h, buffer, sizeof buffer);
        return buffer;
    }
    // A rectangle of a control in its parent's client coordinates.
    static RECT RectIn(HWND h, HWND parent) {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Runs one step at each idle moment of the innermost modal loop, with its window. A step
    // leaves a message behind so that the loop comes back for the next one; past the last step
    // the scripted answers and the policy act.
    void Steps(std::vector<std::function<void(HWND)>> steps) {
        steps_ = std::move(steps);
        step_ = 0;
        plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) {
            if (step_ < steps_.size()) {
                steps_[step_++](window);
                PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
            }
        });
    }
    size_t StepsRun() const { return step_; }

    std::vector<std::function<void(HWND)>> steps_;
    size_t step_ = 0;
};

}  // namespace dlgtest
