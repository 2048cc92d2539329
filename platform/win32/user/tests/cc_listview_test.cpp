/*
 * Drives list-view controls through window messages and simulated input, then checks their
 * answers, the notifications the parent receives and the pixels they paint. The fixture wraps the
 * common messages in small helpers, and Watch installs a callback on the parent that turns
 * notifications into comparable records, which tests clear between steps and filter by code. The
 * tests go from items, states, searching and sorting, through report layout and the header, to
 * mouse and keyboard selection, and end with a scrolled icon view of thumbnails. Many steps build
 * on the selection, focus or scroll position left by the step before, so their order matters.
 */
#include <cstdio>
#include <cstring>

#include "cc_kit.h"

namespace {

using namespace plat::user;

// Height of a text line in the default GUI font. The layout tests derive their expected header,
// row and cell heights from it, so they do not depend on one particular font size.
int CcListviewLineHeight() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The DC's own font goes back in before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

class ListViewTest : public cctest::CommonTest {
protected:
    HWND List(DWORD style, int w = 300, int h = 200) {
        return Child(WC_LISTVIEWA, style, 10, 10, w, h, 1119);
    }
    // Returns the index the item really got, which can be lower than the one asked for, or -1 on
    // failure.
    static int Insert(HWND lv, int at, const char* text, LPARAM param = 0, int image = 0) {
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        it.iItem = at;
        it.pszText = const_cast<LPSTR>(text);
        it.lParam = param;
        it.iImage = image;
        return static_cast<int>(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    }
    static void SetSub(HWND lv, int i, int sub, const char* text) {
        // The item index goes in wParam and the message needs no mask; just the subitem and the
        // text are read from the structure.
        LVITEMA it{};
        it.iSubItem = sub;
        it.pszText = const_cast<LPSTR>(text);
        SendMessageA(lv, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    // The buffer holds 64 characters, so cch must not exceed 64. A smaller value tests how the
    // control truncates.
    static std::string Text(HWND lv, int i, int sub = 0, int cch = 64) {
        char buf[64] = "";
        LVITEMA it{};
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = cch;
        SendMessageA(lv, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    // Changes just the state bits named in mask. The result is false when the parent refuses the
    // change.
    static bool SetState(HWND lv, int i, UINT state, UINT mask) {
        LVITEMA it{};
        it.state = state;
        it.stateMask = mask;
        return SendMessageA(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&it)) != 0;
    }
    static UINT State(HWND lv, int i) {
        return static_cast<UINT>(SendMessageA(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(i),
                                              LVIS_SELECTED | LVIS_FOCUSED));
    }
    static std::vector<int> Selected(HWND lv) {
        std::vector<int> s;
        // Starting from -1 searches from the first item. Each answer becomes the next starting
        // point, and the -1 that means no more items ends the loop.
        for (int i = -1; (i = static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                             LVNI_SELECTED))) >= 0;)
            s.push_back(i);
        return s;
    }
    static RECT ItemRect(HWND lv, int i, int code = LVIR_BOUNDS) {
        // The left field carries the wanted part of the item in and is overwritten with the
        // result.
        RECT r{code, 0, 0, 0};
        SendMessageA(lv, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static void AddColumns(HWND lv) {
        const char* titles[3] = {"Name", "Size", "Date"};
        // The edges used by the layout tests follow from these widths: 144, then 144 + 70 = 214,
        // then 214 + 60 = 274.
        const int widths[3] = {144, 70, 60};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNA col{};
            col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
            col.fmt = LVCFMT_LEFT;
            col.cx = widths[c];
            col.pszText = const_cast<LPSTR>(titles[c]);
            EXPECT_EQ(SendMessageA(lv, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c),
                                   reinterpret_cast<LPARAM>(&col)),
                      c);
        }
    }
    // Records the list notifications with their items and states.
    struct Change {
        UINT code;
        int item;
        int sub;
        UINT newState, oldState;
        LPARAM lParam;
        // Memberwise equality lets tests compare whole sequences of notifications, so an extra or
        // missing one fails as well as a wrong field.
        bool operator==(const Change&) const = default;
    };
    // Replaces the parent's callback but keeps what was recorded so far; tests clear changes
    // themselves when they need a fresh start.
    void Watch(bool refuseChanging = false) {
        // The flag is captured by value because the callback outlives this call.
        onNotify = [this, refuseChanging](NMHDR* h, bool* handled) -> LRESULT {
            switch (h->code) {
            case LVN_ITEMCHANGING:
            case LVN_ITEMCHANGED:
            case LVN_INSERTITEM:
            case LVN_DELETEITEM:
            case LVN_DELETEALLITEMS:
            case LVN_COLUMNCLICK:
            case LVN_BEGINDRAG: {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
                changes.push_back(
                    Change{h->code, nm->iItem, nm->iSubItem, nm->uNewState, nm->uOldState, nm->lParam});
                // TRUE as the answer to LVN_ITEMCHANGING forbids the change. The record above is
                // already made, so a refused attempt still shows up in changes.
                if (h->code == LVN_ITEMCHANGING && refuseChanging) {
                    *handled = true;
                    return TRUE;
                }
                break;
            }
            case NM_CLICK:
            case NM_DBLCLK:
            case LVN_ITEMACTIVATE: {
                auto* nm = reinterpret_cast<NMITEMACTIVATE*>(h);
                // Click records carry zero states, so they can be told apart by item, subitem and
                // parameter.
                changes.push_back(Change{h->code, nm->iItem, nm->iSubItem, 0, 0, nm->lParam});
                break;
            }
            case LVN_GETDISPINFOA: {
                // Callback items: the text is made on request.
                auto* di = reinterpret_cast<NMLVDISPINFOA*>(h);
                // Writes into the buffer the control supplies, within its stated size. Item 2,
                // subitem 1 gives "cb2.1", so the text proves which cell was asked for.
                if (di->item.mask & LVIF_TEXT)
                    std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "cb%d.%d",
                                  di->item.iItem, di->item.iSubItem);
                break;
            }
            case LVN_KEYDOWN: {
                WORD vk = reinterpret_cast<NMLVKEYDOWN*>(h)->wVKey;
                if (vk != VK_SHIFT && vk != VK_CONTROL)  // every key is told, these too
                    keys.push_back(vk);
                break;
            }
            }
            return 0;
        };
    }
    std::vector<Change> Only(UINT code) const {
        std::vector<Change> out;
        for (const Change& c : changes)
            if (c.code == code)
                out.push_back(c);
        return out;
    }

    std::vector<Change> changes;
    std::vector<WORD> keys;
};

// Negative when a is larger, which puts larger parameters first: 10, 20, 30 become 30, 20, 10.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(ListViewTest, ItemsKeepTextsAndStateChangesAreAskedAndTold) {
    HWND lv = List(LVS_REPORT);
    AddColumns(lv);
    Watch();
    EXPECT_EQ(Insert(lv, 0, "capture1", 10), 0);
    EXPECT_EQ(Insert(lv, 1, "capture2", 20), 1);
    // Index 9 lies past the end of a two-item list, so the item is appended and gets index 2.
    EXPECT_EQ(Insert(lv, 9, "capture3", 30), 2);
    EXPECT_EQ(Only(LVN_INSERTITEM).size(), 3u);
    SetSub(lv, 1, 1, "12 Kb");
    SetSub(lv, 1, 2, "01/02/99");
    EXPECT_EQ(Text(lv, 1), "capture2");
    EXPECT_EQ(Text(lv, 1, 1), "12 Kb");
    // A size of 3 includes the terminating zero, which leaves room for two characters of
    // "01/02/99".
    EXPECT_EQ(Text(lv, 1, 2, 3), "01");
    EXPECT_EQ(Text(lv, 0, 2), "");
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 3);
    // A text given as a callback is asked for whenever it is needed, and named as such.
    SetSub(lv, 2, 1, LPSTR_TEXTCALLBACKA);
    EXPECT_EQ(Text(lv, 2, 1), "cb2.1");
    LVITEMA get{};
    get.mask = LVIF_TEXT | LVIF_PARAM;
    get.iItem = 2;
    get.iSubItem = 1;
    char none[8] = "";
    get.pszText = none;
    get.cchTextMax = sizeof none;
    ASSERT_TRUE(SendMessageA(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    // LVM_GETITEM hands back the callback marker in place of the pointer to the buffer, whereas
    // LVM_GETITEMTEXT above fetched the text itself.
    EXPECT_EQ(get.pszText, LPSTR_TEXTCALLBACKA);

    changes.clear();
    EXPECT_TRUE(SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED));
    // The question comes before the fact, both with the new state, the old state and the parameter
    // 20 given at insertion.
    EXPECT_EQ(changes, (std::vector<Change>{{LVN_ITEMCHANGING, 1, 0, LVIS_SELECTED, 0, 20},
                                            {LVN_ITEMCHANGED, 1, 0, LVIS_SELECTED, 0, 20}}));
    EXPECT_EQ(Selected(lv), (std::vector<int>{1}));
    EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    changes.clear();
    EXPECT_TRUE(SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED));  // no change, no word
    EXPECT_TRUE(changes.empty());

    // One focused item at a time.
    SetState(lv, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    changes.clear();
    SetState(lv, 2, LVIS_FOCUSED, LVIS_FOCUSED);
    // Focusing item 2 takes the focus from item 0, and the loss is the first change reported.
    EXPECT_EQ(State(lv, 0), 0u);
    EXPECT_EQ(Only(LVN_ITEMCHANGED).front(), (Change{LVN_ITEMCHANGED, 0, 0, 0, LVIS_FOCUSED, 10}));
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);

    // The parent may refuse.
    Watch(true);
    changes.clear();
    EXPECT_FALSE(SetState(lv, 0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(State(lv, 0), 0u);
    EXPECT_TRUE(Only(LVN_ITEMCHANGED).empty());
    // Back to a callback that permits changes; the steps below would otherwise run under the
    // refusal.
    Watch();

    // Finding by text, prefix, parameter.
    LVFINDINFOA fi{};
    fi.flags = LVFI_STRING;
    // A full string search ignores case, so the capitals still find "capture2".
    fi.psz = "CAPTURE2";
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 1);
    fi.flags = LVFI_PARTIAL | LVFI_WRAP;
    fi.psz = "capt";
    // The search begins after the given index. Item 2 is the last, so LVFI_WRAP carries it round
    // to item 0.
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, 2, reinterpret_cast<LPARAM>(&fi)), 0);
    fi.flags = LVFI_PARAM;
    fi.lParam = 30;
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 2);

    // Sorting carries the states along.
    SendMessageA(lv, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByParamDescending));
    // Parameters 30, 20, 10 put "capture3" first. "capture2" is in the middle either way and must
    // keep its subitem text and its selection.
    EXPECT_EQ(Text(lv, 0), "capture3");
    EXPECT_EQ(Text(lv, 1, 1), "12 Kb");
    EXPECT_EQ(Selected(lv), (std::vector<int>{1}));

    changes.clear();
    EXPECT_TRUE(SendMessageA(lv, LVM_DELETEITEM, 0, 0));
    // Comparing the full list shows that the deletion brings no state notifications with it.
    EXPECT_EQ(changes, (std::vector<Change>{{LVN_DELETEITEM, 0, 0, 0, 0, 30}}));
    changes.clear();
    EXPECT_TRUE(SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0));
    // One notice for the whole list and one for each of the two remaining items. The last names
    // index 1 with parameter 10, so indices are not shifted down while the items are being
    // reported.
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].code, static_cast<UINT>(LVN_DELETEALLITEMS));
    EXPECT_EQ(changes[2], (Change{LVN_DELETEITEM, 1, 0, 0, 0, 10}));
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 0);

    // A single-selection list keeps one selected item.
    HWND single = List(LVS_REPORT | LVS_SINGLESEL);
    Insert(single, 0, "a");
    Insert(single, 1, "b");
    SetState(single, 0, LVIS_SELECTED, LVIS_SELECTED);
    SetState(single, 1, LVIS_SELECTED, LVIS_SELECTED);
    // Selecting the second item has to deselect the first without being asked to.
    EXPECT_EQ(Selected(single), (std::vector<int>{1}));
}

TEST_F(ListViewTest, ReportRowsSitUnderTheHeaderWhoseClicksAndDividersWork) {
    HWND lv = List(LVS_REPORT | LVS_SHOWSELALWAYS);
    AddColumns(lv);
    for (int i = 0; i < 3; ++i)
        Insert(lv, i, "file");
    SetSub(lv, 0, 2, "99");
    int L = CcListviewLineHeight();
    // With a line height of 13 the header would be 19 and a row 16 pixels high, so item 1 would
    // span 35 to 51 and (200 - 19) / 16 = 11 rows would fit on a page.
    int header = L + 6, row = L + 3;
    RECT b = ItemRect(lv, 1), label = ItemRect(lv, 1, LVIR_LABEL);
    EXPECT_EQ(b.top, header + row);
    EXPECT_EQ(b.bottom, header + 2 * row);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 274);
    EXPECT_EQ(label.right, 144);
    // On input, left holds the wanted part and top the subitem index; the message replaces both
    // with coordinates.
    RECT cell{LVIR_BOUNDS, 2, 0, 0};
    SendMessageA(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    EXPECT_EQ(cell.left, 214);
    EXPECT_EQ(cell.right, 274);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0), (200 - header) / row);

    auto headerWnd = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
    ASSERT_NE(headerWnd, nullptr);
    EXPECT_EQ(SendMessageA(headerWnd, HDM_GETITEMCOUNT, 0, 0), 3);
    RECT h;
    GetClientRect(headerWnd, &h);
    EXPECT_EQ(h.bottom, header);

    Watch();
    ClickAt(headerWnd, 144 + 30, 5);
    // x = 174 lies between 144 and 214, in the second column, hence subitem 1. No item is
    // involved, so the item is -1.
    EXPECT_EQ(Only(LVN_COLUMNCLICK), (std::vector<Change>{{LVN_COLUMNCLICK, -1, 1, 0, 0, 0}}));
    EXPECT_EQ(Count(HDN_ITEMCLICKA), 1);  // the header's own word reaches the parent too

    // Dragging the divider after the first column widens it.
    Press(headerWnd, 144, 5);
    // The divider moves from 144 to 170, 26 pixels to the right. The first column becomes 170 wide
    // and the third shifts from 214 to 240.
    MoveTo(headerWnd, 170, 5);
    Release(headerWnd, 170, 5);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 170);
    EXPECT_EQ(Count(HDN_BEGINTRACKA), 1);
    EXPECT_EQ(Count(HDN_ENDTRACKA), 1);
    RECT cell2{LVIR_BOUNDS, 2, 0, 0};
    SendMessageA(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell2));
    EXPECT_EQ(cell2.left, 240);
}

TEST_F(ListViewTest, TheMouseAndTheKeyboardSelect) {
    HWND lv = List(LVS_REPORT);
    AddColumns(lv);
    // "beta" and "bravo" share a first letter and no name begins with "r", which the typing steps
    // below rely on.
    const char* names[10] = {"alpha", "beta", "bravo", "charlie", "delta",
                             "echo",  "fox",  "golf",  "hotel",   "india"};
    for (int i = 0; i < 10; ++i)
        Insert(lv, i, names[i], 100 + i);
    PumpUntilIdle();
    Watch();
    // Gives a point 10 pixels inside the label, at mid-height of the row. The rectangle is fetched
    // anew on each call, so it follows any scrolling.
    auto mid = [&](int i) {
        RECT r = ItemRect(lv, i, LVIR_LABEL);
        return POINT{r.left + 10, (r.top + r.bottom) / 2};
    };
    ClickAt(lv, mid(2).x, mid(2).y);
    EXPECT_EQ(GetFocus(), lv);
    EXPECT_EQ(Selected(lv), (std::vector<int>{2}));
    EXPECT_EQ(State(lv, 2), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    auto clicks = Only(NM_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 2);
    EXPECT_EQ(clicks[0].lParam, 102);

    InjectKey(VK_CONTROL, true);
    ClickAt(lv, mid(4).x, mid(4).y);
    InjectKey(VK_CONTROL, false);
    // A Ctrl click adds item 4 and also makes it the anchor, so the Shift click that follows
    // selects 4 to 6 and drops item 2.
    EXPECT_EQ(Selected(lv), (std::vector<int>{2, 4}));
    InjectKey(VK_SHIFT, true);
    ClickAt(lv, mid(6).x, mid(6).y);
    InjectKey(VK_SHIFT, false);
    EXPECT_EQ(Selected(lv), (std::vector<int>{4, 5, 6}));

    Key(VK_DOWN);
    // A plain arrow moves on from the focused item 6 and replaces the selection; with Shift held
    // the next one extends it from 7 to 8.
    EXPECT_EQ(Selected(lv), (std::vector<int>{7}));
    InjectKey(VK_SHIFT, true);
    Key(VK_DOWN);
    InjectKey(VK_SHIFT, false);
    EXPECT_EQ(Selected(lv), (std::vector<int>{7, 8}));
    Key(VK_HOME);
    EXPECT_EQ(Selected(lv), (std::vector<int>{0}));
    Key(VK_END);
    EXPECT_EQ(Selected(lv), (std::vector<int>{9}));
    // Four entries for the four navigation keys, because the callback leaves out Shift and
    // Control.
    EXPECT_EQ(keys, (std::vector<WORD>{VK_DOWN, VK_DOWN, VK_HOME, VK_END}));

    // Typing finds items by their first letters.
    InjectText("b");
    PumpUntilIdle();
    EXPECT_EQ(Selected(lv), (std::vector<int>{1}));
    InjectText("r");
    PumpUntilIdle();
    // Finding "bravo" shows that the second letter extended the first to "br"; an "r" on its own
    // would match nothing.
    EXPECT_EQ(Selected(lv), (std::vector<int>{2}));

    changes.clear();
    POINT p = Screen(lv, mid(3).x, mid(3).y);
    InjectDoubleClick(p.x, p.y);
    PumpUntilIdle();
    auto dbl = Only(NM_DBLCLK);
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(dbl[0].item, 3);
    EXPECT_EQ(Only(LVN_ITEMACTIVATE).size(), 1u);

    // Below the last row: nothing selected, and the click says so.
    changes.clear();
    // Ten rows end at (L + 6) + 10 * (L + 3) = 11 * L + 36, so y = 190 is below them as long as
    // the line height L is at most 14.
    ClickAt(lv, 50, 190);
    EXPECT_TRUE(Selected(lv).empty());
    EXPECT_EQ(Only(NM_CLICK).back().item, -1);

    // Pressing on an item and moving away starts a drag; nothing waits for the mouse meanwhile.
    changes.clear();
    Press(lv, mid(5).x, mid(5).y);
    MoveTo(lv, mid(5).x + 2, mid(5).y + 2);  // within the drag distance: still a click
    EXPECT_TRUE(Only(LVN_BEGINDRAG).empty());
    MoveTo(lv, mid(5).x + 40, mid(5).y + 40);
    Release(lv, mid(5).x + 40, mid(5).y + 40);
    auto drags = Only(LVN_BEGINDRAG);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].item, 5);
    // Once a press has turned into a drag, its release must not be reported as a click as well.
    EXPECT_TRUE(Only(NM_CLICK).empty());
}

// The browse dialog's list: 64 x 48 thumbnails in an icon view that stopped arranging itself,
// coloured backgrounds, the remembered item selected and scrolled into view, and the first and
// last visible items found the way the tracking list does it.
TEST_F(ListViewTest, ThumbnailIconViewScrollsAndFindsItsVisibleRange) {
    HWND lv = List(LVS_ICON | LVS_AUTOARRANGE | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 300, 250);
    // The tracking list's queries on an empty list find nothing.
    LVFINDINFOA first{};
    // Searches from a point for the nearest item in a direction. The same query is used again
    // further down, once the list is filled and scrolled.
    first.flags = LVFI_NEARESTXY;
    first.pt = POINT{0, 0};
    first.vkDirection = VK_RIGHT;
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&first)), -1);

    // Without this style the control leaves the items in place when it is resized, which the last
    // steps depend on.
    SetWindowLongA(lv, GWL_STYLE, GetWindowLongA(lv, GWL_STYLE) & ~LVS_AUTOARRANGE);
    const COLORREF bk = RGB(200, 220, 240);
    SendMessageA(lv, LVM_SETBKCOLOR, 0, bk);
    SendMessageA(lv, LVM_SETTEXTBKCOLOR, 0, bk);
    char name[16];
    for (int i = 0; i < 30; ++i) {
        std::snprintf(name, sizeof name, "Face %d", i);
        // The image index equals the item index, so the colour painted in a cell tells which
        // thumbnail was used.
        Insert(lv, i, name, i, i);
    }
    HIMAGELIST images = ImageList_Create(64, 48, ILC_COLORDDB, 30, 1);
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < 30; ++i) {
        HBITMAP bm = CreateCompatibleBitmap(screen, 64, 48);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT r{0, 0, 64, 48};
        // The red part identifies the image; the largest, 29 * 8 = 232, still fits in a byte.
        HBRUSH b = CreateSolidBrush(RGB(i * 8, 100, 50));
        FillRect(dc, &r, b);
        DeleteObject(b);
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(images, bm, nullptr);
        DeleteObject(bm);
    }
    ReleaseDC(nullptr, screen);
    // Attached after the items went in, as the dialog does: they move to the larger cells.
    SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    int L = CcListviewLineHeight();
    // A cell grows with the font but has a minimum: for a line height of 13, 48 + 26 + 12 = 86
    // exceeds 75.
    int W = 78, H = std::max(75, 48 + 2 * L + 12);
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSPACING, FALSE, 0), MAKELONG(W, H));
    POINT pos{};
    SendMessageA(lv, LVM_GETITEMPOSITION, 4, reinterpret_cast<LPARAM>(&pos));
    // Three cells of 78 fit beside the scroll bar, so item 4 is in the second row and second
    // column.
    EXPECT_EQ(pos.x, W);
    EXPECT_EQ(pos.y, H);
    RECT client;
    GetClientRect(lv, &client);
    EXPECT_EQ(client.right, 300 - GetSystemMetrics(SM_CXVSCROLL));  // ten rows do not fit

    // The remembered item: the last one into view first, then it, selected and focused.
    SendMessageA(lv, LVM_ENSUREVISIBLE, 29, FALSE);
    RECT last = ItemRect(lv, 29);
    // Scrolling down to an item moves no further than needed, which leaves its bottom edge on the
    // edge of the view.
    EXPECT_EQ(last.bottom, client.bottom);
    SetState(lv, 13, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(lv, LVM_ENSUREVISIBLE, 13, FALSE);
    RECT r13 = ItemRect(lv, 13);
    // Item 13 is in row 13 / 3 = 4 and above the view after the scroll to the end, so it comes in
    // at the top and the origin becomes 4 * H.
    EXPECT_EQ(r13.top, 0);
    POINT origin{};
    EXPECT_TRUE(SendMessageA(lv, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)));
    EXPECT_EQ(origin.y, 4 * H);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(lv, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 4 * H);

    // Looking right from the top-left corner finds the item after the first visible one (the
    // tracking list takes one less); looking left from the bottom-right corner finds the last
    // item of the lowest row in view.
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&first)), 13);
    LVFINDINFOA lastQ = first;
    lastQ.pt = POINT{client.right, client.bottom};
    lastQ.vkDirection = VK_LEFT;
    // The lowest row counts even if it is cut off. With H = 86 and a client height of 250, (344 +
    // 250) / 86 = 6, and the last item of that row is 6 * 3 + 2 = 20.
    int bottomRow = (4 * H + client.bottom) / H;
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lastQ)),
              bottomRow * 3 + 2);

    // Painted: the thumbnail in its cell, the background colours, the selection.
    SetFocus(lv);
    PumpUntilIdle();
    RECT icon = ItemRect(lv, 14, LVIR_ICON);
    // The thumbnail is centred across the cell, (78 - 64) / 2 = 7 pixels in, and starts 2 pixels
    // down; the extra 5 pixels land well inside it.
    EXPECT_EQ(At(lv, icon.left + (W - 64) / 2 + 5, icon.top + 2 + 5), RGB(14 * 8, 100, 50));
    EXPECT_EQ(At(lv, icon.left + 1, icon.top + 1), bk);
    RECT label13 = ItemRect(lv, 13, LVIR_LABEL);
    EXPECT_EQ(At(lv, label13.left + 1, label13.top + 1), Sys(COLOR_HIGHLIGHT));
    RECT label14 = ItemRect(lv, 14, LVIR_LABEL);
    EXPECT_EQ(At(lv, label14.left + 1, label14.top + 1), bk);

    // Arrow keys walk the grid.
    Key(VK_DOWN);
    // Down adds one row of three, from 13 to 16. Right then reaches 17, the last column, where
    // another Right must not wrap to the next row.
    EXPECT_EQ(Selected(lv), (std::vector<int>{16}));
    Key(VK_RIGHT);
    EXPECT_EQ(Selected(lv), (std::vector<int>{17}));
    Key(VK_RIGHT);  // nothing further right
    EXPECT_EQ(Selected(lv), (std::vector<int>{17}));
    Key(VK_UP);
    EXPECT_EQ(Selected(lv), (std::vector<int>{14}));

    // Made wider, it keeps its places until told to arrange.
    SetWindowPos(lv, nullptr, 0, 0, 390, 250, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(lv, LVM_GETITEMPOSITION, 3, reinterpret_cast<LPARAM>(&pos));
    EXPECT_EQ(pos.x, 0);
    // The y value is still H although the view is scrolled: item positions count from the start of
    // the whole arrangement, whereas item rectangles count from the visible corner.
    EXPECT_EQ(pos.y, H);
    SendMessageA(lv, LVM_ARRANGE, LVA_DEFAULT, 0);
    SendMessageA(lv, LVM_GETITEMPOSITION, 3, reinterpret_cast<LPARAM>(&pos));
    // At 390 pixels four columns fit beside the scroll bar, so arranging moves item 3 from the
    // start of the second row to the end of the first.
    EXPECT_EQ(pos.x, 3 * W);
    EXPECT_EQ(pos.y, 0);
}

}  // namespace
