// The tab control: a row (or rows) of tabs over a framed display area, one of them selected.
// Only the tabs and the frame are painted; the background comes from WM_ERASEBKGND, so that a
// window hooked onto the control shows its own picture behind the tabs.
//
// Layout, in client coordinates: tabs start 2 pixels from the left and top and touch each other;
// a tab is (item height) high, where the item height is the one TCM_SETITEMSIZE gave or else the
// line height (or the image height, if larger) plus twice the vertical padding (3); its width is
// the fixed width (TCS_FIXEDWIDTH or TCS_OWNERDRAWFIXED with a width set, 96 without one) or the
// label and image plus twice the horizontal padding (6). The selected tab stands 2 pixels out on
// three sides and covers the frame's top edge. Several rows (TCS_MULTILINE) stack upwards from
// the frame, the selected tab's row next to it; full rows are stretched to the width unless
// TCS_RAGGEDRIGHT. A single row that does not fit scrolls, with two arrow buttons at its right.
// The display area (TCM_ADJUSTRECT) is the frame less 4 pixels on every side.
#include <cstring>

#include "Common.h"

namespace plat::cc {
namespace {

// Free strip around the row of tabs, and also the distance by which the selected tab can grow
// without leaving the client area.
constexpr int kTabMargin = 2;
constexpr int kDefaultFixedWidth = 96;
// Side of a scroll arrow. The two stand side by side, so a scrolled row gives up 32 pixels at its
// right.
constexpr int kArrow = 16;

// The length of extra is fixed when the tab is inserted, and TCM_SETITEMEXTRA is refused while
// tabs exist, so the tabs of a control all hold the same number of bytes.
struct TabItem {
    std::string text;
    // Index into images_; a negative value means no image.
    int image = -1;
    DWORD state = 0;
    std::vector<BYTE> extra;  // the application's bytes (TCIF_PARAM), as many as TCM_SETITEMEXTRA
};

// A snapshot that is computed anew for each use and not stored, so a change to items, font,
// padding or window size needs no more than a redraw. Users test a rectangle with IsRectEmpty to
// learn whether its tab is shown.
struct TabLayout {
    std::vector<RECT> rects;  // per item; empty when scrolled out of a single row
    int rows = 1;
    int bottom = 0;  // y where the tabs end and the frame begins
    bool arrows = false;
};

// Handle changes the items or settings and invalidates; painting, hit testing and the rectangle
// queries each call ComputeLayout, so they work from the same geometry. Selection by mouse,
// keyboard or message goes through Select, which notifies the parent and scrolls the tab into
// view. Inserting and deleting adjust cur_, focus_ and first_ themselves, because these are
// indices into items_ and would otherwise point at a different tab.
class Tab {
public:
    Tab(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    int ItemHeight() const;
    int ItemWidth(const TabItem& it) const;
    TabLayout ComputeLayout() const;
    RECT ArrowRect(int which, const TabLayout& l) const;  // 0 left, 1 right
    int HitTest(POINT p, UINT* flags) const;
    bool Select(int index, bool notify);
    void Paint(HDC dc);
    void PaintTab(HDC dc, int i, RECT r, bool selected);
    bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(items_.size()); }
    void Redraw() { InvalidateRect(hwnd_, nullptr, TRUE); }
    void GetItem(const TabItem& it, TCITEMA* out) const;
    void SetItem(TabItem& it, const TCITEMA* in);
    // Gives 0 without an image list or when its size cannot be read, so callers can add the result
    // directly.
    int ImageWidth() const {
        int cx = 0, cy = 0;
        return images_ && ImageList_GetIconSize(images_, &cx, &cy) ? cx : 0;
    }

    HWND hwnd_;
    std::vector<TabItem> items_;
    // Index of the selected tab, or -1 for none, as in an empty control or after the selected tab
    // was deleted.
    int cur_ = -1;
    // Set together with cur_ by Select; TCM_DESELECTALL uses it to spare one tab.
    int focus_ = -1;
    // Zero in either means that this dimension was not set and is worked out from font, image and
    // padding.
    int fixedCx_ = 0, fixedCy_ = 0;
    int padX_ = 6, padY_ = 3;
    // -1 means no minimum was set. It is kept as it is, and not as 0, because TCM_SETMINTABWIDTH
    // returns the previous value.
    int minWidth_ = -1;
    // Bytes given to each new tab for TCIF_PARAM, by default just enough for one LPARAM.
    int extraBytes_ = static_cast<int>(sizeof(LPARAM));
    int first_ = 0;  // first tab shown in a scrolled single row
    HIMAGELIST images_ = nullptr;
    HWND tooltips_ = nullptr;
    HFONT font_ = nullptr;
    DWORD exStyle_ = 0;
};

// A set height wins over everything else. Otherwise a 13 pixel line with 16 pixel images and
// padding 3 gives 16 + 6 = 22.
int Tab::ItemHeight() const {
    if (fixedCy_ > 0)
        return fixedCy_;
    int cx = 0, cy = 0;
    if (images_)
        ImageList_GetIconSize(images_, &cx, &cy);
    return std::max(LineHeight(font_), cy) + 2 * padY_;
}

int Tab::ItemWidth(const TabItem& it) const {
    DWORD style = Style();
    // TCS_FIXEDWIDTH alone falls back to the default width, but TCS_OWNERDRAWFIXED without a set
    // width goes on to measure the label.
    if ((style & TCS_FIXEDWIDTH) || ((style & TCS_OWNERDRAWFIXED) && fixedCx_ > 0))
        return fixedCx_ > 0 ? fixedCx_ : kDefaultFixedWidth;
    // A 40 pixel label with padding 6 takes 52, and a 16 pixel image adds 19, three of them the
    // gap before the text: 71 in all.
    int w = LabelExtent(font_, it.text).cx + 2 * padX_;
    if (it.image >= 0 && images_)
        w += ImageWidth() + 3;
    // The minimum applies to measured widths only; fixed widths have already returned above.
    int minimum = minWidth_ >= 0 ? minWidth_ : 0;
    return std::max(w, minimum);
}

// Works in two ways: without TCS_MULTILINE it lays one row from first_ onwards, and with it the
// tabs are broken into rows, the rows put in order and then placed. It changes no member, so it
// can be called at any point.
TabLayout Tab::ComputeLayout() const {
    TabLayout l;
    RECT c;
    GetClientRect(hwnd_, &c);
    int h = ItemHeight();
    int n = static_cast<int>(items_.size());
    // All tabs start out empty and those that get no place stay so, which is how the rest of the
    // class recognises a tab scrolled out of view.
    l.rects.assign(static_cast<size_t>(n), RECT{0, 0, 0, 0});
    int avail = Width(c) - 2 * kTabMargin;
    DWORD style = Style();
    if (!(style & TCS_MULTILINE)) {
        int total = 0;
        for (const auto& it : items_)
            total += ItemWidth(it);
        // A lone tab gets no arrows however wide it is, as there is nothing to scroll to.
        l.arrows = total > avail && n > 1;
        // In a 200 pixel control four 60 pixel tabs exceed the 196 available, so arrows appear and
        // the limit is 166. Tabs from 2 to 62 and 62 to 122 fit; the third would end at 182 and is
        // left out.
        int limit = l.arrows ? Width(c) - 2 * kArrow - kTabMargin : c.right;
        int x = kTabMargin;
        int from = l.arrows ? std::min(first_, std::max(0, n - 1)) : 0;
        for (int i = from; i < n; ++i) {
            int w = ItemWidth(items_[i]);
            // The first tab of the row is placed even if it is too wide. The row is thus never
            // blank, and the scrolling loop in Select can count on reaching its tab.
            if (l.arrows && x > kTabMargin && x + w > limit)
                break;
            l.rects[i] = RECT{x, kTabMargin, x + w, kTabMargin + h};
            x += w;
        }
        l.rows = 1;
        l.bottom = kTabMargin + h;
        return l;
    }
    // Rows, each as a run of item indices.
    std::vector<std::vector<int>> rows(1);
    int x = 0;
    for (int i = 0; i < n; ++i) {
        int w = ItemWidth(items_[i]);
        // The test for x > 0 keeps a tab wider than the control from leaving an empty row before
        // it. x counts from 0 here because avail already excludes the margins.
        if (x > 0 && x + w > avail) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        x += w;
    }
    // Without items there is still one empty row, so the frame keeps its place below the height of
    // one tab.
    int count = static_cast<int>(rows.size());
    // The selected tab's row goes next to the frame (the last row, drawn lowest).
    int selRow = count - 1;
    for (int r = 0; r < count; ++r)
        for (int i : rows[r])
            if (i == cur_)
                selRow = r;
    // order maps a slot, counted from the top, to a row; the rows themselves keep their items
    // unchanged.
    std::vector<int> order(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        order[r] = r;
    // Rotating keeps the rows in their cyclic order. With four rows and the selection in row 1,
    // the order 0 1 2 3 becomes 2 3 0 1, which puts row 1 lowest.
    if (selRow != count - 1)
        std::rotate(order.begin(), order.begin() + selRow + 1, order.end());
    for (int slot = 0; slot < count; ++slot) {
        const auto& row = rows[order[slot]];
        int y = kTabMargin + slot * h;
        int used = 0;
        for (int i : row)
            used += ItemWidth(items_[i]);
        // A single row keeps its natural widths, and so does a row whose one tab is already wider
        // than the control.
        bool stretch = count > 1 && !(style & TCS_RAGGEDRIGHT) && used < avail;
        int extra = stretch ? avail - used : 0;
        int xx = kTabMargin;
        for (size_t k = 0; k < row.size(); ++k) {
            int w = ItemWidth(items_[row[k]]);
            // Spread the stretch evenly, the remainder on the last tab.
            int add = row.empty() ? 0 : extra / static_cast<int>(row.size());
            // Integer division leaves a remainder: 46 spare pixels over four tabs give 11 to each
            // of the first three and 46 - 33 = 13 to the last, so the row ends exactly at the
            // margin.
            if (k + 1 == row.size())
                add = extra - add * static_cast<int>(row.size() - 1);
            l.rects[row[k]] = RECT{xx, y, xx + w + add, y + h};
            xx += w + add;
        }
    }
    l.rows = count;
    l.bottom = kTabMargin + count * h;
    return l;
}

// Measured from the right edge of the client area and from the bottom of the tabs. In a 200 pixel
// control with tabs ending at y = 24, the left arrow covers x 168 to 184 and the right one 184 to
// 200, both from y 7 to 23. Low tabs shrink the arrows in height but not in width.
RECT Tab::ArrowRect(int which, const TabLayout& l) const {
    RECT c;
    GetClientRect(hwnd_, &c);
    int h = std::min(kArrow, l.bottom - kTabMargin);
    int top = l.bottom - h - 1;
    int left = c.right - 2 * kArrow + which * kArrow;
    return RECT{left, std::max(0, top), left + kArrow, std::max(0, top) + h};
}

int Tab::HitTest(POINT p, UINT* flags) const {
    TabLayout l = ComputeLayout();
    // The arrows are tried first because a wide tab's rectangle can reach under them, where Paint
    // clips it away.
    if (l.arrows)
        for (int a = 0; a < 2; ++a) {
            RECT r = ArrowRect(a, l);
            if (PtInRect(&r, p)) {
                if (flags)
                    *flags = TCHT_NOWHERE;
                return -1;
            }
        }
    for (int i = 0; i < static_cast<int>(l.rects.size()); ++i) {
        RECT r = l.rects[i];
        // The selected tab is tested with the same growth to the sides and top that Paint gives
        // it.
        if (i == cur_)
            InflateRect(&r, 2, 0), r.top -= 2;
        if (!IsRectEmpty(&r) && PtInRect(&r, p)) {
            if (flags) {
                bool onIcon = items_[i].image >= 0 && images_ && p.x < r.left + padX_ + ImageWidth();
                *flags = onIcon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
            }
            return i;
        }
    }
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

// Returns true only if the selection really changed. Callers pass notify for user actions and
// TCM_SETCURFOCUS; TCM_SETCURSEL passes false, so a program setting the selection gets no
// notifications.
bool Tab::Select(int index, bool notify) {
    if (!ValidIndex(index) || index == cur_)
        return false;
    // A nonzero answer from the parent forbids the change, so this has to be asked before any
    // member is touched.
    if (notify && NotifySimple(hwnd_, TCN_SELCHANGING))
        return false;
    cur_ = focus_ = index;
    // Keep the selected tab in view in a scrolled row.
    if (!(Style() & TCS_MULTILINE)) {
        // Going back, the tab simply becomes the first one shown. Going forward, first_ advances
        // one tab at a time until the new layout has room for the chosen one, and stops at that
        // tab at the latest.
        if (index < first_)
            first_ = index;
        else
            while (IsRectEmpty(&ComputeLayout().rects[index]) && first_ < index)
                ++first_;
    }
    Redraw();
    // Sent after cur_ is set, so a handler that asks TCM_GETCURSEL gets the new tab.
    if (notify)
        NotifySimple(hwnd_, TCN_SELCHANGE);
    return true;
}

// Expects r already enlarged for the selected tab; Paint does that before calling.
void Tab::PaintTab(HDC dc, int i, RECT r, bool selected) {
    const TabItem& it = items_[i];
    DWORD style = Style();
    if (style & TCS_BUTTONS) {
        bool down = selected || (it.state & TCIS_BUTTONPRESSED);
        DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    } else {
        // Highlight on the left and top with cut corners, shadow and dark shadow on the right.
        FillSys(dc, RECT{r.left, r.top + 2, r.left + 1, r.bottom}, COLOR_BTNHIGHLIGHT);
        FillSys(dc, RECT{r.left + 1, r.top + 1, r.left + 2, r.top + 2}, COLOR_BTNHIGHLIGHT);
        // The top line leaves two pixels free at both ends, where the single corner pixels form
        // the cut corners. No bottom line is drawn, so the tab stays open towards the frame.
        FillSys(dc, RECT{r.left + 2, r.top, r.right - 2, r.top + 1}, COLOR_BTNHIGHLIGHT);
        FillSys(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.top + 2}, COLOR_3DDKSHADOW);
        FillSys(dc, RECT{r.right - 2, r.top + 2, r.right - 1, r.bottom}, COLOR_BTNSHADOW);
        FillSys(dc, RECT{r.right - 1, r.top + 2, r.right, r.bottom}, COLOR_3DDKSHADOW);
    }
    RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 1};
    // The parent draws the whole inside, so label, image, highlight and focus rectangle below are
    // skipped; the edges are already drawn.
    if (style & TCS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_TAB;
        dis.CtlID = static_cast<UINT>(ControlId(hwnd_));
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) |
                        (selected && GetFocus() == hwnd_ ? ODS_FOCUS : 0);
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        dis.rcItem = inner;
        // Starts at zero and takes no more than its own size, so fewer extra bytes leave the rest
        // zero and more are cut off.
        LPARAM data = 0;
        std::memcpy(&data, it.extra.data(), std::min(it.extra.size(), sizeof data));
        dis.itemData = static_cast<ULONG_PTR>(data);
        SendMessageA(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    RECT label = inner;
    int textW = LabelExtent(font_, it.text).cx;
    int imgW = (it.image >= 0 && images_) ? ImageWidth() : 0;
    int total = textW + (imgW ? imgW + 3 : 0);
    // Image and label are centred as one piece: 46 pixels in a 66 pixel space start 10 in. If they
    // do not fit they start at the left edge and not before it.
    int x = label.left + std::max(0, (Width(label) - total) / 2);
    if (imgW) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images_, &cx, &cy);
        ImageList_Draw(images_, it.image, dc, x, label.top + (Height(label) - cy) / 2,
                       ILD_TRANSPARENT);
        x += imgW + 3;
    }
    // Exactly as wide as the label, so the highlight and the focus rectangle surround the text and
    // not the whole tab.
    RECT text{x, label.top, x + textW, label.bottom};
    if (it.state & TCIS_HIGHLIGHTED)
        FillSys(dc, text, COLOR_HIGHLIGHT);
    COLORREF color = GetSysColor((it.state & TCIS_HIGHLIGHTED) ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    if (IsWindowEnabled(hwnd_))
        DrawLabel(dc, font_, it.text, text, DT_SINGLELINE | DT_VCENTER, color);
    else
        DrawEtchedLabel(dc, font_, it.text, text, DT_SINGLELINE | DT_VCENTER);
    if (selected && GetFocus() == hwnd_) {
        RECT f{text.left - 2, label.top + 1, text.right + 2, label.bottom - 1};
        DrawFocusRect(dc, &f);
    }
}

// The order matters: first the frame, then the other tabs, and the selected tab last, because it
// overlaps both its neighbours and the frame's top edge.
void Tab::Paint(HDC dc) {
    RECT c;
    GetClientRect(hwnd_, &c);
    TabLayout l = ComputeLayout();
    DWORD style = Style();
    if (!(style & TCS_BUTTONS)) {
        RECT frame{c.left, l.bottom, c.right, c.bottom};
        DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    HRGN clip = nullptr;
    if (l.arrows) {
        // Tabs stop short of the arrows.
        clip = CreateRectRgn(0, 0, ArrowRect(0, l).left, c.bottom);
        SelectClipRgn(dc, clip);
    }
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (i != cur_ && !IsRectEmpty(&l.rects[i]))
            PaintTab(dc, i, l.rects[i], false);
    if (ValidIndex(cur_) && !IsRectEmpty(&l.rects[cur_])) {
        RECT r = l.rects[cur_];
        if (!(style & TCS_BUTTONS)) {
            // A tab from 62 to 122 and y 2 to 24 becomes 60 to 124 and y 0 to 25. The extra row at
            // the bottom is the frame's first line, which the fill then covers.
            InflateRect(&r, 2, 0);
            r.top -= 2;
            r.bottom += 1;
            // The tab joins the display area: no frame line under it.
            FillSys(dc, RECT{r.left + 1, r.bottom - 2, r.right - 2, r.bottom}, COLOR_BTNFACE);
        }
        PaintTab(dc, cur_, r, true);
    }
    if (clip) {
        // The clipping has to go before the arrows are drawn, since they lie outside it.
        // SelectClipRgn works on a copy, so the region is still ours to delete.
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        for (int a = 0; a < 2; ++a) {
            RECT r = ArrowRect(a, l);
            // The left arrow is grey at the first tab, the right one as soon as the last tab is in
            // view. The mouse handler uses the same two conditions. Arrows imply at least two
            // tabs, so back() exists.
            bool inactive = a == 0 ? first_ == 0 : !IsRectEmpty(&l.rects.back());
            DrawFrameControl(dc, &r, DFC_SCROLL,
                             (a == 0 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) |
                                 (inactive ? DFCS_INACTIVE : 0));
        }
    }
}

void Tab::GetItem(const TabItem& it, TCITEMA* out) const {
    if (out->mask & TCIF_TEXT)
        CopyOut(it.text, out->pszText, out->cchTextMax);
    if (out->mask & TCIF_IMAGE)
        out->iImage = it.image;
    if (out->mask & TCIF_STATE)
        out->dwState = it.state & out->dwStateMask;
    // Copies as many bytes as the control keeps per tab, starting at lParam. After a larger
    // TCM_SETITEMEXTRA the caller's structure must have room for all of them from there on.
    if (out->mask & TCIF_PARAM)
        std::memcpy(&out->lParam, it.extra.data(), it.extra.size());
}

// Fields not named in the mask keep their values. it.extra must already have its final size,
// because its length decides how much is read from the caller.
void Tab::SetItem(TabItem& it, const TCITEMA* in) {
    if (in->mask & TCIF_TEXT)
        it.text = Str(in->pszText);
    if (in->mask & TCIF_IMAGE)
        it.image = in->iImage;
    // Only bits in the state mask change: state 1 with mask 2 and new state 2 becomes 3.
    if (in->mask & TCIF_STATE)
        it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
    if (in->mask & TCIF_PARAM)
        std::memcpy(it.extra.data(), &in->lParam, it.extra.size());
}

LRESULT Tab::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(items_.size());
    case TCM_INSERTITEMA: {
        auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in)
            return -1;
        // An index past the end appends and a negative one inserts at the front; the return value
        // tells the caller where the tab went.
        int index = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(items_.size()));
        TabItem it;
        it.extra.assign(static_cast<size_t>(extraBytes_), 0);
        SetItem(it, in);
        items_.insert(items_.begin() + index, std::move(it));
        // Tabs from index on move up by one, so the selection moves with its tab: with tab 2
        // selected, an insertion at 1 makes it 3. With no selection, -1 is below any index and
        // stays.
        if (cur_ >= index)
            ++cur_;
        if (focus_ >= index)
            ++focus_;
        // The first tab in an empty control becomes the selected one, without a notification.
        if (items_.size() == 1)
            cur_ = focus_ = 0;
        Redraw();
        return index;
    }
    case TCM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (!ValidIndex(i))
            return FALSE;
        items_.erase(items_.begin() + i);
        // Deleting the selected tab leaves nothing selected; no neighbour takes over and the
        // parent is not notified. Deleting an earlier tab moves the index down with its tab.
        if (cur_ == i)
            cur_ = -1;
        else if (cur_ > i)
            --cur_;
        if (focus_ == i)
            focus_ = -1;
        else if (focus_ > i)
            --focus_;
        // Keeps the scroll position on an existing tab: with five tabs and first_ at 4, a deletion
        // brings it to 3. An empty control gets 0.
        first_ = std::min(first_, std::max(0, static_cast<int>(items_.size()) - 1));
        Redraw();
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        items_.clear();
        cur_ = focus_ = -1;
        first_ = 0;
        Redraw();
        return TRUE;
    case TCM_GETITEMA: {
        auto* out = reinterpret_cast<TCITEMA*>(lParam);
        if (!out || !ValidIndex(static_cast<int>(wParam)))
            return FALSE;
        GetItem(items_[wParam], out);
        return TRUE;
    }
    case TCM_SETITEMA: {
        auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in || !ValidIndex(static_cast<int>(wParam)))
            return FALSE;
        SetItem(items_[wParam], in);
        Redraw();
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        int i = static_cast<int>(wParam);
        if (!r || !ValidIndex(i))
            return FALSE;
        *r = ComputeLayout().rects[i];
        return TRUE;
    }
    case TCM_GETCURSEL: return cur_;
    case TCM_SETCURSEL: {
        int old = cur_;
        int i = static_cast<int>(wParam);
        // An invalid index leaves the selection as it is. The -1 returned here is also what a
        // valid call returns when nothing was selected before.
        if (!ValidIndex(i))
            return -1;
        Select(i, false);
        return old;
    }
    case TCM_GETCURFOCUS: return focus_;
    case TCM_SETCURFOCUS:
        if (ValidIndex(static_cast<int>(wParam)))
            Select(static_cast<int>(wParam), true);
        return 0;
    case TCM_HITTEST: {
        auto* h = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!h)
            return -1;
        return HitTest(h->pt, &h->flags);
    }
    case TCM_SETITEMEXTRA:
        // Existing tabs already have buffers of the old size, so the size can change only while
        // the control is empty.
        if (!items_.empty() || static_cast<int>(wParam) < 0)
            return FALSE;
        extraBytes_ = static_cast<int>(wParam);
        return TRUE;
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        // The tabs' lower edge depends on the current number of rows. With one row ending at 24, a
        // window rectangle of 0, 0, 300, 200 becomes the display area 4, 28, 296, 196, and the
        // other direction reverses this exactly.
        int top = ComputeLayout().bottom;
        if (wParam) {  // display area to window rectangle
            r->left -= 4;
            r->top -= top + 4;
            r->right += 4;
            r->bottom += 4;
        } else {
            r->left += 4;
            r->top += top + 4;
            r->right -= 4;
            r->bottom -= 4;
        }
        return 0;
    }
    case TCM_SETITEMSIZE: {
        // The old size has to be taken before the fixed sizes change, because both the layout and
        // ItemHeight depend on them.
        TabLayout l = ComputeLayout();
        int oldW = items_.empty() ? (fixedCx_ > 0 ? fixedCx_ : kDefaultFixedWidth)
                                  : Width(l.rects.empty() ? RECT{} : l.rects[0]);
        LRESULT old = MAKELONG(oldW, ItemHeight());
        // A zero word takes that dimension back to the measured size.
        fixedCx_ = LOWORD(lParam);
        fixedCy_ = HIWORD(lParam);
        Redraw();
        return old;
    }
    case TCM_SETPADDING:
        padX_ = LOWORD(lParam);
        padY_ = HIWORD(lParam);
        Redraw();
        return 0;
    case TCM_GETROWCOUNT: return ComputeLayout().rows;
    case TCM_SETMINTABWIDTH: {
        int old = minWidth_;
        minWidth_ = static_cast<int>(lParam);
        Redraw();
        return old;
    }
    // Releases pressed buttons but leaves cur_ alone. A nonzero wParam keeps the tab at focus_ as
    // it is.
    case TCM_DESELECTALL:
        for (int i = 0; i < static_cast<int>(items_.size()); ++i)
            if (!(wParam && i == focus_))
                items_[i].state &= ~TCIS_BUTTONPRESSED;
        Redraw();
        return 0;
    case TCM_HIGHLIGHTITEM: {
        int i = static_cast<int>(wParam);
        if (!ValidIndex(i))
            return FALSE;
        if (LOWORD(lParam))
            items_[i].state |= TCIS_HIGHLIGHTED;
        else
            items_[i].state &= ~TCIS_HIGHLIGHTED;
        Redraw();
        return TRUE;
    }
    case TCM_SETEXTENDEDSTYLE: {
        DWORD old = exStyle_;
        // A zero mask stands for all bits, so the style is then replaced as a whole.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case TCM_GETEXTENDEDSTYLE: return exStyle_;
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(images_);
    case TCM_SETIMAGELIST: {
        // The previous list goes back to the caller; the control destroys neither the old nor the
        // new one.
        HIMAGELIST old = images_;
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        Redraw();
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_REMOVEIMAGE: {
        int i = static_cast<int>(wParam);
        if (images_)
            ImageList_Remove(images_, i);
        // Removing an image moves the later ones down in the list, so the tabs have to follow:
        // after removing image 2, a tab with 2 has none and a tab with 5 uses 4.
        for (auto& it : items_) {
            if (it.image == i)
                it.image = -1;
            else if (it.image > i)
                --it.image;
        }
        Redraw();
        return 0;
    }
    case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(tooltips_);
    case TCM_SETTOOLTIPS: tooltips_ = reinterpret_cast<HWND>(wParam); return 0;

    // Without this a dialog would take the arrow keys to move between controls, and WM_KEYDOWN
    // below would not see them.
    case WM_GETDLGCODE: return kDlgcWantArrows | kDlgcWantChars;
    case WM_SETFOCUS:
    // The focus rectangle on the selected tab appears or disappears with the focus.
    case WM_KILLFOCUS: Redraw(); return 0;
    case WM_ENABLE:
    case WM_SIZE:
    case WM_STYLECHANGED: Redraw(); return 0;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            Redraw();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so quick clicks on an arrow scroll one tab each.
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        TabLayout l = ComputeLayout();
        if (l.arrows) {
            for (int a = 0; a < 2; ++a) {
                RECT r = ArrowRect(a, l);
                if (!PtInRect(&r, p))
                    continue;
                // A press on a grey arrow moves nothing but is still used up here, so it cannot
                // select a tab lying under the arrow.
                if (a == 0 && first_ > 0)
                    --first_;
                else if (a == 1 && IsRectEmpty(&l.rects.back()))
                    ++first_;
                Redraw();
                return 0;
            }
        }
        int i = HitTest(p, nullptr);
        if (!(Style() & TCS_FOCUSNEVER) && GetFocus() != hwnd_)
            SetFocus(hwnd_);
        if (i >= 0) {
            // The click is reported after any change of selection, and also when the tab was
            // already selected or the parent refused the change.
            Select(i, true);
            NotifySimple(hwnd_, NM_CLICK);
        }
        return 0;
    }
    case WM_RBUTTONUP: NotifySimple(hwnd_, NM_RCLICK); return 0;
    case WM_KEYDOWN: {
        NMTCKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wParam);
        kd.flags = static_cast<UINT>(HIWORD(lParam));
        // The parent hears of the key before the selection moves, and also of keys that the
        // control does not handle itself.
        NotifyParent(hwnd_, TCN_KEYDOWN, &kd.hdr);
        int n = static_cast<int>(items_.size());
        // -1 means no move. The arrow keys stop at the ends and do not wrap round; with nothing
        // selected, right or down picks tab 0 and left or up does nothing.
        int target = -1;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: target = cur_ > 0 ? cur_ - 1 : -1; break;
        case VK_RIGHT:
        case VK_DOWN: target = cur_ + 1 < n ? cur_ + 1 : -1; break;
        case VK_HOME: target = n > 0 ? 0 : -1; break;
        case VK_END: target = n - 1; break;
        default: return DefControlProc(hwnd_, msg, wParam, lParam);
        }
        if (target >= 0)
            Select(target, true);
        return 0;
    }
    case WM_ERASEBKGND: EraseClient(hwnd_, reinterpret_cast<HDC>(wParam), COLOR_BTNFACE); return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<Tab, &Tab::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc
