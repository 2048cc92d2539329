// Size, position, z-order and show state: SetWindowPos with its messages, what moving windows
// uncovers, ShowWindow with minimising and maximising, placements.
#include "UserInternal.h"

namespace plat::user {
namespace {

// Changes where windows are, how they stack and whether they show. Plain moves, deferred moves and
// show commands meet in SetWindowPosInternal, which asks the window, commits the new geometry,
// invalidates what changed and then reports it. Minimising, maximising and restoring first pass
// through ApplyMinMax, which switches the style bits and yields the rectangle to move to. Shared
// state is touched in short locked sections and messages are sent between them with the lock
// released, so a window is looked up again by handle after a send. Window and client rectangles
// are in the parent's client coordinates, while regions of exposed or covered area are in screen
// coordinates.
bool Topmost(const Wnd* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; }

// Answers the list's size when the window is not in it; callers must test for that before using
// the index.
size_t IndexOf(const std::vector<std::shared_ptr<Wnd>>& list, const Wnd* w) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == w)
            return i;
    return list.size();
}

// Moves a window in its siblings' order. Top-level windows keep the topmost band above the rest,
// and (unless told otherwise) take their owners and owned windows along: owned above owner.
void Reorder(Wnd* w, HWND after, bool ownerOrder) {
    // The window must have a parent, which the desktop lacks; SetWindowPosInternal turns the
    // desktop away before it gets here.
    auto& kids = w->parent->children;
    size_t at = IndexOf(kids, w);
    if (at == kids.size())
        return;
    // This copy keeps the window alive while it is out of its parent's list.
    auto self = kids[at];
    if (!w->TopLevel()) {
        kids.erase(kids.begin() + at);
        if (after == HWND_BOTTOM) {
            kids.push_back(self);
        } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            kids.insert(kids.begin(), self);
        } else {
            // The index is taken after the erase, so it fits the shortened list. Moving A behind B
            // in A, B, C leaves B, C, finds B at 0 and inserts at 1, giving B, A, C. An unknown
            // sibling puts the window in front.
            size_t i = IndexOf(kids, Find(after));
            kids.insert(i < kids.size() ? kids.begin() + i + 1 : kids.begin(), self);
        }
        return;
    }
    // The style bit is settled before the group is gathered, because Topmost(w) decides below
    // whether the owners come along. Going to the bottom also ends being topmost.
    if (after == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST || after == HWND_BOTTOM)
        w->exStyle &= ~WS_EX_TOPMOST;

    std::vector<std::shared_ptr<Wnd>> group;
    // Gathers the windows owned directly by this one; those owned by them in turn are not
    // followed. The group is later inserted as one block in the order owned windows, the window,
    // its owner, the owner's owner.
    if (ownerOrder && after != HWND_BOTTOM) {
        for (auto& k : kids)
            if (k->owner == w->handle && k.get() != w)
                group.push_back(k);
    }
    group.push_back(self);
    // A topmost window (a menu, a tip, a dropped list) leaves its owners where they are: they do
    // not become topmost, nor rise above the topmost windows already shown (the menu that opened
    // a submenu).
    if (ownerOrder && after != HWND_BOTTOM && !Topmost(w))
        for (Wnd* o = Find(w->owner); o && o->parent == w->parent; o = Find(o->owner))
            if (IndexOf(kids, o) < kids.size())
                group.push_back(kids[IndexOf(kids, o)]);
    // The whole group leaves the list before the insert position is worked out, so that position
    // counts only the windows that stay.
    for (auto& g : group) {
        size_t i = IndexOf(kids, g.get());
        if (i < kids.size())
            kids.erase(kids.begin() + i);
        // Owners join the group only when the window is not topmost, so this passes the bit on to
        // owned windows alone.
        if (g.get() != w && Topmost(w))
            g->exStyle |= WS_EX_TOPMOST;
    }
    size_t pos;
    if (after == HWND_BOTTOM) {
        pos = kids.size();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST ||
               !Find(after)) {
        // The front for an ordinary window is just below the topmost band: with two topmost
        // windows left at the head of the list, pos becomes 2.
        pos = 0;
        if (!Topmost(w))
            while (pos < kids.size() && Topmost(kids[pos].get()))
                ++pos;
    } else {
        // Placed behind a given window, this one takes over that window's topmost state, so it
        // belongs to the band it lands in.
        Wnd* a = Find(after);
        size_t i = IndexOf(kids, a);
        pos = i < kids.size() ? i + 1 : 0;
        if (Topmost(a))
            w->exStyle |= WS_EX_TOPMOST;
        else
            w->exStyle &= ~WS_EX_TOPMOST;
    }
    kids.insert(kids.begin() + pos, group.begin(), group.end());
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// For a window whose top-left is at screen (100, 50), the screen point (120, 60) becomes (20, 10),
// the form AddUpdate expects.
Region ToWindowCoords(const Region& screen, const Wnd* w) {
    Region r = screen;
    RECT wr = ScreenWindowRect(w);
    r.Offset(-wr.left, -wr.top);
    return r;
}

// Adds the parts of a screen region to a window's update region and to those of its children.
void InvalidateScreenPart(Wnd* w, const Region& screen) {
    // A hidden window ends the descent, so its children are not invalidated either, even if their
    // own visible bit is set.
    if (screen.IsEmpty() || !w->Visible())
        return;
    RECT wr = ScreenWindowRect(w);
    Region mine = screen.Intersect(Region(wr));
    if (mine.IsEmpty())
        return;
    AddUpdate(w, ToWindowCoords(mine, w), true, true);
    // Children get just the part inside the client area, since they are clipped to it. Overlapping
    // siblings each receive their share; nothing is subtracted between them.
    Region inClient = mine.Intersect(Region(ScreenClientRect(w)));
    for (auto& c : w->children)
        InvalidateScreenPart(c.get(), inClient);
}

}  // namespace

void ExposeScreenRegion(const Region& screen) {
    if (screen.IsEmpty())
        return;
    // Children of the desktop are in z-order from the top. Each visible window takes its part out
    // of the remaining region, so a lower window is not repainted where a higher one covers it,
    // and the desktop background gets what is left.
    Region remaining = screen;
    for (auto& t : Desktop()->children) {
        if (!t->Visible())
            continue;
        Region part = remaining.Intersect(Region(ScreenWindowRect(t.get())));
        if (part.IsEmpty())
            continue;
        InvalidateScreenPart(t.get(), part);
        remaining = remaining.Subtract(part);
        if (remaining.IsEmpty())
            return;
    }
    PaintDesktopBackground(remaining);
}

void InvalidateWholeWindow(Wnd* w) {
    // The whole chain of ancestors is checked here because InvalidateScreenPart looks only at the
    // window itself and below.
    if (!IsVisibleChain(w))
        return;
    InvalidateScreenPart(w, Region(ScreenWindowRect(w)));
}

void GetMinMaxInfo(HWND hwnd, MINMAXINFO* mmi) {
    *mmi = MINMAXINFO{};
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        // For an unknown window the caller gets the structure zeroed, and no message is sent.
        if (!w)
            return;
        // The frame width is picked by the strongest style present: sizing frame, then dialog
        // frame, then plain border, else 0.
        int fx = 0, fy = 0;
        if (w->style & WS_THICKFRAME)
            fx = Metric(SM_CXFRAME), fy = Metric(SM_CYFRAME);
        else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
            fx = Metric(SM_CXDLGFRAME), fy = Metric(SM_CYDLGFRAME);
        else if (w->style & WS_BORDER)
            fx = Metric(SM_CXBORDER), fy = Metric(SM_CYBORDER);
        RECT area = w->TopLevel() ? WorkArea()
                                  : RECT{0, 0, Width(w->parent->client), Height(w->parent->client)};
        // The maximised window is larger than the area by its frame on each side. With an 800 by
        // 600 area at (0, 0) and a frame of 4, it is 808 by 608 at (-4, -4), so the frame falls
        // outside the area.
        mmi->ptMaxSize = POINT{Width(area) + 2 * fx, Height(area) + 2 * fy};
        mmi->ptMaxPosition = POINT{area.left - fx, area.top - fy};
        if (w->style & (WS_CAPTION | WS_THICKFRAME))
            mmi->ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
        mmi->ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
        // (-1, -1) stands for no position set. One coordinate that differs is enough to make the
        // stored position count.
        if (w->maxPos.x != -1 || w->maxPos.y != -1)
            mmi->ptMaxPosition = w->maxPos;
    }
    // Sent after the lock is released; the window may overwrite the defaults, and the caller sees
    // whatever it leaves there.
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mmi));
}

bool SetWindowPosInternal(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    // The request lives in wp from here on. The window may edit it, so later steps read wp and not
    // the arguments. The caller must not hold the lock, since messages are sent along the way.
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || w->isDesktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // Showing a visible window or hiding a hidden one is dropped, so a flag that remains means
        // a real change of the window's own visible bit.
        if (w->Visible())
            wp.flags &= ~SWP_SHOWWINDOW;
        else
            wp.flags &= ~SWP_HIDEWINDOW;
        if ((wp.flags & SWP_SHOWWINDOW) && (wp.flags & SWP_HIDEWINDOW))
            wp.flags &= ~SWP_HIDEWINDOW;
        // A size equal to the present one becomes SWP_NOSIZE, which spares the WM_NCCALCSIZE below
        // unless the frame is declared changed. Negative sizes count as 0.
        if (!(wp.flags & SWP_NOSIZE)) {
            wp.cx = std::max(wp.cx, 0);
            wp.cy = std::max(wp.cy, 0);
            if (wp.cx == Width(w->window) && wp.cy == Height(w->window))
                wp.flags |= SWP_NOSIZE;
        }
        if (!(wp.flags & SWP_NOMOVE) && wp.x == w->window.left && wp.y == w->window.top)
            wp.flags |= SWP_NOMOVE;
        if (wp.hwndInsertAfter == hwnd)
            wp.flags |= SWP_NOZORDER;
        // Child windows have no topmost band, so both requests simply mean the front of the
        // siblings.
        if (w->IsChild() && (after == HWND_TOPMOST || after == HWND_NOTOPMOST))
            wp.hwndInsertAfter = HWND_TOP;
    }
    if (!(wp.flags & SWP_NOSENDCHANGING))
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // The handler could have changed this field; the messages that follow must name the window
    // really being moved.
    wp.hwnd = hwnd;

    RECT oldWindow, oldClient, newWindow;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        // The handler ran without the lock and may have destroyed the window.
        if (!w)
            return false;
        oldWindow = w->window;
        oldClient = w->client;
        // Moving keeps the size: 10,10 to 110,60 moved to (30, 20) becomes 30,20 to 130,70. A new
        // size is then measured from the new top-left corner.
        newWindow = oldWindow;
        if (!(wp.flags & SWP_NOMOVE))
            newWindow = OffsetR(newWindow, wp.x - oldWindow.left, wp.y - oldWindow.top);
        if (!(wp.flags & SWP_NOSIZE)) {
            // Clamped again, because the WM_WINDOWPOSCHANGING handler may have put in a negative
            // size.
            newWindow.right = newWindow.left + std::max(wp.cx, 0);
            newWindow.bottom = newWindow.top + std::max(wp.cy, 0);
        }
    }
    // If the window is not asked for its client area, the old one keeps its size and shifts along
    // with the window.
    RECT newClient =
        OffsetR(oldClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)) {
        // On the way in, the three rectangles are the new window, the old window and the old
        // client area. On the way out the first holds the new client area. The message's result is
        // not used.
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = newWindow;
        p.rgrc[1] = oldWindow;
        p.rgrc[2] = oldClient;
        p.lppos = &wp;
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        newClient = p.rgrc[0];
    }

    bool wasVisible, nowVisible, zChanged = false, activate = false, childActivate = false;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return false;
        wasVisible = IsVisibleChain(w);
        // Must be taken before geometry, order or style change, because it is compared with the
        // area covered afterwards to find what to repaint.
        Region oldCovered = wasVisible ? CoveredRegion(w) : Region();
        w->window = newWindow;
        w->client = newClient;
        if (!(wp.flags & SWP_NOZORDER)) {
            // A copy of the sibling list shows whether Reorder really changed anything, which
            // decides below whether a child is told it was activated.
            auto before = w->parent->children;
            Reorder(w, wp.hwndInsertAfter, !(wp.flags & SWP_NOOWNERZORDER));
            zChanged = before != w->parent->children;
        }
        if (wp.flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        // Visibility here includes the ancestors: a child shown inside a hidden parent gets its
        // style bit but still counts as not visible.
        nowVisible = IsVisibleChain(w);
        Region newCovered = nowVisible ? CoveredRegion(w) : Region();

        // These flags tell the receiver of WM_WINDOWPOSCHANGED which parts of the client rectangle
        // stayed the same.
        if (SameRect(newClient, oldClient))
            wp.flags |= SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE;
        else {
            if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient))
                wp.flags |= SWP_NOCLIENTSIZE;
            if (newClient.left == oldClient.left && newClient.top == oldClient.top)
                wp.flags |= SWP_NOCLIENTMOVE;
        }
        if (!nowVisible) {
            // Hidden windows keep no update regions.
            std::function<void(Wnd*)> clear = [&](Wnd* x) {
                // The fields are cleared before UpdatePaintCount, so that the queue's count of
                // windows to paint is brought into line with them. Children are cleared too, as
                // they are hidden with their parent.
                x->update = Region();
                x->erase = x->frameDirty = false;
                UpdatePaintCount(x);
                for (auto& c : x->children)
                    clear(c.get());
            };
            clear(w);
        }
        if (!(wp.flags & SWP_NOREDRAW)) {
            // What the window no longer covers goes to the windows beneath. A window spanning 0 to
            // 100 that moves to 50 to 150 uncovers 0 to 50. Dropping in z-order uncovers area the
            // same way, without a move.
            ExposeScreenRegion(oldCovered.Subtract(newCovered));
            if (nowVisible) {
                bool moved = !(wp.flags & SWP_NOMOVE) && wasVisible;
                bool sized = !(wp.flags & SWP_NOSIZE) && wasVisible;
                // A window that has just appeared or moved is repainted whole, as none of its old
                // pixels are carried to the new place here.
                bool redrawAll = !wasVisible || moved || (wp.flags & SWP_NOCOPYBITS);
                if (sized) {
                    // The class styles force a full repaint per direction: CS_HREDRAW matters only
                    // if the width changed, CS_VREDRAW only if the height did.
                    UINT cs = w->cls->style;
                    if ((cs & CS_HREDRAW) && Width(newWindow) != Width(oldWindow))
                        redrawAll = true;
                    if ((cs & CS_VREDRAW) && Height(newWindow) != Height(oldWindow))
                        redrawAll = true;
                }
                if (redrawAll) {
                    InvalidateWholeWindow(w);
                } else {
                    // The window stayed in place, so only area it did not cover before needs
                    // painting, such as a part that came out from under another window.
                    InvalidateScreenPart(w, newCovered.Subtract(oldCovered));
                    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
                        // The frame follows the new size; the client keeps what is still valid.
                        RECT wr{0, 0, Width(newWindow), Height(newWindow)};
                        // Update regions are relative to the window's top-left corner, so the
                        // client rectangle is shifted before it is cut out to leave the frame.
                        RECT cr = OffsetR(newClient, -newWindow.left, -newWindow.top);
                        AddUpdate(w, Region(wr).Subtract(Region(cr)), true, true);
                        if (sized && !SameRect(newClient, oldClient)) {
                            // Old and new client areas can be compared directly, since a visible
                            // window that moved took the branch above and the origin is unchanged
                            // here. A client growing from 100 to 130 wide at the same height gains
                            // a strip 30 wide.
                            RECT oc = OffsetR(oldClient, -oldWindow.left, -oldWindow.top);
                            AddUpdate(w, Region(cr).Subtract(Region(oc)), true, false);
                        }
                    }
                }
            }
        }
        if (w->TopLevel()) {
            PublishWindow(w);
            // Only recorded here and acted on once the lock is released, because activation sends
            // messages. Disabled windows and the one already active are left out.
            activate = nowVisible && !(wp.flags & SWP_NOACTIVATE) && Input().active != hwnd &&
                       !(w->style & WS_DISABLED);
        } else {
            // A child is not activated itself; it gets WM_CHILDACTIVATE when it is shown or
            // changes its place among its siblings.
            childActivate = !(wp.flags & SWP_NOACTIVATE) && nowVisible &&
                            ((wp.flags & SWP_SHOWWINDOW) || zChanged);
        }
        RefreshOwnDCs();
    }
    // Focus and activation are settled before WM_WINDOWPOSCHANGED, so its handler finds them up to
    // date. Each of these calls may destroy the window, which is why they take the handle.
    if (wasVisible && !nowVisible)
        WindowGoingAway(hwnd, false);
    if (activate)
        ActivateWindow(hwnd, WA_ACTIVE, true);
    if (childActivate)
        Send(hwnd, WM_CHILDACTIVATE, 0, 0);
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return true;
}

namespace {

enum class MinMax { Minimize, Maximize, Restore };

// Changes the show state and answers the rectangle (parent coordinates) to move to; false when
// nothing is to change or the window refused (WM_QUERYOPEN).
bool ApplyMinMax(HWND hwnd, MinMax what, RECT* target) {
    // A hook that answers non-zero vetoes the change. This comes first, while no style bit has
    // been touched.
    if (HasHooks(WH_CBT)) {
        int cmd = what == MinMax::Minimize   ? SW_MINIMIZE
                  : what == MinMax::Maximize ? SW_MAXIMIZE
                                             : SW_RESTORE;
        if (CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd))
            return false;
    }
    DWORD style;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return false;
        style = w->style;
    }
    // Leaving the minimised state needs the window's consent: an answer of 0 to WM_QUERYOPEN stops
    // it.
    if ((style & WS_MINIMIZE) && what != MinMax::Minimize) {
        if (!Send(hwnd, WM_QUERYOPEN, 0, 0))
            return false;
    }
    MINMAXINFO mmi{};
    // Asked before the final lock because it sends a message. Restoring a minimised window needs
    // it too, since that window may go back to being maximised.
    if (what == MinMax::Maximize || (what == MinMax::Restore && (style & WS_MINIMIZE)))
        GetMinMaxInfo(hwnd, &mmi);
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return false;
    auto maximized = [&] {
        return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                    mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    };
    switch (what) {
    case MinMax::Minimize:
        if (w->style & WS_MINIMIZE)
            return false;
        // A maximised window keeps its earlier normal rectangle and just notes that it was
        // maximised. Saving the present rectangle would lose the size that a second restore should
        // return to.
        if (w->style & WS_MAXIMIZE) {
            w->restoreToMaximized = true;
            w->style &= ~WS_MAXIMIZE;
        } else {
            w->restoreToMaximized = false;
            w->normal = w->window;
        }
        w->style |= WS_MINIMIZE;
        {
            // Without a position set, a top-level window goes far off the screen and a child to
            // the lower left of its parent. With a parent client height of 400 and a minimised
            // height of 24, the child's y is 376. The choice is stored, so later minimising and
            // GetWindowPlacement use it.
            POINT p = w->minPos;
            if (p.x == -1 && p.y == -1) {
                if (w->TopLevel())
                    p = POINT{-32000, -32000};
                else
                    p = POINT{0, Height(w->parent->client) - Metric(SM_CYMINIMIZED)};
                w->minPos = p;
            }
            *target = RECT{p.x, p.y, p.x + Metric(SM_CXMINIMIZED), p.y + Metric(SM_CYMINIMIZED)};
        }
        return true;
    case MinMax::Maximize:
        if (w->style & WS_MAXIMIZE)
            return false;
        // The rectangle of a minimised window is not its normal one, so the normal rectangle is
        // saved only when coming from the normal state.
        if (w->style & WS_MINIMIZE)
            w->style &= ~WS_MINIMIZE;
        else
            w->normal = w->window;
        w->style |= WS_MAXIMIZE;
        *target = maximized();
        return true;
    case MinMax::Restore:
        // Restore undoes one step at a time: minimised goes to maximised if it was so before,
        // otherwise to normal, and maximised goes to normal.
        if (w->style & WS_MINIMIZE) {
            w->style &= ~WS_MINIMIZE;
            if (w->restoreToMaximized) {
                w->style |= WS_MAXIMIZE;
                *target = maximized();
            } else {
                *target = w->normal;
            }
            return true;
        }
        if (w->style & WS_MAXIMIZE) {
            w->style &= ~WS_MAXIMIZE;
            *target = w->normal;
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

// Shows, hides, minimises, maximises or restores; answers whether the window was visible.
BOOL ShowWindowInternal(HWND hwnd, int cmd) {
    bool wasVisible, child, isActive;
    DWORD style;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // This is the window's own visible bit; a child in a hidden parent can count as visible
        // here.
        wasVisible = w->Visible();
        child = w->IsChild();
        style = w->style;
        isActive = Input().active == hwnd;
    }
    // Starts as a change of neither size nor place; a successful ApplyMinMax takes both flags out
    // again.
    UINT swp = SWP_NOSIZE | SWP_NOMOVE;
    bool show = true;
    std::optional<MinMax> change;
    switch (cmd) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        show = false;
        swp |= SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    // These commands minimise without activating or reordering, then share the rest with
    // SW_SHOWMINIMIZED.
    case SW_FORCEMINIMIZE: swp |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
    case SW_SHOWMINIMIZED:
        swp |= SWP_SHOWWINDOW;
        change = MinMax::Minimize;
        break;
    case SW_SHOWMAXIMIZED:
        swp |= SWP_SHOWWINDOW;
        change = MinMax::Maximize;
        break;
    case SW_SHOWNA: swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER; break;
    case SW_SHOW: swp |= SWP_SHOWWINDOW; break;
    case SW_SHOWNOACTIVATE: swp |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
        swp |= SWP_SHOWWINDOW;
        // In the normal state there is nothing to restore, so these commands just show the window.
        if (style & (WS_MINIMIZE | WS_MAXIMIZE))
            change = MinMax::Restore;
        break;
    default: SetLastError(ERROR_INVALID_SHOWWIN_COMMAND); return FALSE;
    }
    if (child)
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
    // Sent only when visibility is about to flip. The handler may destroy the window, hence the
    // check after it.
    if (show != wasVisible) {
        Send(hwnd, WM_SHOWWINDOW, show, 0);
        if (!IsWindow(hwnd))
            return wasVisible;
    }
    RECT target{};
    if (change && ApplyMinMax(hwnd, *change, &target)) {
        swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
        // The style bits have already changed, so the frame must be computed again even if the
        // rectangle turns out equal to the present one.
        swp |= SWP_FRAMECHANGED;
        SetWindowPosInternal(hwnd, HWND_TOP, target.left, target.top, Width(target), Height(target),
                             swp);
    } else if (show != wasVisible || !(swp & SWP_NOACTIVATE)) {
        SetWindowPosInternal(hwnd, HWND_TOP, 0, 0, 0, 0, swp);
    }
    // Minimising leaves the visible bit set, so SetWindowPosInternal sees no window disappearing
    // and does not pass activation on by itself.
    if (change == MinMax::Minimize && isActive &&
        (cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE)) {
        // The minimised window hands activation on.
        WindowGoingAway(hwnd, false);
    }
    return wasVisible;
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    return SetWindowPosInternal(hwnd, after, x, y, cx, cy, flags) ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    // The null insert-after handle has no effect, because SWP_NOZORDER keeps the order as it is.
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            RemoteWindow r;
            // A window of another process is shown by its owner: the command is posted there, and
            // the answer is the visible bit from the shared table, read before the command takes
            // effect.
            if (FindRemote(hwnd, &r)) {
                bool was = (r.style & WS_VISIBLE) != 0;
                PostRemote(r, kInternalShowWindow, static_cast<WPARAM>(cmd), 0);
                return was;
            }
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    return ShowWindowInternal(hwnd, cmd);
}

BOOL WINAPI ShowWindowAsync(HWND hwnd, int cmd) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return ShowWindow(hwnd, cmd);
    bool was = w->Visible();
    // A window of the calling thread is handled at once, with the lock released first because
    // messages follow. For another thread the request is queued, and the answer is the visibility
    // before it runs.
    if (w->tid == plat::CurrentThreadId()) {
        lock.unlock();
        return ShowWindowInternal(hwnd, cmd);
    }
    PostLocal(w, hwnd, kInternalShowWindow, static_cast<WPARAM>(cmd), 0, true);
    return was;
}

BOOL WINAPI ShowOwnedPopups(HWND hwnd, BOOL show) {
    // Handles are collected first, since ShowWindow sends messages and may reorder or destroy
    // children of the desktop while they are being walked.
    std::vector<HWND> owned;
    {
        Guard lock(Lock());
        for (auto& c : Desktop()->children)
            if (c->owner == hwnd)
                owned.push_back(c->handle);
    }
    for (HWND o : owned)
        ShowWindow(o, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}

BOOL WINAPI OpenIcon(HWND hwnd) {
    if (!IsIconic(hwnd))
        return TRUE;
    ShowWindow(hwnd, SW_RESTORE);
    return TRUE;
}

BOOL WINAPI CloseWindow(HWND hwnd) {
    ShowWindow(hwnd, SW_MINIMIZE);
    // The answer tells whether the window still exists, not whether it was minimised.
    return IsWindow(hwnd);
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w || !wp) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    wp->length = sizeof(WINDOWPLACEMENT);
    // The flag is reported only while minimised, when it says that a restore would go to the
    // maximised state.
    wp->flags = (w->style & WS_MINIMIZE) && w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
    if (w->style & WS_MINIMIZE)
        wp->showCmd = SW_SHOWMINIMIZED;
    else if (w->style & WS_MAXIMIZE)
        wp->showCmd = SW_SHOWMAXIMIZED;
    else
        wp->showCmd = SW_SHOWNORMAL;
    wp->ptMinPosition = w->minPos;
    wp->ptMaxPosition = w->maxPos;
    if (w->style & WS_MAXIMIZE)
        wp->ptMaxPosition = POINT{w->window.left, w->window.top};
    // When minimised or maximised, the current rectangle is not the normal one, so the saved
    // rectangle is given instead.
    wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->window;
    if (w->TopLevel()) {
        // Work-area coordinates.
        RECT work = WorkArea();
        // With a work area starting at y 30, a window at y 130 is reported at 100.
        // SetWindowPlacement adds the offset back, so a placement can be passed from one to the
        // other.
        wp->rcNormalPosition = OffsetR(wp->rcNormalPosition, -work.left, -work.top);
    }
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    if (!wp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool normalState;
    RECT normal = wp->rcNormalPosition;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->TopLevel()) {
            RECT work = WorkArea();
            normal = OffsetR(normal, work.left, work.top);
        }
        // Saved in every state. A minimised or maximised window does not move now; it uses this
        // rectangle when it is later restored to normal.
        w->normal = normal;
        if (wp->flags & WPF_SETMINPOSITION)
            w->minPos = wp->ptMinPosition;
        w->maxPos = wp->ptMaxPosition;
        w->restoreToMaximized = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
        normalState = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
    }
    if (normalState)
        SetWindowPosInternal(hwnd, nullptr, normal.left, normal.top, Width(normal), Height(normal),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    // Hiding is requested only if the window is visible; other commands go through ShowWindow with
    // its messages and activation.
    if (wp->showCmd != SW_HIDE || IsWindowVisible(hwnd))
        ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

// Deferred positioning: the moves are kept and done together at the end.
namespace {
struct DeferredPos {
    std::vector<WINDOWPOS> moves;
};
// Guards only the table of batches and its counter. It is separate from the window manager's lock
// and is not held while windows are moved.
std::mutex g_deferLock;
std::map<uintptr_t, std::unique_ptr<DeferredPos>> g_defers;
uintptr_t g_nextDefer = 0x7D000000;
}  // namespace

HDWP WINAPI BeginDeferWindowPos(int) {
    std::lock_guard<std::mutex> guard(g_deferLock);
    // The counter is raised before use, so the first handle is 0x7D000001.
    uintptr_t h = ++g_nextDefer;
    g_defers[h] = std::make_unique<DeferredPos>();
    return reinterpret_cast<HDWP>(h);
}

HDWP WINAPI DeferWindowPos(HDWP info, HWND hwnd, HWND after, int x, int y, int cx, int cy,
                           UINT flags) {
    std::lock_guard<std::mutex> guard(g_deferLock);
    auto it = g_defers.find(reinterpret_cast<uintptr_t>(info));
    if (it == g_defers.end())
        return nullptr;
    // A second entry for the same window replaces the first but keeps its place in the sequence,
    // so the window is moved once, with the last values given. An unknown batch handle answers
    // null.
    for (auto& m : it->second->moves)
        if (m.hwnd == hwnd) {
            m = WINDOWPOS{hwnd, after, x, y, cx, cy, flags};
            return info;
        }
    it->second->moves.push_back(WINDOWPOS{hwnd, after, x, y, cx, cy, flags});
    return info;
}

BOOL WINAPI EndDeferWindowPos(HDWP info) {
    std::unique_ptr<DeferredPos> d;
    {
        std::lock_guard<std::mutex> guard(g_deferLock);
        auto it = g_defers.find(reinterpret_cast<uintptr_t>(info));
        if (it == g_defers.end())
            return FALSE;
        // The batch leaves the table before its moves run. The handle is then invalid, and message
        // handlers can start batches of their own because g_deferLock is free.
        d = std::move(it->second);
        g_defers.erase(it);
    }
    // The moves run one after another in the stored order. A failing one, for instance for a
    // destroyed window, does not stop the rest or change the answer.
    for (auto& m : d->moves)
        SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags);
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect)
        return FALSE;
    // Grows a wanted client rectangle to the window rectangle around it. With a frame of 4, a
    // caption of 19 and neither menu nor client edge, 0,0 to 200,100 becomes -4,-23 to 204,104.
    // The width is passed on because FrameOf takes it as an input.
    FrameMetrics f = FrameOf(style, exStyle, menu != FALSE, nullptr, Width(*rect));
    rect->left -= f.left + f.clientEdge;
    rect->right += f.right + f.clientEdge;
    rect->top -= f.top + f.caption + f.menu + f.clientEdge;
    rect->bottom += f.bottom + f.clientEdge;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}
