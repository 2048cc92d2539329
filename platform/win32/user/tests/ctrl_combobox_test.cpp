/*
 * Works COMBOBOX windows of the simple, drop-down and drop-down list kinds with injected input and
 * CB_ messages, and checks selection, text, geometry, owner drawing and the exact order of the
 * CBN_ codes. A box consists of a field, which holds an edit in the first two kinds, and a list
 * window. A dropped list is a top-level window and not a child of the box, so the tests find it
 * among the thread's windows and click on it directly. Opening, choosing and closing all add to
 * commands_, so it is cleared before a gesture whose codes are to be compared alone.
 */
#include "ctrl_kit.h"

namespace {

using ctrltest::ControlTest;
using namespace plat::user;

class ComboBoxTest : public ControlTest {
protected:
    // Makes a box whose items run from "alpha" at index 0 to "epsilon" at 4; the tests count on
    // these indexes. For the drop-down kinds, height covers the field and the dropped list
    // together.
    HWND Combo(DWORD style, int height = 150, UINT id = 300, int x = 10, int y = 10) {
        HWND c = Child("COMBOBOX", "", style, x, y, 120, height, id);
        for (const char* s : {"alpha", "beta", "gamma", "delta", "epsilon"})
            SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        PumpUntilIdle();
        return c;
    }
    // The visible drop-down list of this thread.
    static HWND DroppedList() {
        HWND found = nullptr;
        // Visits the top-level windows of the thread. The callback has to be a plain function, so
        // the lambda captures nothing and the result travels through its LPARAM. It does not stop
        // at a match: of several open lists the last one visited wins, and with none open the
        // result is nullptr.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM p) {
                char cls[32];
                GetClassNameA(h, cls, sizeof cls);
                // The visibility test matters because a closed box keeps its list window, just
                // hidden.
                if (lstrcmpiA(cls, "COMBOLBOX") == 0 && IsWindowVisible(h))
                    *reinterpret_cast<HWND*>(p) = h;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // The point is in the list's client coordinates. It falls outside the list if the item is
    // scrolled out of view.
    static POINT ItemCentre(HWND list, int i) {
        RECT r;
        SendMessageA(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Gives CB_ERR, which is -1, when nothing is chosen.
    static int Sel(HWND c) { return static_cast<int>(SendMessageA(c, CB_GETCURSEL, 0, 0)); }
};

TEST_F(ComboBoxTest, DropDownListOpensOnAClickAndChoosesTheClickedItem) {
    HWND c = Combo(CBS_DROPDOWNLIST);
    // (10, 5) is on the field, away from the arrow: without an edit, the whole field opens the
    // list.
    ClickAt(c, 10, 5);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    // The focus stays on the box while its list is open, so keys go on reaching the box.
    EXPECT_EQ(GetFocus(), c);
    // Below the box, as wide as it.
    RECT cr, lr;
    GetWindowRect(c, &cr);
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.top, cr.bottom);
    EXPECT_EQ(lr.left, cr.left);
    EXPECT_EQ(lr.right - lr.left, cr.right - cr.left);
    // The click gives the box the focus first and then opens the list, so the codes come in that
    // order.
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN}));
    commands_.clear();
    POINT p = ItemCentre(list, 2);
    ClickAt(list, p.x, p.y);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(Sel(c), 2);
    EXPECT_EQ(Text(c), "gamma");
    // In turn: the selection moved, the choice was accepted, the list closed.
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(commands_[0].id, 300u);
    EXPECT_EQ(GetCapture(), nullptr);
    // Choosing the same item again reports no change.
    commands_.clear();
    ClickAt(c, 10, 5);
    // Looks the list up again now that it has been reopened; the item is the one already chosen.
    p = ItemCentre(DroppedList(), 2);
    ClickAt(DroppedList(), p.x, p.y);
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, PressDragAndReleaseChoosesInOneGesture) {
    HWND c = Combo(CBS_DROPDOWNLIST);
    // The button stays down from here to the Release on the list, so the list has to take over a
    // press that began on the box.
    Press(c, 10, 5);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    POINT p = ItemCentre(list, 3);
    MoveTo(list, p.x, p.y);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);  // the list follows the mouse
    // The box already reports the item under the pointer while the button is held; the release
    // then settles it.
    EXPECT_EQ(Sel(c), 3);
    Release(list, p.x, p.y);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Text(c), "delta");
    // Releasing over the box itself leaves the list open for a second click.
    Press(c, 10, 5);
    Release(c, 10, 5);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxTest, AClickOutsideClosesTheListAndKeepsTheChoice) {
    HWND c = Combo(CBS_DROPDOWNLIST);
    SendMessageA(c, CB_SETCURSEL, 1, 0);
    ClickAt(c, 10, 5);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    // Highlights item 4 while item 1 is chosen, so a close that wrongly took the highlighted item
    // would show as 4 below.
    POINT p = ItemCentre(list, 4);
    MoveTo(list, p.x, p.y);  // pointing is not choosing
    // Cleared after the list has opened, so that neither the focus nor CBN_DROPDOWN appears among
    // the closing codes.
    commands_.clear();
    parentRec_.messages.clear();
    // The box and its list end by x = 130 and y = 160, so this point is on the bare parent.
    ClickAt(parent_, 300, 250);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Sel(c), 1);
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_FALSE(parentRec_.Has(WM_LBUTTONDOWN));  // the closing click goes nowhere else
}

TEST_F(ComboBoxTest, KeysChooseWhetherTheListIsOpenOrNot) {
    HWND c = Combo(CBS_DROPDOWNLIST);
    Focus(c);
    // Drops the CBN_SETFOCUS that taking the focus has just caused.
    commands_.clear();
    // With nothing chosen yet, the first Down goes to item 0 and does not skip it.
    Key(VK_DOWN);
    EXPECT_EQ(Sel(c), 0);
    Key(VK_DOWN);
    EXPECT_EQ(Sel(c), 1);
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE}));
    Type("e");  // the next item starting with the letter
    EXPECT_EQ(Text(c), "epsilon");
    Key(VK_HOME);
    EXPECT_EQ(Sel(c), 0);
    commands_.clear();
    Key(VK_F4);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    // The selection goes from 0 to 1 to 2, with a CBN_SELCHANGE at each step although the list is
    // open. Enter then adds just the acceptance and the close.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Sel(c), 2);
    Key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK,
                                           CBN_CLOSEUP}));
    commands_.clear();
    // Alt+Down opens the list as F4 does. No item is pointed at before Escape, so the codes hold a
    // cancel and no change.
    KeyWith(VK_MENU, VK_DOWN);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(c), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // While dropped the box wants Enter and Escape from the dialog manager.
    MSG m{c, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    // The dialog manager passes the key message in lParam. A closed box must not claim Enter, or
    // the dialog's default button would not get it.
    EXPECT_FALSE(SendMessageA(c, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&m)) &
                 DLGC_WANTMESSAGE);
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessageA(c, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTMESSAGE);
}

TEST_F(ComboBoxTest, DropDownBoxTypesInItsEdit) {
    HWND c = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    // The edit is a child window of the box, unlike the dropped list.
    HWND edit = GetWindow(c, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    ClickAt(c, 10, 5);  // on the edit, not the button
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    commands_.clear();
    Type("ga");
    EXPECT_EQ(Text(c), "ga");
    // One pair of codes per letter typed, with the update ahead of the change.
    EXPECT_EQ(Codes(c),
              (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
    // Typing chooses nothing, even though "ga" is the start of "gamma".
    EXPECT_EQ(Sel(c), CB_ERR);
    // A start index of -1 searches from the top. The whole text must match, but its case does not
    // matter.
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("GAMMA")),
              2);
    // The arrow keys in the edit choose from the list; the box's own writing is no edit news.
    commands_.clear();
    // Again the first Down from no choice goes to item 0.
    Key(VK_DOWN);
    EXPECT_EQ(Text(c), "alpha");
    EXPECT_EQ(Codes(c), std::vector<UINT>{CBN_SELCHANGE});
    DWORD from = 0, to = 0;
    // The two parameters are pointers that receive the start and the end; 0 to 5 covers all of
    // "alpha".
    SendMessageA(c, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 5u);  // the chosen text is selected
    // CB_SELECTSTRING needs just the beginning of an item: "del" finds "delta" at 3, chooses it
    // and puts its full text into the edit.
    EXPECT_EQ(
        SendMessageA(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("del")),
        3);
    EXPECT_EQ(Text(c), "delta");
    SendMessageA(c, CB_LIMITTEXT, 3, 0);
    // Empties the edit first, so that the limit of 3 counts from nothing: of the six letters
    // typed, three stay.
    SetWindowTextA(c, "");
    Type("abcdef");
    EXPECT_EQ(Text(c), "abc");
    // The button drops the list.
    RECT r;
    GetClientRect(c, &r);
    // Five pixels in from the right edge is on the button, so the list opens while the focus
    // remains in the edit.
    ClickAt(c, r.right - 5, r.bottom / 2);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(ComboBoxTest, TheDroppedListScrollsByItsBarAndStaysOpen) {
    // At a total height of 100 twelve items do not fit, so the list needs its bar.
    HWND c = Child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 120, 100, 300);
    for (int i = 0; i < 12; ++i) {
        std::string s = "item " + std::to_string(i);
        SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    ClickAt(c, 10, 5);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    // Without the bar, the point worked out below would land on an item, choose it and close the
    // list.
    ASSERT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    RECT w;
    GetWindowRect(list, &w);
    // The bar's width serves as the arrow's height too. The extra 1 steps over the list's border,
    // so the click lands in the middle of the arrow at the bottom right.
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    InjectClick(w.right - 1 - arrow / 2, w.bottom - 1 - arrow / 2);  // the bar's down arrow
    PumpUntilIdle();
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    // One click on the arrow scrolls by one item, so item 1 is now at the top.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    // Using the bar must leave the capture with the list, which needs it to notice a click
    // outside.
    EXPECT_EQ(GetCapture(), list);
    // Asked for after the scrolling, because an item's rectangle moves with the list.
    POINT p = ItemCentre(list, 1);
    ClickAt(list, p.x, p.y);
    EXPECT_EQ(Text(c), "item 1");
}

TEST_F(ComboBoxTest, SimpleBoxShowsItsListUnderTheEdit) {
    HWND c = Combo(CBS_SIMPLE, 120);
    HWND edit = nullptr, list = nullptr;
    // A simple box has both parts as children. They are told apart by class, so their order does
    // not matter; whatever is not the edit is taken as the list.
    for (HWND h = GetWindow(c, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char cls[32];
        GetClassNameA(h, cls, sizeof cls);
        (lstrcmpiA(cls, "EDIT") == 0 ? edit : list) = h;
    }
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    RECT er, lr;
    GetWindowRect(edit, &er);
    GetWindowRect(list, &lr);
    // Greater than bottom - 1 means at or below the edit's bottom edge, so the two may touch.
    EXPECT_GT(lr.top, er.bottom - 1);
    POINT p = ItemCentre(list, 1);
    ClickAt(list, p.x, p.y);
    EXPECT_EQ(Text(c), "beta");
    // A click in the list hands the focus to the edit, so typing can go on there.
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(CountOf(c, CBN_SELCHANGE), 1);
    // The double click is injected in screen coordinates, so the list's point is converted first.
    POINT s = Screen(list, p.x, p.y);
    InjectDoubleClick(s.x, s.y);
    PumpUntilIdle();
    EXPECT_EQ(CountOf(c, CBN_DBLCLK), 1);
}

// The lists the program fills: emptied, filled, a choice by its exact text.
TEST_F(ComboBoxTest, FillingAndChoosingByTheProgram) {
    HWND c = Combo(CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_VSCROLL);
    EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 5);
    // Emptying the box also drops the choice, as the two checks below show.
    EXPECT_EQ(SendMessageA(c, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Sel(c), CB_ERR);
    for (const char* s : {"5", "10", "12", "15"})
        SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    LRESULT i = SendMessageA(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>("12"));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, i, 0), 2);
    EXPECT_EQ(Text(c), "12");
    char buffer[16];
    // The result is the length without the terminator, 2 for "15".
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 2);
    EXPECT_STREQ(buffer, "15");
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXTLEN, 1, 0), 2);
    // There are four items, so index 9 is out of range.
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
    // A drop-down list takes a window text only when it is one of its items.
    EXPECT_EQ(SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("15")), TRUE);
    EXPECT_EQ(Sel(c), 3);
    // A refused text leaves the earlier choice at 3, and so does the failed search for "9".
    EXPECT_EQ(SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("7")), CB_ERR);
    EXPECT_EQ(
        SendMessageA(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("9")),
        CB_ERR);
    EXPECT_EQ(Sel(c), 3);
    // Passing -1 clears the choice. CB_ERR is the normal answer here and no sign of failure.
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(Text(c), "");
    SendMessageA(c, CB_SETITEMDATA, 1, 77);
    EXPECT_EQ(SendMessageA(c, CB_GETITEMDATA, 1, 0), 77);
    // The result is the number of items left. The value 77 set on item 1 moves with it to index 0.
    EXPECT_EQ(SendMessageA(c, CB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageA(c, CB_GETITEMDATA, 0, 0), 77);
    // Nothing above came from the user, and changes made by messages are not announced to the
    // parent.
    EXPECT_TRUE(Codes(c).empty());
    // Sorted boxes sort.
    HWND sorted = Child("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT, 150, 10, 100, 100, 301);
    for (const char* s : {"b", "C", "a"})
        SendMessageA(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The order is a, b, C. Sorting by character code would have put the capital first.
    SendMessageA(sorted, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "C");
}

TEST_F(ComboBoxTest, TheBoxIsAsHighAsItsFieldAndDropsToItsCreatedHeight) {
    HWND c = Combo(CBS_DROPDOWNLIST, 200);
    RECT w;
    GetWindowRect(c, &w);
    // Index -1 asks for the field's own height; the box is 6 pixels higher than that.
    int field = static_cast<int>(SendMessageA(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6;
    EXPECT_EQ(w.bottom - w.top, field);
    RECT dropped;
    // This rectangle covers the field and the list together, so its height is the 200 given at
    // creation.
    SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.top, w.top);
    EXPECT_EQ(dropped.bottom, w.top + 200);
    // Five items fit: the list is as tall as they are.
    int item = static_cast<int>(SendMessageA(c, CB_GETITEMHEIGHT, 0, 0));
    SendMessageA(c, CB_SETDROPPEDWIDTH, 200, 0);
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT lr;
    GetWindowRect(list, &lr);
    // The 2 is the list's border, one pixel at the top and one at the bottom. The list stops at
    // its five items and leaves the rest of the height unused.
    EXPECT_EQ(lr.bottom - lr.top, 5 * item + 2);
    EXPECT_EQ(lr.right - lr.left, 200);
    SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(list));
    // A short box shows fewer items and scrolls.
    HWND small = Combo(CBS_DROPDOWNLIST, field + 2 * item + 2, 302, 150);
    SendMessageA(small, CB_SHOWDROPDOWN, TRUE, 0);
    // The first list is hidden by now, so this lookup can find only the second box's.
    GetWindowRect(DroppedList(), &lr);
    EXPECT_EQ(lr.bottom - lr.top, 2 * item + 2);
}

TEST_F(ComboBoxTest, ADropDownBoxResizedTallerKeepsItsFieldAndDropsToTheNewHeight) {
    HWND c = Combo(CBS_DROPDOWN, 100);
    RECT before;
    GetWindowRect(c, &before);
    int field = before.bottom - before.top;
    // A toolbar places its box with the dropped list's height, as the platform takes it.
    SetWindowPos(c, nullptr, 20, 30, 140, 250, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT w;
    GetWindowRect(c, &w);
    // The 250 passed as the height is kept for the dropped state; the window itself stays as high
    // as its field, while the width is taken as given.
    EXPECT_EQ(w.bottom - w.top, field);
    EXPECT_EQ(w.right - w.left, 140);
    RECT dropped;
    SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // Counted from the top after the move.
    EXPECT_EQ(dropped.bottom, w.top + 250);
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT lr;
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.top, w.bottom);
    SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
    // A simple box has no dropped list: it takes the height it is given.
    HWND simple = Child("COMBOBOX", "", CBS_SIMPLE, 200, 10, 100, 80, 303);
    SetWindowPos(simple, nullptr, 0, 0, 100, 120, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    GetWindowRect(simple, &w);
    EXPECT_EQ(w.bottom - w.top, 120);
}

TEST_F(ComboBoxTest, AScrollBarStyleGoesToTheListNotTheBox) {
    for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_SIMPLE)}) {
        HWND c = Combo(kind | WS_VSCROLL, 150, 320 + kind);
        // With the five from Combo this makes 25 items.
        for (int i = 0; i < 20; ++i)  // more than the list shows
            SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
        PumpUntilIdle();
        // If the box kept the bit itself, the system would put a scroll bar in its own frame and
        // narrow the field.
        EXPECT_FALSE(GetWindowLongA(c, GWL_STYLE) & WS_VSCROLL) << kind;
        RECT w, client;
        GetWindowRect(c, &w);
        GetClientRect(c, &client);
        EXPECT_EQ(client.right, w.right - w.left) << kind;  // no bar beside the field
        // The list has the bar.
        HWND list = nullptr;
        // A simple box's list is a child window, which DroppedList does not visit, so it is
        // searched for among the children.
        if (kind == CBS_SIMPLE) {
            list = GetWindow(c, GW_CHILD);
            while (list) {
                char cls[32];
                GetClassNameA(list, cls, sizeof cls);
                if (lstrcmpiA(cls, "COMBOLBOX") == 0)
                    break;
                list = GetWindow(list, GW_HWNDNEXT);
            }
        } else {
            SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
            list = DroppedList();
        }
        ASSERT_NE(list, nullptr) << kind;
        EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << kind;
        if (kind != CBS_SIMPLE)
            SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
        DestroyWindow(c);
    }
}

TEST_F(ComboBoxTest, OwnerDrawnBoxAsksForTheFieldAndTheItems) {
    std::vector<MEASUREITEMSTRUCT> measures;
    std::vector<DRAWITEMSTRUCT> draws;
    onParent = [&](HWND, UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
        if (m == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // An itemID of -1 asks about the field, others about items. The heights differ, 20 and
            // 16, so that mixing them up would show. The answer goes back through the structure
            // itself.
            mi->itemHeight = mi->itemID == static_cast<UINT>(-1) ? 20 : 16;
            measures.push_back(*mi);
        } else if (m == WM_DRAWITEM) {
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
        } else {
            return 0;
        }
        *handled = true;
        return TRUE;
    };
    // The heights are asked for during creation, so onParent has to be set before this call.
    HWND c = Child("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10, 120, 150, 400);
    // How often and in which order the parent is asked is left open; what counts is that both
    // questions came.
    bool field = false, items = false;
    for (const MEASUREITEMSTRUCT& mi : measures) {
        EXPECT_EQ(mi.CtlType, static_cast<UINT>(ODT_COMBOBOX));
        EXPECT_EQ(mi.CtlID, 400u);
        field |= mi.itemID == static_cast<UINT>(-1);
        items |= mi.itemID == 0;
    }
    EXPECT_TRUE(field);
    EXPECT_TRUE(items);
    EXPECT_EQ(SendMessageA(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    EXPECT_EQ(SendMessageA(c, CB_GETITEMHEIGHT, 0, 0), 16);
    RECT w;
    GetWindowRect(c, &w);
    // The 20 given for the field plus the 6 pixels the box adds.
    EXPECT_EQ(w.bottom - w.top, 26);
    // An owner-drawn box without CBS_HASSTRINGS stores lParam as the item's data and does not read
    // it as text, so plain numbers can be added.
    for (LPARAM data : {11, 22})
        SendMessageA(c, CB_ADDSTRING, 0, data);
    SendMessageA(c, CB_SETCURSEL, 1, 0);
    // Leaves just the repaint that follows the new choice, so back() is the draw of the field.
    draws.clear();
    PumpUntilIdle();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(draws.back().hwndItem, c);
    EXPECT_EQ(draws.back().itemID, 1u);
    EXPECT_EQ(draws.back().itemData, 22u);
    EXPECT_TRUE(draws.back().itemState & ODS_COMBOBOXEDIT);
    draws.clear();
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    PumpUntilIdle();
    // Looks for item 0 drawn in the list: no ODS_COMBOBOXEDIT, the data 11 and the item height of
    // 16. Even there hwndItem names the box, so the parent can tell which control is asking.
    bool listItem = false;
    for (const DRAWITEMSTRUCT& d : draws)
        if (!(d.itemState & ODS_COMBOBOXEDIT) && d.itemID == 0 && d.itemData == 11 &&
            d.hwndItem == c && d.rcItem.bottom - d.rcItem.top == 16)
            listItem = true;
    EXPECT_TRUE(listItem);
}

TEST_F(ComboBoxTest, FocusComesAndGoesOnceAndClosesTheList) {
    HWND list = Combo(CBS_DROPDOWNLIST, 150, 300);
    HWND edit = Combo(CBS_DROPDOWN, 150, 301, 150);
    HWND other = Child("BUTTON", "x", BS_PUSHBUTTON, 10, 200, 40, 20, 302);
    Focus(edit);
    Focus(list);
    SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
    commands_.clear();
    Focus(other);
    EXPECT_FALSE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    // Losing the focus counts as a cancel. The list closes first, and the loss of focus is
    // reported last.
    EXPECT_EQ(Codes(list), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
    Focus(edit);
    Focus(other);
    // The focus really sits in the box's child edit. Passing it on from the box must not show as a
    // second pair of codes.
    EXPECT_EQ(Codes(edit), (std::vector<UINT>{CBN_SETFOCUS, CBN_KILLFOCUS}));
}

}  // namespace
