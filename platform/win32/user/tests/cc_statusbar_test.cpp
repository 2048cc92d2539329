/*
 * Exercises the status bar through its messages: placement along the parent's bottom edge,
 * division into parts, owner drawing, simple mode and the size grip. Each test creates a bar
 * holding "Ready" under the fixture's parent, changes it by message, then compares the replies,
 * the part rectangles and the painted pixels. Expected heights and the grip's width are taken from
 * the system's font and metrics, while the remaining positions assume a parent 400 wide and 300
 * high.
 */
#include <cstring>

#include "cc_kit.h"

namespace {

using namespace plat::user;

// Measures the line height of the default GUI font, so the expected bar height follows the font
// that is installed. The earlier font goes back into the DC before the DC is released.
int CcStatusbarLineHeight() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

class StatusBarTest : public cctest::CommonTest {
protected:
    // Bars get a size grip unless the caller passes another style; 0xE801 is the control ID that
    // owner-draw requests report back.
    HWND Bar(DWORD style = SBARS_SIZEGRIP) {
        HWND sb = CreateStatusWindowA(static_cast<LONG>(WS_CHILD | WS_VISIBLE | style), "Ready",
                                      parent_, 0xE801);
        PumpUntilIdle();
        return sb;
    }
    static RECT PartRect(HWND sb, int i) {
        RECT r{};
        SendMessageA(sb, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // SB_GETTEXTA is given no buffer size, so texts read here must fit 256 bytes with their
    // terminator. The optional info receives the raw reply: length in the low word, drawing type
    // in the high word.
    static std::string TextOf(HWND sb, int i, LRESULT* info = nullptr) {
        char buf[256] = "";
        LRESULT r = SendMessageA(sb, SB_GETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        if (info)
            *info = r;
        return buf;
    }
};

TEST_F(StatusBarTest, SitsAlongTheBottomOfItsParentAndFollowsItsSize) {
    HWND sb = Bar();
    int h = CcStatusbarLineHeight() + 8;
    RECT r;
    // The rectangle is in screen coordinates; it can be compared with plain numbers because the
    // parent's client area starts at the screen's origin.
    GetWindowRect(sb, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.bottom - r.top, h);
    EXPECT_EQ(TextOf(sb, 0), "Ready");  // the window text is part 0

    // The parent passes its size on; a minimum height takes effect with the next size.
    SetWindowPos(parent_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(sb, SB_SETMINHEIGHT, 40, 0);
    // The zero width and height do no harm: the bar takes its size from the parent, not from the
    // message.
    SendMessageA(sb, WM_SIZE, 0, 0);
    GetWindowRect(sb, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(r.bottom - r.top, 40 + 6);

    // Fixed in place when asked.
    HWND fixed = Bar(CCS_NOPARENTALIGN | CCS_NORESIZE);
    SetWindowPos(fixed, nullptr, 5, 6, 70, 30, SWP_NOZORDER);
    SendMessageA(fixed, WM_SIZE, 0, 0);
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right - r.left, 70);
}

TEST_F(StatusBarTest, PartsKeepTextTypeAndPlace) {
    HWND sb = Bar();
    // Each entry is a part's right edge in the bar; -1 stretches the last part to the end.
    int rights[3] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
    // The part index and the drawing type share wParam, with the type in the bits above the low
    // byte.
    EXPECT_TRUE(SendMessageA(sb, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("CAP")));
    EXPECT_TRUE(SendMessageA(sb, SB_SETTEXTA, 2 | SBT_NOBORDERS,
                             reinterpret_cast<LPARAM>("left\tmiddle\tright")));
    EXPECT_FALSE(SendMessageA(sb, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>("none")));
    LRESULT info = 0;
    EXPECT_EQ(TextOf(sb, 1, &info), "CAP");
    EXPECT_EQ(info, MAKELONG(3, SBT_POPOUT));
    // "left", "middle" and "right" are 4 + 6 + 5 characters, and the two tabs count as well, which
    // makes 17.
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXTLENGTHA, 2, 0), MAKELONG(17, SBT_NOBORDERS));
    int back[4] = {};
    EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 3);
    EXPECT_EQ(back[2], -1);
    int borders[3] = {};
    SendMessageA(sb, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // These two borders explain the rectangles below: parts start 2 down from the top, and a part
    // starts 2 after its neighbour's right edge, so 100 leads to 102.
    EXPECT_EQ(borders[1], 2);
    EXPECT_EQ(borders[2], 2);

    RECT c;
    GetClientRect(sb, &c);
    RECT p0 = PartRect(sb, 0), p1 = PartRect(sb, 1), p2 = PartRect(sb, 2);
    EXPECT_EQ(p0.left, 0);
    EXPECT_EQ(p0.right, 100);
    EXPECT_EQ(p0.top, 2);
    EXPECT_EQ(p0.bottom, c.bottom);
    EXPECT_EQ(p1.left, 102);
    EXPECT_EQ(p1.right, 200);
    EXPECT_EQ(p2.left, 202);
    EXPECT_EQ(p2.right, 400 - GetSystemMetrics(SM_CXVSCROLL));  // the grip takes the corner

    PumpUntilIdle();
    // Sunken parts, a raised one, and the text drawn inside.
    EXPECT_EQ(At(sb, p0.left, p0.top), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(At(sb, p0.right - 1, p0.bottom - 1), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(sb, p1.right - 1, p1.bottom - 1), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(At(sb, p2.left, p2.top), Sys(COLOR_BTNFACE));
    bool ink = false;
    // Where the glyphs fall depends on the font, so any one pixel in the text colour inside the
    // edges is enough.
    for (int x = p0.left + 2; x < p0.right - 1 && !ink; ++x)
        for (int y = p0.top + 1; y < p0.bottom - 1 && !ink; ++y)
            ink = At(sb, x, y) == Sys(COLOR_BTNTEXT);
    EXPECT_TRUE(ink);
}

TEST_F(StatusBarTest, OwnerDrawnPartsAndSimpleMode) {
    HWND sb = Bar();
    int rights[2] = {150, -1};
    SendMessageA(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
    std::vector<DRAWITEMSTRUCT> drawn;
    onDraw = [&](DRAWITEMSTRUCT* d) {
        // The structure is copied because the pointer is good only during the call; the copied hDC
        // must not be used later.
        drawn.push_back(*d);
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
    };
    // For an owner-drawn part lParam is a value kept for the owner, not a string, and SB_GETTEXTA
    // hands the same value back.
    SendMessageA(sb, SB_SETTEXTA, 1 | SBT_OWNERDRAW, 0x1234);
    PumpUntilIdle();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().itemID, 1u);
    EXPECT_EQ(drawn.back().itemData, 0x1234u);
    EXPECT_EQ(drawn.back().CtlID, 0xE801u);
    EXPECT_EQ(drawn.back().hwndItem, sb);
    RECT p1 = PartRect(sb, 1);
    EXPECT_EQ(drawn.back().rcItem.left, p1.left + 1);
    EXPECT_EQ(At(sb, p1.left + 5, p1.top + 5), RGB(255, 0, 0));
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXTA, 1, 0), 0x1234);

    // Simple mode shows one text over the whole bar and keeps the parts for later.
    SendMessageA(sb, SB_SIMPLE, TRUE, 0);
    EXPECT_EQ(Count(SBN_SIMPLEMODECHANGE), 1);
    EXPECT_TRUE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
    // The simple text has an index of its own, so setting it leaves part 0 and its "Ready"
    // untouched.
    SendMessageA(sb, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Saving..."));
    EXPECT_EQ(TextOf(sb, SB_SIMPLEID), "Saving...");
    EXPECT_EQ(PartRect(sb, 0).right, 400 - GetSystemMetrics(SM_CXVSCROLL));
    SendMessageA(sb, SB_SIMPLE, FALSE, 0);
    EXPECT_EQ(PartRect(sb, 0).right, 150);
    EXPECT_EQ(TextOf(sb, 0), "Ready");
}

TEST_F(StatusBarTest, TheGripSizesTheTopLevelWindow) {
    HWND sb = Bar();
    RECT c;
    GetClientRect(sb, &c);
    POINT corner = Screen(sb, c.right - 2, c.bottom - 2);
    POINT middle = Screen(sb, 50, c.bottom - 2);
    // The hit test takes screen coordinates. Both points lie on the same row, so the different
    // answers come from x alone.
    EXPECT_EQ(SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    EXPECT_EQ(SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);
    HWND plain = Bar(0);
    EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTCLIENT);
}

}  // namespace
