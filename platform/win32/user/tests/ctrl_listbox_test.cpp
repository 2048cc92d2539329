/*
 * Drives the LISTBOX control from outside, with LB_ messages and injected mouse and keyboard
 * input, and checks the replies, the selection and the notifications it sends. The fixture builds
 * and fills the lists, and turns an item index into a click by asking the control where that item
 * lies, so the tests don't depend on the font. Expected scroll positions and heights come from
 * ItemHeight, which must agree with the control's own row height. The later tests put a handler in
 * onParent before creating the list, because there the parent measures, compares and draws the
 * items or answers the keys.
 */
#include "ctrl_kit.h"

namespace {

using ctrltest::ControlTest;
using namespace plat::user;

class ListBoxTest : public ControlTest {
protected:
    // The default height leaves room below four rows of the default font; the click test relies on
    // this when it presses at y 110 and expects to hit no item.
    HWND List(DWORD style, int h = 120, UINT id = 100) {
        return Child("LISTBOX", "", style, 10, 10, 150, h, id);
    }
    // Items go in one at a time through LB_ADDSTRING, so a list with LBS_SORT places each by its
    // order and a plain list keeps the order given.
    static void Add(HWND lb, std::initializer_list<const char*> items) {
        for (const char* s : items)
            SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    static std::string ItemText(HWND lb, int i) {
        // LB_GETTEXT takes no buffer size, so an item's text must fit in 255 characters plus the
        // terminator. The zero fill makes a refused request come back as an empty string.
        char buffer[256] = {};
        SendMessageA(lb, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    // Measures one row as the height of the default GUI font, taken on a screen DC. The tests
    // multiply it to build windows that show an exact number of rows.
    static int ItemHeight() {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        // The DC must get its old font back before it is released.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return tm.tmHeight;
    }
    // Clicks the middle of an item.
    void ClickItem(HWND lb, int i) {
        // The rectangle is in client coordinates and follows the scrolling, so the item has to be
        // in view for the click to land on it.
        RECT r;
        SendMessageA(lb, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        ClickAt(lb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(ListBoxTest, SortedListsOrderWithoutCaseAndFindByPrefixOrExactly) {
    HWND lb = List(LBS_SORT | LBS_NOTIFY);
    Add(lb, {"pear", "Apple", "banana", "apricot"});
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ItemText(lb, 0), "Apple");
    EXPECT_EQ(ItemText(lb, 1), "apricot");
    EXPECT_EQ(ItemText(lb, 2), "banana");
    EXPECT_EQ(ItemText(lb, 3), "pear");
    // The length of "banana", without the terminator.
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 2, 0), 6);
    // Starting from -1 means that item 0 is the first one tried.
    EXPECT_EQ(
        SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AP")),
        0);
    // The search starts after the given item and wraps.
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("ap")), 1);
    // After item 1 come 2 and 3, which don't match, then the search wraps to item 0 and finds
    // "Apple" before it gets back to "apricot".
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("ap")), 0);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("APPLE")),
              0);
    // "app" is a prefix of "Apple", but the exact search compares whole texts.
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("app")),
              LB_ERR);
    // LB_SELECTSTRING searches by prefix like LB_FINDSTRING and also selects the item it returns.
    EXPECT_EQ(
        SendMessageA(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")),
        2);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Codes(lb).empty());  // the program's own changes are not announced
    // Unsorted lists keep the order; LB_INSERTSTRING puts an item where it is told.
    HWND plain = Child("LISTBOX", "", 0, 200, 10, 100, 100, 2);
    Add(plain, {"b", "a"});
    // Between "b" and "a", so the list becomes b, mid, a; the reply is the new item's index.
    EXPECT_EQ(SendMessageA(plain, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("mid")), 1);
    // Index -1 appends, here as item 3.
    EXPECT_EQ(SendMessageA(plain, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("end")),
              3);
    // The list has four items by now, so index 9 is past the end and is refused.
    EXPECT_EQ(SendMessageA(plain, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(ItemText(plain, 1), "mid");
    EXPECT_EQ(ItemText(plain, 2), "a");
    EXPECT_EQ(ItemText(plain, 3), "end");
}

TEST_F(ListBoxTest, ClicksSelectAndNotifyWhenTheListAsksTo) {
    HWND lb = List(LBS_NOTIFY);
    HWND quiet = Child("LISTBOX", "", 0, 200, 10, 100, 100, 2);
    Add(lb, {"zero", "one", "two", "three"});
    Add(quiet, {"zero", "one"});
    ClickItem(lb, 2);
    EXPECT_EQ(GetFocus(), lb);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
    // The press takes the focus before it selects, so the focus code comes first.
    EXPECT_EQ(Codes(lb), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE}));
    RECT two;
    SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&two));
    ClickAt(lb, 5, two.top + 2);  // no change, no notification (and far enough for no double click)
    EXPECT_EQ(CountOf(lb, LBN_SELCHANGE), 1);
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    POINT p = Screen(lb, 5, (r.top + r.bottom) / 2);
    // The first press moves the selection from item 2 to item 1, which is the second
    // LBN_SELCHANGE. The second press finds item 1 already selected and adds only LBN_DBLCLK.
    InjectDoubleClick(p.x, p.y);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(CountOf(lb, LBN_DBLCLK), 1);
    EXPECT_EQ(CountOf(lb, LBN_SELCHANGE), 2);
    // Below the items nothing is chosen.
    ClickAt(lb, 5, 110);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
    // Dragging follows the mouse and reports once, at the release.
    Press(lb, 5, r.top + 1);
    // r is still item 1's rectangle, so two row heights further down is item 3.
    MoveTo(lb, 5, r.top + 1 + 2 * (r.bottom - r.top));
    // The selection has already moved while the button is down; only the notification waits for
    // the release.
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
    Release(lb, 5, r.top + 1 + 2 * (r.bottom - r.top));
    EXPECT_EQ(CountOf(lb, LBN_SELCHANGE), 3);
    // Without LBS_NOTIFY the selection changes silently.
    ClickItem(quiet, 1);
    EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Codes(quiet), std::vector<UINT>{LBN_SETFOCUS});  // focus news come regardless
    // Clicking the other list took the focus away from this one.
    EXPECT_EQ(CountOf(lb, LBN_KILLFOCUS), 1);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScroll) {
    int h = ItemHeight();
    // With no border and no rounding of the height, the client area shows exactly four rows.
    HWND lb =
        Child("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 4 * h, 1);
    for (int i = 0; i < 10; ++i) {
        std::string s = "item " + std::to_string(i);
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    Focus(lb);
    // Forgets the notifications that came with the focus, so the count further down covers the
    // keys alone.
    commands_.clear();
    Key(VK_DOWN);
    // With nothing selected, the first Down selects item 0 and doesn't step past it.
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 0);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
    Key(VK_END);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 9);
    // Ten items with four in view leave 10 - 4 = 6 as the last possible top item.
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 6);
    Key(VK_PRIOR);  // a page is the shown items less one
    // From 9 back by 4 - 1 = 3 items.
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 6);
    Key(VK_HOME);
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0);
    Key(VK_UP);  // already at the top: nothing
    // Five keys changed the selection: Down, Down, End, Page Up and Home. The last Up changed
    // nothing and so sent nothing.
    EXPECT_EQ(CountOf(lb, LBN_SELCHANGE), 5);
    Type("i");  // the next item starting with the character
    // Every item starts with "i", so the search from item 0 stops at the very next one.
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
    // The scroll bar scrolls without selecting.
    SendMessageA(lb, WM_VSCROLL, SB_LINEDOWN, 0);
    // The line moves the top from 0 to 1, and the page adds 4 - 1 = 3 more, giving 4.
    SendMessageA(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 4);
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(lb, SB_VERT, &si);
    // The bar's range is the item indexes 0 to 9 and its page is the number of rows in view.
    EXPECT_EQ(si.nMax, 9);
    EXPECT_EQ(si.nPage, 4u);
    EXPECT_EQ(si.nPos, 4);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, TheScrollBarShowsOnlyWhenItemsOverflow) {
    int h = ItemHeight();
    HWND lb = Child("LISTBOX", "", WS_VSCROLL, 10, 10, 150, 4 * h, 1);
    Add(lb, {"a", "b"});
    // The control takes the style bit off while the items fit, so the style tells whether the bar
    // is showing, not what the list was created with.
    EXPECT_FALSE(GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL);
    // Five items in four rows, which is the first overflow.
    Add(lb, {"c", "d", "e"});
    EXPECT_TRUE(GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL);
    // With LBS_DISABLENOSCROLL the bar stays in place even when there is nothing to scroll.
    HWND keep = Child("LISTBOX", "", WS_VSCROLL | LBS_DISABLENOSCROLL, 200, 10, 150, 4 * h, 2);
    Add(keep, {"a"});
    EXPECT_TRUE(GetWindowLongA(keep, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListBoxTest, IntegralHeightDropsThePartialItem) {
    int h = ItemHeight();
    // Four rows and a half, plus one pixel of border above and one below. Rounding takes the half
    // row off the window, so the client area becomes 4 * h.
    HWND integral = Child("LISTBOX", "", WS_BORDER, 10, 10, 100, 4 * h + 2 + h / 2, 1);
    HWND exact =
        Child("LISTBOX", "", WS_BORDER | LBS_NOINTEGRALHEIGHT, 150, 10, 100, 4 * h + 2 + h / 2, 2);
    RECT r;
    GetClientRect(integral, &r);
    EXPECT_EQ(r.bottom, 4 * h);
    GetClientRect(exact, &r);
    EXPECT_EQ(r.bottom, 4 * h + h / 2);
}

TEST_F(ListBoxTest, ExtendedSelectionTakesShiftRangesAndCtrlToggles) {
    HWND lb = List(LBS_EXTENDEDSEL | LBS_NOTIFY);
    Add(lb, {"0", "1", "2", "3", "4", "5"});
    // Reads the selected indexes in ascending order, at most 16. The max turns LB_ERR, which is
    // negative, into an empty result.
    auto selected = [&] {
        int items[16];
        int n =
            static_cast<int>(SendMessageA(lb, LB_GETSELITEMS, 16, reinterpret_cast<LPARAM>(items)));
        return std::vector<int>(items, items + std::max(n, 0));
    };
    ClickItem(lb, 1);
    EXPECT_EQ(selected(), std::vector<int>{1});
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r));
    // Shift has to be down when the click is handled, so that the range runs from item 1, the
    // anchor left by the plain click, to item 4.
    InjectKey(VK_SHIFT, true);
    ClickAt(lb, 5, r.top + 2);
    InjectKey(VK_SHIFT, false);
    PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4}));
    SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // Ctrl with a click toggles item 2 alone. It also moves the caret and the anchor there, which
    // the Shift+Down step below builds on.
    InjectKey(VK_CONTROL, true);
    ClickAt(lb, 5, r.top + 2);
    InjectKey(VK_CONTROL, false);
    PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(lb, LB_GETCARETINDEX, 0, 0), 2);
    // One for each of the three clicks, whether it set, extended or toggled the selection.
    EXPECT_EQ(CountOf(lb, LBN_SELCHANGE), 3);
    // Shift with the arrows extends from the anchor.
    KeyWith(VK_SHIFT, VK_DOWN);
    // Anchor and caret were both at 2; Down takes the caret to 3, and the range 2 to 3 replaces
    // the old selection, so item 4 drops out.
    EXPECT_EQ(selected(), (std::vector<int>{2, 3}));
    // The messages of multiple selection; LB_SETCURSEL is for single selection only.
    SendMessageA(lb, LB_SETSEL, FALSE, -1);
    // Index -1 stands for all items, so FALSE cleared the whole selection.
    EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 0);
    // First not above last selects the range. In the reverse order, as with 2 and 1 below, the
    // same message deselects it, which leaves item 3 alone.
    SendMessageA(lb, LB_SELITEMRANGEEX, 1, 3);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    SendMessageA(lb, LB_SELITEMRANGEEX, 2, 1);
    EXPECT_EQ(selected(), (std::vector<int>{3}));
    EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 0, 0), LB_ERR);
    HWND single = Child("LISTBOX", "", 0, 200, 10, 100, 100, 2);
    Add(single, {"a"});
    EXPECT_EQ(SendMessageA(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
    // Index -1 clears the selection, and the reply is LB_ERR even though the request was carried
    // out.
    EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesEachClickedItem) {
    HWND lb = List(LBS_MULTIPLESEL);
    Add(lb, {"a", "b", "c"});
    // A click in this style changes its own item and leaves the others alone, so both stay
    // selected without Ctrl.
    ClickItem(lb, 0);
    ClickItem(lb, 2);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 2, 0), 1);
    ClickItem(lb, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 0, 0), 0);
    // The arrows move the focus only; the space bar toggles the focused item.
    Key(VK_DOWN);
    // The last click left the caret on item 0, so Down takes it to 1.
    EXPECT_EQ(SendMessageA(lb, LB_GETCARETINDEX, 0, 0), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 1, 0), 0);
    Key(VK_SPACE);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 1, 0), 1);
    Key(VK_SPACE);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 2, 0), 1);
}

TEST_F(ListBoxTest, DeletingKeepsTheSelectionOnItsItem) {
    HWND lb = List(0);
    Add(lb, {"a", "b", "c", "d"});
    SendMessageA(lb, LB_SETCURSEL, 3, 0);
    // The reply is the number of items left. The selected "d" slides from index 3 to 2, and the
    // selection has to slide with it.
    EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 1, 0), 3);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ItemText(lb, 2), "d");
    // This removes the selected item itself; no neighbour takes the selection over.
    SendMessageA(lb, LB_DELETESTRING, 2, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 7, 0), LB_ERR);
    int h = ItemHeight();
    // The list now holds "a" and "c". One pixel below the first row is item 1, and a high word of
    // 0 means that the point lies on the list.
    EXPECT_EQ(SendMessageA(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), MAKELRESULT(1, 0));
    EXPECT_EQ(HIWORD(SendMessageA(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 10 * h))),
              1);  // past the items
    SendMessageA(lb, LB_SETITEMDATA, 0, 1234);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 0, 0), 1234);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 5, 0), LB_ERR);
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreMeasuredComparedDrawnAndDeletedByTheParent) {
    std::vector<MEASUREITEMSTRUCT> measures;
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<DELETEITEMSTRUCT> deletes;
    int compares = 0;
    // Stands in for the parent's window procedure. It has to be set before items are added,
    // because measuring and comparing happen during LB_ADDSTRING, and it fills the locals above
    // through references.
    onParent = [&](HWND, UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
        switch (m) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // Data 1, 3 and 5 give heights 11, 13 and 15, so a wrong order also shows in the item
            // rectangles.
            mi->itemHeight = 10 + static_cast<UINT>(mi->itemData);  // taller for bigger data
            measures.push_back(*mi);
            break;
        }
        case WM_DRAWITEM: draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); break;
        case WM_DELETEITEM: deletes.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lp)); break;
        case WM_COMPAREITEM: {
            ++compares;
            auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
            *handled = true;
            // The sign gives the order: negative puts the first item before the second, and 0
            // means that they are equal.
            return ci->itemData1 < ci->itemData2 ? -1 : ci->itemData1 > ci->itemData2 ? 1 : 0;
        }
        default: return 0;
        }
        *handled = true;
        return TRUE;
    };
    HWND lb = List(LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY, 150, 55);
    // Without LBS_HASSTRINGS the lParam isn't read as a string; the number itself becomes the
    // item's data.
    for (LPARAM data : {5, 1, 3})
        SendMessageA(lb, LB_ADDSTRING, 0, data);
    EXPECT_GT(compares, 0);
    // With variable heights the parent is asked once for each item added.
    ASSERT_EQ(measures.size(), 3u);
    EXPECT_EQ(measures[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(measures[0].CtlID, 55u);
    // Sorted by the parent's comparison of the data.
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 0, 0), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 1, 0), 3);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 2, 0), 5);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 11);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 2, 0), 15);
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // Item 2 starts below the heights of items 0 and 1, at 24, and ends 15 further down, at 39.
    EXPECT_EQ(r.top, 11 + 13);
    EXPECT_EQ(r.bottom, 11 + 13 + 15);
    // Without strings, the "text" is the data.
    ULONG_PTR data = 0;
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)),
              static_cast<LRESULT>(sizeof data));
    EXPECT_EQ(data, 3u);
    // Lets the first painting finish, so that the draws kept after the clear come from the click.
    PumpUntilIdle();
    draws.clear();
    ClickItem(lb, 1);
    bool sawSelected = false;
    // One click may cause several draws, so it is enough that one of them shows item 1 as selected
    // with the right data and window.
    for (const DRAWITEMSTRUCT& d : draws)
        if (d.itemID == 1 && (d.itemState & ODS_SELECTED) && d.itemData == 3 && d.hwndItem == lb)
            sawSelected = true;
    EXPECT_TRUE(sawSelected);
    SendMessageA(lb, LB_DELETESTRING, 0, 0);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].itemData, 1u);
    EXPECT_EQ(deletes[0].itemID, 0u);
    // Destroying the list reports the two items still in it, after the one deleted above. The
    // recorders must still exist at this point, since the handler writes to them.
    DestroyWindow(lb);
    EXPECT_EQ(deletes.size(), 3u);
}

TEST_F(ListBoxTest, KeyboardInputCanBeTakenByTheParent) {
    std::vector<WPARAM> keys;
    // The parent's answer to WM_VKEYTOITEM: -2 says that it dealt with the key, -1 asks the list
    // to act as usual. The handler reads it by reference, so the test can change it between keys.
    LRESULT answer = -2;
    onParent = [&](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_VKEYTOITEM)
            return 0;
        keys.push_back(wp);
        *handled = true;
        return answer;
    };
    HWND lb = List(LBS_WANTKEYBOARDINPUT);
    Add(lb, {"a", "b", "c"});
    SendMessageA(lb, LB_SETCURSEL, 1, 0);
    Focus(lb);
    Key(VK_DOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(LOWORD(keys[0]), VK_DOWN);
    // The high word carries the caret's index at the time of the key.
    EXPECT_EQ(HIWORD(keys[0]), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);  // the parent took it
    answer = -1;
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);  // the list's own handling
}

}  // namespace
