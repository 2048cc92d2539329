/*
 * Checks which parts of a window get erased and painted, when that happens, and what clips the
 * drawing. The usual pattern is to pump until the first paint is done, put red on the screen
 * behind the window's back, trigger a change, and then read pixels: red that survives was not
 * repainted, white came from the class brush. Paint counts from the recorders show how often a
 * window was asked. Where a check stands before the next pump, the effect has to be immediate;
 * where it stands after, it may come through the message queue.
 */
#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

class PaintTest : public UserTest {
protected:
    // Draws through a GetDC context in client coordinates, outside WM_PAINT, so nothing is
    // validated or invalidated and the colour stays until something paints over it. The brush is
    // never selected into the context, so it can be deleted before the release.
    static void FillScreen(HWND w, const RECT& r, COLORREF c) {
        HDC dc = GetDC(w);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
    }
    // Gives the top left of the client area in screen coordinates, the ones Pixel reads. For a
    // window at 0,0 this equals the thickness of its frame.
    static POINT Origin(HWND w) {
        POINT p{0, 0};
        ClientToScreen(w, &p);
        return p;
    }
};

// White is what the default class brush leaves, teal is the desktop, and red is the marker that no
// window class here paints by itself.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kTeal = RGB(0, 128, 128);

TEST_F(PaintTest, ValidatedPartsAreNotErasedByThePendingPaint) {
    const char* cls = Class("PaintValidate");
    Recorder r;
    std::vector<RECT> painted;
    // Takes WM_PAINT over to record the rectangle. BeginPaint erases and validates the update
    // region; without it the window would stay invalid and be asked to paint again and again.
    r.handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_PAINT)
            return 0;
        *handled = true;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        EndPaint(h, &ps);
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(Pixel(50, 50), kWhite);

    FillScreen(w, RECT{0, 0, 100, 80}, kRed);
    RECT update{0, 0, 100, 40};
    InvalidateRect(w, &update, TRUE);
    RECT keep{0, 0, 50, 40};
    // Takes the left half out of the update region: 0,0,100,40 less 0,0,50,40 leaves 50,0,100,40.
    ValidateRect(w, &keep);
    RECT pending;
    EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));
    EXPECT_EQ(pending.left, 50);
    // Drops the record of the first paint, so entry 0 below is the partial one.
    painted.clear();
    plat::user::PumpUntilIdle();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 50);
    EXPECT_EQ(painted[0].bottom, 40);
    EXPECT_EQ(Pixel(10 + 10, 10 + 10), kRed);    // validated: kept
    EXPECT_EQ(Pixel(10 + 70, 10 + 10), kWhite);  // erased by the class brush
    EXPECT_EQ(Pixel(10 + 70, 10 + 60), kRed);    // never invalid
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(PaintTest, HiddenWindowsGetNoPaint) {
    const char* cls = Class("PaintHidden");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 50, 50);
    // The window has no visible area yet, so this must not lead to a WM_PAINT.
    InvalidateRect(w, nullptr, TRUE);
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(r.Has(WM_PAINT));
    ShowWindow(w, SW_SHOWNA);
    plat::user::PumpUntilIdle();
    // The earlier invalidation and the showing merge into one paint with one erase.
    EXPECT_EQ(r.Count(WM_PAINT), 1);
    EXPECT_EQ(r.Count(WM_ERASEBKGND), 1);
}

TEST_F(PaintTest, ChildrenPaintOverTheirParentAndSiblingsClipWhenAsked) {
    const char* cls = Class("PaintKids", 0, COLOR_WINDOW + 1);
    const char* red = Class("PaintRed", 0, COLOR_HIGHLIGHT + 1);
    const char* grey = Class("PaintGrey", 0, COLOR_BTNSHADOW + 1);
    // One recorder for each window, so that their paints can be counted apart.
    Recorder rp, ra, rb;
    HWND parent = Make(&rp, cls, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100);
    HWND a = Make(&ra, red, WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, parent);
    // a covers 10 to 70 across and 10 to 50 down, b covers 40 to 100 and 20 to 60. They share 40
    // to 70 by 20 to 50, so 50,30 tests the overlap and 90,50 lies in b alone.
    HWND b = Make(&rb, grey, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 40, 20, 60, 40, parent);
    plat::user::PumpUntilIdle();
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(15, 15), highlight);
    EXPECT_EQ(Pixel(90, 50), shadow);
    // b clips against a, which is above it.
    EXPECT_EQ(Pixel(50, 30), highlight);
    (void)a;
    (void)b;

    // Painting the parent again leaves the children alone (clip children).
    InvalidateRect(parent, nullptr, TRUE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Pixel(15, 15), highlight);
    EXPECT_EQ(rp.Count(WM_PAINT), 2);
    // Still the first paint: the erase of the parent did not touch the child, so the child had
    // nothing to repair.
    EXPECT_EQ(ra.Count(WM_PAINT), 1);
}

TEST_F(PaintTest, ParentsWithoutClipChildrenRepaintTheirChildren) {
    const char* cls = Class("PaintNoClip");
    const char* red = Class("PaintNoClipKid", 0, COLOR_HIGHLIGHT + 1);
    Recorder rp, rk;
    HWND parent = Make(&rp, cls, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    Make(&rk, red, WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, parent);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(rk.Count(WM_PAINT), 1);
    InvalidateRect(parent, nullptr, TRUE);
    plat::user::PumpUntilIdle();
    // Without WS_CLIPCHILDREN the parent's erase runs over the child, so the child has to be
    // invalidated along with it or it would stay wiped out.
    EXPECT_EQ(rk.Count(WM_PAINT), 2);
    EXPECT_EQ(Pixel(15, 15), GetSysColor(COLOR_HIGHLIGHT));
}

// A child shows only inside its parent's client area: where its rectangle reaches over the
// parent's frame, the frame is the parent's to paint (as a control bar's border around a bar that
// stands on it), clip children or not.
TEST_F(PaintTest, TheFrameUnderAChildReachingOverItIsTheParentsToPaint) {
    const char* cls = Class("PaintFramed");
    const char* red = Class("PaintFramedKid", 0, COLOR_HIGHLIGHT + 1);
    Recorder rp, rk;
    HWND parent = Make(&rp, cls, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_THICKFRAME, 0, 0, 200, 100);
    // Starts 20 above and left of the client origin, so its rectangle reaches across the parent's
    // frame.
    Make(&rk, red, WS_CHILD | WS_VISIBLE, -20, -20, 100, 60, parent);
    plat::user::PumpUntilIdle();
    const POINT client = Origin(parent);
    // The frame must be at least two pixels wide, or the points 1,1 and client.x - 1 below would
    // not lie in it.
    ASSERT_GT(client.x, 1);
    // A window DC covers the frame as well, with 0,0 at the window's corner, so the fill asks for
    // the whole window.
    HDC dc = GetWindowDC(parent);
    HBRUSH b = CreateSolidBrush(kRed);
    RECT whole{0, 0, 200, 100};
    FillRect(dc, &whole, b);
    DeleteObject(b);
    ReleaseDC(parent, dc);
    EXPECT_EQ(Pixel(client.x - 1, client.y - 1), kRed);  // the frame under the child's rectangle
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(150, 1), kRed);                                          // the frame beside it
    // The child's part inside the client area is cut out of the parent's DC by WS_CLIPCHILDREN and
    // keeps its colour.
    EXPECT_EQ(Pixel(client.x + 5, client.y + 5), GetSysColor(COLOR_HIGHLIGHT));  // the child's own
}

TEST_F(PaintTest, MovingAWindowUncoversWhatWasBelow) {
    const char* cls = Class("PaintMove");
    Recorder rb, rt;
    HWND below = Make(&rb, cls, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND top = Make(&rt, cls, WS_POPUP | WS_VISIBLE, 300, 300, 50, 50);
    plat::user::PumpUntilIdle();
    FillScreen(top, RECT{0, 0, 50, 50}, kRed);
    EXPECT_EQ(Pixel(310, 310), kRed);
    // Taken before both moves. The first move only covers part of the lower window, so the single
    // extra paint expected below belongs to the second.
    int before = rb.Count(WM_PAINT);
    MoveWindow(top, 100, 100, 50, 50, TRUE);
    EXPECT_EQ(Pixel(310, 310), kTeal);  // the desktop repaints itself at once
    // Marks the window at its new place before its pending paint runs; the white found afterwards
    // proves that the paint came.
    FillScreen(top, RECT{0, 0, 50, 50}, kRed);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Pixel(110, 110), kWhite);  // the moved window painted itself at its new place
    MoveWindow(top, 400, 0, 50, 50, TRUE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(rb.Count(WM_PAINT), before + 1);
    EXPECT_EQ(Pixel(110, 110), kWhite);
    EXPECT_EQ(Pixel(410, 10), kWhite);
    // Hiding uncovers too.
    ShowWindow(below, SW_HIDE);
    // Read without pumping, since the desktop fills the uncovered area during the call.
    EXPECT_EQ(Pixel(50, 50), kTeal);
}

TEST_F(PaintTest, RedrawNowPaintsWithoutAMessageLoop) {
    const char* cls = Class("PaintNow");
    Recorder rp, rk;
    HWND parent = Make(&rp, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND kid = Make(&rk, cls, WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent);
    plat::user::PumpUntilIdle();
    // RDW_UPDATENOW sends the paints before the call returns and RDW_ALLCHILDREN takes the child
    // along, so both counts rise with no pump in between.
    RedrawWindow(parent, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(rp.Count(WM_PAINT), 2);
    EXPECT_EQ(rk.Count(WM_PAINT), 2);
    MSG m;
    // Nothing may be left to paint, or a message loop would paint the same area twice.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    InvalidateRect(kid, nullptr, FALSE);
    UpdateWindow(kid);
    EXPECT_EQ(rk.Count(WM_PAINT), 3);
    // Internal paint: a WM_PAINT with nothing invalid.
    RedrawWindow(kid, nullptr, nullptr, RDW_INTERNALPAINT);
    // RDW_INTERNALPAINT only marks the window, so this paint does need the queue.
    plat::user::PumpUntilIdle();
    EXPECT_EQ(rk.Count(WM_PAINT), 4);
}

TEST_F(PaintTest, ScrollingMovesPixelsAndInvalidatesTheRest) {
    const char* cls = Class("PaintScroll");
    Recorder r;
    bool paint = false;
    // paint stays false, so WM_PAINT is answered by validating alone. No BeginPaint means no
    // erase, and the pixels drawn by hand stay as they are.
    r.handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_PAINT && !paint) {
            *handled = true;
            ValidateRect(h, nullptr);
        }
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    plat::user::PumpUntilIdle();
    FillScreen(w, RECT{0, 0, 100, 100}, kWhite);
    FillScreen(w, RECT{0, 0, 10, 10}, kRed);
    RECT invalid;
    // ScrollWindowEx fills a region that already exists, so an empty one is made first.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // The red square at 0,0,10,10 lands on 20,30,30,40. What opens up is a strip 20 wide at the
    // left and one 30 high at the top, an L shape, hence a complex region whose bounding box is
    // the whole client area.
    int type = ScrollWindowEx(w, 20, 30, nullptr, nullptr, rgn, &invalid, SW_INVALIDATE);
    EXPECT_EQ(type, COMPLEXREGION);
    EXPECT_EQ(Pixel(25, 35), kRed);
    EXPECT_EQ(Pixel(5, 5), kRed);  // not repainted yet
    EXPECT_EQ(invalid.left, 0);
    EXPECT_EQ(invalid.bottom, 100);
    EXPECT_TRUE(PtInRegion(rgn, 5, 50));
    // This point was filled from 30,20 by the scroll and is therefore valid.
    EXPECT_FALSE(PtInRegion(rgn, 50, 50));
    RECT pending;
    GetUpdateRect(w, &pending, FALSE);
    EXPECT_EQ(pending.right, 100);
    DeleteObject(rgn);
}

TEST_F(PaintTest, OwnDCsKeepTheirState) {
    const char* cls = Class("PaintOwnDC", CS_OWNDC);
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_DISABLED, 0, 0, 2048, 2048);  // the measuring window
    HDC dc = GetDC(w);
    SetTextColor(dc, RGB(1, 2, 3));
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(dc, font);
    ReleaseDC(w, dc);
    HDC again = GetDC(w);
    // A CS_OWNDC window has one DC of its own, and releasing it resets nothing: colour and font
    // are still selected.
    EXPECT_EQ(again, dc);
    EXPECT_EQ(GetTextColor(again), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(again, OBJ_FONT), font);
    TEXTMETRICA tm;
    EXPECT_TRUE(GetTextMetricsA(again, &tm));  // measuring works though the window shows nothing
    EXPECT_GT(tm.tmHeight, 0);
    ReleaseDC(w, again);
    // The font is still selected into the window's own DC, so the window goes first and the font
    // after it.
    DestroyWindow(w);
    DeleteObject(font);
}

TEST_F(PaintTest, LockedWindowsDrawNothingUntilUnlocked) {
    const char* cls = Class("PaintLock");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(LockWindowUpdate(w));
    // With w holding the lock, a request for the desktop window is turned down.
    EXPECT_FALSE(LockWindowUpdate(GetDesktopWindow()));
    FillScreen(w, RECT{0, 0, 60, 60}, kRed);
    EXPECT_EQ(Pixel(30, 30), kWhite);
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    // Read after unlocking and before pumping: the unlock leaves the window to be painted, and the
    // pump delivers that paint.
    int before = r.Count(WM_PAINT);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(r.Count(WM_PAINT), before + 1);
}

TEST_F(PaintTest, TheFrameShowsActivation) {
    const char* cls = Class("PaintFrame");
    Recorder ra, rb;
    HWND a = Make(&ra, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, 0, 0, "A");
    plat::user::PumpUntilIdle();
    COLORREF active = GetSysColor(COLOR_ACTIVECAPTION),
             inactive = GetSysColor(COLOR_INACTIVECAPTION);
    // Caption bar right of the text, left of the buttons.
    POINT inCaption{10 + 4 + 100, 10 + 4 + 3};
    // The point is 114,17: window corner 10, sizing frame 4, then 100 across and 3 down into the
    // caption.
    EXPECT_EQ(Pixel(inCaption.x, inCaption.y), active);
    EXPECT_EQ(Pixel(10, 10), GetSysColor(COLOR_3DLIGHT));       // outer edge
    EXPECT_EQ(Pixel(11, 11), GetSysColor(COLOR_3DHILIGHT));     // inner edge
    EXPECT_EQ(Pixel(12, 12), GetSysColor(COLOR_ACTIVEBORDER));  // sizing border
    // Stands clear of the first window, so a change in that caption comes from losing activation
    // and not from being covered or uncovered.
    HWND b =
        Make(&rb, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 100, 100, nullptr, 0, 0, "B");
    plat::user::PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(Pixel(inCaption.x, inCaption.y), inactive);

    // With WS_VISIBLE taken away around it, WM_NCACTIVATE only records the state.
    LONG_PTR style = GetWindowLongA(a, GWL_STYLE);
    SetWindowLongA(a, GWL_STYLE, style & ~WS_VISIBLE);
    // Calls the default procedure directly. It stores the active state for the frame but draws
    // nothing while the style says hidden.
    DefWindowProcA(a, WM_NCACTIVATE, TRUE, 0);
    SetWindowLongA(a, GWL_STYLE, style);
    EXPECT_EQ(Pixel(inCaption.x, inCaption.y), inactive);
    // A wParam of 1 asks for the whole frame, which is now drawn from the stored state although no
    // activation took place.
    SendMessageA(a, WM_NCPAINT, 1, 0);
    EXPECT_EQ(Pixel(inCaption.x, inCaption.y), active);
}

}  // namespace
