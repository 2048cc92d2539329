/*
 * Checks the SCROLLBAR control: its range and position arithmetic, the scroll messages it sends
 * for mouse and keys, the timing of its repeats, and its drawing. The fixture's parent handler
 * stores each WM_HSCROLL and WM_VSCROLL in scrolls_, and the tests compare the stored codes with
 * the input they injected. The handler doesn't set a position in reply, so the thumb stays where
 * the test put it even after arrow and page codes.
 */
#include "ctrl_kit.h"

namespace {

using ctrltest::ControlTest;
using namespace plat::user;

class ScrollBarTest : public ControlTest {
protected:
    // One scroll message taken apart. The position travels in the high word of wParam, so it has
    // 16 bits, and it carries a value for the two thumb codes.
    struct Scroll {
        UINT msg;
        WORD code;
        WORD pos;
        HWND from;
    };
    void SetUp() override {
        ControlTest::SetUp();
        // Installed after the base SetUp. Scroll messages are stored and marked as handled; other
        // messages are left to their normal way.
        onParent = [this](HWND, UINT m, WPARAM wp, LPARAM lp, bool* handled) -> LRESULT {
            if (m == WM_HSCROLL || m == WM_VSCROLL) {
                // lParam holds the control's handle, which tells a scroll bar control from a
                // window's own bar.
                scrolls_.push_back(Scroll{m, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
                *handled = true;
            }
            return 0;
        };
    }
    std::vector<WORD> CodesSeen() const {
        std::vector<WORD> out;
        for (const Scroll& s : scrolls_)
            out.push_back(s.code);
        return out;
    }
    std::vector<Scroll> scrolls_;
};

TEST_F(ScrollBarTest, RangeAndPositionThroughMessagesAndFunctions) {
    HWND sb = Child("SCROLLBAR", "", SBS_HORZ, 10, 10, 200, 16, 1);
    int lo = -1, hi = -1;
    GetScrollRange(sb, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);  // a new control's range
    // Within 0 to 100, and also within the 10 to 50 set next, so that range change has no need to
    // move it.
    SendMessageA(sb, SBM_SETPOS, 30, FALSE);
    EXPECT_EQ(SendMessageA(sb, SBM_SETRANGE, 10, 50), 0);         // the position stayed
    // 30 lies below the new minimum, so the position is lifted to 40 and the reply is the old
    // value.
    EXPECT_EQ(SendMessageA(sb, SBM_SETRANGEREDRAW, 40, 50), 30);  // it moved: from where
    SetScrollRange(sb, SB_CTL, 10, 50, TRUE);
    // The reply is the position before the call, 40. The requested 80 is cut to the maximum, 50.
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, 80, TRUE), 40);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50);
    // SIF_PAGE alone makes the call take the page and ignore the zeros given for range and
    // position. The last position is then nMax - nPage + 1 = 50 - 11 + 1 = 40, so 50 is pulled
    // back to 40.
    SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 11, 0, 0};
    EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, TRUE), 40);  // the page pulls the last position in
    SCROLLINFO out{sizeof out, SIF_ALL};
    EXPECT_TRUE(GetScrollInfo(sb, SB_CTL, &out));
    EXPECT_EQ(out.nMin, 10);
    EXPECT_EQ(out.nMax, 50);
    EXPECT_EQ(out.nPage, 11u);
    EXPECT_EQ(out.nPos, 40);
    EXPECT_EQ(SendMessageA(sb, SBM_SETPOS, 12, FALSE), 40);
    EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 12);
    EXPECT_EQ(SendMessageA(sb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// Reading the virtual clock moves it on a little, so the counts allow a step either way.
TEST_F(ScrollBarTest, HeldArrowRepeatsOnThePlatformClock) {
    HWND sb = Child("SCROLLBAR", "", SBS_VERT, 10, 10, 16, 200, 1);
    // The arrow is 16 pixels long, as the bar is 16 wide, so 8 from the end is its middle. The
    // button stays down until the Release near the end of the test.
    Press(sb, 8, 200 - 8);  // the down arrow
    ASSERT_EQ(scrolls_.size(), 1u);
    EXPECT_EQ(scrolls_[0].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(scrolls_[0].code, SB_LINEDOWN);
    EXPECT_EQ(scrolls_[0].from, sb);
    PumpFor(350);
    EXPECT_EQ(scrolls_.size(), 1u);  // the first repeat waits 400 ms
    // 450 ms in all since the press, which is past the first wait.
    PumpFor(100);
    ASSERT_GE(scrolls_.size(), 2u);
    size_t before = scrolls_.size();
    PumpFor(500);  // then every 50 ms
    EXPECT_GE(scrolls_.size() - before, 9u);
    EXPECT_LE(scrolls_.size() - before, 10u);
    // Off the arrow the repeat pauses.
    MoveTo(sb, 8, 100);
    // Counted after leaving the arrow. At one repeat every 50 ms, the 200 ms that follow would add
    // about four if the timer still counted.
    before = scrolls_.size();
    PumpFor(200);
    EXPECT_EQ(scrolls_.size(), before);
    MoveTo(sb, 8, 200 - 8);
    PumpFor(120);
    EXPECT_GE(scrolls_.size(), before + 1);
    // Checked before the release, because the release adds SB_ENDSCROLL.
    for (size_t k = 1; k < scrolls_.size(); ++k)
        EXPECT_EQ(scrolls_[k].code, SB_LINEDOWN);
    Release(sb, 8, 200 - 8);
    EXPECT_EQ(CodesSeen().back(), SB_ENDSCROLL);
    size_t n = scrolls_.size();
    // Long enough for ten repeats, so a timer left running would show.
    PumpFor(500);
    EXPECT_EQ(scrolls_.size(), n);
}

TEST_F(ScrollBarTest, PageAreaAndThumbDrag) {
    HWND sb = Child("SCROLLBAR", "", SBS_HORZ, 10, 10, 216, 16, 1);
    SetScrollRange(sb, SB_CTL, 0, 100, FALSE);
    SetScrollPos(sb, SB_CTL, 0, TRUE);
    PumpUntilIdle();
    // Arrows are as long as the bar is thick; the thumb starts right after the left one.
    ClickAt(sb, 150, 8);
    EXPECT_EQ(CodesSeen(), (std::vector<WORD>{SB_PAGERIGHT, SB_ENDSCROLL}));
    ClickAt(sb, 8, 8);
    EXPECT_EQ(CodesSeen().size(), 4u);
    EXPECT_EQ(CodesSeen()[2], SB_LINELEFT);
    scrolls_.clear();
    // Neither click above moved the position, so the thumb still begins at 16, and two pixels
    // further in is on it.
    int thumbX = 16 + 2;
    Press(sb, thumbX, 8);
    EXPECT_TRUE(scrolls_.empty());  // taking the thumb says nothing yet
    MoveTo(sb, thumbX + 40, 8);
    ASSERT_FALSE(scrolls_.empty());
    EXPECT_EQ(scrolls_.back().code, SB_THUMBTRACK);
    WORD tracked = scrolls_.back().pos;
    EXPECT_GT(tracked, 0);
    SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS};
    GetScrollInfo(sb, SB_CTL, &si);
    EXPECT_EQ(si.nTrackPos, tracked);
    EXPECT_EQ(si.nPos, 0);  // the parent moves the position, not the bar
    // x 300 lies outside the 216 pixel bar; the drag goes on because the bar holds the mouse. With
    // no page set, the last position is the maximum, 100.
    MoveTo(sb, 300, 8);     // past the end: the last position
    EXPECT_EQ(scrolls_.back().pos, 100);
    Release(sb, 300, 8);
    size_t n = scrolls_.size();
    // The release sends two messages, first the final position and then the end of scrolling.
    EXPECT_EQ(scrolls_[n - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(scrolls_[n - 2].pos, 100);
    EXPECT_EQ(scrolls_[n - 1].code, SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, KeysGiveTheirCodesAndEndOnRelease) {
    HWND sb = Child("SCROLLBAR", "", SBS_VERT | WS_TABSTOP, 10, 10, 16, 100, 1);
    Focus(sb);
    // Each Key is a press and a release, so each gives its own code followed by SB_ENDSCROLL.
    for (UINT vk : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END})
        Key(vk);
    EXPECT_EQ(CodesSeen(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL,
                                              SB_PAGEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL,
                                              SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, DisabledArrowsIgnoreTheMouse) {
    HWND sb = Child("SCROLLBAR", "", SBS_HORZ, 10, 10, 200, 16, 1);
    // Only the right arrow goes dead; the left one must still answer.
    EXPECT_TRUE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_RIGHT));
    ClickAt(sb, 200 - 8, 8);
    EXPECT_TRUE(scrolls_.empty());
    ClickAt(sb, 8, 8);
    EXPECT_EQ(CodesSeen(), (std::vector<WORD>{SB_LINELEFT, SB_ENDSCROLL}));
    EnableScrollBar(sb, SB_CTL, ESB_DISABLE_BOTH);
    scrolls_.clear();
    ClickAt(sb, 8, 8);
    Focus(sb);
    // With both arrows disabled, the keyboard is ignored as well as the mouse.
    Key(VK_RIGHT);
    EXPECT_TRUE(scrolls_.empty());
}

TEST_F(ScrollBarTest, DrawsLikeTheBarsOfWindows) {
    HWND sb = Child("SCROLLBAR", "", SBS_VERT, 10, 10, 16, 120, 1);
    // The same values go to the control and to DrawScrollBar below, so both compute the same
    // thumb.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 20, 40, 0};
    SetScrollInfo(sb, SB_CTL, &si, TRUE);
    PumpUntilIdle();
    // The same pixels as the shared drawing of window scroll bars.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 16, 120);
    HGDIOBJ old = SelectObject(mem, bm);
    DrawScrollBar(mem, RECT{0, 0, 16, 120}, true, si, true, ScrollPart::None);
    // Counts the differing pixels, so a failure tells how far apart the two pictures are.
    int differ = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 16; ++x)
            differ += GetPixel(mem, x, y) != At(sb, x, y);
    EXPECT_EQ(differ, 0);
    // A bitmap has to be out of the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // Aligned bars take the standard thickness at their edge.
    HWND aligned = Child("SCROLLBAR", "", SBS_HORZ | SBS_BOTTOMALIGN, 100, 100, 150, 60, 2);
    RECT r;
    GetWindowRect(aligned, &r);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYHSCROLL));
    // The bar was given y 100 and height 60. Its lower edge stays at 160 and the top comes down to
    // fit the standard thickness.
    EXPECT_EQ(r.bottom, 160);
}

}  // namespace
