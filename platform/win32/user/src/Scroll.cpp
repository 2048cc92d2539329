// The scroll bars windows carry in their non-client area: their state, showing and hiding them
// with the range, and tracking the mouse on them.
#include "UserInternal.h"
#include "w32kernel.h"

namespace plat::user {
namespace {

// Gives null for anything but SB_HORZ and SB_VERT, SB_CTL and SB_BOTH included. SetBarInfo and
// GetScrollInfo test for that; DrawBarNow and ScrollBarTrack use the result directly, so they must
// be given one of the two window bars. The pointer leads into the Wnd, so it is used only under
// the lock.
ScrollBarState* BarOf(Wnd* w, int bar) {
    if (bar == SB_HORZ)
        return &w->hscroll;
    if (bar == SB_VERT)
        return &w->vscroll;
    return nullptr;
}

// Brings page and position into the range, in 64 bits because nMax - nMin + 1 can exceed an int.
// With 0..99 and a page of 10, the last position is 99 - 9 = 90, so 95 becomes 90.
void Normalize(SCROLLINFO& i) {
    long long range = static_cast<long long>(i.nMax) - i.nMin + 1;
    if (range < 0)
        range = 0;
    if (static_cast<long long>(i.nPage) > range)
        i.nPage = static_cast<UINT>(range);
    long long maxPos = i.nMax - std::max<long long>(static_cast<long long>(i.nPage) - 1, 0);
    // The inner max keeps the upper bound from falling below nMin, which clamp requires. For an
    // inverted range such as 0..-5 the position becomes nMin.
    i.nPos = static_cast<int>(
        std::clamp<long long>(i.nPos, i.nMin, std::max<long long>(maxPos, i.nMin)));
}

// A page of 0 means no page size, so only the range decides. A page covering the whole range, such
// as 100 for 0..99, leaves nothing to scroll.
bool Scrollable(const SCROLLINFO& i) {
    long long range = static_cast<long long>(i.nMax) - i.nMin + 1;
    return range > 1 && (i.nPage == 0 || static_cast<long long>(i.nPage) < range);
}

// Sets a window bar's info; answers the new position. Shows or hides the bar as the range asks.
int SetBarInfo(HWND hwnd, int bar, const SCROLLINFO& si, BOOL redraw) {
    DWORD styleBit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool frameChange = false;
    int pos;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        ScrollBarState* s = BarOf(w, bar);
        if (!s)
            return 0;
        // Only the fields named in the mask are replaced, then the merged whole is normalized. So
        // a new range alone can move the position: with a page of 10 at 90, changing 0..99 to
        // 0..49 answers 40.
        if (si.fMask & SIF_RANGE) {
            s->info.nMin = si.nMin;
            s->info.nMax = si.nMax;
        }
        if (si.fMask & SIF_PAGE)
            s->info.nPage = si.nPage;
        if (si.fMask & SIF_POS)
            s->info.nPos = si.nPos;
        Normalize(s->info);
        pos = s->info.nPos;
        // Setting only the position leaves the bar's visibility and arrows alone.
        if (si.fMask & (SIF_RANGE | SIF_PAGE)) {
            bool want = Scrollable(s->info);
            // With SIF_DISABLENOSCROLL a bar that has nothing to scroll stays in the frame, with
            // both arrows disabled, instead of disappearing.
            if (!want && (si.fMask & SIF_DISABLENOSCROLL)) {
                s->disabledArrows = ESB_DISABLE_BOTH;
                want = true;
            } else if (want) {
                // A scrollable range enables both arrows again, even if EnableScrollBar had
                // disabled them.
                s->disabledArrows = ESB_ENABLE_BOTH;
            }
            bool has = (w->style & styleBit) != 0;
            if (want != has) {
                if (want)
                    w->style |= styleBit;
                else
                    w->style &= ~styleBit;
                frameChange = true;
            }
        }
    }
    // A bar that appeared or vanished changes the frame, so this happens whatever redraw says. The
    // flags leave size, place, z-order and activation as they were.
    if (frameChange)
        SetWindowPosInternal(
            hwnd, nullptr, 0, 0, 0, 0,
            SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else if (redraw && IsWindowVisible(hwnd))
        PaintNonClient(hwnd, nullptr);
    return pos;
}

bool IsControlBar(int bar) { return bar == SB_CTL; }

// Draws one bar at once, outside the paint cycle. A trackPos of INT32_MIN means the stored
// position; another value is drawn in its place without being stored.
void DrawBarNow(HWND hwnd, int bar, ScrollPart pressed, int trackPos) {
    RECT screen;
    if (!WindowScrollBarRect(hwnd, bar, &screen))
        return;
    SCROLLINFO info;
    bool enabled;
    RECT wr;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return;
        // State is copied under the lock so that the drawing below runs without holding it.
        info = BarOf(w, bar)->info;
        enabled = !(w->style & WS_DISABLED) && BarOf(w, bar)->disabledArrows != ESB_DISABLE_BOTH;
        wr = ScreenWindowRect(w);
    }
    if (trackPos != INT32_MIN)
        info.nPos = trackPos;
    HDC dc = GetWindowDC(hwnd);
    // A window DC has its origin at the window's corner, so the screen rectangle is shifted: a bar
    // at x 300 in a window at x 100 is drawn at 200.
    DrawScrollBar(dc, OffsetR(screen, -wr.left, -wr.top), bar == SB_VERT, info, enabled, pressed);
    ReleaseDC(hwnd, dc);
}

}  // namespace

// Derives the shown flags from the style bits, so it has to run after the style is changed;
// ShowScrollBar does both under one lock.
void SetScrollBarsShown(Wnd* w) {
    w->hscroll.shown = (w->style & WS_HSCROLL) != 0;
    w->vscroll.shown = (w->style & WS_VSCROLL) != 0;
}

// Runs a modal loop from the press until release, Escape, WM_QUIT or loss of capture. The owner
// gets the pressed part's code and its repeats, or SB_THUMBTRACK while dragging and
// SB_THUMBPOSITION after it, then SB_ENDSCROLL. A handler may destroy the window during any send,
// so the Wnd is looked up afresh each time and no pointer to it is kept.
void ScrollBarTrack(HWND hwnd, int bar, POINT screen) {
    RECT rect;
    if (!WindowScrollBarRect(hwnd, bar, &rect))
        return;
    bool vertical = bar == SB_VERT;
    SCROLLINFO info;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || (w->style & WS_DISABLED) || BarOf(w, bar)->disabledArrows == ESB_DISABLE_BOTH)
            return;
        info = BarOf(w, bar)->info;
    }
    ScrollPart part = ScrollBarHitTest(rect, vertical, info, screen);
    if (part == ScrollPart::None)
        return;
    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    auto code = [&](ScrollPart p) -> WPARAM {
        switch (p) {
        case ScrollPart::LineUp: return SB_LINEUP;
        case ScrollPart::LineDown: return SB_LINEDOWN;
        case ScrollPart::PageUp: return SB_PAGEUP;
        case ScrollPart::PageDown: return SB_PAGEDOWN;
        default: return SB_ENDSCROLL;
        }
    };
    int thumbStart, thumbLen;
    ScrollBarThumb(rect, vertical, info, &thumbStart, &thumbLen);
    // Where inside the thumb it was grabbed. Moves subtract this again, so the thumb does not jump
    // to put its start under the pointer.
    int grab = (vertical ? screen.y - rect.top : screen.x - rect.left) - thumbStart;
    int trackPos = info.nPos;
    SetCapture(hwnd);
    if (part != ScrollPart::Thumb)
        SendMessageA(hwnd, msg, code(part), 0);
    DrawBarNow(hwnd, bar, part, part == ScrollPart::Thumb ? trackPos : INT32_MIN);
    // The first repeat comes 400 ms after the press, later ones 50 ms apart.
    DWORD repeatAt = GetTickCount() + 400;
    POINT last = screen;
    bool done = false;
    while (!done && IsWindow(hwnd)) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            CallModalIdleHook(ModalKind::ScrollBar, hwnd);
            // The idle hook may have brought in new messages; they are handled before deciding to
            // wait.
            if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
                continue;
            // Ends the loop when the button is up although no WM_LBUTTONUP arrived here. Both key
            // states must agree that it is up.
            if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_LBUTTON) & 0x8000))
                break;
            // A held thumb has nothing to repeat, so it just waits for the next message.
            if (part == ScrollPart::Thumb) {
                WaitMessage();
                continue;
            }
            DWORD now = GetTickCount();
            // The times are unsigned: a deadline already passed must give 0, not a huge wait.
            DWORD wait = repeatAt > now ? repeatAt - now : 0;
            // Only a timeout repeats. A message that ends the wait early leaves repeatAt
            // unchanged, so moving the mouse does not put off the next repeat.
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) == WAIT_TIMEOUT) {
                {
                    // The owner's handler usually moves the position, so the hit test needs the
                    // current state.
                    Guard lock(Lock());
                    if (Wnd* w = Find(hwnd))
                        info = BarOf(w, bar)->info;
                }
                // Repeats pause while the pointer is off the pressed part. Paging thus stops once
                // the thumb has come under the pointer.
                if (ScrollBarHitTest(rect, vertical, info, last) == part)
                    SendMessageA(hwnd, msg, code(part), 0);
                repeatAt = GetTickCount() + 50;
            }
            continue;
        }
        if (CallMsgFilterA(&m, MSGF_SCROLLBAR))
            continue;
        switch (m.message) {
        case WM_MOUSEMOVE:
            last = m.pt;
            if (part == ScrollPart::Thumb) {
                int len = vertical ? Height(rect) : Width(rect);
                // Arrows are as long as the bar is thick, but at most half its length each, so
                // that both fit in a short bar.
                int arrow = std::min<int>(vertical ? Width(rect) : Height(rect), len / 2);
                int track = len - 2 * arrow - thumbLen;
                int at = (vertical ? m.pt.y - rect.top : m.pt.x - rect.left) - grab - arrow;
                long long maxPos =
                    info.nMax - std::max<long long>(static_cast<long long>(info.nPage) - 1, 0);
                int pos = info.nMin;
                // Maps the thumb's offset to a position, rounded to the nearest. With a track of
                // 120, nMin 0 and maxPos 90, an offset of 61 gives (61 * 90 + 60) / 120 = 46.
                // Without free track the position stays at nMin.
                if (track > 0)
                    pos = static_cast<int>(
                        info.nMin +
                        (std::clamp(at, 0, track) * (maxPos - info.nMin) + track / 2) / track);
                if (pos != trackPos) {
                    trackPos = pos;
                    {
                        // Stored before the message goes out, because the message carries only 16
                        // bits: position 70000 arrives as 4464. A handler gets the full value from
                        // GetScrollInfo with SIF_TRACKPOS.
                        Guard lock(Lock());
                        if (Wnd* w = Find(hwnd))
                            BarOf(w, bar)->info.nTrackPos = pos;
                    }
                    SendMessageA(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
                    DrawBarNow(hwnd, bar, part, trackPos);
                }
            }
            break;
        case WM_LBUTTONUP: done = true; break;
        case WM_KEYDOWN:
            if (m.wParam == VK_ESCAPE)
                done = true;
            break;
        case WM_QUIT:
            // Posted again so that the caller's own message loop sees the quit too.
            PostQuitMessage(static_cast<int>(m.wParam));
            done = true;
            break;
        default: TranslateMessage(&m); DispatchMessageA(&m);
        }
        // A handler or another window took the capture, so the mouse is no longer this loop's to
        // follow.
        if (GetCapture() != hwnd)
            done = true;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!IsWindow(hwnd))
        return;
    // Sent however the drag ended, Escape included, with the last tracked position.
    if (part == ScrollPart::Thumb)
        SendMessageA(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(trackPos)), 0);
    SendMessageA(hwnd, msg, SB_ENDSCROLL, 0);
    // Repaints the bar without its pressed part and at the position the owner has set.
    if (IsWindowVisible(hwnd))
        PaintNonClient(hwnd, nullptr);
}

}  // namespace plat::user

using namespace plat::user;

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
    if (!si)
        return 0;
    if (IsControlBar(bar))
        return static_cast<int>(
            SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
    return SetBarInfo(hwnd, bar, *si, redraw);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
    if (!si)
        return FALSE;
    if (IsControlBar(bar))
        return static_cast<BOOL>(
            SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    ScrollBarState* s = w ? BarOf(w, bar) : nullptr;
    if (!s) {
        // Tells a missing window from a bar value that names no window bar.
        SetLastError(w ? ERROR_NO_SCROLLBARS : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (si->fMask & SIF_RANGE) {
        si->nMin = s->info.nMin;
        si->nMax = s->info.nMax;
    }
    if (si->fMask & SIF_PAGE)
        si->nPage = s->info.nPage;
    if (si->fMask & SIF_POS)
        si->nPos = s->info.nPos;
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = s->info.nTrackPos;
    return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (IsControlBar(bar))
        return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, pos, redraw));
    // Read before the change, since SetBarInfo answers the new position.
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetBarInfo(hwnd, bar, si, redraw);
    return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
    if (IsControlBar(bar))
        return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    // A failure also gives 0, so only the last error tells it from a real position 0.
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (IsControlBar(bar))
        return static_cast<BOOL>(
            SendMessageA(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, minPos, maxPos));
    // Subtracted in 64 bits, as the span itself may overflow: 0..0x7FFFFFFF is accepted,
    // -1..0x7FFFFFFF refused.
    if (static_cast<long long>(maxPos) - minPos > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetBarInfo(hwnd, bar, si, redraw);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    if (IsControlBar(bar)) {
        SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos),
                     reinterpret_cast<LPARAM>(maxPos));
        return TRUE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (IsControlBar(bar))
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    // SB_BOTH is resolved here because BarOf knows only single bars.
    DWORD bits = bar == SB_BOTH   ? (WS_HSCROLL | WS_VSCROLL)
                 : bar == SB_VERT ? WS_VSCROLL
                                  : WS_HSCROLL;
    bool changed;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        DWORD before = w->style;
        if (show)
            w->style |= bits;
        else
            w->style &= ~bits;
        // Showing a bar that is already shown skips the frame change.
        changed = before != w->style;
        SetScrollBarsShown(w);
    }
    if (changed)
        SetWindowPosInternal(
            hwnd, nullptr, 0, 0, 0, 0,
            SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (IsControlBar(static_cast<int>(bar)))
        return static_cast<BOOL>(SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        // Holds until the next range or page update, which may set the arrows anew.
        if (bar == SB_BOTH || bar == SB_HORZ)
            w->hscroll.disabledArrows = arrows;
        if (bar == SB_BOTH || bar == SB_VERT)
            w->vscroll.disabledArrows = arrows;
    }
    if (IsWindowVisible(hwnd))
        PaintNonClient(hwnd, nullptr);
    return TRUE;
}
