// Activation, keyboard focus and mouse capture. The desktop has one input state for the whole
// process (as if every thread's input were attached), so GetFocus answers the same on any thread.
#include "UserInternal.h"
#include "plat/Display.h"

namespace plat::user {
namespace {

// Activation and focus news for another thread's windows go without waiting: that thread may be
// waiting for this one (the platform delivers them asynchronously too).
void Tell(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool mine;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return;
        mine = w->tid == plat::CurrentThreadId();
    }
    if (mine)
        Send(hwnd, msg, wParam, lParam);
    else
        SendNotifyMessageA(hwnd, msg, wParam, lParam);
}

std::vector<HWND> TopLevelsOfThread(uint32_t tid) {
    std::vector<HWND> list;
    for (auto& c : Desktop()->children)
        if (c->tid == tid)
            list.push_back(c->handle);
    return list;
}

bool Shown(const Wnd* w) { return w && w->Visible() && !(w->style & WS_MINIMIZE); }

// Of the windows an owner holds disabled, the one that has its input: an enabled popup of it
// that is not the leaving window (the last active first).
Wnd* EnabledPopupOf(Wnd* owner, Wnd* leaving) {
    auto takes = [&](Wnd* p) {
        return p && p != leaving && p->owner == owner->handle && Shown(p) && !(p->style & WS_DISABLED) &&
               !(leaving && IsDescendant(leaving, p));
    };
    if (Wnd* last = Find(owner->lastActivePopup); takes(last))
        return last;
    for (auto& c : Desktop()->children)
        if (takes(c.get()))
            return c.get();
    return nullptr;
}

// The window that takes over activation from one going away: its owner when that can take it,
// or the modal window that holds the owner disabled; else the first visible, enabled top-level
// window. When every window left is disabled (a box that disabled them all ends), the owner or
// the first shown window still takes it, so the keys stay with the program once whoever disabled
// it enables it again.
HWND NextActive(HWND leaving) {
    Wnd* w = Find(leaving);
    Wnd* o = w ? Find(w->owner) : nullptr;
    if (Shown(o)) {
        if (!(o->style & WS_DISABLED))
            return o->handle;
        if (Wnd* popup = EnabledPopupOf(o, w))
            return popup->handle;
    }
    auto candidate = [&](Wnd* c, bool enabledOnly) {
        return c->handle != leaving && Shown(c) && !(enabledOnly && (c->style & WS_DISABLED)) &&
               !(c->exStyle & WS_EX_TOOLWINDOW) && !(w && IsDescendant(w, c));
    };
    for (auto& c : Desktop()->children)
        if (candidate(c.get(), true))
            return c->handle;
    if (Shown(o))
        return o->handle;
    for (auto& c : Desktop()->children)
        if (candidate(c.get(), false))
            return c->handle;
    return nullptr;
}

}  // namespace

void ActivateWindow(HWND hwnd, int how, bool setFocus) {
    HWND old;
    uint32_t oldTid = 0, newTid = 0;
    {
        Guard lock(Lock());
        old = Input().active;
        if (old == hwnd)
            return;
        if (Wnd* o = Find(old))
            oldTid = o->tid;
        else
            old = nullptr;
        if (hwnd) {
            Wnd* w = Find(hwnd);
            if (!w)
                return;
            w = TopLevelOf(w);
            hwnd = w->handle;
            if (hwnd == old)
                return;
            newTid = w->tid;
            if (newTid != plat::CurrentThreadId() && w->queue && w->queue->alive) {
                // The window's own thread activates it, as the platform has it do.
                PostLocal(w, hwnd, kInternalActivate, static_cast<WPARAM>(how), 0, true);
                return;
            }
        }
    }
    if (HasHooks(WH_CBT) && hwnd) {
        CBTACTIVATESTRUCT cbt{how == WA_CLICKACTIVE, old};
        if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd),
                      reinterpret_cast<LPARAM>(&cbt)))
            return;
    }
    if (old) {
        Tell(old, WM_NCACTIVATE, FALSE, 0);
        Tell(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
             reinterpret_cast<LPARAM>(hwnd));
    }
    std::vector<HWND> leaving, arriving;
    {
        Guard lock(Lock());
        // WM_ACTIVATE may have activated something else already.
        if (Input().active != old && Input().active != nullptr)
            return;
        Input().active = hwnd;
        Input().activeThread = newTid;
        if (oldTid != newTid) {
            if (oldTid)
                leaving = TopLevelsOfThread(oldTid);
            if (newTid)
                arriving = TopLevelsOfThread(newTid);
        }
        if (Wnd* w = Find(hwnd))
            UpdateLastActivePopup(w);
    }
    for (HWND h : leaving)
        Tell(h, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(newTid));
    if (!hwnd) {
        if (GetFocus())
            SetFocus(nullptr);
        return;
    }
    SetWindowPosInternal(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND h : arriving)
        Tell(h, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(oldTid));
    Tell(hwnd, WM_NCACTIVATE, TRUE, 0);
    Tell(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    if (!setFocus)
        return;
    // A window that did not take the focus itself gets it (unless minimised).
    HWND focus = GetFocus();
    bool inside;
    {
        Guard lock(Lock());
        Wnd* a = Find(hwnd);
        Wnd* f = Find(focus);
        inside = a && f && (f == a || IsDescendant(a, f));
        if (!a || (a->style & WS_MINIMIZE) || Input().active != hwnd)
            return;
    }
    if (!inside)
        SetFocus(hwnd);
}

void WindowGoingAway(HWND hwnd, bool destroying) {
    HWND focusTo = nullptr;
    bool moveFocus = false, wasActive = false, dropCapture = false;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return;
        Wnd* f = Find(Input().focus);
        if (f && (f == w || IsDescendant(w, f))) {
            moveFocus = true;
            if (w->IsChild() && w->parent && !w->parent->isDesktop && !w->parent->destroying)
                focusTo = w->parent->handle;
        }
        Wnd* a = Find(Input().active);
        wasActive = a && (a == w || IsDescendant(w, a));
        Wnd* c = Find(Input().capture);
        dropCapture = c && (c == w || IsDescendant(w, c));
        if (Input().trackLeave == hwnd)
            Input().trackLeave = nullptr;
    }
    if (dropCapture)
        ReleaseCapture();
    if (wasActive) {
        HWND next;
        {
            Guard lock(Lock());
            next = NextActive(hwnd);
        }
        ActivateWindow(next, WA_ACTIVE, true);
        moveFocus = false;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            Wnd* f = Find(Input().focus);
            if (w && f && (f == w || IsDescendant(w, f)))
                moveFocus = true, focusTo = nullptr;
        }
    }
    if (moveFocus)
        SetFocus(focusTo);
    (void)destroying;
}

WORD CurrentMouseKeys() {
    const BYTE* a = Input().async;
    WORD k = 0;
    if (a[VK_LBUTTON] & 0x80)
        k |= MK_LBUTTON;
    if (a[VK_RBUTTON] & 0x80)
        k |= MK_RBUTTON;
    if (a[VK_MBUTTON] & 0x80)
        k |= MK_MBUTTON;
    if (a[VK_SHIFT] & 0x80)
        k |= MK_SHIFT;
    if (a[VK_CONTROL] & 0x80)
        k |= MK_CONTROL;
    return k;
}

}  // namespace plat::user

using namespace plat::user;

HWND WINAPI SetFocus(HWND hwnd) {
    HWND old;
    {
        Guard lock(Lock());
        old = Input().focus;
        if (hwnd) {
            Wnd* w = Find(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (w->isDesktop)
                return nullptr;
            // A disabled window, or one inside a disabled window (a frame under a modal dialog),
            // takes no focus: the dialog keeps the keys.
            if (hwnd != old)
                for (const Wnd* p = w; p && !p->isDesktop; p = p->parent)
                    if (p->style & WS_DISABLED)
                        return nullptr;
            HWND top = TopLevelOf(w)->handle;
            if (Input().active != top) {
                lock.unlock();
                ActivateWindow(top, WA_ACTIVE, false);
                lock.lock();
                old = Input().focus;
                if (!Find(hwnd))
                    return nullptr;
            }
        }
        if (old == hwnd)
            return old;
    }
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd),
                                      reinterpret_cast<LPARAM>(old)))
        return nullptr;
    {
        Guard lock(Lock());
        Input().focus = hwnd;
    }
    if (old && IsWindow(old))
        Tell(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && GetFocus() == hwnd && IsWindow(hwnd))
        Tell(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return IsWindow(old) ? old : nullptr;
}

HWND WINAPI GetFocus(void) {
    Guard lock(Lock());
    return Find(Input().focus) ? Input().focus : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND old;
    {
        Guard lock(Lock());
        old = Input().active;
        if (hwnd) {
            Wnd* w = Find(hwnd);
            if (!w || w->IsChild()) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
    }
    ActivateWindow(hwnd, WA_ACTIVE, true);
    return old;
}

HWND WINAPI GetActiveWindow(void) {
    Guard lock(Lock());
    return Find(Input().active) ? Input().active : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            RemoteWindow r;
            if (FindRemote(hwnd, &r))
                return PostRemote(r, kInternalSetForeground, 0, 0);
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    HWND top = GetAncestor(hwnd, GA_ROOT);
    ActivateWindow(top, WA_ACTIVE, true);
    // The program in front: its real window comes up and takes the display's keyboard. A window
    // nobody sees takes no keys from the program that has them.
    if (IsWindowVisible(top))
        plat::display::RaisePresentedWindow();
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }

HWND WINAPI SetCapture(HWND hwnd) {
    HWND old;
    {
        Guard lock(Lock());
        if (hwnd && !Find(hwnd))
            return nullptr;
        old = Input().capture;
        if (!Find(old))
            old = nullptr;
        Input().capture = hwnd;
    }
    if (old && old != hwnd)
        Tell(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old;
    {
        Guard lock(Lock());
        old = Input().capture;
        Input().capture = nullptr;
        if (!Find(old))
            old = nullptr;
    }
    if (old)
        Tell(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    Guard lock(Lock());
    return Find(Input().capture) ? Input().capture : nullptr;
}

BOOL WINAPI FlashWindow(HWND hwnd, BOOL invert) {
    bool active;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        w->flashed = invert ? !w->flashed : false;
        active = w->ncActive;
        if (invert)
            w->ncActive = !w->ncActive;
    }
    PaintFrameNow(hwnd);
    return active;
}

BOOL WINAPI AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }
