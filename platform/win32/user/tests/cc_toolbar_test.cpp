/*
 * Tests the toolbar with one standard set of six buttons whose pictures are drawn in memory. The
 * fixture builds the bar, hands it the bitmap and deletes that bitmap after the test. The tests
 * change buttons by command ID or by index, click them, and check rectangles, states, the commands
 * that reach the parent and the painted pixels. Positions are fixed numbers that follow from the
 * 16 x 15 pictures, so a change to the pictures or the button list shifts the expected values in
 * several tests.
 */
#include <cstring>

#include "cc_kit.h"

namespace {

using namespace plat::user;

const COLORREF kGrey = RGB(192, 192, 192);
// The order is that of the pictures in the bitmap, so kSquares[i] is the colour of image i.
const COLORREF kSquares[3] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)};

// Three 16 x 15 button pictures on the button grey, each with an 8 x 8 square at (4, 4).
HBITMAP CcToolbarPictures() {
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC because a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP bm = CreateCompatibleBitmap(screen, 48, 15);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 48, 15};
    HBRUSH grey = CreateSolidBrush(kGrey);
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    for (int i = 0; i < 3; ++i) {
        RECT sq{i * 16 + 4, 4, i * 16 + 12, 12};
        HBRUSH b = CreateSolidBrush(kSquares[i]);
        FillRect(dc, &sq, b);
        DeleteObject(b);
    }
    // The bitmap must leave the DC before it is handed out. The caller then owns it and has to
    // delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

class ToolbarTest : public cctest::CommonTest {
protected:
    void TearDown() override {
        if (pictures_)
            DeleteObject(pictures_);
        CommonTest::TearDown();
    }
    // Like the justification bar: a push button, a separator, a check button, a check group of
    // two, and a wide separator that carries another control.
    HWND Bar(DWORD style = 0) {
        // Created with no size at all: the bar places itself across the top of the parent.
        HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                  parent_, reinterpret_cast<HMENU>(59401), nullptr, nullptr);
        // The control must know the structure's size before it receives any buttons, so this
        // message goes first.
        SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        pictures_ = CcToolbarPictures();
        // With a null instance the second field holds a bitmap handle instead of a resource ID.
        TBADDBITMAP ab{nullptr, reinterpret_cast<UINT_PTR>(pictures_)};
        // The reply is the index of the first added picture; 0 means that the image numbers below
        // can be used as they are.
        EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&ab)), 0);
        TBBUTTON b[6] = {};
        // For a separator the image argument is not a picture but a width: 150 makes it 150 wide,
        // and 0 gives the default of 8.
        auto set = [&](int i, int image, int id, BYTE style) {
            b[i].iBitmap = image;
            b[i].idCommand = id;
            b[i].fsState = TBSTATE_ENABLED;
            b[i].fsStyle = style;
        };
        set(0, 0, 34125, TBSTYLE_BUTTON);
        set(1, 0, 0, TBSTYLE_SEP);
        set(2, 1, 34126, TBSTYLE_CHECK);
        set(3, 2, 34127, TBSTYLE_CHECKGROUP);
        set(4, 0, 34128, TBSTYLE_CHECKGROUP);
        set(5, 150, 34135, TBSTYLE_SEP);
        EXPECT_TRUE(SendMessageA(tb, TB_ADDBUTTONS, 6, reinterpret_cast<LPARAM>(b)));
        PumpUntilIdle();
        return tb;
    }
    static RECT ItemRect(HWND tb, int i) {
        RECT r{};
        SendMessageA(tb, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static void ClickButton(HWND tb, int i) {
        RECT r = ItemRect(tb, i);
        ClickAt(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Holds the bitmap of the latest Bar call, so a test should call Bar only once; null if it
    // never did.
    HBITMAP pictures_ = nullptr;
};

TEST_F(ToolbarTest, ButtonsLineUpAndKeepTheirState) {
    HWND tb = Bar();
    EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageA(tb, TB_COMMANDTOINDEX, 34126, 0), 2);
    EXPECT_EQ(SendMessageA(tb, TB_COMMANDTOINDEX, 1, 0), -1);
    // Buttons 24 x 22 from (0, 2), separators 8 wide or as wide as their image field.
    const int lefts[6] = {0, 24, 32, 56, 80, 104}, rights[6] = {24, 32, 56, 80, 104, 254};
    // Each left edge is the right edge before it. The last separator starts at 104 and is 150
    // wide, so it ends at 254.
    for (int i = 0; i < 6; ++i) {
        RECT r = ItemRect(tb, i);
        EXPECT_EQ(r.left, lefts[i]) << i;
        EXPECT_EQ(r.right, rights[i]) << i;
        EXPECT_EQ(r.top, 2) << i;
        EXPECT_EQ(r.bottom, 24) << i;
    }
    // Across the top of the parent, two pixels more than its row.
    RECT w;
    GetWindowRect(tb, &w);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.right - w.left, 400);
    EXPECT_EQ(w.bottom - w.top, 26);

    EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 34125, 0), TBSTATE_ENABLED);
    EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 999, 0), -1);
    EXPECT_TRUE(SendMessageA(tb, TB_ENABLEBUTTON, 34125, MAKELONG(FALSE, 0)));
    EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONENABLED, 34125, 0), 0);
    EXPECT_TRUE(SendMessageA(tb, TB_CHECKBUTTON, 34126, MAKELONG(TRUE, 0)));
    EXPECT_NE(SendMessageA(tb, TB_ISBUTTONCHECKED, 34126, 0), 0);
    SendMessageA(tb, TB_CHECKBUTTON, 34127, MAKELONG(TRUE, 0));
    // Neighbouring check-group buttons exclude each other, so checking 34128 releases 34127.
    SendMessageA(tb, TB_CHECKBUTTON, 34128, MAKELONG(TRUE, 0));
    EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONCHECKED, 34127, 0), 0);  // one of a group
    SendMessageA(tb, TB_SETSTATE, 34125, MAKELONG(TBSTATE_ENABLED | TBSTATE_HIDDEN, 0));
    // A hidden button has no rectangle and takes no room, so the separator after it moves to 0.
    // The state is restored below because the later edges count this button's 24 pixels.
    EXPECT_FALSE(SendMessageA(tb, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&w)));
    EXPECT_EQ(ItemRect(tb, 1).left, 0);
    SendMessageA(tb, TB_SETSTATE, 34125, MAKELONG(TBSTATE_ENABLED, 0));

    // A separator made wider for a control, as the framework does it: out and in again.
    TBBUTTON sep{};
    ASSERT_TRUE(SendMessageA(tb, TB_GETBUTTON, 5, reinterpret_cast<LPARAM>(&sep)));
    EXPECT_EQ(sep.idCommand, 34135);
    EXPECT_EQ(sep.iBitmap, 150);
    SendMessageA(tb, TB_DELETEBUTTON, 5, 0);
    sep.iBitmap = 40;
    SendMessageA(tb, TB_INSERTBUTTON, 5, reinterpret_cast<LPARAM>(&sep));
    // The separator still starts at 104, so a width of 40 ends at 144, and 60 further down ends at
    // 164.
    EXPECT_EQ(ItemRect(tb, 5).right, 144);
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    // TBIF_BYINDEX makes the 5 in wParam an index. Without that flag, as in the query below,
    // wParam is a command ID and the reply is the button's index.
    info.dwMask = TBIF_SIZE | TBIF_BYINDEX;
    info.cx = 60;
    EXPECT_TRUE(SendMessageA(tb, TB_SETBUTTONINFO, 5, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(ItemRect(tb, 5).right, 164);
    info.dwMask = TBIF_COMMAND | TBIF_STYLE | TBIF_SIZE;
    EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONINFO, 34126, reinterpret_cast<LPARAM>(&info)), 2);
    EXPECT_EQ(info.fsStyle, TBSTYLE_CHECK);
    EXPECT_EQ(info.cx, 24);

    SendMessageA(tb, TB_SETBUTTONSIZE, 0, MAKELONG(30, 28));
    EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONSIZE, 0, 0), MAKELONG(30, 28));
    EXPECT_EQ(ItemRect(tb, 0).right, 30);
    SendMessageA(tb, TB_AUTOSIZE, 0, 0);  // the bar itself changes only when asked
    GetWindowRect(tb, &w);
    // The new button height of 28 plus 2 pixels above and 2 below.
    EXPECT_EQ(w.bottom - w.top, 32);
}

TEST_F(ToolbarTest, ClicksSendTheCommandAndToggleCheckButtons) {
    HWND tb = Bar();
    ClickButton(tb, 0);
    EXPECT_EQ(commands, (std::vector<UINT>{34125}));
    // Pressing and releasing send these two notifications; the command itself travels separately
    // and is collected in commands.
    EXPECT_EQ(codes, (std::vector<UINT>{TBN_BEGINDRAG, TBN_ENDDRAG}));
    ClickButton(tb, 2);
    EXPECT_NE(SendMessageA(tb, TB_ISBUTTONCHECKED, 34126, 0), 0);
    ClickButton(tb, 2);
    EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONCHECKED, 34126, 0), 0);
    ClickButton(tb, 3);
    ClickButton(tb, 4);
    EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONCHECKED, 34127, 0), 0);
    EXPECT_NE(SendMessageA(tb, TB_ISBUTTONCHECKED, 34128, 0), 0);
    ClickButton(tb, 4);  // a group button stays checked
    EXPECT_NE(SendMessageA(tb, TB_ISBUTTONCHECKED, 34128, 0), 0);
    // Every completed click sends its command, even the second one on 34128, which changes no
    // state.
    EXPECT_EQ(commands, (std::vector<UINT>{34125, 34126, 34126, 34127, 34128, 34128}));

    // Let go off the button, or a disabled or separator button: no command.
    commands.clear();
    // Button 0 covers (0, 2) to (24, 24), so the press lands on it and the release at y 100 is far
    // below the bar. This has to run before the button is disabled.
    Press(tb, 10, 10);
    MoveTo(tb, 10, 100);
    Release(tb, 10, 100);
    SendMessageA(tb, TB_ENABLEBUTTON, 34125, MAKELONG(FALSE, 0));
    ClickButton(tb, 0);
    ClickButton(tb, 1);
    EXPECT_TRUE(commands.empty());

    // TB_SETPARENT sends the commands elsewhere.
    usertest::Recorder other;
    HWND target = Make(&other, Class("CcOther"), WS_POPUP, 0, 0, 10, 10);
    // The reply is the window that received the commands until now.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tb, TB_SETPARENT, reinterpret_cast<WPARAM>(target), 0)),
              parent_);
    ClickButton(tb, 2);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(other.Has(WM_COMMAND));
}

TEST_F(ToolbarTest, PicturesDrawOverTheFaceAndDisabledOnesAreEmbossed) {
    HWND tb = Bar();
    SendMessageA(tb, TB_CHECKBUTTON, 34126, MAKELONG(TRUE, 0));
    PumpUntilIdle();
    // Button 0 at (0, 2): its picture centred at (4, 5); its square from (8, 9).
    EXPECT_EQ(At(tb, 8, 9), kSquares[0]);
    // The 8 x 8 square starts at (8, 9), so this is its last pixel.
    EXPECT_EQ(At(tb, 15, 16), kSquares[0]);
    // Inside the picture but outside its square: the picture's grey has to come out as the button
    // face.
    EXPECT_EQ(At(tb, 6, 7), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(tb, 0, 2), Sys(COLOR_BTNHIGHLIGHT));  // raised edge
    EXPECT_EQ(At(tb, 23, 23), Sys(COLOR_3DDKSHADOW));
    // A checked button is sunken, with its picture one pixel down and right on a dithered face.
    EXPECT_EQ(At(tb, 32, 2), Sys(COLOR_BTNSHADOW));
    // Button corner, margin of the centred picture, one pixel of pressed shift, then the square's
    // offset within the picture: (41, 10).
    EXPECT_EQ(At(tb, 32 + 4 + 1 + 4, 2 + 3 + 1 + 4), kSquares[1]);
    // Neighbouring pixels of the dither must differ. Which of them is the light one depends on
    // where the pattern starts, so either may be.
    COLORREF a = At(tb, 34, 4), b = At(tb, 35, 4);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == Sys(COLOR_BTNHIGHLIGHT) || b == Sys(COLOR_BTNHIGHLIGHT));
    // The divider along the top.
    EXPECT_EQ(At(tb, 300, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(At(tb, 300, 1), Sys(COLOR_BTNHIGHLIGHT));

    SendMessageA(tb, TB_ENABLEBUTTON, 34125, MAKELONG(FALSE, 0));
    PumpUntilIdle();
    EXPECT_EQ(At(tb, 8, 9), Sys(COLOR_BTNSHADOW));
    // The light copy lies one pixel down and right of the dark one. The dark square ends at (15,
    // 16), so the light one shows here.
    EXPECT_EQ(At(tb, 16, 17), Sys(COLOR_BTNHIGHLIGHT));
}

TEST_F(ToolbarTest, ToolTipsAskTheNotifyWindowByCommand) {
    HWND tb = Bar(TBSTYLE_TOOLTIPS | TBSTYLE_FLAT);
    auto tip = reinterpret_cast<HWND>(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    std::vector<UINT_PTR> asked;
    onNotify = [&](NMHDR* h, bool* handled) -> LRESULT {
        if (h->code != TTN_NEEDTEXT)
            return 0;
        EXPECT_EQ(h->hwndFrom, tip);
        // idFrom carries the command ID, not the button's index: button 2 asks as 34126.
        asked.push_back(h->idFrom);
        // The text must outlive this call, since only a pointer is stored; a string literal does.
        reinterpret_cast<TOOLTIPTEXT*>(h)->lpszText = const_cast<LPSTR>("Italic");
        *handled = true;
        return 0;
    };
    RECT r = ItemRect(tb, 2);
    MoveTo(tb, r.left + 5, r.top + 5);
    // The tip appears only after the mouse has rested for a while, so the test pumps for a stretch
    // of time instead of until idle.
    PumpFor(600);
    EXPECT_EQ(asked, (std::vector<UINT_PTR>{34126}));
    ASSERT_TRUE(IsWindowVisible(tip));
    char text[32] = "";
    GetWindowTextA(tip, text, sizeof text);
    EXPECT_STREQ(text, "Italic");
    // A flat bar raises the button under the mouse.
    EXPECT_EQ(SendMessageA(tb, TB_GETHOTITEM, 0, 0), 2);
    EXPECT_EQ(At(tb, r.left, r.top), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(tb, ItemRect(tb, 3).left, 3), Sys(COLOR_BTNFACE));
}

}  // namespace
