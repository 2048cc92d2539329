// Windows: creation and destruction, the tree of parents, children and owners, window longs, texts,
// properties, enumeration and finding, and coordinate mapping.
#include <algorithm>
#include <cstring>

#include "UserInternal.h"
#include "plat/CodePage.h"
#include "plat/Display.h"

namespace plat::user {
namespace {

// Counts default placements. It has no lock of its own: DefaultPlacement changes it while
// CreateWindowExA holds the user lock.
int g_cascade = 0;

// Win32 lets a name pointer carry a 16-bit atom instead of an address, so values up to 0xFFFF must
// not be read as text. Null passes this test too, which is why the property functions turn it away
// before building a key.
bool IsAtom(LPCSTR s) { return reinterpret_cast<uintptr_t>(s) <= 0xFFFF; }

// One map serves both kinds of property name. Atom 5 gets the key "#5", and text is upper-cased,
// so "Icon" and "ICON" name the same property. EnumPropsA therefore reports text names in upper
// case.
std::string PropKey(LPCSTR name) {
    if (IsAtom(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return plat::AnsiUpper(name);
}

bool EqualNoCase(const std::string& a, const char* b) {
    return plat::AnsiUpper(a) == plat::AnsiUpper(b);
}

// Where a new sibling goes: child windows below their siblings (dialog order is creation order),
// top-level windows on top of their band.
void Link(Wnd* parent, const std::shared_ptr<Wnd>& w) {
    // The list runs from top to bottom: index 0 is the topmost sibling, and both hit testing and
    // GetTopWindow read it from the front.
    auto& kids = parent->children;
    if (!parent->isDesktop) {
        kids.push_back(w);
        return;
    }
    // A topmost window goes to index 0. Any other goes just below the topmost ones: with two
    // topmost windows at the front, it lands at index 2.
    size_t at = 0;
    if (!(w->exStyle & WS_EX_TOPMOST))
        while (at < kids.size() && (kids[at]->exStyle & WS_EX_TOPMOST))
            ++at;
    kids.insert(kids.begin() + at, w);
}

// Takes the window out of its parent's list but leaves w->parent as it was. The erase drops the
// list's shared reference, so SetParent takes one of its own with FindShared first.
void Unlink(Wnd* w) {
    if (!w->parent)
        return;
    auto& kids = w->parent->children;
    for (auto it = kids.begin(); it != kids.end(); ++it)
        if (it->get() == w) {
            kids.erase(it);
            break;
        }
}

// The targets are collected under the lock and messaged after it is released, because the
// procedures may call back in or destroy windows.
void SendParentNotify(HWND hwnd, UINT event) {
    // To every ancestor up to the top-level window, unless a window on the way says no.
    std::vector<std::pair<HWND, WPARAM>> targets;
    LPARAM child = reinterpret_cast<LPARAM>(hwnd);
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        while (w && w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent &&
               !w->parent->isDesktop) {
            // The id in the high word belongs to the child on that level, while lParam stays the
            // window that started it. With a button of id 7 in a panel of id 3 in a frame, the
            // panel gets 7, the frame gets 3, and both get the button's handle.
            targets.emplace_back(w->parent->handle, MAKEWPARAM(event, w->id));
            w = w->parent;
        }
    }
    for (auto& [parent, wp] : targets)
        Send(parent, WM_PARENTNOTIFY, wp, child);
}

// Destruction in the platform's order: WM_DESTROY goes down the tree, WM_NCDESTROY comes back up.
void SendDestroy(HWND hwnd) {
    Send(hwnd, WM_DESTROY, 0, 0);
    // The children are listed after WM_DESTROY has been handled, so any the procedure destroyed
    // itself are not in the list. Handles are kept rather than pointers, since a handler further
    // down may free a sibling.
    std::vector<HWND> kids;
    {
        Guard lock(Lock());
        if (Wnd* w = Find(hwnd))
            for (auto& c : w->children)
                kids.push_back(c->handle);
    }
    for (HWND k : kids) {
        {
            Guard lock(Lock());
            Wnd* c = Find(k);
            // A child already marked is being destroyed by a call further up the stack and must
            // not get WM_DESTROY twice. Setting the mark also makes a DestroyWindow from the
            // child's own handler return at once.
            if (!c || c->destroying)
                continue;
            c->destroying = true;
        }
        SendDestroy(k);
    }
}

void Free(const std::shared_ptr<Wnd>& w) {
    // Under the lock.
    KillWindowTimers(w->handle);
    ReleaseWindowDCs(w.get());
    if (w->TopLevel()) {
        UnpublishWindow(w->handle);
        NoteDesktopShowing();
    }
    // The flag says whether this window is included in its queue's paint count. Count and flag
    // change together, so the window is taken off the count once only.
    if (w->countedForPaint && w->queue) {
        w->queue->paintCount--;
        w->countedForPaint = false;
    }
    w->update = Region();
    Unlink(w.get());
    // Code that still holds a shared pointer can see from this flag that the window is no longer
    // live.
    w->destroyed = true;
    w->cls->windows--;
    // Input state is kept as bare handles. A handle left here would point at whichever window is
    // given the same value next.
    InputState& in = Input();
    if (in.focus == w->handle)
        in.focus = nullptr;
    if (in.active == w->handle)
        in.active = nullptr;
    if (in.capture == w->handle)
        in.capture = nullptr;
    // A click on a window that is gone pairs with nothing: a new window may get the same handle
    // at once, and its first press must not become a double click.
    if (in.lastClickWnd == w->handle)
        in.lastClickWnd = nullptr;
    // Nor is anything posted to it delivered, to whatever window gets the handle next.
    if (w->queue) {
        auto& posted = w->queue->posted;
        const HWND gone = w->handle;
        // Internal entries stay in the queue even when they name this window; only ordinary posted
        // messages are removed.
        posted.erase(std::remove_if(posted.begin(), posted.end(),
                                    [gone](const PostedMessage& p) { return !p.internal && p.msg.hwnd == gone; }),
                     posted.end());
        RefreshPresent(*w->queue);
    }
    // From here on the handle no longer finds this window and may be given out again, so what is
    // stored under it has to be cleared before this point.
    UnregisterHandle(w->handle);
}

// The second pass of destruction. Recursing before sending makes WM_NCDESTROY reach the innermost
// windows first, and each window is freed right after its own message.
void FinishDestroy(HWND hwnd) {
    std::vector<HWND> kids;
    HMENU menu = nullptr;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return;
        for (auto& c : w->children)
            kids.push_back(c->handle);
        // The id field holds the menu handle for a window that is not a child, and the control id
        // for a child, which must not be destroyed as a menu. It is read after the WM_DESTROY
        // pass, so a handler that detached the menu with SetMenu keeps it.
        if (!w->IsChild())
            menu = reinterpret_cast<HMENU>(w->id);
    }
    for (HWND k : kids)
        FinishDestroy(k);
    CaretWindowGone(hwnd);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    // The procedure ran without the lock and may have changed the tree, so the window is looked up
    // again. The shared pointer keeps it alive through Free.
    Guard lock(Lock());
    auto w = FindShared(hwnd);
    if (!w)
        return;
    // Children the procedures made meanwhile go along without messages.
    while (!w->children.empty()) {
        auto c = w->children.front();
        std::function<void(const std::shared_ptr<Wnd>&)> drop = [&](const std::shared_ptr<Wnd>& x) {
            while (!x->children.empty())
                drop(x->children.front());
            Free(x);
        };
        drop(c);
    }
    Free(w);
    // The menu goes last, when its window no longer exists, and the hook is called with the lock
    // released.
    if (menu && GetMenuBarHooks().destroyMenu) {
        lock.unlock();
        GetMenuBarHooks().destroyMenu(menu);
    }
}

// Default position and size of overlapped windows made with CW_USEDEFAULT.
void DefaultPlacement(int* x, int* y, int* cx, int* cy, bool sizeDefault, bool posDefault) {
    RECT work = WorkArea();
    if (posDefault) {
        // Each new window is shifted by one caption and frame height, so the title bars of the
        // ones before stay visible. With a step of 27 the offsets run 0, 27, 54 up to 189, and the
        // ninth window starts at 0 again.
        int step = Metric(SM_CYCAPTION) + Metric(SM_CYFRAME);
        int n = g_cascade++ % 8;
        *x = work.left + n * step;
        *y = work.top + n * step;
    }
    // Three quarters of the work area: 1200 by 800 gives 900 by 600. Position and size are
    // defaulted independently of each other.
    if (sizeDefault) {
        *cx = Width(work) * 3 / 4;
        *cy = Height(work) * 3 / 4;
    }
}

}  // namespace

// A top-level window is one whose parent is the desktop, and it is returned unchanged. Null gives
// null. Owners are not followed, so an owned popup is its own top-level window.
Wnd* TopLevelOf(Wnd* w) {
    while (w && w->parent && !w->parent->isDesktop)
        w = w->parent;
    return w;
}

// A window does not count as its own descendant, and a null w gives false. Callers that want to
// include the window itself, such as EnableWindow, test for equality separately.
bool IsDescendant(const Wnd* ancestor, const Wnd* w) {
    for (const Wnd* p = w ? w->parent : nullptr; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// One hidden window anywhere up the chain hides everything below it.
bool IsVisibleChain(const Wnd* w) {
    for (; w && !w->isDesktop; w = w->parent) {
        if (!(w->style & WS_VISIBLE))
            return false;
        // A minimized parent hides its children, but the minimized window itself still counts as
        // visible.
        if (w->parent && !w->parent->isDesktop && (w->parent->style & WS_MINIMIZE))
            return false;
    }
    // The loop ends on the desktop for an attached window. Null here means that w was null or that
    // its chain does not reach the desktop.
    return w != nullptr;
}

// Client rectangles are stored relative to the parent's client area, so the screen origin is the
// sum along the chain. A frame client at (104, 130) with a child client at (10, 20) gives (114,
// 150). For the desktop the result is (0, 0).
POINT ClientOrigin(const Wnd* w) {
    POINT p{0, 0};
    for (; w && !w->isDesktop; w = w->parent) {
        p.x += w->client.left;
        p.y += w->client.top;
    }
    return p;
}

RECT ScreenWindowRect(const Wnd* w) {
    if (w->isDesktop)
        return w->window;
    // The window rectangle is relative to the parent's client area, so the offset comes from the
    // parent and not from w itself.
    POINT o = ClientOrigin(w->parent);
    return OffsetR(w->window, o.x, o.y);
}

RECT ScreenClientRect(const Wnd* w) {
    if (w->isDesktop)
        return w->client;
    // The client rectangle uses the same base as the window rectangle, not the window's own
    // corner, so the parent's origin applies here too.
    POINT o = ClientOrigin(w->parent);
    return OffsetR(w->client, o.x, o.y);
}

void UpdateLastActivePopup(Wnd* w) {
    // The owner chain remembers its most recently active popup.
    Wnd* top = TopLevelOf(w);
    if (!top)
        return;
    HWND h = top->handle;
    // Owners are stored as handles, so the walk ends at the first one that is null or no longer
    // exists. The window also records itself, which makes GetLastActivePopup answer the window
    // itself until one of its popups is activated.
    for (Wnd* o = Find(top->owner); o; o = Find(o->owner))
        o->lastActivePopup = h;
    top->lastActivePopup = h;
}

WNDPROC ProcOf(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    return w ? w->proc : nullptr;
}

void SendStyleChanged(HWND hwnd, int which, DWORD oldStyle, DWORD newStyle) {
    STYLESTRUCT ss{oldStyle, newStyle};
    Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(&ss));
}

}  // namespace plat::user

using namespace plat::user;

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int cx, int cy, HWND parentHandle, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    // The class is held by a shared pointer that is also stored in the window, so the window can
    // go on using it for its whole life.
    auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A menu passed by the caller wins over the class menu. Child windows are left out because
    // their menu argument is a control id.
    if (!(style & WS_CHILD) && !menu && (cls->menuId || !cls->menuName.empty()) &&
        GetMenuBarHooks().loadMenu) {
        LPCSTR name = cls->menuId ? reinterpret_cast<LPCSTR>(cls->menuId) : cls->menuName.c_str();
        menu = GetMenuBarHooks().loadMenu(instance ? instance : cls->instance, name);
    }
    auto queue = CurrentQueue();
    auto w = std::make_shared<Wnd>();
    // The caller's style is kept because the visible, minimize and maximize bits are stripped from
    // the stored one. They are carried out through ShowWindow at the end, once the window has
    // handled WM_CREATE.
    const DWORD requested = style;
    {
        Guard lock(Lock());
        Wnd* parent = nullptr;
        // HWND_MESSAGE is treated as no parent at all: without WS_CHILD the window becomes an
        // ordinary top-level one, and with it the call fails below.
        if (parentHandle == HWND_MESSAGE)
            parentHandle = nullptr;
        if (style & WS_CHILD) {
            parent = Find(parentHandle);
            if (!parent) {
                // The two errors tell a parent handle that does not exist from a child window
                // created with no parent.
                SetLastError(parentHandle ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else {
            parent = Desktop();
            if (parentHandle) {
                Wnd* o = Find(parentHandle);
                if (!o) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return nullptr;
                }
                // An owner is always top-level. If a button is passed as parent of a dialog, the
                // frame that holds the button becomes the owner; the desktop as parent means no
                // owner.
                w->owner = o->isDesktop ? nullptr : TopLevelOf(o)->handle;
            }
        }
        w->handle = AllocateHandle();
        w->cls = cls;
        // The class counts its live windows. Each way a window ends, through Free or through
        // abandon below, takes this one off again.
        w->cls->windows++;
        w->parent = parent;
        // The procedure is copied from the class, so SetWindowLongA can replace it for one window
        // without touching the others.
        w->proc = cls->proc;
        w->instance = instance;
        w->tid = queue->tid;
        w->queue = queue;
        w->extra.assign(cls->wndExtra, 0);
        // One field serves as menu handle or control id, depending on whether the window is a
        // child. GetMenu, SetMenu and FinishDestroy rely on that.
        w->id = reinterpret_cast<UINT_PTR>(menu);
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->exStyle = exStyle;
        if (!(style & (WS_CHILD | WS_POPUP))) {
            // Overlapped windows always have a caption and clip their siblings.
            w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
        }
        if ((w->style & (WS_DLGFRAME | WS_THICKFRAME)) || (exStyle & WS_EX_DLGMODALFRAME))
            w->exStyle |= WS_EX_WINDOWEDGE;
        if (w->IsChild())
            w->exStyle &= ~WS_EX_TOPMOST;

        if (!(style & (WS_CHILD | WS_POPUP))) {
            bool posDefault = x == CW_USEDEFAULT;
            bool sizeDefault = cx == CW_USEDEFAULT;
            DefaultPlacement(&x, &y, &cx, &cy, sizeDefault, posDefault);
        } else {
            // For child and popup windows CW_USEDEFAULT means zero, and the marker in x decides
            // for y as well; cx does the same for cy. A y or cy passed along with the marker is
            // dropped.
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (cx == CW_USEDEFAULT)
                cx = cy = 0;
        }
        // Negative sizes become zero, so the rectangle never has its right edge left of its left
        // edge.
        cx = std::max(cx, 0);
        cy = std::max(cy, 0);
        w->window = RECT{x, y, x + cx, y + cy};
        // Until WM_NCCALCSIZE has been answered the client area is taken to be the whole window.
        w->client = w->window;
        w->normal = w->window;
        SetScrollBarsShown(w.get());
        // Registering and linking happen in the same locked block that filled in the fields, so a
        // thread that takes the lock afterwards finds the window complete.
        RegisterHandle(w);
        Link(parent, w);
    }
    HWND hwnd = w->handle;

    // The procedure sees the position and size after defaults were applied, but the style and
    // extended style exactly as the caller gave them, including the bits stripped from the window.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(requested);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Takes back a window that was refused before WM_CREATE. It sends the window itself nothing:
    // the hook path needs no message, and the WM_NCCREATE path has already sent WM_NCDESTROY.
    auto abandon = [&] {
        // Children its procedure made on the way go first, with their messages.
        std::vector<HWND> kids;
        {
            Guard lock(Lock());
            if (Wnd* ww = Find(hwnd))
                for (auto& c : ww->children)
                    kids.push_back(c->handle);
        }
        for (HWND k : kids)
            DestroyWindow(k);
        Guard lock(Lock());
        // The shared pointer keeps the window alive after Unlink has dropped the list's reference,
        // so the lines below can still use it.
        if (auto sw = FindShared(hwnd)) {
            sw->children.clear();
            Unlink(sw.get());
            sw->destroyed = true;
            sw->cls->windows--;
            ReleaseWindowDCs(sw.get());
            UnregisterHandle(hwnd);
        }
    };

    if (HasHooks(WH_CBT)) {
        CBT_CREATEWNDA cbt{&cs, HWND_TOP};
        // A non-zero answer from the hook vetoes the creation. The window procedure has received
        // no message from this call yet.
        if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd),
                      reinterpret_cast<LPARAM>(&cbt))) {
            abandon();
            return nullptr;
        }
    }

    // Resizable and overlapped windows learn their size limits before anything else.
    if ((requested & WS_THICKFRAME) || !(requested & (WS_POPUP | WS_CHILD))) {
        MINMAXINFO mmi;
        GetMinMaxInfo(hwnd, &mmi);
        // With limits 120 to 1000, a width of 50 becomes 120 and 1500 becomes 1000. The upper
        // bound is raised to at least the lower one, because std::clamp is undefined when they are
        // reversed.
        int ncx = std::clamp<int>(cs.cx, mmi.ptMinTrackSize.x,
                                  std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        int ncy = std::clamp<int>(cs.cy, mmi.ptMinTrackSize.y,
                                  std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        if (ncx != cs.cx || ncy != cs.cy) {
            // The corrected size goes into both the create structure and the window, so
            // WM_NCCREATE and WM_CREATE report what the window really has.
            cs.cx = ncx, cs.cy = ncy;
            Guard lock(Lock());
            if (Wnd* ww = Find(hwnd))
                ww->window.right = ww->window.left + ncx, ww->window.bottom = ww->window.top + ncy,
                ww->client = ww->window, ww->normal = ww->window;
        }
    }

    // A refusal in WM_NCCREATE is followed by WM_NCDESTROY without WM_DESTROY, so a procedure can
    // release there what it allocated for the window.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        Send(hwnd, WM_NCDESTROY, 0, 0);
        abandon();
        return nullptr;
    }
    {
        RECT rc;
        {
            Guard lock(Lock());
            Wnd* ww = Find(hwnd);
            if (!ww)
                return nullptr;
            rc = ww->window;
        }
        // With wParam FALSE the message carries one rectangle: the window rectangle goes in and
        // the client rectangle comes back, both in parent coordinates. It works on a local copy
        // because no lock is held while the procedure runs.
        Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
        Guard lock(Lock());
        if (Wnd* ww = Find(hwnd))
            ww->client = rc;
    }
    {
        // Publishing waits until WM_NCCREATE was accepted and the client area is known. The
        // abandon path, which does not unpublish, therefore never meets a published window.
        Guard lock(Lock());
        Wnd* ww = Find(hwnd);
        if (ww && ww->TopLevel())
            PublishWindow(ww);
    }
    // By now the window counts as created, so a refusal goes through the full DestroyWindow
    // sequence instead of abandon.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The procedure may have destroyed the window while handling WM_CREATE, even if it returned
    // success.
    if (!IsWindow(hwnd))
        return nullptr;
    {
        RECT client;
        {
            Guard lock(Lock());
            Wnd* ww = Find(hwnd);
            ww->creating = false;
            client = ww->client;
        }
        // The first size and position report is about the client area, not the outer rectangle,
        // and the position is relative to the parent's client area.
        Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(client), Height(client)));
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    }
    if (requested & WS_CHILD)
        SendParentNotify(hwnd, WM_CREATE);
    if (!IsWindow(hwnd))
        return nullptr;
    // Minimize wins when both bits are set. Minimizing a window that is to be visible does not
    // activate it.
    if (requested & WS_MINIMIZE)
        ShowWindow(hwnd, (requested & WS_VISIBLE) ? SW_SHOWMINNOACTIVE : SW_MINIMIZE);
    else if (requested & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    // The calls above may already have made the window visible; SW_SHOW is for the case where they
    // did not.
    if ((requested & WS_VISIBLE) && IsWindow(hwnd) && !IsWindowVisible(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    // Minimized or maximized without WS_VISIBLE: ShowWindow was needed to apply the state, so the
    // window is hidden again afterwards.
    if (!(requested & WS_VISIBLE) && (requested & (WS_MINIMIZE | WS_MAXIMIZE)) && IsWindow(hwnd))
        ShowWindow(hwnd, SW_HIDE);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    bool visible = false, child = false;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || w->isDesktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // A window belongs to the thread that made it, and other threads are refused. Once that
        // thread's queue is no longer alive, any thread may remove what it left behind.
        if (w->tid != plat::CurrentThreadId() && w->queue && w->queue->alive) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that calls DestroyWindow on a window already being destroyed gets success and
        // nothing is started twice.
        if (w->destroying)
            return TRUE;
    }
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0))
        return FALSE;
    {
        // The hook ran without the lock and may have destroyed the window itself, so the state is
        // checked again before the mark is set.
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || w->destroying)
            return TRUE;
        w->destroying = true;
        visible = w->Visible();
        child = w->IsChild();
        // The owned windows are listed now, while the owner's handle is still valid. Handles are
        // collected because destroying one may take others with it.
        if (w->TopLevel())
            for (auto& c : Desktop()->children)
                if (c->owner == hwnd)
                    owned.push_back(c->handle);
    }
    // The window is hidden before any WM_DESTROY is sent. For a top-level window the flags leave
    // position, size, order and activation alone.
    if (visible) {
        if (child)
            ShowWindow(hwnd, SW_HIDE);
        else
            SetWindowPosInternal(
                hwnd, nullptr, 0, 0, 0, 0,
                SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
    WindowGoingAway(hwnd, true);
    for (HWND o : owned) {
        Guard lock(Lock());
        Wnd* ow = Find(o);
        if (!ow)
            continue;
        // A window can only be destroyed on its own thread. Owned windows of this thread go at
        // once; for the others the owner link is cut, so it does not outlast the owner, and a
        // request is posted to their thread.
        if (ow->tid == plat::CurrentThreadId()) {
            lock.unlock();
            DestroyWindow(o);
        } else {
            ow->owner = nullptr;
            PostLocal(ow, o, kInternalDestroy, 0, 0, true);
        }
    }
    // The ancestors are told while the child is still linked and its handle still valid, since
    // SendParentNotify walks up from it.
    if (child)
        SendParentNotify(hwnd, WM_DESTROY);
    // Two full passes over the tree: every WM_DESTROY handler runs while the windows still exist,
    // and only the second pass frees them.
    SendDestroy(hwnd);
    FinishDestroy(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    Guard lock(Lock());
    if (Find(hwnd))
        return TRUE;
    RemoteWindow r;
    // Handles of windows in other processes are valid too, so the remote list is asked when the
    // handle is not found here.
    return FindRemote(hwnd, &r);
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        RemoteWindow r;
        // For a window of another process only its own visible bit is tested, as there is no
        // parent chain here to walk.
        return FindRemote(hwnd, &r) && (r.style & WS_VISIBLE);
    }
    return IsVisibleChain(w);
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        RemoteWindow r;
        return FindRemote(hwnd, &r) && !(r.style & WS_DISABLED);
    }
    return !(w->style & WS_DISABLED);
}

BOOL WINAPI IsWindowUnicode(HWND) { return FALSE; }

// The result tells whether the window was disabled before the call, not whether the call worked.
// Enabling an enabled window returns FALSE and sends nothing.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) {
            if (!wasDisabled)
                return FALSE;
            w->style &= ~WS_DISABLED;
        }
    }
    if (enable) {
        Send(hwnd, WM_ENABLE, TRUE, 0);
        // The active window took no keys while it was disabled (its modal dialog had them): it
        // takes them now.
        bool takeFocus;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            // Focus is moved only if this is the active top-level window and the focus handle
            // finds no window, so a control that already has the focus keeps it.
            takeFocus = w && !w->IsChild() && Input().active == hwnd && !Find(Input().focus);
        }
        if (takeFocus)
            SetFocus(hwnd);
        return TRUE;
    }
    if (wasDisabled)
        return TRUE;
    // WM_CANCELMODE goes out before the disabled bit is set, so the window can end a drag or menu
    // loop while still enabled. It may also destroy itself there, hence the new lookup.
    Send(hwnd, WM_CANCELMODE, 0, 0);
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        w->style |= WS_DISABLED;
        Wnd* f = Find(Input().focus);
        // Disabling a window takes the focus from its children as well. The lock is released
        // before SetFocus.
        bool loseFocus = f && (f == w || IsDescendant(w, f));
        lock.unlock();
        if (loseFocus)
            SetFocus(nullptr);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    Send(hwnd, WM_ENABLE, FALSE, 0);
    return FALSE;
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Guard lock(Lock());
    Wnd* p = Find(parent);
    Wnd* w = Find(hwnd);
    if (!p || !w)
        return FALSE;
    // The walk ends at the first window that is not a child, so a popup is not a child of its
    // owner, nor a top-level window of the desktop.
    for (Wnd* x = w; x && x->IsChild(); x = x->parent)
        if (x->parent == p)
            return TRUE;
    return FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Guard lock(Lock());
    if (Wnd* w = Find(hwnd))
        return (w->style & WS_MINIMIZE) != 0;
    RemoteWindow r;
    return FindRemote(hwnd, &r) && (r.style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    Guard lock(Lock());
    if (Wnd* w = Find(hwnd))
        return (w->style & WS_MAXIMIZE) != 0;
    RemoteWindow r;
    return FindRemote(hwnd, &r) && (r.style & WS_MAXIMIZE);
}

HWND WINAPI GetParent(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A child answers its parent and a popup its owner. An overlapped window answers null even
    // when it has an owner; GetWindow with GW_OWNER reports that one.
    if (w->IsChild())
        return w->parent && !w->parent->isDesktop ? w->parent->handle : nullptr;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

HWND WINAPI SetParent(HWND hwnd, HWND newParent) {
    HWND old;
    bool wasVisible;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        Wnd* p = newParent ? Find(newParent) : Desktop();
        // Moving a window under itself or one of its descendants would close the tree into a ring,
        // and the walks up to the desktop would never end.
        if (!w || !p || w->isDesktop || p == w || IsDescendant(w, p)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // For a top-level window the old parent is the desktop, so success returns the desktop's
        // handle rather than null.
        old = w->parent->handle;
        wasVisible = w->Visible();
    }
    // The window is hidden while it changes place and shown again without activation. Both calls
    // run outside the lock, so everything is looked up again in between.
    if (wasVisible)
        ShowWindow(hwnd, SW_HIDE);
    {
        Guard lock(Lock());
        auto w = FindShared(hwnd);
        Wnd* p = newParent ? Find(newParent) : Desktop();
        if (!w || !p)
            return nullptr;
        bool wasTop = w->TopLevel();
        Unlink(w.get());
        w->parent = p;
        if (p->isDesktop)
            p->children.insert(p->children.begin(), w);
        else
            p->children.insert(p->children.begin(), w);
        // The published state follows the move: a window that stops being top-level is withdrawn,
        // and one that is top-level now is published with its new place.
        if (wasTop && !w->TopLevel())
            UnpublishWindow(hwnd);
        if (w->TopLevel())
            PublishWindow(w.get());
    }
    if (wasVisible)
        ShowWindow(hwnd, SW_SHOWNA);
    return old;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (w->isDesktop)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT: return TopLevelOf(w)->handle;
    // From the top-level window up through the owners to the first one without an owner. For a
    // control in a dialog owned by a frame, GA_ROOT gives the dialog and GA_ROOTOWNER the frame.
    case GA_ROOTOWNER: {
        Wnd* top = TopLevelOf(w);
        while (Wnd* o = Find(top->owner))
            top = o;
        return top->handle;
    }
    }
    return nullptr;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->handle;
    if (cmd == GW_OWNER)
        return w->IsChild() ? nullptr : w->owner;
    // The children of the desktop are in front-to-back order, so this finds the uppermost popup
    // owned directly by this window that can take input.
    if (cmd == GW_ENABLEDPOPUP) {
        for (auto& c : Desktop()->children)
            if (c->owner == hwnd && c->Visible() && !(c->style & WS_DISABLED))
                return c->handle;
        return nullptr;
    }
    if (!w->parent)
        return nullptr;
    auto& sib = w->parent->children;
    // The position among the siblings is found by search. If the window is not in the list, i ends
    // at its size and both next and previous give null.
    size_t i = 0;
    while (i < sib.size() && sib[i].get() != w)
        ++i;
    switch (cmd) {
    case GW_HWNDFIRST: return sib.front()->handle;
    case GW_HWNDLAST: return sib.back()->handle;
    case GW_HWNDNEXT: return i + 1 < sib.size() ? sib[i + 1]->handle : nullptr;
    case GW_HWNDPREV: return i > 0 && i < sib.size() ? sib[i - 1]->handle : nullptr;
    }
    SetLastError(ERROR_INVALID_GW_COMMAND);
    return nullptr;
}

HWND WINAPI GetTopWindow(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = hwnd ? Find(hwnd) : Desktop();
    if (!w || w->children.empty())
        return nullptr;
    return w->children.front()->handle;
}

HWND WINAPI GetDesktopWindow(void) {
    Guard lock(Lock());
    return Desktop()->handle;
}

HWND WINAPI GetLastActivePopup(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return hwnd;  // windows of other processes answer for themselves
    Wnd* p = Find(w->lastActivePopup);
    // A popup that has since been hidden or disabled cannot take the activation, so the window
    // itself is the answer.
    if (p && p->Visible() && !(p->style & WS_DISABLED))
        return p->handle;
    return hwnd;
}

namespace {

// The callbacks run without the lock on a list taken beforehand, so they may create or destroy
// windows freely. Windows gone by their turn are skipped, and a callback that returns FALSE ends
// the walk and makes the whole call return FALSE.
BOOL EnumList(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND h : list) {
        if (!IsWindow(h))
            continue;
        if (!proc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Guard lock(Lock());
        for (auto& c : Desktop()->children)
            list.push_back(c->handle);
    }
    return EnumList(list, proc, lParam);
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!parent)
        return EnumWindows(proc, lParam);
    std::vector<HWND> list;
    {
        Guard lock(Lock());
        Wnd* p = Find(parent);
        if (!p)
            return FALSE;
        // Each child is followed directly by its own descendants before the next sibling comes.
        std::function<void(Wnd*)> walk = [&](Wnd* w) {
            for (auto& c : w->children) {
                list.push_back(c->handle);
                walk(c.get());
            }
        };
        walk(p);
    }
    return EnumList(list, proc, lParam);
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Guard lock(Lock());
        for (auto& c : Desktop()->children)
            if (c->tid == tid)
                list.push_back(c->handle);
    }
    return EnumList(list, proc, lParam);
}

HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
    std::string className = cls ? ClassNameOf(cls) : std::string();
    // An atom for which no class name was found matches nothing. Going on with an empty name would
    // only compare it with every window's class.
    if (cls && className.empty() && reinterpret_cast<uintptr_t>(cls) <= 0xFFFF)
        return nullptr;
    {
        Guard lock(Lock());
        Wnd* p = parent && parent != HWND_MESSAGE ? Find(parent) : Desktop();
        if (!p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // With a start window given, everything up to and including it is passed over. If it is
        // not among the children, the search never starts and ends in null.
        bool started = after == nullptr;
        for (auto& c : p->children) {
            if (!started) {
                started = c->handle == after;
                continue;
            }
            if (cls && !EqualNoCase(c->cls->name, className.c_str()))
                continue;
            if (title && !EqualNoCase(c->text, title))
                continue;
            return c->handle;
        }
        // Windows of other processes are searched only from the desktop and without a start
        // window.
        if (!p->isDesktop || after)
            return nullptr;
    }
    // Top-level windows of the other processes of this machine root.
    for (const RemoteWindow& r : RemoteWindows()) {
        if (cls && !EqualNoCase(r.className, className.c_str()))
            continue;
        if (title && !EqualNoCase(r.title, title))
            continue;
        return r.hwnd;
    }
    return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) {
    return FindWindowExA(nullptr, nullptr, cls, title);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
    Guard lock(Lock());
    if (Wnd* w = Find(hwnd)) {
        if (pid)
            *pid = ProcessId();
        return w->isDesktop ? 0 : w->tid;
    }
    RemoteWindow r;
    if (FindRemote(hwnd, &r)) {
        if (pid)
            *pid = r.pid;
        return r.tid;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// ---- window longs -------------------------------------------------------------------------------

LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        // Of a window in another process only the two style values are available; any other index
        // fails as if the handle were wrong.
        RemoteWindow r;
        if (FindRemote(hwnd, &r)) {
            if (index == GWL_STYLE)
                return static_cast<LONG_PTR>(static_cast<LONG>(r.style));
            if (index == GWL_EXSTYLE)
                return static_cast<LONG_PTR>(static_cast<LONG>(r.exStyle));
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index >= 0) {
        int size = static_cast<int>(w->extra.size());
        // Where LONG_PTR has 8 bytes and the window has 12 extra bytes, index 0 reads 8 bytes.
        // Index 8 would need 16, so it falls to the 4-byte read below, whose value is
        // sign-extended. The copy by memcpy allows any alignment.
        if (index + static_cast<int>(sizeof(LONG_PTR)) <= size) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        if (index + 4 <= size) {
            LONG v;
            std::memcpy(&v, w->extra.data() + index, 4);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(
            w->IsChild() ? (w->parent->isDesktop ? nullptr : w->parent->handle) : w->owner);
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return static_cast<LONG_PTR>(w->id);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        DWORD oldStyle;
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            oldStyle = index == GWL_STYLE ? w->style : w->exStyle;
        }
        // The window may change styleNew while handling WM_STYLECHANGING, and what it leaves there
        // is what gets stored. No lock is held during the message, so the window is looked up
        // again afterwards.
        STYLESTRUCT ss{oldStyle, static_cast<DWORD>(value)};
        Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        {
            Guard lock(Lock());
            Wnd* w = Find(hwnd);
            if (!w)
                return 0;
            if (index == GWL_STYLE) {
                w->style = ss.styleNew;
                // The scroll bar bits are part of the style, so the scroll bar state has to follow
                // every change to it.
                SetScrollBarsShown(w);
            } else {
                // The topmost state belongs to SetWindowPos.
                w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
            }
            if (w->TopLevel())
                PublishWindow(w);
        }
        SendStyleChanged(hwnd, index, oldStyle, ss.styleNew);
        // The old value may rightly be 0. With the last error cleared, a caller can tell that from
        // a failure.
        SetLastError(0);
        return static_cast<LONG_PTR>(static_cast<LONG>(oldStyle));
    }
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    SetLastError(0);
    if (index >= 0) {
        int size = static_cast<int>(w->extra.size());
        if (index + static_cast<int>(sizeof(LONG_PTR)) <= size) {
            std::memcpy(&old, w->extra.data() + index, sizeof old);
            std::memcpy(w->extra.data() + index, &value, sizeof value);
            return old;
        }
        // Near the end of the extra bytes only 4 fit: the low 32 bits of the value are stored and
        // the old 4 bytes returned.
        if (index + 4 <= size) {
            LONG o, v = static_cast<LONG>(value);
            std::memcpy(&o, w->extra.data() + index, 4);
            std::memcpy(w->extra.data() + index, &v, 4);
            return o;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // The old procedure is returned so that a subclass can pass messages on to it.
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWL_HWNDPARENT:
        if (w->IsChild()) {
            // Changing the parent this way is not supported; answer the parent as the platform
            // does.
            return reinterpret_cast<LONG_PTR>(w->parent->handle);
        }
        old = reinterpret_cast<LONG_PTR>(w->owner);
        {
            // A control given as owner is replaced by its top-level window, as at creation. A null
            // or unknown handle leaves the window without an owner.
            Wnd* o = Find(reinterpret_cast<HWND>(value));
            w->owner = o ? TopLevelOf(o)->handle : nullptr;
        }
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

WORD WINAPI GetWindowWord(HWND hwnd, int index) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || index < 0 || index + 2 > static_cast<int>(w->extra.size())) {
        // GWL_ID is negative and so always arrives in this branch; it is the one negative index
        // answered here. For a control id above 65535 only the low 16 bits come back.
        if (w && index == GWL_ID)
            return static_cast<WORD>(w->id);
        SetLastError(w ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WORD v;
    std::memcpy(&v, w->extra.data() + index, 2);
    return v;
}

WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || index < 0 || index + 2 > static_cast<int>(w->extra.size())) {
        SetLastError(w ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WORD old;
    std::memcpy(&old, w->extra.data() + index, 2);
    std::memcpy(w->extra.data() + index, &value, 2);
    return old;
}

// ---- texts --------------------------------------------------------------------------------------

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // The buffer holds an empty string from the start, so a caller that ignores a failure still
    // reads valid text.
    buffer[0] = 0;
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            RemoteWindow r;
            if (!FindRemote(hwnd, &r)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            // One byte is kept for the terminator: a title of 20 characters in a buffer of 10
            // gives 9 characters and returns 9.
            int n = std::min<int>(static_cast<int>(r.title.size()), size - 1);
            std::memcpy(buffer, r.title.data(), n);
            buffer[n] = 0;
            return n;
        }
    }
    // The text of a local window is asked for by message, so a control that keeps its own text can
    // answer. The lock is released first because the procedure may call back.
    LRESULT n = Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer));
    // Whatever the procedure wrote, the last byte is set to zero, so the text ends inside the
    // buffer.
    buffer[size - 1] = 0;
    return static_cast<int>(n);
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            RemoteWindow r;
            if (FindRemote(hwnd, &r))
                return static_cast<int>(r.title.size());
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    // Nothing is stored here: the procedure handling WM_SETTEXT decides what to do with the text
    // and whether the call succeeded.
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

// ---- properties ---------------------------------------------------------------------------------

BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !name) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Setting a name that exists replaces its data, and the old handle is not reported. A caller
    // that still needs it must fetch it first.
    w->props[PropKey(name)] = data;
    return TRUE;
}

HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    // The handle goes back to the caller; the data behind it is not freed here.
    return h;
}

int WINAPI EnumPropsA(HWND hwnd, PROPENUMPROCA proc) {
    // The properties are copied so that the callback can remove them while the enumeration runs.
    // It still gets those removed meanwhile, with the data they had at the start.
    std::vector<std::pair<std::string, HANDLE>> list;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return -1;
        list.assign(w->props.begin(), w->props.end());
    }
    // Stays -1 if the window has no properties. Otherwise the result is what the last callback
    // returned, which is 0 if one stopped the enumeration.
    int result = -1;
    for (auto& [name, data] : list) {
        LPCSTR key = name.c_str();
        if (name[0] == '#')
            key = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(std::stoul(name.substr(1))));
        result = proc(hwnd, key, data);
        if (!result)
            break;
    }
    return result;
}

// ---- menus (the handle only) --------------------------------------------------------------------

HMENU WINAPI GetMenu(HWND hwnd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || w->IsChild())
        return nullptr;
    return reinterpret_cast<HMENU>(w->id);
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || w->IsChild()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The previous menu is replaced but not destroyed, so it remains the caller's to free.
        w->id = reinterpret_cast<UINT_PTR>(menu);
    }
    // A menu bar takes room from the client area. SWP_FRAMECHANGED has the frame worked out again,
    // while the other flags keep size, position, order and activation.
    SetWindowPosInternal(
        hwnd, nullptr, 0, 0, 0, 0,
        SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || w->IsChild())
            return FALSE;
    }
    SetWindowPosInternal(
        hwnd, nullptr, 0, 0, 0, 0,
        SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

// ---- coordinates --------------------------------------------------------------------------------

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = ScreenWindowRect(w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, std::max(0, Width(w->client)), std::max(0, Height(w->client))};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !p)
        return FALSE;
    // The client origin on the screen is added here and subtracted in ScreenToClient, so the two
    // undo each other as long as the window stays put.
    POINT o = ClientOrigin(w);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !p)
        return FALSE;
    POINT o = ClientOrigin(w);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Guard lock(Lock());
    Wnd* f = from ? Find(from) : Desktop();
    Wnd* t = to ? Find(to) : Desktop();
    if (!f || !t) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    POINT a = ClientOrigin(f), b = ClientOrigin(t);
    // The shift is the difference of the two origins. From (100, 50) to (30, 20) it is (70, 30),
    // so the point (5, 5) becomes (75, 35). A null window stands for the screen, whose origin is
    // (0, 0).
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count && points; ++i)
        points[i].x += dx, points[i].y += dy;
    // Two windows with the same origin rightly give 0, so the error is cleared to set that apart
    // from a failure.
    SetLastError(0);
    // The horizontal shift is in the low word and the vertical in the high word, each cut to 16
    // bits; a shift of -1 appears as 0xFFFF.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {

// Left and top belong to the rectangle, right and bottom do not: from 0 to 100, 99 is inside and
// 100 is not. Adjacent windows thus never both claim a point.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The deepest visible window at a screen point, disabled children giving way to their parent.
Wnd* DeepestAt(Wnd* w, POINT screen, bool skipDisabled, bool skipTransparent,
               const std::vector<HWND>* skip = nullptr) {
    // On the frame or caption the window itself is the answer. This also keeps a child from being
    // hit where it sticks out of its parent's client area.
    if (!Contains(ScreenClientRect(w), screen))
        return w;
    // The children are in front-to-back order, so the first hit is the uppermost. A child that is
    // passed over lets the siblings below it have the point.
    for (auto& c : w->children) {
        if (!c->Visible())
            continue;
        if (skipDisabled && (c->style & WS_DISABLED))
            continue;
        if (skipTransparent && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (skip && std::find(skip->begin(), skip->end(), c->handle) != skip->end())
            continue;
        if (Contains(ScreenWindowRect(c.get()), screen))
            return DeepestAt(c.get(), screen, skipDisabled, skipTransparent, skip);
    }
    return w;
}

}  // namespace

namespace plat::user {
// The caller must hold the lock, both for the walk and for as long as it uses the returned
// pointer. The disabled test applies only to children, so a disabled top-level window is still
// found. Excluding a window leaves out everything inside it too.
Wnd* WindowAtPoint(POINT screen, bool skipDisabledChildren, HWND exclude) {
    for (auto& t : Desktop()->children) {
        if (!t->Visible() || t->handle == exclude)
            continue;
        if (Contains(ScreenWindowRect(t.get()), screen))
            return DeepestAt(t.get(), screen, skipDisabledChildren, false);
    }
    return nullptr;
}

Wnd* WindowAtPointSkipping(POINT screen, bool skipDisabledChildren, const std::vector<HWND>& skip) {
    for (auto& t : Desktop()->children) {
        if (!t->Visible() || std::find(skip.begin(), skip.end(), t->handle) != skip.end())
            continue;
        // The skip list is handed down, so it also applies to child windows at any depth.
        if (Contains(ScreenWindowRect(t.get()), screen))
            return DeepestAt(t.get(), screen, skipDisabledChildren, false, &skip);
    }
    return nullptr;
}
}  // namespace plat::user

HWND WINAPI WindowFromPoint(POINT p) {
    Guard lock(Lock());
    Wnd* w = WindowAtPoint(p, true, nullptr);
    return w ? w->handle : nullptr;
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
    Guard lock(Lock());
    Wnd* p = Find(parent);
    if (!p)
        return nullptr;
    // The point is in client coordinates, so the area it is tested against starts at (0, 0). The
    // desktop keeps its own rectangle, which need not start there.
    RECT client{0, 0, Width(p->client), Height(p->client)};
    if (p->isDesktop)
        client = p->client;
    if (!Contains(client, pt))
        return nullptr;
    POINT screen = pt;
    POINT o = ClientOrigin(p);
    screen.x += o.x, screen.y += o.y;
    // Only direct children are looked at, front to back; unlike WindowFromPoint this does not go
    // deeper.
    for (auto& c : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->Visible())
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (Contains(ScreenWindowRect(c.get()), screen))
            return c->handle;
    }
    // Inside the client area but on no child the answer is the parent itself. Null is kept for
    // points outside and for an unknown parent.
    return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
    // CWP_ALL sets none of the skip flags, so hidden, disabled and transparent children are found
    // as well.
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

HWND WINAPI RealChildWindowFromPoint(HWND parent, POINT pt) {
    // Disabled children are still found here, while hidden and transparent ones let the point
    // through to what lies below.
    return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}
