/*
 * Checks the tab control from item storage to painting. Items go in through one helper, and the
 * tests then read back indices, selection and rectangles. Input tests click or press keys and
 * compare the exact order of notifications, with a callback standing in for the parent that may
 * refuse a change. Drawing tests pump the queue first and then sample pixels. Widths of ordinary
 * tabs are worked out from the default GUI font, and fixed sizes are used where rows or painted
 * edges must land on known pixels.
 */
#include <cstring>

#include "cc_kit.h"

namespace {

using namespace plat::user;

// Gives the width of the text but the height of a full font line. The string is measured
// literally, ampersands included, so callers pass a label as it appears on screen.
SIZE TextSize(const char* s) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &sz);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    sz.cy = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return sz;
}

class TabTest : public cctest::CommonTest {
protected:
    HWND Tabs(DWORD style = 0, int w = 300) {
        HWND t = Child(WC_TABCONTROLA, style, 10, 10, w, 200, 12320);
        return t;
    }
    // Returns the index the tab really got, which can be lower than the one asked for. The
    // const_cast is needed because the same structure also serves for reading text out; an insert
    // only reads it.
    static int Insert(HWND t, int at, const char* text, LPARAM param = 0) {
        TCITEMA it{};
        it.mask = TCIF_TEXT | TCIF_PARAM;
        it.pszText = const_cast<LPSTR>(text);
        it.lParam = param;
        return static_cast<int>(SendMessageA(t, TCM_INSERTITEMA, static_cast<WPARAM>(at),
                                             reinterpret_cast<LPARAM>(&it)));
    }
    static RECT ItemRect(HWND t, int i) {
        RECT r{};
        SendMessageA(t, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
};

TEST_F(TabTest, ItemsKeepTheirTextParametersAndTheSelection) {
    HWND t = Tabs();
    EXPECT_EQ(Insert(t, 0, "One", 11), 0);
    EXPECT_EQ(Insert(t, 5, "Two", 22), 1);  // past the end: appended
    // 60 characters are more than the 50-byte buffer below can take, which forces the cut.
    std::string longText(60, 'x');
    EXPECT_EQ(Insert(t, 2, longText.c_str(), 33), 2);
    EXPECT_EQ(SendMessageA(t, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 0);  // the first tab came selected

    // Asked for at most 50 characters, the text comes cut to fit with its terminator.
    char buf[50];
    TCITEMA it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(t, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(std::string(buf), std::string(49, 'x'));
    EXPECT_EQ(it.lParam, 33);
    EXPECT_FALSE(SendMessageA(t, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&it)));

    // Selecting by message tells nobody.
    codes.clear();
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 2, 0), 0);
    // Index 7 does not exist, so the selection stays at 2; that is why the insert in front moves
    // it to 3.
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(Insert(t, 0, "Zero"), 0);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 3);  // the selected tab moved along
    // This removes the selected tab itself. No neighbour takes over the selection, and "Zero",
    // "One" and "Two" remain.
    EXPECT_TRUE(SendMessageA(t, TCM_DELETEITEM, 3, 0));
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), -1);

    // Tabs sit side by side from (2, 2), as high as a line plus padding.
    SIZE one = TextSize("One"), zero = TextSize("Zero");
    RECT r0 = ItemRect(t, 0), r1 = ItemRect(t, 1);
    EXPECT_EQ(r0.left, 2);
    EXPECT_EQ(r0.top, 2);
    EXPECT_EQ(r0.right, 2 + zero.cx + 12);
    EXPECT_EQ(r0.bottom, 2 + zero.cy + 6);
    EXPECT_EQ(r1.left, r0.right);
    EXPECT_EQ(r1.right, r1.left + one.cx + 12);

    // The display area below the tabs, and back.
    RECT area{0, 0, 300, 200};
    // FALSE turns a window rectangle into the page area, and TRUE does the reverse. Both work in
    // place, so the second call starts from the result of the first.
    SendMessageA(t, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.left, 4);
    EXPECT_EQ(area.top, r0.bottom + 4);
    EXPECT_EQ(area.right, 296);
    EXPECT_EQ(area.bottom, 196);
    SendMessageA(t, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);

    TCHITTESTINFO hit{{(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2}, 0};
    EXPECT_EQ(SendMessageA(t, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
    // This point is at tab height but to the right of the last tab, so it belongs to none.
    hit.pt = POINT{290, 5};
    EXPECT_EQ(SendMessageA(t, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
}

TEST_F(TabTest, AnAmpersandInALabelMarksItsMnemonic) {
    HWND t = Tabs();
    Insert(t, 0, "&General");
    Insert(t, 1, "Fish && Chips");
    // The marks take no room: "&General" is as wide as "General", "&&" as one '&'.
    RECT general = ItemRect(t, 0), fish = ItemRect(t, 1);
    EXPECT_EQ(general.right - general.left, TextSize("General").cx + 12);
    EXPECT_EQ(fish.right - fish.left, TextSize("Fish & Chips").cx + 12);
}

TEST_F(TabTest, AClickOrAnArrowKeyAsksTheParentBeforeChanging) {
    HWND t = Tabs();
    // 99 is past the end each time, so the tabs are appended in the order of the list.
    for (const char* s : {"Capture", "Edit", "Make"})
        Insert(t, 99, s);
    PumpUntilIdle();
    bool refuse = false;
    // The callback refers to refuse itself, so setting that variable later changes the answer
    // without installing a new callback. A nonzero reply to TCN_SELCHANGING keeps the old tab, and
    // handled must be set for the reply to count.
    onNotify = [&](NMHDR* h, bool* handled) -> LRESULT {
        EXPECT_EQ(h->hwndFrom, t);
        EXPECT_EQ(h->idFrom, 12320u);
        if (h->code == TCN_SELCHANGING) {
            *handled = true;
            return refuse;
        }
        return 0;
    };
    RECT r1 = ItemRect(t, 1);
    ClickAt(t, r1.left + 5, r1.top + 5);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
    // The click gave the control the focus, which the key presses further down rely on.
    EXPECT_EQ(GetFocus(), t);

    refuse = true;
    codes.clear();
    RECT r2 = ItemRect(t, 2);
    ClickAt(t, r2.left + 5, r2.top + 5);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
    // Only the news of a change must be missing; the question beforehand is still sent.
    EXPECT_EQ(Count(TCN_SELCHANGE), 0);

    refuse = false;
    codes.clear();
    Key(VK_RIGHT);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
    Key(VK_RIGHT);  // no tab beyond the last
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);
    Key(VK_HOME);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 0);
}

// Window procedure that paints the background magenta and passes all other messages to the
// procedure stored in the window's "old" property. That property must be set before this procedure
// is installed, or there is nothing to forward to. Returning 1 tells the system that the
// background is already erased.
LRESULT CALLBACK MagentaErase(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto old = reinterpret_cast<WNDPROC>(GetPropA(h, "old"));
    if (m == WM_ERASEBKGND) {
        RECT c;
        GetClientRect(h, &c);
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(reinterpret_cast<HDC>(w), &c, b);
        DeleteObject(b);
        return 1;
    }
    return CallWindowProcA(old, h, m, w, l);
}

TEST_F(TabTest, OwnerDrawnFixedWidthTabsOverAHookedBackground) {
    // As the property sheet dresses its tab control: styles added afterwards, tabs 104 x 21.
    HWND t = Tabs(0, 340);
    for (int i = 0; i < 3; ++i)
        Insert(t, i, "Page", 100 + i);
    SetWindowLongA(t, GWL_STYLE, GetWindowLongA(t, GWL_STYLE) | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH);
    SendMessageA(t, TCM_SETITEMSIZE, 0, MAKELPARAM(104, 21));
    // The first tab starts at 2, so with a width of 104 the second runs from 106 to 210.
    RECT r1 = ItemRect(t, 1);
    EXPECT_EQ(r1.left, 106);
    EXPECT_EQ(r1.right, 210);
    EXPECT_EQ(r1.bottom - r1.top, 21);

    SetPropA(t, "old", reinterpret_cast<HANDLE>(GetWindowLongPtrA(t, GWL_WNDPROC)));
    SetWindowLongPtrA(t, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(MagentaErase));
    std::vector<DRAWITEMSTRUCT> drawn;
    onDraw = [&](DRAWITEMSTRUCT* d) {
        drawn.push_back(*d);
        HBRUSH b = CreateSolidBrush(d->itemState & ODS_SELECTED ? RGB(0, 0, 255) : RGB(0, 255, 0));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
    };
    InvalidateRect(t, nullptr, TRUE);
    PumpUntilIdle();
    // The test stops here on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(drawn.size(), 3u);
    // This reference is good only until another draw makes the vector grow, so no messages are
    // pumped while it is in use.
    const DRAWITEMSTRUCT& sel = drawn.back();  // the selected tab is drawn last, over the others
    EXPECT_EQ(sel.CtlType, static_cast<UINT>(ODT_TAB));
    EXPECT_EQ(sel.CtlID, 12320u);
    EXPECT_EQ(sel.itemID, 0u);
    EXPECT_TRUE(sel.itemState & ODS_SELECTED);
    EXPECT_EQ(sel.itemData, 100u);
    EXPECT_EQ(sel.hwndItem, t);
    // The selected tab stands out by 2 pixels; the owner gets the inside of the tab's edges.
    EXPECT_EQ(sel.rcItem.left, 2);
    EXPECT_EQ(sel.rcItem.top, 2);
    EXPECT_EQ(sel.rcItem.right, 106);
    EXPECT_EQ(drawn[0].itemID, 1u);
    EXPECT_FALSE(drawn[0].itemState & ODS_SELECTED);
    // Tab 1 begins at (106, 2), and its edges take 2 pixels, so the owner draws from (108, 4). The
    // selected tab grows by those same 2 pixels, which cancels its edges and leaves 2 to 106.
    EXPECT_EQ(drawn[0].rcItem.left, 108);
    EXPECT_EQ(drawn[0].rcItem.top, 4);
    EXPECT_EQ(drawn[0].itemData, 101u);

    EXPECT_EQ(At(t, 50, 10), RGB(0, 0, 255));
    EXPECT_EQ(At(t, 150, 10), RGB(0, 255, 0));
    // Three tabs of 104 from x 2 end at 314, so 330 is beside them in a control 340 wide.
    EXPECT_EQ(At(t, 330, 10), RGB(255, 0, 255));   // the hook's background beside the tabs
    EXPECT_EQ(At(t, 150, 100), RGB(255, 0, 255));  // and inside the frame
    // The tabs end at 2 + 21, so row 23 is the first one of the frame.
    EXPECT_EQ(At(t, 250, 23), Sys(COLOR_BTNHIGHLIGHT));  // the frame's top edge
    EXPECT_EQ(At(t, 50, 23), Sys(COLOR_BTNFACE));  // no edge under the selected tab
}

TEST_F(TabTest, RowsStackWithTheSelectedRowNextToThePage) {
    // 230 less 2 at each side leaves 226: room for two tabs of 100 but not three, so four tabs
    // make two rows.
    HWND t = Tabs(TCS_MULTILINE | TCS_FIXEDWIDTH, 230);
    SendMessageA(t, TCM_SETITEMSIZE, 0, MAKELPARAM(100, 20));
    for (int i = 0; i < 4; ++i)
        Insert(t, i, "Tab");
    EXPECT_EQ(SendMessageA(t, TCM_GETROWCOUNT, 0, 0), 2);
    // Two tabs a row; the first row holds the selected tab, so it lies lower.
    EXPECT_EQ(ItemRect(t, 0).top, 22);
    EXPECT_EQ(ItemRect(t, 2).top, 2);
    // Full rows are stretched to the width.
    EXPECT_EQ(ItemRect(t, 1).right, 228);
    // Tab 3 is in the other row, so selecting it swaps the two rows.
    SendMessageA(t, TCM_SETCURSEL, 3, 0);
    EXPECT_EQ(ItemRect(t, 0).top, 2);
    EXPECT_EQ(ItemRect(t, 3).top, 22);
    RECT area{0, 0, 230, 200};
    SendMessageA(t, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // The page starts below both rows, 2 + 2 * 20 = 42, plus the same gap of 4 as with a single
    // row.
    EXPECT_EQ(area.top, 42 + 4);
}

}  // namespace
