/*
 * Drives BUTTON windows with injected mouse and keyboard input and with direct messages, then
 * checks state bits, notification codes and drawn pixels. The tests make their own child windows
 * and read what these reported from commands_, which keeps growing until a test clears it, so an
 * expected list of codes covers everything since the last clear. Input and repaints take effect
 * once the message queue has run, so PumpUntilIdle stands between an injected key or a changed
 * state and the check that depends on it.
 */
#include "ctrl_kit.h"

namespace {

using ctrltest::ControlTest;
using namespace plat::user;

class ButtonTest : public ControlTest {};

TEST_F(ButtonTest, ClickNotifiesOnlyWhenReleasedOnTheButton) {
    HWND b = Child("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 101);
    // The press must take both the focus and the capture. With the capture the button goes on
    // receiving mouse moves outside its 80 x 24 area, which the next steps rely on.
    Press(b, 20, 10);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_TRUE(Codes(b).empty());  // nothing until the release
    // (200, 100) lies outside the button, so the pushed look goes, but the press itself is still
    // on: coming back to (30, 12) pushes it again without a new button-down.
    MoveTo(b, 200, 100);
    EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    MoveTo(b, 30, 12);
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    Release(b, 30, 12);
    EXPECT_EQ(Codes(b), std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(commands_.back().id, 101u);
    EXPECT_EQ(GetCapture(), nullptr);

    // Released elsewhere: no click.
    commands_.clear();
    Press(b, 20, 10);
    MoveTo(b, 200, 100);
    Release(b, 200, 100);
    EXPECT_TRUE(Codes(b).empty());
    EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ButtonTest, CheckBoxKindsChangeTheirStateAsTheirKindSays) {
    // afterClicks[n] is the BM_GETCHECK answer after click n + 1 on a fresh box that starts
    // unchecked.
    struct Case {
        DWORD style;
        std::vector<UINT> afterClicks;  // check state after 1, 2, 3 clicks
    } cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the parent decides
    };
    // The boxes get ids 201 to 203. commands_ is not cleared between rounds, so the count of three
    // further down has to belong to the current box alone.
    int id = 200;
    for (const Case& c : cases) {
        HWND b = Child("BUTTON", "Check", c.style, 10, 10, 100, 20, ++id);
        for (UINT expected : c.afterClicks) {
            ClickAt(b, 5, 10);
            EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected))
                << c.style;
        }
        // BS_CHECKBOX notifies three times as well, although its mark stays put: the notification
        // is the parent's cue to set the check.
        EXPECT_EQ(CountOf(b, BN_CLICKED), 3) << c.style;
        DestroyWindow(b);
    }
    // Indeterminate is only for three-state boxes; a two-state box takes it as checked.
    HWND two = Child("BUTTON", "Two", BS_CHECKBOX, 10, 40, 100, 20, 210);
    SendMessageA(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Push buttons have no check.
    HWND push = Child("BUTTON", "Push", BS_PUSHBUTTON, 10, 70, 100, 20, 211);
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonTest, SpaceBarPressesOnDownAndClicksOnUp) {
    HWND b = Child("BUTTON", "Check", BS_AUTOCHECKBOX | BS_NOTIFY, 10, 10, 100, 20, 300);
    // Takes the focus over later. It is made without BS_NOTIFY for the last check of this test.
    HWND other = Child("BUTTON", "Other", BS_PUSHBUTTON, 10, 40, 100, 20, 301);
    Focus(b);
    EXPECT_EQ(Codes(b), std::vector<UINT>{BN_SETFOCUS});
    // Down and up are injected apart so that the state between them can be seen: pushed, but with
    // the old check, since the toggle belongs to the key's release.
    InjectKey(VK_SPACE, true);
    PumpUntilIdle();
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    InjectKey(VK_SPACE, false);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    // BM_GETSTATE packs check, pushed and focus bits into one value. Comparing the whole value
    // also proves that BST_PUSHED is gone.
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), BST_CHECKED | BST_FOCUS);
    // Losing the focus with the space held cancels the press.
    InjectKey(VK_SPACE, true);
    PumpUntilIdle();
    // The key goes up with the focus on the other button, which saw no key down and so must not
    // click either.
    SetFocus(other);
    InjectKey(VK_SPACE, false);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The single BN_CLICKED comes from the first press; the cancelled one adds nothing but the
    // loss of focus.
    EXPECT_EQ(Codes(b), (std::vector<UINT>{BN_SETFOCUS, BN_CLICKED, BN_KILLFOCUS}));
    // Without BS_NOTIFY the focus is not announced.
    EXPECT_TRUE(Codes(other).empty());
}

TEST_F(ButtonTest, AutoRadioButtonClearsTheRestOfItsGroupOnly) {
    // A group runs in creation order from a WS_GROUP button up to the next one, so a1 to a3 form
    // one group and b1 and b2 another. Changing the order of these calls changes the groups.
    HWND a1 = Child("BUTTON", "A1", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 401);
    HWND a2 = Child("BUTTON", "A2", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 402);
    HWND a3 = Child("BUTTON", "A3", BS_AUTORADIOBUTTON, 10, 50, 80, 20, 403);
    HWND b1 = Child("BUTTON", "B1", BS_AUTORADIOBUTTON | WS_GROUP, 110, 10, 80, 20, 404);
    HWND b2 = Child("BUTTON", "B2", BS_AUTORADIOBUTTON, 110, 30, 80, 20, 405);
    // Checks a button in both groups beforehand, so the click on a3 has something to clear in its
    // own group and something to leave alone in the other.
    SendMessageA(a1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(b1, BM_SETCHECK, BST_CHECKED, 0);
    ClickAt(a3, 5, 10);
    EXPECT_EQ(SendMessageA(a1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(a2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(a3, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(b1, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(b2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Codes(a3), std::vector<UINT>{BN_CLICKED});
    // The Tab key enters a radio group at its checked button.
    EXPECT_TRUE(GetWindowLongA(a3, GWL_STYLE) & WS_TABSTOP);
    // None of these buttons was created with WS_TABSTOP, so a3 can have got the bit only by being
    // checked.
    EXPECT_FALSE(GetWindowLongA(a1, GWL_STYLE) & WS_TABSTOP);
    // BM_CLICK, as the dialog manager's arrow keys send it, does the same.
    SendMessageA(a2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(a3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonTest, GroupBoxLetsTheMouseThroughToTheControlsItFrames) {
    // Made first, the frame lies above the buttons inside it.
    HWND group = Child("BUTTON", "Group", BS_GROUPBOX, 5, 5, 200, 100, 410);
    HWND inside = Child("BUTTON", "Inside", BS_AUTOCHECKBOX, 20, 30, 100, 20, 411);
    // WM_NCHITTEST takes screen coordinates. The point is (25, 40) in the parent, well within the
    // frame, which spans 5 to 205 across and 5 to 105 down.
    POINT p = Screen(inside, 5, 10);
    EXPECT_EQ(SendMessageA(group, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTTRANSPARENT);
    ClickAt(inside, 5, 10);
    EXPECT_EQ(SendMessageA(inside, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Where the frame covers nothing, the click reaches the parent, and the frame stays
    // unfocused.
    commands_.clear();
    // This is (155, 85) in the parent: still inside the frame, but right of the check box, which
    // ends at x = 120.
    ClickAt(group, 150, 80);
    EXPECT_TRUE(commands_.empty());
    EXPECT_NE(GetFocus(), group);
    // Other buttons are hit as usual.
    EXPECT_EQ(SendMessageA(inside, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLIENT);
}

TEST_F(ButtonTest, DialogCodesTellTheKinds) {
    // The dialog manager uses these codes to move the default button's frame and to step through
    // radio groups, so a wrong answer upsets keyboard handling in dialogs.
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},
        {BS_AUTO3STATE, DLGC_BUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND b = Child("BUTTON", "x", c.style, 0, 0, 50, 20, 1);
        EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(b);
    }
    // BM_SETSTYLE changes the kind and keeps the other style bits.
    HWND b = Child("BUTTON", "x", BS_PUSHBUTTON | BS_NOTIFY | BS_MULTILINE, 0, 0, 50, 20, 1);
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The mask drops WS_CHILD and the like, leaving the kind and the two bits that must survive.
    EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & (BS_TYPEMASK | BS_NOTIFY | BS_MULTILINE),
              BS_DEFPUSHBUTTON | BS_NOTIFY | BS_MULTILINE);
    // The answer follows the new kind, so it must not be fixed when the button is created.
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ButtonTest, DoubleClicksPressPushButtonsTwiceAndOnlyNotifyRadioAndOwnerDrawn) {
    // None of the three has BS_NOTIFY. Radio and owner-drawn buttons report a double click without
    // it, while a push button takes the second press as one more click.
    HWND push = Child("BUTTON", "Push", BS_PUSHBUTTON, 10, 10, 80, 20, 501);
    HWND radio = Child("BUTTON", "Radio", BS_RADIOBUTTON, 10, 40, 80, 20, 502);
    HWND owner = Child("BUTTON", "", BS_OWNERDRAW, 10, 70, 80, 20, 503);
    for (HWND b : {push, radio, owner}) {
        POINT p = Screen(b, 5, 5);
        InjectDoubleClick(p.x, p.y);
        PumpUntilIdle();
    }
    EXPECT_EQ(Codes(push), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
    EXPECT_EQ(Codes(radio), (std::vector<UINT>{BN_CLICKED, BN_DOUBLECLICKED}));
    EXPECT_EQ(Codes(owner), (std::vector<UINT>{BN_CLICKED, BN_DOUBLECLICKED}));
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentWithTheState) {
    std::vector<DRAWITEMSTRUCT> draws;
    onParent = [&](HWND, UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
        if (m == WM_DRAWITEM) {
            // Keeps a copy, because the structure behind lParam is good only while the message is
            // being handled.
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
            *handled = true;
            return TRUE;
        }
        return 0;
    };
    HWND b = Child("BUTTON", "", BS_OWNERDRAW, 10, 10, 60, 30, 601);
    // Creation alone must have led to a draw. This is an ASSERT because back() on an empty vector
    // is undefined.
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(draws.back().CtlID, 601u);
    EXPECT_EQ(draws.back().hwndItem, b);
    EXPECT_EQ(draws.back().itemState, 0u);
    EXPECT_EQ(draws.back().rcItem.right, 60);
    EXPECT_EQ(draws.back().rcItem.bottom, 30);
    Press(b, 5, 5);
    // Masked to the two bits that a press must set together: pushed, and focused by the same
    // click.
    EXPECT_EQ(draws.back().itemState & (ODS_SELECTED | ODS_FOCUS),
              static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    Release(b, 5, 5);
    // The release takes away ODS_SELECTED, but the focus stays with the button.
    EXPECT_EQ(draws.back().itemState & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_FOCUS));
    EnableWindow(b, FALSE);
    PumpUntilIdle();
    EXPECT_TRUE(draws.back().itemState & ODS_DISABLED);
}

// The classic push button: a raised soft edge, or a shadow frame and the text one pixel down and
// right while pressed; the default button has a frame of its own around that.
TEST_F(ButtonTest, PushButtonDrawsUpDownAndDefault) {
    HWND b = Child("BUTTON", "Go", BS_PUSHBUTTON, 20, 20, 75, 23, 701);
    HWND d = Child("BUTTON", "Go", BS_DEFPUSHBUTTON, 120, 20, 75, 23, 702);
    // The button is 75 x 23, so (0, 0) and (74, 22) are the corners of the outer ring of the edge,
    // and (1, 1) and (73, 21) those of the inner ring.
    EXPECT_EQ(At(b, 0, 0), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(At(b, 1, 1), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(At(b, 74, 22), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(At(b, 73, 21), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(b, 5, 5), GetSysColor(COLOR_3DFACE));
    // Gives the topmost row with a pixel of the text colour, or -1 if there is none. The search
    // keeps to columns 3 to 71 and rows 3 to 19, clear of the edge.
    auto firstRow = [&](HWND w) {
        for (int y = 3; y < 20; ++y)
            for (int x = 3; x < 72; ++x)
                if (At(w, x, y) == GetSysColor(COLOR_BTNTEXT))
                    return y;
        return -1;
    };
    int upRow = firstRow(b);
    // Text ink inside the edges (the dark shadow of the edge is black too).
    auto inkColumns = [&](HWND w) {
        // first is set once, at the leftmost column with ink; last moves on with each further one.
        // The break leaves a column at its first hit. Without ink both stay -1.
        int first = -1, last = -1;
        for (int x = 3; x < 72; ++x)
            for (int y = 3; y < 20; ++y)
                if (At(w, x, y) == GetSysColor(COLOR_BTNTEXT)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::make_pair(first, last);
    };
    // Measured while the button is up, as the reference for the shift below. Columns run from 0 to
    // 74, so the middle is 37.
    auto up = inkColumns(b);
    // A 3 would mean that the edge was taken for ink, and -1 that no text was drawn; the
    // comparisons that follow would then prove nothing.
    ASSERT_GT(up.first, 3);
    // The text is centred.
    EXPECT_NEAR((up.first + up.second) / 2.0, 37, 2);

    // BM_SETSTATE gives the pressed look without input, so neither focus nor capture plays a part
    // in the pixels below.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    PumpUntilIdle();
    // The pressed frame is one pixel thick: opposite corners have the same colour, and (1, 1) is
    // already face.
    EXPECT_EQ(At(b, 0, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(b, 74, 22), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(b, 1, 1), GetSysColor(COLOR_3DFACE));
    auto down = inkColumns(b);
    EXPECT_EQ(down.first, up.first + 1);
    EXPECT_EQ(down.second, up.second + 1);
    EXPECT_EQ(firstRow(b), upRow + 1);

    // The frame takes the outermost pixel and moves the raised edge in by one: (1, 1) here shows
    // what (0, 0) shows on the plain button, and (73, 21) what (74, 22) shows there.
    EXPECT_EQ(At(d, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(At(d, 74, 22), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(At(d, 1, 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(At(d, 73, 21), GetSysColor(COLOR_3DDKSHADOW));
}

TEST_F(ButtonTest, CheckBoxDrawsItsBoxAndMark) {
    HWND b = Child("BUTTON", "Box", BS_AUTO3STATE, 20, 20, 100, 21, 801);
    // The 13-pixel box sits at the left, centred vertically: a sunken edge round a window-coloured
    // inside, the mark's first ink at the top right of the inside.
    int top = (21 - 13) / 2;
    // top is 8 / 2 = 4, so the box covers rows 4 to 16 and columns 0 to 12.
    EXPECT_EQ(At(b, 0, top), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(b, 12, top + 12), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(At(b, 1, top + 1), GetSysColor(COLOR_3DDKSHADOW));
    // Two pixels of edge and one of margin put the mark's left end at column 3 and its top at row
    // 7; 6 further right, column 9 is its right end. Read while unchecked, so a later change of
    // colour is due to the mark.
    COLORREF markSpot = At(b, 2 + 1 + 6, top + 2 + 1);
    EXPECT_EQ(markSpot, GetSysColor(COLOR_WINDOW));
    SendMessageA(b, BM_SETCHECK, BST_CHECKED, 0);
    PumpUntilIdle();
    EXPECT_EQ(At(b, 2 + 1 + 6, top + 2 + 1), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(At(b, 2 + 1, top + 2 + 1 + 2), GetSysColor(COLOR_WINDOWTEXT));  // the tick's foot
    SendMessageA(b, BM_SETCHECK, BST_INDETERMINATE, 0);
    PumpUntilIdle();
    // The third state inks the same spot in the shadow colour, which tells it from a plain check.
    EXPECT_EQ(At(b, 2 + 1 + 6, top + 2 + 1), GetSysColor(COLOR_3DSHADOW));
    // Pressed, the inside turns to the face colour.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    PumpUntilIdle();
    // (3, 7) is the left end of the mark's top row, where the tick has no ink, so the background
    // shows although a mark is still set.
    EXPECT_EQ(At(b, 2 + 1, top + 2 + 1), GetSysColor(COLOR_3DFACE));
    // The label starts right of the box, after the gap.
    int labelStart = -1;
    // The break leaves just the inner loop; the outer condition ends the scan once labelStart is
    // set. If no ink is found it stays -1 and the check below fails too.
    for (int x = 13; x < 100 && labelStart < 0; ++x)
        for (int y = 0; y < 21; ++y)
            if (At(b, x, y) == GetSysColor(COLOR_BTNTEXT)) {
                labelStart = x;
                break;
            }
    EXPECT_GE(labelStart, 13 + 4);
}

TEST_F(ButtonTest, BitmapButtonShowsItsImageCentred) {
    HWND b = Child("BUTTON", "", BS_PUSHBUTTON | BS_BITMAP, 20, 20, 40, 30, 901);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 6);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 8, 6};
    FillRect(mem, &all, red);
    // A bitmap can be selected into one device context at a time, so it must leave this one before
    // the button can draw from it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // BM_SETIMAGE returns the previous image, here none.
    EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
    EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
    EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    PumpUntilIdle();
    // Inside the 4-pixel border the content is 32 x 22; the image goes in its middle.
    int x0 = 4 + (32 - 8) / 2, y0 = 4 + (22 - 6) / 2;
    // x0 is 4 + 12 = 16 and y0 is 4 + 8 = 12. Two opposite corners of the 8 x 6 image are checked,
    // so a shift by one pixel in either direction fails.
    EXPECT_EQ(At(b, x0, y0), RGB(255, 0, 0));
    EXPECT_EQ(At(b, x0 + 7, y0 + 5), RGB(255, 0, 0));
    EXPECT_EQ(At(b, x0 - 1, y0), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(At(b, x0 + 8, y0 + 5), GetSysColor(COLOR_3DFACE));
    // BM_SETIMAGE does not hand the bitmap over, so the test deletes it, after the window that
    // draws from it is gone.
    DestroyWindow(b);
    DeleteObject(red);
    DeleteObject(bm);
}

}  // namespace
