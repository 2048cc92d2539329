// The header control, as far as the list view's report view needs it: a row of column titles
// that can be clicked (HDN_ITEMCLICK) and whose dividers can be dragged to change a column's
// width (HDN_BEGINTRACK, HDN_TRACK, HDN_ITEMCHANGING/CHANGED, HDN_ENDTRACK).
//
// The header is the line height plus 6 pixels high; items lie left to right in their display
// order, each as wide as its width; a divider can be taken within 3 pixels of an item's right
// edge.
#include "Common.h"

namespace plat::cc {
namespace {

// Runs a row of column titles as one window, with all its state in a Header object that Dispatch
// creates and hands each message to. Items stay in index order while a second list holds the
// display order; painting and hit testing derive positions from both through ItemRect, so no
// coordinates are stored. A mouse press starts either a divider drag or a button press and
// captures the mouse; moves update that state, and a release or lost capture ends it. Width
// changes are offered to the parent through WM_NOTIFY first, and a nonzero answer refuses them.
constexpr int kPad = 6;
// The distance is tested inclusively, so a divider at x = 50 can be taken from 47 to 53.
constexpr int kGrip = 3;

struct HeaderItem {
    std::string text;
    int width = 50;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    HBITMAP bitmap = nullptr;
    int image = -1;
};

class Header {
public:
    Header(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    int Count() const { return static_cast<int>(items_.size()); }
    RECT ItemRect(int index) const;
    int HitTest(POINT p, UINT* flags) const;
    LRESULT NotifyItem(UINT code, int index, HDITEMA* item = nullptr, int button = 0);
    void Fill(const HeaderItem& it, HDITEMA* out) const;
    void Apply(HeaderItem& it, const HDITEMA* in);
    void Paint(HDC dc);

    HWND hwnd_;
    std::vector<HeaderItem> items_;
    // Holds a permutation of 0 to Count() - 1. Insert, delete and reorder must update it together
    // with items_, or ItemRect would index past the items.
    std::vector<int> order_;  // display position -> item index
    HIMAGELIST images_ = nullptr;
    HFONT font_ = nullptr;
    // Index of the item held down as a button, or -1. It stays set while the mouse is outside the
    // item; pressedInside_ then lets the item be drawn raised.
    int pressed_ = -1;
    bool pressedInside_ = false;
    int tracking_ = -1;
    // Distance from the right edge to the point where the divider was taken, -3 to 3. Moves
    // subtract it so that the edge does not jump to the cursor.
    int trackOffset_ = 0;
};

// Adds up widths in display order until it meets the item. With widths 50, 30 and 40 and order 2,
// 0, 1, item 0 spans x = 40 to 90. Negative widths count as zero, and an unknown index yields an
// empty rectangle.
RECT Header::ItemRect(int index) const {
    RECT c;
    GetClientRect(hwnd_, &c);
    int x = 0;
    for (int pos = 0; pos < Count(); ++pos) {
        int i = order_[pos];
        int w = std::max(0, items_[i].width);
        if (i == index)
            return RECT{x, 0, x + w, c.bottom};
        x += w;
    }
    return RECT{0, 0, 0, 0};
}

// Outside the client area the answer is -1 with direction flags, which can combine at a corner.
// Inside it, -1 comes with HHT_NOWHERE, as in the space past the last item.
int Header::HitTest(POINT p, UINT* flags) const {
    RECT c;
    GetClientRect(hwnd_, &c);
    UINT f = 0;
    if (p.y < 0)
        f |= HHT_ABOVE;
    if (p.y >= c.bottom)
        f |= HHT_BELOW;
    if (p.x < 0)
        f |= HHT_TOLEFT;
    if (p.x >= c.right)
        f |= HHT_TORIGHT;
    int hit = -1;
    if (!f) {
        // Dividers win over items; a later item's divider wins when zero-width ones pile up.
        for (int pos = Count() - 1; pos >= 0 && hit < 0; --pos) {
            RECT r = ItemRect(order_[pos]);
            if (std::abs(p.x - r.right) <= kGrip) {
                hit = order_[pos];
                f = HHT_ONDIVIDER;
            }
        }
        for (int i = 0; i < Count() && hit < 0; ++i) {
            RECT r = ItemRect(i);
            if (PtInRect(&r, p)) {
                hit = i;
                f = HHT_ONHEADER;
            }
        }
        if (hit < 0)
            f = HHT_NOWHERE;
    }
    if (flags)
        *flags = f;
    return hit;
}

// Returns the parent's answer, which callers asking for permission treat as a refusal when
// nonzero. Without a parent the answer is 0, so the change goes ahead.
LRESULT Header::NotifyItem(UINT code, int index, HDITEMA* item, int button) {
    NMHEADERA nm{};
    nm.iItem = index;
    nm.iButton = button;
    nm.pitem = item;
    return NotifyParent(hwnd_, code, &nm.hdr);
}

// Writes just the fields named in the caller's mask. The item must be an element of items_ itself,
// as HDI_ORDER finds its index by pointer arithmetic.
void Header::Fill(const HeaderItem& it, HDITEMA* out) const {
    if (out->mask & HDI_WIDTH)
        out->cxy = it.width;
    if (out->mask & HDI_TEXT)
        CopyOut(it.text, out->pszText, out->cchTextMax);
    if (out->mask & HDI_FORMAT)
        out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM)
        out->lParam = it.lParam;
    if (out->mask & HDI_BITMAP)
        out->hbm = it.bitmap;
    if (out->mask & HDI_IMAGE)
        out->iImage = it.image;
    if (out->mask & HDI_ORDER) {
        auto at = std::find(order_.begin(), order_.end(), &it - items_.data());
        out->iOrder = static_cast<int>(at - order_.begin());
    }
}

// Leaves HDI_ORDER to the callers, because the order lives in order_ and not in the item. Null
// text or the callback marker becomes an empty string.
void Header::Apply(HeaderItem& it, const HDITEMA* in) {
    if (in->mask & HDI_WIDTH)
        it.width = in->cxy;
    if (in->mask & HDI_TEXT)
        it.text = Str(in->pszText);
    if (in->mask & HDI_FORMAT)
        it.fmt = in->fmt;
    if (in->mask & HDI_LPARAM)
        it.lParam = in->lParam;
    if (in->mask & HDI_BITMAP)
        it.bitmap = in->hbm;
    if (in->mask & HDI_IMAGE)
        it.image = in->iImage;
}

void Header::Paint(HDC dc) {
    RECT c;
    GetClientRect(hwnd_, &c);
    int right = 0;
    for (int pos = 0; pos < Count(); ++pos) {
        int i = order_[pos];
        RECT r = ItemRect(i);
        right = r.right;
        if (Width(r) <= 0)
            continue;
        bool down = i == pressed_ && pressedInside_;
        RECT face = r;
        // BF_ADJUST shrinks face to the inside of the edge, so the image and text placed from it
        // stay clear of the border.
        DrawEdge(dc, &face, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST);
        const HeaderItem& it = items_[i];
        RECT t{face.left + 4 + (down ? 1 : 0), face.top + (down ? 1 : 0), face.right - 4,
               face.bottom};
        if ((it.fmt & HDF_IMAGE) && images_ && it.image >= 0) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(images_, &cx, &cy);
            ImageList_Draw(images_, it.image, dc, t.left, t.top + (Height(t) - cy) / 2,
                           ILD_TRANSPARENT);
            t.left += cx + 3;
        }
        UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                : DT_LEFT;
        DrawLabel(dc, font_, it.text, t,
                  align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                  GetSysColor(COLOR_BTNTEXT));
    }
    if (right < c.right) {
        RECT rest{right, 0, c.right, c.bottom};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
    }
}

LRESULT Header::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case HDM_GETITEMCOUNT: return Count();
    case HDM_INSERTITEMA: {
        auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in)
            return -1;
        int index = std::clamp(static_cast<int>(wParam), 0, Count());
        HeaderItem it;
        Apply(it, in);
        items_.insert(items_.begin() + index, it);
        // Indices at or after the new one move up before it enters order_: with order 1, 0, 2 and
        // an insert at 1, the list becomes 2, 0, 3 and then receives the 1.
        for (int& o : order_)
            if (o >= index)
                ++o;
        // Count() already includes the new item while order_ is still one shorter, so the highest
        // position allowed here is the end of order_.
        int pos = (in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, Count() - 1) : index;
        order_.insert(order_.begin() + std::min(pos, static_cast<int>(order_.size())), index);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return index;
    }
    case HDM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count())
            return FALSE;
        items_.erase(items_.begin() + i);
        // The entry must be found by its old number, before the renumbering below. Order 2, 0, 1
        // without item 0 becomes 1, 0.
        order_.erase(std::find(order_.begin(), order_.end(), i));
        for (int& o : order_)
            if (o > i)
                --o;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMA: {
        auto* out = reinterpret_cast<HDITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!out || i < 0 || i >= Count())
            return FALSE;
        Fill(items_[i], out);
        return TRUE;
    }
    case HDM_SETITEMA: {
        auto* in = reinterpret_cast<HDITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!in || i < 0 || i >= Count())
            return FALSE;
        // The parent is asked before anything changes. It gets the caller's own structure, so
        // edits it makes there are what Apply stores.
        if (NotifyItem(HDN_ITEMCHANGINGA, i, in))
            return FALSE;
        Apply(items_[i], in);
        if (in->mask & HDI_ORDER) {
            // Taken out first, so that iOrder means the position in the finished order: moving
            // item 0 of 0, 1, 2 to position 2 gives 1, 2, 0.
            order_.erase(std::find(order_.begin(), order_.end(), i));
            order_.insert(order_.begin() + std::clamp(in->iOrder, 0, Count() - 1), i);
        }
        NotifyItem(HDN_ITEMCHANGEDA, i, in);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case HDM_LAYOUT: {
        auto* l = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!l || !l->prc || !l->pwpos)
            return FALSE;
        // The header does not move itself; it answers its place and lowers the rectangle's top by
        // this height, leaving the rest to the caller. A 13-pixel line gives 19, and a hidden
        // header takes nothing.
        int h = (Style() & HDS_HIDDEN) ? 0 : LineHeight(font_) + kPad;
        l->pwpos->hwnd = hwnd_;
        l->pwpos->hwndInsertAfter = nullptr;
        l->pwpos->x = l->prc->left;
        l->pwpos->y = l->prc->top;
        l->pwpos->cx = l->prc->right - l->prc->left;
        l->pwpos->cy = h;
        l->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
        l->prc->top += h;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* h = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!h)
            return -1;
        h->iItem = HitTest(h->pt, &h->flags);
        return h->iItem;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        int i = static_cast<int>(wParam);
        if (!r || i < 0 || i >= Count())
            return FALSE;
        *r = ItemRect(i);
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = images_;
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(images_);
    case HDM_ORDERTOINDEX: {
        int pos = static_cast<int>(wParam);
        return pos >= 0 && pos < Count() ? order_[pos] : pos;
    }
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        if (!out || static_cast<int>(wParam) < Count())
            return FALSE;
        std::copy(order_.begin(), order_.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || static_cast<int>(wParam) != Count())
            return FALSE;
        // Sorting a copy and comparing it with 0, 1, 2 and so on rejects duplicates and indices
        // out of range, such as 0, 2, 2, before order_ is replaced.
        std::vector<int> check(in, in + Count());
        std::vector<int> sorted = check;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < Count(); ++i)
            if (sorted[i] != i)
                return FALSE;
        order_ = check;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case HDM_SETHOTDIVIDER: return -1;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        UINT flags = 0;
        HitTest(p, &flags);
        if (flags & HHT_ONDIVIDER) {
            SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return DefControlProc(hwnd_, msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        int i = HitTest(p, &flags);
        if (i < 0)
            return 0;
        if (flags & HHT_ONDIVIDER) {
            if (NotifyItem(HDN_BEGINTRACKA, i))
                return 0;
            tracking_ = i;
            trackOffset_ = p.x - ItemRect(i).right;
        } else if (Style() & HDS_BUTTONS) {
            pressed_ = i;
            pressedInside_ = true;
            InvalidateRect(hwnd_, nullptr, TRUE);
        } else {
            return 0;
        }
        // Capture keeps the moves and the release coming when the mouse leaves the header.
        SetCapture(hwnd_);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        int i = HitTest(p, &flags);
        if (i >= 0 && (flags & HHT_ONDIVIDER))
            NotifyItem(HDN_DIVIDERDBLCLICKA, i);
        else if (i >= 0)
            NotifyItem(HDN_ITEMDBLCLICKA, i);
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (tracking_ >= 0) {
            RECT r = ItemRect(tracking_);
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            // The width runs from the item's left edge to the cursor less the grab offset: an item
            // starting at 50, taken 2 pixels right of its edge and dragged to x = 132, becomes 80
            // wide.
            it.cxy = std::max(0, static_cast<int>(p.x - trackOffset_ - r.left));
            // An unchanged width sends nothing. Both notifications pass the same structure, so the
            // parent can refuse the width or alter the value stored next.
            if (it.cxy != items_[tracking_].width && !NotifyItem(HDN_TRACKA, tracking_, &it) &&
                !NotifyItem(HDN_ITEMCHANGINGA, tracking_, &it)) {
                items_[tracking_].width = it.cxy;
                NotifyItem(HDN_ITEMCHANGEDA, tracking_, &it);
                InvalidateRect(hwnd_, nullptr, TRUE);
            }
        } else if (pressed_ >= 0) {
            RECT r = ItemRect(pressed_);
            bool in = PtInRect(&r, p) != 0;
            if (in != pressedInside_) {
                pressedInside_ = in;
                InvalidateRect(hwnd_, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd_)
            return 0;
        if (tracking_ >= 0) {
            int i = tracking_;
            // Cleared before the parent is told, so that the WM_CAPTURECHANGED caused by
            // ReleaseCapture below finds no drag to end and HDN_ENDTRACK goes out once.
            tracking_ = -1;
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            it.cxy = items_[i].width;
            NotifyItem(HDN_ENDTRACKA, i, &it);
        } else if (pressed_ >= 0) {
            int i = pressed_;
            bool in = pressedInside_;
            pressed_ = -1;
            pressedInside_ = false;
            InvalidateRect(hwnd_, nullptr, TRUE);
            // A click needs the release inside the pressed item; a lost capture just lets the
            // button up.
            if (in && msg == WM_LBUTTONUP)
                NotifyItem(HDN_ITEMCLICKA, i);
        }
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd_)
            ReleaseCapture();
        return 0;
    }
    case WM_ERASEBKGND: EraseClient(hwnd_, reinterpret_cast<HDC>(wParam), COLOR_BTNFACE); return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<Header, &Header::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc
