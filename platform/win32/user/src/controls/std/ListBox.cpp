// The list box: items with texts and data, sorted or in insertion order, single, multiple or
// extended selection, owner-drawn items of fixed or variable height, scrolling, the keyboard and
// the mouse, the LB_ messages and the LBN_ notifications. The same code is the list of a combo box
// (class "COMBOLBOX"), which reports to its combo instead of its parent and, when it drops down,
// follows the mouse while it holds the capture.
#include <algorithm>
#include <cstring>

#include "Controls.h"
#include "winnls.h"

namespace plat::user::ctrl {
namespace {

// Space in pixels between an item's left edge and its text; it shifts the text sideways and has no
// effect on the item height.
constexpr int kTextMargin = 2;

// The style decides which fields count. In a list without strings the value given at insertion
// goes into data and text stays empty. selected belongs to multiple and extended lists; a
// single-selection list uses ListBox::cur instead.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0;  // owner-drawn variable items
};

// State of one list window, kept in a shared pointer. The index fields use -1 for none and refer
// to positions in items, so code that inserts or removes items must also correct cur, caret and
// anchor.
struct ListBox {
    std::vector<Item> items;
    HFONT font = nullptr;
    FontMetrics fm;
    // Height shared by the items unless the list is of variable height. WM_CREATE replaces this
    // starting value with the font height or the owner's answer.
    int itemHeight = 13;
    // Index of the first item drawn. Change it through SetTop, which clamps it, moves the scroll
    // bar and repaints.
    int top = 0;
    // The item that carries the focus frame. In multiple and extended lists the keyboard moves
    // from here, and clearing the selection leaves it in place.
    int caret = -1;
    // The fixed end of a range: a shift action or an extended drag selects from here to the item
    // reached.
    int anchor = -1;
    int cur = -1;  // the selection of a single-selection list
    int hExtent = 0;
    int xOffset = 0;
    int columnWidth = 0;
    // Kept in quarters of the average character width, as received; DrawItem turns them into
    // pixels, so a change of font needs no update here.
    std::vector<int> tabStops;
    // Zero makes the prefix search use the user's default locale.
    LCID locale = 0;
    bool focus = false;
    bool vscroll = false;  // asked for a vertical bar at creation
    bool hscroll = false;
    // Mouse tracking.
    bool mouseDown = false;
    // SelectionSignature taken at button down. Comparing it at button up lets a whole drag report
    // a single LBN_SELCHANGE, or none if the selection ended where it began.
    std::vector<int> selAtDown;
    bool extendAdds = true;  // an extended drag selects (or, from a ctrl-click off item, clears)
    // Combo box list.
    HWND combo = nullptr;
    bool dropDown = false;  // the popup of a drop-down combo box
    // Set by a press on an item area of the dropped list or by ComboListHoldButton. A release
    // counts as a choice only while this is set.
    bool comboButtonHeld = false;
    bool trackingBar = false;  // the dropped list's own scroll bar has the mouse
};

using Ptr = std::shared_ptr<ListBox>;

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool OwnerDrawn(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Lists that are not owner-drawn have strings whatever the flag says; owner-drawn ones need
// LBS_HASSTRINGS.
bool HasStrings(DWORD style) { return !OwnerDrawn(style) || (style & LBS_HASSTRINGS); }
bool Variable(DWORD style) { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
// True for extended lists too, so code that treats the two kinds differently has to test Extended
// as well.
bool MultiSel(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(DWORD style) { return (style & LBS_EXTENDEDSEL) != 0; }

int Count(const ListBox& lb) { return static_cast<int>(lb.items.size()); }
bool Valid(const ListBox& lb, int i) { return i >= 0 && i < Count(lb); }

// Where owner-draw requests, colours and notifications go: the combo's parent for a combo's list.
HWND Owner(HWND hwnd, const ListBox& lb) {
    return lb.combo ? GetParent(lb.combo) : GetParent(hwnd);
}
UINT OwnerCtlType(const ListBox& lb) { return lb.combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT OwnerCtlId(HWND hwnd, const ListBox& lb) { return ControlId(lb.combo ? lb.combo : hwnd); }
// For a combo's list the owner is given the combo's window, type and id, so it sees one control
// and not the inner list.
HWND OwnerItemWindow(HWND hwnd, const ListBox& lb) { return lb.combo ? lb.combo : hwnd; }

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// The result is at least 1, so loops that add up heights move forward. An index outside a variable
// list falls back to the shared height.
int HeightOf(HWND hwnd, const ListBox& lb, int i) {
    if (Variable(Style(hwnd)) && Valid(lb, i))
        return std::max(1, lb.items[i].height);
    return std::max(1, lb.itemHeight);
}

// Items that fit wholly in the client area from the top index (at least one).
int VisibleCount(HWND hwnd, const ListBox& lb) {
    // With a client height of 100 and items of 13 this gives 100 / 13 = 7; the partly shown eighth
    // row is not counted.
    int h = Client(hwnd).bottom;
    if (!Variable(Style(hwnd)))
        return std::max(1, h / std::max(1, lb.itemHeight));
    int n = 0, y = 0;
    for (int i = lb.top; i < Count(lb); ++i) {
        y += HeightOf(hwnd, lb, i);
        if (y > h)
            break;
        ++n;
    }
    // Even an item taller than the client area counts as one, so page sizes and scroll limits
    // computed from this stay usable.
    return std::max(1, n);
}

// The result is in client coordinates relative to the top item, so items scrolled off above get
// negative positions. With top 3 and height 13, item 5 spans 26 to 39 and item 1 spans -26 to -13.
// The index is not checked, which lets an empty list report a first line.
RECT ItemRect(HWND hwnd, const ListBox& lb, int i) {
    RECT c = Client(hwnd);
    int y = 0;
    if (Variable(Style(hwnd))) {
        if (i >= lb.top) {
            for (int k = lb.top; k < i; ++k)
                y += HeightOf(hwnd, lb, k);
        } else {
            // Above the top item the heights between i and top are subtracted, since variable
            // items have no common height to multiply by.
            for (int k = i; k < lb.top; ++k)
                y -= HeightOf(hwnd, lb, k);
        }
    } else {
        y = (i - lb.top) * lb.itemHeight;
    }
    return RECT{c.left, y, c.right, y + HeightOf(hwnd, lb, i)};
}

// The item under a client point; -1 below the last item. `outside` tells when the point is not
// on the list at all.
int ItemAt(HWND hwnd, const ListBox& lb, POINT p, bool* outside = nullptr) {
    RECT c = Client(hwnd);
    if (outside)
        *outside = !PtInRect(&c, p);
    if (Count(lb) == 0)
        return -1;
    int y = 0;
    // A point above the client area gives the item just before the top one, whatever its x
    // position; on item 0 it stays there.
    if (p.y < 0)
        return std::max(0, lb.top - 1);
    for (int i = lb.top; i < Count(lb); ++i) {
        int h = HeightOf(hwnd, lb, i);
        // The walk does not stop at the lower edge of the client area, so a point below it can
        // still give an item that is not shown. Callers that care must look at `outside` or test
        // the point first.
        if (p.y < y + h)
            return i;
        y += h;
    }
    return -1;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// An invalid index is ignored, so callers may pass a cur or caret of -1 without testing it.
void RedrawItem(HWND hwnd, const ListBox& lb, int i) {
    if (!Valid(lb, i))
        return;
    RECT r = ItemRect(hwnd, lb, i);
    InvalidateRect(hwnd, &r, TRUE);
}

void UpdateScrollBar(HWND hwnd, ListBox& lb) {
    if (!lb.vscroll)
        return;
    UINT flags = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (Style(hwnd) & LBS_DISABLENOSCROLL)
        flags |= SIF_DISABLENOSCROLL;
    // The range ends at the last index and the page is the number of whole items shown, which
    // makes the bar's furthest position equal to SetTop's limit for fixed heights. With 20 items
    // and 7 visible the range is 0 to 19, the page 7 and the last position 20 - 7 = 13.
    SCROLLINFO si{
        sizeof si, flags, 0, std::max(0, Count(lb) - 1), static_cast<UINT>(VisibleCount(hwnd, lb)),
        lb.top,    0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Scrolling by messages, keys and mouse goes through here, so callers may pass values out of
// range. Nothing is updated when the clamped index equals the current one; code that changed the
// item count or the window height must therefore call UpdateScrollBar itself.
void SetTop(HWND hwnd, ListBox& lb, int top) {
    int maxTop = std::max(0, Count(lb) - VisibleCount(hwnd, lb));
    if (Variable(Style(hwnd))) {
        // The last page holds as many items as fit from the end.
        int h = Client(hwnd).bottom, y = 0;
        // Walks back from the end while items still fit. With a client height of 100 and last
        // heights of 50, 30 and 40, the sums are 40, 70 and 120, so two items fit and the limit is
        // the count minus 2.
        maxTop = Count(lb);
        while (maxTop > 0 && y + HeightOf(hwnd, lb, maxTop - 1) <= h)
            y += HeightOf(hwnd, lb, --maxTop);
    }
    top = std::clamp(top, 0, std::max(0, maxTop));
    if (top == lb.top)
        return;
    lb.top = top;
    UpdateScrollBar(hwnd, lb);
    Redraw(hwnd);
}

// Scrolls as little as possible: an item above the view becomes the top one, an item below it
// becomes the last whole one, and an item already in view changes nothing.
void MakeVisible(HWND hwnd, ListBox& lb, int i) {
    if (!Valid(lb, i))
        return;
    if (i < lb.top) {
        SetTop(hwnd, lb, i);
        return;
    }
    int visible = VisibleCount(hwnd, lb);
    if (i >= lb.top + visible) {
        if (!Variable(Style(hwnd))) {
            // With 7 visible items and i = 10 the new top is 4, so items 4 to 10 are shown.
            SetTop(hwnd, lb, i - visible + 1);
        } else {
            // Starts with item i at the bottom and adds items above it while they fit, because the
            // number of visible items differs from one top index to another.
            int h = Client(hwnd).bottom, y = HeightOf(hwnd, lb, i), top = i;
            while (top > 0 && y + HeightOf(hwnd, lb, top - 1) <= h)
                y += HeightOf(hwnd, lb, --top);
            SetTop(hwnd, lb, top);
        }
    }
}

void NotifyOwner(HWND hwnd, const ListBox& lb, UINT code) {
    // A combo hears about selection changes and double clicks through ComboListNotify; other codes
    // are dropped here, and LBS_NOTIFY on the list plays no part.
    if (lb.combo) {
        if (code == LBN_SELCHANGE)
            ComboListNotify(lb.combo, ComboListEvent::SelChange);
        else if (code == LBN_DBLCLK)
            ComboListNotify(lb.combo, ComboListEvent::DoubleClick);
        return;
    }
    DWORD style = Style(hwnd);
    // These three codes need LBS_NOTIFY; other codes would go to the parent without it.
    bool needsNotify = code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL;
    if (needsNotify && !(style & LBS_NOTIFY))
        return;
    Notify(hwnd, code);
}

// ---- owner-drawn items
// ------------------------------------------------------------------------------

void Measure(HWND hwnd, ListBox& lb, int i) {
    // A valid index stores the owner's answer in that item, while -1 sets the height shared by the
    // whole list. The height is filled in beforehand from the font, so an owner that leaves the
    // structure alone gets a line of text height.
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = OwnerCtlType(lb);
    mi.CtlID = OwnerCtlId(hwnd, lb);
    mi.itemID = static_cast<UINT>(std::max(i, 0));
    RECT c = Client(hwnd);
    mi.itemWidth = static_cast<UINT>(c.right);
    mi.itemHeight = static_cast<UINT>(lb.fm.height);
    mi.itemData = Valid(lb, i) ? lb.items[i].data : 0;
    if (HWND owner = Owner(hwnd, lb))
        SendMessageA(owner, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    // An answer of 0 is raised to 1, because heights are used as divisors and as loop steps.
    int h = std::max(1, static_cast<int>(mi.itemHeight));
    if (Valid(lb, i))
        lb.items[i].height = h;
    else
        lb.itemHeight = h;
}

// Must be called while the item is still in the list, since it reads the item's data and reports
// its index. The index is not checked here.
void DeleteNotice(HWND hwnd, const ListBox& lb, int i) {
    DWORD style = Style(hwnd);
    // In a list that is not owner-drawn the owner hears only of items that carry nonzero data, as
    // it may have something to release for them.
    if (!OwnerDrawn(style) && lb.items[i].data == 0)
        return;
    DELETEITEMSTRUCT di{};
    di.CtlType = OwnerCtlType(lb);
    di.CtlID = OwnerCtlId(hwnd, lb);
    di.itemID = static_cast<UINT>(i);
    di.hwndItem = OwnerItemWindow(hwnd, lb);
    di.itemData = lb.items[i].data;
    if (HWND owner = Owner(hwnd, lb))
        SendMessageA(owner, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

// Compares an item with a new one for sorting: the owner's answer for owner-drawn lists without
// strings, else the texts without case.
int Compare(HWND hwnd, const ListBox& lb, int i, const Item& item) {
    if (!HasStrings(Style(hwnd))) {
        COMPAREITEMSTRUCT ci{};
        ci.CtlType = OwnerCtlType(lb);
        ci.CtlID = OwnerCtlId(hwnd, lb);
        ci.hwndItem = OwnerItemWindow(hwnd, lb);
        ci.itemID1 = static_cast<UINT>(i);
        ci.itemData1 = lb.items[i].data;
        // The new item is not in the list yet and has no index, so the owner has to judge it by
        // itemData2.
        ci.itemID2 = static_cast<UINT>(-1);
        ci.itemData2 = item.data;
        ci.dwLocaleId = lb.locale;
        HWND owner = Owner(hwnd, lb);
        // Without an owner the items count as equal, and a sorted insert then puts the new item at
        // the end.
        return owner ? static_cast<int>(SendMessageA(owner, WM_COMPAREITEM, ci.CtlID,
                                                     reinterpret_cast<LPARAM>(&ci)))
                     : 0;
    }
    return lstrcmpiA(lb.items[i].text.c_str(), item.text.c_str());
}

// ---- selection
// ------------------------------------------------------------------------------------

int Selection(HWND hwnd, const ListBox& lb) { return MultiSel(Style(hwnd)) ? lb.caret : lb.cur; }

// The selection lives in two places: a flag per item for multiple and extended lists, one index
// for single selection.
bool IsSelected(HWND hwnd, const ListBox& lb, int i) {
    if (!Valid(lb, i))
        return false;
    return MultiSel(Style(hwnd)) ? lb.items[i].selected : i == lb.cur;
}

// Changes the single selection without notifying; callers decide whether to report it. An index
// out of range clears the selection, and the old and new items are both redrawn.
void SetCur(HWND hwnd, ListBox& lb, int i) {
    if (i == lb.cur)
        return;
    RedrawItem(hwnd, lb, lb.cur);
    lb.cur = Valid(lb, i) ? i : -1;
    // Clearing the selection leaves the caret where it was, so the focus frame keeps its place.
    lb.caret = lb.cur >= 0 ? lb.cur : lb.caret;
    RedrawItem(hwnd, lb, lb.cur);
}

// Stores the index unchecked, so callers validate it first. The selection is not touched.
void SetCaret(HWND hwnd, ListBox& lb, int i) {
    if (i == lb.caret)
        return;
    RedrawItem(hwnd, lb, lb.caret);
    lb.caret = i;
    RedrawItem(hwnd, lb, lb.caret);
}

// Takes the ends in either order and clamps them, so 5 to 2 in a list of 4 items affects items 2
// and 3, and an empty list gives an empty loop. Items already in the wanted state are not redrawn.
void SelectRange(HWND hwnd, ListBox& lb, int from, int to, bool on) {
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, Count(lb) - 1);
    for (int i = from; i <= to; ++i)
        if (lb.items[i].selected != on) {
            lb.items[i].selected = on;
            RedrawItem(hwnd, lb, i);
        }
}

void ClearAll(HWND hwnd, ListBox& lb) { SelectRange(hwnd, lb, 0, Count(lb) - 1, false); }

// ---- items
// ------------------------------------------------------------------------------------------

int Insert(HWND hwnd, ListBox& lb, int at, LPARAM value, bool sorted) {
    DWORD style = Style(hwnd);
    Item item;
    // Depending on the style the value is a text pointer, which is copied and may be null for an
    // empty text, or the item's data itself.
    if (HasStrings(style)) {
        const char* s = reinterpret_cast<const char*>(value);
        item.text = s ? s : "";
    } else {
        item.data = static_cast<ULONG_PTR>(value);
    }
    if (sorted) {
        at = Count(lb);
        // The new item goes before the first one that compares greater, so equal items keep the
        // order in which they were added. Adding "Banana" to "apple", "cherry" passes "apple" and
        // stops at "cherry", giving index 1. This relies on the existing items being in order.
        for (int i = 0; i < Count(lb); ++i)
            if (Compare(hwnd, lb, i, item) > 0) {
                at = i;
                break;
            }
    } else if (at < 0) {
        at = Count(lb);
    }
    // An index equal to the count is allowed and appends; beyond that the list is left unchanged.
    if (at > Count(lb))
        return LB_ERR;
    lb.items.insert(lb.items.begin() + at, std::move(item));
    // Keeps the three indices on the same items: with cur at 2, an insert at 1 moves it to 3. A
    // value of -1 stays, since `at` is not negative here.
    auto shift = [&](int& index) {
        if (index >= at)
            ++index;
    };
    shift(lb.cur);
    shift(lb.caret);
    shift(lb.anchor);
    // The item has to be in the list first, because Measure reads its data and stores the height
    // in it.
    if (Variable(style))
        Measure(hwnd, lb, at);
    UpdateScrollBar(hwnd, lb);
    Redraw(hwnd);
    return at;
}

// Returns the number of items left, which is what LB_DELETESTRING reports on success.
int Delete(HWND hwnd, ListBox& lb, int at) {
    if (!Valid(lb, at))
        return LB_ERR;
    // The owner is told before the erase, while the index and the data still belong to this item.
    DeleteNotice(hwnd, lb, at);
    lb.items.erase(lb.items.begin() + at);
    // A selection or anchor on the deleted item becomes -1, and later ones move down by one to
    // stay on their items.
    auto shift = [&](int& index) {
        if (index == at)
            index = -1;
        else if (index > at)
            --index;
    };
    shift(lb.cur);
    shift(lb.anchor);
    // Unlike cur, the caret stays at its index and so lands on the item that followed. Only when
    // the last item goes does it step back: with 5 items and the caret on 4, deleting 4 leaves it
    // on 3, and deleting the sole item leaves -1.
    if (lb.caret > at || (lb.caret == at && lb.caret >= Count(lb)))
        --lb.caret;
    if (lb.top > 0 && lb.top >= Count(lb))
        lb.top = std::max(0, Count(lb) - 1);
    SetTop(hwnd, lb, lb.top);
    // SetTop returns early when the top index is unchanged, but the range and the rows below have
    // changed anyway, so the bar and the window are updated here too.
    UpdateScrollBar(hwnd, lb);
    Redraw(hwnd);
    return Count(lb);
}

// Reports the items one by one before clearing them, then drops the indices that pointed into the
// list. Font, item height, tab stops and locale stay.
void Reset(HWND hwnd, ListBox& lb) {
    for (int i = 0; i < Count(lb); ++i)
        DeleteNotice(hwnd, lb, i);
    lb.items.clear();
    lb.cur = lb.caret = lb.anchor = -1;
    lb.top = 0;
    lb.xOffset = 0;
    UpdateScrollBar(hwnd, lb);
    Redraw(hwnd);
}

// Searches from the item after `start`, wraps round and looks at `start` last. With 5 items and
// start 3 the order is 4, 0, 1, 2, 3. A start of -1 or one out of range begins at item 0.
int ListFind(HWND hwnd, const ListBox& lb, int start, LPARAM value, bool exact) {
    int n = Count(lb);
    if (n == 0)
        return LB_ERR;
    bool strings = HasStrings(Style(hwnd));
    const char* s = reinterpret_cast<const char*>(value);
    std::string want = strings && s ? s : "";
    size_t wantLen = want.size();
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const Item& item = lb.items[i];
        // Without strings there is no text to match, so the value is compared with the items' data
        // and `exact` makes no difference.
        if (!strings) {
            if (item.data == static_cast<ULONG_PTR>(value))
                return i;
            continue;
        }
        // Both ways ignore case. The prefix search compares just the first wantLen bytes, and its
        // length test keeps the comparison from running past the end of a shorter text.
        if (exact) {
            if (lstrcmpiA(item.text.c_str(), want.c_str()) == 0)
                return i;
        } else if (item.text.size() >= wantLen &&
                   CompareStringA(lb.locale ? lb.locale : LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                                  item.text.c_str(), static_cast<int>(wantLen), want.c_str(),
                                  static_cast<int>(wantLen)) == CSTR_EQUAL) {
            return i;
        }
    }
    return LB_ERR;
}

// ---- painting
// --------------------------------------------------------------------------------------

void DrawItem(HWND hwnd, HDC dc, const ListBox& lb, int i, UINT action) {
    DWORD style = Style(hwnd);
    RECT r = ItemRect(hwnd, lb, i);
    bool selected = IsSelected(hwnd, lb, i);
    // A combo's list shows no focus frame of its own.
    bool focused = lb.focus && i == lb.caret && !lb.combo;
    // The owner draws the whole item, including highlight and focus frame, going by the state
    // flags; nothing is drawn here before or after it.
    if (OwnerDrawn(style)) {
        DRAWITEMSTRUCT di{};
        di.CtlType = OwnerCtlType(lb);
        di.CtlID = OwnerCtlId(hwnd, lb);
        di.itemID = static_cast<UINT>(i);
        di.itemAction = action;
        di.itemState = (selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                       (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        di.hwndItem = OwnerItemWindow(hwnd, lb);
        di.hDC = dc;
        di.rcItem = r;
        di.itemData = Valid(lb, i) ? lb.items[i].data : 0;
        if (HWND owner = Owner(hwnd, lb))
            SendMessageA(owner, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        return;
    }
    // The owner may have set this colour while answering WM_CTLCOLORLISTBOX. It is put back after
    // the item, so a highlighted or grey one does not colour the next.
    COLORREF text = GetTextColor(dc);
    if (selected) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!IsWindowEnabled(hwnd)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    const std::string& s = lb.items[i].text;
    int x = r.left + kTextMargin - lb.xOffset;
    if (style & LBS_USETABSTOPS) {
        std::vector<INT> stops;
        // Converts quarters of the average width to pixels: a stop of 16 with a width of 6 gives
        // 16 * 6 / 4 = 24. The minimum of 1 keeps a zero or negative stop from reaching
        // TabbedTextOutA.
        for (int t : lb.tabStops)
            stops.push_back(std::max(1, t * lb.fm.aveWidth / 4));
        // The last argument makes x the origin of the tab stops, so columns line up with the start
        // of the text and not with the window edge.
        TabbedTextOutA(dc, x, r.top, s.c_str(), static_cast<int>(s.size()),
                       static_cast<int>(stops.size()), stops.empty() ? nullptr : stops.data(), x);
    } else {
        ExtTextOutA(dc, x, r.top, ETO_CLIPPED, &r, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    }
    SetTextColor(dc, text);
    if (focused)
        DrawFocusRect(dc, &r);
}

void Paint(HWND hwnd, HDC dc, const ListBox& lb) {
    RECT c = Client(hwnd);
    HBRUSH brush = nullptr;
    // The owner may set text colours in the DC and return a background brush; with no owner or no
    // brush the default procedure supplies one.
    if (HWND owner = Owner(hwnd, lb))
        brush = reinterpret_cast<HBRUSH>(SendMessageA(owner, WM_CTLCOLORLISTBOX,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(hwnd)));
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcA(hwnd, WM_CTLCOLORLISTBOX,
                                                        reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(hwnd)));
    // Covers the whole client area, including the space below the last item, since WM_ERASEBKGND
    // reports the background as done without drawing it.
    FillRect(dc, &c, brush);
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(lb.font));
    int mode = SetBkMode(dc, TRANSPARENT);
    for (int i = lb.top; i < Count(lb); ++i) {
        RECT r = ItemRect(hwnd, lb, i);
        // The test is on the top edge, so an item cut off by the lower border is still drawn.
        if (r.top >= c.bottom)
            break;
        DrawItem(hwnd, dc, lb, i, ODA_DRAWENTIRE);
    }
    // An empty list with the focus shows the focus frame on its first line.
    if (Count(lb) == 0 && lb.focus && !lb.combo && !OwnerDrawn(Style(hwnd))) {
        RECT r{c.left, 0, c.right, lb.itemHeight};
        DrawFocusRect(dc, &r);
    }
    SetBkMode(dc, mode);
    SelectObject(dc, oldFont);
}

// ---- size
// ------------------------------------------------------------------------------------------

void FitIntegralHeight(HWND hwnd, const ListBox& lb) {
    DWORD style = Style(hwnd);
    // Items of different heights have no common row to round to, and the height of a combo's list
    // is not adjusted here.
    if ((style & LBS_NOINTEGRALHEIGHT) || Variable(style) || lb.combo)
        return;
    RECT c = Client(hwnd);
    // With a client height of 100 and items of 13 the rest is 9, and the window shrinks by 9 to
    // show exactly 7 rows.
    int rest = c.bottom % std::max(1, lb.itemHeight);
    // A client area shorter than one item is left alone; cutting off the rest would reduce it to
    // nothing.
    if (rest == 0 || c.bottom < lb.itemHeight)
        return;
    RECT w;
    GetWindowRect(hwnd, &w);
    // The rest is taken off the window height, which keeps the borders as they are. The resize
    // brings WM_SIZE and so this function again, where the rest is now 0 and it returns.
    SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) - rest,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- user actions
// ----------------------------------------------------------------------------------

// Moves the caret by the keyboard or the mouse and selects as the list's kind and the keys say.
void Choose(HWND hwnd, ListBox& lb, int i, bool shift, bool ctrl, bool fromMouse) {
    // Changes the state without notifying; callers compare SelectionSignature before and after.
    // With LBS_NOSEL nothing moves, not even the caret.
    DWORD style = Style(hwnd);
    if (!Valid(lb, i) || (style & LBS_NOSEL))
        return;
    if (!MultiSel(style)) {
        SetCur(hwnd, lb, i);
        lb.anchor = i;
    } else if (!Extended(style)) {
        // In a multiple-selection list the keyboard just moves the caret, and a click also toggles
        // the item; other selected items stay as they are.
        SetCaret(hwnd, lb, i);
        if (fromMouse) {
            lb.items[i].selected = !lb.items[i].selected;
            RedrawItem(hwnd, lb, i);
        }
    } else {
        // Shift selects from the anchor to i and leaves the anchor in place, so the range can grow
        // or shrink: with anchor 2, going to 5 selects 2 to 5 and then going to 3 selects 2 to 3.
        // With Ctrl as well, the earlier selection is kept.
        if (shift) {
            if (!Valid(lb, lb.anchor))
                lb.anchor = i;
            if (!ctrl)
                ClearAll(hwnd, lb);
            SelectRange(hwnd, lb, lb.anchor, i, true);
        } else if (ctrl) {
            if (fromMouse) {
                lb.items[i].selected = !lb.items[i].selected;
                // A ctrl-click may select or clear the item; the drag that follows does the same
                // to the items it passes.
                lb.extendAdds = lb.items[i].selected;
                RedrawItem(hwnd, lb, i);
            }
            lb.anchor = i;
        } else {
            ClearAll(hwnd, lb);
            SelectRange(hwnd, lb, i, i, true);
            lb.anchor = i;
        }
        SetCaret(hwnd, lb, i);
    }
    MakeVisible(hwnd, lb, i);
}

// What is selected, to tell whether an action changed it.
std::vector<int> SelectionSignature(const ListBox& lb) {
    // Holds cur first and then the selected indices, so one comparison serves both kinds of list.
    // A multiple list with items 1 and 3 selected and no cur gives {-1, 1, 3}.
    std::vector<int> sig{lb.cur};
    for (int i = 0; i < Count(lb); ++i)
        if (lb.items[i].selected)
            sig.push_back(i);
    return sig;
}

// Returns true when the key has been dealt with; on false the window procedure passes it to
// DefWindowProcA.
bool ListKeyDown(HWND hwnd, const Ptr& lb, UINT vk) {
    DWORD style = Style(hwnd);
    if ((style & LBS_WANTKEYBOARDINPUT) && !lb->combo) {
        HWND owner = Owner(hwnd, *lb);
        LRESULT r = owner
                        ? SendMessageA(owner, WM_VKEYTOITEM, MAKEWPARAM(vk, std::max(lb->caret, 0)),
                                       reinterpret_cast<LPARAM>(hwnd))
                        : -1;
        // The owner answers -2 when it has handled the key completely. It may also have destroyed
        // the list while answering, so the window is checked before going on.
        if (!IsWindow(hwnd) || r == -2)
            return true;
        if (r >= 0 && Valid(*lb, static_cast<int>(r)))
            SetCaret(hwnd, *lb, static_cast<int>(r));
    }
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int n = Count(*lb);
    if (n == 0)
        return false;
    // Multiple lists move from the caret, single ones from the selection. With nothing selected in
    // a single list from is -1, so Down as well as Up goes to item 0.
    int from = MultiSel(style) ? lb->caret : lb->cur;
    if (from < 0)
        from = MultiSel(style) ? 0 : -1;
    // A page is one less than what fits, so one item stays in view for orientation: with 7
    // visible, Page Down from item 3 goes to 9.
    int page = std::max(1, VisibleCount(hwnd, *lb) - 1);
    int to;
    switch (vk) {
    case VK_UP:
    case VK_LEFT: to = from < 0 ? 0 : from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = from + 1; break;
    case VK_PRIOR: to = from < 0 ? 0 : from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        // In an extended list Space selects the caret item, or the range up to it with Shift; with
        // Ctrl, and in a multiple list, it toggles the item. A single list takes the key and does
        // nothing.
        if (MultiSel(style) && Valid(*lb, lb->caret)) {
            auto before = SelectionSignature(*lb);
            if (Extended(style) && !ctrl) {
                Choose(hwnd, *lb, lb->caret, shift, false, false);
            } else {
                lb->items[lb->caret].selected = !lb->items[lb->caret].selected;
                lb->anchor = lb->caret;
                RedrawItem(hwnd, *lb, lb->caret);
            }
            if (SelectionSignature(*lb) != before)
                NotifyOwner(hwnd, *lb, LBN_SELCHANGE);
        }
        return true;
    default: return false;
    }
    // Movement stops at the ends. As the signature then stays the same, pressing Down on the last
    // item of a single list sends no notification.
    to = std::clamp(to, 0, n - 1);
    auto before = SelectionSignature(*lb);
    if (Extended(style) && ctrl && !shift) {
        SetCaret(hwnd, *lb, to);  // ctrl moves the focus without selecting
        MakeVisible(hwnd, *lb, to);
    } else {
        Choose(hwnd, *lb, to, shift, false, false);
    }
    if (SelectionSignature(*lb) != before)
        NotifyOwner(hwnd, *lb, LBN_SELCHANGE);
    return true;
}

void CharSearch(HWND hwnd, const Ptr& lb, UINT ch) {
    DWORD style = Style(hwnd);
    // Without strings there is nothing to search, so the owner is asked which item the character
    // means. A negative answer, or the list being destroyed meanwhile, ends the handling.
    if ((style & LBS_WANTKEYBOARDINPUT) && !HasStrings(style) && !lb->combo) {
        HWND owner = Owner(hwnd, *lb);
        LRESULT r = owner
                        ? SendMessageA(owner, WM_CHARTOITEM, MAKEWPARAM(ch, std::max(lb->caret, 0)),
                                       reinterpret_cast<LPARAM>(hwnd))
                        : -1;
        if (!IsWindow(hwnd) || r == -2 || r < 0)
            return;
        auto before = SelectionSignature(*lb);
        Choose(hwnd, *lb, static_cast<int>(r), false, false, false);
        if (SelectionSignature(*lb) != before)
            NotifyOwner(hwnd, *lb, LBN_SELCHANGE);
        return;
    }
    if (!HasStrings(style) || ch < ' ')
        return;
    // One character is used as a prefix, with the search starting after the current item, so
    // repeating a letter goes through the matches. With "Apple", "Avocado", "Banana" and item 0
    // selected, "a" goes to 1 and the next "a" wraps back to 0.
    char s[2] = {static_cast<char>(ch), 0};
    int start = MultiSel(style) ? lb->caret : lb->cur;
    int i = ListFind(hwnd, *lb, start, reinterpret_cast<LPARAM>(s), false);
    if (i == LB_ERR)
        return;
    auto before = SelectionSignature(*lb);
    Choose(hwnd, *lb, i, false, false, false);
    if (SelectionSignature(*lb) != before)
        NotifyOwner(hwnd, *lb, LBN_SELCHANGE);
}

// ---- the drop-down of a combo box
// -------------------------------------------------------------------

bool OverCombo(HWND hwnd, const ListBox& lb, POINT client) {
    // The list and the combo are separate windows, so the comparison is made in screen
    // coordinates.
    POINT p = client;
    ClientToScreen(hwnd, &p);
    RECT r;
    GetWindowRect(lb.combo, &r);
    return PtInRect(&r, p) != FALSE;
}

// Since the open list holds the capture, points outside it arrive here too, in its client
// coordinates. `outside` separates those from points on the items and the empty space below them.
void DropDownMouse(HWND hwnd, const Ptr& lb, UINT msg, POINT p) {
    bool outside = false;
    int i = ItemAt(hwnd, *lb, p, &outside);
    switch (msg) {
    case WM_MOUSEMOVE:
        // The selection follows the mouse even with no button down; the combo is told of it as
        // Hover, not as a choice.
        if (!outside && Valid(*lb, i)) {
            SetCur(hwnd, *lb, i);
            ComboListNotify(lb->combo, ComboListEvent::Hover);
        } else if (lb->comboButtonHeld && outside) {
            // Dragging above or below the list scrolls it.
            RECT c = Client(hwnd);
            POINT screen = p;
            ClientToScreen(hwnd, &screen);
            // While the pointer is over the combo itself the list does not scroll up. Outside
            // that, each mouse move above or below the list scrolls by one item.
            if (p.y < 0 && !OverCombo(hwnd, *lb, p))
                SetTop(hwnd, *lb, lb->top - 1);
            else if (p.y >= c.bottom)
                SetTop(hwnd, *lb, lb->top + 1);
        }
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (outside) {
            POINT screen = p;
            ClientToScreen(hwnd, &screen);
            LPARAM at = MAKELPARAM(screen.x, screen.y);
            // With the capture held, a press on the list's own scroll bar arrives as a client
            // message. The hit test recognises it, and the press is handed to the default
            // procedure as a non-client one; a press elsewhere outside closes the list.
            if (SendMessageA(hwnd, WM_NCHITTEST, 0, at) == HTVSCROLL) {
                // The list's scroll bar scrolls it; the list stays open and keeps the mouse.
                lb->trackingBar = true;
                // Using the bar can change the capture. trackingBar is set around this call so
                // that WM_CAPTURECHANGED does not take that for a cancel.
                DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, HTVSCROLL, at);
                lb->trackingBar = false;
                // The list may have been destroyed or closed in the meantime; if it is still open
                // it needs the capture back to notice clicks outside.
                if (IsWindow(hwnd) && ComboDropped(lb->combo))
                    SetCapture(hwnd);
                return;
            }
            ComboListNotify(lb->combo, ComboListEvent::Cancelled);
            return;
        }
        // A press selects the item but does not choose it yet; the choice comes with the release,
        // so the user can still drag to another item.
        lb->comboButtonHeld = true;
        if (Valid(*lb, i))
            SetCur(hwnd, *lb, i);
        return;
    case WM_LBUTTONUP:
        // A release whose press was not recorded, such as one ending a click elsewhere, must not
        // choose the item that happens to be under the mouse.
        if (!lb->comboButtonHeld)
            return;
        lb->comboButtonHeld = false;
        // A release outside the items leaves the list open with nothing chosen.
        if (!outside && Valid(*lb, i)) {
            SetCur(hwnd, *lb, i);
            ComboListNotify(lb->combo, ComboListEvent::Chosen);
        }
        return;
    }
}

// ---- the procedure
// ---------------------------------------------------------------------------------

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool comboList) {
    // The state is attached here, before WM_CREATE. Messages that arrive earlier, or after
    // WM_NCDESTROY has detached it, find no state and get default handling.
    if (msg == WM_NCCREATE) {
        auto lb = AttachState<ListBox>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        DWORD style = Style(hwnd);
        lb->vscroll = (style & WS_VSCROLL) != 0;
        lb->hscroll = (style & WS_HSCROLL) != 0;
        // A combo passes its own window as the creation parameter. For a plain list box that
        // parameter belongs to the application and is not read.
        if (comboList && cs)
            lb->combo = reinterpret_cast<HWND>(cs->lpCreateParams);
        // A combo's list created as a child window stays visible with the combo; one without
        // WS_CHILD is the popup and gets the drop-down mouse handling.
        lb->dropDown = lb->combo && !(style & WS_CHILD);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // This local shared pointer keeps the state alive until the message is finished, even if an
    // owner destroys the window while being notified.
    Ptr lb = StateOf<ListBox>(hwnd);
    if (!lb)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    DWORD style = Style(hwnd);
    switch (msg) {
    case WM_CREATE:
        // The font comes first because its height is the default for the items and the value
        // offered to the owner. Once the item height is known, the window can be rounded to whole
        // rows.
        lb->fm = MeasureFont(lb->font);
        lb->itemHeight = lb->fm.height;
        if (style & LBS_OWNERDRAWFIXED)
            Measure(hwnd, *lb, -1);
        UpdateScrollBar(hwnd, *lb);
        FitIntegralHeight(hwnd, *lb);
        return 0;
    case WM_NCDESTROY:
        // Destroying the window reports the remaining items like a reset does, and it must happen
        // before the state is detached.
        for (int i = 0; i < Count(*lb); ++i)
            DeleteNotice(hwnd, *lb, i);
        lb->items.clear();
        DetachState<ListBox>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        // The height is rounded first, so the scroll limit is worked out from the final size. A
        // taller window can lower that limit, and SetTop then pulls the top index back so that no
        // needless space is left at the end.
        FitIntegralHeight(hwnd, *lb);
        SetTop(hwnd, *lb, lb->top);
        UpdateScrollBar(hwnd, *lb);
        return 0;
    // In a dialog this gives the list the arrow keys and characters, which the dialog would
    // otherwise use for moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A click in the popup must not activate it, so the window that holds the combo stays
        // active.
        if (lb->dropDown)
            return MA_NOACTIVATE;
        break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps;
        // A DC passed in wParam belongs to the sender and is just drawn into; otherwise BeginPaint
        // and EndPaint must come as a pair, or the window would stay invalid.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *lb);
        if (!wParam)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETFONT:
        lb->font = reinterpret_cast<HFONT>(wParam);
        lb->fm = MeasureFont(lb->font);
        // An owner-drawn list keeps the height its owner gave or set, whatever the font.
        if (!OwnerDrawn(style))
            lb->itemHeight = lb->fm.height;
        FitIntegralHeight(hwnd, *lb);
        UpdateScrollBar(hwnd, *lb);
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lb->font);
    case WM_SETFOCUS:
        lb->focus = true;
        // Gives a single-selection list a place for the focus frame: the selected item, or the
        // first one when nothing is selected.
        if (lb->caret < 0 && Count(*lb) > 0 && !MultiSel(style))
            lb->caret = std::max(lb->cur, 0);
        RedrawItem(hwnd, *lb, lb->caret);
        // An empty list draws its focus frame on a line that belongs to no item, so RedrawItem
        // would not refresh it.
        if (Count(*lb) == 0)
            Redraw(hwnd);
        if (!lb->combo)
            Notify(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        lb->focus = false;
        // Losing the focus ends a drag. With mouseDown cleared, a later button release sends no
        // LBN_SELCHANGE for it.
        if (lb->mouseDown) {
            lb->mouseDown = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        RedrawItem(hwnd, *lb, lb->caret);
        if (Count(*lb) == 0)
            Redraw(hwnd);
        if (!lb->combo)
            Notify(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        if (ListKeyDown(hwnd, lb, static_cast<UINT>(wParam)))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR: CharSearch(hwnd, lb, static_cast<UINT>(wParam & 0xFF)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lb->dropDown) {
            DropDownMouse(hwnd, lb, msg, p);
            return 0;
        }
        if (lb->combo)
            SetFocus(lb->combo);
        else if (!lb->focus)
            SetFocus(hwnd);
        // Moving the focus sends notifications, and a handler may have destroyed the list.
        if (!IsWindow(hwnd))
            return 0;
        int i = ItemAt(hwnd, *lb, p);
        // Taken before Choose changes anything, so the click itself counts as a change when the
        // button is released.
        lb->selAtDown = SelectionSignature(*lb);
        if (Valid(*lb, i))
            Choose(hwnd, *lb, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
        // Without Ctrl a drag selects; with Ctrl the direction that Choose recorded stays in
        // force.
        if (!(wParam & MK_CONTROL))
            lb->extendAdds = true;
        lb->mouseDown = true;
        SetCapture(hwnd);
        if (msg == WM_LBUTTONDBLCLK && Valid(*lb, i)) {
            // A changed selection is reported before the double click, so the owner already knows
            // the new item. Updating selAtDown keeps the button release from reporting the same
            // change again.
            if (SelectionSignature(*lb) != lb->selAtDown) {
                lb->selAtDown = SelectionSignature(*lb);
                NotifyOwner(hwnd, *lb, LBN_SELCHANGE);
            }
            if (IsWindow(hwnd))
                NotifyOwner(hwnd, *lb, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lb->dropDown) {
            DropDownMouse(hwnd, lb, msg, p);
            return 0;
        }
        if (!lb->mouseDown || GetCapture() != hwnd)
            return 0;
        RECT c = Client(hwnd);
        int i;
        // Beyond the edges the drag aims one item past the visible ones, and MakeVisible then
        // scrolls by one. With top 3 and 7 visible items, dragging below gives item 10 and a new
        // top of 4.
        if (p.y < 0) {
            i = std::max(0, lb->top - 1);
        } else if (p.y >= c.bottom) {
            i = std::min(Count(*lb) - 1, lb->top + VisibleCount(hwnd, *lb));
        } else {
            i = ItemAt(hwnd, *lb, p);
        }
        if (!Valid(*lb, i))
            return 0;
        if (!MultiSel(style)) {
            SetCur(hwnd, *lb, i);
            MakeVisible(hwnd, *lb, i);
        } else if (Extended(style)) {
            if (!Valid(*lb, lb->anchor))
                lb->anchor = i;
            // Clearing before selecting lets the range shrink as well: with anchor 2, a drag to 6
            // and back to 4 leaves 2 to 4. With Ctrl held, items outside the range keep their
            // state.
            if (lb->extendAdds && !(wParam & MK_CONTROL))
                ClearAll(hwnd, *lb);
            SelectRange(hwnd, *lb, lb->anchor, i, lb->extendAdds);
            SetCaret(hwnd, *lb, i);
            MakeVisible(hwnd, *lb, i);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (lb->dropDown) {
            DropDownMouse(hwnd, lb, msg, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (lb->mouseDown) {
            lb->mouseDown = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            // Changes made while the button was down are reported here once, by comparing with the
            // state at the press.
            if (SelectionSignature(*lb) != lb->selAtDown)
                NotifyOwner(hwnd, *lb, LBN_SELCHANGE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window taking the capture closes the dropped list as cancelled. Tracking the
        // list's own bar and a list already hidden or closed are left out, so that closing it does
        // not send a second event.
        if (lb->dropDown && !lb->trackingBar && reinterpret_cast<HWND>(lParam) != hwnd &&
            IsWindowVisible(hwnd) && ComboDropped(lb->combo))
            ComboListNotify(lb->combo, ComboListEvent::Cancelled);
        lb->mouseDown = false;
        return 0;
    case WM_VSCROLL: {
        int page = std::max(1, VisibleCount(hwnd, *lb) - 1);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(hwnd, *lb, lb->top - 1); break;
        case SB_LINEDOWN: SetTop(hwnd, *lb, lb->top + 1); break;
        case SB_PAGEUP: SetTop(hwnd, *lb, lb->top - page); break;
        case SB_PAGEDOWN: SetTop(hwnd, *lb, lb->top + page); break;
        case SB_TOP: SetTop(hwnd, *lb, 0); break;
        // The count lies beyond the last valid top index; SetTop reduces it to the last page.
        case SB_BOTTOM: SetTop(hwnd, *lb, Count(*lb)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(hwnd, *lb, static_cast<short>(HIWORD(wParam))); break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One wheel notch moves three items, and turning away from the user lowers the top index:
        // a delta of 240 gives 240 / 120 * 3 = 6 items up. The division comes first, so less than
        // a full notch moves nothing.
        SetTop(hwnd, *lb, lb->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;

    // ---- LB_ messages ----
    case LB_ADDSTRING: return Insert(hwnd, *lb, -1, lParam, (style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // The given position is used even in a list with LBS_SORT, and -1 appends.
        return Insert(hwnd, *lb, static_cast<int>(static_cast<LONG>(wParam)), lParam, false);
    case LB_DELETESTRING: return Delete(hwnd, *lb, static_cast<int>(wParam));
    case LB_RESETCONTENT: Reset(hwnd, *lb); return 0;
    case LB_GETCOUNT: return Count(*lb);
    // Like the other LB_ messages handled here, this changes the selection without sending
    // LBN_SELCHANGE. An index of -1 clears the selection and returns LB_ERR, so that result does
    // not mean that nothing happened.
    case LB_SETCURSEL: {
        if (MultiSel(style))
            return LB_ERR;
        int i = static_cast<int>(static_cast<LONG>(wParam));
        SetCur(hwnd, *lb, Valid(*lb, i) ? i : -1);
        if (!Valid(*lb, i))
            return LB_ERR;
        lb->anchor = i;
        MakeVisible(hwnd, *lb, i);
        return i;
    }
    case LB_GETCURSEL: {
        // In multiple and extended lists this is the caret item, whether or not it is selected.
        int i = Selection(hwnd, *lb);
        return Valid(*lb, i) ? i : LB_ERR;
    }
    case LB_SETSEL: {
        if (!MultiSel(style))
            return LB_ERR;
        int i = static_cast<int>(static_cast<LONG>(lParam));
        // An index of -1 sets or clears the whole list and leaves the caret and anchor alone,
        // unlike the single-item case below.
        if (i == -1) {
            SelectRange(hwnd, *lb, 0, Count(*lb) - 1, wParam != 0);
            return 0;
        }
        if (!Valid(*lb, i))
            return LB_ERR;
        SelectRange(hwnd, *lb, i, i, wParam != 0);
        SetCaret(hwnd, *lb, i);
        lb->anchor = i;
        return 0;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(wParam);
        if (!Valid(*lb, i))
            return LB_ERR;
        return IsSelected(hwnd, *lb, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSel(style))
            return LB_ERR;
        int n = 0;
        for (const Item& item : lb->items)
            n += item.selected;
        return n;
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(style))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // At most wParam indices are written, in ascending order, so the caller's array must have
        // room for that many.
        for (int i = 0; i < Count(*lb) && n < static_cast<int>(wParam); ++i)
            if (lb->items[i].selected) {
                if (out)
                    out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE: {
        if (!MultiSel(style))
            return LB_ERR;
        SelectRange(hwnd, *lb, LOWORD(lParam), HIWORD(lParam), wParam != 0);
        return 0;
    }
    case LB_SELITEMRANGEEX: {
        if (!MultiSel(style))
            return LB_ERR;
        int first = static_cast<int>(wParam), last = static_cast<int>(lParam);
        // The order of the two ends picks the action: 2 and 5 select items 2 to 5, 5 and 2 clear
        // the same items, and equal ends select one item.
        if (first <= last)
            SelectRange(hwnd, *lb, first, last, true);
        else
            SelectRange(hwnd, *lb, last, first, false);
        return 0;
    }
    case LB_GETTEXT: {
        int i = static_cast<int>(wParam);
        if (!Valid(*lb, i) || !lParam)
            return LB_ERR;
        // Without strings the caller receives the item's data value in the buffer, and the result
        // is its size in bytes.
        if (!HasStrings(style)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &lb->items[i].data, sizeof(ULONG_PTR));
            return sizeof(ULONG_PTR);
        }
        const std::string& s = lb->items[i].text;
        // The terminating zero is copied but not counted in the result, so the buffer needs one
        // byte more than LB_GETTEXTLEN reports.
        std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
        return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(wParam);
        if (!Valid(*lb, i))
            return LB_ERR;
        return HasStrings(style) ? static_cast<LRESULT>(lb->items[i].text.size())
                                 : sizeof(ULONG_PTR);
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return ListFind(hwnd, *lb, static_cast<int>(static_cast<LONG>(wParam)), lParam,
                    msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = ListFind(hwnd, *lb, static_cast<int>(static_cast<LONG>(wParam)), lParam, false);
        if (i == LB_ERR)
            return LB_ERR;
        // In a multiple list the found item is added and the others stay selected; in a single
        // list it replaces the selection.
        if (MultiSel(style)) {
            SelectRange(hwnd, *lb, i, i, true);
            SetCaret(hwnd, *lb, i);
        } else {
            SetCur(hwnd, *lb, i);
        }
        MakeVisible(hwnd, *lb, i);
        return i;
    }
    case LB_GETTOPINDEX: return lb->top;
    case LB_SETTOPINDEX: {
        int i = static_cast<int>(wParam);
        // Index 0 is accepted for an empty list, so a caller can reset the scroll position without
        // checking the count.
        if (!Valid(*lb, i) && !(i == 0 && Count(*lb) == 0))
            return LB_ERR;
        SetTop(hwnd, *lb, i);
        return 0;
    }
    case LB_GETITEMRECT: {
        int i = static_cast<int>(wParam);
        // Item 0 of an empty list is accepted and gives the rectangle its first line would have.
        if ((!Valid(*lb, i) && !(i == 0 && Count(*lb) == 0)) || !lParam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, *lb, i);
        return 1;
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (!Valid(*lb, i))
            return LB_ERR;
        return static_cast<LRESULT>(lb->items[i].data);
    }
    case LB_SETITEMDATA: {
        int i = static_cast<int>(static_cast<LONG>(wParam));
        // An index of -1 gives the same data to the whole list.
        if (i == -1) {
            for (Item& item : lb->items)
                item.data = static_cast<ULONG_PTR>(lParam);
            return 0;
        }
        if (!Valid(*lb, i))
            return LB_ERR;
        lb->items[i].data = static_cast<ULONG_PTR>(lParam);
        return 0;
    }
    case LB_SETANCHORINDEX: {
        int i = static_cast<int>(wParam);
        if (!Valid(*lb, i))
            return LB_ERR;
        lb->anchor = i;
        return 0;
    }
    case LB_GETANCHORINDEX: return lb->anchor;
    case LB_SETCARETINDEX: {
        int i = static_cast<int>(wParam);
        if (!Valid(*lb, i))
            return LB_ERR;
        if (MultiSel(style))
            SetCaret(hwnd, *lb, i);
        else
            lb->caret = i;
        // A nonzero low word asks for the caret to move without scrolling the item fully into
        // view.
        if (!LOWORD(lParam))
            MakeVisible(hwnd, *lb, i);
        return 0;
    }
    case LB_GETCARETINDEX:
        // A single list reports its selection, then its caret, and at least 0; a multiple list can
        // report -1.
        return MultiSel(style) ? lb->caret : (lb->cur >= 0 ? lb->cur : std::max(lb->caret, 0));
    case LB_SETITEMHEIGHT: {
        int h = LOWORD(lParam);
        // Heights from 1 to 255 are accepted. In a variable list wParam names the item to change;
        // otherwise it is ignored and the height applies to the whole list.
        if (h <= 0 || h > 255)
            return LB_ERR;
        if (Variable(style)) {
            int i = static_cast<int>(wParam);
            if (!Valid(*lb, i))
                return LB_ERR;
            lb->items[i].height = h;
        } else {
            lb->itemHeight = h;
            FitIntegralHeight(hwnd, *lb);
        }
        UpdateScrollBar(hwnd, *lb);
        Redraw(hwnd);
        return 0;
    }
    case LB_GETITEMHEIGHT: {
        if (Variable(style)) {
            int i = static_cast<int>(wParam);
            // An empty variable list has no item to ask, so it answers with the shared height.
            if (!Valid(*lb, i))
                return Count(*lb) == 0 ? lb->itemHeight : LB_ERR;
            return lb->items[i].height;
        }
        return lb->itemHeight;
    }
    case LB_SETTABSTOPS: {
        lb->tabStops.clear();
        const INT* stops = reinterpret_cast<const INT*>(lParam);
        // The new stops replace the old ones; a null array or a count of 0 leaves the list without
        // stops.
        for (WPARAM i = 0; stops && i < wParam; ++i)
            lb->tabStops.push_back(stops[i]);
        if (wParam == 0)
            lb->tabStops.clear();
        Redraw(hwnd);
        // The stops are stored in either case, but without LBS_USETABSTOPS they are not used in
        // drawing and the result says so.
        return (style & LBS_USETABSTOPS) ? TRUE : FALSE;
    }
    case LB_SETHORIZONTALEXTENT: lb->hExtent = static_cast<int>(wParam); return 0;
    case LB_GETHORIZONTALEXTENT: return lb->hExtent;
    case LB_SETCOLUMNWIDTH: lb->columnWidth = static_cast<int>(wParam); return 0;
    case LB_SETLOCALE: {
        LCID old = lb->locale;
        lb->locale = static_cast<LCID>(wParam);
        return static_cast<LRESULT>(old);
    }
    case LB_GETLOCALE: return static_cast<LRESULT>(lb->locale);
    case LB_INITSTORAGE:
        // Reserves room on top of the present items, so adding that many will not reallocate; the
        // item count does not change.
        lb->items.reserve(lb->items.size() + wParam);
        return static_cast<LRESULT>(lb->items.capacity());
    case LB_ITEMFROMPOINT: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool outside = false;
        int i = ItemAt(hwnd, *lb, p, &outside);
        // Below the last item the last one is reported with the outside flag set: with 4 items the
        // low word is 3 and the high word 1. An empty list gives index 0 and the flag.
        if (!Valid(*lb, i)) {
            i = std::max(0, Count(*lb) - 1);
            outside = true;
        }
        return MAKELRESULT(i, outside ? 1 : 0);
    }
    case LB_SETCOUNT:
    case LB_DIR:
    case LB_ADDFILE: return LB_ERR;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// Lets the combo tell its list that the mouse button is already down, so that a press on the combo
// dragged onto an item and released there chooses it. A window without list state is ignored.
void ComboListHoldButton(HWND list) {
    if (Ptr lb = StateOf<ListBox>(list))
        lb->comboButtonHeld = true;
}

// The two procedures differ in one flag, which decides at creation whether the creation parameter
// is read as the combo's window; from then on the stored combo handle tells the kinds apart.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Proc(hwnd, msg, wParam, lParam, false);
}

LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Proc(hwnd, msg, wParam, lParam, true);
}

}  // namespace plat::user::ctrl
