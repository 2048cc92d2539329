// Where the keyboard's focus lands when a dialog or message box ends: always on a window of the
// program that takes keys, whatever became of the box's owner meanwhile.
#include "dlg_kit.h"

namespace {

using dlgtest::DialogTest;

class DialogFocusTest : public DialogTest {
protected:
    HWND Frame(const char* title = "Frame") {
        return Make(&frame_, Class("FocusFrame"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300,
                    nullptr, 0, 0, title);
    }
    // Whether keys typed now reach the window or one of its children.
    static bool KeysReach(HWND window) {
        HWND focus = GetFocus();
        return focus && (focus == window || IsChild(window, focus)) && IsWindowEnabled(focus) &&
               GetActiveWindow() == GetAncestor(window, GA_ROOT);
    }
    // The form of template 100, modal over the owner; ends with Cancel (Escape).
    static INT_PTR Form(HWND owner) {
        return DialogBoxParamA(
            nullptr, MAKEINTRESOURCEA(100), owner,
            [](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
                if (m == WM_INITDIALOG)
                    return TRUE;
                if (m == WM_COMMAND && (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK)) {
                    EndDialog(h, LOWORD(wp));
                    return TRUE;
                }
                return FALSE;
            },
            0);
    }
    usertest::Recorder frame_;
};

// A box over the frame gives the frame the keys back.
TEST_F(DialogFocusTest, ABoxOverTheFrameGivesItTheKeysBack) {
    HWND frame = Frame();
    SetActiveWindow(frame);
    Steps({[](HWND) { Key(VK_RETURN); }});
    EXPECT_EQ(MessageBoxA(frame, "Done.", "Kavlo", MB_OK), IDOK);
    EXPECT_TRUE(KeysReach(frame));
}

// A box the program shows over its frame while a dialog holds the frame disabled (a timer's
// warning over an open dialog): once it ends, the keys go to the dialog, not to the disabled
// frame, so Escape then closes the dialog.
TEST_F(DialogFocusTest, ABoxClosedWhileADialogIsUpGivesTheKeysToTheDialog) {
    HWND frame = Frame();
    SetActiveWindow(frame);
    bool dialogHasKeys = false;
    HWND dialog = nullptr;
    Steps({
        [&](HWND d) {
            dialog = d;
            EXPECT_EQ(MessageBoxA(frame, "The source deck does not answer.", "Kavlo", MB_OK), IDOK);
            dialogHasKeys = KeysReach(d);
        },
        [](HWND) { Key(VK_RETURN); },  // the box's OK
        [](HWND) { Key(VK_ESCAPE); },  // the dialog's Cancel, when the keys reach it
    });
    EXPECT_EQ(Form(frame), IDCANCEL);
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(dialogHasKeys);
    EXPECT_EQ(StepsRun(), 3u);
    EXPECT_TRUE(KeysReach(frame));
}

// A task-modal box without an owner disables every window of the thread while it shows; when it
// ends, the frame is enabled again and has the keys.
TEST_F(DialogFocusTest, ATaskModalBoxWithoutAnOwnerGivesTheKeysBackToTheFrame) {
    HWND frame = Frame();
    SetActiveWindow(frame);
    bool frameDisabled = false;
    Steps({[&](HWND) {
        frameDisabled = !IsWindowEnabled(frame);
        Key(VK_RETURN);
    }});
    EXPECT_EQ(MessageBoxA(nullptr, "Insert the tape.", "Kavlo", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_TRUE(frameDisabled);
    EXPECT_TRUE(KeysReach(frame));
}

// The box's owner goes while the box shows (its window closed by the program), and so does the
// box with it: the keys go to the frame that is left.
TEST_F(DialogFocusTest, ABoxWhoseOwnerGoesGivesTheKeysToTheWindowLeft) {
    HWND frame = Frame();
    usertest::Recorder toolRecorder;
    HWND tool = Make(&toolRecorder, Class("FocusTool"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 200, 150,
                     frame, 0, 0, "Tool");
    SetActiveWindow(tool);
    Steps({[&](HWND) { DestroyWindow(tool); }});
    MessageBoxA(tool, "Working...", "Kavlo", MB_OK);
    EXPECT_FALSE(IsWindow(tool));
    EXPECT_TRUE(KeysReach(frame));
}

// A box over a hidden owner: the owner cannot take the keys, another window of the program does.
TEST_F(DialogFocusTest, ABoxOverAHiddenOwnerGivesTheKeysToAShownWindow) {
    HWND frame = Frame();
    usertest::Recorder toolRecorder;
    HWND tool = Make(&toolRecorder, Class("FocusTool"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 200, 150,
                     nullptr, 0, 0, "Tool");
    SetActiveWindow(tool);
    Steps({[&](HWND) { ShowWindow(tool, SW_HIDE); },
           [](HWND) { Key(VK_RETURN); }});
    EXPECT_EQ(MessageBoxA(tool, "Saved.", "Kavlo", MB_OK), IDOK);
    EXPECT_TRUE(KeysReach(frame));
}

}  // namespace
