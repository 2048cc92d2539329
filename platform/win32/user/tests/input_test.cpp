/*
 * Drives mouse, keyboard, focus, activation, cursor and caret behaviour of the window system
 * without a real display or user. A test typically makes windows whose messages go to a Recorder,
 * queues input with the Inject functions, then calls PumpUntilIdle to dispatch it before checking
 * messages and state. Queued input has no effect until something pumps it, whereas calls such as
 * SetFocus, EnableWindow and ReleaseCapture send their messages before they return and are checked
 * at once. Time for double clicks and caret blinking comes from plat::Clock, which the tests
 * advance by hand. Many windows are borderless popups at the screen origin, so their client and
 * screen coordinates are the same numbers.
 */
#include <thread>

#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;
using namespace plat::user;

class InputTest : public UserTest {
protected:
    static POINT Origin(HWND w) {
        POINT p{0, 0};
        ClientToScreen(w, &p);
        return p;
    }
};
// Adds nothing to the fixture; it only gives the focus and activation tests a suite name of their
// own.
class FocusTest : public UserTest {};

TEST_F(InputTest, AClickActivatesThenArrivesInClientCoordinates) {
    const char* cls = Class("InClick");
    Recorder ra, rb;
    std::vector<std::pair<UINT, LPARAM>> seen;
    // WM_ACTIVATE carries its activation state in wParam, while the other three messages have the
    // value of interest in lParam, so the log picks the parameter by message.
    ra.handler = [&](HWND, UINT m, WPARAM wp, LPARAM lp, bool*) -> LRESULT {
        if (m == WM_LBUTTONDOWN || m == WM_MOUSEACTIVATE || m == WM_ACTIVATE || m == WM_SETCURSOR)
            seen.emplace_back(m, m == WM_ACTIVATE ? static_cast<LPARAM>(wp) : lp);
        return 0;
    };
    HWND a = Make(&ra, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Made last, so this window holds the activation and the click on the first one has something
    // to change.
    HWND b = Make(&rb, cls, WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    PumpUntilIdle();
    ASSERT_EQ(GetActiveWindow(), b);
    // Drops the messages from creation, so that the log holds only what the click causes.
    seen.clear();
    InjectClick(30, 40);
    PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    // (the mouse move before the press set the cursor too)
    while (!seen.empty() && seen.front().first != WM_MOUSEACTIVATE)
        seen.erase(seen.begin());
    // Guards the fixed indexes 0 to 3 below; with the leading messages trimmed, index 0 is the
    // WM_MOUSEACTIVATE.
    ASSERT_GE(seen.size(), 4u);
    // The low word of lParam is the hit-test code and the high word is the mouse message that
    // caused the activation.
    EXPECT_EQ(seen[0],
              (std::pair<UINT, LPARAM>{WM_MOUSEACTIVATE, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)}));
    EXPECT_EQ(seen[1], (std::pair<UINT, LPARAM>{WM_ACTIVATE, WA_CLICKACTIVE}));
    EXPECT_EQ(seen[2].first, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(seen[3], (std::pair<UINT, LPARAM>{WM_LBUTTONDOWN, MAKELPARAM(30, 40)}));
    EXPECT_TRUE(ra.Has(WM_LBUTTONUP));
    EXPECT_TRUE(rb.Has(WM_ACTIVATEAPP) == false);  // one thread: no application switch
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 30);
}

TEST_F(InputTest, MouseActivationCanEatTheClick) {
    const char* cls = Class("InEat");
    Recorder ra, rb;
    // The same value is returned for every message, but it is marked as handled only for
    // WM_MOUSEACTIVATE, so the others keep their normal processing.
    ra.handler = [](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        *handled = m == WM_MOUSEACTIVATE;
        return MA_ACTIVATEANDEAT;
    };
    HWND a = Make(&ra, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Make(&rb, cls, WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    InjectClick(10, 10);
    PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_FALSE(ra.Has(WM_LBUTTONDOWN));
    // Only the press is eaten; the release of the same click still arrives.
    EXPECT_TRUE(ra.Has(WM_LBUTTONUP));
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyle) {
    const char* with = Class("InDbl", CS_DBLCLKS);
    const char* without = Class("InNoDbl");
    Recorder ra, rb;
    Make(&ra, with, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Make(&rb, without, WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    // Both windows get the same input. With CS_DBLCLKS the second press becomes WM_LBUTTONDBLCLK,
    // giving one of each; without it both presses stay WM_LBUTTONDOWN, giving two and none.
    InjectDoubleClick(10, 10);
    InjectDoubleClick(210, 10);
    PumpUntilIdle();
    EXPECT_EQ(ra.Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(ra.Count(WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(rb.Count(WM_LBUTTONDOWN), 2);
    EXPECT_EQ(rb.Count(WM_LBUTTONDBLCLK), 0);
    // Too far apart in time is two clicks.
    ra.messages.clear();
    InjectClick(10, 10);
    // One tick past the limit on the test clock, so no real waiting is needed. The clicks share a
    // position, which leaves time as the only reason not to pair them.
    plat::Clock::Advance(GetDoubleClickTime() + 1);
    InjectClick(10, 10);
    PumpUntilIdle();
    EXPECT_EQ(ra.Count(WM_LBUTTONDOWN), 2);
}

TEST_F(InputTest, CaptureKeepsTheMouseAndReportsItsLoss) {
    const char* cls = Class("InCapture");
    Recorder ra, rb;
    std::vector<LPARAM> moves;
    ra.handler = [&](HWND, UINT m, WPARAM, LPARAM lp, bool*) -> LRESULT {
        if (m == WM_MOUSEMOVE)
            moves.push_back(lp);
        return 0;
    };
    HWND a = Make(&ra, cls, WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    Make(&rb, cls, WS_POPUP | WS_VISIBLE, 300, 100, 50, 50);
    // SetCapture returns the previous capture window, and there was none.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    // This point is outside both windows, since the second one starts at y 100; only the capture
    // brings the move to the first.
    InjectMouseMove(320, 90);
    PumpUntilIdle();
    ASSERT_EQ(moves.size(), 1u);
    // Captured moves are relative to the capture window even outside it: 320 - 100 = 220 and 90 -
    // 100 = -10. The GET_X and GET_Y macros keep the sign, where HIWORD would turn -10 into 65526.
    EXPECT_EQ(GET_X_LPARAM(moves[0]), 220);
    EXPECT_EQ(GET_Y_LPARAM(moves[0]), -10);
    EXPECT_FALSE(rb.Has(WM_MOUSEMOVE));
    ReleaseCapture();
    // Checked without a pump, because the notice is sent from within ReleaseCapture.
    EXPECT_TRUE(ra.Has(WM_CAPTURECHANGED));
    EXPECT_EQ(GetCapture(), nullptr);
    // Now over the second window, which gets the move because nothing holds the capture any more.
    InjectMouseMove(321, 110);
    PumpUntilIdle();
    EXPECT_TRUE(rb.Has(WM_MOUSEMOVE));
}

TEST_F(InputTest, DraggingTheCaptionMovesTheWindow) {
    const char* cls = Class("InDrag");
    Recorder r;
    HWND w =
        Make(&r, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 120, nullptr, 0, 0, "Drag me");
    PumpUntilIdle();
    // The whole drag is queued before the pump because the move loop runs inside the dispatch of
    // the press and ends only when the button comes up. The pointer travels from (150,60) to
    // (180,100), that is +30 and +40, so the window goes from (50,50) to (80,90).
    InjectMouseMove(150, 60);
    InjectMouseButton(0, true, 150, 60);
    InjectMouseMove(170, 90);
    InjectMouseMove(180, 100);
    InjectMouseButton(0, false, 180, 100);
    PumpUntilIdle();
    RECT rc;
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 80);
    EXPECT_EQ(rc.top, 90);
    EXPECT_TRUE(r.Has(WM_NCLBUTTONDOWN));
    EXPECT_TRUE(r.Has(WM_ENTERSIZEMOVE));
    EXPECT_TRUE(r.Has(WM_EXITSIZEMOVE));
    EXPECT_TRUE(r.Has(WM_MOVING));
    // The move loop takes the capture while it runs and must give it back at the end.
    EXPECT_EQ(GetCapture(), nullptr);

    // The bottom-right corner sizes it.
    InjectMouseMove(rc.right - 1, rc.bottom - 1);
    // The right and bottom of a window rectangle are exclusive, so the corner pixel is one less in
    // each direction. Going from -1 to +29 and from -1 to +9 adds 30 and 10, turning 200 by 120
    // into 230 by 130.
    InjectMouseButton(0, true, rc.right - 1, rc.bottom - 1);
    InjectMouseMove(rc.right + 29, rc.bottom + 9);
    InjectMouseButton(0, false, rc.right + 29, rc.bottom + 9);
    PumpUntilIdle();
    RECT sized;
    GetWindowRect(w, &sized);
    EXPECT_EQ(sized.right - sized.left, 230);
    EXPECT_EQ(sized.bottom - sized.top, 130);
    EXPECT_TRUE(r.Has(WM_SIZING));
}

TEST_F(InputTest, CaptionButtonsCloseAndMinimise) {
    const char* cls = Class("InButtons");
    Recorder r;
    HWND w =
        Make(&r, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 120, nullptr, 0, 0, "Buttons");
    PumpUntilIdle();
    RECT rc;
    GetWindowRect(w, &rc);
    // WM_NCHITTEST takes screen coordinates. The window spans (50,50) to (250,170), so this point
    // is (236,63); the probes below step left from it to x 218 and x 202 for the other two
    // buttons.
    POINT close{rc.right - 4 - 2 - 8, rc.top + 4 + 2 + 7};
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(close.x - 18, close.y)), HTMAXBUTTON);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(close.x - 34, close.y)), HTMINBUTTON);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 8, close.y)), HTSYSMENU);
    // One pixel in from the left edge is the sizing border. At 60 down it is the plain left side,
    // while at 1 down the corner wins and sizes both ways.
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 1, rc.top + 60)), HTLEFT);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 1, rc.top + 1)), HTTOPLEFT);

    // Pressed then released elsewhere: nothing.
    InjectMouseMove(close.x, close.y);
    // The button acts on release, not on press: letting go 60 left and 40 below must leave the
    // window alive.
    InjectMouseButton(0, true, close.x, close.y);
    InjectMouseMove(close.x - 60, close.y + 40);
    InjectMouseButton(0, false, close.x - 60, close.y + 40);
    PumpUntilIdle();
    EXPECT_TRUE(IsWindow(w));
    InjectClick(close.x - 34, close.y);
    PumpUntilIdle();
    EXPECT_TRUE(IsIconic(w));
    // Puts the window back at its old place, so that the close point worked out earlier is valid
    // again.
    ShowWindow(w, SW_RESTORE);
    InjectClick(close.x, close.y);
    PumpUntilIdle();
    // The click ends in the default handling of WM_CLOSE, which destroys the window.
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(InputTest, KeysGoToTheFocusWithStateAndCharacters) {
    const char* cls = Class("InKeys");
    Recorder r;
    std::vector<std::pair<UINT, WPARAM>> keys;
    bool shiftDuringChar = false;
    r.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        // This range takes in the character and system key messages as well as plain presses and
        // releases.
        if (m >= WM_KEYFIRST && m <= WM_KEYLAST) {
            keys.emplace_back(m, wp);
            // GetKeyState follows the messages as they are processed, so Shift has to be sampled
            // inside the handler; once the pump is done it reads as up again.
            if (m == WM_CHAR && wp == 'A')
                shiftDuringChar = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        }
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    SetFocus(w);
    InjectText("aA");
    PumpUntilIdle();
    // Both letters use the virtual key 'A'; only the WM_CHAR value tells them apart. The capital
    // is wrapped in a Shift press and release that InjectText adds by itself.
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_SHIFT},
        {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(shiftDuringChar);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);

    // A key made by the program is translated with the layout.
    keys.clear();
    // Only a press is posted, so no WM_KEYUP is expected; the WM_CHAR comes from the translation
    // done while pumping.
    PostMessageA(w, WM_KEYDOWN, '7', 0x00080001);
    PumpUntilIdle();
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, '7'}, {WM_CHAR, '7'}}));

    // Alt combinations are system keys; the lParam carries the scan code and the transitions.
    keys.clear();
    // Declared outside the handler so that the flags of the X release can be checked after the
    // pump.
    LPARAM upFlags = 0;
    r.handler = [&](HWND, UINT m, WPARAM wp, LPARAM lp, bool* handled) -> LRESULT {
        keys.emplace_back(m, wp);
        if (m == WM_SYSKEYUP && wp == 'X')
            upFlags = lp;
        *handled = m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR;  // no menu here
        return 0;
    };
    // Alt stays down across the whole X press and release, which is what turns them into system
    // key messages.
    InjectKey(VK_MENU, true);
    InjectKeyPress('X');
    InjectKey(VK_MENU, false);
    PumpUntilIdle();
    // This handler logs every message, not just keys, so the checks also show that nothing comes
    // between the first four.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[0], (std::pair<UINT, WPARAM>{WM_SYSKEYDOWN, VK_MENU}));
    EXPECT_EQ(keys[1], (std::pair<UINT, WPARAM>{WM_SYSKEYDOWN, 'X'}));
    // The character is lower case because Shift is not down.
    EXPECT_EQ(keys[2], (std::pair<UINT, WPARAM>{WM_SYSCHAR, 'x'}));
    // Bits 16 to 23 hold the scan code of X. Bit 29 says Alt was down at the time, and bit 31
    // marks a release.
    EXPECT_EQ((upFlags >> 16) & 0xFF, 0x2D);
    EXPECT_TRUE(upFlags & (1u << 29));
    EXPECT_TRUE(upFlags & (1u << 31));
}

TEST_F(InputTest, DisabledWindowsBeepInsteadOfClicking) {
    const char* cls = Class("InDisabled");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, 50, 50);
    InjectClick(10, 10);
    PumpUntilIdle();
    EXPECT_FALSE(r.Has(WM_LBUTTONDOWN));
    // A click is a press and a release, yet it gives one beep, not two.
    EXPECT_EQ(RecordedMessageBeeps().size(), 1u);
    EnableWindow(w, TRUE);
    EXPECT_TRUE(r.Has(WM_ENABLE));
    InjectClick(10, 10);
    PumpUntilIdle();
    EXPECT_TRUE(r.Has(WM_LBUTTONDOWN));
}

TEST_F(InputTest, WheelGoesToTheFocusAndUpToItsParent) {
    const char* cls = Class("InWheel");
    Recorder rp, rc;
    std::vector<WPARAM> wheels;
    rp.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        if (m == WM_MOUSEWHEEL)
            wheels.push_back(wp);
        return 0;
    };
    HWND p = Make(&rp, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND c = Make(&rc, cls, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p);
    SetFocus(c);
    // The point is far outside both windows, which shows that the wheel follows the focus and not
    // the pointer. The child does not handle it, so default processing passes it on to the parent.
    InjectWheel(-120, 300, 300);
    PumpUntilIdle();
    EXPECT_TRUE(rc.Has(WM_MOUSEWHEEL));
    ASSERT_EQ(wheels.size(), 1u);
    // The delta is the signed high word of wParam, so the macro is needed to get -120 back.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0]), -120);
}

TEST_F(InputTest, ChildClicksNotifyTheParents) {
    const char* cls = Class("InParentNotify");
    Recorder rp, rc;
    LPARAM where = 0;
    // The low word of wParam names the child event; the test keeps only button presses, since
    // WM_PARENTNOTIFY also reports creation and destruction.
    rp.handler = [&](HWND, UINT m, WPARAM wp, LPARAM lp, bool*) -> LRESULT {
        if (m == WM_PARENTNOTIFY && LOWORD(wp) == WM_LBUTTONDOWN)
            where = lp;
        return 0;
    };
    HWND p = Make(&rp, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Make(&rc, cls, WS_CHILD | WS_VISIBLE, 20, 30, 50, 50, p);
    InjectClick(25, 35);
    PumpUntilIdle();
    // The position is in the parent's client coordinates, (25,35), although the child at (20,30)
    // sees the same press at (5,5).
    EXPECT_EQ(where, MAKELPARAM(25, 35));
    EXPECT_TRUE(rc.Has(WM_LBUTTONDOWN));
    EXPECT_TRUE(rc.Has(WM_MOUSEACTIVATE));
}

TEST_F(InputTest, DragDetectWaitsForTheMouseToLeaveTheZone) {
    const char* cls = Class("InDragDetect");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // DragDetect reads the queue in its own loop, so the input is queued beforehand and not
    // pumped. The move to x 30 is 20 pixels from the start, which counts as a drag.
    InjectMouseMove(12, 10);
    InjectMouseMove(30, 10);
    InjectMouseButton(0, false, 30, 10);
    EXPECT_TRUE(DragDetect(w, POINT{10, 10}));
    // Clears whatever the first call left in the queue, so that an old release cannot end the
    // second call early.
    PumpUntilIdle();
    InjectMouseMove(11, 11);
    // The button comes up after a move of only one pixel each way, so this is a click and not a
    // drag.
    InjectMouseButton(0, false, 11, 11);
    EXPECT_FALSE(DragDetect(w, POINT{10, 10}));
}

TEST_F(InputTest, TheUsKeyboardLayout) {
    char name[KL_NAMELENGTH];
    EXPECT_TRUE(GetKeyboardLayoutNameA(name));
    EXPECT_STREQ(name, "00000409");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)), 0x04090409u);
    SetKeyboardLayoutName("0000040D");
    GetKeyboardLayoutNameA(name);
    EXPECT_STREQ(name, "0000040D");
    // The US layout must be back before the lookups below, which expect its keys.
    SetKeyboardLayoutName("00000409");

    EXPECT_EQ(VkKeyScanA('a'), 'A');
    // The high byte of the result is the shift state, where 1 means Shift, and the low byte is the
    // virtual key. So '!' comes out as Shift with the '1' key.
    EXPECT_EQ(VkKeyScanA('A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScanA('!'), 0x100 | '1');
    EXPECT_EQ(VkKeyScanA('?'), 0x100 | VK_OEM_2);
    EXPECT_EQ(VkKeyScanA('\r'), VK_RETURN);
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), static_cast<UINT>(','));
    // One byte per virtual key, with the high bit 0x80 set while the key is down; all zero means
    // no key is held.
    BYTE state[256] = {};
    WORD ch = 0;
    EXPECT_EQ(ToAscii('Q', 0x10, state, &ch, 0), 1);
    EXPECT_EQ(ch, 'q');
    state[VK_SHIFT] = 0x80;
    ToAscii('2', 0x03, state, &ch, 0);
    EXPECT_EQ(ch, '@');
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = 0x80;
    // Ctrl with a letter gives its control character: 'C' is 0x43, and 0x43 - 0x40 = 3.
    ToAscii('C', 0x2E, state, &ch, 0);
    EXPECT_EQ(ch, 3);
    char key[64];
    // The scan code sits in bits 16 to 23, as in a key message's lParam, and the return value is
    // the length without the terminator.
    EXPECT_EQ(GetKeyNameTextA(0x1D << 16, key, sizeof key), 4);
    EXPECT_STREQ(key, "Ctrl");
    // Bit 24 marks an extended key, which separates the arrow from the numeric keypad key with the
    // same scan code.
    GetKeyNameTextA((0x48 << 16) | (1 << 24), key, sizeof key);
    EXPECT_STREQ(key, "Up");
    // A size of 2 leaves room for one character and the terminator, so the name is cut to "F".
    GetKeyNameTextA(0x3B << 16, key, 2);
    EXPECT_STREQ(key, "F");
}

TEST_F(InputTest, TheClassCursorIsSetOverTheClient) {
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    ASSERT_TRUE(cross);
    // Registered by hand because the test needs a class cursor of its own; the name is then added
    // to the fixture's list of registered classes.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = cross;
    wc.lpszClassName = "InCursor";
    ASSERT_TRUE(RegisterClassA(&wc));
    registered_.push_back("InCursor");
    HWND w = CreateWindowExA(0, "InCursor", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                             nullptr, nullptr, nullptr, nullptr);
    InjectMouseMove(100, 100);
    PumpUntilIdle();
    EXPECT_EQ(GetCursor(), cross);
    // On the border the hit-test code chooses the cursor, not the class: the left edge gives the
    // horizontal sizing arrow. Loading a system cursor again returns the same shared handle, so
    // the handles can be compared.
    InjectMouseMove(1, 100);  // the sizing border
    PumpUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    (void)w;
}

TEST_F(InputTest, TheCaretInvertsItsPlaceAndHidesForPaint) {
    const char* cls = Class("InCaret");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    PumpUntilIdle();
    // Without a bitmap the caret is a solid block, here 2 wide and 10 high. At x 20 it covers
    // columns 20 and 21, so column 22 must stay white.
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    SetCaretPos(20, 30);
    EXPECT_EQ(Pixel(20, 30), RGB(255, 255, 255));  // hidden until shown
    ShowCaret(w);
    EXPECT_EQ(Pixel(20, 30), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(22, 30), RGB(255, 255, 255));
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 20);
    // It blinks on the clock.
    plat::Clock::Advance(GetCaretBlinkTime() + 1);
    // Advancing the clock only makes the blink due; the pump is what carries it out.
    PumpUntilIdle();
    EXPECT_EQ(Pixel(20, 30), RGB(255, 255, 255));
    plat::Clock::Advance(GetCaretBlinkTime() + 1);
    PumpUntilIdle();
    EXPECT_EQ(Pixel(20, 30), RGB(0, 0, 0));
    // A repaint does not leave it doubled.
    InvalidateRect(w, nullptr, TRUE);
    // The caret is drawn by inverting pixels, so painting has to take it off first and put it back
    // afterwards. Inverting once too often would leave this pixel white.
    PumpUntilIdle();
    EXPECT_EQ(Pixel(20, 30), RGB(0, 0, 0));
    HideCaret(w);
    EXPECT_EQ(Pixel(20, 30), RGB(255, 255, 255));
    EXPECT_TRUE(DestroyCaret());
    // The first call removed the caret, so there is none left to destroy.
    EXPECT_FALSE(DestroyCaret());
}

TEST_F(FocusTest, FocusMovesWithMessagesInOrder) {
    const char* cls = Class("FocusOrder");
    Recorder rp, ra, rb;
    std::vector<std::pair<char, UINT>> log;
    // Builds a handler that logs focus changes under a letter. The letter is captured by value
    // because the parameter is gone once the handler is returned, while the log is shared by
    // reference.
    auto tag = [&](char who) {
        return [&log, who](HWND, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
            if (m == WM_SETFOCUS || m == WM_KILLFOCUS)
                log.emplace_back(who, m);
            return 0;
        };
    };
    ra.handler = tag('a');
    rb.handler = tag('b');
    HWND p = Make(&rp, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND a = Make(&ra, cls, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p);
    HWND b = Make(&rb, cls, WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, p);
    SetFocus(a);
    log.clear();
    // SetFocus returns the window that had the focus before. The loser hears of it before the
    // winner does, and both messages are sent during the call.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(log, (std::vector<std::pair<char, UINT>>{{'a', WM_KILLFOCUS}, {'b', WM_SETFOCUS}}));
    // Hiding the focus gives it to the parent; disabling it loses it.
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetFocus(), p);
    SetFocus(a);
    EnableWindow(a, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    // A disabled window takes no focus, nor does a window inside a disabled one.
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(a, TRUE);
    // The child is enabled again here, so only its disabled parent can be what refuses the focus.
    EnableWindow(p, FALSE);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(p, TRUE);
    SetFocus(a);
    DestroyWindow(a);
    // Destroying the focused child hands the focus to its parent, as hiding it did.
    EXPECT_EQ(GetFocus(), p);
}

TEST_F(FocusTest, TheFocusAnswersWithoutAnyDisplay) {
    ASSERT_FALSE(plat::display::IsPresenting());
    const char* cls = Class("FocusHeadless");
    Recorder r;
    r.handler = [](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
        if (m == 3046) {  // "keep the focus?", as commands ask
            *reinterpret_cast<BOOL*>(wp) = TRUE;
            *handled = true;
        }
        return 0;
    };
    // Made without WS_VISIBLE: a window need not be shown to hold the focus.
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    SetFocus(w);
    EXPECT_EQ(GetFocus(), w);
    BOOL keep = FALSE;
    // wParam carries the address of a local. That works because SendMessageA returns only after
    // the handler has written its answer.
    SendMessageA(GetFocus(), 3046, reinterpret_cast<WPARAM>(&keep), 0);
    EXPECT_TRUE(keep);
}

TEST_F(FocusTest, ActivationFollowsClosingAndOwners) {
    const char* cls = Class("FocusOwners");
    Recorder ro, rd, rx;
    std::vector<int> app;
    ro.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        if (m == WM_ACTIVATEAPP)
            app.push_back(static_cast<int>(wp));
        return 0;
    };
    HWND owner = Make(&ro, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
    HWND other = Make(&rx, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 100, 100);
    // Created last, so it is active and has the unrelated window as well as its owner to hand the
    // activation to.
    HWND dialog = Make(&rd, cls, WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 100, 80, owner);
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(GetLastActivePopup(owner), dialog);
    // Bringing the owner up brings its popup above it.
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), dialog);
    // GW_HWNDNEXT is the next window below, so the owner must lie directly under its dialog with
    // nothing between them.
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), owner);
    DestroyWindow(dialog);
    EXPECT_EQ(GetActiveWindow(), owner);  // the owner takes over, not the other window
    (void)other;

    // Another thread's window taking the activation switches applications.
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(app.front(), TRUE);  // the first activation of this thread
    app.clear();
    // The window is made and destroyed inside the lambda because DestroyWindow works only on the
    // thread that created it.
    std::thread([&] {
        HWND t = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        SetForegroundWindow(t);
        DestroyWindow(t);
    }).join();
    PumpUntilIdle();
    // FALSE comes when the other thread's window takes the foreground, and TRUE when its
    // destruction gives the activation back to the owner.
    EXPECT_EQ(app, (std::vector<int>{FALSE, TRUE}));
    EXPECT_EQ(GetActiveWindow(), owner);
}

}  // namespace
