// The list view: items with a label, sub-item texts, an image and a state, shown as large icons,
// small icons, a list or a report with a header, with mouse and keyboard selection, type-ahead
// search, scrolling through the window's own scroll bars, and the LVN_ and NM_ notifications.
//
// Geometry, all derived from the line height L of the font and the image sizes:
// - icon view: cells of W x H pixels, W = max(SM_CXICONSPACING, image width + 14) and
//   H = max(SM_CYICONSPACING, image height + 2 L + 12), unless LVM_SETICONSPACING set them; an
//   item's position is its cell's top-left corner (view coordinates); the image sits centred 2
//   pixels below the top; the label is wrapped to W - 4 pixels, at most two lines unless the item
//   has the focus, centred 6 pixels below the image. Arranged items fill rows left to right
//   (columns top to bottom with LVS_ALIGNLEFT) from (0, 0).
// - small icon and list views: cells of (small image width + 6 + widest label + 4) x
//   max(small image height, L) + 2; the list view fills columns top to bottom and scrolls by
//   whole columns (LVM_SETCOLUMNWIDTH sets its cell width).
// - report view: the header on top, then rows of max(small image height, L) + 3 pixels, one per
//   item; cells are the columns, with 4 pixels of padding around the text; the label is the
//   first column after the small image.
// Without an image list the icon view keeps room for a SM_CXICON x SM_CYICON image; the other
// views keep none.
#include <cctype>
#include <cstring>
#include <map>
#include <unordered_set>

#include "Common.h"

namespace plat::cc {
namespace {

// Report cells are inset by this much on the left and on the right, so LVM_SETCOLUMNWIDTH adds it
// twice when it sizes a column to its contents: a widest sub-item text of 60 pixels gives a column
// of 60 + 8 = 68.
constexpr int kCellPad = 4;
// Milliseconds. OnChar clears the search string only when the gap is greater than this, so a
// character typed exactly 1000 ms after the last one still extends the search.
constexpr DWORD kTypeAheadTimeout = 1000;

// The text and callback vectors have the same length and must be resized together: code that has
// checked an index against one of them uses it on the other. They may be shorter than the number
// of columns, and a missing entry reads as an empty text.
struct LvItem {
    std::vector<std::string> text;  // by sub-item, 0 the label
    std::vector<char> callback;     // by sub-item: text asked with LVN_GETDISPINFO
    // I_IMAGECALLBACK here makes Image() ask the parent for the index with LVN_GETDISPINFO.
    int image = 0;
    LPARAM lParam = 0;
    // LVIS_ bits, including the overlay and state image numbers that DrawItem takes out of them.
    // Change them through ChangeState, which keeps the single focus and single selection rules and
    // tells the parent.
    UINT state = 0;
    // Counted in small image widths and applied by ItemRect in the report view only; without a
    // small image list the width is 0 and the indent has no effect.
    int indent = 0;
    POINT pos{0, 0};  // icon views, view coordinates
    bool autoPlaced = true;  // false once placed with LVM_SETITEMPOSITION
};

// Three numbers must be kept apart: the index in columns_, the place on screen (order_), and
// subItem, the index into LvItem::text that the column shows.
struct LvColumn {
    int fmt = LVCFMT_LEFT;
    int width = 50;
    std::string text;
    int subItem = 0;
    int image = -1;
};

// Labels compare without regard to case (ASCII letters), byte by byte; n limits the length.
int CompareNoCase(const std::string& a, const std::string& b, size_t n = std::string::npos) {
    // With n set, only the first n bytes of both texts count, which makes this a prefix test:
    // "Readme" against "read" with n = 4 gives 0, while "re" against "read" gives 2 - 4 = -2.
    size_t la = std::min(a.size(), n), lb = std::min(b.size(), n);
    for (size_t i = 0; i < la && i < lb; ++i) {
        // The cast matters: tolower is undefined for negative values, which bytes from 0x80 up
        // would be where char is signed.
        int x = std::tolower(static_cast<unsigned char>(a[i]));
        int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    // When the common part is equal, the shorter text sorts first.
    return static_cast<int>(la) - static_cast<int>(lb);
}

// The whole state of one list view window. Handle turns messages into calls; most changes to
// items, columns or metrics end in Relayout or UpdateScroll and a repaint. No rectangles are
// stored: painting, hit testing, scrolling and key navigation derive them anew from ItemRect,
// which subtracts scroll_. Notifications run parent code that may change the list before they
// return, so indices are tested again and references into items_ must not be relied on after one.
class ListView {
public:
    ListView(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // ---- basics
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    // Read from the window style on each call, so there is no copy to keep in step when the style
    // changes.
    int View() const { return static_cast<int>(Style() & LVS_TYPEMASK); }
    // The views in which an item has a position of its own in LvItem::pos; in the list and report
    // views the place follows from the index.
    bool IconViews() const { return View() == LVS_ICON || View() == LVS_SMALLICON; }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    bool HasFocus() const { return GetFocus() == hwnd_; }
    RECT Client() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c;
    }
    int LineH() const { return LineHeight(font_); }
    SIZE ImageSize(int which) const;
    SIZE IconCell() const;
    SIZE SmallCell() const;
    int RowHeight() const;
    int HeaderHeight() const;
    int TotalColumnWidth() const;
    std::vector<int> ColumnOrder() const;
    int ColumnLeft(int col) const;  // in row coordinates (before horizontal scroll)
    int CountPerPage() const;
    int ListRows() const;  // rows per column in the list view

    // ---- item data
    std::string Text(int i, int sub);
    int Image(int i);
    void SetText(LvItem& it, int sub, LPCSTR text);
    // A label's one-line width and its height wrapped to a width, remembered per text.
    struct Measure {
        // The extent of the text on a single line, whatever the wrap width was; ItemRect limits it
        // to the cell.
        int width;
        int height;
    };
    Measure MeasureLabel(const std::string& text, int wrapWidth) const;
    int Widest() const;  // widest stored label, for the small-icon and list cells
    // Call after a change to labels or to the item list, or the small-icon and list cells keep
    // their old width. Widest() then measures again when next asked. The measures_ cache needs no
    // clearing here, because the text is part of its key.
    void TextsChanged() { widest_ = -1; }

    // ---- layout
    POINT SlotPos(int slot) const;
    void Arrange(bool all);
    void PlaceNew(int i);
    void Reflow();
    RECT ItemRect(int i, int code);  // client coordinates
    RECT SubItemRect(int i, int sub, int code);
    RECT CellRect(int i);  // the grid cell of an item, client coordinates
    RECT ViewBounds();  // view coordinates, icon views
    void UpdateScroll();
    void ClampScroll();
    void ScrollBy(int dx, int dy);
    void EnsureVisible(int i, bool partial);
    void LayoutHeader();
    // The common end of changes to items, columns or metrics. Arranging comes first because the
    // scroll ranges of the icon views are taken from the item positions.
    void Relayout() {
        if (IconViews() && (Style() & LVS_AUTOARRANGE))
            Arrange(true);
        LayoutHeader();
        UpdateScroll();
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    // ---- selection
    bool ChangeState(int i, UINT state, UINT mask);
    void SelectOnly(int i);
    void SelectRange(int from, int to);
    void Activate(int i, bool ctrl, bool shift);
    int HitTest(POINT p, UINT* flags, int* sub);
    int FindNearest(POINT p, UINT vk, int exclude);
    int NextItem(int start, UINT flags);
    int Find(int start, const LVFINDINFOA& fi);
    void NotifyItem(UINT code, int i, int sub = 0, POINT pt = POINT{0, 0});
    void NotifyActivate(UINT code, int i, int sub, POINT pt, UINT keys);

    // ---- input
    void OnKey(UINT vk);
    void OnChar(char c);
    void OnButtonDown(bool right, bool dbl, POINT p, UINT keys);
    void OnPressMove(POINT p);
    void OnPressUp();
    void OnScroll(bool vertical, int code);

    // ---- items
    int InsertItem(const LVITEMA* in);
    bool SetItem(const LVITEMA* in);
    bool GetItem(LVITEMA* out);
    bool DeleteItem(int i);
    void DeleteAll();
    void Sort(PFNLVCOMPARE compare, LPARAM param, bool byIndex);
    int InsertColumn(int i, const LVCOLUMNA* in);
    HIMAGELIST CreateDragImage(int i, POINT* at);

    // ---- painting
    void Paint(HDC dc);
    void DrawItem(HDC dc, int i, bool forDrag = false);

    HWND hwnd_;
    HWND header_ = nullptr;
    std::vector<LvItem> items_;
    std::vector<LvColumn> columns_;
    // Holds column indices by display position. ColumnOrder uses it only while its size equals
    // that of columns_, and inserting or deleting a column clears it, since the stored indices
    // would then name other columns.
    std::vector<int> order_;  // column display order, empty for the natural order
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE. The lists are destroyed with the
    // window unless LVS_SHAREIMAGELISTS is set.
    HIMAGELIST images_[3] = {nullptr, nullptr, nullptr};
    // CLR_DEFAULT is kept as it is and turned into a system colour at the moment of use, so a
    // change of the system colours shows at the next paint.
    COLORREF bk_ = CLR_DEFAULT, text_ = CLR_DEFAULT, textBk_ = CLR_DEFAULT;
    // State bits that the parent keeps instead of the item. DrawItem asks for them; selection code
    // and LVM_GETITEMSTATE work with the stored bits.
    UINT callbackMask_ = 0;
    // The fixed end of a Shift selection, -1 for none. Inserting, deleting and sorting adjust it
    // so that it stays with the same item.
    int mark_ = -1;
    POINT scroll_{0, 0};  // icon views: pixels; report: x pixels, y top index; list: x pixels
    SIZE spacing_{0, 0};  // set icon spacing, 0 for the default
    int listColumn_ = 0;  // list view column width, 0 for the default
    DWORD exStyle_ = 0;
    int hot_ = -1;
    HCURSOR hotCursor_ = nullptr;
    DWORD hoverTime_ = HOVER_DEFAULT;
    HWND tooltips_ = nullptr;
    std::string search_;
    DWORD searchTime_ = 0;
    HFONT font_ = nullptr;
    // Set while UpdateScroll runs. Showing or hiding a scroll bar resizes the client area and
    // sends WM_SIZE, whose handler calls UpdateScroll again; the flag makes that inner call return
    // at once.
    bool inScrollUpdate_ = false;
    // Keyed by text and wrap width. The values also depend on the font and on LVS_NOLABELWRAP, so
    // WM_SETFONT and WM_STYLECHANGED must clear the map.
    mutable std::map<std::pair<std::string, int>, Measure> measures_;
    // -1 means not known; Widest() fills it in when asked.
    mutable int widest_ = -1;
    // A left button press that is not yet known to be a click or a drag. OnPressMove or OnPressUp
    // ends it, or WM_CAPTURECHANGED drops it. The item is -1 for a press on empty space.
    struct Press {
        bool active = false;
        int item = -1;
        int sub = 0;
        // Client coordinates of the press. The drag distance is measured from here, and this
        // point, not the later one, goes out with NM_CLICK and LVN_BEGINDRAG.
        POINT at{0, 0};
        UINT keys = 0;
        bool reselect = false;  // a plain click on a selected item: it alone, unless dragged
    } press_;
};

// ---- metrics --------------------------------------------------------------------------------------
SIZE ListView::ImageSize(int which) const {
    int cx = 0, cy = 0;
    if (images_[which] && ImageList_GetIconSize(images_[which], &cx, &cy))
        return SIZE{cx, cy};
    if (which == LVSIL_NORMAL)
        return SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    // ItemRect takes a width of 0 to mean no image column: the icon rectangle collapses and the
    // label starts at its left edge.
    return SIZE{0, 0};
}

SIZE ListView::IconCell() const {
    // Each axis is chosen by itself. With 32 x 32 images, a line height of 13 and a system spacing
    // of 75 x 75, the width is max(75, 46) = 75 and the height max(75, 32 + 26 + 12 = 70) = 75.
    SIZE img = ImageSize(LVSIL_NORMAL);
    int w = spacing_.cx > 0 ? spacing_.cx
                            : std::max<int>(GetSystemMetrics(SM_CXICONSPACING), img.cx + 14);
    int h = spacing_.cy > 0 ? spacing_.cy
                            : std::max<int>(GetSystemMetrics(SM_CYICONSPACING), img.cy + 2 * LineH() + 12);
    return SIZE{w, h};
}

SIZE ListView::SmallCell() const {
    SIZE img = ImageSize(LVSIL_SMALL);
    int h = std::max<int>(img.cy, LineH()) + 2;
    if (View() == LVS_LIST && listColumn_ > 0)
        return SIZE{listColumn_, h};
    // With 16 pixel images and a widest label of 80 this is 16 + 6 + 80 + 4 = 106. The clamp below
    // cuts it to the client width, say 90 in a window 90 pixels wide, so the cell can change when
    // the window is resized.
    int w = img.cx + 6 + Widest() + 4;
    RECT c = Client();
    // The upper bound is itself at least 16, because std::clamp needs a low bound that is not
    // above the high one and the client area may have no width at all. The result also serves as a
    // divisor, so it must not be 0.
    return SIZE{std::clamp(w, 16, std::max<int>(16, Width(c))), h};
}

int ListView::RowHeight() const { return std::max<int>(ImageSize(LVSIL_SMALL).cy, LineH()) + 3; }

int ListView::HeaderHeight() const {
    if (View() != LVS_REPORT || (Style() & LVS_NOCOLUMNHEADER) || !header_)
        return 0;
    // HDM_LAYOUT is only a question here: the header works out where it would go in this copy of
    // the client area, and just the height is used. LayoutHeader does the moving.
    RECT r = Client();
    WINDOWPOS wp{};
    HDLAYOUT l{&r, &wp};
    SendMessageA(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&l));
    return wp.cy;
}

std::vector<int> ListView::ColumnOrder() const {
    // Also true when there are no columns and no order, which gives an empty result. Otherwise a
    // size mismatch means that no order is set, and the columns are shown by index.
    if (order_.size() == columns_.size())
        return order_;
    std::vector<int> o(columns_.size());
    for (size_t i = 0; i < o.size(); ++i)
        o[i] = static_cast<int>(i);
    return o;
}

int ListView::TotalColumnWidth() const {
    int w = 0;
    // Negative widths count as 0. ColumnLeft, SubItemRect and the grid lines in Paint follow the
    // same rule; they must agree or text, grid and scroll range drift apart.
    for (const LvColumn& c : columns_)
        w += std::max(0, c.width);
    return w;
}

int ListView::ColumnLeft(int col) const {
    int x = 0;
    // Adds up the widths of the columns shown before this one. With widths 100, 50 and 70 and the
    // order 2, 0, 1, column 0 starts at 70 and column 1 at 170.
    for (int c : ColumnOrder()) {
        if (c == col)
            return x;
        x += std::max(0, columns_[c].width);
    }
    return x;
}

int ListView::CountPerPage() const {
    RECT c = Client();
    switch (View()) {
    // Whole rows only: 200 pixels of client height, a 20 pixel header and 17 pixel rows give 180 /
    // 17 = 10. The result can be 0 in a very low window, which is why callers that scroll or page
    // raise it to 1.
    case LVS_REPORT: return std::max(0, (Height(c) - HeaderHeight()) / RowHeight());
    case LVS_LIST: {
        SIZE cell = SmallCell();
        return std::max(1, Width(c) / std::max<int>(1, cell.cx)) * ListRows();
    }
    }
    return Count();
}

int ListView::ListRows() const {
    // At least 1, because ItemRect, ClampScroll and UpdateScroll divide by it.
    return std::max(1, static_cast<int>(Height(Client()) / std::max<int>(1, SmallCell().cy)));
}

// ---- item data ------------------------------------------------------------------------------------
std::string ListView::Text(int i, int sub) {
    // Returns the stored text, or asks the parent for a callback entry. It returns a copy rather
    // than a reference, as the parent's handler may change items_. Since this can send a message,
    // so can whatever calls it, ItemRect for the icon and list views included.
    if (!Valid(i) || sub < 0)
        return {};
    LvItem& it = items_[i];
    if (sub < static_cast<int>(it.callback.size()) && it.callback[sub]) {
        char buf[260] = "";
        NMLVDISPINFOA di{};
        di.item.mask = LVIF_TEXT;
        di.item.iItem = i;
        di.item.iSubItem = sub;
        di.item.pszText = buf;
        di.item.cchTextMax = sizeof buf;
        di.item.lParam = it.lParam;
        NotifyParent(hwnd_, LVN_GETDISPINFOA, &di.hdr);
        std::string text;
        // The parent may fill buf or point pszText at a string of its own. A null pointer, or
        // LPSTR_TEXTCALLBACKA handed back, yields an empty text.
        if (di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKA) {
            // strnlen keeps the read inside buf if the parent filled it without a terminator.
            text = di.item.pszText == buf ? std::string(buf, strnlen(buf, sizeof buf))
                                          : std::string(di.item.pszText);
        }
        // LVIF_DI_SETITEM asks the list to keep the answer, so clearing the callback flag stops
        // further questions. The item is looked up again by index because the parent may have
        // inserted or deleted items while answering, which would leave the reference `it`
        // dangling.
        if ((di.item.mask & LVIF_DI_SETITEM) && Valid(i)) {
            LvItem& again = items_[i];
            if (sub < static_cast<int>(again.text.size())) {
                again.text[sub] = text;
                again.callback[sub] = 0;
                TextsChanged();
            }
        }
        return text;
    }
    return sub < static_cast<int>(it.text.size()) ? it.text[sub] : std::string();
}

int ListView::Image(int i) {
    if (!Valid(i))
        return -1;
    if (items_[i].image != I_IMAGECALLBACK)
        return items_[i].image;
    // The structure starts zeroed, so if the parent leaves the request unanswered the result is
    // image 0, not -1.
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = i;
    di.item.lParam = items_[i].lParam;
    NotifyParent(hwnd_, LVN_GETDISPINFOA, &di.hdr);
    if ((di.item.mask & LVIF_DI_SETITEM) && Valid(i))
        items_[i].image = di.item.iImage;
    return di.item.iImage;
}

void ListView::SetText(LvItem& it, int sub, LPCSTR text) {
    if (sub < 0)
        return;
    // Both vectors grow together, and the entries in between become empty texts: setting sub-item
    // 3 on an item that has only a label leaves four entries, with 1 and 2 empty. They are not
    // shortened again here.
    if (static_cast<int>(it.text.size()) <= sub) {
        it.text.resize(static_cast<size_t>(sub) + 1);
        it.callback.resize(static_cast<size_t>(sub) + 1, 0);
    }
    it.callback[sub] = text == LPSTR_TEXTCALLBACKA;
    it.text[sub] = Str(text);
    // Only labels take part in Widest(), so other sub-items leave the cell width alone.
    if (sub == 0)
        TextsChanged();
}

ListView::Measure ListView::MeasureLabel(const std::string& text, int wrapWidth) const {
    auto key = std::make_pair(text, wrapWidth);
    auto it = measures_.find(key);
    if (it != measures_.end())
        return it->second;
    // Bounds the memory used by lists with many or changing texts: once the map has grown past
    // 4096 entries it is emptied as a whole and refilled as labels are needed.
    if (measures_.size() > 4096)
        measures_.clear();
    Measure m{0, LineH()};
    if (!text.empty()) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FontOrDefault(font_));
        SIZE sz{0, 0};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &sz);
        m.width = sz.cx;
        // Callers that want a single line pass a wrap width of 0 and read only the width, so the
        // raised minimum of 1 merely gives DrawText a valid rectangle.
        RECT r{0, 0, std::max(1, wrapWidth), 0};
        // The wrapping flags must match those DrawItem uses for the icon view, or the measured
        // height will not fit the text as drawn.
        UINT fmt = (Style() & LVS_NOLABELWRAP) ? DT_SINGLELINE
                                                : DT_WORDBREAK | DT_EDITCONTROL | DT_CENTER;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, fmt | DT_NOPREFIX | DT_CALCRECT);
        m.height = std::max<int>(Height(r), LineH());
        // The old font goes back before the screen DC is released, and the list's font must not
        // stay selected in a shared DC.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    measures_.emplace(key, m);
    return m;
}

int ListView::Widest() const {
    // Callback labels are left out, so measuring sends nothing to the parent. ItemRect cuts such a
    // label at the cell's edge when it is wider than the stored ones.
    if (widest_ < 0) {
        widest_ = 0;
        for (const LvItem& it : items_)
            if (!it.callback.empty() && !it.callback[0] && !it.text.empty())
                widest_ = std::max(widest_, MeasureLabel(it.text[0], 0).width);
    }
    return widest_;
}

// ---- layout ---------------------------------------------------------------------------------------
POINT ListView::SlotPos(int slot) const {
    // Gives view coordinates, without scrolling. In a client area 320 wide with 75 x 75 cells
    // there are 4 columns, so slot 6 lies at (150, 75). With LVS_ALIGNLEFT and a height of 200
    // there are 2 rows, and slot 6 lies at (225, 0). A window smaller than a cell still gets one
    // row or column, which keeps the division valid.
    RECT c = Client();
    SIZE cell = View() == LVS_ICON ? IconCell() : SmallCell();
    if (Style() & LVS_ALIGNLEFT) {
        int rows = std::max(1, static_cast<int>(Height(c) / cell.cy));
        return POINT{(slot / rows) * cell.cx, (slot % rows) * cell.cy};
    }
    int cols = std::max(1, static_cast<int>(Width(c) / cell.cx));
    return POINT{(slot % cols) * cell.cx, (slot / cols) * cell.cy};
}

void ListView::Arrange(bool) {
    // The slot number is the item's index, so the order on screen follows the order in items_.
    // Positions set by hand are given up, and those items count as placed by the list again.
    for (int i = 0; i < Count(); ++i) {
        items_[i].pos = SlotPos(i);
        items_[i].autoPlaced = true;
    }
}

// The cells changed size (a new image list, spacing or font): items the list placed itself move
// to the new grid in their order, around the ones placed by hand, as if placed anew.
void ListView::Reflow() {
    if (!IconViews())
        return;
    if (Style() & LVS_AUTOARRANGE) {
        Arrange(true);
        return;
    }
    // Packs a position into one number, x in the upper half and y in the lower. The cast of y to
    // unsigned stops a negative y from spreading its sign bits over x.
    auto key = [](POINT p) { return (static_cast<long long>(p.x) << 32) ^ static_cast<unsigned>(p.y); };
    std::unordered_set<long long> taken;
    for (const LvItem& it : items_)
        if (!it.autoPlaced)
            taken.insert(key(it.pos));
    int slot = 0;
    for (LvItem& it : items_) {
        if (!it.autoPlaced)
            continue;
        // Only an exact match blocks a slot: on a 75 pixel grid an item placed by hand at (75, 0)
        // takes slot 1, while one at (80, 10) takes none and may be overlapped.
        while (taken.count(key(SlotPos(slot))))
            ++slot;
        it.pos = SlotPos(slot++);
    }
}

void ListView::PlaceNew(int i) {
    // The first free grid slot.
    std::unordered_set<long long> taken;
    // Unlike Reflow, this counts the items the list placed as well as those placed by hand, so a
    // gap left by a deleted or moved item is used before the grid grows.
    for (int k = 0; k < Count(); ++k)
        if (k != i)
            taken.insert((static_cast<long long>(items_[k].pos.x) << 32) ^
                         static_cast<unsigned>(items_[k].pos.y));
    // The loop ends: the other Count() - 1 items can block at most that many slots, so one of the
    // first Count() slots is free.
    for (int slot = 0;; ++slot) {
        POINT p = SlotPos(slot);
        if (!taken.count((static_cast<long long>(p.x) << 32) ^ static_cast<unsigned>(p.y))) {
            items_[i].pos = p;
            items_[i].autoPlaced = true;
            return;
        }
    }
}

RECT ListView::ItemRect(int i, int code) {
    // The one place where an item's geometry is worked out; drawing, hit testing, scrolling and
    // navigation depend on it agreeing with itself. An invalid index gives an empty rectangle,
    // which hits nothing and draws nothing.
    RECT none{0, 0, 0, 0};
    if (!Valid(i))
        return none;
    switch (View()) {
    case LVS_ICON: {
        SIZE cell = IconCell();
        SIZE img = ImageSize(LVSIL_NORMAL);
        int x = items_[i].pos.x - scroll_.x, y = items_[i].pos.y - scroll_.y;
        RECT icon{x, y, x + cell.cx, y + img.cy + 4};
        // Only the focused item of a list that has the keyboard focus shows its label in full, so
        // its rectangle grows and shrinks as the focus moves.
        bool full = (items_[i].state & LVIS_FOCUSED) && HasFocus();
        Measure m = MeasureLabel(Text(i, 0), cell.cx - 4);
        // In a cell 75 wide the wrap width is 71. A label 100 wide on one line gives tw = 71 and a
        // rectangle from x to x + 75. If it wraps to three lines of 13, th is 39 with the focus
        // and 26 without it.
        int tw = std::max(1, std::min<int>(m.width, cell.cx - 4));
        int th = full ? m.height : std::min(m.height, 2 * LineH());
        int ly = y + img.cy + 6;
        RECT label{x + (cell.cx - tw) / 2 - 2, ly, x + (cell.cx + tw) / 2 + 2, ly + th + 2};
        if (code == LVIR_ICON)
            return icon;
        if (code == LVIR_LABEL)
            return label;
        RECT b;
        UnionRect(&b, &icon, &label);
        return b;
    }
    case LVS_SMALLICON:
    case LVS_LIST: {
        SIZE cell = SmallCell();
        SIZE img = ImageSize(LVSIL_SMALL);
        int x, y;
        if (View() == LVS_LIST) {
            int rows = ListRows();
            // Columns fill top to bottom: with 10 rows, item 23 is in column 2, row 3. There is no
            // vertical scrolling in this view.
            x = (i / rows) * cell.cx - scroll_.x;
            y = (i % rows) * cell.cy;
        } else {
            x = items_[i].pos.x - scroll_.x;
            y = items_[i].pos.y - scroll_.y;
        }
        RECT icon{x, y, x + (img.cx ? img.cx + 2 : 0), y + cell.cy};
        int tw = MeasureLabel(Text(i, 0), 0).width;
        // Cut at the cell's right edge so that a long label does not run into the next column.
        RECT label{icon.right, y, std::min<int>(icon.right + tw + 4, x + cell.cx), y + cell.cy};
        if (code == LVIR_ICON)
            return icon;
        if (code == LVIR_LABEL)
            return label;
        return RECT{x, y, label.right, y + cell.cy};
    }
    default: {  // report
        int rh = RowHeight();
        // In the report view scroll_.y counts rows, not pixels. With a 20 pixel header, 17 pixel
        // rows and top index 3, item 5 starts at 20 + 2 * 17 = 54; items above the top get values
        // under the header or negative ones.
        int y = HeaderHeight() + (i - scroll_.y) * rh;
        int x = -scroll_.x;
        SIZE img = ImageSize(LVSIL_SMALL);
        // The label belongs to column index 0 wherever the display order puts it, hence ColumnLeft
        // instead of x itself. Without columns the widths are 0 and the row is empty.
        int col0 = columns_.empty() ? 0 : ColumnLeft(0);
        int col0w = columns_.empty() ? TotalColumnWidth() : std::max(0, columns_[0].width);
        int indent = items_[i].indent * img.cx;
        RECT icon{x + col0 + indent, y, x + col0 + indent + (img.cx ? img.cx + 2 : 0), y + rh};
        RECT label{icon.right, y, std::max<int>(icon.right, x + col0 + col0w), y + rh};
        RECT bounds{x, y, x + TotalColumnWidth(), y + rh};
        if (code == LVIR_ICON)
            return icon;
        if (code == LVIR_LABEL)
            return label;
        // The area that DrawItem highlights under full-row select; otherwise just the icon and
        // label.
        if (code == LVIR_SELECTBOUNDS)
            return (exStyle_ & LVS_EX_FULLROWSELECT) ? bounds : RECT{icon.left, y, label.right, y + rh};
        return bounds;
    }
    }
}

RECT ListView::CellRect(int i) {
    // The index must be valid, because items_ is read directly here. Cells tile the grid without
    // gaps, unlike the bounds from ItemRect, which follow the label.
    if (IconViews()) {
        SIZE cell = View() == LVS_ICON ? IconCell() : SmallCell();
        int x = items_[i].pos.x - scroll_.x, y = items_[i].pos.y - scroll_.y;
        return RECT{x, y, x + cell.cx, y + cell.cy};
    }
    if (View() == LVS_LIST) {
        RECT b = ItemRect(i, LVIR_BOUNDS);
        return RECT{b.left, b.top, b.left + SmallCell().cx, b.bottom};
    }
    return ItemRect(i, LVIR_BOUNDS);
}

RECT ListView::SubItemRect(int i, int sub, int code) {
    // Takes a sub-item number, not a column index. For sub-items above 0 the code makes no
    // difference: the whole cell comes back. If no column shows that sub-item the result is empty,
    // and if several do, the first in columns_ wins.
    if (View() != LVS_REPORT || sub <= 0)
        return ItemRect(i, code);
    RECT row = ItemRect(i, LVIR_BOUNDS);
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].subItem == sub) {
            int left = row.left + ColumnLeft(static_cast<int>(c));
            return RECT{left, row.top, left + std::max(0, columns_[c].width), row.bottom};
        }
    return RECT{0, 0, 0, 0};
}

RECT ListView::ViewBounds() {
    RECT all{0, 0, 0, 0};
    for (int i = 0; i < Count(); ++i) {
        RECT r = ItemRect(i, LVIR_BOUNDS);
        // ItemRect answers in client coordinates, so the scroll offset is added back. UnionRect
        // ignores empty rectangles, so the result starts at the first real item and not at the
        // origin, and an empty list gives an empty rectangle.
        OffsetRect(&r, scroll_.x, scroll_.y);
        UnionRect(&all, &all, &r);
    }
    return all;
}

void ListView::LayoutHeader() {
    if (!header_)
        return;
    if (View() != LVS_REPORT || (Style() & LVS_NOCOLUMNHEADER)) {
        ShowWindow(header_, SW_HIDE);
        return;
    }
    RECT c = Client();
    int h = HeaderHeight();
    // The header is shifted left by the scroll offset, so it needs that much more width to reach
    // the right edge. With a client width of 300, columns of 500 and an offset of 200, it runs
    // from -200 to 300.
    int w = std::max<int>(Width(c) + scroll_.x, TotalColumnWidth());
    SetWindowPos(header_, nullptr, -scroll_.x, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Brings scroll_ back into range after the items, the columns or the window changed. The units
// differ by view, see scroll_.
void ListView::ClampScroll() {
    RECT c = Client();
    switch (View()) {
    case LVS_REPORT: {
        int per = std::max(1, CountPerPage());
        // The last page stays full: 50 items at 10 per page allow a top index of 40 at most.
        scroll_.y = std::clamp<int>(scroll_.y, 0, std::max(0, Count() - per));
        scroll_.x = std::clamp<int>(scroll_.x, 0, std::max<int>(0, TotalColumnWidth() - Width(c)));
        break;
    }
    case LVS_LIST: {
        SIZE cell = SmallCell();
        // Rounds up, so a partly filled last column counts: 25 items in 10 rows make 3 columns.
        // With 2 of them visible, the list can scroll by one column width.
        int cols = (Count() + ListRows() - 1) / ListRows();
        int visible = std::max(1, static_cast<int>(Width(c) / cell.cx));
        scroll_.x = std::clamp<int>(scroll_.x, 0, std::max(0, (cols - visible) * cell.cx));
        scroll_.y = 0;
        break;
    }
    default: {
        RECT v = ViewBounds();
        // Items placed by hand may lie left of or above the origin, so the range can start below
        // 0: bounds from -30 to 400 in a client width of 300 allow -30 to 100. The inner max keeps
        // the upper limit from falling below the lower one when the items are narrower than the
        // window.
        scroll_.x = std::clamp<int>(scroll_.x, std::min<int>(0, v.left),
                                    std::max<int>(std::min<int>(0, v.left), v.right - Width(c)));
        scroll_.y = std::clamp<int>(scroll_.y, std::min<int>(0, v.top),
                                    std::max<int>(std::min<int>(0, v.top), v.bottom - Height(c)));
    }
    }
}

void ListView::UpdateScroll() {
    // With LVS_NOSCROLL this does nothing, so neither the bars nor the clamping below apply.
    if (inScrollUpdate_ || (Style() & LVS_NOSCROLL))
        return;
    inScrollUpdate_ = true;
    // Showing a bar shrinks the client area, which may change the layout: settle in two passes.
    for (int pass = 0; pass < 2; ++pass) {
        ClampScroll();
        RECT c = Client();
        SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SCROLLINFO h = v;
        switch (View()) {
        case LVS_REPORT:
            // The units are rows. Windows limits a thumb to nMax - nPage + 1, so 50 items at 10
            // per page give 49 - 10 + 1 = 40, the same limit as in ClampScroll.
            v.nMax = std::max(0, Count() - 1);
            v.nPage = static_cast<UINT>(std::max(1, CountPerPage()));
            v.nPos = scroll_.y;
            h.nMax = std::max(0, TotalColumnWidth() - 1);
            h.nPage = static_cast<UINT>(std::max(1, static_cast<int>(Width(c))));
            h.nPos = scroll_.x;
            break;
        case LVS_LIST: {
            SIZE cell = SmallCell();
            int cols = (Count() + ListRows() - 1) / ListRows();
            h.nMax = std::max(0, cols * static_cast<int>(cell.cx) - 1);
            h.nPage = static_cast<UINT>(std::max(1, static_cast<int>(Width(c))));
            h.nPos = scroll_.x;
            // A page that covers the whole range makes Windows hide the vertical bar, which the
            // list view does not use.
            v.nMax = 0;
            v.nPage = 1;
            break;
        }
        default: {
            RECT b = ViewBounds();
            v.nMin = std::min<int>(0, b.top);
            v.nMax = std::max<int>(v.nMin, b.bottom - 1);
            v.nPage = static_cast<UINT>(std::max(1, static_cast<int>(Height(c))));
            v.nPos = scroll_.y;
            h.nMin = std::min<int>(0, b.left);
            h.nMax = std::max<int>(h.nMin, b.right - 1);
            h.nPage = static_cast<UINT>(std::max(1, static_cast<int>(Width(c))));
            h.nPos = scroll_.x;
        }
        }
        SetScrollInfo(hwnd_, SB_VERT, &v, TRUE);
        SetScrollInfo(hwnd_, SB_HORZ, &h, TRUE);
        RECT after = Client();
        // An unchanged client area means that no bar appeared or went away, so the numbers just
        // set are final.
        if (EqualRect(&after, &c))
            break;
        // Fewer columns may fit beside a new bar, so arranged items have to move before the second
        // pass measures them.
        if (IconViews() && (Style() & LVS_AUTOARRANGE))
            Arrange(true);
        LayoutHeader();
    }
    inScrollUpdate_ = false;
}

void ListView::ScrollBy(int dx, int dy) {
    // dx and dy are in the units of scroll_, so dy counts rows in the report view and pixels in
    // the icon views. Clamping first shows whether anything moves, which saves a repaint at the
    // end of the range.
    POINT before = scroll_;
    scroll_.x += dx;
    scroll_.y += dy;
    ClampScroll();
    if (before.x == scroll_.x && before.y == scroll_.y)
        return;
    LayoutHeader();
    UpdateScroll();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void ListView::EnsureVisible(int i, bool partial) {
    if (!Valid(i))
        return;
    RECT c = Client();
    switch (View()) {
    case LVS_REPORT: {
        // Scrolls no further than needed: item 25 with top index 10 and 10 rows per page moves the
        // top to 16, so the item becomes the last row. An item above the top becomes the first
        // row. The partial flag has an effect in the icon views only.
        int per = std::max(1, CountPerPage());
        if (i < scroll_.y)
            ScrollBy(0, i - scroll_.y);
        else if (i >= scroll_.y + per)
            ScrollBy(0, i - per + 1 - scroll_.y);
        return;
    }
    case LVS_LIST: {
        RECT r = ItemRect(i, LVIR_BOUNDS);
        SIZE cell = SmallCell();
        // Adding r.left to the offset gives the start of the item's column, so the view stays
        // aligned to whole columns.
        if (r.left < 0)
            ScrollBy(r.left, 0);
        else if (r.left + cell.cx > c.right)
            ScrollBy(((r.left + cell.cx - c.right + cell.cx - 1) / cell.cx) * cell.cx, 0);
        return;
    }
    default: {
        RECT r = ItemRect(i, LVIR_BOUNDS);
        if (partial) {
            RECT inter;
            if (IntersectRect(&inter, &r, &c))
                return;
        }
        int dx = 0, dy = 0;
        if (r.bottom > c.bottom)
            dy = r.bottom - c.bottom;
        // Checked after the bottom edge so that the top wins when the item is taller than the
        // window: an item from 20 to 160 in 100 pixels first gives dy = 60, which would push its
        // top out of view, and ends with dy = 20. The horizontal pair works alike, with the left
        // edge winning.
        if (r.top - dy < c.top)
            dy = r.top - c.top;
        if (r.right > c.right)
            dx = r.right - c.right;
        if (r.left - dx < c.left)
            dx = r.left - c.left;
        ScrollBy(dx, dy);
    }
    }
}

// ---- notifications --------------------------------------------------------------------------------
void ListView::NotifyItem(UINT code, int i, int sub, POINT pt) {
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    // The index may be -1, as for LVN_COLUMNCLICK, and then the parent gets an lParam of 0. The
    // parent's answer is not used here; ChangeState and DeleteAll, which need one, call
    // NotifyParent themselves.
    nm.lParam = Valid(i) ? items_[i].lParam : 0;
    NotifyParent(hwnd_, code, &nm.hdr);
}

void ListView::NotifyActivate(UINT code, int i, int sub, POINT pt, UINT keys) {
    NMITEMACTIVATE nm{};
    nm.iItem = i;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    nm.lParam = Valid(i) ? items_[i].lParam : 0;
    // The click and activation notifications carry the Ctrl and Shift keys as LVKF_ flags, which
    // is what sets this apart from NotifyItem.
    nm.uKeyFlags = keys;
    NotifyParent(hwnd_, code, &nm.hdr);
}

// ---- selection ------------------------------------------------------------------------------------
bool ListView::ChangeState(int i, UINT state, UINT mask) {
    if (!Valid(i))
        return false;
    UINT old = items_[i].state;
    // Only the bits in mask change: an item that is focused and selected, given state 0 and mask
    // LVIS_SELECTED, stays focused.
    UINT now = (old & ~mask) | (state & mask);
    // Nothing to do counts as success and sends nothing, so callers may repeat a request freely.
    if (now == old)
        return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = items_[i].lParam;
    // A nonzero answer forbids the change, and the caller gets false. The items that would lose
    // their focus or selection are untouched at this point.
    if (NotifyParent(hwnd_, LVN_ITEMCHANGING, &nm.hdr))
        return false;
    // The parent may have deleted items while handling the notification.
    if (!Valid(i))
        return false;
    // One focused item; one selected item in a single-selection list.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
        for (int k = 0; k < Count(); ++k)
            if (k != i && (items_[k].state & LVIS_FOCUSED))
                ChangeState(k, 0, LVIS_FOCUSED);
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
        for (int k = 0; k < Count(); ++k)
            if (k != i && (items_[k].state & LVIS_SELECTED))
                ChangeState(k, 0, LVIS_SELECTED);
    // The nested calls ran parent code as well, so the index is tested and the old state read once
    // more before the new one is stored.
    if (!Valid(i))
        return false;
    old = items_[i].state;
    items_[i].state = now;
    nm.uOldState = old;
    NotifyParent(hwnd_, LVN_ITEMCHANGED, &nm.hdr);
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
}

void ListView::SelectOnly(int i) {
    // Clears the others first and then selects. An invalid index such as -1 simply clears the
    // selection. The mark is left to the caller.
    for (int k = 0; k < Count(); ++k)
        if (k != i && (items_[k].state & LVIS_SELECTED))
            ChangeState(k, 0, LVIS_SELECTED);
    if (Valid(i))
        ChangeState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListView::SelectRange(int from, int to) {
    // The ends may come in either order. Items already in the right state are skipped, so
    // extending a selection from 3..5 to 3..7 reports only 6 and 7.
    if (from > to)
        std::swap(from, to);
    for (int k = 0; k < Count(); ++k) {
        bool in = k >= from && k <= to;
        if (in != ((items_[k].state & LVIS_SELECTED) != 0))
            ChangeState(k, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

// Moves the focus to i the way a key or a click does: alone, extending from the mark, or (with
// Ctrl) without touching the selection.
void ListView::Activate(int i, bool ctrl, bool shift) {
    if (!Valid(i))
        return;
    bool single = (Style() & LVS_SINGLESEL) != 0;
    // The mark stays where it is, so later Shift moves turn around the same item: from mark 3,
    // Shift to 7 selects 3..7 and then Shift to 1 selects 1..3. Without a valid mark, or in a
    // single-selection list, this falls through to the cases below.
    if (shift && !single && Valid(mark_)) {
        SelectRange(mark_, i);
        ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (ctrl && !single) {
        // Only the focus moves. The mark stays too, so a later Shift still extends from the old
        // place.
        ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(i);
        mark_ = i;
    }
    EnsureVisible(i, false);
}

int ListView::HitTest(POINT p, UINT* flags, int* sub) {
    RECT c = Client();
    UINT f = 0;
    if (p.y < c.top)
        f |= LVHT_ABOVE;
    if (p.y >= c.bottom)
        f |= LVHT_BELOW;
    if (p.x < c.left)
        f |= LVHT_TOLEFT;
    if (p.x >= c.right)
        f |= LVHT_TORIGHT;
    if (sub)
        *sub = 0;
    // Outside the client area the flags may combine, such as above and to the left, and no item is
    // looked for even if one lies there in view coordinates.
    if (f) {
        if (flags)
            *flags = f;
        return -1;
    }
    int first = 0, last = Count() - 1;
    if (View() == LVS_REPORT) {
        int rh = RowHeight();
        if (p.y < HeaderHeight()) {
            if (flags)
                *flags = LVHT_NOWHERE;
            return -1;
        }
        // The row is computed directly, so a long report needs no search: with a 20 pixel header,
        // 17 pixel rows and top index 3, y = 60 gives 3 + 40 / 17 = 5. A row past the last item
        // leaves the loop below with nothing to visit.
        first = last = scroll_.y + (p.y - HeaderHeight()) / rh;
    }
    // Later items lie on top in the icon views.
    for (int i = std::min(last, Count() - 1); i >= std::max(0, first); --i) {
        RECT icon = ItemRect(i, LVIR_ICON), label = ItemRect(i, LVIR_LABEL);
        UINT hit = 0;
        if (PtInRect(&icon, p))
            hit = LVHT_ONITEMICON;
        else if (PtInRect(&label, p))
            hit = LVHT_ONITEMLABEL;
        else if (View() == LVS_REPORT) {
            RECT row = ItemRect(i, LVIR_BOUNDS);
            if (PtInRect(&row, p) && (exStyle_ & LVS_EX_FULLROWSELECT))
                hit = LVHT_ONITEMLABEL;
            // When the caller wants a sub-item, a point in one of the further columns counts as a
            // hit on the row even without LVS_EX_FULLROWSELECT.
            if (PtInRect(&row, p) && sub) {
                for (size_t k = 0; k < columns_.size(); ++k) {
                    RECT cell = SubItemRect(i, columns_[k].subItem, LVIR_BOUNDS);
                    if (PtInRect(&cell, p))
                        *sub = columns_[k].subItem;
                }
                if (*sub > 0)
                    hit = hit ? hit : LVHT_ONITEMLABEL;
            }
        }
        if (hit) {
            if (flags)
                *flags = hit;
            return i;
        }
    }
    if (flags)
        *flags = LVHT_NOWHERE;
    return -1;
}

// The item nearest to a point (client coordinates) in a direction: the items whose cell starts
// beyond the point that way (strictly), and of those the one whose cell is closest to the point
// (0 when the point lies in it). Cells tile the view, so looking right from the top-left corner
// finds the second item of the first visible row, and looking left from the bottom-right corner
// the last item of the lowest visible row.
int ListView::FindNearest(POINT p, UINT vk, int exclude) {
    int best = -1;
    long long bestDist = 0;
    for (int i = 0; i < Count(); ++i) {
        if (i == exclude)
            continue;
        RECT r = CellRect(i);
        // A key other than the four arrows rules nothing out, so the search is then for the
        // nearest item in any direction.
        bool ok = true;
        switch (vk) {
        case VK_LEFT: ok = r.left < p.x; break;
        case VK_RIGHT: ok = r.left > p.x; break;
        case VK_UP: ok = r.top < p.y; break;
        case VK_DOWN: ok = r.top > p.y; break;
        }
        if (!ok)
            continue;
        // The right edge is outside the cell, hence the + 1: for a cell from 0 to 75, x = 74 gives
        // 0 and x = 75 gives 1. The vertical distance follows the same rule.
        long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
        long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
        long long d = dx * dx + dy * dy;
        // Strictly smaller, so of two equally near items the lower index is kept.
        if (best < 0 || d < bestDist)
            best = i, bestDist = d;
    }
    return best;
}

int ListView::NextItem(int start, UINT flags) {
    UINT stateMask = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    UINT want = 0;
    if (flags & LVNI_FOCUSED)
        want |= LVIS_FOCUSED;
    if (flags & LVNI_SELECTED)
        want |= LVIS_SELECTED;
    if (flags & LVNI_CUT)
        want |= LVIS_CUT;
    if (flags & LVNI_DROPHILITED)
        want |= LVIS_DROPHILITED;
    // An item must have all the requested states; with none requested, any item matches. The
    // stored state is used, so bits under the callback mask are not asked for here.
    auto matches = [&](int i) { return !stateMask || (items_[i].state & want) == want; };
    UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    // Without a valid start item the direction is ignored and the search goes by index.
    if (dir && Valid(start)) {
        // Only a single direction flag is recognised as such; a combination is treated as right.
        UINT vk = dir == LVNI_ABOVE ? VK_UP
                  : dir == LVNI_BELOW ? VK_DOWN
                  : dir == LVNI_TOLEFT ? VK_LEFT
                                      : VK_RIGHT;
        RECT from = ItemRect(start, LVIR_BOUNDS);
        // The nearest item whose bounds lie wholly beyond the start's edge that way.
        int best = -1;
        long long bestDist = 0;
        for (int i = 0; i < Count(); ++i) {
            if (i == start || !matches(i))
                continue;
            RECT r = ItemRect(i, LVIR_BOUNDS);
            bool beyond = vk == VK_UP     ? r.bottom <= from.top
                          : vk == VK_DOWN ? r.top >= from.bottom
                          : vk == VK_LEFT ? r.right <= from.left
                                          : r.left >= from.right;
            if (!beyond)
                continue;
            // Distances run between the centres of the bounds. Going down, an item 75 below and 10
            // aside scores 5625 + 4 * 100 = 6025 and beats one 40 below and 75 aside, which scores
            // 1600 + 4 * 5625 = 24100.
            long long dx = (r.left + r.right) / 2 - (from.left + from.right) / 2;
            long long dy = (r.top + r.bottom) / 2 - (from.top + from.bottom) / 2;
            // Along the way counts once, across it counts double: stay in the row or column.
            long long d = (vk == VK_UP || vk == VK_DOWN) ? dy * dy + 4 * dx * dx
                                                         : dx * dx + 4 * dy * dy;
            if (best < 0 || d < bestDist)
                best = i, bestDist = d;
        }
        return best;
    }
    // The start item itself is not considered; -1 starts at the first item. There is no wrapping.
    for (int i = std::max(0, start + 1); i < Count(); ++i)
        if (matches(i))
            return i;
    return -1;
}

int ListView::Find(int start, const LVFINDINFOA& fi) {
    // A search by place ignores the start index and the text.
    if (fi.flags & LVFI_NEARESTXY)
        return FindNearest(fi.pt, fi.vkDirection, -1);
    std::string want = Str(fi.psz);
    int n = Count();
    if (n == 0)
        return -1;
    // With LVFI_WRAP the start item is visited last: 5 items and start 3 give the order 4, 0, 1,
    // 2, 3. Without it the search stops at the end of the list.
    int from = start + 1;
    for (int k = 0; k < n; ++k) {
        int i = from + k;
        if (i >= n) {
            if (!(fi.flags & LVFI_WRAP))
                break;
            i -= n;
        }
        // Takes precedence over text when both are asked for. Without any of the three flags
        // nothing matches and the result is -1.
        if (fi.flags & LVFI_PARAM) {
            if (items_[i].lParam == fi.lParam)
                return i;
        } else if (fi.flags & (LVFI_STRING | LVFI_PARTIAL)) {
            std::string t = Text(i, 0);
            if (fi.flags & LVFI_PARTIAL) {
                if (CompareNoCase(t, want, want.size()) == 0 && t.size() >= want.size())
                    return i;
            } else if (CompareNoCase(t, want) == 0) {
                return i;
            }
        }
    }
    return -1;
}

// ---- input ----------------------------------------------------------------------------------------
void ListView::OnKey(UINT vk) {
    int n = Count();
    if (n == 0)
        return;
    // -1 when no item has the focus. The movement keys then go to the first item, while Space and
    // the activation on Return do nothing.
    int focus = NextItem(-1, LVNI_FOCUSED);
    bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    int target = -1;
    switch (vk) {
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_SPACE:
        if (Valid(focus)) {
            // Ctrl+Space toggles the focused item; plain Space only adds it. Neither clears other
            // items in a multiple-selection list, and both move the mark.
            if (ctrl && !(Style() & LVS_SINGLESEL))
                ChangeState(focus, (items_[focus].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED,
                            LVIS_SELECTED);
            else
                ChangeState(focus, LVIS_SELECTED, LVIS_SELECTED);
            mark_ = focus;
        }
        return;
    case VK_RETURN:
        NotifySimple(hwnd_, NM_RETURN);
        // Tested after NM_RETURN has been sent, because its handler may have removed items.
        if (Valid(focus))
            NotifyActivate(LVN_ITEMACTIVATE, focus, 0, POINT{0, 0}, 0);
        return;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!Valid(focus)) {
            target = 0;
            break;
        }
        int view = View();
        if (view == LVS_REPORT || (view == LVS_LIST && (vk == VK_UP || vk == VK_DOWN))) {
            // One row less than fits, so that a row of the old page stays in view: 10 visible rows
            // give a step of 9.
            int page = std::max(1, (view == LVS_REPORT ? CountPerPage() : ListRows()) - 1);
            int step = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : vk == VK_NEXT ? page : 0;
            // The report has no item to the left or right, so these keys scroll by one line height
            // in pixels and leave focus and selection alone.
            if (view == LVS_REPORT && (vk == VK_LEFT || vk == VK_RIGHT)) {
                ScrollBy(vk == VK_LEFT ? -LineH() : LineH(), 0);
                return;
            }
            target = std::clamp(focus + step, 0, n - 1);
        } else if (view == LVS_LIST) {
            int rows = ListRows();
            // One column is as many items as there are rows. The clamp ends at the last item when
            // the next column is shorter: 25 items in 10 rows, focus 18, Right gives 24.
            int step = (vk == VK_LEFT || vk == VK_PRIOR) ? -rows : rows;
            target = std::clamp(focus + step, 0, n - 1);
        } else {
            // The icon views navigate by geometry, not index, because items may lie anywhere.
            UINT dir = (vk == VK_UP || vk == VK_PRIOR)     ? LVNI_ABOVE
                       : (vk == VK_DOWN || vk == VK_NEXT) ? LVNI_BELOW
                       : vk == VK_LEFT                     ? LVNI_TOLEFT
                                                           : LVNI_TORIGHT;
            target = NextItem(focus, dir);
            if (vk == VK_PRIOR || vk == VK_NEXT) {
                // A page: keep going while the next one is still within a client height.
                int pageH = Height(Client());
                RECT start = ItemRect(focus, LVIR_BOUNDS);
                // Each step lies wholly beyond the one before, so the loop ends. With cells 75
                // high in a 200 pixel window it passes 75 and 150 and stops at 225. The first
                // neighbour is taken even if it is farther than a page, so the key does not get
                // stuck before a wide gap.
                for (int t = target; Valid(t);) {
                    RECT r = ItemRect(t, LVIR_BOUNDS);
                    if (std::abs(r.top - start.top) > pageH)
                        break;
                    target = t;
                    t = NextItem(t, dir);
                }
            }
            // Nothing lies that way: the focus stays, but Activate still applies the selection
            // rules to the item.
            if (target < 0)
                target = focus;
        }
        break;
    }
    default: return;
    }
    Activate(target, ctrl, shift);
}

void ListView::OnChar(char c) {
    // Drops control characters such as Backspace, Tab and Return. The cast lets bytes from 0x80 up
    // through, which would be negative as signed char.
    if (static_cast<unsigned char>(c) < ' ' || Count() == 0)
        return;
    // The time the message was posted, so slow handling does not split a word being typed. The
    // unsigned subtraction below stays right when the tick count wraps.
    DWORD now = static_cast<DWORD>(GetMessageTime());
    if (now - searchTime_ > kTypeAheadTimeout)
        search_.clear();
    searchTime_ = now;
    search_ += c;
    // Find begins one past its start. For the first letter with the focus on 4 it tries 5 first;
    // if that letter moved the focus to 7, the second letter starts from 6 and tries 7 again, so
    // "be" can stay on the item that "b" found.
    int focus = NextItem(-1, LVNI_FOCUSED);
    // A new search starts after the focused item; a longer one may stay on it.
    int start = search_.size() == 1 ? focus : focus - 1;
    LVFINDINFOA fi{};
    fi.flags = LVFI_PARTIAL | LVFI_WRAP;
    fi.psz = search_.c_str();
    int found = Find(start, fi);
    if (found < 0 && search_.size() > 1) {
        // All the same letter: cycle through the items starting with it.
        bool same = std::all_of(search_.begin(), search_.end(),
                                [&](char x) { return std::tolower(x) == std::tolower(search_[0]); });
        // If "bb" matches no label, the search is for "b" after the focus, so pressing the key
        // repeatedly steps through the items starting with it. A label that does start with "bb"
        // was found above and wins.
        if (same) {
            std::string one(1, search_[0]);
            fi.psz = one.c_str();
            found = Find(focus, fi);
        }
    }
    if (found >= 0)
        Activate(found, false, false);
    else
        MessageBeep(0);
}

void ListView::OnButtonDown(bool right, bool dbl, POINT p, UINT keys) {
    // Done before the hit test, because a focused item shows its full label only while the list
    // has the keyboard focus, and ItemRect takes that into account.
    if (GetFocus() != hwnd_)
        SetFocus(hwnd_);
    UINT flags = 0;
    int sub = 0;
    int i = HitTest(p, &flags, &sub);
    bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
    UINT keyFlags = (ctrl ? LVKF_CONTROL : 0) | (shift ? LVKF_SHIFT : 0);
    bool single = (Style() & LVS_SINGLESEL) != 0;
    if (i < 0) {
        // A plain press on empty space clears the selection but leaves the focus and the mark.
        // With Ctrl or Shift the selection is kept.
        if (!ctrl && !shift)
            for (int k = 0; k < Count(); ++k)
                if (items_[k].state & LVIS_SELECTED)
                    ChangeState(k, 0, LVIS_SELECTED);
        if (dbl)
            NotifyActivate(right ? NM_RDBLCLK : NM_DBLCLK, -1, 0, p, keyFlags);
        else if (!right) {
            // Item -1 makes the release send NM_CLICK without an item; moving the mouse away
            // cancels it and starts no drag.
            press_ = Press{true, -1, 0, p, keyFlags, false};
            SetCapture(hwnd_);
        }
        return;
    }
    // Taken before any state changes, as the choice between toggling, selecting and waiting for
    // the release depends on it.
    bool wasSelected = (items_[i].state & LVIS_SELECTED) != 0;
    // A double click selects the item alone whatever keys are held. It starts no press, so the
    // release that follows sends no further NM_CLICK.
    if (dbl) {
        Activate(i, false, false);
        NotifyActivate(right ? NM_RDBLCLK : NM_DBLCLK, i, sub, p, keyFlags);
        if (!right)
            NotifyActivate(LVN_ITEMACTIVATE, i, sub, p, keyFlags);
        return;
    }
    // Ctrl and Shift act on the selection only for the left button; a right press selects an
    // unselected item and leaves a selection it falls into as it is, ready for a context menu.
    if (ctrl && !single && !right) {
        ChangeState(i, (wasSelected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED,
                    LVIS_SELECTED | LVIS_FOCUSED);
        mark_ = i;
    } else if (shift && !single && !right) {
        Activate(i, false, true);
    } else if (!wasSelected) {
        Activate(i, false, false);
    } else {
        // The item is part of a selection that may be about to be dragged, so only the focus
        // moves. OnPressUp reduces the selection to this item if no drag follows.
        ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    if (right) {
        // The right button's click is told when it is let go.
        return;
    }
    // Whether this press is a click or the start of a drag shows when the mouse moves or the
    // button comes up; until then the list holds the mouse. (No loop of its own: a test that
    // presses and pumps must not hang here.)
    press_ = Press{true, i, sub, p, keyFlags, wasSelected && !ctrl && !shift};
    SetCapture(hwnd_);
}

void ListView::OnPressMove(POINT p) {
    if (!press_.active)
        return;
    int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
    // Both distances must stay within the system limits for the press to remain a possible click;
    // moving exactly the limit is not yet a drag.
    if (std::abs(p.x - press_.at.x) <= cx && std::abs(p.y - press_.at.y) <= cy)
        return;
    Press was = press_;
    // Cleared before the capture is released and the parent told: ReleaseCapture sends
    // WM_CAPTURECHANGED at once, and the handler of LVN_BEGINDRAG may run a message loop in which
    // this press must no longer count. The copy keeps the data for the notification.
    press_ = Press{};
    if (GetCapture() == hwnd_)
        ReleaseCapture();
    // Sent after the capture is free, so the parent can take the mouse for its own drag. The item
    // may have gone since the press, hence the test.
    if (Valid(was.item))
        NotifyItem(LVN_BEGINDRAG, was.item, 0, was.at);
}

void ListView::OnPressUp() {
    if (!press_.active)
        return;
    Press was = press_;
    press_ = Press{};
    if (GetCapture() == hwnd_)
        ReleaseCapture();
    // The delayed part of a plain click on a selected item: with 2, 5 and 6 selected, clicking 5
    // leaves all three until here and then only 5.
    if (was.reselect && Valid(was.item)) {
        SelectOnly(was.item);
        mark_ = was.item;
    }
    // Reports the item and point of the press, not of the release, with item -1 for empty space.
    NotifyActivate(NM_CLICK, was.item, was.sub, was.at, was.keys);
}

void ListView::OnScroll(bool vertical, int code) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &si);
    int view = View();
    // Both are in the units of scroll_: rows for the vertical bar of a report, whole columns for
    // the list view, and pixels otherwise.
    int line, page;
    if (view == LVS_REPORT && vertical) {
        line = 1;
        page = std::max(1, CountPerPage());
    } else if (view == LVS_LIST && !vertical) {
        line = SmallCell().cx;
        // Rounded down to whole columns, but at least one: 250 pixels with 100 pixel cells make a
        // page of 200.
        page = std::max<int>(line, (Width(Client()) / std::max<int>(1, line)) * line);
    } else {
        line = LineH();
        page = static_cast<int>(si.nPage);
    }
    int pos = vertical ? scroll_.y : scroll_.x;
    int target = pos;
    switch (code) {
    case SB_LINEUP: target = pos - line; break;
    case SB_LINEDOWN: target = pos + line; break;
    case SB_PAGEUP: target = pos - page; break;
    case SB_PAGEDOWN: target = pos + page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // Read from SCROLLINFO because the scroll message itself carries only 16 bits of the
        // position.
        target = si.nTrackPos;
        // Snaps to the start of a column while the thumb is dragged: 250 with 100 pixel cells
        // becomes 200.
        if (view == LVS_LIST && !vertical)
            target = (target / std::max(1, line)) * line;
        break;
    case SB_TOP: target = si.nMin; break;
    // Beyond the last valid position, as nMax includes the final page; ScrollBy clamps it.
    case SB_BOTTOM: target = si.nMax; break;
    default: return;
    }
    ScrollBy(vertical ? 0 : target - pos, vertical ? target - pos : 0);
}

// ---- items ----------------------------------------------------------------------------------------
int ListView::InsertItem(const LVITEMA* in) {
    // A new item always starts with its label; further sub-items are set afterwards with
    // LVM_SETITEM or LVM_SETITEMTEXT.
    if (!in || in->iSubItem != 0)
        return -1;
    LvItem it;
    it.text.assign(1, std::string());
    it.callback.assign(1, 0);
    if (in->mask & LVIF_TEXT)
        SetText(it, 0, in->pszText);
    if (in->mask & LVIF_IMAGE)
        it.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        it.lParam = in->lParam;
    // The initial state is stored directly, so LVN_ITEMCHANGING and LVN_ITEMCHANGED are not sent
    // for it.
    if (in->mask & LVIF_STATE)
        it.state = in->state & in->stateMask;
    if (in->mask & LVIF_INDENT)
        it.indent = in->iIndent;
    // An index past the end appends and a negative one inserts at the front; callers get the real
    // index as the result.
    int index = std::clamp(in->iItem, 0, Count());
    DWORD style = Style();
    // A sorted list ignores the requested index. The new item goes before the first one that sorts
    // after it, thus behind its equals: "C" into a, c, c, e ascending gets index 3.
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool down = (style & LVS_SORTDESCENDING) != 0;
        index = 0;
        while (index < Count()) {
            int c = CompareNoCase(Text(index, 0), it.text[0]);
            if (down ? c < 0 : c > 0)
                break;
            ++index;
        }
    }
    // Keeps the rule of one focused item, again without notifications.
    if (it.state & LVIS_FOCUSED)
        for (LvItem& other : items_)
            other.state &= ~LVIS_FOCUSED;
    items_.insert(items_.begin() + index, std::move(it));
    TextsChanged();
    // The item under the mark has moved down by one if the new one went in at or before it.
    if (mark_ >= index)
        ++mark_;
    // Must come after the insertion: Arrange derives slots from indices, and PlaceNew looks at the
    // positions of the other items.
    if (IconViews()) {
        if (style & LVS_AUTOARRANGE)
            Arrange(true);
        else
            PlaceNew(index);
    }
    // The item is in the list and has its position when the parent hears of it.
    NotifyItem(LVN_INSERTITEM, index);
    UpdateScroll();
    InvalidateRect(hwnd_, nullptr, TRUE);
    return index;
}

bool ListView::SetItem(const LVITEMA* in) {
    if (!in || !Valid(in->iItem))
        return false;
    LvItem& it = items_[in->iItem];
    int i = in->iItem;
    // Sub-items carry only a text here, so other fields in the mask are ignored and the call still
    // succeeds.
    if (in->iSubItem > 0) {
        if (in->mask & LVIF_TEXT)
            SetText(it, in->iSubItem, in->pszText);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return true;
    }
    if (in->mask & LVIF_TEXT)
        SetText(it, 0, in->pszText);
    if (in->mask & LVIF_IMAGE)
        it.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        it.lParam = in->lParam;
    if (in->mask & LVIF_INDENT)
        it.indent = in->iIndent;
    // Comes after the last use of the reference `it`, because ChangeState runs parent code that
    // may change items_. A refused change does not make this call fail.
    if (in->mask & LVIF_STATE)
        ChangeState(i, in->state, in->stateMask);
    // The cell width of these views follows the widest label, so a new text can change the scroll
    // range.
    if (View() == LVS_SMALLICON || View() == LVS_LIST)
        UpdateScroll();
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
}

bool ListView::GetItem(LVITEMA* out) {
    if (!out || !Valid(out->iItem))
        return false;
    LvItem& it = items_[out->iItem];
    int sub = out->iSubItem;
    if (out->mask & LVIF_TEXT) {
        // A callback text is reported as LPSTR_TEXTCALLBACKA and not resolved; LVM_GETITEMTEXT
        // asks the parent for it. In the same way iImage may come back as I_IMAGECALLBACK.
        bool cb = sub < static_cast<int>(it.callback.size()) && it.callback[sub];
        if (cb)
            out->pszText = LPSTR_TEXTCALLBACKA;
        else
            CopyOut(sub < static_cast<int>(it.text.size()) ? it.text[sub] : std::string(),
                    out->pszText, out->cchTextMax);
    }
    // Image, lParam, state and indent belong to the item, so for a sub-item they are left
    // untouched in the caller's structure.
    if (sub > 0)
        return true;
    if (out->mask & LVIF_IMAGE)
        out->iImage = it.image;
    if (out->mask & LVIF_PARAM)
        out->lParam = it.lParam;
    if (out->mask & LVIF_STATE)
        out->state = it.state & out->stateMask;
    if (out->mask & LVIF_INDENT)
        out->iIndent = it.indent;
    return true;
}

bool ListView::DeleteItem(int i) {
    if (!Valid(i))
        return false;
    // Sent while the item still exists, so the parent can read it and free what its lParam refers
    // to. The index is tested again because the handler may change the list.
    NotifyItem(LVN_DELETEITEM, i);
    if (!Valid(i))
        return false;
    items_.erase(items_.begin() + i);
    TextsChanged();
    // Keeps the mark on its item: with the mark at 5, deleting item 2 makes it 4. Deleting the
    // marked item itself leaves no mark.
    if (mark_ == i)
        mark_ = -1;
    else if (mark_ > i)
        --mark_;
    if (hot_ == i)
        hot_ = -1;
    Relayout();
    return true;
}

void ListView::DeleteAll() {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A nonzero answer means that the parent does not want LVN_DELETEITEM for the single items.
    // The items are still in place while these are sent.
    if (!NotifyParent(hwnd_, LVN_DELETEALLITEMS, &nm.hdr))
        for (int i = 0; i < Count(); ++i)
            NotifyItem(LVN_DELETEITEM, i);
    items_.clear();
    TextsChanged();
    mark_ = hot_ = -1;
    // The old offset means nothing for an empty list, and the next items should start at the top.
    scroll_ = POINT{0, 0};
    Relayout();
}

void ListView::Sort(PFNLVCOMPARE compare, LPARAM param, bool byIndex) {
    if (!compare)
        return;
    // The sort moves indices, not items, so items_ keeps its order while the compare function
    // runs. LVM_SORTITEMSEX depends on that: its function gets indices and may query the list with
    // them.
    std::vector<int> idx(items_.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = static_cast<int>(i);
    // Stable, so items that compare equal keep their order, and sorting by one column after
    // another builds up.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        LPARAM x = byIndex ? a : items_[a].lParam, y = byIndex ? b : items_[b].lParam;
        return compare(x, y, param) < 0;
    });
    std::vector<LvItem> sorted;
    sorted.reserve(items_.size());
    // Selection and focus travel inside the items, but the mark is an index and has to be
    // followed: with mark 2 and a new order of 2, 0, 1 it becomes 0.
    int newMark = -1;
    for (size_t k = 0; k < idx.size(); ++k) {
        sorted.push_back(std::move(items_[idx[k]]));
        if (idx[k] == mark_)
            newMark = static_cast<int>(k);
    }
    items_ = std::move(sorted);
    mark_ = newMark;
    // The items kept their old positions when they moved within the vector, so without this the
    // icon views would look unsorted. Relayout does it only for LVS_AUTOARRANGE.
    if (IconViews())
        Arrange(true);
    Relayout();
}

int ListView::InsertColumn(int i, const LVCOLUMNA* in) {
    if (!in)
        return -1;
    int index = std::clamp(i, 0, static_cast<int>(columns_.size()));
    LvColumn c;
    if (in->mask & LVCF_FMT)
        c.fmt = in->fmt;
    if (in->mask & LVCF_WIDTH)
        c.width = in->cx;
    if (in->mask & LVCF_TEXT)
        c.text = Str(in->pszText);
    // Without an explicit number the column shows the sub-item equal to its index.
    c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : index;
    if (in->mask & LVCF_IMAGE)
        c.image = in->iImage;
    if (index == 0)
        c.fmt = (c.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT;  // the first column is always left
    columns_.insert(columns_.begin() + index, c);
    // The indices after the new column have shifted, so a stored display order no longer fits; the
    // columns return to their natural order.
    order_.clear();
    if (header_) {
        // The header keeps one item for each column at the same index. WM_NOTIFY relies on that
        // when it uses the header's item number as an index into columns_.
        HDITEMA h{};
        h.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        h.cxy = c.width;
        h.pszText = const_cast<LPSTR>(c.text.c_str());
        h.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
        SendMessageA(header_, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h));
    }
    Relayout();
    return index;
}

// Draws the item into a bitmap filled with a key colour and turns that colour into the mask, so
// only the item itself shows when dragged. The caller owns the returned list.
HIMAGELIST ListView::CreateDragImage(int i, POINT* at) {
    if (!Valid(i))
        return nullptr;
    RECT b = ItemRect(i, LVIR_BOUNDS);
    int w = std::max(1, static_cast<int>(Width(b))), h = std::max(1, static_cast<int>(Height(b)));
    const COLORREF key = RGB(255, 0, 255);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    FillColor(dc, RECT{0, 0, w, h}, key);
    // DrawItem works in client coordinates; moving the origin puts an item at (150, 75) at the
    // bitmap's corner.
    SetViewportOrgEx(dc, -b.left, -b.top, nullptr);
    DrawItem(dc, i, true);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // The bitmap has to be out of the DC before ImageList_AddMasked can work with it.
    SelectObject(dc, old);
    DeleteDC(dc);
    HIMAGELIST l = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (l)
        ImageList_AddMasked(l, bm, key);
    // The image list holds its own copy of the pixels, so the bitmap goes here whether or not the
    // list was created.
    DeleteObject(bm);
    // The place is given with the scroll offset added, in view coordinates for the icon views.
    if (at)
        *at = POINT{b.left + scroll_.x, b.top + scroll_.y};
    return l;
}

// ---- painting -------------------------------------------------------------------------------------
void ListView::DrawItem(HDC dc, int i, bool forDrag) {
    const LvItem& it = items_[i];
    UINT state = it.state;
    // The bits in the callback mask come from the parent for this paint only; the stored state is
    // not changed.
    if (callbackMask_) {
        NMLVDISPINFOA di{};
        di.item.mask = LVIF_STATE;
        di.item.iItem = i;
        di.item.stateMask = callbackMask_;
        di.item.lParam = it.lParam;
        NotifyParent(hwnd_, LVN_GETDISPINFOA, &di.hdr);
        state = (state & ~callbackMask_) | (di.item.state & callbackMask_);
    }
    bool focused = HasFocus();
    // A drag image is drawn without the highlight. A drop target is highlighted whatever the
    // focus; a selection shows without the focus only with LVS_SHOWSELALWAYS, and then in grey.
    bool selected = !forDrag && ((state & LVIS_DROPHILITED) ||
                                 ((state & LVIS_SELECTED) && (focused || (Style() & LVS_SHOWSELALWAYS))));
    bool strong = (state & LVIS_DROPHILITED) || focused;  // the highlight colour, not face grey
    int view = View();
    COLORREF textColor = text_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text_;
    COLORREF textBk = textBk_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : textBk_;

    // The parent draws the complete row, so nothing of the code below runs, the focus rectangle
    // included. This applies to the report view only.
    if (view == LVS_REPORT && (Style() & LVS_OWNERDRAWFIXED)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(ControlId(hwnd_));
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                        ((state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        dis.rcItem = ItemRect(i, LVIR_BOUNDS);
        dis.itemData = static_cast<ULONG_PTR>(it.lParam);
        SendMessageA(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }

    int which = view == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL;
    HIMAGELIST list = images_[which];
    RECT icon = ItemRect(i, LVIR_ICON);
    RECT label = ItemRect(i, LVIR_LABEL);
    int image = Image(i);
    // A negative index draws nothing, but the room for the image stays, since ItemRect does not
    // look at the index.
    if (list && image >= 0) {
        SIZE sz = ImageSize(which);
        int x = view == LVS_ICON ? icon.left + (Width(icon) - sz.cx) / 2 : icon.left + 1;
        int y = view == LVS_ICON ? icon.top + 2 : icon.top + (Height(icon) - sz.cy) / 2;
        // The overlay number sits in the same bits of the item state as in the ImageList drawing
        // flags, so it is passed on without shifting.
        UINT style = ILD_TRANSPARENT | (state & LVIS_OVERLAYMASK);
        if (selected && strong)
            style |= ILD_SELECTED;
        if (state & LVIS_CUT)
            style |= ILD_BLEND50;
        ImageList_DrawEx(list, image, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
    }
    if (HIMAGELIST st = images_[LVSIL_STATE]; st && (state & LVIS_STATEIMAGEMASK)) {
        // The state image number is one-based in bits 12 to 15, with 0 for none: a state of 0x2000
        // draws image 1 of the list. It is placed to the left of the icon rectangle.
        int si = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12) - 1;
        SIZE sz{0, 0};
        int cx = 0, cy = 0;
        ImageList_GetIconSize(st, &cx, &cy);
        sz = SIZE{cx, cy};
        ImageList_Draw(st, si, dc, icon.left - sz.cx, icon.top + (Height(icon) - sz.cy) / 2,
                       ILD_TRANSPARENT);
    }

    std::string t = Text(i, 0);
    // The highlighted area, used again for the focus rectangle at the end: the label, or the whole
    // row under full-row select.
    RECT hl = label;
    if (view == LVS_REPORT && (exStyle_ & LVS_EX_FULLROWSELECT))
        hl = ItemRect(i, LVIR_SELECTBOUNDS);
    if (selected)
        FillSys(dc, hl, strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    else if (textBk_ != CLR_NONE && !forDrag)
        FillColor(dc, label, textBk);
    COLORREF color = selected && strong ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor;
    if (view == LVS_ICON) {
        RECT tr{label.left + 2, label.top + 1, label.right - 2, label.bottom - 1};
        UINT fmt = (Style() & LVS_NOLABELWRAP) ? DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS
                                                : DT_WORDBREAK | DT_EDITCONTROL | DT_CENTER;
        // A label without the focus has a rectangle of at most two lines; the ellipsis shows that
        // more text follows.
        if (!((state & LVIS_FOCUSED) && focused))
            fmt |= DT_END_ELLIPSIS;
        // Wrapped text may need more room than the label's width before wrapping.
        SIZE cell = IconCell();
        // Wrapping must happen at the width used for measuring, cell width - 4, even when the
        // label's rectangle is narrower. For a cell of 75 and a label rectangle 44 wide, the text
        // gets 71 pixels starting 13 to the left, which keeps it centred on the label.
        tr.left = std::min<int>(tr.left, label.left + (Width(label) - (cell.cx - 4)) / 2);
        tr.right = std::max<int>(tr.right, tr.left + cell.cx - 4);
        // Clip regions are in device units and ignore the viewport origin, so the region is
        // shifted by it. This matters for CreateDragImage, which moves the origin.
        HRGN clip = CreateRectRgn(label.left, label.top, label.right, label.bottom);
        POINT org;
        GetViewportOrgEx(dc, &org);
        OffsetRgn(clip, org.x, org.y);
        ExtSelectClipRgn(dc, clip, RGN_AND);
        DrawLabel(dc, font_, t, tr, fmt | DT_NOPREFIX, color);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    } else {
        RECT tr{label.left + 2, label.top, label.right - 2, label.bottom};
        // With small images the icon rectangle already leaves a gap before the text, so 2 pixels
        // are enough.
        if (view == LVS_REPORT)
            tr.left = label.left + (ImageSize(LVSIL_SMALL).cx ? 2 : kCellPad);
        DrawLabel(dc, font_, t, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                  color);
    }
    if (view == LVS_REPORT) {
        bool full = selected && (exStyle_ & LVS_EX_FULLROWSELECT);
        for (size_t c = 0; c < columns_.size(); ++c) {
            int sub = columns_[c].subItem;
            // The label has been drawn above, so column 0 and columns that show sub-item 0 are
            // skipped.
            if (c == 0 || sub == 0)
                continue;
            RECT cell = SubItemRect(i, sub, LVIR_BOUNDS);
            RECT tr{cell.left + kCellPad, cell.top, cell.right - kCellPad, cell.bottom};
            int just = columns_[c].fmt & LVCFMT_JUSTIFYMASK;
            UINT align = just == LVCFMT_RIGHT ? DT_RIGHT : just == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
            // Sub-items take the highlight's text colour only if the highlight reaches them, which
            // needs full-row select.
            DrawLabel(dc, font_, Text(i, sub), tr,
                      align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                      full && strong ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
        }
    }
    if (!forDrag && (state & LVIS_FOCUSED) && focused)
        DrawFocusRect(dc, &hl);
}

void ListView::Paint(HDC dc) {
    RECT c = Client();
    RECT clip;
    GetClipBox(dc, &clip);
    // Drawn in index order, so later items lie on top where icons overlap. HitTest searches
    // backwards to match.
    for (int i = 0; i < Count(); ++i) {
        if (View() == LVS_REPORT) {
            int rh = RowHeight();
            int first = scroll_.y;
            // The + 1 covers a row that is only partly visible: 200 pixels of height, a 20 pixel
            // header and 17 pixel rows from top index 3 give 3 + 10 + 1 = 14. Skipping the others
            // here avoids working out their rectangles.
            int last = first + (Height(c) - HeaderHeight()) / std::max(1, rh) + 1;
            if (i < first || i > last)
                continue;
        }
        RECT r = ItemRect(i, LVIR_BOUNDS);
        RECT l = ItemRect(i, LVIR_LABEL);
        UnionRect(&r, &r, &l);
        if (View() == LVS_ICON)
            r.bottom += LineH() * 4;  // a focused label may reach below its bounds
        RECT inter;
        if (!IntersectRect(&inter, &r, &c))
            continue;
        DrawItem(dc, i);
    }
    if (View() == LVS_REPORT && (exStyle_ & LVS_EX_GRIDLINES)) {
        int top = HeaderHeight();
        int rh = RowHeight();
        // A line on the last pixel row of each report row, so 36, 53 and so on for a 20 pixel
        // header and 17 pixel rows. The lines go on below the last item to the end of the window.
        for (int y = top + rh - 1; y < c.bottom; y += rh)
            FillSys(dc, RECT{c.left, y, c.right, y + 1}, COLOR_BTNFACE);
        int x = -scroll_.x;
        for (int col : ColumnOrder()) {
            x += std::max(0, columns_[col].width);
            FillSys(dc, RECT{x - 1, top, x, c.bottom}, COLOR_BTNFACE);
        }
    }
    // An empty list still shows where the focus is.
    if (Count() == 0 && HasFocus()) {
        RECT f = c;
        f.top += HeaderHeight();
        DrawFocusRect(dc, &f);
    }
}

LRESULT ListView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // Created in any view, since the style can change to a report later. It starts without a
        // size; LayoutHeader places it or hides it.
        header_ = CreateWindowExA(0, WC_HEADERA, nullptr,
                                  WS_CHILD | HDS_HORZ |
                                      ((Style() & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS),
                                  0, 0, 0, 0, hwnd_, nullptr, nullptr, nullptr);
        Relayout();
        return 0;
    case WM_NCDESTROY:
        // The list owns its image lists unless the style says that they are shared, in which case
        // the application has to destroy them.
        if (!(Style() & LVS_SHAREIMAGELISTS))
            for (HIMAGELIST& l : images_)
                if (l) {
                    ImageList_Destroy(l);
                    l = nullptr;
                }
        return DefControlProc(hwnd_, msg, wParam, lParam);

    case LVM_GETBKCOLOR: return bk_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : bk_;
    case LVM_SETBKCOLOR:
        bk_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR: return text_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text_;
    case LVM_SETTEXTCOLOR:
        text_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTBKCOLOR: return textBk_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : textBk_;
    case LVM_SETTEXTBKCOLOR:
        textBk_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case LVM_GETIMAGELIST:
        return wParam < 3 ? reinterpret_cast<LRESULT>(images_[wParam]) : 0;
    case LVM_SETIMAGELIST: {
        if (wParam >= 3)
            return 0;
        HIMAGELIST old = images_[wParam];
        // The cell is measured before and after the exchange, so items move to a new grid only if
        // its size really changed. The old list is handed back to the caller and not destroyed.
        SIZE before = View() == LVS_ICON ? IconCell() : SmallCell();
        images_[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        SIZE after = View() == LVS_ICON ? IconCell() : SmallCell();
        if (before.cx != after.cx || before.cy != after.cy)
            Reflow();
        Relayout();
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return Count();
    case LVM_SETITEMCOUNT:
        // Without LVS_OWNERDATA the count is only a hint, and nothing has to be done for it.
        if (Style() & LVS_OWNERDATA) {
            // Virtual items: everything about them is asked for.
            int n = std::max(0, static_cast<int>(wParam));
            LvItem v;
            v.text.assign(1, std::string());
            v.callback.assign(1, 1);
            v.image = I_IMAGECALLBACK;
            // Growing adds copies of the all-callback item, while existing ones keep their
            // selection and focus; shrinking drops items from the end without LVN_DELETEITEM.
            items_.resize(static_cast<size_t>(n), v);
            TextsChanged();
            if (IconViews())
                Arrange(true);
            Relayout();
        }
        return TRUE;
    case LVM_GETITEMA: return GetItem(reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA: return SetItem(reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA: return InsertItem(reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: DeleteAll(); return TRUE;
    case LVM_GETCALLBACKMASK: return callbackMask_;
    case LVM_SETCALLBACKMASK: callbackMask_ = static_cast<UINT>(wParam); return TRUE;
    case LVM_GETNEXTITEM: return NextItem(static_cast<int>(wParam), LOWORD(lParam));
    case LVM_FINDITEMA: {
        auto* fi = reinterpret_cast<const LVFINDINFOA*>(lParam);
        return fi ? Find(static_cast<int>(wParam), *fi) : -1;
    }
    case LVM_GETITEMRECT: {
        // On entry the left field holds the LVIR_ code of the part that is wanted; the result
        // overwrites it.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !Valid(static_cast<int>(wParam)))
            return FALSE;
        *r = ItemRect(static_cast<int>(wParam), r->left);
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        // On entry the top field holds the sub-item number and the left field the LVIR_ code.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !Valid(static_cast<int>(wParam)))
            return FALSE;
        *r = SubItemRect(static_cast<int>(wParam), r->top, r->left);
        return TRUE;
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32: {
        int i = static_cast<int>(wParam);
        if (!Valid(i) || !IconViews())
            return FALSE;
        // The older message packs two signed 16-bit values, so the casts to short are needed for
        // negative positions; the other message points to a POINT with full range.
        POINT p = msg == LVM_SETITEMPOSITION
                      ? POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}
                      : *reinterpret_cast<const POINT*>(lParam);
        items_[i].pos = p;
        // From now on Reflow leaves this item where it is, until Arrange places it again.
        items_[i].autoPlaced = false;
        UpdateScroll();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMPOSITION: {
        auto* p = reinterpret_cast<POINT*>(lParam);
        int i = static_cast<int>(wParam);
        if (!p || !Valid(i))
            return FALSE;
        // ItemRect has subtracted the scroll offset; adding it back gives the icon views' own
        // coordinates, the ones LVM_SETITEMPOSITION takes.
        RECT r = ItemRect(i, LVIR_BOUNDS);
        *p = POINT{r.left + (IconViews() ? scroll_.x : 0), r.top + (IconViews() ? scroll_.y : 0)};
        return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: return TextExtent(font_, Str(reinterpret_cast<LPCSTR>(lParam))).cx;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* h = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!h)
            return -1;
        int sub = 0;
        h->iItem = HitTest(h->pt, &h->flags, &sub);
        if (msg == LVM_SUBITEMHITTEST)
            h->iSubItem = sub;
        return h->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(static_cast<int>(wParam), lParam != 0); return TRUE;
    case LVM_SCROLL: {
        int dx = static_cast<int>(wParam), dy = static_cast<int>(lParam);
        // The message gives pixels, but a report scrolls by rows. The rest is rounded away from
        // zero, so a small distance still moves: 20 pixels with 17 pixel rows become 2 rows, and
        // -20 become -2.
        if (View() == LVS_REPORT)
            dy = dy / RowHeight() + (dy % RowHeight() != 0 ? (dy > 0 ? 1 : -1) : 0);
        ScrollBy(dx, dy);
        return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        if (msg == LVM_UPDATE && IconViews() && (Style() & LVS_AUTOARRANGE))
            Arrange(true);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case LVM_ARRANGE:
        if (!IconViews())
            return FALSE;
        if (wParam == LVA_SNAPTOGRID) {
            // Moves each item to the nearest grid corner: x = 120 with 75 pixel cells gives (120 +
            // 37) / 75 = 2, so 150. Two items can land on the same cell, as this does not look for
            // free slots.
            SIZE cell = View() == LVS_ICON ? IconCell() : SmallCell();
            for (LvItem& it : items_)
                it.pos = POINT{((it.pos.x + cell.cx / 2) / cell.cx) * cell.cx,
                               ((it.pos.y + cell.cy / 2) / cell.cy) * cell.cy};
        } else {
            Arrange(true);
        }
        UpdateScroll();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case LVM_GETEDITCONTROL:
    case LVM_EDITLABELA: return 0;  // labels are not edited in place here
    case LVM_GETCOLUMNA: {
        auto* out = reinterpret_cast<LVCOLUMNA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!out || i < 0 || i >= static_cast<int>(columns_.size()))
            return FALSE;
        const LvColumn& c = columns_[i];
        if (out->mask & LVCF_FMT)
            out->fmt = c.fmt;
        if (out->mask & LVCF_WIDTH)
            out->cx = c.width;
        if (out->mask & LVCF_TEXT)
            CopyOut(c.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_SUBITEM)
            out->iSubItem = c.subItem;
        if (out->mask & LVCF_IMAGE)
            out->iImage = c.image;
        if (out->mask & LVCF_ORDER) {
            // Turns the column index into its place in the display order.
            auto o = ColumnOrder();
            out->iOrder = static_cast<int>(std::find(o.begin(), o.end(), i) - o.begin());
        }
        return TRUE;
    }
    case LVM_SETCOLUMNA: {
        auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!in || i < 0 || i >= static_cast<int>(columns_.size()))
            return FALSE;
        LvColumn& c = columns_[i];
        // The first column stays left-aligned here too, as LVCFMT_LEFT is the value with no
        // justification bits.
        if (in->mask & LVCF_FMT)
            c.fmt = i == 0 ? (in->fmt & ~LVCFMT_JUSTIFYMASK) : in->fmt;
        if (in->mask & LVCF_WIDTH)
            c.width = in->cx;
        if (in->mask & LVCF_TEXT)
            c.text = Str(in->pszText);
        if (in->mask & LVCF_SUBITEM)
            c.subItem = in->iSubItem;
        if (in->mask & LVCF_IMAGE)
            c.image = in->iImage;
        if (header_) {
            HDITEMA h{};
            h.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
            h.cxy = c.width;
            h.pszText = const_cast<LPSTR>(c.text.c_str());
            h.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
            SendMessageA(header_, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&h));
        }
        Relayout();
        return TRUE;
    }
    case LVM_INSERTCOLUMNA:
        return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(columns_.size()))
            return FALSE;
        // Deleting a column also removes its texts from the items, and the higher sub-item numbers
        // move down in both places to stay matched: without sub-item 1, the text and the column of
        // sub-item 2 become 1. Sub-item 0 is the label and is kept.
        int sub = columns_[i].subItem;
        columns_.erase(columns_.begin() + i);
        order_.clear();
        if (sub > 0)
            for (LvItem& it : items_)
                if (sub < static_cast<int>(it.text.size())) {
                    it.text.erase(it.text.begin() + sub);
                    it.callback.erase(it.callback.begin() + sub);
                }
        for (LvColumn& c : columns_)
            if (c.subItem > sub && sub > 0)
                --c.subItem;
        if (header_)
            SendMessageA(header_, HDM_DELETEITEM, wParam, 0);
        Relayout();
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        if (View() == LVS_LIST)
            return SmallCell().cx;
        int i = static_cast<int>(wParam);
        return i >= 0 && i < static_cast<int>(columns_.size()) ? columns_[i].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        // The cast to short keeps LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER, which are negative,
        // recognisable.
        int w = static_cast<short>(LOWORD(lParam));
        if (View() == LVS_LIST) {
            // At least 1, because 0 in listColumn_ stands for the default width and the cell width
            // is used as a divisor.
            listColumn_ = std::max(1, w);
            Relayout();
            return TRUE;
        }
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(columns_.size()))
            return FALSE;
        if (w == LVSCW_AUTOSIZE || w == LVSCW_AUTOSIZE_USEHEADER) {
            int widest = 0;
            int sub = columns_[i].subItem;
            // Goes through Text(), so callback texts are asked for item by item, which can take
            // long in a big list.
            for (int k = 0; k < Count(); ++k)
                widest = std::max<int>(widest, TextExtent(font_, Text(k, sub)).cx);
            if (sub == 0)
                widest += ImageSize(LVSIL_SMALL).cx + 2;
            if (w == LVSCW_AUTOSIZE_USEHEADER)
                widest = std::max<int>(widest, TextExtent(font_, columns_[i].text).cx + kCellPad);
            // For the label column with 16 pixel images and a widest text of 60 this is 60 + 18 +
            // 8 = 86.
            w = widest + 2 * kCellPad;
        }
        columns_[i].width = w;
        if (header_) {
            HDITEMA h{};
            h.mask = HDI_WIDTH;
            h.cxy = w;
            SendMessageA(header_, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&h));
        }
        Relayout();
        return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(header_);
    case LVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(
            CreateDragImage(static_cast<int>(wParam), reinterpret_cast<POINT*>(lParam)));
    case LVM_GETVIEWRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !IconViews())
            return FALSE;
        *r = ViewBounds();
        OffsetRect(r, -scroll_.x, -scroll_.y);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        if (View() == LVS_REPORT)
            return scroll_.y;
        // The first visible column times the items in it: an offset of 200 with 100 pixel cells
        // and 10 rows gives item 20.
        if (View() == LVS_LIST)
            return (scroll_.x / std::max<int>(1, SmallCell().cx)) * ListRows();
        return 0;
    case LVM_GETCOUNTPERPAGE: return CountPerPage();
    case LVM_GETORIGIN: {
        auto* p = reinterpret_cast<POINT*>(lParam);
        if (!p)
            return FALSE;
        if (!IconViews()) {
            *p = POINT{0, 0};
            return FALSE;
        }
        *p = scroll_;
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in)
            return FALSE;
        int i = static_cast<int>(wParam);
        // Index -1 addresses the whole list. Items are changed one by one, each with its own
        // notifications, and a refusal for one does not stop the rest.
        if (i == -1) {
            for (int k = 0; k < Count(); ++k)
                ChangeState(k, in->state, in->stateMask);
            return TRUE;
        }
        if (!Valid(i))
            return FALSE;
        return ChangeState(i, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: {
        int i = static_cast<int>(wParam);
        return Valid(i) ? items_[i].state & static_cast<UINT>(lParam) : 0;
    }
    case LVM_GETITEMTEXTA: {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!out || !Valid(i))
            return 0;
        return CopyOut(Text(i, out->iSubItem), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
        auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!in || !Valid(i))
            return FALSE;
        SetText(items_[i], in->iSubItem, in->pszText);
        if (View() == LVS_SMALLICON || View() == LVS_LIST)
            UpdateScroll();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam),
             msg == LVM_SORTITEMSEX);
        return TRUE;
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (const LvItem& it : items_)
            n += (it.state & LVIS_SELECTED) != 0;
        return n;
    }
    case LVM_GETITEMSPACING: {
        SIZE s = wParam ? SmallCell() : IconCell();
        return MAKELONG(s.cx, s.cy);
    }
    case LVM_SETICONSPACING: {
        SIZE old = IconCell();
        int cx = static_cast<short>(LOWORD(lParam)), cy = static_cast<short>(HIWORD(lParam));
        // Zero or a negative value on an axis restores that axis to the default size in IconCell.
        spacing_ = SIZE{cx < 0 ? 0 : cx, cy < 0 ? 0 : cy};
        if (lParam == -1)
            spacing_ = SIZE{0, 0};
        SIZE now = IconCell();
        // Items move only if the grid they stand on really changed; the small-icon grid does not
        // use this spacing.
        if (View() == LVS_ICON && (now.cx != old.cx || now.cy != old.cy))
            Reflow();
        Relayout();
        return MAKELONG(old.cx, old.cy);
    }
    case LVM_GETISEARCHSTRINGA:
        if (lParam)
            std::strcpy(reinterpret_cast<LPSTR>(lParam), search_.c_str());
        return static_cast<LRESULT>(search_.size());
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = exStyle_;
        // A mask of 0 means that the value replaces all the bits; otherwise only those in the mask
        // change, so one style can be switched without knowing the others.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return exStyle_;
    case LVM_SETCOLUMNORDERARRAY: {
        auto* in = reinterpret_cast<const int*>(lParam);
        // The array must have one entry for each column, and the entries must be valid column
        // indices without repeats, because ColumnLeft and Paint use them directly to index
        // columns_.
        if (!in || wParam != columns_.size())
            return FALSE;
        order_.assign(in, in + wParam);
        if (header_)
            SendMessageA(header_, HDM_SETORDERARRAY, wParam, lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        auto o = ColumnOrder();
        if (!out || wParam < o.size())
            return FALSE;
        std::copy(o.begin(), o.end(), out);
        return TRUE;
    }
    case LVM_SETHOTITEM: {
        int old = hot_;
        hot_ = static_cast<int>(wParam);
        return old;
    }
    case LVM_GETHOTITEM: return hot_;
    case LVM_SETHOTCURSOR: {
        HCURSOR old = hotCursor_;
        hotCursor_ = reinterpret_cast<HCURSOR>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETHOTCURSOR: return reinterpret_cast<LRESULT>(hotCursor_);
    case LVM_SETHOVERTIME: {
        DWORD old = hoverTime_;
        hoverTime_ = static_cast<DWORD>(lParam);
        return old;
    }
    case LVM_GETHOVERTIME: return hoverTime_;
    case LVM_APPROXIMATEVIEWRECT: {
        // A negative count stands for the present number of items.
        int n = static_cast<int>(wParam) < 0 ? Count() : static_cast<int>(wParam);
        if (View() == LVS_REPORT)
            return MAKELONG(TotalColumnWidth(), HeaderHeight() + n * RowHeight());
        SIZE cell = View() == LVS_ICON ? IconCell() : SmallCell();
        int w = static_cast<short>(LOWORD(lParam));
        if (w <= 0)
            w = Width(Client());
        int cols = std::max(1, w / std::max<int>(1, cell.cx));
        // Rounds up: 10 items in a width of 320 with 75 x 75 cells take 4 columns and 3 rows, so
        // 300 x 225.
        int rows = (n + cols - 1) / cols;
        return MAKELONG(std::min(n, cols) * cell.cx, rows * cell.cy);
    }
    case LVM_GETSELECTIONMARK: return mark_;
    case LVM_SETSELECTIONMARK: {
        int old = mark_;
        mark_ = static_cast<int>(lParam);
        return old;
    }
    case LVM_SETWORKAREAS:
    case LVM_GETWORKAREAS: return 0;
    case LVM_GETNUMBEROFWORKAREAS:
        if (auto* n = reinterpret_cast<UINT*>(lParam))
            *n = 0;
        return 0;
    case LVM_SETTOOLTIPS: {
        HWND old = tooltips_;
        tooltips_ = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(tooltips_);

    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // Only the header's own notifications are handled or passed on.
        if (!hdr || hdr->hwndFrom != header_)
            return 0;
        auto* nh = reinterpret_cast<NMHEADERA*>(lParam);
        // The parent hears the header too, and may refuse a change.
        LRESULT r = SendMessageA(GetParent(hwnd_), WM_NOTIFY, ControlId(hwnd_), lParam);
        switch (hdr->code) {
        // There is no item for a column click, so the index is -1 and the column goes into
        // iSubItem.
        case HDN_ITEMCLICKA: NotifyItem(LVN_COLUMNCLICK, -1, nh->iItem); break;
        case HDN_ITEMCHANGEDA:
            if (nh->pitem && (nh->pitem->mask & HDI_WIDTH) && nh->iItem >= 0 &&
                nh->iItem < static_cast<int>(columns_.size())) {
                // The header already shows this width, so only the list's copy, the scroll range
                // and the rows need to follow.
                columns_[nh->iItem].width = nh->pitem->cxy;
                UpdateScroll();
                InvalidateRect(hwnd_, nullptr, TRUE);
            }
            break;
        case HDN_DIVIDERDBLCLICKA:
            // Takes the same path as the message, which also sends the new width to the header and
            // lays the list out again.
            Handle(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nh->iItem), LVSCW_AUTOSIZE);
            break;
        }
        return r;
    }
    // Lets the list keep the arrow keys and typed characters when it sits in a dialog, which would
    // otherwise use them for moving between controls.
    case WM_GETDLGCODE: return kDlgcWantArrows | kDlgcWantChars;
    case WM_SETFOCUS:
        NotifySimple(hwnd_, NM_SETFOCUS);
        // The highlight colour, the focus rectangle and the full label of the focused item depend
        // on the focus, so the list is repainted when it comes and when it goes.
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        NotifySimple(hwnd_, NM_KILLFOCUS);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        if (IconViews() && (Style() & LVS_AUTOARRANGE))
            Arrange(true);
        LayoutHeader();
        UpdateScroll();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            measures_.clear();  // label wrapping may have changed
            auto* ss = reinterpret_cast<const STYLESTRUCT*>(lParam);
            // scroll_ has different units in each kind of view, so an old offset would be wrong
            // after a switch. Items coming from a list or report may have no usable positions yet,
            // so the icon views arrange them.
            if (ss && ((ss->styleOld ^ ss->styleNew) & LVS_TYPEMASK)) {
                scroll_ = POINT{0, 0};
                if (IconViews())
                    Arrange(true);
            }
            Relayout();
        }
        return 0;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        // The caches must be emptied before Reflow, because the cells are built from the line
        // height and the widest label. The header gets the font before Relayout, which asks it for
        // its height.
        measures_.clear();
        TextsChanged();
        Reflow();
        if (header_)
            SendMessageA(header_, WM_SETFONT, wParam, lParam);
        Relayout();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_KEYDOWN: {
        NMLVKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wParam);
        kd.flags = 0;
        // The parent hears of the key before the list acts on it; its answer is not used.
        NotifyParent(hwnd_, LVN_KEYDOWN, &kd.hdr);
        OnKey(static_cast<UINT>(wParam));
        return 0;
    }
    case WM_CHAR:
        OnChar(static_cast<char>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        OnButtonDown(msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK,
                     msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK,
                     POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        OnPressMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP: OnPressUp(); return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the pending press ends without a click or a drag. When
        // the list lets go of the capture itself, it has cleared press_ beforehand.
        if (press_.active && reinterpret_cast<HWND>(lParam) != hwnd_)
            press_ = Press{};
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        int sub = 0;
        // The item is looked up where the button comes up; -1 tells the parent that the click was
        // on empty space.
        int i = HitTest(p, &flags, &sub);
        NotifyActivate(NM_RCLICK, i, sub, p, 0);
        return DefControlProc(hwnd_, msg, wParam, lParam);  // WM_CONTEXTMENU
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // A nonzero lParam means that the message comes from a scroll bar control and not from the
        // window's own bars.
        if (lParam == 0)
            OnScroll(msg == WM_VSCROLL, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Stays at 3 if the system setting cannot be read. A delta of 240 is two notches, so 2 * 3
        // = 6 line steps.
        UINT lines = 3;
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // The list view scrolls only sideways, so the wheel moves it by columns there.
        bool vertical = View() != LVS_LIST;
        for (int k = 0; k < std::abs(notches) * static_cast<int>(lines); ++k)
            OnScroll(vertical, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
        return 0;
    }
    case WM_ERASEBKGND: {
        // With CLR_NONE the list has no background of its own, and the default handling decides.
        if (bk_ == CLR_NONE)
            return DefControlProc(hwnd_, msg, wParam, lParam);
        RECT c = Client();
        FillColor(reinterpret_cast<HDC>(wParam), c,
                  bk_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : bk_);
        return 1;
    }
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<ListView, &ListView::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc
