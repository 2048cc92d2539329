/*
 * Checks what the STATIC control draws and how it reacts, mostly by reading pixels back from the
 * headless screen. At gives one pixel and InkColumns the first and last column holding a colour,
 * with a negative first column when there is none. Tests that hand in a brush or a bitmap destroy
 * the controls before they delete the object, since the controls go on using it when they paint.
 * Handlers in onParent answer for the parent where it supplies colours or does the drawing.
 */
#include "ctrl_kit.h"

namespace {

using ctrltest::ControlTest;
using namespace plat::user;

class StaticTest : public ControlTest {
protected:
    // Returns a bitmap filled with one colour, which the caller must delete.
    static HBITMAP SolidBitmap(int w, int h, COLORREF color) {
        HDC screen = GetDC(nullptr);
        // Made from the screen's DC, because a fresh memory DC holds a monochrome bitmap and would
        // give a monochrome copy.
        HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bm);
        HBRUSH brush = CreateSolidBrush(color);
        RECT all{0, 0, w, h};
        FillRect(mem, &all, brush);
        DeleteObject(brush);
        // Taken out of the DC before that is deleted, so that the caller gets a bitmap it can
        // select elsewhere.
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return bm;
    }
};

TEST_F(StaticTest, AlignmentsPlaceTheTextInTheWidth) {
    const int width = 200;
    HWND left = Child("STATIC", "Kavlo", SS_LEFT, 10, 10, width, 20, 1);
    HWND centre = Child("STATIC", "Kavlo", SS_CENTER, 10, 40, width, 20, 2);
    HWND right = Child("STATIC", "Kavlo", SS_RIGHT, 10, 70, width, 20, 3);
    // The text's width in the control's font.
    HDC dc = GetDC(left);
    // Has to be the font the controls draw with, or the offsets expected below would be wrong.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size;
    GetTextExtentPoint32A(dc, "Kavlo", 5, &size);
    SelectObject(dc, old);
    ReleaseDC(left, dc);
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    auto l = InkColumns(left, ink, 0, 20);
    auto c = InkColumns(centre, ink, 0, 20);
    auto r = InkColumns(right, ink, 0, 20);
    // Makes sure there is ink at all, since the comparisons below would mean nothing without it.
    ASSERT_GE(l.first, 0);
    // Comparing with the left-aligned text cancels the blank columns before the first letter. For
    // a text 30 pixels wide the shifts would be (200 - 30) / 2 = 85 and 200 - 30 = 170.
    EXPECT_EQ(c.first - l.first, (width - size.cx) / 2);
    EXPECT_EQ(r.first - l.first, width - size.cx);
    // An ampersand marks the next letter, unless the static says no prefix.
    HWND prefixed = Child("STATIC", "A&&B&C", SS_LEFT, 10, 100, width, 20, 4);
    HWND literal = Child("STATIC", "A&&B&C", SS_LEFT | SS_NOPREFIX, 10, 130, width, 20, 5);
    auto p = InkColumns(prefixed, ink, 0, 20), n = InkColumns(literal, ink, 0, 20);
    // The first reads "A&BC", with the C underlined, and the second keeps all six characters, so
    // it is wider.
    EXPECT_LT(p.second - p.first, n.second - n.first);
    // The background is the static colour the parent gave (the default: the face).
    EXPECT_EQ(At(left, width - 1, 0), GetSysColor(COLOR_3DFACE));
}

TEST_F(StaticTest, ParentColoursTheBackgroundAndText) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    onParent = [&](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_CTLCOLORSTATIC)
            return 0;
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 0, 255));
        // With an opaque background the text would paint its own cell colour over the yellow.
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        *handled = true;
        // The control fills its background with the brush returned here, so the brush must outlive
        // the control.
        return reinterpret_cast<LRESULT>(yellow);
    };
    HWND s = Child("STATIC", "Blue text", SS_LEFT, 10, 10, 150, 20, 1);
    EXPECT_EQ(At(s, 149, 19), RGB(255, 255, 0));
    EXPECT_GE(InkColumns(s, RGB(0, 0, 255), 0, 20).first, 0);
    // No pixel may be left in the default text colour.
    EXPECT_LT(InkColumns(s, GetSysColor(COLOR_WINDOWTEXT), 0, 20).first, 0);
    DestroyWindow(s);
    DeleteObject(yellow);
}

TEST_F(StaticTest, OnlyNotifyingStaticsTakeTheMouse) {
    HWND plain = Child("STATIC", "plain", SS_LEFT, 10, 10, 100, 20, 1);
    HWND notify = Child("STATIC", "notify", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 2);
    // Cleared before each click, so that Has sees that click alone.
    parentRec_.messages.clear();
    ClickAt(plain, 5, 5);
    EXPECT_TRUE(parentRec_.Has(WM_LBUTTONDOWN));  // the click went through to the parent
    EXPECT_TRUE(Codes(plain).empty());
    parentRec_.messages.clear();
    ClickAt(notify, 60, 5);
    EXPECT_FALSE(parentRec_.Has(WM_LBUTTONDOWN));
    // x 5 is far from the click at x 60, so the first press isn't paired with that click.
    POINT p = Screen(notify, 5, 5);
    InjectDoubleClick(p.x, p.y);
    PumpUntilIdle();
    // One STN_CLICKED for the single click; the double click adds another for its first press and
    // STN_DBLCLK for its second.
    EXPECT_EQ(Codes(notify), (std::vector<UINT>{STN_CLICKED, STN_CLICKED, STN_DBLCLK}));
    EnableWindow(notify, FALSE);
    EXPECT_EQ(Codes(notify).back(), static_cast<UINT>(STN_DISABLE));
    EXPECT_EQ(SendMessageA(plain, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StaticTest, RectanglesFramesAndEtchedLines) {
    // For filled rectangles the corner and the middle have the same colour; for frames the middle
    // is the dialog face showing through.
    struct Case {
        DWORD style;
        COLORREF corner, middle;
    } cases[] = {
        {SS_BLACKRECT, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW)},
        {SS_GRAYRECT, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW)},
        {SS_WHITERECT, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DHILIGHT)},
        {SS_BLACKFRAME, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DFACE)},
        {SS_GRAYFRAME, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DFACE)},
        {SS_ETCHEDFRAME, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DFACE)},
    };
    for (const Case& c : cases) {
        HWND s = Child("STATIC", "", c.style, 20, 20, 30, 20, 1);
        // Printing the style tells which row of the table failed.
        EXPECT_EQ(At(s, 0, 0), c.corner) << c.style;
        EXPECT_EQ(At(s, 15, 10), c.middle) << c.style;
        DestroyWindow(s);
        // Lets the parent repaint the spot, as the next case is created in the same place.
        PumpUntilIdle();
    }
    // Two pixels high, one row for the shadow and one for the highlight.
    HWND line = Child("STATIC", "", SS_ETCHEDHORZ, 20, 20, 30, 2, 1);
    EXPECT_EQ(At(line, 10, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(line, 10, 1), GetSysColor(COLOR_3DHILIGHT));
}

TEST_F(StaticTest, BitmapStaticTakesItsPictureSizeUnlessItCentresIt) {
    HBITMAP bm = SolidBitmap(20, 10, RGB(0, 200, 0));
    // Deliberately not the picture's size, so that the change to 20 by 10 can be seen.
    HWND s = Child("STATIC", "", SS_BITMAP, 10, 10, 94, 33, 1);
    // The reply is the previous picture, and there was none.
    EXPECT_EQ(SendMessageA(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
    EXPECT_EQ(SendMessageA(s, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
    PumpUntilIdle();
    RECT r;
    GetWindowRect(s, &r);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 10);
    EXPECT_EQ(At(s, 0, 0), RGB(0, 200, 0));
    EXPECT_EQ(At(s, 19, 9), RGB(0, 200, 0));

    HWND centred = Child("STATIC", "", SS_BITMAP | SS_CENTERIMAGE, 10, 100, 40, 30, 2);
    SendMessageA(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm));
    PumpUntilIdle();
    GetWindowRect(centred, &r);
    EXPECT_EQ(r.right - r.left, 40);
    // The picture sits at (40 - 20) / 2 = 10 across and (30 - 10) / 2 = 10 down, so its corners
    // are at 10,10 and 29,19.
    EXPECT_EQ(At(centred, 10, 10), RGB(0, 200, 0));
    EXPECT_EQ(At(centred, 29, 19), RGB(0, 200, 0));
    // Around it: the colour of the picture's corner.
    EXPECT_EQ(At(centred, 0, 0), RGB(0, 200, 0));
    // Both controls use the same bitmap, which still belongs to the test, so it is deleted after
    // they are gone.
    DestroyWindow(s);
    DestroyWindow(centred);
    DeleteObject(bm);
}

TEST_F(StaticTest, IconStaticDrawsTheIconItWasGiven) {
    HICON icon = LoadIconA(nullptr, IDI_EXCLAMATION);
    ASSERT_NE(icon, nullptr);
    HWND s = Child("STATIC", "", SS_ICON, 10, 10, 100, 100, 1);
    EXPECT_EQ(SendMessageA(s, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessageA(s, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    PumpUntilIdle();
    RECT r;
    GetClientRect(s, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
    // The same pixels as the icon drawn by hand.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, r.right, r.bottom};
    // The icon's transparent parts show what is below them, so the copy needs the same background
    // as the control.
    FillRect(mem, &all, GetSysColorBrush(COLOR_3DFACE));
    DrawIconEx(mem, 0, 0, icon, r.right, r.bottom, 0, nullptr, DI_NORMAL);
    int differ = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            differ += GetPixel(mem, x, y) != At(s, x, y);
    EXPECT_EQ(differ, 0);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // A template names the icon by its number.
    HWND named = Child("STATIC", "#32515", SS_ICON, 200, 10, 100, 100, 2);
    HICON loaded = reinterpret_cast<HICON>(SendMessageA(named, STM_GETICON, 0, 0));
    EXPECT_NE(loaded, nullptr);
    // The text only served to name the icon, so it isn't kept as the window's text.
    EXPECT_EQ(Text(named), "");
    GetClientRect(named, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
}

TEST_F(StaticTest, OwnerDrawnStaticAsksItsParent) {
    std::vector<DRAWITEMSTRUCT> draws;
    onParent = [&](HWND, UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
        if (m == WM_DRAWITEM) {
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
            *handled = true;
            return TRUE;
        }
        return 0;
    };
    HWND s = Child("STATIC", "", SS_OWNERDRAW, 10, 10, 32, 32, 77);
    // Creating the control is enough to make the parent draw it. The assertion also protects the
    // back() calls below from an empty vector.
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_STATIC));
    EXPECT_EQ(draws.back().CtlID, 77u);
    EXPECT_EQ(draws.back().hwndItem, s);
    EXPECT_EQ(draws.back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
}

TEST_F(StaticTest, TextChangesRepaint) {
    HWND s = Child("STATIC", "", SS_LEFT, 10, 10, 100, 20, 1);
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    // No text yet, so there is no ink, and any ink found later comes from the change.
    EXPECT_LT(InkColumns(s, ink, 0, 20).first, 0);
    SetWindowTextA(s, "Now");
    PumpUntilIdle();
    EXPECT_GE(InkColumns(s, ink, 0, 20).first, 0);
    EXPECT_EQ(Text(s), "Now");
    EnableWindow(s, FALSE);
    PumpUntilIdle();
    // Disabling moves the text from the normal colour to the grey one, which again needs a
    // repaint.
    EXPECT_LT(InkColumns(s, ink, 0, 20).first, 0);
    EXPECT_GE(InkColumns(s, GetSysColor(COLOR_GRAYTEXT), 0, 20).first, 0);
}

}  // namespace
