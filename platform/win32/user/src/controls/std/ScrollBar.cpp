// The scroll-bar control: its range, page and position (SBM_ messages and the scroll functions
// with SB_CTL), drawn and hit-tested like the bars of windows; the mouse held on an arrow or the
// page area repeats on the platform clock (first after 400 ms, then every 50 ms), the thumb drags
// with SB_THUMBTRACK and ends with SB_THUMBPOSITION; keys give the matching codes.
#include <algorithm>

#include "Controls.h"
#include "plat/User.h"

namespace plat::user::ctrl {
namespace {

// Turns mouse, timer and key input on a bar into WM_VSCROLL or WM_HSCROLL messages for the window
// that NotifyTarget gives. ScrollBarProc fetches the control's shared state for each message and
// hands it to the helpers. User input never changes info.nPos: the receiver has to answer with a
// set message, which passes through SetInfo and its clamping. A press begins in ButtonDown, goes
// on in MouseMove or Repeat, and ends in EndTracking on release or loss of capture. The sends are
// synchronous, so the receiver may change the state or destroy the window before they return.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 400;
constexpr UINT kNextRepeat = 50;

struct ScrollBar {
    // A new bar runs from 0 to 100 with no page size and stands at 0.
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    UINT disabledArrows = ESB_ENABLE_BOTH;
    ScrollPart pressed = ScrollPart::None;
    bool tracking = false;
    bool over = false;  // the mouse is over the pressed part
    bool repeating = false;  // past the first delay
    int grab = 0;       // where on the thumb it was taken
    int trackPos = 0;
    POINT last{0, 0};
};

using Ptr = std::shared_ptr<ScrollBar>;

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool Vertical(HWND hwnd) { return (Style(hwnd) & SBS_VERT) != 0; }
bool IsSizeBox(HWND hwnd) { return (Style(hwnd) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

// The highest position still shows a full last page: 0 to 100 with a page of 10 stops at 91. Pages
// of 0 and 1 both allow nMax itself. The arithmetic is 64-bit because a page near the UINT limit
// would overflow an int.
long long MaxPos(const SCROLLINFO& i) {
    return i.nMax - std::max<long long>(static_cast<long long>(i.nPage) - 1, 0);
}

// Cuts the page to the range first, since MaxPos depends on it, then clamps the position. With 0
// to 100 and a page of 200, the page becomes 101, MaxPos 0 and the position 0. For an inverted
// range such as 10 to 5 the page becomes 0 and the inner max lifts the upper bound to 10, because
// std::clamp needs its low bound not above its high one.
void Normalize(SCROLLINFO& i) {
    long long range = static_cast<long long>(i.nMax) - i.nMin + 1;
    if (range < 0)
        range = 0;
    if (static_cast<long long>(i.nPage) > range)
        i.nPage = static_cast<UINT>(range);
    i.nPos = static_cast<int>(
        std::clamp<long long>(i.nPos, i.nMin, std::max<long long>(MaxPos(i), i.nMin)));
}

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

void Redraw(HWND hwnd, BOOL now) {
    InvalidateRect(hwnd, nullptr, FALSE);
    if (now)
        UpdateWindow(hwnd);
}

// The code sits in the low word of wParam, and the thumb codes carry a position in the high word.
// The control's handle in lParam tells the receiver that this is not a window's own bar.
void ScrollSend(HWND hwnd, WPARAM code) {
    if (HWND parent = NotifyTarget(hwnd))
        SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, code,
                     reinterpret_cast<LPARAM>(hwnd));
}

WPARAM CodeOf(ScrollPart part) {
    switch (part) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// The page areas and the thumb stay usable while one arrow works; they go dead only when both bits
// are set.
bool ArrowDisabled(const ScrollBar& s, ScrollPart part) {
    if (part == ScrollPart::LineUp)
        return (s.disabledArrows & ESB_DISABLE_LTUP) != 0;
    if (part == ScrollPart::LineDown)
        return (s.disabledArrows & ESB_DISABLE_RTDN) != 0;
    return s.disabledArrows == ESB_DISABLE_BOTH;
}

void Paint(HWND hwnd, HDC dc, const ScrollBar& s) {
    RECT r = Client(hwnd);
    ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
    if (IsSizeBox(hwnd)) {
        DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        return;
    }
    // The drag position goes into a copy, so the thumb follows the mouse while the stored position
    // waits for the receiver to set it.
    SCROLLINFO info = s.info;
    if (s.tracking && s.pressed == ScrollPart::Thumb)
        info.nPos = s.trackPos;
    bool enabled = IsWindowEnabled(hwnd) && s.disabledArrows != ESB_DISABLE_BOTH;
    DrawScrollBar(dc, r, Vertical(hwnd), info, enabled,
                  s.tracking && s.over ? s.pressed : ScrollPart::None);
}

// Takes over just the fields named in fMask, then normalizes them together, so a new range alone
// can also shrink the page and move the position. The result is the position after clamping, not
// the one asked for.
int SetInfo(HWND hwnd, const Ptr& s, const SCROLLINFO& si, BOOL redraw) {
    if (si.fMask & SIF_RANGE) {
        s->info.nMin = si.nMin;
        s->info.nMax = si.nMax;
    }
    if (si.fMask & SIF_PAGE)
        s->info.nPage = si.nPage;
    if (si.fMask & SIF_POS)
        s->info.nPos = si.nPos;
    Normalize(s->info);
    // Needs the normalized page. With 0 to 100 the range is 101: a page of 101 leaves nothing to
    // scroll and disables both arrows, a page of 10 enables both. This overwrites what
    // SBM_ENABLE_ARROWS had set.
    if ((si.fMask & SIF_DISABLENOSCROLL) && (si.fMask & (SIF_RANGE | SIF_PAGE))) {
        long long range = static_cast<long long>(s->info.nMax) - s->info.nMin + 1;
        bool scrollable =
            range > 1 && (s->info.nPage == 0 || static_cast<long long>(s->info.nPage) < range);
        s->disabledArrows = scrollable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    }
    if (redraw)
        Redraw(hwnd, FALSE);
    return s->info.nPos;
}

// The position the thumb shows when its leading edge is at `along` pixels into the bar.
int PositionAt(HWND hwnd, const ScrollBar& s, int along) {
    RECT r = Client(hwnd);
    bool vertical = Vertical(hwnd);
    int start, length;
    ScrollBarThumb(r, vertical, s.info, &start, &length);
    int len = vertical ? r.bottom - r.top : r.right - r.left;
    // Arrows are as long as the bar is thick, but on a short bar they shrink to half its length
    // each.
    int arrow = std::min<int>(vertical ? r.right - r.left : r.bottom - r.top, len / 2);
    int track = len - 2 * arrow - length;
    long long maxPos = MaxPos(s.info);
    // With no room for the thumb to travel, the division below would have a zero or negative
    // divisor.
    if (track <= 0)
        return s.info.nMin;
    int at = std::clamp(along - arrow, 0, track);
    // Adding half the track rounds to the nearest position. A bar 200 long and 17 thick with a
    // 16-pixel thumb has a track of 150; for 0 to 100 with a page of 10, an edge at 92 gives at =
    // 75 and (75 * 91 + 75) / 150 = 46.
    return static_cast<int>(s.info.nMin + (at * (maxPos - s.info.nMin) + track / 2) / track);
}

// Safe to call twice, as the first call clears tracking. That must happen before ReleaseCapture,
// which sends WM_CAPTURECHANGED straight back to ScrollBarProc and would otherwise end the drag a
// second time. The kind of press is saved first because pressed is reset too.
void EndTracking(HWND hwnd, const Ptr& s) {
    if (!s->tracking)
        return;
    bool thumb = s->pressed == ScrollPart::Thumb;
    s->tracking = false;
    s->pressed = ScrollPart::None;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (thumb)
        ScrollSend(hwnd, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s->trackPos)));
    // The receiver may have destroyed the window while handling SB_THUMBPOSITION.
    if (IsWindow(hwnd)) {
        ScrollSend(hwnd, SB_ENDSCROLL);
        Redraw(hwnd, FALSE);
    }
}

void ButtonDown(HWND hwnd, const Ptr& s, POINT p) {
    if (IsSizeBox(hwnd) || !IsWindowEnabled(hwnd))
        return;
    ScrollPart part = ScrollBarHitTest(Client(hwnd), Vertical(hwnd), s->info, p);
    if (part == ScrollPart::None || ArrowDisabled(*s, part))
        return;
    if (Style(hwnd) & WS_TABSTOP)
        SetFocus(hwnd);
    s->tracking = true;
    s->pressed = part;
    s->over = true;
    s->last = p;
    s->trackPos = s->info.nPos;
    SetCapture(hwnd);
    if (part == ScrollPart::Thumb) {
        int start, length;
        ScrollBarThumb(Client(hwnd), Vertical(hwnd), s->info, &start, &length);
        // Keeps the distance from the thumb's leading edge to the mouse, so the thumb does not
        // jump when taken. Taken at 45 with the edge at 40, grab is 5, and a move to 65 puts the
        // edge at 60.
        s->grab = (Vertical(hwnd) ? p.y : p.x) - start;
        s->info.nTrackPos = s->trackPos;
    } else {
        // The first step goes out on the press itself; the timer only adds the later ones.
        ScrollSend(hwnd, CodeOf(part));
        s->repeating = false;
        SetTimer(hwnd, kRepeatTimer, kFirstRepeat, nullptr);
    }
    if (IsWindow(hwnd))
        Redraw(hwnd, TRUE);
}

void MouseMove(HWND hwnd, const Ptr& s, POINT p) {
    if (!s->tracking)
        return;
    s->last = p;
    if (s->pressed == ScrollPart::Thumb) {
        int pos = PositionAt(hwnd, *s, (Vertical(hwnd) ? p.y : p.x) - s->grab);
        // Moves too small to reach another position send nothing.
        if (pos != s->trackPos) {
            s->trackPos = pos;
            s->info.nTrackPos = pos;
            // The message has room for 16 bits of the position only. While tracking, a receiver
            // with a larger range can read the full value through SBM_GETSCROLLINFO with
            // SIF_TRACKPOS.
            ScrollSend(hwnd, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)));
            if (IsWindow(hwnd))
                Redraw(hwnd, TRUE);
        }
        return;
    }
    // Leaving the pressed part only drops its pressed look. Tracking goes on, and coming back
    // restores it.
    bool over = ScrollBarHitTest(Client(hwnd), Vertical(hwnd), s->info, p) == s->pressed;
    if (over != s->over) {
        s->over = over;
        Redraw(hwnd, TRUE);
    }
}

// Runs on each timer tick. A tick that finds no press to repeat, for example because the receiver
// took the capture during the first send, stops the timer.
void Repeat(HWND hwnd, const Ptr& s) {
    if (!s->tracking || s->pressed == ScrollPart::Thumb) {
        KillTimer(hwnd, kRepeatTimer);
        return;
    }
    if (!s->repeating) {
        s->repeating = true;
        // Setting the same timer id again replaces the long first delay, so steps come at about 0,
        // 400, 450 and 500 ms.
        SetTimer(hwnd, kRepeatTimer, kNextRepeat, nullptr);
    }
    // Tests the last mouse point against the current state, because paging moves the thumb: once
    // it lies under the mouse the test gives the thumb and the steps stop. The timer keeps
    // running, so they resume if the mouse returns to the part.
    if (ScrollBarHitTest(Client(hwnd), Vertical(hwnd), s->info, s->last) == s->pressed)
        ScrollSend(hwnd, CodeOf(s->pressed));
}

// Size boxes and bars aligned to an edge take their standard thickness there.
void Align(HWND hwnd, const CREATESTRUCTA& cs) {
    // The kind of bar has to be decided first, since the alignment flags of size boxes, vertical
    // and horizontal bars share the same bit values.
    DWORD style = static_cast<DWORD>(cs.style);
    int x = cs.x, y = cs.y, w = cs.cx, h = cs.cy;
    if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
        if (style & SBS_SIZEBOXBOTTOMRIGHTALIGN)
            x = cs.x + cs.cx - sw, y = cs.y + cs.cy - sh;
        else if (!(style & SBS_SIZEBOXTOPLEFTALIGN))
            return;
        w = sw, h = sh;
    } else if (style & SBS_VERT) {
        int sw = GetSystemMetrics(SM_CXVSCROLL);
        // Right alignment keeps the far edge: x = 0 and cx = 200 with a 17-pixel metric give x =
        // 183 and a width of 17. Without an alignment flag the bar keeps the size it was created
        // with.
        if (style & SBS_RIGHTALIGN)
            x = cs.x + cs.cx - sw;
        else if (!(style & SBS_LEFTALIGN))
            return;
        w = sw;
    } else {
        int sh = GetSystemMetrics(SM_CYHSCROLL);
        if (style & SBS_BOTTOMALIGN)
            y = cs.y + cs.cy - sh;
        else if (!(style & SBS_TOPALIGN))
            return;
        h = sh;
    }
    SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        AttachState<ScrollBar>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // This shared pointer keeps the state alive to the end of the call, even if a nested send
    // destroys the window and WM_NCDESTROY detaches it.
    Ptr s = StateOf<ScrollBar>(hwnd);
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        if (lParam)
            Align(hwnd, *reinterpret_cast<CREATESTRUCTA*>(lParam));
        return 0;
    case WM_NCDESTROY:
        DetachState<ScrollBar>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps;
        // A DC in wParam belongs to the sender, so BeginPaint and EndPaint are used only without
        // one.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *s);
        if (!wParam)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: Redraw(hwnd, FALSE); return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click. It
    // must count as a press, or fast clicking would lose steps.
    case WM_LBUTTONDBLCLK:
        ButtonDown(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP: EndTracking(hwnd, s); return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press like a button release, with the
        // thumb's last position reported.
        if (s->tracking && reinterpret_cast<HWND>(lParam) != hwnd)
            EndTracking(hwnd, s);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            Repeat(hwnd, s);
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        WPARAM code;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = SB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
        if (!IsSizeBox(hwnd) && s->disabledArrows != ESB_DISABLE_BOTH)
            ScrollSend(hwnd, code);
        return 0;
    }
    // Holding a key repeats WM_KEYDOWN; its release closes the whole series with one SB_ENDSCROLL.
    case WM_KEYUP:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            if (!IsSizeBox(hwnd) && s->disabledArrows != ESB_DISABLE_BOTH)
                ScrollSend(hwnd, SB_ENDSCROLL);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
        if (IsSizeBox(hwnd) && (Style(hwnd) & SBS_SIZEGRIP))
            return HTBOTTOMRIGHT;
        break;
    case SBM_SETPOS: {
        // Returns the position before the change, unlike SBM_SETSCROLLINFO, which returns the
        // clamped new one.
        int old = s->info.nPos;
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        SetInfo(hwnd, s, si, static_cast<BOOL>(lParam));
        return old;
    }
    case SBM_GETPOS: return s->info.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s->info.nPos;
        SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0,
                      0,         0};
        int now = SetInfo(hwnd, s, si, msg == SBM_SETRANGEREDRAW);
        // The old position is reported only if the new range moved it: at 80 with no page, a range
        // of 0 to 50 moves it to 50 and returns 80.
        return now != old ? old : 0;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<LPINT>(wParam) = s->info.nMin;
        if (lParam)
            *reinterpret_cast<LPINT>(lParam) = s->info.nMax;
        return 0;
    case SBM_ENABLE_ARROWS:
        s->disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        Redraw(hwnd, FALSE);
        return TRUE;
    case SBM_SETSCROLLINFO:
        if (!lParam)
            return s->info.nPos;
        return SetInfo(hwnd, s, *reinterpret_cast<LPCSCROLLINFO>(lParam),
                       static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<LPSCROLLINFO>(lParam);
        if (!si)
            return FALSE;
        if (si->fMask & SIF_RANGE)
            si->nMin = s->info.nMin, si->nMax = s->info.nMax;
        if (si->fMask & SIF_PAGE)
            si->nPage = s->info.nPage;
        if (si->fMask & SIF_POS)
            si->nPos = s->info.nPos;
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = s->tracking ? s->trackPos : s->info.nPos;
        return TRUE;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace plat::user::ctrl
