// The default window procedure: what a window does with the messages its own procedure leaves.
#include <cstring>

#include "UserInternal.h"

namespace plat::user {
namespace {

// Alt pressed and released with nothing in between opens the menu.
thread_local bool t_altAlone = false;

// The cache is keyed by the pointer value of id, not by any text behind it, which suits the IDC_
// constants because each is a small integer in pointer form. Whatever LoadCursorA returns is kept,
// null included. It has its own mutex because callers come here without the window manager's lock.
HCURSOR SystemCursor(LPCSTR id) {
    static std::mutex lock;
    static std::map<uintptr_t, HCURSOR> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto key = reinterpret_cast<uintptr_t>(id);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    HCURSOR c = LoadCursorA(nullptr, id);
    cache[key] = c;
    return c;
}

// Gives null both for a top-level window and for a child whose parent is the desktop, so messages
// that climb from child to parent stop below the desktop. A handle is returned rather than a Wnd
// pointer because the lock is gone by the time the caller sends to it.
HWND ParentOf(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !w->IsChild() || !w->parent || w->parent->isDesktop)
        return nullptr;
    return w->parent->handle;
}

// A window that is itself top-level is expected to yield its own handle through TopLevelOf; an
// unknown or destroyed hwnd gives null.
HWND TopOf(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    return w ? TopLevelOf(w)->handle : nullptr;
}

// Asks the parent before choosing anything. A parent that also ends up here asks its own parent
// first, so the outermost window has the first say and a nonzero answer stops the search. wParam
// travels unchanged and still names the window under the pointer at each level.
LRESULT SetCursorDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = ParentOf(hwnd))
        if (SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
    // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE, which would be 65534 and miss
    // its case without the cast to short.
    int hit = static_cast<short>(LOWORD(lParam));
    // The high word is the mouse message that caused the query, which tells a click from a mere
    // move.
    UINT mouse = HIWORD(lParam);
    switch (hit) {
    case HTCLIENT: {
        // The class cursor of the window under the pointer, whichever of its parents answers: the
        // I-beam of an edit in a dialog, not the dialog's arrow.
        HWND under = reinterpret_cast<HWND>(wParam);
        HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongA(IsWindow(under) ? under : hwnd, GCL_HCURSOR));
        // A class without a cursor leaves the present one alone, so a program can set its own.
        // FALSE also tells a child that asked through its parent that nothing was decided.
        if (!c)
            return FALSE;
        SetCursor(c);
        return TRUE;
    }
    // A disabled window reports this hit. Moves over it only set the arrow; the beep and the flash
    // are kept for button presses.
    case HTERROR:
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
            MessageBeep(0);
            // The window that holds the input (the owned popup) shows where to go.
            if (HWND popup = GetWindow(hwnd, GW_ENABLEDPOPUP)) {
                // The first call inverts the caption and the second puts it back to its proper
                // state.
                FlashWindow(popup, TRUE);
                FlashWindow(popup, FALSE);
            }
        }
        SetCursor(SystemCursor(IDC_ARROW));
        return TRUE;
    case HTLEFT:
    case HTRIGHT: SetCursor(SystemCursor(IDC_SIZEWE)); return TRUE;
    case HTTOP:
    case HTBOTTOM: SetCursor(SystemCursor(IDC_SIZENS)); return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTGROWBOX: SetCursor(SystemCursor(IDC_SIZENWSE)); return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: SetCursor(SystemCursor(IDC_SIZENESW)); return TRUE;
    }
    // Reached by hit codes without a case of their own, such as the caption or the menu bar.
    SetCursor(SystemCursor(IDC_ARROW));
    return TRUE;
}

// Carries out a system command. A CBT hook that answers nonzero cancels it before anything
// happens.
LRESULT SysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SYSCOMMAND, wParam, lParam))
        return 0;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const MenuBarHooks& hooks = GetMenuBarHooks();
    // The low four bits of wParam carry extra detail, such as the edge being sized, and must be
    // masked off before comparing. For example 0xF002 & 0xFFF0 is 0xF000, SC_SIZE. The cases that
    // need the detail read wParam again.
    switch (wParam & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE:
        // lParam holds the starting point, and with 0 no loop is started. The whole wParam goes
        // along because its low bits say which edge or move is meant.
        if (lParam)
            MoveSizeLoop(hwnd, static_cast<UINT>(wParam), pt);
        break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_CLOSE:
        // The window is asked with WM_CLOSE instead of being destroyed here, so its own procedure
        // can refuse or prompt first.
        if (!(GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE))
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MOUSEMENU:
        // The menu code is reached through a hook that may be unset, hence the test before each
        // call.
        if (hooks.track)
            hooks.track(hwnd, static_cast<int>(wParam & 0x000F), pt, 0);
        break;
    case SC_KEYMENU:
        // lParam is the character typed with Alt, or 0 when Alt or F10 was pressed alone.
        if (hooks.track)
            hooks.track(hwnd, 0, POINT{0, 0}, static_cast<UINT>(lParam));
        break;
    case SC_VSCROLL: ScrollBarTrack(hwnd, SB_VERT, pt); break;
    case SC_HSCROLL: ScrollBarTrack(hwnd, SB_HORZ, pt); break;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
        // The candidates are gathered as handles under the lock, and the foreground changes only
        // after it is released, since that step can send messages to other windows.
        std::vector<HWND> tops;
        {
            Guard lock(Lock());
            for (auto& c : Desktop()->children)
                if (c->Visible() && !(c->style & WS_DISABLED) && !(c->exStyle & WS_EX_TOOLWINDOW))
                    tops.push_back(c->handle);
        }
        // The list runs from front to back. With windows A, B, C the next command brings up C, the
        // last, and the previous command brings up B, the one just behind the front. A single
        // window has nothing to switch to.
        if (tops.size() > 1)
            SetForegroundWindow((wParam & 0xFFF0) == SC_NEXTWINDOW ? tops.back() : tops[1]);
        break;
    }
    default: break;  // the screen saver, the task list and the rest have nothing to do here
    }
    return 0;
}

// Sets the text and background colours on the control's DC and returns the matching brush. The
// brush belongs to the system, so the receiver must not delete it.
LRESULT CtlColor(HDC dc, int type) {
    int bk = COLOR_3DFACE;
    if (type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX)
        bk = COLOR_WINDOW;
    else if (type == CTLCOLOR_SCROLLBAR)
        bk = COLOR_SCROLLBAR;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(bk));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(bk));
}

}  // namespace

// The flag is per thread, so this affects only the calling thread: its next release of Alt no
// longer opens the menu.
void CancelMenuActivation() { t_altAlone = false; }

}  // namespace plat::user

using namespace plat::user;

// Cases that must paint or send messages after touching a Wnd copy what they need under the lock
// and do the rest once its scope has ended, because the receiving procedure may run arbitrary
// code. A message without a case returns 0.
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        // The name can be a resource ordinal stored in the pointer, and reading that as a string
        // would dereference a small integer.
        if (w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        if (w)
            SetScrollBarsShown(w);
        return TRUE;
    }
    case WM_NCCALCSIZE:
        // The two forms differ in what lParam points to. With wParam set it is NCCALCSIZE_PARAMS,
        // whose first rectangle comes in as the new window rectangle and goes out as the client
        // area; otherwise it is one RECT used the same way.
        if (wParam) {
            auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            p->rgrc[0] = DefaultClientRect(hwnd, p->rgrc[0]);
        } else if (lParam) {
            auto* r = reinterpret_cast<RECT*>(lParam);
            *r = DefaultClientRect(hwnd, *r);
        }
        return 0;
    case WM_NCHITTEST:
        return NonClientHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: PaintNonClient(hwnd, reinterpret_cast<HRGN>(wParam)); return 0;
    case WM_NCACTIVATE: {
        bool paint;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            if (!w)
                return TRUE;
            // The new state is stored even when nothing is painted now, so a later frame painting
            // finds it.
            w->ncActive = wParam != 0;
            w->flashed = false;
            // Painting waits for the style: callers take WS_VISIBLE away to keep the frame quiet.
            paint = (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE);
        }
        if (paint)
            PaintNonClient(hwnd, nullptr);
        // TRUE lets the change of activation go ahead; FALSE would refuse a deactivation.
        return TRUE;
    }
    case WM_NCLBUTTONDOWN:
        NonClientButtonDown(hwnd, static_cast<int>(wParam),
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONDBLCLK:
        NonClientDoubleClick(hwnd, static_cast<int>(wParam),
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCRBUTTONUP:
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_RBUTTONUP: {
        // This message brings client coordinates while WM_CONTEXTMENU carries screen ones, so the
        // point is converted first. The non-client version above already has a screen point and
        // passes it on as it is.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    // Climbs to the top-level window with wParam still naming the window first clicked. There,
    // only a click on the caption or the system menu icon opens a menu. An lParam of -1 means the
    // keyboard asked and holds no point to test.
    case WM_CONTEXTMENU:
        if (HWND parent = ParentOf(hwnd)) {
            SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
        } else if (lParam != -1) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, lParam);
            const MenuBarHooks& hooks = GetMenuBarHooks();
            if ((hit == HTCAPTION || hit == HTSYSMENU) && hooks.track)
                hooks.track(hwnd, HTSYSMENU, p, 0);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // An unhandled wheel turn climbs one parent at a time, so a scrollable ancestor gets it
        // when the pointer's window has no use for it.
        if (HWND parent = ParentOf(hwnd))
            return SendMessageA(parent, msg, wParam, lParam);
        return 0;
    case WM_HELP:
        if (HWND parent = ParentOf(hwnd))
            return SendMessageA(parent, msg, wParam, lParam);
        return 0;
    case WM_SETCURSOR: return SetCursorDefault(hwnd, wParam, lParam);
    // The parents decide before the child does: a nonzero answer from above is final, and only 0
    // falls through to plain activation.
    case WM_MOUSEACTIVATE:
        if (HWND parent = ParentOf(hwnd)) {
            LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // The high word is nonzero for a minimised window, which gets no focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            // Focus already on this window or inside it stays put; taking it would pull the caret
            // out of a child control.
            if (focus != hwnd && !IsChild(hwnd, focus))
                SetFocus(hwnd);
        }
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_ERASEBKGND: {
        HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongA(hwnd, GCL_HBRBACKGROUND));
        // Returning 0 reports that the background is still unerased, which BeginPaint passes on to
        // the program in fErase.
        if (!brush)
            return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    case WM_ICONERASEBKGND: return 1;
    case WM_SETTEXT: {
        bool paint;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            if (!w)
                return FALSE;
            // A null pointer counts as empty text.
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            if (w->TopLevel())
                PublishWindow(w);
            // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be compared. A plain
            // test would take a window with only a thin border for one with a caption.
            paint = (w->style & WS_CAPTION) == WS_CAPTION && (w->style & WS_VISIBLE);
        }
        if (paint)
            PaintNonClient(hwnd, nullptr);
        return TRUE;
    }
    case WM_GETTEXT: {
        // A size of 0 has to leave here, because wParam - 1 below would wrap round to a huge
        // count.
        if (!wParam || !lParam)
            return 0;
        auto* out = reinterpret_cast<char*>(lParam);
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            out[0] = 0;
            return 0;
        }
        // wParam counts the terminator. With the text "Window" and a buffer of 5, four characters
        // are copied, "Wind" is terminated at index 4, and 4 is returned.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SYSCOMMAND: return SysCommand(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Each system key press decides anew: Alt itself arms the flag, and another key pressed
        // with it disarms it, so releasing Alt after Alt+F4 opens no menu. F10 arms it further
        // down.
        t_altAlone = wParam == VK_MENU;
        if ((HIWORD(lParam) & KF_ALTDOWN) && wParam == VK_F4) {
            // Sent to the top-level window, since the focus is often on a child control that
            // cannot be closed on its own.
            SendMessageA(TopOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == VK_F10) {
            // The high bit of the key state means the key is down. Shift+F10 asks for the context
            // menu with -1, the mark of the keyboard, instead of arming the menu bar.
            if (GetKeyState(VK_SHIFT) & 0x8000)
                SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
            else
                t_altAlone = true;
        }
        return 0;
    case WM_SYSKEYUP:
        // The menu opens on release, not on press, because only then is it known that no other key
        // came in between.
        if ((wParam == VK_MENU || wParam == VK_F10) && t_altAlone)
            SendMessageA(TopOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        t_altAlone = false;
        return 0;
    case WM_KEYDOWN: t_altAlone = false; return 0;
    case WM_KEYUP:
        if (wParam == VK_APPS)
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
    case WM_SYSCHAR: {
        // The character has used up the Alt press, so the release that follows must not open the
        // menu a second time.
        t_altAlone = false;
        HWND top = TopOf(hwnd);
        if (wParam == VK_RETURN && IsIconic(top))
            ShowWindow(top, SW_RESTORE);
        else if (HIWORD(lParam) & KF_ALTDOWN)
            SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
        // Limits apply only when the size is really changing, the window is neither minimised nor
        // maximised, and it has a sizing frame or is a plain overlapped window. Popups and
        // children without that frame keep whatever size they ask for.
        if (wp && !(wp->flags & SWP_NOSIZE) && !(style & (WS_MINIMIZE | WS_MAXIMIZE)) &&
            ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
            MINMAXINFO mmi;
            GetMinMaxInfo(hwnd, &mmi);
            // Raised to the minimum first and cut to the maximum second, so the maximum wins if
            // the two conflict. With limits of 100 and 800, a width of 50 becomes 100 and 900
            // becomes 800.
            wp->cx =
                std::min<int>(std::max<int>(wp->cx, mmi.ptMinTrackSize.x), mmi.ptMaxTrackSize.x);
            wp->cy =
                std::min<int>(std::max<int>(wp->cy, mmi.ptMinTrackSize.y), mmi.ptMaxTrackSize.y);
        }
        return 0;
    }
    // WM_MOVE and WM_SIZE are sent from here, so a procedure that handles this message without
    // passing it on receives neither from this path.
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        RECT client;
        DWORD style;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            if (!w || !wp)
                return 0;
            client = w->client;
            style = w->style;
        }
        if (!(wp->flags & SWP_NOCLIENTMOVE))
            SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        if (!(wp->flags & SWP_NOCLIENTSIZE)) {
            // The minimised bit is tested first because a window minimised from the maximised
            // state can carry both.
            WPARAM type = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                          : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
            SendMessageA(hwnd, WM_SIZE, type, MAKELPARAM(Width(client), Height(client)));
        }
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // These messages are numbered in the order of the CTLCOLOR_ types, so the difference is
        // the type: WM_CTLCOLOREDIT is one above WM_CTLCOLORMSGBOX and gives CTLCOLOR_EDIT, 1.
        return CtlColor(reinterpret_cast<HDC>(wParam), static_cast<int>(msg - WM_CTLCOLORMSGBOX));
    case 0x0019:  // WM_CTLCOLOR of the 16-bit interface
        return CtlColor(reinterpret_cast<HDC>(wParam), HIWORD(lParam));
    case WM_SETREDRAW: {
        // Redrawing off is the window's visible bit off, without hiding anything.
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        if (wParam)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        // Records that the visible bit was taken away by this message, which the style alone
        // cannot tell from a hidden window.
        w->redrawOff = !wParam;
        return 0;
    }
    case WM_PRINT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd))
            return 0;
        if (lParam & PRF_ERASEBKGND)
            SendMessageA(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT)
            SendMessageA(hwnd, WM_PRINTCLIENT, wParam, lParam);
        if (lParam & PRF_CHILDREN) {
            // The children are collected from the back of the list to its front, so those nearer
            // the front are drawn later and cover the others. The sends wait until the lock is
            // released.
            std::vector<std::pair<HWND, POINT>> kids;
            {
                Guard lock(Lock());
                if (Wnd* w = Find(hwnd))
                    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                        if ((*it)->Visible())
                            kids.emplace_back((*it)->handle,
                                              POINT{(*it)->window.left, (*it)->window.top});
            }
            for (auto& [child, at] : kids) {
                // The origin is shifted so that the child draws from its own corner. Restoring the
                // DC afterwards matters, because otherwise each child's offset would add to the
                // one before.
                int saved = SaveDC(dc);
                OffsetViewportOrgEx(dc, at.x, at.y, nullptr);
                SendMessageA(child, WM_PRINT, wParam, lParam | PRF_NONCLIENT);
                RestoreDC(dc, saved);
            }
        }
        return 0;
    }
    case WM_PRINTCLIENT: return 0;
    case WM_NOTIFYFORMAT: return lParam == NF_QUERY ? NFR_ANSI : 0;
    case WM_SETICON: {
        HICON old;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            if (!w)
                return 0;
            // Anything other than ICON_SMALL addresses the big icon. The former handle goes back
            // to the sender and is not destroyed here.
            HICON& slot = wParam == ICON_SMALL ? w->smallIcon : w->bigIcon;
            old = slot;
            slot = reinterpret_cast<HICON>(lParam);
        }
        if (IsWindowVisible(hwnd))
            PaintNonClient(hwnd, nullptr);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? w->smallIcon : w->bigIcon);
    }
    case WM_SETHOTKEY: {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        // A child window cannot have a hot key, so it is refused with -1, just like an unknown
        // handle.
        if (!w || w->IsChild())
            return -1;
        w->hotKey = static_cast<WORD>(wParam);
        return 1;
    }
    case WM_GETHOTKEY: {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        return w ? w->hotKey : 0;
    }
    case WM_QUERYDRAGICON: return static_cast<LRESULT>(GetClassLongA(hwnd, GCL_HICON));
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_PAINT: {
        // The empty pair is needed: BeginPaint validates the update region, and without it
        // WM_PAINT would be produced over and over.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VKEYTOITEM:
    // -1 tells the list box to carry out its own default action for the key.
    case WM_CHARTOITEM: return -1;
    case WM_SHOWWINDOW:
        // Owned popups follow their owner being minimised or restored.
        if (lParam == SW_PARENTCLOSING || lParam == SW_PARENTOPENING)
            ShowWindow(hwnd, wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
        return 0;
    }
    return 0;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    return proc(hwnd, msg, wParam, lParam);
}
