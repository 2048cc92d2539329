// The paint cycle: visible regions, update regions, window DCs over the screen surface (there is no
// compositor: each window draws straight into the desktop, clipped to what of it shows), BeginPaint
// and EndPaint, invalidation and validation, scrolling, and the desktop's own background.
#include <cstring>

#include "UserInternal.h"
#include "plat/Display.h"
#include "plat/gdi/Objects.h"

namespace plat::user {
namespace {

// DCs handed out by GetDC and friends that ReleaseDC deletes, with their window.
std::unordered_map<HDC, HWND>& CacheDCs() {
    // Allocated once and never destroyed, so the table still exists for a DC released while other
    // statics are being torn down.
    static auto* m = new std::unordered_map<HDC, HWND>;
    return *m;
}
// Own and class DCs and the surface they were made on (a new screen needs new ones).
std::unordered_map<HDC, gdi::Surface*>& OwnDCs() {
    // The surface pointer is only compared with the current screen's, never dereferenced, so an
    // entry may outlive its surface. Class DCs are kept here alongside own DCs.
    static auto* m = new std::unordered_map<HDC, gdi::Surface*>;
    return *m;
}
// The window whose drawing LockWindowUpdate suppresses, null when there is none. It is a handle,
// not a pointer, so each use looks it up again and a destroyed window simply drops out.
HWND g_locked = nullptr;

// Moves the client rectangle into the coordinates Wnd::update is kept in, where the window's top
// left is 0,0. With window {100,50,400,300} and client {104,80,396,296} the result is
// {4,30,296,246}.
RECT ClientInWindow(const Wnd* w) { return OffsetR(w->client, -w->window.left, -w->window.top); }
RECT WholeWindow(const Wnd* w) { return RECT{0, 0, Width(w->window), Height(w->window)}; }

// A window is due a paint when it has damage or a requested internal paint, but only while it and
// its ancestors are visible. UpdatePaintCount and the recount in FindPaintWindow must both use
// this same test.
bool WouldPaint(const Wnd* w) {
    return IsVisibleChain(w) && (!w->update.IsEmpty() || w->internalPaint);
}

Region ScreenToWindow(Region r, const Wnd* w) {
    RECT wr = ScreenWindowRect(w);
    r.Offset(-wr.left, -wr.top);
    return r;
}

int RegionType(const Region& r) {
    if (r.IsEmpty())
        return NULLREGION;
    return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Copies screen pixels: every pixel of dst (screen coordinates) from the pixel (-dx, -dy) away.
void CopyScreenPixels(const Region& dst, int dx, int dy) {
    // Source pixels are read without any visibility check, so the caller must pass a dst whose
    // sources show the right window. ScrollWindowEx ensures it by deriving dst from the visible
    // region.
    if (dst.IsEmpty())
        return;
    auto screen = display::Screen();
    std::lock_guard<std::recursive_mutex> guard(screen->Lock());
    // Everything is read before anything is written: source and destination overlap.
    std::vector<uint32_t> pixels;
    // For a scroll up by 10, dy is -10, so pixel (x, y) is read from (x, y + 10).
    for (const RECT& r : dst.Rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.push_back(screen->GetRaw(x - dx, y - dy));
    // This walk visits the rectangles, rows and columns in the same order as the reading pass,
    // which is what makes the running index match.
    size_t i = 0;
    for (const RECT& r : dst.Rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                screen->SetRaw(x, y, pixels[i++]);
    screen->Touch();
}

void Redraw(Wnd* w, const Region* area, UINT flags) {
    // Under the lock. area in window coordinates, or the whole client (window with RDW_FRAME).
    if (!IsVisibleChain(w))
        return;
    // The area is applied to this window first, then cut to the client and passed down to the
    // children, each in its own window coordinates.
    RECT cr = ClientInWindow(w);
    Region target = area ? *area : Region((flags & RDW_FRAME) ? WholeWindow(w) : cr);
    if (flags & RDW_INVALIDATE) {
        AddUpdate(w, target, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
    } else if (flags & RDW_VALIDATE) {
        // Without RDW_FRAME just the client part is validated, so frame damage that is still
        // waiting stays in the update region.
        SubtractUpdate(w, (flags & RDW_FRAME) ? target : target.Intersect(Region(cr)));
        if (flags & RDW_NOERASE)
            w->erase = false;
    }
    if (flags & RDW_INTERNALPAINT)
        SetInternalPaint(w, true);
    if (flags & RDW_NOINTERNALPAINT)
        SetInternalPaint(w, false);
    // RDW_ALLCHILDREN wins over everything else. With neither flag the style decides: a parent
    // with WS_CLIPCHILDREN does not draw over its children, so they need no repaint after it.
    bool children =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (!children)
        return;
    // Children show only inside the client area, so an area that touches nothing but the frame
    // stops here.
    Region inClient = target.Intersect(Region(cr));
    if (inClient.IsEmpty())
        return;
    for (auto& c : w->children) {
        if (!c->Visible())
            continue;
        // A child's rectangle is relative to its parent's client area. With the client at 4,30 a
        // child at {10,10,60,30} becomes {14,40,64,60} here, and the later offset by -14,-40 puts
        // the part in the child's own window coordinates.
        RECT cw = OffsetR(c->window, cr.left, cr.top);
        Region part = inClient.Intersect(Region(cw));
        if (part.IsEmpty())
            continue;
        part.Offset(-cw.left, -cw.top);
        // The parent's erase covers the children's frames too.
        UINT childFlags = flags & ~(RDW_NOCHILDREN);
        // Without RDW_FRAME the child's AddUpdate would cut the part down to its client area and
        // its damaged frame would not be repainted.
        if (flags & RDW_INVALIDATE)
            childFlags |= RDW_FRAME;
        Redraw(c.get(), &part, childFlags);
    }
}

// Sends WM_ERASEBKGND for the damaged client area but leaves the update region alone, so WM_PAINT
// is still due afterwards.
void EraseNow(HWND hwnd) {
    Region clip;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || !w->erase)
            return;
        // Cleared before the message goes out, so a nested call from the window procedure does not
        // erase a second time.
        w->erase = false;
        // The clip must end up in screen coordinates, since MakeWindowDC combines it with a
        // visible region expressed that way.
        clip = w->update.Intersect(Region(ClientInWindow(w)));
        RECT wr = ScreenWindowRect(w);
        clip.Offset(wr.left, wr.top);
    }
    HDC dc = MakeWindowDC(hwnd, false, &clip, true, 0);
    Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(hwnd, dc);
}

// Reads the state under the lock and sends messages after the block has let go of it. Children are
// remembered as handles because a window procedure may destroy them; every recursive call looks
// its window up again.
void UpdateNow(HWND hwnd, UINT flags) {
    bool frame = false, paint = false;
    std::vector<HWND> kids;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w || !IsVisibleChain(w))
            return;
        RECT cr = ClientInWindow(w);
        frame = w->frameDirty;
        paint = w->update.Intersects(cr) || w->internalPaint;
        bool children = (flags & RDW_ALLCHILDREN) ||
                        (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
        if (children)
            for (auto& c : w->children)
                kids.push_back(c->handle);
    }
    if (frame)
        PaintFrameNow(hwnd);
    // One WM_PAINT is enough when both flags are set, because BeginPaint does the pending erase
    // itself. The erase alone is sent if no paint is due or only RDW_ERASENOW was given.
    if ((flags & RDW_UPDATENOW) && paint)
        Send(hwnd, WM_PAINT, 0, 0);
    else if (flags & (RDW_ERASENOW | RDW_UPDATENOW))
        EraseNow(hwnd);
    for (HWND k : kids)
        UpdateNow(k, flags);
}

}  // namespace

// Returns, in screen coordinates, what of the window shows: its rectangle cut by the screen and by
// each ancestor's client area, less the siblings above it at each level that clips, less its
// children if asked.
Region VisibleRegion(const Wnd* w, bool clientOnly, bool clipChildren, bool clipSiblings) {
    Wnd* desk = Desktop();
    // The desktop has no siblings or parent to clip it; with clipChildren, what is left is the
    // bare background between the visible top-level windows.
    if (w->isDesktop) {
        Region r(w->window);
        if (clipChildren)
            for (auto& c : w->children)
                if (c->Visible())
                    r = r.Subtract(Region(ScreenWindowRect(c.get())));
        return r;
    }
    if (!IsVisibleChain(w))
        return Region();
    RECT r = clientOnly ? ScreenClientRect(w) : ScreenWindowRect(w);
    r = Intersect(r, desk->window);
    for (const Wnd* p = w->parent; p && !p->isDesktop; p = p->parent)
        r = Intersect(r, ScreenClientRect(p));
    if (EmptyRect(r))
        return Region();
    Region vis(r);
    const Wnd* cur = w;
    // Top-level windows are cut by the ones above them whatever the caller asks. For a child
    // window the argument decides at the first level.
    bool clip = clipSiblings || w->TopLevel();
    while (cur && !cur->isDesktop) {
        if (clip) {
            // Siblings are listed from the top down: those before cur lie over it, and reaching
            // cur ends the search. Changing the order of the children list would change what
            // covers what.
            for (auto& s : cur->parent->children) {
                if (s.get() == cur)
                    break;
                if (!s->Visible())
                    continue;
                RECT sr = ScreenWindowRect(s.get());
                // The bounding boxes are compared first, so a sibling that is far away costs no
                // region work.
                RECT b = vis.Bounds();
                if (EmptyRect(Intersect(b, sr)) || !vis.Intersects(sr))
                    continue;
                vis = vis.Subtract(Region(sr));
                if (vis.IsEmpty())
                    return vis;
            }
        }
        // Whatever covers an ancestor covers this window too, so the walk goes on upward. From
        // here on the ancestor's own style decides, not the clipSiblings argument.
        cur = cur->parent;
        if (cur && !cur->isDesktop)
            clip = cur->TopLevel() || (cur->style & WS_CLIPSIBLINGS);
    }
    if (clipChildren) {
        // A child shows only inside its parent's client area: the part of its rectangle that
        // reaches over the parent's frame is the parent's to paint.
        const RECT inside = ScreenClientRect(w);
        for (auto& c : w->children) {
            if (!c->Visible())
                continue;
            RECT cr = Intersect(ScreenWindowRect(c.get()), inside);
            RECT b = vis.Bounds();
            if (EmptyRect(Intersect(b, cr)))
                continue;
            vis = vis.Subtract(Region(cr));
        }
    }
    return vis;
}

// The part of the screen the window and its children hold together: siblings above are cut out,
// children are not.
Region CoveredRegion(const Wnd* w) { return VisibleRegion(w, false, false, true); }

// Keeps the queue's paintCount equal to its number of windows marked countedForPaint by acting
// only on a change. Two invalidations in a row raise it by one, not two. Call it after every
// change to update or internalPaint, or the queue will miss a paint or expect one that is gone.
void UpdatePaintCount(Wnd* w) {
    bool needs = WouldPaint(w);
    if (needs == w->countedForPaint || !w->queue)
        return;
    w->countedForPaint = needs;
    w->queue->paintCount += needs ? 1 : -1;
    if (needs)
        Wake(*w->queue, QS_PAINT);
    else
        RefreshPresent(*w->queue);
}

// Takes the region in window coordinates. An invisible window collects no damage, and neither does
// the desktop, whose background is painted directly.
void AddUpdate(Wnd* w, const Region& region, bool erase, bool frame) {
    if (w->isDesktop || !IsVisibleChain(w))
        return;
    RECT cr = ClientInWindow(w);
    Region r = region.Intersect(Region(frame ? WholeWindow(w) : cr));
    if (r.IsEmpty())
        return;
    w->update = w->update.Union(r);
    // The flag is only ever raised here: a later invalidation without erase does not cancel an
    // erase already asked for.
    if (erase)
        w->erase = true;
    // Anything left outside the client rectangle belongs to the frame and calls for WM_NCPAINT.
    if (!r.Subtract(Region(cr)).IsEmpty())
        w->frameDirty = true;
    UpdatePaintCount(w);
}

void SubtractUpdate(Wnd* w, const Region& region) {
    // Both flags are worked out again from what remains: frameDirty stays only if damage is left
    // outside the client area, and erase is dropped once none is left inside it.
    w->update = w->update.Subtract(region);
    RECT cr = ClientInWindow(w);
    w->frameDirty = !w->update.Subtract(Region(cr)).IsEmpty();
    if (!w->update.Intersects(cr))
        w->erase = false;
    UpdatePaintCount(w);
}

// Makes WM_PAINT due even with an empty update region; BeginPaint clears it again.
void SetInternalPaint(Wnd* w, bool on) {
    w->internalPaint = on;
    UpdatePaintCount(w);
}

// Finds the next window of this queue's thread that is due a paint, parents before their children
// and siblings in list order. A filter limits the search to that window and its descendants; a
// filter that no longer names a window matches nothing.
Wnd* FindPaintWindow(Queue& q, HWND filter) {
    Wnd* found = nullptr;
    Wnd* f = filter ? Find(filter) : nullptr;
    std::function<bool(Wnd*)> walk = [&](Wnd* w) {
        // Returning here skips the whole subtree, since children of a hidden window do not show
        // either.
        if (!w->isDesktop && !w->Visible())
            return false;
        if (w->countedForPaint && w->tid == q.tid &&
            (!filter || w == f || (f && IsDescendant(f, w)))) {
            found = w;
            return true;
        }
        for (auto& c : w->children)
            if (walk(c.get()))
                return true;
        return false;
    };
    walk(Desktop());
    // A filtered search may fail although other windows are due, so only an unfiltered one proves
    // the count stale. Left uncorrected, the queue would go on expecting a paint that no window
    // can take.
    if (!found && q.paintCount > 0 && !filter) {
        // Counted windows that are no longer visible: recount.
        q.paintCount = 0;
        ForEachWindow([&](Wnd* w) {
            if (w->tid == q.tid && w->countedForPaint) {
                if (WouldPaint(w))
                    q.paintCount++;
                else
                    w->countedForPaint = false;
            }
        });
        RefreshPresent(q);
    }
    return found;
}

// Takes the frame's damage out of the update region and sends WM_NCPAINT for it. The client part
// stays for WM_PAINT.
void PaintFrameNow(HWND hwnd) {
    HRGN rgn = nullptr;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return;
        RECT cr = ClientInWindow(w);
        Region nc = w->update.Subtract(Region(cr));
        // Done before the message is sent, so a nested paint does not find the same frame damage
        // again. nc must be taken first, as this line drops it.
        w->update = w->update.Intersect(Region(cr));
        w->frameDirty = false;
        UpdatePaintCount(w);
        if (!IsVisibleChain(w))
            return;
        Region whole = Region(WholeWindow(w)).Subtract(Region(cr));
        // The value 1 is WM_NCPAINT's way of saying the entire frame. It is also used when no
        // frame damage was waiting, so a direct call repaints the whole frame; otherwise a screen
        // region is built for the damaged part.
        if (nc.IsEmpty() || nc == whole) {
            rgn = reinterpret_cast<HRGN>(1);
        } else {
            RECT wr = ScreenWindowRect(w);
            nc.Offset(wr.left, wr.top);
            rgn = HrgnFromRegion(nc);
        }
    }
    Send(hwnd, WM_NCPAINT, reinterpret_cast<WPARAM>(rgn), 0);
    // The 1 is not a real handle. A real region belongs to this function and lives only as long as
    // the message.
    if (rgn != reinterpret_cast<HRGN>(1))
        DeleteObject(rgn);
}

void PaintDesktopBackground(const Region& region) {
    if (region.IsEmpty() || Exiting())
        return;
    auto screen = display::Screen();
    if (!screen)
        return;
    // Rows are written directly below, so nothing outside the surface may remain in the region.
    Region r = region.Intersect(Region(RECT{0, 0, screen->Width(), screen->Height()}));
    std::lock_guard<std::recursive_mutex> guard(screen->Lock());
    uint32_t raw = screen->Pack(SysColor(COLOR_BACKGROUND));
    for (const RECT& rc : r.Rects()) {
        // A 32-bit surface can be filled a row at a time as whole words; other depths go through
        // SetRaw for each pixel.
        if (screen->BitsPerPixel() == 32) {
            for (int y = rc.top; y < rc.bottom; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(screen->Row(y));
                std::fill(row + rc.left, row + rc.right, raw);
            }
        } else {
            for (int y = rc.top; y < rc.bottom; ++y)
                for (int x = rc.left; x < rc.right; ++x)
                    screen->SetRaw(x, y, raw);
        }
    }
    screen->Touch();
}

// Builds a DC whose origin is the window's or client's corner and whose area is the visible
// region. clip is in screen coordinates and is kept when intersect is true, cut out when false. A
// null hwnd gives the whole screen, an unknown one gives null.
HDC MakeWindowDC(HWND hwnd, bool wholeWindow, const Region* clip, bool intersect, DWORD flags) {
    auto screen = display::Screen();
    Guard lock(Lock());
    Wnd* w = hwnd ? Find(hwnd) : nullptr;
    if (hwnd && !w)
        return nullptr;
    Region vis;
    POINT origin{0, 0};
    if (!w) {
        vis = Region(RECT{0, 0, screen->Width(), screen->Height()});
    } else if (w->isDesktop) {
        vis = VisibleRegion(w, false, true, false);
    } else {
        bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
        bool clipSiblings = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
        if (wholeWindow) {
            vis = VisibleRegion(w, false, clipChildren, clipSiblings);
            RECT wr = ScreenWindowRect(w);
            origin = POINT{wr.left, wr.top};
        } else {
            // The clip comes from the parent's client area while the origin stays the window's
            // own, so the child may draw beyond its own edges. DCX_CLIPCHILDREN turns this off.
            if (((w->cls->style & CS_PARENTDC) || (flags & DCX_PARENTCLIP)) && w->parent &&
                !w->parent->isDesktop && !(flags & DCX_CLIPCHILDREN)) {
                Wnd* p = w->parent;
                vis = VisibleRegion(p, true, false, (p->style & WS_CLIPSIBLINGS) != 0);
            } else {
                vis = VisibleRegion(w, true, clipChildren, clipSiblings);
            }
            origin = ClientOrigin(w);
        }
        // While a window is locked, it and its descendants get an empty area and their drawing
        // leaves no mark. DCX_LOCKWINDOWUPDATE lets the caller draw all the same.
        Wnd* locked = Find(g_locked);
        if (locked && (locked == w || IsDescendant(locked, w)) && !(flags & DCX_LOCKWINDOWUPDATE))
            vis = Region();
    }
    if (clip)
        vis = intersect ? vis.Intersect(*clip) : vis.Subtract(*clip);
    HDC dc = nullptr;
    HDC* keep = nullptr;
    // Only client-area DCs of ordinary windows are kept between calls. Whole-window, desktop and
    // DCX_CACHE requests get a new DC each time.
    if (w && !w->isDesktop && !wholeWindow && !(flags & DCX_CACHE)) {
        if (w->cls->style & CS_OWNDC)
            keep = &w->ownDC;
        else if (w->cls->style & CS_CLASSDC)
            keep = &w->cls->classDC;
    }
    if (keep) {
        auto it = OwnDCs().find(*keep);
        // A kept DC made on another surface cannot draw on the present screen, so it is deleted
        // and made again below.
        if (*keep && (it == OwnDCs().end() || it->second != screen.get())) {
            OwnDCs().erase(*keep);
            DeleteDC(*keep);
            *keep = nullptr;
        }
        if (!*keep) {
            *keep = gdi::CreateSurfaceDC(screen, origin, vis);
            OwnDCs()[*keep] = screen.get();
        } else {
            // The same DC object is reused, so its area must be set on each call: the window may
            // have moved, and a class DC may last have served another window.
            gdi::SetSurfaceDCArea(*keep, origin, vis);
        }
        dc = *keep;
    } else {
        dc = gdi::CreateSurfaceDC(screen, origin, vis);
        // Registered so that ReleaseDC knows to delete it, and so that ReleaseWindowDCs can find
        // it by window.
        CacheDCs()[dc] = hwnd;
    }
    gdi::SetDCWindow(dc, hwnd);
    return dc;
}

void RefreshOwnDCs() {
    // Under the lock: own DCs follow their windows.
    ForEachWindow([](Wnd* w) {
        // A program may hold an own DC indefinitely, so its origin and clip must be renewed when
        // windows move or change order. This sets the full visible client area, without any update
        // clip.
        if (!w->ownDC)
            return;
        bool clipChildren = (w->style & WS_CLIPCHILDREN) != 0;
        gdi::SetSurfaceDCArea(
            w->ownDC, ClientOrigin(w),
            VisibleRegion(w, true, clipChildren, (w->style & WS_CLIPSIBLINGS) != 0));
    });
}

// The own DC is deleted with its window. Cached DCs may still be held by the program, so they are
// only given an empty area and stay in the table until ReleaseDC deletes them.
void ReleaseWindowDCs(Wnd* w) {
    if (w->ownDC) {
        OwnDCs().erase(w->ownDC);
        DeleteDC(w->ownDC);
        w->ownDC = nullptr;
    }
    for (auto it = CacheDCs().begin(); it != CacheDCs().end(); ++it)
        if (it->second == w->handle)
            gdi::SetSurfaceDCArea(it->first, POINT{0, 0}, Region());
}

void RepaintDesktop() {
    std::vector<HWND> tops;
    {
        Guard lock(Lock());
        Wnd* d = Desktop();
        // The desktop collects no update region, so its background is drawn at once, while the
        // windows are marked for repainting.
        PaintDesktopBackground(VisibleRegion(d, false, true, false));
        for (auto& c : d->children) {
            InvalidateWholeWindow(c.get());
            tops.push_back(c->handle);
        }
        for (auto& [dc, surface] : OwnDCs())
            surface = nullptr;  // made anew on the next use
        RefreshOwnDCs();
    }
}

}  // namespace plat::user

using namespace plat::user;

HDC WINAPI GetDC(HWND hwnd) { return MakeWindowDC(hwnd, false, nullptr, true, 0); }

HDC WINAPI GetWindowDC(HWND hwnd) { return MakeWindowDC(hwnd, hwnd != nullptr, nullptr, true, 0); }

HDC WINAPI GetDCEx(HWND hwnd, HRGN rgn, DWORD flags) {
    Region clip;
    bool useClip = false, intersect = true;
    // A region handle of 1 is a marker, not a region, and must not be converted.
    if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && rgn && rgn != reinterpret_cast<HRGN>(1)) {
        clip = RegionFromHrgn(rgn);
        useClip = true;
        intersect = (flags & DCX_INTERSECTRGN) != 0;
    }
    if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
        Guard lock(Lock());
        if (Wnd* w = Find(hwnd)) {
            // The update region is in window coordinates and has to be moved to the screen before
            // it is combined with the caller's region.
            Region upd = w->update;
            RECT wr = ScreenWindowRect(w);
            upd.Offset(wr.left, wr.top);
            // MakeWindowDC takes one region and one mode, so both requests are folded together.
            // Excluding a region while intersecting the update gives the update less that region;
            // excluding both joins them, so that one subtraction removes the two.
            if (flags & DCX_INTERSECTUPDATE)
                clip = useClip ? (intersect ? clip.Intersect(upd) : upd.Subtract(clip)) : upd;
            else
                clip = useClip ? clip.Union(upd) : upd;
            intersect = (flags & DCX_INTERSECTUPDATE) != 0;
            useClip = true;
            // The clip already holds its own copy of the update region, so emptying the window's
            // does not affect the DC.
            if (flags & DCX_VALIDATE) {
                w->update = Region();
                w->erase = w->frameDirty = false;
                UpdatePaintCount(w);
            }
        }
    }
    return MakeWindowDC(hwnd, (flags & DCX_WINDOW) != 0, useClip ? &clip : nullptr, intersect,
                        flags);
}

// Cached DCs are deleted; own and class DCs stay alive and just report success. The DC alone is
// looked up, hwnd plays no part.
int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
    Guard lock(Lock());
    auto it = CacheDCs().find(dc);
    if (it != CacheDCs().end()) {
        // Removed from the table before the lock is dropped, so a second release of the same
        // handle finds nothing here.
        CacheDCs().erase(it);
        lock.unlock();
        DeleteDC(dc);
        return 1;
    }
    if (OwnDCs().count(dc))
        return 1;
    (void)hwnd;
    return 0;
}

HWND WINAPI WindowFromDC(HDC dc) { return plat::gdi::DCWindow(dc); }

// Paints the frame, takes the update region over as the DC's clip, then erases through that DC.
// EndPaint must follow to release the DC and bring the caret back.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps)
        return nullptr;
    bool frame;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        frame = w->frameDirty;
    }
    CaretHideForPaint(hwnd);
    // This sends a message, so the window may be gone or changed afterwards; it is looked up again
    // below and its update region read afresh.
    if (frame)
        PaintFrameNow(hwnd);
    Region clip;
    bool erase;
    RECT paint{0, 0, 0, 0};
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return nullptr;
        RECT cr = OffsetR(w->client, -w->window.left, -w->window.top);
        Region upd = w->update.Intersect(Region(cr));
        erase = w->erase;
        // Emptied at the start of painting, not in EndPaint: anything invalidated while the
        // program draws forms a new region and leads to another WM_PAINT.
        w->update = Region();
        w->erase = false;
        w->frameDirty = false;
        w->internalPaint = false;
        UpdatePaintCount(w);
        if (!upd.IsEmpty()) {
            // rcPaint is in client coordinates. With the client at 4,30, damage bounded by
            // {14,40,64,60} in the window is reported as {10,10,60,30}.
            paint = OffsetR(upd.Bounds(), -cr.left, -cr.top);
        }
        RECT wr = ScreenWindowRect(w);
        clip = upd;
        clip.Offset(wr.left, wr.top);
    }
    // The clip is passed even when it is empty, so a BeginPaint with no damage yields a DC that
    // draws nothing.
    HDC dc = MakeWindowDC(hwnd, false, &clip, true, 0);
    ps->hdc = dc;
    ps->fErase = FALSE;
    ps->rcPaint = paint;
    ps->fRestore = FALSE;
    ps->fIncUpdate = FALSE;
    std::memset(ps->rgbReserved, 0, sizeof ps->rgbReserved);
    // A handler that returns 0 did not erase, and fErase then tells the program to do it.
    if (erase)
        ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps) {
        bool own;
        {
            Guard lock(Lock());
            own = OwnDCs().count(ps->hdc) != 0;
        }
        if (own)
            MakeWindowDC(hwnd, false, nullptr, true, 0);  // an own DC draws everywhere again
        // Deletes a cached DC; for an own or class DC this has no effect.
        ReleaseDC(hwnd, ps->hdc);
    }
    CaretShowAfterPaint(hwnd);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    {
        Guard lock(Lock());
        // A null hwnd stands for the desktop. When both are given, rect takes precedence over rgn.
        Wnd* w = hwnd ? Find(hwnd) : Desktop();
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->isDesktop) {
            // The whole screen: the background now, every window through its own update region.
            if (flags & RDW_INVALIDATE) {
                Region area = rect ? Region(*rect) : rgn ? RegionFromHrgn(rgn) : Region(w->window);
                if (flags & RDW_ERASE)
                    PaintDesktopBackground(area.Intersect(VisibleRegion(w, false, true, false)));
                if (flags & RDW_ALLCHILDREN)
                    for (auto& c : w->children)
                        if (c->Visible()) {
                            // The desktop's area is in screen coordinates, so each window gets its
                            // share converted to its own. RDW_FRAME is added because that share
                            // may cover the frame as well as the client area.
                            Region part = area.Intersect(Region(ScreenWindowRect(c.get())));
                            part = ScreenToWindow(part, c.get());
                            Redraw(c.get(), &part, flags | RDW_FRAME);
                        }
            }
        } else if (rect || rgn) {
            RECT cr = ClientInWindow(w);
            Region area = rect ? Region(*rect) : RegionFromHrgn(rgn);
            // Callers give client coordinates, while Redraw works in window coordinates.
            area.Offset(cr.left, cr.top);
            Redraw(w, &area, flags);
        } else {
            Redraw(w, nullptr, flags);
        }
    }
    // Runs after the lock's block has ended, because it sends messages to window procedures.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (hwnd) {
            UpdateNow(hwnd, flags);
        } else {
            std::vector<HWND> tops;
            {
                Guard lock(Lock());
                for (auto& c : Desktop()->children)
                    tops.push_back(c->handle);
            }
            for (HWND t : tops)
                UpdateNow(t, flags | RDW_ALLCHILDREN);
        }
    }
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
    // With no window every visible window is invalidated, frame and background included, whatever
    // erase says.
    if (!hwnd)
        flags |= RDW_ALLCHILDREN | RDW_FRAME | RDW_ERASE;
    return RedrawWindow(hwnd, rect, nullptr, flags);
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
    if (!rgn)
        return RedrawWindow(hwnd, nullptr, nullptr, flags);
    return RedrawWindow(hwnd, nullptr, rgn, flags);
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    // RDW_NOCHILDREN keeps the children's own damage, and leaving out RDW_FRAME keeps frame damage
    // waiting.
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI ValidateRgn(HWND hwnd, HRGN rgn) {
    return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool any;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        RECT cr = ClientInWindow(w);
        Region upd = w->update.Intersect(Region(cr));
        any = !upd.IsEmpty();
        // Taken before the frame and erase messages go out, so the answer describes the damage as
        // it was at the call. The update region itself is kept.
        if (rect)
            *rect = any ? OffsetR(upd.Bounds(), -cr.left, -cr.top) : RECT{0, 0, 0, 0};
    }
    if (any && erase) {
        PaintFrameNow(hwnd);
        EraseNow(hwnd);
    }
    return any;
}

int WINAPI GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    Region upd;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w)
            return ERROR;
        RECT cr = ClientInWindow(w);
        upd = w->update.Intersect(Region(cr));
        upd.Offset(-cr.left, -cr.top);
    }
    // Filled in before any message is sent, in client coordinates. An unknown window has already
    // returned ERROR and leaves rgn untouched.
    SetHrgn(rgn, upd);
    if (!upd.IsEmpty() && erase) {
        PaintFrameNow(hwnd);
        EraseNow(hwnd);
    }
    return RegionType(upd);
}

// Cuts the area still waiting to be painted out of the DC's clip, so that drawing now does not
// touch what WM_PAINT will cover. For an unknown window the temporary region stays empty and
// nothing is cut.
int WINAPI ExcludeUpdateRgn(HDC dc, HWND hwnd) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, rgn, FALSE);
    int r = ExtSelectClipRgn(dc, rgn, RGN_DIFF);
    DeleteObject(rgn);
    return r;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    bool frame, paint;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (!IsVisibleChain(w))
            return TRUE;
        RECT cr = ClientInWindow(w);
        frame = w->frameDirty;
        paint = w->update.Intersects(cr) || w->internalPaint;
    }
    // The frame needs its own message only if no client paint is due, since BeginPaint paints a
    // dirty frame first. Children are not visited, unlike in UpdateNow.
    if (paint)
        Send(hwnd, WM_PAINT, 0, 0);
    else if (frame)
        PaintFrameNow(hwnd);
    return TRUE;
}

BOOL WINAPI LockWindowUpdate(HWND hwnd) {
    HWND old;
    {
        Guard lock(Lock());
        if (hwnd) {
            // One window can be locked at a time. Locking the same one again succeeds, and a lock
            // left by a destroyed window does not stand in the way.
            if (g_locked && Find(g_locked) && g_locked != hwnd)
                return FALSE;
            if (!Find(hwnd))
                return FALSE;
            g_locked = hwnd;
            return TRUE;
        }
        old = g_locked;
        g_locked = nullptr;
    }
    // Drawing done during the lock was clipped away, so the window, its frame and all its children
    // are repainted.
    if (old && IsWindow(old))
        RedrawWindow(old, nullptr, nullptr,
                     RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    return TRUE;
}

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clipRect,
                          HRGN hrgnUpdate, LPRECT prcUpdate, UINT flags) {
    Region invalid;
    std::vector<std::pair<HWND, POINT>> moves;
    CaretHideForPaint(hwnd);
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return ERROR;
        }
        RECT client{0, 0, Width(w->client), Height(w->client)};
        RECT area = scroll ? Intersect(*scroll, client) : client;
        RECT clipR = clipRect ? Intersect(*clipRect, client) : client;
        POINT o = ClientOrigin(w);
        Region vis = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0,
                                   (w->style & WS_CLIPSIBLINGS) != 0);
        vis.Offset(-o.x, -o.y);
        // A pixel can be copied only if it shows both where it comes from and where it lands, so
        // the visible region is applied before and after the move.
        Region src = Region(area).Intersect(vis);
        Region dst = src;
        dst.Offset(dx, dy);
        dst = dst.Intersect(Region(clipR)).Intersect(vis);
        Region screenDst = dst;
        screenDst.Offset(o.x, o.y);
        CopyScreenPixels(screenDst, dx, dy);
        // Whatever the copy could not fill needs painting. In a fully visible client 100 high
        // scrolled by dy -10, the copy fills rows 0 to 90 and rows 90 to 100 are left.
        invalid = Region(area).Intersect(Region(clipR)).Subtract(dst);
        // What was waiting to be painted inside the scrolled area moves along.
        RECT cr = ClientInWindow(w);
        Region movedArea = Region(OffsetR(area, cr.left, cr.top));
        // The copied pixels include stale ones, so their damage must travel with them: a strip
        // waiting at rows 50 to 60 waits at 40 to 50 after dy -10. What leaves the clip rectangle
        // is dropped.
        Region pending = w->update.Intersect(movedArea);
        if (!pending.IsEmpty()) {
            w->update = w->update.Subtract(pending);
            pending.Offset(dx, dy);
            w->update = w->update.Union(pending.Intersect(Region(OffsetR(clipR, cr.left, cr.top))));
            UpdatePaintCount(w);
        }
        // Without SW_INVALIDATE the uncovered area is only reported through the return value and
        // the output arguments.
        if (flags & SW_INVALIDATE) {
            Region inWindow = invalid;
            inWindow.Offset(cr.left, cr.top);
            AddUpdate(w, inWindow, (flags & SW_ERASE) != 0, false);
        }
        if (flags & SW_SCROLLCHILDREN) {
            for (auto& c : w->children) {
                // With a scroll rectangle, only children that touch it move. Positions are noted
                // here and applied once the lock's block is over, by handle.
                if (scroll && EmptyRect(Intersect(c->window, *scroll)))
                    continue;
                moves.emplace_back(c->handle, POINT{c->window.left + dx, c->window.top + dy});
            }
        }
    }
    for (auto& [child, p] : moves)
        SetWindowPosInternal(child, nullptr, p.x, p.y, 0, 0,
                             SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    CaretShowAfterPaint(hwnd);
    if (hrgnUpdate)
        SetHrgn(hrgnUpdate, invalid);
    if (prcUpdate)
        *prcUpdate = invalid.IsEmpty() ? RECT{0, 0, 0, 0} : invalid.Bounds();
    return RegionType(invalid);
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
    // Children move along only when the whole client area scrolls.
    UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, flags) != ERROR;
}

BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN hrgnUpdate,
                     LPRECT prcUpdate) {
    RECT box;
    if (GetClipBox(dc, &box) == ERROR)
        return FALSE;
    RECT area = scroll ? *scroll : box;
    RECT clipR = clip ? Intersect(*clip, box) : box;
    // Moves pixels within the DC's own clip box. With area and box {0,0,100,50} and dx 10, the
    // destination is {10,0,100,50} and {0,0,10,50} is left uncovered.
    Region dst(OffsetR(area, dx, dy));
    dst = dst.Intersect(Region(clipR));
    for (const RECT& r : dst.Rects())
        BitBlt(dc, r.left, r.top, Width(r), Height(r), dc, r.left - dx, r.top - dy, SRCCOPY);
    // The uncovered part is only reported; no window's update region changes, so the caller has to
    // repaint it.
    Region invalid = Region(area).Intersect(Region(clipR)).Subtract(dst);
    if (hrgnUpdate)
        SetHrgn(hrgnUpdate, invalid);
    if (prcUpdate)
        *prcUpdate = invalid.IsEmpty() ? RECT{0, 0, 0, 0} : invalid.Bounds();
    return TRUE;
}

int WINAPI SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    // Window shapes are not kept: every window is its rectangle. The region belongs to the system.
    if (rgn)
        DeleteObject(rgn);
    if (redraw)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
    return IsWindow(hwnd) ? 1 : 0;
}

// ERROR is the answer for a window without a region, which fits SetWindowRgn keeping none.
int WINAPI GetWindowRgn(HWND, HRGN) { return ERROR; }
