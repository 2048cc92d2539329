// The non-client area: frame geometry, its painting (frame, caption with icon, text and buttons,
// menu bar, client edge, scroll bars), hit testing, the caption buttons, and moving and sizing by
// mouse drags in a modal loop.
#include <cstdlib>

#include "UserInternal.h"

namespace plat::user {
namespace {

// The caption button being pressed, drawn pushed while the mouse holds it.
HWND g_pressedWnd = nullptr;
int g_pressedHit = 0;

// All rectangles are relative to the window's top left corner, not to the screen or the client
// area. An empty rectangle means the window lacks that part, and painting and hit testing rely on
// this rather than on separate flags.
struct NcLayout {
    int width = 0, height = 0;
    DWORD style = 0, exStyle = 0;
    FrameMetrics f;
    RECT inner{};    // inside the frame
    RECT caption{};  // the caption bar with its line below (f.caption high)
    RECT menu{};
    RECT edge{};     // the client edge's outer rectangle
    RECT content{};  // inside the client edge: scroll bars and client
    RECT vscroll{}, hscroll{}, sizebox{};
    RECT close{}, maximize{}, minimize{}, help{}, icon{};
    bool hasMenu = false;
    HMENU menuHandle = nullptr;
};

// Cuts the window from the outside in: frame, caption, menu, client edge, then scroll bars. Each
// band starts where the previous one ends, so a part of height zero simply vanishes. The callers
// hold Lock() while w is in use.
NcLayout MakeLayout(Wnd* w) {
    NcLayout l;
    l.width = Width(w->window);
    l.height = Height(w->window);
    l.style = w->style;
    l.exStyle = w->exStyle;
    // The id field holds the menu handle for a top-level window but the control id for a child, so
    // it must not be read as a menu on a child.
    l.menuHandle = w->IsChild() ? nullptr : reinterpret_cast<HMENU>(w->id);
    l.hasMenu = l.menuHandle != nullptr;
    l.f = FrameOf(w->style, w->exStyle, l.hasMenu, w->handle, l.width);
    const FrameMetrics& f = l.f;
    l.inner = RECT{f.left, f.top, l.width - f.right, l.height - f.bottom};
    l.caption = RECT{l.inner.left, l.inner.top, l.inner.right, l.inner.top + f.caption};
    l.menu = RECT{l.inner.left, l.caption.bottom, l.inner.right, l.caption.bottom + f.menu};
    l.edge = RECT{l.inner.left, l.menu.bottom, l.inner.right, l.inner.bottom};
    l.content = RECT{l.edge.left + f.clientEdge, l.edge.top + f.clientEdge,
                     l.edge.right - f.clientEdge, l.edge.bottom - f.clientEdge};
    int sv = Metric(SM_CXVSCROLL), sh = Metric(SM_CYHSCROLL);
    // When both bars are present each gives up the corner to the size box. With a content area of
    // 200 by 100 and bars 16 thick, the vertical bar covers x 184 to 200 and y 0 to 84, the
    // horizontal one x 0 to 184 and y 84 to 100.
    if (f.vscroll)
        l.vscroll = RECT{l.content.right - sv, l.content.top, l.content.right,
                         l.content.bottom - (f.hscroll ? sh : 0)};
    if (f.hscroll)
        l.hscroll = RECT{l.content.left, l.content.bottom - sh,
                         l.content.right - (f.vscroll ? sv : 0), l.content.bottom};
    if (f.vscroll && f.hscroll)
        l.sizebox =
            RECT{l.content.right - sv, l.content.bottom - sh, l.content.right, l.content.bottom};
    if (f.caption && (w->style & WS_SYSMENU)) {
        bool tool = f.toolWindow;
        // Buttons are a little smaller than their metrics and centred in the bar without its
        // bottom line. A caption of 19 with both metrics at 18 gives a 16 by 14 button, 2 below
        // the caption's top.
        int bw = Metric(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
        int bh = Metric(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
        int barH = f.caption - 1;
        int top = l.caption.top + std::max(0, (barH - bh) / 2);
        l.close = RECT{l.caption.right - 2 - bw, top, l.caption.right - 2, top + bh};
        int right = l.close.left - 2;
        // Either box style reserves room for both buttons; DrawCaptionButtons shows the one
        // without its style as inactive. The help button takes the same place as maximize, so it
        // appears only when neither box style is set.
        if (!tool && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
            l.maximize = RECT{right - bw, top, right, top + bh};
            l.minimize = RECT{l.maximize.left - bw, top, l.maximize.left, top + bh};
        } else if (!tool && (w->exStyle & WS_EX_CONTEXTHELP)) {
            l.help = RECT{right - bw, top, right, top + bh};
        }
        if (!tool) {
            int is = Metric(SM_CXSMICON);
            l.icon =
                RECT{l.caption.left + 1, l.caption.top + std::max(0, (barH - is) / 2),
                     l.caption.left + 1 + is, l.caption.top + std::max(0, (barH - is) / 2) + is};
        }
    }
    return l;
}

// Right and bottom are exclusive, so two rectangles that share an edge never both claim a point,
// and an empty rectangle contains none.
bool In(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Icons set on the window come before those of its class within each size, and small ones before
// big ones. The result is null when none of the four is set.
HICON WindowIcon(Wnd* w) {
    if (w->smallIcon)
        return w->smallIcon;
    if (w->cls->iconSmall)
        return w->cls->iconSmall;
    if (w->bigIcon)
        return w->bigIcon;
    return w->cls->icon;
}

void NcFill(HDC dc, const RECT& r, int color) {
    // FillRect accepts a system color index plus one in place of a brush; the one keeps color
    // index 0 from becoming a null handle.
    if (!EmptyRect(r))
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(color + 1)));
}

void FrameRing(HDC dc, const RECT& outer, int thickness, int color) {
    if (thickness <= 0)
        return;
    // The top and bottom strips span the full width and the side strips fit between them, so the
    // corners are filled once.
    NcFill(dc, RECT{outer.left, outer.top, outer.right, outer.top + thickness}, color);
    NcFill(dc, RECT{outer.left, outer.bottom - thickness, outer.right, outer.bottom}, color);
    NcFill(dc,
         RECT{outer.left, outer.top + thickness, outer.left + thickness, outer.bottom - thickness},
         color);
    NcFill(
        dc,
        RECT{outer.right - thickness, outer.top + thickness, outer.right, outer.bottom - thickness},
        color);
}

// Both the window and the hit code must match, so clearing g_pressedWnd alone is enough to draw
// every button up again.
UINT ButtonState(HWND hwnd, int hit) {
    return g_pressedWnd == hwnd && g_pressedHit == hit ? DFCS_PUSHED : 0;
}

void DrawCaptionButtons(HWND hwnd, HDC dc, const NcLayout& l, bool noClose) {
    if (!EmptyRect(l.close)) {
        // The layout is const while DrawFrameControl takes a writable rectangle, hence the copy
        // here and for the other buttons.
        RECT r = l.close;
        DrawFrameControl(
            dc, &r, DFC_CAPTION,
            DFCS_CAPTIONCLOSE | (noClose ? DFCS_INACTIVE : 0) | ButtonState(hwnd, HTCLOSE));
    }
    if (!EmptyRect(l.maximize)) {
        RECT r = l.maximize;
        // A maximized window shows the restore picture here, matching the SC_RESTORE that
        // NonClientButtonDown sends for it. The minimize button does the same for a minimized
        // window.
        UINT kind = (l.style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
        DrawFrameControl(dc, &r, DFC_CAPTION,
                         kind | ((l.style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE) |
                             ButtonState(hwnd, HTMAXBUTTON));
    }
    if (!EmptyRect(l.minimize)) {
        RECT r = l.minimize;
        UINT kind = (l.style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN;
        DrawFrameControl(dc, &r, DFC_CAPTION,
                         kind | ((l.style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE) |
                             ButtonState(hwnd, HTMINBUTTON));
    }
    if (!EmptyRect(l.help)) {
        RECT r = l.help;
        DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONHELP | ButtonState(hwnd, HTHELP));
    }
}

}  // namespace

// Computes thicknesses only, from styles, so it also works without a window. The tests run from
// the widest claim down: WS_CAPTION contains both the WS_DLGFRAME and WS_BORDER bits, so a
// captioned window gets the dialog frame unless WS_THICKFRAME is also set.
FrameMetrics FrameOf(DWORD style, DWORD exStyle, bool hasMenu, HWND hwnd, int width) {
    FrameMetrics f;
    int b = 0;
    if (style & WS_THICKFRAME)
        b = Metric(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        b = Metric(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = Metric(SM_CXBORDER);
    f.left = f.right = f.top = f.bottom = b;
    f.toolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0;
    // WS_CAPTION is two bits, so the whole mask is compared; a plain test for nonzero would give a
    // caption to a window that has only WS_BORDER.
    if ((style & WS_CAPTION) == WS_CAPTION)
        f.caption = Metric(f.toolWindow ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (hasMenu && !(style & WS_CHILD)) {
        const MenuBarHooks& hooks = GetMenuBarHooks();
        f.menu = Metric(SM_CYMENU);
        // The hook gets the width inside the frame, since a narrower bar may need more height.
        // Without a hook or a window the plain menu metric stands. When reached through MakeLayout
        // or DefaultClientRect, the hook runs with Lock() held.
        if (hooks.barHeight && hwnd)
            f.menu = hooks.barHeight(hwnd, GetMenu(hwnd), width - 2 * b);
    }
    if (exStyle & WS_EX_CLIENTEDGE)
        f.clientEdge = Metric(SM_CXEDGE);
    else if (exStyle & WS_EX_STATICEDGE)
        f.clientEdge = 1;
    f.vscroll = (style & WS_VSCROLL) != 0;
    f.hscroll = (style & WS_HSCROLL) != 0;
    return f;
}

// Answers in the coordinates of windowRect, and measures that rectangle rather than the window's
// present one, so it can be asked about a size the window does not have yet. An unknown window
// gets the rectangle back unchanged.
RECT DefaultClientRect(HWND hwnd, const RECT& windowRect) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return windowRect;
    // A minimized window has an empty client area at its top left corner.
    if (w->style & WS_MINIMIZE)
        return RECT{windowRect.left, windowRect.top, windowRect.left, windowRect.top};
    bool hasMenu = !w->IsChild() && w->id != 0;
    FrameMetrics f = FrameOf(w->style, w->exStyle, hasMenu, hwnd, Width(windowRect));
    RECT c = windowRect;
    // With a frame of 4, a caption of 19, no menu and a client edge of 2, a window rectangle of 0,
    // 0, 200, 150 gives the client 6, 25, 194, 144. These sums must agree with the bands in
    // MakeLayout, or painting and hit testing would part from the real client area.
    c.left += f.left + f.clientEdge;
    c.right -= f.right + f.clientEdge;
    c.top += f.top + f.caption + f.menu + f.clientEdge;
    c.bottom -= f.bottom + f.clientEdge;
    if (f.vscroll)
        c.right -= Metric(SM_CXVSCROLL);
    if (f.hscroll)
        c.bottom -= Metric(SM_CYHSCROLL);
    // A window smaller than its own frame would turn the rectangle inside out, so it is collapsed
    // to zero width or height instead.
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    return c;
}

// The result is relative to the window, so callers that compare it with the mouse must shift it to
// the screen. It is empty for an unknown window, an absent button or another hit code.
RECT CaptionButtonRect(HWND hwnd, int hit) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return RECT{};
    NcLayout l = MakeLayout(w);
    switch (hit) {
    case HTCLOSE: return l.close;
    case HTMAXBUTTON: return l.maximize;
    case HTMINBUTTON: return l.minimize;
    case HTHELP: return l.help;
    case HTSYSMENU: return l.icon;
    }
    return RECT{};
}

// Writes the screen rectangle only when it answers true. A bar value other than SB_VERT is taken
// as horizontal.
bool WindowScrollBarRect(HWND hwnd, int bar, RECT* screen) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return false;
    NcLayout l = MakeLayout(w);
    RECT r = bar == SB_VERT ? l.vscroll : l.hscroll;
    if (EmptyRect(r))
        return false;
    RECT wr = ScreenWindowRect(w);
    *screen = OffsetR(r, wr.left, wr.top);
    return true;
}

// Copies what it needs under the lock, then draws from the copies after releasing it, so the
// window may change meanwhile without disturbing this pass. A window that is hidden, or has a
// hidden ancestor, draws nothing.
void PaintNonClient(HWND hwnd, HRGN clipRgn) {
    NcLayout l;
    bool active;
    std::string text;
    HICON icon = nullptr;
    bool noClose = false, enabled = true;
    SCROLLINFO hsi{}, vsi{};
    UINT hdis = 0, vdis = 0;
    RECT client;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || !IsVisibleChain(w))
            return;
        l = MakeLayout(w);
        active = w->ncActive;
        text = w->text;
        icon = WindowIcon(w);
        noClose = (w->cls->style & CS_NOCLOSE) != 0;
        enabled = !(w->style & WS_DISABLED);
        hsi = w->hscroll.info;
        vsi = w->vscroll.info;
        hdis = w->hscroll.disabledArrows;
        vdis = w->vscroll.disabledArrows;
        client = OffsetR(w->client, -w->window.left, -w->window.top);
    }
    Region clip;
    // WM_NCPAINT uses the value 1 to mean the whole window, so it is not a real region handle and
    // must not be read as one; null is treated the same way.
    bool useClip = clipRgn && clipRgn != reinterpret_cast<HRGN>(1);
    if (useClip)
        clip = RegionFromHrgn(clipRgn);
    HDC dc = MakeWindowDC(hwnd, true, useClip ? &clip : nullptr, true, 0);
    if (!dc)
        return;
    // Keeps the frame drawing off the client area, whose content is not repainted here.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    RECT r{0, 0, l.width, l.height};
    const FrameMetrics& f = l.f;
    if (l.style & WS_THICKFRAME) {
        // BF_ADJUST shrinks r past the two pixel edge just drawn, so the ring fills what is left
        // of the frame: a thickness of 4 leaves 2, and one of 2 leaves nothing, which FrameRing
        // ignores.
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRing(dc, r, f.left - 2, active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    } else if ((l.style & WS_DLGFRAME) || (l.exStyle & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRing(dc, r, f.left - 2, COLOR_3DFACE);
    } else if (l.style & WS_BORDER) {
        FrameRing(dc, r, 1, COLOR_WINDOWFRAME);
    }
    if (f.caption) {
        // The last row of the caption band is kept out of the bar and drawn as a separating line
        // in the face color.
        RECT bar{l.caption.left, l.caption.top, l.caption.right, l.caption.bottom - 1};
        NcFill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        NcFill(dc, RECT{l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom},
             COLOR_3DFACE);
        int textLeft = bar.left + 2;
        // The icon's place is kept even when the window has no icon, so the text starts at the
        // same spot either way.
        if (!EmptyRect(l.icon)) {
            if (icon)
                DrawIconEx(dc, l.icon.left, l.icon.top, icon, Width(l.icon), Height(l.icon), 0,
                           nullptr, DI_NORMAL);
            textLeft = l.icon.right + 2;
        }
        DrawCaptionButtons(hwnd, dc, l, noClose);
        int textRight = bar.right - 2;
        // The text stops 2 pixels before the leftmost button present. Empty rectangles are
        // skipped, as their left of 0 would otherwise push the limit to the window's edge and hide
        // the text.
        for (const RECT* b : {&l.close, &l.maximize, &l.minimize, &l.help})
            if (!EmptyRect(*b))
                textRight = std::min<int>(textRight, b->left - 2);
        if (!text.empty() && textRight > textLeft) {
            HGDIOBJ oldFont = SelectObject(dc, CaptionFontHandle());
            SetTextColor(dc, SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            SetBkMode(dc, TRANSPARENT);
            RECT tr{textLeft, bar.top, textRight, bar.bottom};
            DrawTextA(dc, text.c_str(), -1, &tr,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
            SelectObject(dc, oldFont);
        }
    }
    if (f.menu) {
        const MenuBarHooks& hooks = GetMenuBarHooks();
        if (hooks.paintBar)
            hooks.paintBar(hwnd, dc, &l.menu, l.menuHandle);
        else
            NcFill(dc, l.menu, COLOR_MENU);
    }
    if (f.clientEdge == 2) {
        RECT e = l.edge;
        DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    } else if (f.clientEdge == 1) {
        RECT e = l.edge;
        DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
    }
    // A bar looks disabled when the window is disabled or when both of its arrows are; with a
    // single disabled arrow it is still drawn enabled.
    if (f.vscroll)
        DrawScrollBar(dc, l.vscroll, true, vsi, enabled && vdis != ESB_DISABLE_BOTH,
                      ScrollPart::None);
    if (f.hscroll)
        DrawScrollBar(dc, l.hscroll, false, hsi, enabled && hdis != ESB_DISABLE_BOTH,
                      ScrollPart::None);
    if (!EmptyRect(l.sizebox))
        NcFill(dc, l.sizebox, COLOR_3DFACE);
    ReleaseDC(hwnd, dc);
}

LRESULT NonClientHitTest(HWND hwnd, POINT screen) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return HTNOWHERE;
    RECT wr = ScreenWindowRect(w);
    if (!In(wr, screen))
        return HTNOWHERE;
    // A minimized window answers as caption all over, before any layout is made.
    if (w->style & WS_MINIMIZE)
        return HTCAPTION;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    NcLayout l = MakeLayout(w);
    // The client test uses the stored rectangle, which may differ from what the styles alone would
    // give, and it comes first so that the client wins any overlap.
    RECT client = OffsetR(w->client, -w->window.left, -w->window.top);
    if (In(client, p))
        return HTCLIENT;
    if (!In(l.inner, p)) {
        if ((l.style & WS_THICKFRAME) && !(l.style & WS_MAXIMIZE)) {
            // Corners reach along the frame well past its thickness, which makes them easier to
            // grab. With metrics of 18 and 4 the reach is 22, so a point on the top frame at x 10
            // answers HTTOPLEFT and one at x 30 answers HTTOP, given a wide enough window.
            int corner = Metric(SM_CXSIZE) + Metric(SM_CXFRAME);
            bool left = p.x < l.inner.left, right = p.x >= l.inner.right;
            bool top = p.y < l.inner.top, bottom = p.y >= l.inner.bottom;
            bool nearLeft = p.x < corner, nearRight = p.x >= l.width - corner;
            bool nearTop = p.y < corner, nearBottom = p.y >= l.height - corner;
            if (top)
                return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
            if (bottom)
                return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
            if (left)
                return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
            if (right)
                return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
        }
        // A frame that cannot be dragged, because it is not a sizing frame or the window is
        // maximized, answers as plain border.
        return HTBORDER;
    }
    if (In(l.caption, p)) {
        if (In(l.close, p))
            return HTCLOSE;
        if (In(l.maximize, p))
            return HTMAXBUTTON;
        if (In(l.minimize, p))
            return HTMINBUTTON;
        if (In(l.help, p))
            return HTHELP;
        // The test has no left or vertical limit beyond the caption itself, so the few pixels
        // around the icon also open the system menu. The buttons are tested before it.
        if (!EmptyRect(l.icon) && p.x < l.icon.right + 1)
            return HTSYSMENU;
        return HTCAPTION;
    }
    if (In(l.menu, p))
        return HTMENU;
    if (In(l.vscroll, p))
        return HTVSCROLL;
    if (In(l.hscroll, p))
        return HTHSCROLL;
    // The corner between the scroll bars sizes the window only if it has a sizing frame.
    if (In(l.sizebox, p))
        return (l.style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
    // What remains inside the frame, such as the client edge, is plain border.
    return HTBORDER;
}

namespace {

// Holds a caption button down until the mouse comes up; answers whether it came up on it.
bool TrackCaptionButton(HWND hwnd, int hit) {
    RECT br = CaptionButtonRect(hwnd, hit);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // Shifted to the screen once, since m.pt in the loop is in screen coordinates.
    br = OffsetR(br, wr.left, wr.top);
    // With the capture set, mouse moves and the release reach this thread's queue for hwnd even
    // when the pointer leaves the window.
    SetCapture(hwnd);
    g_pressedWnd = hwnd;
    g_pressedHit = hit;
    PaintNonClient(hwnd, nullptr);
    bool inside = true, released = false;
    while (!released) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            CallModalIdleHook(ModalKind::Tracking, hwnd);
            // With an empty queue and the button already up, the release message went elsewhere
            // and would never arrive, so the press is given up as a cancel rather than waited on
            // forever.
            if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) &&
                !(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_LBUTTON) & 0x8000)) {
                inside = false;
                break;
            }
            WaitMessage();
            continue;
        }
        if (CallMsgFilterA(&m, MSGF_MAX))
            continue;
        // Mouse moves and the release are consumed here and not dispatched, so the window
        // procedure does not see them. Repainting happens only when the pointer crosses the
        // button's edge.
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            bool now = In(br, m.pt);
            if (now != inside) {
                inside = now;
                g_pressedWnd = inside ? hwnd : nullptr;
                PaintNonClient(hwnd, nullptr);
            }
            if (m.message == WM_LBUTTONUP)
                released = true;
        } else if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            inside = false;
            break;
        } else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
            inside = false;
            break;
        } else {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // Dispatched messages can take the capture away or destroy the window; either one cancels
        // the press.
        if (GetCapture() != hwnd) {
            inside = false;
            break;
        }
    }
    // Cleared before the last repaint so that the button is drawn up, and whether or not the
    // window still exists.
    g_pressedWnd = nullptr;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (IsWindow(hwnd))
        PaintNonClient(hwnd, nullptr);
    return inside;
}

}  // namespace

// Turns a press into the matching WM_SYSCOMMAND. Caption buttons first run TrackCaptionButton and
// send the command only if the mouse came up on them; the other parts send it at once.
void NonClientButtonDown(HWND hwnd, int hit, POINT screen) {
    LPARAM lp = MAKELPARAM(screen.x, screen.y);
    switch (hit) {
    case HTCAPTION:
        if (!IsZoomed(hwnd))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
        break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // The HT and WMSZ edge codes run in the same order, so a fixed shift converts them:
        // HTBOTTOMRIGHT is 17, and 17 - 10 + 1 gives 8, which is WMSZ_BOTTOMRIGHT. MoveSizeLoop
        // reads this edge back from the low four bits.
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lp);
        break;
    case HTGROWBOX: SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lp); break;
    case HTCLOSE:
        if (TrackCaptionButton(hwnd, hit))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
        break;
    case HTMINBUTTON:
        if (TrackCaptionButton(hwnd, hit))
            SendMessageA(hwnd, WM_SYSCOMMAND, IsIconic(hwnd) ? SC_RESTORE : SC_MINIMIZE, lp);
        break;
    case HTMAXBUTTON:
        if (TrackCaptionButton(hwnd, hit))
            SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lp);
        break;
    case HTHELP:
        if (TrackCaptionButton(hwnd, hit))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, lp);
        break;
    case HTSYSMENU: SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lp); break;
    case HTMENU: SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lp); break;
    case HTVSCROLL: SendMessageA(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lp); break;
    case HTHSCROLL: SendMessageA(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lp); break;
    }
}

void NonClientDoubleClick(HWND hwnd, int hit, POINT screen) {
    LPARAM lp = MAKELPARAM(screen.x, screen.y);
    // Double clicks on parts not handled below do nothing. The caption restores a minimized window
    // first, and otherwise toggles maximize only if the window has that box.
    LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
    if (hit == HTCAPTION) {
        if (IsIconic(hwnd))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, lp);
        else if (style & WS_MAXIMIZEBOX)
            SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lp);
    } else if (hit == HTSYSMENU) {
        if ((style & WS_SYSMENU) && !(GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
    } else if (hit == HTVSCROLL || hit == HTHSCROLL) {
        // The second press of a quick pair on a scroll bar counts as an ordinary press, so fast
        // clicking does not lose every other click.
        NonClientButtonDown(hwnd, hit, screen);
    }
}

void MoveSizeLoop(HWND hwnd, UINT command, POINT start) {
    // The low four bits carry the edge and are masked off to find the command: 0xF008 splits into
    // SC_SIZE and edge 8, the bottom right corner.
    UINT kind = command & 0xFFF0;
    int edge = kind == SC_SIZE ? static_cast<int>(command & 0x0F) : 0;
    if (kind == SC_SIZE && (IsZoomed(hwnd) || IsIconic(hwnd)))
        return;
    if (kind == SC_MOVE && IsZoomed(hwnd))
        return;
    if (kind == SC_SIZE && edge == 0)
        return;  // sizing from the keyboard is not offered
    if (HasHooks(WH_CBT)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        // A nonzero answer from a CBT hook forbids the move or size, before the capture is taken
        // or the window is told anything.
        if (CallHooks(WH_CBT, HCBT_MOVESIZE, reinterpret_cast<WPARAM>(hwnd),
                      reinterpret_cast<LPARAM>(&r)))
            return;
    }
    RECT orig;  // screen coordinates
    GetWindowRect(hwnd, &orig);
    // The drag is worked out in screen coordinates, but SetWindowPos takes a child's position
    // relative to its parent's client area, so that origin is subtracted in apply. It stays zero
    // for top-level windows.
    POINT parentOrigin{0, 0};
    if (HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr)
        ClientToScreen(parent, &parentOrigin);
    MINMAXINFO mmi;
    GetMinMaxInfo(hwnd, &mmi);
    SetCapture(hwnd);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    RECT current = orig;
    auto apply = [&](RECT r) {
        // The handler of WM_SIZING or WM_MOVING may change the rectangle through the pointer, so
        // the comparison and the SetWindowPos below use what it left behind. An unchanged result
        // is dropped without touching the window.
        SendMessageA(hwnd, kind == SC_SIZE ? WM_SIZING : WM_MOVING, static_cast<WPARAM>(edge),
                     reinterpret_cast<LPARAM>(&r));
        if (r.left == current.left && r.top == current.top && r.right == current.right &&
            r.bottom == current.bottom)
            return;
        current = r;
        SetWindowPos(hwnd, nullptr, r.left - parentOrigin.x, r.top - parentOrigin.y, Width(r),
                     Height(r), SWP_NOZORDER | SWP_NOACTIVATE | (kind == SC_MOVE ? SWP_NOSIZE : 0));
    };
    auto follow = [&](POINT p) {
        int dx = p.x - start.x, dy = p.y - start.y;
        // Each step starts from the original rectangle and the total mouse travel, so limits or
        // handler changes in one step do not build up as drift in the next.
        RECT r = orig;
        if (kind == SC_MOVE) {
            r = OffsetR(r, dx, dy);
        } else {
            bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
            bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
            bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
            bool bottom =
                edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
            // std::clamp needs its low bound not above its high one, so the maximum is raised to
            // the minimum when the window reports them the wrong way round; the minimum then wins.
            auto clampW = [&](int w) {
                return std::clamp<int>(w, mmi.ptMinTrackSize.x,
                                       std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            };
            auto clampH = [&](int h) {
                return std::clamp<int>(h, mmi.ptMinTrackSize.y,
                                       std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
            };
            // The opposite edge stays fixed while the clamped size decides the dragged one. For a
            // window from x 100 to 300 with a minimum width of 112, pulling the left edge 150 to
            // the right asks for 50, gets 112, and puts the left at 188.
            if (left)
                r.left = r.right - clampW(Width(orig) - dx);
            if (right)
                r.right = r.left + clampW(Width(orig) + dx);
            if (top)
                r.top = r.bottom - clampH(Height(orig) - dy);
            if (bottom)
                r.bottom = r.top + clampH(Height(orig) + dy);
        }
        apply(r);
    };
    bool done = false;
    while (!done && IsWindow(hwnd)) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            CallModalIdleHook(ModalKind::MoveSize, hwnd);
            // As with the caption buttons, an empty queue with the mouse button up means the
            // release was missed, so the drag ends where it stands.
            if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) &&
                !(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_LBUTTON) & 0x8000))
                break;
            WaitMessage();
            continue;
        }
        if (CallMsgFilterA(&m, kind == SC_MOVE ? MSGF_MOVE : MSGF_SIZE))
            continue;
        switch (m.message) {
        case WM_MOUSEMOVE: follow(m.pt); break;
        case WM_LBUTTONUP:
            follow(m.pt);
            done = true;
            break;
        case WM_KEYDOWN:
            if (m.wParam == VK_ESCAPE) {
                // Escape goes back to the starting rectangle through apply, so the window gets its
                // sizing or moving message for this step too. Return keeps the current rectangle.
                apply(orig);
                done = true;
            } else if (m.wParam == VK_RETURN) {
                done = true;
            }
            break;
        case WM_QUIT:
            PostQuitMessage(static_cast<int>(m.wParam));
            done = true;
            break;
        default: TranslateMessage(&m); DispatchMessageA(&m);
        }
        // Losing the capture ends the drag and keeps the last rectangle applied.
        if (GetCapture() != hwnd)
            done = true;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // Pairs with the WM_ENTERSIZEMOVE sent before the loop, whichever way the loop ended, unless
    // the window was destroyed during it.
    if (IsWindow(hwnd))
        SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI DrawCaption(HWND hwnd, HDC dc, const RECT* rect, UINT flags) {
    if (!rect)
        return FALSE;
    std::string text;
    HICON icon = nullptr;
    {
        // The text and icon are copied under the lock and drawn after it is released. An unknown
        // window returns FALSE with nothing drawn.
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        text = w->text;
        icon = w->smallIcon ? w->smallIcon : w->cls->iconSmall ? w->cls->iconSmall : w->cls->icon;
    }
    bool active = flags & DC_ACTIVE;
    RECT r = *rect;
    FillRect(dc, &r,
             reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(
                 (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION) + 1)));
    if ((flags & DC_ICON) && icon) {
        int is = Metric(SM_CXSMICON);
        DrawIconEx(dc, r.left + 1, r.top + (Height(r) - is) / 2, icon, is, is, 0, nullptr,
                   DI_NORMAL);
        // One pixel before the icon and two after it: a 16 pixel icon puts the text 19 pixels in.
        // Without an icon the text keeps a margin of 2.
        r.left += is + 3;
    } else {
        r.left += 2;
    }
    if (flags & DC_TEXT) {
        HGDIOBJ old = SelectObject(dc, CaptionFontHandle());
        SetTextColor(dc, SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text.c_str(), -1, &r,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    return TRUE;
}
