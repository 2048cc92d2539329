// The status bar: a strip of parts along the bottom of its parent, each with a text (tabs split
// it into left, centred and right pieces), an icon or an owner-drawn face, and the size grip.
//
// Layout, in client coordinates of the bar: the bar is max(minimum height, line height + 2) + 6
// pixels high; every part spans from y = 2 to the bottom; part i starts 2 pixels after the right
// edge of part i-1 (part 0 at x = 0) and ends at its right edge, where -1 (or an edge past the
// bar) means the right end, less the grip when the bar has one.
#include "Common.h"

namespace plat::cc {
namespace {

// Strip left free above the parts. BarHeight counts it twice, PartRect starts each part below it,
// and SB_GETBORDERS reports it to callers.
constexpr int kVertBorder = 2;
// Gap between the right edge of one part and the left edge of the next, also reported by
// SB_GETBORDERS.
constexpr int kSpacing = 2;

// The defaults describe a plain, bordered, empty part that reaches the right end, so a new bar
// with one such part fills its whole strip.
struct Part {
    // Kept exactly as the caller gave it, since PartRect does the limiting at layout time.
    // SB_GETPARTS can therefore return -1, and a part set too wide grows back when the bar does.
    int right = -1;
    std::string text;
    UINT type = 0;  // SBT_ flags
    LPARAM data = 0;  // owner-drawn parts
    HICON icon = nullptr;
    std::string tip;
};

// One status text in a part's rectangle: the border, then the left, centred and right pieces.
void DrawPart(HDC dc, RECT r, const std::string& text, UINT type, HFONT font, HICON icon) {
    // DrawEdge runs without BF_ADJUST, so it leaves r alone and the inset below steps past the
    // border. The inset also applies with SBT_NOBORDERS, which keeps the text in the same place
    // with or without a border.
    if (!(type & SBT_NOBORDERS))
        DrawEdge(dc, &r, (type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
    r.left += 2;
    // The icon is a square no taller than the part's inside: with 14 pixels of height and a 16
    // pixel small icon it is drawn at 14, and the text area then starts 16 pixels further right.
    if (icon) {
        int s = std::min(Height(r), GetSystemMetrics(SM_CXSMICON));
        DrawIconEx(dc, r.left, r.top + (Height(r) - s) / 2, icon, s, s, 0, nullptr, DI_NORMAL);
        r.left += s + 2;
    }
    std::string pieces[3];
    int n = 0;
    // Only the first two tabs split the text. "a\tb\tc\td" gives "a", "b" and "c\td", and with
    // SBT_NOTABPARSING the whole text stays in the left piece.
    for (char c : text) {
        if (c == '\t' && n < 2 && !(type & SBT_NOTABPARSING)) {
            ++n;
            continue;
        }
        pieces[n] += c;
    }
    const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    COLORREF color = GetSysColor(COLOR_BTNTEXT);
    // The three pieces share one rectangle and differ only in alignment, so no width is reserved
    // for any of them.
    for (int i = 0; i < 3; ++i)
        DrawLabel(dc, font, pieces[i], r,
                  align[i] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, color);
}

// One instance serves one window, and messages reach it through Handle. Setters change parts_ or
// simplePart_ and invalidate; the erase message then lays down the background and Paint draws the
// parts over it, asking PartRect for the geometry afresh. parts_ is never empty: the constructor
// makes one part and SB_SETPARTS refuses fewer, which the WM_SETTEXT and WM_GETTEXT cases rely on
// when they use parts_[0].
class StatusBar {
public:
    StatusBar(HWND hwnd, const CREATESTRUCTA* cs) : hwnd_(hwnd) {
        parts_.resize(1);
        // lpszName may hold a resource ordinal instead of a pointer; such a value must not be read
        // as a string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            parts_[0].text = cs->lpszName;
    }
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    // With a 13 pixel line and no minimum set this is max(0, 15) + 6 = 21.
    int BarHeight() const {
        return std::max(minHeight_, LineHeight(font_) + 2) + 2 * kVertBorder + 2;
    }
    int GripSize() const;
    RECT PartRect(int i) const;
    // SB_SIMPLEID names the simple part in both modes, and in simple mode index 0 does too. Other
    // indices still reach the ordinary parts, so these can be updated while hidden. An index out
    // of range gives null, which callers have to test.
    Part* PartAt(int index) {
        if (index == SB_SIMPLEID)
            return &simplePart_;
        if (simple_ && index == 0)
            return &simplePart_;
        return index >= 0 && index < static_cast<int>(parts_.size()) ? &parts_[index] : nullptr;
    }
    void Reposition();
    void Paint(HDC dc);
    void PaintOne(HDC dc, const Part& p, RECT r, int index);

    HWND hwnd_;
    std::vector<Part> parts_;
    // Held apart from parts_, so switching simple mode on and off loses neither set of texts.
    Part simplePart_;
    bool simple_ = false;
    int minHeight_ = 0;
    HFONT font_ = nullptr;
    COLORREF bk_ = CLR_DEFAULT;
    // True while Reposition is inside SetWindowPos, so that the WM_SIZE this causes does not start
    // another round.
    bool repositioning_ = false;
};

// Zero means no grip: the style is missing or the top-level window is maximised. PartRect, Paint
// and the hit test all ask here, so the reserved space, the picture and the sizing corner agree.
int StatusBar::GripSize() const {
    if (!(Style() & SBARS_SIZEGRIP))
        return 0;
    HWND top = GetAncestor(hwnd_, GA_ROOT);
    if (top && IsZoomed(top))
        return 0;
    return GetSystemMetrics(SM_CXVSCROLL);
}

// Walks the edges from part 0, because a part's left side depends on the edge before it. In a 300
// pixel bar without a grip, edges 100, 200 and -1 give 0 to 100, 102 to 200 and 202 to 300.
// Outside simple mode i must be below parts_.size(); in simple mode it is ignored.
RECT StatusBar::PartRect(int i) const {
    RECT c;
    GetClientRect(hwnd_, &c);
    int end = c.right - GripSize();
    if (simple_)
        return RECT{0, kVertBorder, end, c.bottom};
    int left = 0;
    for (int k = 0; k <= i; ++k) {
        int right = parts_[k].right;
        if (right < 0 || right > end)
            right = end;
        // An edge left of the part's own start gives an empty rectangle, not a reversed one: edges
        // 100 and 50 put part 1 at 50 to 50, which Paint skips.
        if (k == i)
            return RECT{std::min(left, right), kVertBorder, right, c.bottom};
        left = right + kSpacing;
    }
    return RECT{0, 0, 0, 0};
}

// Computes size and place separately: CCS_NORESIZE keeps the present size and CCS_NOPARENTALIGN
// the present position. Without either, the bar takes the parent's client width and sits at its
// bottom or top.
void StatusBar::Reposition() {
    HWND parent = GetParent(hwnd_);
    if (!parent || repositioning_)
        return;
    DWORD style = Style();
    RECT pc;
    GetClientRect(parent, &pc);
    RECT mine;
    GetWindowRect(hwnd_, &mine);
    // GetWindowRect answers in screen coordinates, while SetWindowPos expects a child's position
    // in the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&mine), 2);
    int h = (style & CCS_NORESIZE) ? Height(mine) : BarHeight();
    int w = (style & CCS_NORESIZE) ? Width(mine) : Width(pc);
    int x = mine.left, y = mine.top;
    if (!(style & CCS_NOPARENTALIGN)) {
        x = 0;
        // CCS_BOTTOM includes the CCS_TOP bit, so it serves as the mask and the comparison finds
        // CCS_TOP alone. Other values go to the bottom: a 21 pixel bar in a 400 pixel client area
        // lands at y = 379.
        y = ((style & CCS_BOTTOM) == CCS_TOP) ? 0 : pc.bottom - h;
    }
    // SetWindowPos delivers WM_SIZE before it returns, so the flag has to be set around the call.
    repositioning_ = true;
    SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    repositioning_ = false;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void StatusBar::PaintOne(HDC dc, const Part& p, RECT r, int index) {
    if (p.type & SBT_OWNERDRAW) {
        // An owner-drawn part still gets its border from the bar; the parent receives the
        // rectangle one pixel inside it.
        if (!(p.type & SBT_NOBORDERS))
            DrawEdge(dc, &r, (p.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = 0;
        dis.CtlID = static_cast<UINT>(ControlId(hwnd_));
        // The simple part is reported as SB_SIMPLEID, which is how the parent tells it from part
        // 0.
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        dis.rcItem = inner;
        dis.itemData = static_cast<ULONG_PTR>(p.data);
        // The send returns after the parent has drawn, so the structure can live on the stack.
        SendMessageA(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    DrawPart(dc, r, p.text, p.type, font_, p.icon);
}

void StatusBar::Paint(HDC dc) {
    if (simple_) {
        PaintOne(dc, simplePart_, PartRect(0), SB_SIMPLEID);
    } else {
        for (size_t i = 0; i < parts_.size(); ++i) {
            RECT r = PartRect(static_cast<int>(i));
            // Parts squeezed to no width are skipped, so the parent gets no WM_DRAWITEM for them
            // either.
            if (r.right > r.left)
                PaintOne(dc, parts_[i], r, static_cast<int>(i));
        }
    }
    // The grip goes into the corner that PartRect left free at the right. Its side is a scroll
    // bar's width, cut at the top when the bar is lower than that.
    if (int g = GripSize()) {
        RECT c;
        GetClientRect(hwnd_, &c);
        RECT grip{c.right - g, std::max(c.top, c.bottom - g), c.right, c.bottom};
        DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

LRESULT StatusBar::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: Reposition(); return 0;
    case WM_SIZE:
        // The parent passes its own size messages on; the bar fits itself to the parent.
        if (!repositioning_)
            Reposition();
        return 0;
    case SB_SETTEXTA: {
        // The low byte of wParam is the part and the next byte its drawing type: 0x1002 means part
        // 2 with type 0x1000, SBT_OWNERDRAW.
        int index = LOBYTE(LOWORD(wParam));
        Part* p = PartAt(index);
        if (!p)
            return FALSE;
        p->type = static_cast<UINT>(wParam) & 0xFF00;
        // For an owner-drawn part lParam is the application's own value and not a string, so it is
        // stored as it is and handed back in WM_DRAWITEM.
        if (p->type & SBT_OWNERDRAW) {
            p->data = lParam;
            p->text.clear();
        } else {
            p->text = Str(reinterpret_cast<LPCSTR>(lParam));
        }
        // Erasing is requested because Paint does not fill the background; without it the old text
        // would remain under the new.
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        Part* p = PartAt(static_cast<int>(wParam));
        if (!p)
            return 0;
        if (p->type & SBT_OWNERDRAW)
            return p->data;
        if (msg == SB_GETTEXTA && lParam) {
            // The caller's buffer is taken to be large enough, as on the platform.
            auto* out = reinterpret_cast<LPSTR>(lParam);
            p->text.copy(out, p->text.size());
            out[p->text.size()] = '\0';
        }
        // Low word the length, high word the type bits that SB_SETTEXTA stored.
        return MAKELONG(p->text.size(), p->type);
    }
    case SB_SETPARTS: {
        int n = static_cast<int>(wParam);
        auto* rights = reinterpret_cast<const int*>(lParam);
        if (n < 1 || n > 256 || !rights)
            return FALSE;
        // Resizing keeps the text, icon and type of the parts that remain; added parts start from
        // the defaults.
        parts_.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            parts_[i].right = rights[i];
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        auto* out = reinterpret_cast<int*>(lParam);
        int n = static_cast<int>(parts_.size());
        // Writes no more than wParam entries, and none for a null pointer, so a caller can ask for
        // the count first.
        for (int i = 0; out && i < n && i < static_cast<int>(wParam); ++i)
            out[i] = parts_[i].right;
        return simple_ ? 1 : n;
    }
    case SB_GETBORDERS: {
        if (auto* b = reinterpret_cast<int*>(lParam)) {
            b[0] = 0;
            b[1] = kVertBorder;
            b[2] = kSpacing;
        }
        return TRUE;
    }
    // Only stores the value. The bar takes the new height at its next Reposition, for instance
    // when the parent passes on WM_SIZE.
    case SB_SETMINHEIGHT: minHeight_ = std::max(0, static_cast<int>(wParam)); return 0;
    case SB_SIMPLE: {
        bool on = wParam != 0;
        if (on != simple_) {
            // The mode changes before the notification, so a parent that asks SB_ISSIMPLE in its
            // handler sees the new one.
            simple_ = on;
            NotifySimple(hwnd_, SBN_SIMPLEMODECHANGE);
            InvalidateRect(hwnd_, nullptr, TRUE);
        }
        return 0;
    }
    case SB_ISSIMPLE: return simple_;
    case SB_GETRECT: {
        int i = static_cast<int>(wParam);
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || (!simple_ && (i < 0 || i >= static_cast<int>(parts_.size()))))
            return FALSE;
        *r = PartRect(simple_ ? 0 : i);
        return TRUE;
    }
    case SB_SETICON: {
        Part* p = PartAt(static_cast<int>(wParam));
        if (!p)
            return FALSE;
        p->icon = reinterpret_cast<HICON>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETICON: {
        Part* p = PartAt(static_cast<int>(wParam));
        return p ? reinterpret_cast<LRESULT>(p->icon) : 0;
    }
    case SB_SETTIPTEXTA:
        if (Part* p = PartAt(static_cast<int>(wParam)))
            p->tip = Str(reinterpret_cast<LPCSTR>(lParam));
        return 0;
    case SB_GETTIPTEXTA: {
        // Here wParam carries two values: the part in the low word and the size of the caller's
        // buffer in the high word.
        Part* p = PartAt(LOWORD(wParam));
        if (p)
            CopyOut(p->tip, reinterpret_cast<LPSTR>(lParam), HIWORD(wParam));
        return 0;
    }
    case SB_SETBKCOLOR: {
        COLORREF old = bk_;
        bk_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return old;
    }
    case WM_SETTEXT:
        parts_[0].text = Str(reinterpret_cast<LPCSTR>(lParam));
        // Without this a formerly owner-drawn part 0 would go on sending WM_DRAWITEM and not show
        // the text.
        parts_[0].type &= ~SBT_OWNERDRAW;
        InvalidateRect(hwnd_, nullptr, TRUE);
        DefWindowProcA(hwnd_, msg, wParam, lParam);
        return TRUE;
    case WM_GETTEXT:
        return CopyOut(parts_[0].text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(parts_[0].text.size());
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_NCHITTEST: {
        if (int g = GripSize()) {
            // Hit-test coordinates are relative to the screen, the grip corner to the client area.
            // Answering HTBOTTOMRIGHT makes the press arrive as WM_NCLBUTTONDOWN below.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd_, &p);
            RECT c;
            GetClientRect(hwnd_, &c);
            if (p.x >= c.right - g && p.y >= c.bottom - g)
                return HTBOTTOMRIGHT;
        }
        return DefControlProc(hwnd_, msg, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
        // The grip sizes the window the bar belongs to, not the bar.
        if (wParam == HTBOTTOMRIGHT) {
            if (HWND top = GetAncestor(hwnd_, GA_ROOT))
                SendMessageA(top, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lParam);
            return 0;
        }
        break;
    case WM_LBUTTONUP: NotifySimple(hwnd_, NM_CLICK); return 0;
    case WM_LBUTTONDBLCLK: NotifySimple(hwnd_, NM_DBLCLK); return 0;
    case WM_RBUTTONUP: NotifySimple(hwnd_, NM_RCLICK); return 0;
    case WM_RBUTTONDBLCLK: NotifySimple(hwnd_, NM_RDBLCLK); return 0;
    case WM_ERASEBKGND: {
        RECT c;
        GetClientRect(hwnd_, &c);
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (bk_ == CLR_DEFAULT)
            FillSys(dc, c, COLOR_BTNFACE);
        else
            FillColor(dc, c, bk_);
        return 1;
    }
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<StatusBar, &StatusBar::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc

using namespace plat::cc;

// The position and size are placeholders: WM_CREATE runs Reposition, which replaces them unless
// the CCS_ styles say to keep them. For a child window the menu argument carries the control's id.
HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID) {
    return CreateWindowExA(0, STATUSCLASSNAMEA, lpszText, static_cast<DWORD>(style), -100, -100, 10,
                           10, hwndParent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(wID)),
                           nullptr, nullptr);
}

void WINAPI DrawStatusTextA(HDC hDC, LPCRECT lprc, LPCSTR pszText, UINT uFlags) {
    if (!hDC || !lprc)
        return;
    // There is no control here to supply a font, so the one selected into the caller's device
    // context is used.
    HFONT font = static_cast<HFONT>(GetCurrentObject(hDC, OBJ_FONT));
    DrawPart(hDC, *lprc, Str(pszText), uFlags, font, nullptr);
}
