// The combo box: a selection field (an edit for CBS_SIMPLE and CBS_DROPDOWN, a drawn field for
// CBS_DROPDOWNLIST) over a list, always shown (simple) or dropped down in a popup below the box.
// The CB_ messages go to the list and keep the field in step; the user's choices come back as
// CBN_ notifications.
//
// Choosing in the dropped list with the mouse: the list follows the mouse (tentatively) while it
// holds the capture; releasing the button on an item chooses it (CBN_SELCHANGE when it differs,
// then CBN_SELENDOK and CBN_CLOSEUP); a press outside the list closes it and restores the choice
// (CBN_SELENDCANCEL, CBN_CLOSEUP). The arrow keys choose at once (CBN_SELCHANGE), dropped or not;
// Enter closes the dropped list like a choice, Escape like a cancel; F4 and Alt+Down toggle it.
#include <algorithm>
#include <cstring>

#include "Controls.h"

namespace plat::user::ctrl {
namespace {

// Thickness of the sunken edge. One more pixel separates it from the text, hence the kEdge + 1 in
// the rectangles and heights below.
constexpr int kEdge = 2;
constexpr UINT kListId = 1000;
constexpr UINT kEditId = 1001;

// The state of one box, attached at WM_NCCREATE. Functions that notify the parent and then go on
// mostly take it as a Ptr or run under the one ComboBoxProc holds, so it outlives a window
// destroyed by the parent meanwhile.
struct Combo {
    UINT kind = CBS_DROPDOWN;
    HWND edit = nullptr;
    HWND list = nullptr;
    HFONT font = nullptr;
    int itemHeight = 13;   // the list's items
    // Follows from fieldItemHeight: 13 + 2 * (2 + 1) = 19. Whoever changes one must recompute the
    // other, then call FitHeight and Layout.
    int fieldHeight = 19;  // the whole selection field, edges included
    int fieldItemHeight = 13;
    // Counts the field as well, so VisibleItems takes fieldHeight off before dividing by the row
    // height.
    int droppedHeight = 100;  // the box's height when dropped, as it was created
    // A minimum, not an exact width: the list is never dropped narrower than the box, so 0 means
    // the box's own width.
    int droppedWidth = 0;
    bool dropped = false;
    bool focus = false;
    bool extendedUI = false;
    bool buttonDown = false;   // drawn pressed while dropped by the mouse
    // Doubles as the selection Cancel goes back to, so changes made by the program have to update
    // it too.
    int notifiedSel = -1;      // the selection the parent last heard of
    bool settingText = false;  // the box itself writes the edit: no CBN_EDIT* news
};

using Ptr = std::shared_ptr<Combo>;

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool HasEdit(const Combo& c) { return c.kind != CBS_DROPDOWNLIST; }
bool DropsDown(const Combo& c) { return c.kind != CBS_SIMPLE; }
bool OwnerDrawn(DWORD style) { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without CBS_HASSTRINGS holds bare item data, so there is no text to fetch or
// to search by.
bool HasStrings(DWORD style) { return !OwnerDrawn(style) || (style & CBS_HASSTRINGS); }

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT FieldRect(HWND hwnd, const Combo& c) {
    RECT r = Client(hwnd);
    return RECT{0, 0, r.right, c.fieldHeight};
}

// Empty for a simple box, so no point ever hits it. With a box 120 wide and a 16 pixel button it
// spans 102 to 118, inside the edge.
RECT ButtonRect(HWND hwnd, const Combo& c) {
    RECT f = FieldRect(hwnd, c);
    if (!DropsDown(c))
        return RECT{0, 0, 0, 0};
    return RECT{f.right - kEdge - ButtonWidth(), kEdge, f.right - kEdge, f.bottom - kEdge};
}

// Inside the edges and left of the button: where the edit sits or the selection is drawn.
RECT TextRect(HWND hwnd, const Combo& c) {
    // With the default 19 pixel field this runs from 3 to 16, exactly one 13 pixel item.
    RECT f = FieldRect(hwnd, c);
    RECT r{kEdge + 1, kEdge + 1, f.right - kEdge - 1, f.bottom - kEdge - 1};
    if (DropsDown(c))
        r.right = ButtonRect(hwnd, c).left - 1;
    return r;
}

// Answers LB_ERR (-1) while there is no list, which CurSel passes on as "nothing selected" and the
// count checks treat as empty.
LRESULT ToList(const Combo& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return c.list ? SendMessageA(c.list, msg, wParam, lParam) : LB_ERR;
}

int CurSel(const Combo& c) { return static_cast<int>(ToList(c, LB_GETCURSEL)); }

std::string ItemText(HWND hwnd, const Combo& c, int i) {
    if (i < 0 || !HasStrings(Style(hwnd)))
        return {};
    LRESULT n = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(i));
    if (n < 0)
        return {};
    // One byte more than the text, since LB_GETTEXT writes a terminator; the resize below drops it
    // again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ToList(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

void Layout(HWND hwnd, Combo& c) {
    RECT t = TextRect(hwnd, c);
    if (c.edit)
        SetWindowPos(c.edit, nullptr, t.left, t.top, t.right - t.left, t.bottom - t.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // Just the simple box's list is placed here. The popup list is positioned in screen
    // coordinates by ComboDrop at each drop.
    if (c.list && !DropsDown(c)) {
        RECT r = Client(hwnd);
        SetWindowPos(c.list, nullptr, 0, c.fieldHeight, r.right,
                     std::max(0, static_cast<int>(r.bottom) - c.fieldHeight),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The field shows the chosen item: the edit's text, or a repaint of the drawn field.
void ShowSelection(HWND hwnd, Combo& c) {
    int sel = CurSel(c);
    if (c.edit) {
        // The edit reports a change while SetWindowTextA is still running, so the flag has to be
        // up around the call to keep CBN_EDITCHANGE and CBN_EDITUPDATE from the parent.
        c.settingText = true;
        SetWindowTextA(c.edit, ItemText(hwnd, c, sel).c_str());
        c.settingText = false;
        // Selects the whole text, so the next typed character replaces it.
        SendMessageA(c.edit, EM_SETSEL, 0, -1);
    }
    RECT f = FieldRect(hwnd, c);
    InvalidateRect(hwnd, &f, FALSE);
}

// Safe to call after any move, as an unchanged selection sends nothing. The new value is stored
// before notifying, so a nested call from the parent's handler does not report it twice.
void NotifySelChange(HWND hwnd, Combo& c) {
    int sel = CurSel(c);
    if (sel == c.notifiedSel)
        return;
    c.notifiedSel = sel;
    Notify(hwnd, CBN_SELCHANGE);
}

int VisibleItems(const Combo& c) {
    // The 2 is the list's border. With the defaults (100 - 19 - 2) / 13 gives 6 rows; a height too
    // small for one row still gives 1.
    int rows = (c.droppedHeight - c.fieldHeight - 2) / std::max(1, c.itemHeight);
    return std::max(1, rows);
}

void ComboDrop(HWND hwnd, Combo& c) {
    if (c.dropped || !DropsDown(c) || !c.list)
        return;
    // Sent before anything is measured, so a parent that fills the list in answer to it gets a
    // popup sized for the new items. The parent may also destroy the box here, hence the IsWindow
    // check.
    Notify(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd))
        return;
    // Fixes the point Cancel returns to, whatever the mouse points at later.
    c.notifiedSel = CurSel(c);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int count = static_cast<int>(ToList(c, LB_GETCOUNT));
    // An empty list still opens one row high. Three items in a box with room for 6 give 2 + 3 * 13
    // = 41 pixels.
    int rows = std::clamp(count, 1, VisibleItems(c));
    int height = 2;  // the list's border
    if (Style(hwnd) & CBS_OWNERDRAWVARIABLE) {
        for (int i = 0; i < rows; ++i)
            height += static_cast<int>(ToList(c, LB_GETITEMHEIGHT, static_cast<WPARAM>(i)));
    } else {
        height += rows * c.itemHeight;
    }
    int width = std::max<int>(c.droppedWidth, wr.right - wr.left);
    int y = wr.bottom;
    // Opens upwards just when the list would pass the screen's bottom and fits above the box. On a
    // 600 pixel screen a box from 570 to 589 with a 41 pixel list would end at 630, so the list
    // goes to 529.
    if (y + height > GetSystemMetrics(SM_CYSCREEN) && wr.top - height >= 0)
        y = wr.top - height;
    SetWindowPos(c.list, HWND_TOPMOST, wr.left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Selecting the current item again scrolls it into view now that the list has its final size.
    int sel = CurSel(c);
    if (sel >= 0)
        ToList(c, LB_SETCURSEL, static_cast<WPARAM>(sel));
    else
        ToList(c, LB_SETTOPINDEX, 0);
    c.dropped = true;
    // With the capture the list also receives presses outside itself, which is how it can tell
    // that it should close.
    SetCapture(c.list);
    RECT f = FieldRect(hwnd, c);
    InvalidateRect(hwnd, &f, FALSE);
}

// Decides what precedes CBN_CLOSEUP: Ok sends CBN_SELENDOK, Cancel sends CBN_SELENDCANCEL, Silent
// sends neither.
enum class CloseHow { Silent, Ok, Cancel };

void Close(HWND hwnd, Combo& c, CloseHow how) {
    if (!c.dropped)
        return;
    // Cleared before the capture is released and the parent told, as both can lead back here; a
    // nested call then returns at once and CBN_CLOSEUP goes out a single time.
    c.dropped = false;
    c.buttonDown = false;
    // Another window may have taken the capture in the meantime, and that one must keep it.
    if (GetCapture() == c.list)
        ReleaseCapture();
    ShowWindow(c.list, SW_HIDE);
    RECT f = FieldRect(hwnd, c);
    InvalidateRect(hwnd, &f, FALSE);
    if (how == CloseHow::Ok)
        Notify(hwnd, CBN_SELENDOK);
    else if (how == CloseHow::Cancel)
        Notify(hwnd, CBN_SELENDCANCEL);
    if (IsWindow(hwnd))
        Notify(hwnd, CBN_CLOSEUP);
}

// The field is updated before CBN_SELCHANGE, so a parent that reads the box's text in its handler
// sees the new choice. On a box that is not dropped, Close does nothing and no CBN_SELENDOK
// follows.
void Choose(HWND hwnd, const Ptr& c) {
    ShowSelection(hwnd, *c);
    NotifySelChange(hwnd, *c);
    if (IsWindow(hwnd))
        Close(hwnd, *c, CloseHow::Ok);
}

// Returns to the last announced selection, not to the one at drop time: after dropping at item 2,
// stepping to 3 by key and pointing at 5, item 3 is restored.
void Cancel(HWND hwnd, const Ptr& c) {
    // What the mouse only pointed at is not taken.
    if (CurSel(*c) != c->notifiedSel)
        ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(c->notifiedSel));
    Close(hwnd, *c, CloseHow::Cancel);
}

// Moves the selection by the keyboard: chosen at once.
void Step(HWND hwnd, const Ptr& c, int to) {
    int count = static_cast<int>(ToList(*c, LB_GETCOUNT));
    if (count <= 0)
        return;
    // Callers pass unchecked targets and rely on this clamp: in a list of 5, going from 3 down by
    // a page of 5 asks for 8 and gets 4, and going up from 0 asks for -1 and gets 0.
    to = std::clamp(to, 0, count - 1);
    if (to != CurSel(*c))
        ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(to));
    // Runs even when the selection stays put, so an arrow key at the end of the list replaces text
    // typed in the edit with the item's.
    ShowSelection(hwnd, *c);
    NotifySelChange(hwnd, *c);
}

// Returns true when the key is used up; on false the caller passes it on. The toggle keys, and
// Enter and Escape for a dropped list, are tested first, so the switch below sees plain movement
// keys.
bool ComboKeyDown(HWND hwnd, const Ptr& c, UINT vk, bool alt) {
    if ((vk == VK_F4 && !alt) || (alt && (vk == VK_DOWN || vk == VK_UP)) ||
        (c->extendedUI && !c->dropped && vk == VK_DOWN)) {
        // A simple box has nothing to toggle but still swallows the key.
        if (!DropsDown(*c))
            return true;
        if (c->dropped)
            Choose(hwnd, c);
        else
            ComboDrop(hwnd, *c);
        return true;
    }
    if (c->dropped && vk == VK_RETURN) {
        Choose(hwnd, c);
        return true;
    }
    if (c->dropped && vk == VK_ESCAPE) {
        Cancel(hwnd, c);
        return true;
    }
    int sel = CurSel(*c);
    int count = static_cast<int>(ToList(*c, LB_GETCOUNT));
    // A dropped list pages by one row less than it shows, 5 of 6, so one row stays as context. A
    // closed box moves by a single item.
    int page = c->dropped ? std::max(1, VisibleItems(*c) - 1) : 1;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        // Left, Right, Home and End move the caret where there is an edit, so they are left to it
        // and step through the list just in a CBS_DROPDOWNLIST box.
        if (vk == VK_LEFT && HasEdit(*c))
            return false;
        Step(hwnd, c, sel < 0 ? 0 : sel - 1);
        return true;
    case VK_DOWN:
    case VK_RIGHT:
        if (vk == VK_RIGHT && HasEdit(*c))
            return false;
        // With nothing selected, -1 + 1 lands on the first item, the same one Up picks.
        Step(hwnd, c, sel + 1);
        return true;
    case VK_PRIOR: Step(hwnd, c, sel < 0 ? 0 : sel - page); return true;
    case VK_NEXT: Step(hwnd, c, sel + page); return true;
    case VK_HOME:
        if (HasEdit(*c))
            return false;
        Step(hwnd, c, 0);
        return true;
    case VK_END:
        if (HasEdit(*c))
            return false;
        Step(hwnd, c, count - 1);
        return true;
    }
    return false;
}

void Paint(HWND hwnd, HDC dc, const Combo& c) {
    DWORD style = Style(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    RECT field = FieldRect(hwnd, c);
    HBRUSH brush = ControlColor(hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    // Read straight after ControlColor, which gets the DC and may set its text color; enabled text
    // without a highlight uses it below.
    COLORREF textColor = GetTextColor(dc);
    RECT inner = field;
    // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill does not paint over
    // it.
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &inner, brush);
    if (DropsDown(c)) {
        RECT b = ButtonRect(hwnd, c);
        DrawFrameControl(dc, &b, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX |
                             (c.buttonDown && c.dropped ? DFCS_PUSHED | DFCS_FLAT : 0) |
                             (enabled ? 0 : DFCS_INACTIVE));
    }
    // The edit is a child window and paints its own text; the rest draws the field of a box
    // without one.
    if (c.kind != CBS_DROPDOWNLIST)
        return;
    RECT t = TextRect(hwnd, c);
    int sel = CurSel(c);
    // While the list is down it shows the selection itself, so the field gives up its highlight
    // and focus frame.
    bool highlight = c.focus && !c.dropped;
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(c.font));
    if (OwnerDrawn(style)) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = ControlId(hwnd);
        // Without a selection the owner gets itemID -1 as an unsigned value and itemData 0.
        // ODS_COMBOBOXEDIT tells it that the field is being drawn, not a row of the list.
        di.itemID = static_cast<UINT>(sel);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                       (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = t;
        di.itemData = sel >= 0 ? static_cast<ULONG_PTR>(ToList(c, LB_GETITEMDATA, sel)) : 0;
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    } else {
        std::string text = ItemText(hwnd, c, sel);
        if (highlight) {
            FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, enabled ? textColor : GetSysColor(COLOR_GRAYTEXT));
        }
        // Transparent text keeps the background filled above. The old mode and font are put back
        // because the DC may belong to a WM_PRINTCLIENT caller.
        int mode = SetBkMode(dc, TRANSPARENT);
        ExtTextOutA(dc, t.left + 1, t.top, ETO_CLIPPED, &t, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
        SetBkMode(dc, mode);
        if (highlight)
            DrawFocusRect(dc, &t);
    }
    SelectObject(dc, oldFont);
}

// Heights from the font, or from the owner for owner-drawn boxes.
void MeasureHeights(HWND hwnd, Combo& c) {
    // Just computes the heights; no window is resized, so callers go on to FitHeight and Layout.
    FontMetrics fm = MeasureFont(c.font);
    c.itemHeight = fm.height;
    c.fieldItemHeight = fm.height;
    DWORD style = Style(hwnd);
    if (OwnerDrawn(style)) {
        MEASUREITEMSTRUCT mi{};
        mi.CtlType = ODT_COMBOBOX;
        mi.CtlID = ControlId(hwnd);
        // An itemID of -1 asks for the height of the field instead of a row. The font's height is
        // filled in beforehand, so it stands if the owner does not answer.
        mi.itemID = static_cast<UINT>(-1);
        mi.itemHeight = static_cast<UINT>(fm.height);
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
        c.fieldItemHeight = std::max(1, static_cast<int>(mi.itemHeight));
        // For owner-drawn boxes the list has settled its own row height, so it is asked rather
        // than assumed to match the field.
        if (c.list)
            c.itemHeight = static_cast<int>(ToList(c, LB_GETITEMHEIGHT, 0));
    }
    c.fieldHeight = c.fieldItemHeight + 2 * (kEdge + 1);
}

void FitHeight(HWND hwnd, Combo& c) {
    if (!DropsDown(c))
        return;
    RECT w;
    GetWindowRect(hwnd, &w);
    // Resizing sends WM_SIZE, which comes back through TakeDroppedHeight; doing nothing at the
    // right height ends that loop.
    if (w.bottom - w.top != c.fieldHeight)
        SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, c.fieldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A drop-down box sized taller than its field takes the new height as its dropped list's and
// stays as high as its field, as a box created at that height does.
void TakeDroppedHeight(HWND hwnd, Combo& c) {
    if (!DropsDown(c))
        return;
    RECT w;
    GetWindowRect(hwnd, &w);
    // At field height there is nothing to take over, which is also the case for the WM_SIZE caused
    // by FitHeight. Sizing a box with a 19 pixel field to 150 stores 150 and shrinks the box back
    // to 19.
    if (w.bottom - w.top <= c.fieldHeight)
        return;
    c.droppedHeight = w.bottom - w.top;
    FitHeight(hwnd, c);
}

// The order matters: the list must exist before MeasureHeights asks for its row height, and the
// heights must be known before TextRect can place the edit. Returning false makes WM_CREATE fail
// and so the whole box.
bool ComboCreate(HWND hwnd, const Ptr& c, const CREATESTRUCTA& cs) {
    DWORD style = static_cast<DWORD>(cs.style);
    // The low two bits hold the kind: 1 simple, 2 drop-down, 3 drop-down list. A style with
    // neither bit is treated as simple.
    c->kind = style & 3;
    if (c->kind == 0)
        c->kind = CBS_SIMPLE;
    // Kept before FitHeight cuts the box down to its field; this is the height the creator asked
    // for with the list dropped.
    c->droppedHeight = cs.cy;
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongA(hwnd, GWL_HINSTANCE));
    DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    if (style & WS_HSCROLL)
        listStyle |= WS_HSCROLL;
    // Keeps the list from trimming its height to whole rows, so it stays at the size ComboDrop or
    // Layout gives it.
    listStyle |= LBS_NOINTEGRALHEIGHT;
    if (DropsDown(*c)) {
        // A popup is not clipped to the box or its parent, and the tool window style keeps it off
        // the taskbar. The box's handle also goes along as the creation parameter.
        c->list =
            CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "COMBOLBOX", "", WS_POPUP | listStyle,
                            0, 0, cs.cx, 0, hwnd, nullptr, instance, hwnd);
    } else {
        c->list = CreateWindowExA(
            0, "COMBOLBOX", "", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, cs.cx, cs.cy, hwnd,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), instance, hwnd);
    }
    if (!c->list)
        return false;
    MeasureHeights(hwnd, *c);
    if (HasEdit(*c)) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE;
        if (style & CBS_AUTOHSCROLL)
            editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE)
            editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE)
            editStyle |= ES_LOWERCASE;
        // WM_ENABLE reports later changes, so a box created disabled has to hand that state to its
        // edit here.
        if (style & WS_DISABLED)
            editStyle |= WS_DISABLED;
        RECT t = TextRect(hwnd, *c);
        // lpszName can be a resource ordinal in place of a pointer; it must not be read as a
        // string, so the edit then starts empty.
        c->edit = CreateWindowExA(
            0, "EDIT", cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : "", editStyle,
            t.left, t.top, t.right - t.left, t.bottom - t.top, hwnd,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), instance, nullptr);
        if (!c->edit)
            return false;
    }
    FitHeight(hwnd, *c);
    Layout(hwnd, *c);
    return true;
}

// The list must have the font before MeasureHeights, which may ask it for the row height.
// FitHeight and Layout then apply the new field height to the box and the edit.
void SetFont(HWND hwnd, const Ptr& c, HFONT font, bool redraw) {
    c->font = font;
    if (c->edit)
        SendMessageA(c->edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c->list)
        SendMessageA(c->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    MeasureHeights(hwnd, *c);
    FitHeight(hwnd, *c);
    Layout(hwnd, *c);
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void GotFocus(HWND hwnd, Combo& c) {
    // The focus can move between the box and its edit; the flag turns that into one CBN_SETFOCUS
    // and one CBN_KILLFOCUS.
    if (c.focus)
        return;
    c.focus = true;
    RECT f = FieldRect(hwnd, c);
    InvalidateRect(hwnd, &f, FALSE);
    Notify(hwnd, CBN_SETFOCUS);
}

void LostFocus(HWND hwnd, const Ptr& c) {
    if (!c->focus)
        return;
    // A list still down counts as cancelled, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP
    // before CBN_KILLFOCUS. It may destroy the box in between, hence the check below.
    if (c->dropped)
        Cancel(hwnd, c);
    if (!IsWindow(hwnd))
        return;
    c->focus = false;
    RECT f = FieldRect(hwnd, *c);
    InvalidateRect(hwnd, &f, FALSE);
    Notify(hwnd, CBN_KILLFOCUS);
}

}  // namespace

bool ComboDropped(HWND combo) {
    Ptr c = StateOf<Combo>(combo);
    return c && c->dropped;
}

// Matches ComboKeyDown: the movement keys and F4 count in either state, while Enter and Escape
// mean something just while the list is down.
bool ComboWantsKey(HWND combo, UINT vk, bool alt) {
    Ptr c = StateOf<Combo>(combo);
    if (!c)
        return false;
    switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F4: return true;
    case VK_RETURN:
    case VK_ESCAPE: return c->dropped;
    }
    (void)alt;
    return false;
}

void ComboListNotify(HWND combo, ComboListEvent event) {
    Ptr c = StateOf<Combo>(combo);
    if (!c)
        return;
    switch (event) {
    // The item under the mouse is tentative: neither the field nor the parent learns of it until
    // Chosen, and Cancelled undoes it.
    case ComboListEvent::Hover: break;
    case ComboListEvent::Chosen: Choose(combo, c); break;
    case ComboListEvent::Cancelled: Cancel(combo, c); break;
    case ComboListEvent::SelChange:
        ShowSelection(combo, *c);
        NotifySelChange(combo, *c);
        break;
    case ComboListEvent::DoubleClick: Notify(combo, CBN_DBLCLK); break;
    }
}

// The local Ptr keeps the state alive until the message is done, even if the window is destroyed
// on the way. Messages outside the span from WM_NCCREATE to WM_NCDESTROY find no state and take
// the default handling.
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        AttachState<Combo>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // Scroll bars asked of the combo box are its list's (WM_CREATE passes them on): the
        // box itself never shows one.
        DWORD own = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
        // Just the window's own style changes. ComboCreate reads cs.style instead and so still
        // finds WS_HSCROLL for the list.
        if (own & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(own & ~(WS_VSCROLL | WS_HSCROLL)));
        if (cs) {
            // The text belongs to the edit.
            CREATESTRUCTA copy = *cs;
            // DefWindowProcA would store the name as the box's own text. It gets a copy, which
            // leaves the caller's struct as it was for ComboCreate to read.
            copy.lpszName = nullptr;
            return DefWindowProcA(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&copy));
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Ptr c = StateOf<Combo>(hwnd);
    if (!c)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        if (!lParam || !ComboCreate(hwnd, c, *reinterpret_cast<CREATESTRUCTA*>(lParam)))
            return -1;
        return 0;
    case WM_NCDESTROY:
        // A popup is owned, not a child, and a child box's popup is really owned by its top-level
        // window, so it would outlive the box. A simple box's list is a child and goes with it.
        if (c->list && IsWindow(c->list) && DropsDown(*c))
            DestroyWindow(c->list);
        DetachState<Combo>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        TakeDroppedHeight(hwnd, *c);
        Layout(hwnd, *c);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        auto* m = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter and Escape from the dialog manager while the list is down; otherwise they
        // would press the dialog's default or cancel button instead of closing the list.
        if (m && c->dropped && (m->message == WM_KEYDOWN || m->message == WM_CHAR) &&
            (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps;
        // A DC passed in wParam is drawn on directly; BeginPaint and EndPaint must pair up, so
        // both are skipped then.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *c);
        if (!wParam)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, static_cast<BOOL>(wParam));
        if (!wParam && c->dropped)
            Cancel(hwnd, c);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        SetFont(hwnd, c, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_SETFOCUS:
        // With an edit, GotFocus is not called here: it runs when the edit's EN_SETFOCUS arrives
        // through WM_COMMAND.
        if (c->edit) {
            SetFocus(c->edit);
            SendMessageA(c->edit, EM_SETSEL, 0, -1);
        } else {
            GotFocus(hwnd, *c);
        }
        return 0;
    case WM_KILLFOCUS:
        if (!c->edit) {
            HWND to = reinterpret_cast<HWND>(wParam);
            // Focus going to the box's own list does not count as leaving the box.
            if (to != c->list)
                LostFocus(hwnd, c);
        }
        return 0;
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        if (from && from == c->edit) {
            switch (HIWORD(wParam)) {
            case EN_SETFOCUS: GotFocus(hwnd, *c); break;
            case EN_KILLFOCUS: {
                // EN_KILLFOCUS does not say where the focus went, so the current focus window is
                // asked.
                HWND now = GetFocus();
                if (now != c->edit && now != hwnd && now != c->list)
                    LostFocus(hwnd, c);
                break;
            }
            case EN_CHANGE:
                if (c->settingText)
                    break;
                if (c->dropped) {
                    // The dropped list follows what is typed, without telling anyone.
                    int len = GetWindowTextLengthA(c->edit);
                    std::string text(static_cast<size_t>(len) + 1, '\0');
                    GetWindowTextA(c->edit, text.data(), len + 1);
                    text.resize(static_cast<size_t>(len));
                    // Searching from -1 covers the list from its first item, for one that begins
                    // with the typed text.
                    LRESULT i = ToList(*c, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
                    // notifiedSel is left alone on purpose of the two ways to close: Escape goes
                    // back to it, while Enter finds a difference and sends CBN_SELCHANGE. An
                    // emptied edit leaves the selection where it is.
                    if (i != LB_ERR && !text.empty())
                        ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(i));
                }
                Notify(hwnd, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!c->settingText)
                    Notify(hwnd, CBN_EDITUPDATE);
                break;
            case EN_MAXTEXT: break;
            }
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (c->edit)
            SetFocus(c->edit);
        else
            SetFocus(hwnd);
        // Moving the focus notifies the parent, which may have destroyed the box.
        if (!IsWindow(hwnd))
            return 0;
        RECT b = ButtonRect(hwnd, *c);
        RECT f = FieldRect(hwnd, *c);
        bool onButton = PtInRect(&b, p) != FALSE;
        // A drop-down list opens from anywhere on its field, a drop-down box just from its button,
        // as a click in its text belongs to the edit.
        if ((c->kind == CBS_DROPDOWNLIST && PtInRect(&f, p)) ||
            (c->kind == CBS_DROPDOWN && onButton)) {
            if (c->dropped) {
                Cancel(hwnd, c);
            } else {
                // Set ahead of the drop, whose repaint draws the button pressed when both this and
                // dropped are true.
                c->buttonDown = true;
                ComboDrop(hwnd, *c);
                // The button is still held: the list follows it from here.
                if (c->dropped)
                    ComboListHoldButton(c->list);
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (ComboKeyDown(hwnd, c, static_cast<UINT>(wParam), GetKeyState(VK_MENU) < 0))
            return 0;
        // A key sent to the box goes on to the edit, unless the edit already has the focus; then
        // it is not sent back there.
        if (c->edit && GetFocus() != c->edit)
            return SendMessageA(c->edit, msg, wParam, lParam);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Alt with an arrow arrives as a system key. Other Alt combinations keep their default
        // handling, so menus still work.
        if ((wParam == VK_DOWN || wParam == VK_UP) &&
            ComboKeyDown(hwnd, c, static_cast<UINT>(wParam), true))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        if (c->edit) {
            if (GetFocus() != c->edit)
                return SendMessageA(c->edit, msg, wParam, lParam);
            return 0;
        }
        if (wParam >= ' ' && HasStrings(Style(hwnd))) {
            char s[2] = {static_cast<char>(wParam), 0};
            // The search starts after the current item and wraps around, so pressing a letter
            // again walks through its matches: with ant, bat, bee and bat selected, b goes to bee
            // and then back to bat.
            LRESULT i = ToList(*c, LB_FINDSTRING, static_cast<WPARAM>(CurSel(*c)),
                               reinterpret_cast<LPARAM>(s));
            if (i != LB_ERR)
                Step(hwnd, c, static_cast<int>(i));
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (!c->dropped) {
            int sel = CurSel(*c);
            // One item per message, whatever the size of the delta. Step limits the lower end;
            // with nothing selected both directions pick the first item.
            Step(hwnd, c, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? std::max(sel - 1, 0) : sel + 1);
        }
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (c->edit) {
            c->settingText = true;
            LRESULT r = SendMessageA(c->edit, WM_SETTEXT, 0, lParam);
            c->settingText = false;
            return r;
        }
        // Without an edit the text can just be one of the items, matched as a whole. If none fits,
        // the selection and the field stay as they are.
        LRESULT i = ToList(*c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(text ? text : ""));
        if (i == LB_ERR)
            return CB_ERR;
        ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(i));
        // A selection made by the program is recorded as known, so it sends no CBN_SELCHANGE now
        // and later moves are compared with it.
        c->notifiedSel = static_cast<int>(i);
        ShowSelection(hwnd, *c);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (c->edit)
            return SendMessageA(c->edit, WM_GETTEXT, wParam, lParam);
        if (!wParam || !lParam)
            return 0;
        std::string text = ItemText(hwnd, *c, CurSel(*c));
        // wParam counts the terminator: with room for 4, "apple" is copied as "app" and a zero,
        // and 3 is returned.
        size_t n = std::min<size_t>(text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        if (c->edit)
            return SendMessageA(c->edit, WM_GETTEXTLENGTH, 0, 0);
        return static_cast<LRESULT>(ItemText(hwnd, *c, CurSel(*c)).size());
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO: return c->edit ? SendMessageA(c->edit, msg, wParam, lParam) : 0;

    // ---- CB_ messages ----
    case CB_ADDSTRING: {
        LRESULT r = ToList(*c, LB_ADDSTRING, 0, lParam);
        // An item added at or above the known selection, as sorting can do, may shift its index,
        // so it is read again from the list.
        if (r >= 0 && r <= c->notifiedSel)
            c->notifiedSel = CurSel(*c);
        return r;
    }
    case CB_INSERTSTRING: {
        LRESULT r = ToList(*c, LB_INSERTSTRING, wParam, lParam);
        c->notifiedSel = CurSel(*c);
        return r;
    }
    case CB_DELETESTRING: {
        // Has to be read before the deletion, after which the list can no longer tell whether the
        // selected item was the one removed. An edit keeps its text; a drawn field needs a
        // repaint.
        int before = CurSel(*c);
        LRESULT r = ToList(*c, LB_DELETESTRING, wParam, lParam);
        c->notifiedSel = CurSel(*c);
        if (before == static_cast<int>(wParam) && !c->edit) {
            RECT f = FieldRect(hwnd, *c);
            InvalidateRect(hwnd, &f, FALSE);
        }
        return r;
    }
    case CB_RESETCONTENT:
        ToList(*c, LB_RESETCONTENT);
        c->notifiedSel = -1;
        if (c->edit) {
            // Clearing the edit is the box's doing, so the parent gets no edit notifications for
            // it.
            c->settingText = true;
            SetWindowTextA(c->edit, "");
            c->settingText = false;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT: return ToList(*c, LB_GETCOUNT);
    case CB_GETCURSEL: return ToList(*c, LB_GETCURSEL);
    case CB_SETCURSEL: {
        LRESULT r = ToList(*c, LB_SETCURSEL, wParam);
        c->notifiedSel = CurSel(*c);
        ShowSelection(hwnd, *c);
        return r;
    }
    case CB_SELECTSTRING: {
        // Matches a beginning, unlike WM_SETTEXT, and starts after the item in wParam. Without a
        // match nothing changes.
        LRESULT i = ToList(*c, LB_FINDSTRING, wParam, lParam);
        if (i == LB_ERR)
            return CB_ERR;
        ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(i));
        c->notifiedSel = static_cast<int>(i);
        ShowSelection(hwnd, *c);
        return i;
    }
    case CB_FINDSTRING: return ToList(*c, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(*c, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETLBTEXT: return ToList(*c, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(*c, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return ToList(*c, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(*c, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(*c, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return ToList(*c, LB_SETTOPINDEX, wParam) == LB_ERR ? CB_ERR : 0;
    case CB_SETLOCALE: return ToList(*c, LB_SETLOCALE, wParam);
    case CB_GETLOCALE: return ToList(*c, LB_GETLOCALE);
    case CB_INITSTORAGE: return ToList(*c, LB_INITSTORAGE, wParam, lParam);
    case CB_SETHORIZONTALEXTENT: return ToList(*c, LB_SETHORIZONTALEXTENT, wParam);
    case CB_GETHORIZONTALEXTENT: return ToList(*c, LB_GETHORIZONTALEXTENT);
    case CB_DIR: return CB_ERR;
    case CB_SHOWDROPDOWN:
        if (wParam)
            ComboDrop(hwnd, *c);
        else
            Close(hwnd, *c, CloseHow::Silent);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return CB_ERR;
        GetWindowRect(hwnd, r);
        r->right = r->left + std::max<int>(c->droppedWidth, r->right - r->left);
        // Gives the nominal dropped size, field included and measured down from the box's top. The
        // real popup can be shorter with few items, or lie above the box.
        r->bottom = r->top + std::max(c->droppedHeight, c->fieldHeight);
        return CB_OKAY;
    }
    case CB_SETDROPPEDWIDTH: c->droppedWidth = static_cast<int>(wParam); return c->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT w;
        GetWindowRect(hwnd, &w);
        return std::max<int>(c->droppedWidth, w.right - w.left);
    }
    case CB_SETEXTENDEDUI: c->extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c->extendedUI ? TRUE : FALSE;
    case CB_SETITEMHEIGHT: {
        int h = LOWORD(lParam);
        if (h <= 0 || h > 255)
            return CB_ERR;
        // -1 stands for the field, other values for rows. Going through LONG makes 0xFFFFFFFF read
        // as -1 even where WPARAM is 64 bits wide.
        if (static_cast<int>(static_cast<LONG>(wParam)) == -1) {
            c->fieldItemHeight = h;
            // The same sum as in MeasureHeights: 20 gives a 26 pixel field.
            c->fieldHeight = h + 2 * (kEdge + 1);
            FitHeight(hwnd, *c);
            Layout(hwnd, *c);
            InvalidateRect(hwnd, nullptr, TRUE);
            return CB_OKAY;
        }
        LRESULT r = ToList(*c, LB_SETITEMHEIGHT, wParam, lParam);
        // With variable heights the message sets a single row, so there is no common height to
        // store; ComboDrop asks the list row by row.
        if (r != LB_ERR && !(Style(hwnd) & CBS_OWNERDRAWVARIABLE))
            c->itemHeight = h;
        return r == LB_ERR ? CB_ERR : CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(static_cast<LONG>(wParam)) == -1)
            return c->fieldItemHeight;
        return ToList(*c, LB_GETITEMHEIGHT, wParam);
    case CB_LIMITTEXT:
        if (!c->edit)
            return CB_ERR;
        SendMessageA(c->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        return SendMessageA(c->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        // The start is in the low word and the end in the high word. Widening through short turns
        // 0xFFFF into -1, which EM_SETSEL takes as "to the end" for the end and "no selection" for
        // the start.
        SendMessageA(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                     static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace plat::user::ctrl
