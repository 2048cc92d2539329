/*
 * Checks an up-down control together with the edit that is its buddy: positions written to the
 * edit and read back from it, clicks, held arrows and arrow keys. Most tests build the pair with
 * MakePair, then send messages or simulated input and compare the position, the buddy's text and
 * the recorded scroll messages. The last test makes its own pair to see the default range and the
 * alignment.
 */
#include "cc_kit.h"

namespace {

using namespace plat::user;

class UpDownTest : public cctest::CommonTest {
protected:
    // The size field of the font toolbar: an edit with an up-down of range 1 to 1000 beside it.
    void MakePair(DWORD extra = UDS_NOTHOUSANDS) {
        edit_ = Child("EDIT", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 60, 20, 1123);
        ud_ = Child(UPDOWN_CLASSA, UDS_ARROWKEYS | UDS_SETBUDDYINT | extra, 70, 10, 16, 20, 1122);
        // The low word is the upper end and the high word the lower one, so this is 1 to 1000.
        SendMessageA(ud_, UDM_SETRANGE, 0, MAKELONG(1000, 1));
        SendMessageA(ud_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
    }
    std::string BuddyText() const {
        char buf[32] = "";
        GetWindowTextA(edit_, buf, sizeof buf);
        return buf;
    }
    // The high word of the answer is an error flag and is dropped here; the cast keeps the sign of
    // a 16-bit position.
    int Pos() const { return static_cast<short>(LOWORD(SendMessageA(ud_, UDM_GETPOS, 0, 0))); }
    void SetPos(int v) { SendMessageA(ud_, UDM_SETPOS, 0, MAKELONG(v, 0)); }

    HWND edit_ = nullptr;
    HWND ud_ = nullptr;
};

TEST_F(UpDownTest, TheBuddyShowsThePositionAndIsReadBack) {
    MakePair();
    EXPECT_EQ(SendMessageA(ud_, UDM_GETRANGE, 0, 0), MAKELONG(1000, 1));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud_, UDM_GETBUDDY, 0, 0)), edit_);
    SetPos(12);
    EXPECT_EQ(BuddyText(), "12");
    // The answer is the former position, 12, while the new one is cut from 5000 to 1000.
    EXPECT_EQ(SendMessageA(ud_, UDM_SETPOS, 0, MAKELONG(5000, 0)), 12);
    EXPECT_EQ(BuddyText(), "1000");  // kept in the range

    // Typed text is the position; text that is no position in the range is an error.
    SetWindowTextA(edit_, "42");
    EXPECT_EQ(SendMessageA(ud_, UDM_GETPOS, 0, 0), MAKELONG(42, 0));
    // No number, a number above 1000 and no text at all: each raises the flag and leaves the last
    // good position, 42.
    for (const char* bad : {"abc", "2000", ""}) {
        SetWindowTextA(edit_, bad);
        LRESULT r = SendMessageA(ud_, UDM_GETPOS, 0, 0);
        EXPECT_NE(HIWORD(r), 0) << bad;
        EXPECT_EQ(LOWORD(r), 42) << bad;
    }
    BOOL error = FALSE;
    // The 32-bit form reports the error through the pointer instead of the high word. The edit is
    // still empty from the loop.
    EXPECT_EQ(SendMessageA(ud_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 42);
    EXPECT_TRUE(error);

    // Thousands separators unless asked not to; hexadecimal on request.
    DestroyWindow(ud_);
    DestroyWindow(edit_);
    MakePair(0);
    SetPos(1000);
    EXPECT_EQ(BuddyText(), "1,000");
    // The position is read back from "1,000", so the separator has to be understood as well as
    // written.
    EXPECT_EQ(Pos(), 1000);
    // The answer is the former base. 1000 is 3E8 in hexadecimal, padded to four digits.
    EXPECT_EQ(SendMessageA(ud_, UDM_SETBASE, 16, 0), 10);
    EXPECT_EQ(BuddyText(), "0x03E8");
    // Only bases 10 and 16 exist; 0 says the call was refused.
    EXPECT_EQ(SendMessageA(ud_, UDM_SETBASE, 7, 0), 0);
}

TEST_F(UpDownTest, AClickAsksTheParentThenStepsAndScrolls) {
    MakePair();
    SetPos(12);
    std::vector<std::pair<int, int>> asked;
    bool refuse = false;
    onNotify = [&](NMHDR* h, bool* handled) -> LRESULT {
        if (h->code != UDN_DELTAPOS)
            return 0;
        EXPECT_EQ(h->idFrom, 1122u);
        auto* nm = reinterpret_cast<NMUPDOWN*>(h);
        asked.emplace_back(nm->iPos, nm->iDelta);
        *handled = true;
        // A nonzero answer forbids the step.
        return refuse;
    };
    ClickAt(ud_, 8, 5);  // the upper half goes towards the upper end of the range
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{12, 1}}));
    EXPECT_EQ(BuddyText(), "13");
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[0].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(scrolls[0].code, SB_THUMBPOSITION);
    EXPECT_EQ(scrolls[0].pos, 13);
    EXPECT_EQ(scrolls[0].from, ud_);
    EXPECT_EQ(scrolls[1].code, SB_ENDSCROLL);

    // The control is 20 high, so y 15 falls on the lower arrow and y 5 on the upper.
    ClickAt(ud_, 8, 15);
    EXPECT_EQ(Pos(), 12);
    refuse = true;
    scrolls.clear();
    ClickAt(ud_, 8, 5);
    EXPECT_EQ(Pos(), 12);
    // A refused step sends no SB_THUMBPOSITION, but the end of the click is still told.
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].code, SB_ENDSCROLL);

    // At the end of the range nothing is asked and nothing moves, unless the range wraps.
    refuse = false;
    asked.clear();
    SetPos(1000);
    ClickAt(ud_, 8, 5);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Pos(), 1000);
    SetWindowLongA(ud_, GWL_STYLE, GetWindowLongA(ud_, GWL_STYLE) | UDS_WRAP);
    ClickAt(ud_, 8, 5);
    EXPECT_EQ(Pos(), 1);
    // The parent is told the real distance of the wrap: 1000 - 999 = 1.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1000, -999}}));
}

TEST_F(UpDownTest, HoldingAnArrowRepeatsOnTheClockFasterAsTimeGoesBy) {
    MakePair();
    SetPos(1);
    Press(ud_, 8, 5);
    EXPECT_EQ(Pos(), 2);
    // The press steps at once; 399 ms and then 1 more place the first repeat at exactly 400 ms.
    PumpFor(399);
    EXPECT_EQ(Pos(), 2);
    PumpFor(1);
    EXPECT_EQ(Pos(), 3);
    // Every 100 ms by 1 for the first two seconds, then by 5 (the default acceleration).
    PumpFor(1500);
    // 15 repeats in 1500 ms: 3 + 15 = 18, now 1900 ms after the press. The next one falls at 2000
    // ms and adds 5, giving 23.
    EXPECT_EQ(Pos(), 18);
    PumpFor(100);
    EXPECT_EQ(Pos(), 23);
    // Dragged off the button it pauses.
    MoveTo(ud_, 40, 5);
    PumpFor(300);
    EXPECT_EQ(Pos(), 23);
    Release(ud_, 40, 5);
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
    PumpFor(500);
    EXPECT_EQ(Pos(), 23);
    UDACCEL acc[3] = {};
    EXPECT_EQ(SendMessageA(ud_, UDM_GETACCEL, 3, reinterpret_cast<LPARAM>(acc)), 3);
    EXPECT_EQ(acc[2].nSec, 5u);
    EXPECT_EQ(acc[2].nInc, 20u);
}

TEST_F(UpDownTest, TheBuddysArrowKeysStepIt) {
    MakePair();
    SetPos(7);
    SetFocus(edit_);
    // The key goes to the edit, which has the focus; UDS_ARROWKEYS lets the up-down act on it. The
    // steps are 7, 8, 7, 6.
    Key(VK_UP);
    EXPECT_EQ(Pos(), 8);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Pos(), 6);
    EXPECT_EQ(BuddyText(), "6");
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
    EXPECT_EQ(GetFocus(), edit_);
}

TEST_F(UpDownTest, TheDefaultRangeRunsDownwardsAndAlignmentTakesFromTheBuddy) {
    HWND edit = Child("EDIT", WS_BORDER, 10, 50, 80, 20, 5);
    // UDS_AUTOBUDDY takes the window before it in the z-order, so the edit has to be made first.
    HWND ud = Child(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 0, 16, 10, 6);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), edit);
    RECT e, u;
    GetWindowRect(edit, &e);
    GetWindowRect(ud, &u);
    // The edit gives up the 16 pixels of the up-down: 80 - 16 = 64. The up-down, made 10 high,
    // takes the edit's height of 20.
    EXPECT_EQ(e.right - e.left, 64);
    EXPECT_EQ(u.left, e.right);
    EXPECT_EQ(u.bottom - u.top, 20);
    // The upper end is 0 and the lower end 100, so the upper arrow counts down, from 50 to 49
    // below.
    EXPECT_EQ(SendMessageA(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    SendMessageA(ud, UDM_SETPOS, 0, MAKELONG(50, 0));
    ClickAt(ud, 8, 5);
    EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 49);
}

}  // namespace
