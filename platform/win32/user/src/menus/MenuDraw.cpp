// Measuring and drawing menus in the classic look: the bar in the window's non-client area and
// pop-up menus with check marks, separators, accelerator columns and sub-menu arrows.
#include <algorithm>

#include "MenuInternal.h"
#include "plat/CodePage.h"
#include "plat/gdi/Fonts.h"

namespace plat::menus {
namespace {

// Works out where menu items lie and paints them from those results. LayoutBar and LayoutPopup
// write each item's rectangle, relative to the bar or the pop-up, into the shared Menu under the
// menu lock; painting then works on a copy made by Snapshot, so the owner can be sent messages
// without the lock. PaintBar lays out again on every call, whereas PaintPopup relies on an earlier
// LayoutPopup. BarRect puts the bar on the screen, and the item queries at the end add that
// origin, or the pop-up window's, to the stored rectangles.
constexpr int kBarPad = 6;       // left and right of a bar item's text
constexpr int kTextLeft = 19;    // a pop-up item's text, from the item's left (check-mark column)
constexpr int kAccelGap = 12;    // between the longest text and the accelerator column
constexpr int kArrowArea = 17;   // the sub-menu arrow's column on the right
constexpr int kSeparator = 8;    // height of a pop-up separator

// Each weight exists in two forms, both made at first use and kept: an HFONT for drawing and a
// realized font for measuring.
struct Fonts {
    std::mutex lock;
    HFONT normal = nullptr;
    HFONT bold = nullptr;
    std::shared_ptr<const gdi::RealizedFont> realNormal, realBold;
};

Fonts& F() {
    static Fonts* f = new Fonts;
    return *f;
}

// Both forms of a font come from this one description. If they differed, measured widths would no
// longer fit the drawn text.
LOGFONTA MenuLogFont(bool bold) {
    LOGFONTA lf = gdi::SystemLogFontA(gdi::SystemFontKind::Menu);
    if (bold)
        lf.lfWeight = FW_BOLD;
    return lf;
}

std::shared_ptr<const gdi::RealizedFont> Real(bool bold) {
    Fonts& f = F();
    std::lock_guard<std::mutex> guard(f.lock);
    auto& slot = bold ? f.realBold : f.realNormal;
    if (!slot)
        slot = gdi::RealizeFont(MenuLogFont(bold));
    return slot;
}

// The label and the accelerator text of an item ("&Open\tCtrl+O"; '\a' also starts the
// right-hand part).
void SplitText(const std::string& text, std::string* label, std::string* accel) {
    // "&Open\tCtrl+O" splits at index 5 into "&Open" and "Ctrl+O". Without a separator, the whole
    // text is the label and accel is empty.
    size_t tab = text.find_first_of("\t\a");
    *label = text.substr(0, tab);
    *accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

bool IsBreak(const Item& it) { return (it.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0; }

// A null or unreadable bitmap counts as 0 by 0, so layout gives it no room of its own and
// DrawBitmapAt skips it.
SIZE BitmapSize(HBITMAP bmp) {
    BITMAP bm{};
    if (!bmp || !GetObjectA(bmp, sizeof bm, &bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void MenuFillColor(HDC dc, const RECT& r, int color) {
    // The brush belongs to the system and must not be deleted, unlike the one made in Glyph.
    FillRect(dc, &r, GetSysColorBrush(color));
}

// A small fixed glyph ('#' pixels) in a colour, centred in r.
void Glyph(HDC dc, const RECT& r, std::initializer_list<const char*> rows, COLORREF color) {
    int w = 0, h = static_cast<int>(rows.size());
    for (const char* row : rows)
        w = std::max<int>(w, static_cast<int>(std::char_traits<char>::length(row)));
    // The division rounds down: a 4-pixel arrow in the 17-pixel column starts 6 pixels in.
    int x0 = r.left + (r.right - r.left - w) / 2;
    int y0 = r.top + (r.bottom - r.top - h) / 2;
    HBRUSH brush = CreateSolidBrush(color);
    int y = y0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x) {
            if (row[x] != '#')
                continue;
            // Neighbouring pixels are filled as one rectangle: "##.###." takes two fills, columns
            // 0 to 1 and 3 to 5. The string's terminating zero ends a run that reaches the row's
            // end.
            int end = x;
            while (row[end + 1] == '#')
                ++end;
            RECT px{x0 + x, y, x0 + end + 1, y + 1};
            FillRect(dc, &px, brush);
            x = end;
        }
        ++y;
    }
    DeleteObject(brush);
}

void CheckGlyph(HDC dc, const RECT& r, bool radio, COLORREF color) {
    if (radio)
        Glyph(dc, r, {".##.", "####", "####", ".##."}, color);
    else
        Glyph(dc, r, {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."},
              color);
}

void DrawBitmapAt(HDC dc, HBITMAP bmp, int x, int y) {
    SIZE s = BitmapSize(bmp);
    if (!s.cx)
        return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
    // The bitmap belongs to the menu item and can be selected into just one DC at a time, so it is
    // released before the DC goes.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Text in a menu colour, or etched when greyed and not highlighted.
void MenuItemText(HDC dc, const std::string& text, RECT r, UINT format, bool grayed, bool selected) {
    SetBkMode(dc, TRANSPARENT);
    // The etched look is two passes: a light copy one pixel down and to the right, then the text
    // in shadow colour over it, drawn by the shared call at the end. On a highlighted item the
    // light copy is left out.
    if (grayed && !selected) {
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        DrawTextA(dc, text.c_str(), -1, &shadow, format);
        SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    } else if (grayed) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    }
    DrawTextA(dc, text.c_str(), -1, &r, format);
}

UINT OwnerDrawState(const Item& it) {
    UINT s = 0;
    if (it.state & MFS_HILITE)
        s |= ODS_SELECTED;
    if (it.state & MF_GRAYED)
        s |= ODS_GRAYED;
    if (it.state & MF_DISABLED)
        s |= ODS_DISABLED;
    if (it.state & MF_CHECKED)
        s |= ODS_CHECKED;
    if (it.state & MFS_DEFAULT)
        s |= ODS_DEFAULT;
    return s;
}

void OwnerDraw(HWND owner, HMENU menu, HDC dc, const Item& it, const RECT& r) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = it.id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = OwnerDrawState(it);
    // For menus, hwndItem carries the menu handle in place of a window, and the wParam of
    // WM_DRAWITEM is 0.
    dis.hwndItem = reinterpret_cast<HWND>(menu);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    bool sel = (it.state & MFS_HILITE) != 0;
    SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    SetBkColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_MENU));
    // Saved after the colours are set, so RestoreDC undoes what the owner changed, such as a
    // selected font or clipping, and the items that follow are drawn with the expected DC.
    int saved = SaveDC(dc);
    SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
}

void DrawPopupItem(HWND owner, HMENU menu, HDC dc, const Item& it) {
    RECT r = it.rect;
    if (it.type & MFT_SEPARATOR) {
        MenuFillColor(dc, r, COLOR_MENU);
        // With the usual height of 8 the dark line is at row 3 and the light one at row 4, which
        // leaves three rows free above and below.
        int y = r.top + (r.bottom - r.top) / 2 - 1;
        MenuFillColor(dc, RECT{r.left + 1, y, r.right - 1, y + 1}, COLOR_3DSHADOW);
        MenuFillColor(dc, RECT{r.left + 1, y + 1, r.right - 1, y + 2}, COLOR_3DHILIGHT);
        return;
    }
    bool selected = (it.state & MFS_HILITE) != 0;
    bool grayed = (it.state & MF_GRAYED) != 0;
    // Tested before the background fill: the owner draws the whole item, including its highlight.
    if (it.type & MFT_OWNERDRAW) {
        OwnerDraw(owner, menu, dc, it, r);
        return;
    }
    MenuFillColor(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    // Greyed wins over highlighted. This colour is for the built-in check mark and the arrow;
    // MenuItemText picks its own.
    COLORREF ink = GetSysColor(grayed         ? COLOR_GRAYTEXT
                               : selected     ? COLOR_HIGHLIGHTTEXT
                                              : COLOR_MENUTEXT);
    RECT check{r.left, r.top, r.left + kTextLeft - 2, r.bottom};
    // An item's own bitmap replaces the built-in mark. The unchecked state shows something just
    // when the item has a bitmap for it.
    if (it.state & MF_CHECKED) {
        if (it.checked)
            DrawBitmapAt(dc, it.checked, r.left + 2,
                         r.top + (r.bottom - r.top - BitmapSize(it.checked).cy) / 2);
        else
            CheckGlyph(dc, check, (it.type & MFT_RADIOCHECK) != 0, ink);
    } else if (it.unchecked) {
        DrawBitmapAt(dc, it.unchecked, r.left + 2,
                     r.top + (r.bottom - r.top - BitmapSize(it.unchecked).cy) / 2);
    }
    if (it.type & MFT_BITMAP) {
        SIZE s = BitmapSize(it.bitmap);
        DrawBitmapAt(dc, it.bitmap, r.left + kTextLeft, r.top + (r.bottom - r.top - s.cy) / 2);
    } else {
        std::string label, accel;
        SplitText(it.text, &label, &accel);
        HGDIOBJ old = SelectObject(dc, (it.state & MFS_DEFAULT) ? MenuBoldFont() : MenuFont());
        RECT tr{r.left + kTextLeft, r.top, r.right - kArrowArea, r.bottom};
        MenuItemText(dc, label, tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT, grayed, selected);
        if (!accel.empty()) {
            // tabX counts from the item's left and is the same for the whole column, which lines
            // up the accelerators under each other.
            RECT ar{r.left + it.tabX, r.top, r.right - kArrowArea, r.bottom};
            MenuItemText(dc, accel, ar, DT_SINGLELINE | DT_VCENTER | DT_LEFT, grayed, selected);
        }
        SelectObject(dc, old);
    }
    if (it.sub) {
        RECT ar{r.right - kArrowArea, r.top, r.right, r.bottom};
        Glyph(dc, ar, {"#...", "##..", "###.", "####", "###.", "##..", "#..."}, ink);
    }
}

// The copy lets painting go on without the lock while the owner handles WM_DRAWITEM and perhaps
// changes the menu. For a missing menu the list is empty and size is left untouched, so the caller
// must initialise it.
std::vector<Item> Snapshot(HMENU menu, SIZE* size) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m)
        return {};
    if (size)
        *size = m->size;
    return m->items;
}

}  // namespace

// The handle is cached and shared by later calls, so callers may select it but must not delete it.
HFONT MenuFont() {
    Fonts& f = F();
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.normal) {
        LOGFONTA lf = MenuLogFont(false);
        f.normal = CreateFontIndirectA(&lf);
    }
    return f.normal;
}

HFONT MenuBoldFont() {
    Fonts& f = F();
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.bold) {
        LOGFONTA lf = MenuLogFont(true);
        f.bold = CreateFontIndirectA(&lf);
    }
    return f.bold;
}

// Measures with the realized font and so needs no DC, which lets layout run before anything is
// painted.
int TextWidth(const std::string& text, bool bold) {
    return Real(bold)->Measure(plat::AnsiToWide(StripMnemonics(text)));
}

int MenuTextHeight() { return Real(false)->Metrics().tmHeight; }

// Returns the height of all rows together. A missing or empty menu still takes one row.
int LayoutBar(HMENU menu, int width) {
    const int rowHeight = GetSystemMetrics(SM_CYMENU);
    // TextWidth takes the font lock while this one is held. Code that holds the font lock must
    // therefore not ask for the menu lock, or two threads could block each other.
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m || m->items.empty())
        return rowHeight;
    int x = 0, y = 0;
    size_t rowStart = 0;
    auto finishRow = [&](size_t end) {
        // A right-justified item and those after it move to the row's right end.
        for (size_t i = rowStart; i < end; ++i) {
            if (!(m->items[i].type & MFT_RIGHTJUSTIFY))
                continue;
            // x is still the width used by the row, so finishRow has to run before x is reset. In
            // a bar 400 wide with items up to 300, a right-justified item at 260 to 300 moves by
            // 100 to 360 to 400. A row that is already too wide is not moved.
            int shift = std::max(0, width - x);
            for (size_t j = i; j < end; ++j)
                OffsetRect(&m->items[j].rect, shift, 0);
            break;
        }
    };
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        int w;
        if (it.type & MFT_OWNERDRAW)
            w = it.measured ? static_cast<int>(it.ownerSize.cx) : 2 * kBarPad;
        else if (it.type & MFT_BITMAP)
            w = BitmapSize(it.bitmap).cx + 2 * kBarPad;
        else if (it.type & MFT_SEPARATOR)
            w = kBarPad;
        else
            w = TextWidth(it.text, false) + 2 * kBarPad;
        // The first item of a row does not wrap, so an item wider than the bar gets a row to
        // itself and no empty row appears. With width 100 and x at 70, an item of 40 starts the
        // next row.
        if (i > rowStart && (IsBreak(it) || x + w > width)) {
            finishRow(i);
            rowStart = i;
            x = 0;
            y += rowHeight;
        }
        it.rect = RECT{x, y, x + w, y + rowHeight};
        x += w;
    }
    // The loop closes a row when the next one begins, so the last row is closed here.
    finishRow(m->items.size());
    return y + rowHeight;
}

// Runs in three steps: list the unmeasured owner-drawn items under the lock, ask the owner without
// it, then take it again to store the answers and place everything.
SIZE LayoutPopup(HMENU menu, HWND owner) {
    // Owner-drawn items are measured by the owner once, outside the lock.
    struct Ask {
        size_t index;
        UINT id;
        ULONG_PTR data;
    };
    std::vector<Ask> asks;
    {
        MenuGuard lock(MenuLock());
        Menu* m = FindMenu(menu);
        if (!m)
            return SIZE{0, 0};
        for (size_t i = 0; i < m->items.size(); ++i)
            if ((m->items[i].type & MFT_OWNERDRAW) && !m->items[i].measured)
                asks.push_back({i, m->items[i].id, m->items[i].data});
    }
    std::vector<SIZE> answers;
    for (const Ask& a : asks) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_MENU;
        mis.itemID = a.id;
        mis.itemData = a.data;
        // Without an owner the size stays 0 by 0 and is still stored as measured; the item then
        // gets a height of 1 below.
        if (owner)
            SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        answers.push_back(SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)});
    }
    const int itemHeight = std::max(MenuTextHeight() + 5, GetSystemMetrics(SM_CYMENUCHECK) + 4);
    const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK);
    MenuGuard lock(MenuLock());
    // Looked up again because the owner may have changed or destroyed the menu while it was
    // answering. The old pointer is not kept, and the stored indexes are checked against the
    // present count.
    Menu* m = FindMenu(menu);
    if (!m)
        return SIZE{0, 0};
    for (size_t k = 0; k < asks.size(); ++k) {
        if (asks[k].index < m->items.size()) {
            m->items[asks[k].index].measured = true;
            m->items[asks[k].index].ownerSize = answers[k];
        }
    }
    // Columns start at MFT_MENUBREAK / MFT_MENUBARBREAK items.
    std::vector<size_t> starts{0};
    // Begins at 1, since the first item opens a column with or without a break flag.
    for (size_t i = 1; i < m->items.size(); ++i)
        if (IsBreak(m->items[i]))
            starts.push_back(i);
    // The end marker lets each column run from one start to the next: five items with a break at 3
    // give 0, 3, 5, so items 0 to 2 and 3 to 4. An empty menu gives one empty column.
    starts.push_back(m->items.size());
    int x = kPopupBorder, height = 0;
    for (size_t c = 0; c + 1 < starts.size(); ++c) {
        int textMax = 0, accelMax = 0, ownerMax = 0, y = kPopupBorder;
        for (size_t i = starts[c]; i < starts[c + 1]; ++i) {
            Item& it = m->items[i];
            if (it.type & MFT_OWNERDRAW) {
                ownerMax = std::max<int>(ownerMax, it.ownerSize.cx + checkWidth);
            } else if (it.type & MFT_BITMAP) {
                textMax = std::max<int>(textMax, BitmapSize(it.bitmap).cx);
            } else if (!(it.type & MFT_SEPARATOR)) {
                std::string label, accel;
                SplitText(it.text, &label, &accel);
                bool bold = (it.state & MFS_DEFAULT) != 0;
                textMax = std::max(textMax, TextWidth(label, bold));
                if (!accel.empty())
                    accelMax = std::max(accelMax, TextWidth(accel, bold));
            }
        }
        // With text 60 and accelerators 40 wide, the width is 19 + 60 + 12 + 40 + 17 = 148. The
        // accelerators start at 91 and end at 131, just where the arrow column begins. Without
        // accelerators the gap goes too, which leaves 96.
        int width = kTextLeft + textMax + (accelMax ? kAccelGap + accelMax : 0) + kArrowArea;
        width = std::max(width, ownerMax);
        // Placing needs a second pass, because the column's width is known only after all its
        // items have been measured.
        for (size_t i = starts[c]; i < starts[c + 1]; ++i) {
            Item& it = m->items[i];
            int h = itemHeight;
            if (it.type & MFT_SEPARATOR)
                h = kSeparator;
            else if (it.type & MFT_OWNERDRAW)
                h = std::max<int>(1, it.ownerSize.cy);
            else if (it.type & MFT_BITMAP)
                h = std::max<int>(itemHeight, BitmapSize(it.bitmap).cy);
            it.rect = RECT{x, y, x + width, y + h};
            it.tabX = kTextLeft + textMax + kAccelGap;
            y += h;
        }
        height = std::max(height, y);
        x += width;
        // A bar break leaves room for its line.
        if (c + 2 < starts.size() && (m->items[starts[c + 1]].type & MFT_MENUBARBREAK))
            x += 2;
    }
    // An empty menu still gets half an item's height, so its window does not shrink to the bare
    // border.
    if (m->items.empty())
        height = kPopupBorder + itemHeight / 2;
    // x and height already include the left and top border; this adds the right and bottom ones.
    m->size = SIZE{x + kPopupBorder, height + kPopupBorder};
    return m->size;
}

void PaintBar(HWND owner, HDC dc, const RECT& bar, HMENU menu) {
    MenuFillColor(dc, bar, COLOR_MENU);
    if (!menu)
        return;
    // Laid out on each paint, so a resized window or an edited menu gets fresh rectangles before
    // the copy is taken.
    LayoutBar(menu, bar.right - bar.left);
    std::vector<Item> items = Snapshot(menu, nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    for (const Item& it : items) {
        RECT r = it.rect;
        OffsetRect(&r, bar.left, bar.top);
        // Rows run downwards in item order, so once one item starts below the bar, the rest do
        // too.
        if (r.top >= bar.bottom)
            break;
        if (it.type & MFT_OWNERDRAW) {
            Item copy = it;
            copy.rect = r;
            OwnerDraw(owner, menu, dc, copy, r);
            continue;
        }
        if (it.type & MFT_SEPARATOR)
            continue;
        bool selected = (it.state & MFS_HILITE) != 0;
        RECT content = r;
        // A highlighted bar item is shown by a sunken edge and content moved by one pixel. Its
        // background stays in the menu colour, which is why the text below is drawn with selected
        // as false.
        if (selected) {
            RECT edge = r;
            DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
            OffsetRect(&content, 1, 1);
        }
        if (it.type & MFT_BITMAP) {
            SIZE s = BitmapSize(it.bitmap);
            DrawBitmapAt(dc, it.bitmap, content.left + kBarPad,
                         content.top + (content.bottom - content.top - s.cy) / 2);
            continue;
        }
        MenuItemText(dc, it.text, content, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                 (it.state & MF_GRAYED) != 0, false);
    }
    SelectObject(dc, old);
}

// Uses the rectangles and size stored by LayoutPopup, with 0, 0 as the pop-up's corner. If the
// menu is gone, size stays zero and there are no items to draw.
void PaintPopup(HWND owner, HDC dc, HMENU menu) {
    SIZE size{};
    std::vector<Item> items = Snapshot(menu, &size);
    RECT all{0, 0, size.cx, size.cy};
    MenuFillColor(dc, all, COLOR_MENU);
    RECT edge = all;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (i > 0 && (it.type & MFT_MENUBARBREAK)) {
            // The line stands in the two pixels that LayoutPopup leaves before a bar-break column.
            // The first item has no such gap, so its flag is ignored.
            RECT line{it.rect.left - 2, kPopupBorder, it.rect.left, size.cy - kPopupBorder};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
        DrawPopupItem(owner, menu, dc, it);
    }
    SelectObject(dc, old);
}

bool BarRect(HWND hwnd, RECT* screen) {
    HMENU menu = GetMenu(hwnd);
    if (!menu)
        return false;
    LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
    LONG_PTR ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (style & WS_CHILD)
        return false;
    int b = 0;
    // The order matters: WS_CAPTION contains both WS_DLGFRAME and WS_BORDER, so the wider frames
    // have to be tested before the thin border.
    if (style & WS_THICKFRAME)
        b = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        b = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = GetSystemMetrics(SM_CXBORDER);
    int edge = (ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : (ex & WS_EX_STATICEDGE) ? 1 : 0;
    RECT wr;
    POINT origin{0, 0};
    if (!GetWindowRect(hwnd, &wr) || !ClientToScreen(hwnd, &origin))
        return false;
    // The bar is found from below: its bottom is the top of the client area less the client edge,
    // so the client area must already be placed under the bar. The top then follows from the
    // height that LayoutBar returns for this width.
    RECT r{wr.left + b, 0, wr.right - b, origin.y - edge};
    r.top = r.bottom - LayoutBar(menu, r.right - r.left);
    *screen = r;
    return true;
}

void RedrawBar(HWND hwnd) {
    RECT bar, wr;
    if (!IsWindowVisible(hwnd) || !BarRect(hwnd, &bar) || !GetWindowRect(hwnd, &wr))
        return;
    // A window DC has its origin at the window's corner and not at the screen's, so the bar is
    // moved by the window's position.
    OffsetRect(&bar, -wr.left, -wr.top);
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    PaintBar(hwnd, dc, bar, GetMenu(hwnd));
    ReleaseDC(hwnd, dc);
}

}  // namespace plat::menus

using namespace plat::menus;

BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT out) {
    if (!out)
        return FALSE;
    // A pop-up on show is measured from its window's client corner and hwnd is not looked at.
    // Otherwise the menu has to be the bar of hwnd, and BarRect also refreshes the item rectangles
    // on the way.
    HWND shown = ShownWindow(menu);
    RECT origin{};
    if (shown) {
        POINT o{0, 0};
        ClientToScreen(shown, &o);
        origin = RECT{o.x, o.y, o.x, o.y};
    } else if (!hwnd || GetMenu(hwnd) != menu || !BarRect(hwnd, &origin)) {
        return FALSE;
    }
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m || item >= m->items.size())
        return FALSE;
    *out = m->items[item].rect;
    OffsetRect(out, origin.left, origin.top);
    return TRUE;
}

int WINAPI MenuItemFromPoint(HWND hwnd, HMENU menu, POINT pt) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        RECT r;
        // PtInRect leaves out the right and bottom edges, so a point on the border of two touching
        // items belongs to one of them.
        if (GetMenuItemRect(hwnd, menu, static_cast<UINT>(i), &r) && PtInRect(&r, pt))
            return i;
    }
    return -1;
}
