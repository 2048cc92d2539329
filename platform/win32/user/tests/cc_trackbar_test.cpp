#include "cc_kit.h"

namespace {

using namespace plat::user;
using cctest::Scroll;

// The bar used below: 220 x 40, ticks below. Its channel runs from x 8 to 212 and y 10 to 14;
// the thumb is 11 wide and 21 high from y 2; value v sits at x = 13 + v * 193 / 100.
int AxisOf(int v) { return 13 + v * 193 / 100; }

class TrackbarTest : public cctest::CommonTest {
protected:
    HWND Bar(DWORD style = TBS_AUTOTICKS) {
        HWND tb = Child(TRACKBAR_CLASSA, style, 20, 20, style & TBS_VERT ? 40 : 220,
                        style & TBS_VERT ? 220 : 40, 3015);
        SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        SendMessageA(tb, TBM_SETTICFREQ, 10, 0);
        PumpUntilIdle();
        scrolls.clear();
        return tb;
    }
    std::vector<int> Codes() const {
        std::vector<int> c;
        for (const Scroll& s : scrolls)
            c.push_back(s.code);
        return c;
    }
};

TEST_F(TrackbarTest, GeometryTicksAndDefaults) {
    HWND tb = Bar();
    RECT channel, thumb;
    SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(channel.left, 8);
    EXPECT_EQ(channel.right, 212);
    EXPECT_EQ(channel.top, 10);
    EXPECT_EQ(channel.bottom, 14);
    EXPECT_EQ(thumb.left, 8);
    EXPECT_EQ(thumb.right, 19);
    EXPECT_EQ(thumb.top, 2);
    EXPECT_EQ(thumb.bottom, 23);
    // Ticks every 10: the ends and nine between them.
    EXPECT_EQ(SendMessageA(tb, TBM_GETNUMTICS, 0, 0), 11);
    EXPECT_EQ(SendMessageA(tb, TBM_GETTIC, 0, 0), 10);
    EXPECT_EQ(SendMessageA(tb, TBM_GETTIC, 8, 0), 90);
    EXPECT_EQ(SendMessageA(tb, TBM_GETTIC, 9, 0), -1);
    EXPECT_EQ(SendMessageA(tb, TBM_GETTICPOS, 2, 0), AxisOf(30));
    EXPECT_EQ(SendMessageA(tb, TBM_GETPAGESIZE, 0, 0), 20);
    EXPECT_EQ(SendMessageA(tb, TBM_GETLINESIZE, 0, 0), 1);
    // Positions stay in the range.
    SendMessageA(tb, TBM_SETPOS, TRUE, 150);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 100);
    SendMessageA(tb, TBM_SETRANGEMAX, TRUE, 50);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessageA(tb, TBM_GETRANGEMAX, 0, 0), 50);
    EXPECT_TRUE(scrolls.empty());  // messages never notify

    PumpUntilIdle();
    SendMessageA(tb, TBM_SETRANGEMAX, TRUE, 100);
    SendMessageA(tb, TBM_SETPOS, TRUE, 0);
    PumpUntilIdle();
    // The thumb in its raised edge, the channel sunken, ticks below the thumb.
    EXPECT_EQ(At(tb, 9, 3), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(tb, 18, 22), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(At(tb, 13, 12), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(tb, 100, 10), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(At(tb, 100, 11), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(At(tb, 100, 13), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(tb, AxisOf(30), 25), Sys(COLOR_BTNTEXT));
    EXPECT_EQ(At(tb, AxisOf(30) + 1, 25), Sys(COLOR_BTNFACE));
    EXPECT_EQ(At(tb, AxisOf(100), 28), Sys(COLOR_BTNTEXT));  // the end ticks are longer
    EXPECT_EQ(At(tb, AxisOf(30), 28), Sys(COLOR_BTNFACE));
}

TEST_F(TrackbarTest, KeysMoveTheThumbAndTellTheParent) {
    HWND tb = Bar();
    SetFocus(tb);
    Key(VK_RIGHT);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(Codes(), (std::vector<int>{TB_LINEDOWN, TB_ENDTRACK}));
    EXPECT_EQ(scrolls[0].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(scrolls[0].from, tb);
    struct Case {
        UINT vk;
        int code;
        int pos;
    } cases[] = {{VK_NEXT, TB_PAGEDOWN, 21}, {VK_DOWN, TB_LINEDOWN, 22}, {VK_END, TB_BOTTOM, 100},
                 {VK_PRIOR, TB_PAGEUP, 80},  {VK_HOME, TB_TOP, 0},        {VK_UP, TB_LINEUP, 0}};
    for (const Case& c : cases) {
        scrolls.clear();
        Key(c.vk);
        EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), c.pos) << c.vk;
        EXPECT_EQ(Codes(), (std::vector<int>{c.code, TB_ENDTRACK})) << c.vk;
    }
    // A vertical bar talks with WM_VSCROLL.
    HWND v = Bar(TBS_VERT | TBS_AUTOTICKS);
    SetFocus(v);
    Key(VK_DOWN);
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls[0].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(SendMessageA(v, TBM_GETPOS, 0, 0), 1);
}

TEST_F(TrackbarTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
    HWND tb = Bar();
    Press(tb, AxisOf(0), 12);
    EXPECT_EQ(GetFocus(), tb);
    EXPECT_EQ(GetCapture(), tb);
    MoveTo(tb, AxisOf(40), 30);  // off the bar across is fine
    MoveTo(tb, AxisOf(70), 12);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 70);
    Release(tb, AxisOf(70), 12);
    ASSERT_GE(scrolls.size(), 4u);
    EXPECT_EQ(scrolls[0].code, TB_THUMBTRACK);
    EXPECT_EQ(scrolls[0].pos, 40);
    EXPECT_EQ(scrolls[scrolls.size() - 3].code, TB_THUMBTRACK);
    EXPECT_EQ(scrolls[scrolls.size() - 2].code, TB_THUMBPOSITION);
    EXPECT_EQ(scrolls[scrolls.size() - 2].pos, 70);
    EXPECT_EQ(scrolls.back().code, TB_ENDTRACK);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackbarTest, HoldingTheButtonInTheChannelPagesUntilTheThumbArrives) {
    // The test checks when the pages came by the clock (a timer never fires early) rather than
    // counting pumps, since reads of the clock move it on too.
    HWND tb = Bar();
    auto pos = [&] { return static_cast<int>(SendMessageA(tb, TBM_GETPOS, 0, 0)); };
    // Pumps until the thumb leaves `from`; answers the clock then.
    auto waitForMove = [&](int from) {
        for (int i = 0; i < 2000 && pos() == from; ++i)
            PumpFor(1);
        return plat::Clock::PeekMs();
    };
    uint64_t pressed = plat::Clock::PeekMs();
    Press(tb, AxisOf(60), 12);
    EXPECT_EQ(pos(), 20);  // the first page at once
    uint64_t second = waitForMove(20);
    EXPECT_EQ(pos(), 40);
    EXPECT_GE(second - pressed, 400u);  // the repeat starts after the long delay
    uint64_t third = waitForMove(40);
    EXPECT_EQ(pos(), 60);
    EXPECT_GE(third - pressed, 500u);  // then every 100 ms
    PumpFor(500);  // the thumb is under the mouse: no more pages, and none back
    EXPECT_EQ(pos(), 60);
    Release(tb, AxisOf(60), 12);
    EXPECT_EQ(Codes(), (std::vector<int>{TB_PAGEDOWN, TB_PAGEDOWN, TB_PAGEDOWN, TB_ENDTRACK}));
}

}  // namespace
