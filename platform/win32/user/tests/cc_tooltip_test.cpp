/*
 * Drives a tooltip control with messages and simulated mouse moves, and checks when the tip
 * appears, where it sits, what it says and when it goes. The fixture puts two child windows and
 * one tip on a common parent; its notification handler answers text requests from a map keyed by
 * window and records each id asked for. Two tests fill that map, register the windows as tools and
 * move the mouse between timed pumps. The third registers a rectangle with a text of its own and
 * passes the mouse messages on by hand.
 */
#include <cstring>
#include <map>

#include "cc_kit.h"

namespace {

using namespace plat::user;

class ToolTipTest : public cctest::CommonTest {
protected:
    void SetUp() override {
        // The base goes first, as the windows below are made on parent_, which this class does not
        // set itself.
        CommonTest::SetUp();
        tool_ = Make(&toolRec_, Class("CcTool"), WS_CHILD | WS_VISIBLE, 50, 50, 80, 30, parent_, 0,
                     1201);
        other_ = Make(&otherRec_, Class("CcTool"), WS_CHILD | WS_VISIBLE, 200, 50, 80, 30, parent_,
                      0, 1202);
        // TTS_ALWAYSTIP lets the tip show even while the window that owns it is inactive, so the
        // tests need not activate the parent.
        tip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr, nullptr,
                               nullptr);
        PumpUntilIdle();
        // The dialog answers with the text of the control's id, as the panels do.
        onNotify = [this](NMHDR* h, bool* handled) -> LRESULT {
            if (h->code != TTN_NEEDTEXT)
                return 0;
            auto* tt = reinterpret_cast<TOOLTIPTEXT*>(h);
            EXPECT_EQ(h->hwndFrom, tip_);
            asked.push_back(h->idFrom);
            // For a tool registered with TTF_IDISHWND the id is the window handle, so it serves as
            // the key. A window without an entry yields an empty string.
            std::string text = texts[reinterpret_cast<HWND>(h->idFrom)];
            // strncpy writes no terminator when the source fills the count, so the last of the 80
            // characters is set by hand.
            std::strncpy(tt->szText, text.c_str(), 79);
            tt->szText[79] = '\0';
            *handled = true;
            return 0;
        };
    }
    void AddWindowTool(HWND w) {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        // The id is a window handle, and the control watches that window's mouse messages itself,
        // so tests using this helper relay nothing.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = parent_;
        ti.uId = reinterpret_cast<UINT_PTR>(w);
        // No text is stored: the tip asks ti.hwnd, the parent, with TTN_NEEDTEXT, which ends in
        // the onNotify handler.
        ti.lpszText = LPSTR_TEXTCALLBACK;
        EXPECT_TRUE(SendMessageA(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    std::string TipText() const {
        char buf[128] = "";
        GetWindowTextA(tip_, buf, sizeof buf);
        return buf;
    }
    bool Shown() const { return IsWindowVisible(tip_) != 0; }

    usertest::Recorder toolRec_, otherRec_;
    HWND tool_ = nullptr, other_ = nullptr, tip_ = nullptr;
    std::map<HWND, std::string> texts;
    std::vector<UINT_PTR> asked;
};

TEST_F(ToolTipTest, RestingOnAToolShowsItsTextAfterTheInitialDelay) {
    texts[tool_] = "Capture video";
    AddWindowTool(tool_);
    EXPECT_EQ(SendMessageA(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    MoveTo(tool_, 10, 10);
    // 490 ms and then 20 more bracket the 500 ms delay. The text is not asked for before the tip
    // is due.
    PumpFor(490);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(asked.empty());
    PumpFor(20);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(asked, (std::vector<UINT_PTR>{reinterpret_cast<UINT_PTR>(tool_)}));
    EXPECT_EQ(TipText(), "Capture video");
    EXPECT_EQ(Count(TTN_SHOW), 1);
    EXPECT_TRUE(GetWindowLongA(tip_, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetActiveWindow(), tip_);

    // 20 pixels below the mouse, as large as the text with padding and border.
    POINT mouse = Screen(tool_, 10, 10);
    RECT r;
    GetWindowRect(tip_, &r);
    HDC dc = GetDC(nullptr);
    // The expected size is measured in the font the tip should draw with; the old font goes back
    // before the DC is released.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE text{};
    GetTextExtentPoint32A(dc, "Capture video", 13, &text);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(r.left, mouse.x);
    EXPECT_EQ(r.top, mouse.y + 20);
    // 4 pixels on each side and 2 above and below, border included. The search for ink below keeps
    // to the area inside these margins.
    EXPECT_EQ(r.right - r.left, text.cx + 8);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight + 4);
    EXPECT_EQ(Pixel(r.left, r.top), Sys(COLOR_WINDOWFRAME));
    EXPECT_EQ(Pixel(r.left + 1, r.top + 1), Sys(COLOR_INFOBK));
    bool ink = false;
    for (int x = r.left + 4; x < r.right - 4 && !ink; ++x)
        for (int y = r.top + 2; y < r.bottom - 2 && !ink; ++y)
            ink = Pixel(x, y) == Sys(COLOR_INFOTEXT);
    EXPECT_TRUE(ink);

    // It goes after the pop-up delay and stays away while the mouse stays.
    PumpFor(4900);
    EXPECT_TRUE(Shown());
    PumpFor(200);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Count(TTN_POP), 1);
    // A small move within the same tool does not bring back a tip that has timed out.
    MoveTo(tool_, 12, 12);
    PumpFor(1000);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, LeavingClickingOrMissingTextMeansNoTip) {
    texts[tool_] = std::string(100, 'a');  // the handler copies 79 characters
    texts[other_] = "";
    AddWindowTool(tool_);
    AddWindowTool(other_);
    MoveTo(tool_, 5, 5);
    PumpFor(600);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(TipText(), std::string(79, 'a'));
    // Onto a tool without a string: no tip at all.
    MoveTo(other_, 5, 5);
    // Checked right after the move: the old tip goes at once, without waiting for the new tool's
    // delay.
    EXPECT_FALSE(Shown());
    PumpFor(600);
    EXPECT_FALSE(Shown());
    // The second tool was asked for its text; the empty answer is what keeps the tip away.
    EXPECT_EQ(asked.back(), reinterpret_cast<UINT_PTR>(other_));
    // Back, and a click puts the tip away.
    MoveTo(tool_, 5, 5);
    PumpFor(600);
    ASSERT_TRUE(Shown());
    Press(tool_, 5, 5);
    Release(tool_, 5, 5);
    EXPECT_FALSE(Shown());
    // The mouse still rests on the tool, but after a click resting alone brings no new tip.
    PumpFor(600);
    EXPECT_FALSE(Shown());
    // Off every tool the tip goes, even when no tool hears the mouse leave.
    MoveTo(other_, 5, 5);
    // Going over the other tool and back makes this a fresh entry, which starts the delay again
    // after the click.
    MoveTo(tool_, 5, 5);
    PumpFor(600);
    ASSERT_TRUE(Shown());
    // This point lies outside both tools, which end at x 130 and 280 and at y 80. The tip gets 150
    // ms to notice.
    MoveTo(parent_, 300, 250);
    PumpFor(150);
    EXPECT_FALSE(Shown());
    // Switched off: nothing; on again: tips again.
    SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
    texts[other_] = "Other";
    MoveTo(other_, 6, 6);
    PumpFor(600);
    EXPECT_FALSE(Shown());
    SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
    MoveTo(other_, 7, 7);
    PumpFor(600);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(TipText(), "Other");
}

TEST_F(ToolTipTest, RectangleToolsFedByRelayedMessagesKeepACopyOfTheirText) {
    // The framework's way: a tool by rectangle of the window, its text in a string it frees.
    TOOLINFO ti{};
    // The shorter, first layout of the structure, which the control has to accept as well as the
    // full one.
    ti.cbSize = TTTOOLINFO_V1_SIZE;
    ti.uFlags = TTF_CENTERTIP;
    ti.hwnd = parent_;
    // Without TTF_IDISHWND the id is a plain number, and together with hwnd it names the tool in
    // later messages.
    ti.uId = 7;
    ti.rect = RECT{300, 200, 380, 240};
    char* heap = new char[16];
    std::strcpy(heap, "Accept");
    ti.lpszText = heap;
    ASSERT_TRUE(SendMessageA(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    // Overwritten before it is freed, so a tip that had kept the pointer would not read "Accept"
    // below.
    std::memset(heap, 'z', 6);
    delete[] heap;
    EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(100, 0));

    auto relay = [&](int x, int y, UINT msg = WM_MOUSEMOVE) {
        POINT p = Screen(parent_, x, y);
        // The cursor itself moves too, so its position agrees with the message. Pumping first
        // clears the injected move from the queue before the relayed one is sent.
        InjectMouseMove(p.x, p.y);
        PumpUntilIdle();
        MSG m{parent_, msg, 0, MAKELPARAM(x, y), 0, p};
        SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    };
    relay(310, 210);
    PumpFor(110);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(TipText(), "Accept");
    // Centred below the tool.
    RECT r;
    GetWindowRect(tip_, &r);
    POINT toolBottom = Screen(parent_, 340, 240);
    // 340 is the middle of 300 to 380; one pixel is allowed for halving an odd width.
    EXPECT_NEAR((r.left + r.right) / 2, toolBottom.x, 1);
    EXPECT_EQ(r.top, toolBottom.y + 2);

    char buf[80] = "";
    TOOLINFO q{};
    q.cbSize = sizeof q;
    q.hwnd = parent_;
    q.uId = 7;
    // The control copies the text to this buffer, so it has to be set before asking.
    q.lpszText = buf;
    ASSERT_TRUE(SendMessageA(tip_, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&q)));
    EXPECT_STREQ(buf, "Accept");
    EXPECT_EQ(q.rect.left, 300);
    EXPECT_TRUE(SendMessageA(tip_, TTM_GETCURRENTTOOL, 0, 0));

    TTHITTESTINFO hit{};
    hit.hwnd = parent_;
    // Client coordinates of hit.hwnd: inside the rectangle of 300 to 380 by 200 to 240.
    hit.pt = POINT{350, 220};
    hit.ti.cbSize = sizeof hit.ti;
    EXPECT_TRUE(SendMessageA(tip_, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, 7u);
    hit.pt = POINT{10, 10};
    EXPECT_FALSE(SendMessageA(tip_, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));

    // New text shows at once; a removed tool takes its tip with it.
    q.lpszText = const_cast<LPSTR>("Accept all");
    // q still carries the hwnd and id of the tool, so it serves for the update and the removal
    // too.
    SendMessageA(tip_, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&q));
    EXPECT_EQ(TipText(), "Accept all");
    SendMessageA(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&q));
    EXPECT_FALSE(Shown());
    EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
    EXPECT_FALSE(SendMessageA(tip_, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&q)));
}

}  // namespace
