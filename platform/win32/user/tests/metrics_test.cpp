/*
 * Checks the system metrics, colours, stored parameters, rectangle helpers and classic drawing
 * against fixed expected values. Numbers the API reports are compared with what windows really do:
 * a frame size is measured on a live window, and a colour is read back from the screen. Tests that
 * look at pixels pump messages after creating the window, so the first paint is over before they
 * draw. Those windows are borderless popups at 0,0, which makes client and screen coordinates the
 * same.
 */
#include <cstring>

#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;
using namespace plat::user;

class MetricsTest : public UserTest {};

TEST_F(MetricsTest, ScreenSizeFollowsTheDisplay) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    // Changes the mode while the test runs, so the metrics below have to come from the current
    // display and not from a value cached at 640.
    ASSERT_TRUE(plat::display::Configure(800, 600, 32));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 800);
    EXPECT_EQ(work.bottom, 600);
    // Leaves 30 rows free at the bottom of the 600 row screen, as a bar docked there would.
    RECT smaller{0, 0, 800, 570};
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &smaller, 0);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work.bottom, 570);
    // The new screen is painted: the desktop shows its colour.
    EXPECT_EQ(Pixel(799, 599), GetSysColor(COLOR_DESKTOP));
}

TEST_F(MetricsTest, NonClientMetricsMatchTheFrame) {
    NONCLIENTMETRICSA ncm;
    std::memset(&ncm, 0, sizeof ncm);
    // The cleared structure has cbSize 0, and the call relies on that field to know the layout, so
    // it refuses.
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &ncm, 0));  // size not set
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &ncm, 0));
    EXPECT_EQ(ncm.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
    EXPECT_EQ(ncm.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    // A negative lfHeight gives the character height without internal leading, which is why the
    // sign is turned before it is compared with the caption height below.
    EXPECT_LT(ncm.lfCaptionFont.lfHeight, 0);
    EXPECT_GE(ncm.lfCaptionFont.lfWeight, 700);
    EXPECT_LT(-ncm.lfCaptionFont.lfHeight, GetSystemMetrics(SM_CYCAPTION));
    LOGFONTA icon;
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0));
    EXPECT_GT(std::strlen(icon.lfFaceName), 0u);

    // Frames are what the metrics say.
    const char* cls = Class("MetricFrames");
    Recorder r;
    struct Case {
        DWORD style, exStyle;
        int left, top;
    };
    // left and top are the distance from the window's corner to its client area. WS_CAPTION
    // contains the border and dialog frame bits, so it gives 3 of frame plus 19 of caption, 22 in
    // all; a sizing frame makes that 4 + 19 = 23, and a tool window has the lower caption of 15.
    // Extended edges add up with the border: 1 + 1 = 2 for the static edge.
    const Case cases[] = {
        {WS_POPUP, 0, 0, 0},
        {WS_POPUP | WS_BORDER, 0, 1, 1},
        {WS_POPUP | WS_DLGFRAME, 0, 3, 3},
        {WS_POPUP | WS_CAPTION, 0, 3, 3 + 19},
        {WS_POPUP | WS_THICKFRAME | WS_CAPTION, 0, 4, 4 + 19},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, 3, 3 + 15},
        {WS_POPUP, WS_EX_CLIENTEDGE, 2, 2},
        {WS_POPUP | WS_BORDER, WS_EX_STATICEDGE, 2, 2},
        {WS_POPUP, WS_EX_DLGMODALFRAME, 3, 3},
    };
    for (const Case& c : cases) {
        HWND w = Make(&r, cls, c.style, 0, 0, 200, 100, nullptr, c.exStyle);
        // The window stands at 0,0, so the client origin in screen coordinates is the frame
        // thickness itself.
        POINT p{0, 0};
        ClientToScreen(w, &p);
        EXPECT_EQ(p.x, c.left) << std::hex << c.style << " " << c.exStyle;
        EXPECT_EQ(p.y, c.top) << std::hex << c.style << " " << c.exStyle;
        RECT adj{0, 0, 10, 10};
        // Works the other way round, from client to window: the rectangle grows outwards, so a
        // captioned popup gets top = -22. Both routes must agree, or windows sized by this call
        // would get a wrong client area.
        AdjustWindowRectEx(&adj, c.style, FALSE, c.exStyle);
        EXPECT_EQ(-adj.left, c.left);
        EXPECT_EQ(-adj.top, c.top);
        DestroyWindow(w);
    }
    // Scroll bars take their width from the client area.
    HWND w = Make(&r, cls, WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 100);
    RECT client;
    GetClientRect(w, &client);
    // A plain popup has no frame, so the bars alone account for the difference from 200 by 100.
    EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(MetricsTest, SystemColoursTheirBrushesAndChanges) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_DESKTOP), RGB(0, 128, 128));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // The same handle comes back on a second request, so callers share one brush for a colour and
    // do not own it.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    EXPECT_TRUE(DeleteObject(face));  // system brushes ignore deletion
    LOGBRUSH lb;
    // Reads the brush after the DeleteObject above, which shows that the handle outlived it.
    ASSERT_EQ(GetObjectA(face, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));

    const char* cls = Class("MetricColours");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    // Finishes the first paint in the old colour, so the new colour below can only come from a
    // repaint.
    PumpUntilIdle();
    INT which[] = {COLOR_WINDOW};
    COLORREF value[] = {RGB(10, 20, 30)};
    ASSERT_TRUE(SetSysColors(1, which, value));
    // Looked up before pumping: the message has to arrive during SetSysColors, not from the queue.
    EXPECT_TRUE(r.Has(WM_SYSCOLORCHANGE));
    PumpUntilIdle();
    EXPECT_EQ(Pixel(10, 10), RGB(10, 20, 30));  // repainted with the class brush COLOR_WINDOW + 1
    HDC dc = GetDC(w);
    RECT rc{0, 0, 5, 5};
    // A colour index plus one may stand in for a brush handle; the one keeps index 0 apart from a
    // null handle.
    FillRect(dc, &rc, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
    ReleaseDC(w, dc);
    EXPECT_EQ(Pixel(1, 1), GetSysColor(COLOR_HIGHLIGHT));
    (void)w;
}

TEST_F(MetricsTest, ParametersKeptInMemory) {
    // Starts as the opposite of the expected answer, so a call that writes nothing fails the
    // check.
    BOOL active = TRUE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_FALSE(active);
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_TRUE(active);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    SetDoubleClickTime(300);
    EXPECT_EQ(GetDoubleClickTime(), 300u);
    UINT lines = 0;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(lines, 3u);
    // An action that is not known reports failure.
    EXPECT_FALSE(SystemParametersInfoA(0x7777, 0, nullptr, 0));

    // The horizontal unit is in the low word and the vertical one in the high word.
    LONG units = GetDialogBaseUnits();
    EXPECT_GT(LOWORD(units), 4);
    EXPECT_GT(HIWORD(units), 10);

    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    EXPECT_TRUE(MessageBeep(MB_ICONINFORMATION));
    // Compares the whole list, so the order counts and a beep left over from earlier would fail
    // it.
    EXPECT_EQ(RecordedMessageBeeps(), (std::vector<UINT>{0xFFFFFFFF, MB_ICONINFORMATION}));
}

// Takes b by value so that a braced RECT can be passed and still has an address for EqualRect.
bool Same(const RECT& a, RECT b) { return EqualRect(&a, &b) != FALSE; }

TEST_F(MetricsTest, RectangleHelpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_TRUE(Same(r, RECT{5, 5, 10, 10}));
    RECT distant{30, 30, 40, 40};
    // Rectangles that do not meet must also clear r, which still holds 5,5,10,10 from the call
    // before.
    EXPECT_FALSE(IntersectRect(&r, &a, &distant));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_TRUE(Same(r, RECT{0, 0, 20, 20}));
    // Six high but zero wide, hence empty: the union skips it instead of stretching to its corner
    // at 3,3.
    RECT empty{3, 3, 3, 9};
    EXPECT_TRUE(UnionRect(&r, &empty, &a));
    EXPECT_TRUE(EqualRect(&r, &a));

    struct Sub {
        RECT cut;
        RECT result;
        BOOL nonEmpty;
    };
    // What remains must be a rectangle, so a cut only counts when it spans the full width or
    // height of a. Cutting 0,0,10,4 from 0,0,10,10 leaves 0,4,10,10, while the hole in the middle
    // changes nothing. a has to keep its value until this loop is done.
    const Sub subs[] = {
        {{0, 0, 10, 4}, {0, 4, 10, 10}, TRUE},    // across the top
        {{-5, 6, 15, 12}, {0, 0, 10, 6}, TRUE},   // across the bottom
        {{0, -1, 3, 11}, {3, 0, 10, 10}, TRUE},   // down the left
        {{2, 2, 8, 8}, {0, 0, 10, 10}, TRUE},     // a hole leaves it whole
        {{-1, -1, 11, 11}, {0, 0, 0, 0}, FALSE},  // all of it
    };
    for (const Sub& s : subs) {
        EXPECT_EQ(SubtractRect(&r, &a, &s.cut), s.nonEmpty);
        EXPECT_TRUE(EqualRect(&r, &s.result))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Left and top edges belong to the rectangle, right and bottom do not: x = 0 is inside, x = 10
    // is outside.
    EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    // The offset gives 2,3,12,13; inflating by 1 and -1 then widens it and lowers its height to
    // 1,4,13,12.
    OffsetRect(&a, 2, 3);
    InflateRect(&a, 1, -1);
    EXPECT_TRUE(Same(a, RECT{1, 4, 13, 12}));

    char text[2048];
    EXPECT_EQ(wsprintfA(text, "%s=%d/%04X", "id", 42, 0xBEEF), 10);
    EXPECT_STREQ(text, "id=42/BEEF");
    std::string longer(1500, 'x');
    // Output stops at 1024 bytes with the terminator, and the count leaves the terminator out. The
    // buffer holds 2048, so the limit is the function's own.
    EXPECT_EQ(wsprintfA(text, "%s", longer.c_str()), 1023);
}

TEST_F(MetricsTest, EdgesAndFrameControlsDrawTheClassicPixels) {
    const char* cls = Class("MetricDraw");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    PumpUntilIdle();
    HDC dc = GetDC(w);
    RECT e{10, 10, 30, 30};
    // A sunken edge is two lines thick, so BF_ADJUST moves each side in by 2, and BF_MIDDLE fills
    // what is left.
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_TRUE(Same(e, RECT{12, 12, 28, 28}));
    EXPECT_EQ(Pixel(10, 10), GetSysColor(COLOR_3DSHADOW));
    // Right and bottom are exclusive, so 29 is the last pixel of the edge.
    EXPECT_EQ(Pixel(29, 29), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(11, 11), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(20, 20), GetSysColor(COLOR_3DFACE));

    RECT box{40, 40, 53, 53};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(Pixel(40, 40), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(43, 43), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Pixel(44, 47), GetSysColor(COLOR_WINDOWTEXT));  // the check mark
    RECT arrow{60, 60, 76, 76};
    DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
    EXPECT_EQ(Pixel(60, 60), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(67, 69), GetSysColor(COLOR_BTNTEXT));  // the tip of the arrow
    // One pixel right of the tip is already background, so the arrow ends in a single pixel.
    EXPECT_EQ(Pixel(68, 69), GetSysColor(COLOR_3DFACE));
    ReleaseDC(w, dc);
}

TEST_F(MetricsTest, WindowScrollBarsTrackTheMouse) {
    const char* cls = Class("MetricScroll");
    Recorder r;
    std::vector<WPARAM> codes;
    // Stores the whole wParam, because the thumb codes carry the position in the high word.
    r.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        if (m == WM_VSCROLL)
            codes.push_back(wp);
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 116, 200);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 0);
    // Returns the position before the call, 0, not the one it stores.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 500, TRUE), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 90);  // clamped to max - page + 1
    // Puts the thumb back at the top, where the drag below takes hold of it.
    SetScrollPos(w, SB_VERT, 0, TRUE);
    PumpUntilIdle();
    // The down arrow.
    InjectClick(108, 192);
    PumpUntilIdle();
    // codes was not cleared since creation, so this also shows that setting the position from code
    // sends no WM_VSCROLL.
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
    // Dragging the thumb to the far end.
    codes.clear();
    InjectMouseMove(108, 20);
    InjectMouseButton(0, true, 108, 20);
    // Goes well below the 200 high window; the drag goes on outside it and the position stops at
    // 99 - 10 + 1 = 90.
    InjectMouseMove(108, 400);
    InjectMouseButton(0, false, 108, 400);
    PumpUntilIdle();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(LOWORD(codes[0]), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(codes[0]), 90);
    EXPECT_EQ(LOWORD(codes[codes.size() - 2]), SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), static_cast<WPARAM>(SB_ENDSCROLL));

    // A range with nothing to scroll takes the bar away.
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    // Positions 0 to 9 are ten units and the page shows ten, so the highest position is 9 - 10 + 1
    // = 0.
    SetScrollInfo(w, SB_VERT, &none, TRUE);
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(w, &client);
    // The client area takes over the bar's columns and is as wide as the window again.
    EXPECT_EQ(client.right, 116);
}

}  // namespace
