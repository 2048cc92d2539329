// The MDI client window ("MDICLIENT") and the default procedures of MDI frames and children: the
// window layer names the class, this gives it its behaviour.
//
// The client keeps its children in creation order (the window menu numbers them in that order)
// and one active child. Activating a child brings it to the top, tells the old and the new child
// (WM_NCACTIVATE, then WM_MDIACTIVATE with wParam the child losing and lParam the child gaining
// activation) and gives it the focus when the frame is active. A maximised active child passes its
// state on to the child activated next. The window menu, when one was named, ends with a
// separator and up to nine "&n title" items whose ids run from idFirstChild.
#include <algorithm>
#include <vector>

#include "FrameInternal.h"
#include "plat/User.h"

namespace {

// Turns window messages into changes of one record per client window: the client's procedure
// unpacks WM_MDI messages and hands most of them to helpers that find the record through StateOf.
// The list of children in it is the hub, since activation, stepping and the window menu work on
// listed windows and menu ids are indexes into the list. CreateChild must therefore list a child
// before activating it, and DestroyChild passes activation on before taking the child off. The
// default procedures reach the same record from outside: the frame's through the client handle it
// is given, the child's through its parent window.
constexpr int kMaxMenuChildren = 9;

// Made in the client's WM_CREATE, deleted in its WM_NCDESTROY and kept in the window's extra
// bytes. It owns no handle: deleting it destroys neither the menu nor the children.
struct ClientState {
    HMENU hWindowMenu = NULL;
    UINT idFirstChild = 0;
    // NULL when no child is active. Only Activate and DestroyChild change it.
    HWND hActive = NULL;
    // The index here plus idFirstChild is both the child's window id and its menu command, so
    // erasing one entry renumbers those behind it at the next refresh.
    std::vector<HWND> children;  // creation order
    bool menuListed = false;     // the separator and items are in the window menu
    // True while Activate sends its messages. A call to Activate from one of their handlers then
    // returns at once instead of starting a second change inside the first.
    bool activating = false;
    // Counts default placements. CreateChild takes it modulo the steps that fit in the client;
    // Cascade sets it to the number of windows it has just placed.
    int nextCascade = 0;
};

// Null is a normal answer: for a NULL handle, before WM_CREATE has stored the record and after
// WM_NCDESTROY has cleared it. The handle must be that of a client window, because offset 0 of the
// extra bytes is taken for the pointer whatever the class.
ClientState* StateOf(HWND hClient) {
    if (!hClient)
        return nullptr;
    return reinterpret_cast<ClientState*>(::GetWindowLongPtrA(hClient, 0));
}

bool IsMdiClient(HWND hWnd) {
    // A longer class name is cut to 15 characters, which still cannot equal the nine of
    // "MDICLIENT", so truncation gives no false match.
    char name[16] = "";
    ::GetClassNameA(hWnd, name, sizeof name);
    return ::lstrcmpiA(name, "MDICLIENT") == 0;
}

// One caption plus one frame edge, so that each window of a cascade leaves the caption of the one
// behind it in view.
int CascadeStep() { return ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME); }

// The children that arranging and MDINEXT consider, in z-order from the top.
std::vector<HWND> VisibleChildren(HWND hClient, bool skipDisabled, bool skipIconic) {
    // The result is a snapshot. Callers move and reorder windows while they loop over it, which
    // would upset a live walk along GW_HWNDNEXT.
    std::vector<HWND> result;
    ClientState* s = StateOf(hClient);
    for (HWND h = ::GetTopWindow(hClient); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // Other windows whose parent is the client are passed over; only those listed by
        // CreateChild count.
        if (s && std::find(s->children.begin(), s->children.end(), h) == s->children.end())
            continue;
        if (!::IsWindowVisible(h))
            continue;
        if (skipDisabled && !::IsWindowEnabled(h))
            continue;
        if (skipIconic && ::IsIconic(h))
            continue;
        result.push_back(h);
    }
    return result;
}

// The window menu: the children listed after a separator, the active one checked.
void RefreshWindowMenu(HWND hClient) {
    ClientState* s = StateOf(hClient);
    if (!s)
        return;
    // Ids follow the order of creation.
    for (size_t i = 0; i < s->children.size(); ++i)
        ::SetWindowLongPtrA(s->children[i], GWL_ID, static_cast<LONG_PTR>(s->idFirstChild + i));
    // The ids above are renumbered even when there is no menu to fill, so this test has to come
    // after that loop.
    HMENU hMenu = s->hWindowMenu;
    if (!hMenu || !::IsMenu(hMenu))
        return;
    // Take the old list out.
    for (int i = ::GetMenuItemCount(hMenu) - 1; i >= 0; --i) {
        // The walk runs from the last item down because deleting by position shifts the items
        // behind it; those still to be looked at keep their positions.
        UINT id = ::GetMenuItemID(hMenu, i);
        if (id >= s->idFirstChild && id < s->idFirstChild + kMaxMenuChildren)
            ::DeleteMenu(hMenu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    // The flag records that a separator was added here. Without it, a refresh would also delete a
    // separator with which the menu ended by itself.
    if (s->menuListed) {
        int n = ::GetMenuItemCount(hMenu);
        if (n > 0 && (::GetMenuState(hMenu, static_cast<UINT>(n - 1), MF_BYPOSITION) &
                      MF_SEPARATOR))
            ::DeleteMenu(hMenu, static_cast<UINT>(n - 1), MF_BYPOSITION);
        s->menuListed = false;
    }
    // The digit counts listed children, the id counts all of them. With A hidden and B and C
    // visible, B is shown as "&1 B" but has the id idFirstChild + 1, which DefFrameProcA turns
    // back into index 1, again B.
    int nListed = 0;
    for (size_t i = 0; i < s->children.size() && nListed < kMaxMenuChildren; ++i) {
        HWND hChild = s->children[i];
        if (!::IsWindowVisible(hChild))
            continue;
        if (!s->menuListed) {
            ::AppendMenuA(hMenu, MF_SEPARATOR, 0, NULL);
            s->menuListed = true;
        }
        // Titles are cut to 255 characters here.
        char title[256] = "";
        ::GetWindowTextA(hChild, title, sizeof title);
        CString text;
        text.Format("&%d %s", nListed + 1, title);
        UINT flags = MF_STRING | (hChild == s->hActive ? MF_CHECKED : MF_UNCHECKED);
        ::AppendMenuA(hMenu, flags, s->idFirstChild + i, text);
        ++nListed;
    }
}

// The rectangle (client coordinates) a maximised child takes: the client area with the child's
// frame outside it.
RECT MaximizedRect(HWND hClient, HWND hChild) {
    RECT rc;
    ::GetClientRect(hClient, &rc);
    // Left and top come out negative. If the frame is 4 wide and the caption 19 high, a client of
    // 800 by 600 gives (-4, -23) to (804, 604), so that just the child's own client area shows.
    DWORD style = static_cast<DWORD>(::GetWindowLongA(hChild, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(hChild, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&rc, style & ~WS_MAXIMIZE, FALSE, exStyle);
    return rc;
}

// Makes a listed child the active one, or none when hNew is NULL. The old child hears of the loss
// before the new one hears of the gain, and all messages are sent, not posted, so the handlers
// have run when this returns. Activating the child that is already active only raises it, without
// messages.
void Activate(HWND hClient, HWND hNew) {
    ClientState* s = StateOf(hClient);
    if (!s || s->activating)
        return;
    // A child whose creation is still running is not listed yet, so activation asked for from its
    // WM_CREATE has no effect.
    if (hNew && std::find(s->children.begin(), s->children.end(), hNew) == s->children.end())
        return;
    HWND hOld = s->hActive;
    if (hOld == hNew) {
        if (hNew)
            ::SetWindowPos(hNew, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    s->activating = true;
    // Read before any message goes out, because the handlers and the ShowWindow calls below can
    // change the old child's state.
    bool wasMaximized = hOld && ::IsWindow(hOld) && ::IsZoomed(hOld);
    // Set ahead of the messages, so a handler that sends WM_MDIGETACTIVE or rebuilds the window
    // menu already sees the new child.
    s->hActive = hNew;
    if (hOld && ::IsWindow(hOld)) {
        ::SendMessageA(hOld, WM_NCACTIVATE, FALSE, 0);
        ::SendMessageA(hOld, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld),
                       reinterpret_cast<LPARAM>(hNew));
    }
    if (hNew) {
        // The maximised state goes to the child that takes over.
        if (wasMaximized && !::IsZoomed(hNew)) {
            ::ShowWindow(hNew, SW_SHOWMAXIMIZED);
            if (::IsWindow(hOld))
                ::ShowWindow(hOld, SW_SHOWNOACTIVATE);
        }
        ::SetWindowPos(hNew, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::SendMessageA(hNew, WM_NCACTIVATE, TRUE, 0);
        ::SendMessageA(hNew, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld),
                       reinterpret_cast<LPARAM>(hNew));
        // The keyboard follows when the frame is the active window.
        HWND hFrame = ::GetParent(hClient);
        // Focus moves only if the frame is active or already holds the focus somewhere inside, so
        // activating a child from code does not pull the keyboard from another window. Focus that
        // is already within the new child stays on its control.
        HWND hFocus = ::GetFocus();
        if (hFrame && (::GetActiveWindow() == hFrame || (hFocus && ::IsChild(hFrame, hFocus))) &&
            !(hFocus && ::IsChild(hNew, hFocus)))
            ::SetFocus(hNew);
    }
    s->activating = false;
    RefreshWindowMenu(hClient);
}

// Creates the child hidden and unmaximised, lists it, and only then shows and activates it.
// Returns NULL if there is no record, no structure or no window.
HWND CreateChild(HWND hClient, const MDICREATESTRUCTA* pmcs) {
    ClientState* s = StateOf(hClient);
    if (!s || !pmcs)
        return NULL;
    DWORD style = pmcs->style;
    DWORD clientStyle = static_cast<DWORD>(::GetWindowLongA(hClient, GWL_STYLE));
    // Without MDIS_ALLCHILDSTYLES the child gets the usual caption, border and buttons whatever
    // the caller asked for; with it the caller's bits are kept.
    if (!(clientStyle & MDIS_ALLCHILDSTYLES))
        style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME |
                 WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    style = (style | WS_CHILD | WS_CLIPSIBLINGS) & ~WS_POPUP;
    bool bVisible = (style & WS_VISIBLE) != 0;
    bool bMaximize = (style & WS_MAXIMIZE) != 0;
    // Both bits are held back until the child is listed, since Activate refuses a window that is
    // not on the list.
    style &= ~(WS_VISIBLE | WS_MAXIMIZE);

    // Default places cascade from the top-left corner.
    RECT rcClient;
    ::GetClientRect(hClient, &rcClient);
    int x = pmcs->x, y = pmcs->y, cx = pmcs->cx, cy = pmcs->cy;
    // A default x decides for both coordinates; the y that was passed is then ignored.
    if (x == CW_USEDEFAULT) {
        int step = CascadeStep();
        int n = s->nextCascade++;
        // The steps that fit in the upper half of the client, at least 1 so that the modulo never
        // divides by zero. With a height of 600 and a step of 27 the limit is 11, so placement
        // number 12 lands at 1 * 27 = 27.
        int limit = std::max(1, (rcClient.bottom - rcClient.top) / 2 / std::max(1, step));
        x = y = (n % limit) * step;
    }
    // The width decides for the height as well: in a client of 800 by 600 a default width gives
    // 600 by 450, even if a height was passed.
    if (cx == CW_USEDEFAULT || cx == 0) {
        cx = (rcClient.right - rcClient.left) * 3 / 4;
        cy = (rcClient.bottom - rcClient.top) * 3 / 4;
    }
    // The index the child will have once it is appended. RefreshWindowMenu sets the ids again, so
    // a change of the list during creation does no lasting harm to them.
    UINT id = s->idFirstChild + static_cast<UINT>(s->children.size());
    HWND hChild = ::CreateWindowExA(WS_EX_MDICHILD, pmcs->szClass, pmcs->szTitle, style, x, y, cx,
                                    cy, hClient, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                    reinterpret_cast<HINSTANCE>(pmcs->hOwner),
                                    const_cast<MDICREATESTRUCTA*>(pmcs));
    if (!hChild)
        return NULL;
    s = StateOf(hClient);  // creation may have run anything
    if (!s)
        return hChild;
    s->children.push_back(hChild);
    if (bVisible) {
        // A child created while the active one is maximised opens maximised too. This is read
        // before Activate replaces the active child.
        BOOL bActiveMaximized = s->hActive && ::IsZoomed(s->hActive);
        ::ShowWindow(hChild, (bMaximize || bActiveMaximized) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        Activate(hClient, hChild);
    } else {
        RefreshWindowMenu(hClient);
    }
    return hChild;
}

// Passes activation on, takes the child off the list, destroys the window and rebuilds the menu,
// in that order. The entry is erased for good only here, so a child has to be destroyed through
// WM_MDIDESTROY and not by a bare DestroyWindow. A window that is not listed is left as it is.
void DestroyChild(HWND hClient, HWND hChild) {
    ClientState* s = StateOf(hClient);
    if (!s || !hChild)
        return;
    auto it = std::find(s->children.begin(), s->children.end(), hChild);
    if (it == s->children.end())
        return;
    if (s->hActive == hChild) {
        // The next visible child takes over; without one nothing is active.
        HWND hNext = NULL;
        // The list comes in z-order, so the topmost other visible child is chosen. Disabled and
        // minimised ones qualify.
        for (HWND h : VisibleChildren(hClient, false, false)) {
            if (h != hChild) {
                hNext = h;
                break;
            }
        }
        if (hNext) {
            Activate(hClient, hNext);
        } else {
            // Cleared before the two messages, so their handlers find no active child. The zero
            // lParam tells the child that nobody takes over.
            s->hActive = NULL;
            ::SendMessageA(hChild, WM_NCACTIVATE, FALSE, 0);
            ::SendMessageA(hChild, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hChild), 0);
        }
    }
    // The messages above may have run handlers that end the client, so the record is fetched anew,
    // and the entry is searched again because the earlier iterator may be stale.
    s = StateOf(hClient);
    if (s) {
        auto pos = std::find(s->children.begin(), s->children.end(), hChild);
        if (pos != s->children.end())
            s->children.erase(pos);
    }
    ::DestroyWindow(hChild);
    if (StateOf(hClient))
        RefreshWindowMenu(hClient);
}

// Steps through visible, enabled children in z-order. From A B C with A active, forward activates
// B and sinks A, giving B C A, then C A B. Backward takes the bottom one, giving C A B, then B C
// A. A NULL hFrom stands for the active child.
void Next(HWND hClient, HWND hFrom, BOOL bPrev) {
    ClientState* s = StateOf(hClient);
    if (!s)
        return;
    if (!hFrom)
        hFrom = s->hActive;
    std::vector<HWND> order = VisibleChildren(hClient, true, false);
    if (order.size() < 2)
        return;
    HWND hTarget = bPrev ? order.back() : NULL;
    if (!bPrev) {
        auto it = std::find(order.begin(), order.end(), hFrom);
        // A start that is last or not in the list, for instance because it is hidden, leads to the
        // topmost child.
        hTarget = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
    }
    if (hTarget == hFrom)
        return;
    Activate(hClient, hTarget);
    // Going forward, the one left behind goes to the bottom so that the cycle goes round.
    if (!bPrev && hFrom && ::IsWindow(hFrom))
        ::SetWindowPos(hFrom, HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Arranging gives each child a new place and size, which has to start from a restored window.
void RestoreMaximized(HWND hClient) {
    ClientState* s = StateOf(hClient);
    if (s && s->hActive && ::IsZoomed(s->hActive))
        ::ShowWindow(s->hActive, SW_RESTORE);
}

// Lays the children that are not minimised side by side, or one above another with
// MDITILE_HORIZONTAL, starting with the topmost. Returns FALSE if there are none.
BOOL Tile(HWND hClient, UINT flags) {
    RestoreMaximized(hClient);
    std::vector<HWND> wins = VisibleChildren(hClient, (flags & MDITILE_SKIPDISABLED) != 0, true);
    if (wins.empty())
        return FALSE;
    RECT rc;
    ::GetClientRect(hClient, &rc);
    int n = static_cast<int>(wins.size());
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    for (int i = 0; i < n; ++i) {
        int x, y, cx, cy;
        if (flags & MDITILE_HORIZONTAL) {
            x = 0;
            cx = w;
            // Each size is the difference of two rounded edges, so the strips meet without gaps
            // and fill the client. A height of 100 for three children gives edges 0, 33, 66 and
            // 100, hence heights 33, 33 and 34.
            y = h * i / n;
            cy = h * (i + 1) / n - y;
        } else {
            y = 0;
            cy = h;
            x = w * i / n;
            cx = w * (i + 1) / n - x;
        }
        ::SetWindowPos(wins[static_cast<size_t>(i)], NULL, x, y, cx, cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL Cascade(HWND hClient, UINT flags) {
    RestoreMaximized(hClient);
    std::vector<HWND> wins = VisibleChildren(hClient, (flags & MDITILE_SKIPDISABLED) != 0, true);
    if (wins.empty())
        return FALSE;
    RECT rc;
    ::GetClientRect(hClient, &rc);
    int step = CascadeStep();
    int n = static_cast<int>(wins.size());
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Sized so that the last window just reaches the far corner: 800 wide, four windows and a step
    // of 25 give 800 - 75 = 725, and the last one spans 75 to 800. With many windows half the
    // client is the lower bound, and the last ones reach past the edge.
    int cx = std::max(w - (n - 1) * step, w / 2);
    int cy = std::max(h - (n - 1) * step, h / 2);
    // The bottom of the z-order first, so that the active child ends on top at the front.
    for (int i = 0; i < n; ++i) {
        HWND hWnd = wins[static_cast<size_t>(n - 1 - i)];
        ::SetWindowPos(hWnd, HWND_TOP, i * step, i * step, cx, cy, SWP_NOACTIVATE);
    }
    // The next child with a default place carries on the staircase where these windows end.
    StateOf(hClient)->nextCascade = n;
    return TRUE;
}

void IconArrange(HWND hClient) {
    RECT rc;
    ::GetClientRect(hClient, &rc);
    int cx = ::GetSystemMetrics(SM_CXMINIMIZED), cy = ::GetSystemMetrics(SM_CYMINIMIZED);
    // Rows fill from the bottom left corner and grow upwards.
    int x = 0, y = rc.bottom - cy;
    for (HWND h : VisibleChildren(hClient, false, false)) {
        if (!::IsIconic(h))
            continue;
        ::SetWindowPos(h, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += cx;
        // Tests whether one more would fit. With a width of 500 and 160 for each, x goes 0, 160,
        // 320, and then 480 + 160 is too much, so three stand in a row.
        if (x + cx > rc.right) {
            x = 0;
            y -= cy;
        }
    }
}

LRESULT CALLBACK MdiClientProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        auto* s = new ClientState;
        auto* lpcs = reinterpret_cast<LPCREATESTRUCT>(lParam);
        // Without creation data the client still works, but with no window menu and child ids that
        // start at 0.
        if (lpcs && lpcs->lpCreateParams) {
            auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(lpcs->lpCreateParams);
            s->hWindowMenu = static_cast<HMENU>(ccs->hWindowMenu);
            s->idFirstChild = ccs->idFirstChild;
        }
        ::SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(s));
        break;
    }
    case WM_NCDESTROY: {
        // Freed here and not in WM_DESTROY because child windows are destroyed between the two
        // messages, and their default procedure still looks the record up. The slot is cleared
        // first so that later lookups give null.
        ClientState* s = StateOf(hWnd);
        ::SetWindowLongPtrA(hWnd, 0, 0);
        delete s;
        break;
    }
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(
            CreateChild(hWnd, reinterpret_cast<const MDICREATESTRUCTA*>(lParam)));
    case WM_MDIDESTROY:
        DestroyChild(hWnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIACTIVATE:
        Activate(hWnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE: {
        ClientState* s = StateOf(hWnd);
        HWND hActive = s ? s->hActive : NULL;
        // The flag is optional; it is set to FALSE when no child is active.
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = hActive && ::IsZoomed(hActive);
        return reinterpret_cast<LRESULT>(hActive);
    }
    case WM_MDINEXT:
        Next(hWnd, reinterpret_cast<HWND>(wParam), static_cast<BOOL>(lParam));
        return 0;
    case WM_MDIMAXIMIZE:
        if (wParam)
            ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED);
        return 0;
    case WM_MDIRESTORE:
        if (wParam)
            ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
        return 0;
    case WM_MDITILE:
        return Tile(hWnd, static_cast<UINT>(wParam));
    case WM_MDICASCADE:
        return Cascade(hWnd, static_cast<UINT>(wParam));
    case WM_MDIICONARRANGE:
        IconArrange(hWnd);
        return 0;
    case WM_MDISETMENU: {
        ClientState* s = StateOf(hWnd);
        HWND hFrame = ::GetParent(hWnd);
        HMENU hOld = hFrame ? ::GetMenu(hFrame) : NULL;
        if (s) {
            if (lParam || wParam) {
                // The list leaves the old window menu.
                HMENU hKeep = s->hWindowMenu;
                // With the children set aside, the refresh only removes items and adds none, and
                // no ids change. It has to run while hWindowMenu is still the old menu, as the
                // refresh works on that one.
                std::vector<HWND> kept = std::move(s->children);
                s->children.clear();
                RefreshWindowMenu(hWnd);
                s->children = std::move(kept);
                s->hWindowMenu = hKeep;
            }
            if (lParam)
                s->hWindowMenu = reinterpret_cast<HMENU>(lParam);
        }
        if (wParam && hFrame && reinterpret_cast<HMENU>(wParam) != hOld)
            ::SetMenu(hFrame, reinterpret_cast<HMENU>(wParam));
        RefreshWindowMenu(hWnd);
        return reinterpret_cast<LRESULT>(hOld);
    }
    case WM_MDIREFRESHMENU: {
        RefreshWindowMenu(hWnd);
        HWND hFrame = ::GetParent(hWnd);
        return reinterpret_cast<LRESULT>(hFrame ? ::GetMenu(hFrame) : NULL);
    }
    case WM_SIZE: {
        ClientState* s = StateOf(hWnd);
        // A maximised child does not follow the client by itself; it gets the same rectangle as in
        // WM_GETMINMAXINFO.
        if (s && s->hActive && ::IsZoomed(s->hActive)) {
            RECT rc = MaximizedRect(hWnd, s->hActive);
            ::SetWindowPos(s->hActive, NULL, rc.left, rc.top, rc.right - rc.left,
                           rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    }
    case WM_SETFOCUS: {
        ClientState* s = StateOf(hWnd);
        // The client keeps the keyboard for itself only when there is no active child or it is
        // minimised.
        if (s && s->hActive && !::IsIconic(s->hActive)) {
            ::SetFocus(s->hActive);
            return 0;
        }
        break;
    }
    case WM_PARENTNOTIFY:
        // A click into an inactive child activates it.
        if (LOWORD(wParam) == WM_LBUTTONDOWN || LOWORD(wParam) == WM_RBUTTONDOWN) {
            // The casts through short keep the sign of coordinates left of or above the client.
            POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Gives the client itself when the point hits no child, hence the comparison below.
            HWND hChild = ::ChildWindowFromPoint(hWnd, pt);
            ClientState* s = StateOf(hWnd);
            if (s && hChild && hChild != hWnd && hChild != s->hActive)
                Activate(hWnd, hChild);
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, msg, wParam, lParam);
}

// The client's class replaces the window layer's placeholder when the framework loads.
struct RegisterClientClass {
    RegisterClientClass() {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = 0;
        wc.lpfnWndProc = &MdiClientProc;
        // Must have room for the pointer that StateOf reads at offset 0.
        wc.cbWndExtra = 16;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "MDICLIENT";
        plat::user::RegisterSystemClass(wc);
    }
} g_registerClientClass;

HWND ClientOf(HWND hChild) {
    HWND hParent = ::GetParent(hChild);
    return hParent && IsMdiClient(hParent) ? hParent : NULL;
}

}  // namespace

// ---- default procedures -------------------------------------------------------------------------

LRESULT WINAPI DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam,
                             LPARAM lParam) {
    // Null until the client exists and after it is gone, so frame messages from those times fall
    // through to the defaults.
    ClientState* s = hWndMDIClient && ::IsWindow(hWndMDIClient) ? StateOf(hWndMDIClient) : nullptr;
    switch (uMsg) {
    case WM_COMMAND:
        if (s && lParam == 0) {
            UINT id = LOWORD(wParam);
            // Tested before the system commands below, because the child ids that CMDIFrameWnd
            // uses lie in the 0xF000 range as well.
            if (id >= s->idFirstChild && id < s->idFirstChild + s->children.size()) {
                // A child chosen from the window menu.
                HWND hChild = s->children[id - s->idFirstChild];
                if (::IsIconic(hChild))
                    ::ShowWindow(hChild, SW_RESTORE);
                Activate(hWndMDIClient, hChild);
                return 0;
            }
            if ((id & 0xF000) == 0xF000 && s->hActive) {
                // System commands of a maximised child's menu.
                return ::SendMessageA(s->hActive, WM_SYSCOMMAND, id, lParam);
            }
        }
        break;
    case WM_SETFOCUS:
        // The client in turn passes the focus to its active child.
        if (hWndMDIClient && ::IsWindow(hWndMDIClient)) {
            ::SetFocus(hWndMDIClient);
            return 0;
        }
        break;
    case WM_SIZE:
        if (hWndMDIClient && ::IsWindow(hWndMDIClient))
            ::MoveWindow(hWndMDIClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        break;
    case WM_NCACTIVATE:
        // The active child's caption follows the frame's.
        if (s && s->hActive)
            ::SendMessageA(s->hActive, WM_NCACTIVATE, wParam, 0);
        break;
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT WINAPI DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // NULL when the parent is no MDI client; most messages then get plain default handling.
    HWND hClient = ClientOf(hWnd);
    switch (uMsg) {
    case WM_CHILDACTIVATE:
        if (hClient)
            Activate(hClient, hWnd);
        return 0;
    case WM_CLOSE:
        // Closing goes through the client, so that another child is activated and the list and
        // menu are kept right.
        if (hClient) {
            ::SendMessageA(hClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        }
        break;
    case WM_MOUSEACTIVATE: {
        LRESULT r = ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
        ClientState* s = StateOf(hClient);
        if (s && s->hActive != hWnd)
            Activate(hClient, hWnd);
        return r;
    }
    case WM_SETFOCUS: {
        ClientState* s = StateOf(hClient);
        // Activate itself moves the focus, which brings this message back; the flag keeps that
        // from counting as a new request.
        if (s && s->hActive != hWnd && !s->activating)
            Activate(hClient, hWnd);
        break;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system and have to be masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            if (hClient) {
                ::SendMessageA(hClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd),
                               (wParam & 0xFFF0) == SC_PREVWINDOW);
                return 0;
            }
            break;
        default:
            break;
        }
        break;
    case WM_GETMINMAXINFO: {
        LRESULT r = ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
        if (hClient) {
            // Maximised, the child fills the client with its frame outside.
            auto* pmmi = reinterpret_cast<MINMAXINFO*>(lParam);
            RECT rc = MaximizedRect(hClient, hWnd);
            pmmi->ptMaxPosition.x = rc.left;
            pmmi->ptMaxPosition.y = rc.top;
            pmmi->ptMaxSize.x = rc.right - rc.left;
            pmmi->ptMaxSize.y = rc.bottom - rc.top;
            // The default limit can be smaller than the client plus the frame, and would then cut
            // the maximised size.
            pmmi->ptMaxTrackSize.x = std::max(pmmi->ptMaxTrackSize.x, pmmi->ptMaxSize.x);
            pmmi->ptMaxTrackSize.y = std::max(pmmi->ptMaxTrackSize.y, pmmi->ptMaxSize.y);
        }
        return r;
    }
    case WM_SIZE:
    case WM_SETTEXT: {
        // The default runs first because it stores the new text that the menu refresh reads back.
        LRESULT r = ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
        if (hClient && uMsg == WM_SETTEXT)
            RefreshWindowMenu(hClient);
        return r;
    }
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg) {
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    ClientState* s = StateOf(hWndClient);
    if (!s || !s->hActive)
        return FALSE;
    // A negative key state means the key is down, so this asks for Ctrl without Alt.
    if (::GetKeyState(VK_CONTROL) >= 0 || ::GetKeyState(VK_MENU) < 0)
        return FALSE;
    switch (lpMsg->wParam) {
    // Posted, so the child closes when the message loop gets to it and not while this key is still
    // being translated.
    case VK_F4:
        ::PostMessageA(s->hActive, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    case VK_F6:
    // The zero start handle means the active child; Shift reverses the direction.
    case VK_TAB:
        ::SendMessageA(hWndClient, WM_MDINEXT, 0, ::GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    default:
        return FALSE;
    }
}

HWND WINAPI CreateMDIWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                             int nWidth, int nHeight, HWND hWndParent, HINSTANCE hInstance,
                             LPARAM lParam) {
    // A local is enough because SendMessage returns only after the child was created. The parent
    // handle has to be the client, not the frame.
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = lpClassName;
    mcs.szTitle = lpWindowName;
    mcs.hOwner = hInstance;
    mcs.x = X;
    mcs.y = Y;
    mcs.cx = nWidth;
    mcs.cy = nHeight;
    mcs.style = dwStyle;
    mcs.lParam = lParam;
    return reinterpret_cast<HWND>(
        ::SendMessageA(hWndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}
