// The menu loop driven by injected input: the menu bar of a frame (mouse, Alt, mnemonics), the
// system menu, TrackPopupMenu, owner-drawn items, and what the loop draws.
#include <algorithm>
#include <vector>

#include "UserTestKit.h"
#include "plat/Menus.h"

namespace {

using plat::user::ModalKind;
using usertest::Recorder;
using usertest::UserTest;

// A message as the handler saw it. The lParam of WM_MEASUREITEM and WM_DRAWITEM points to a
// structure that lives no longer than the message, so it must not be followed from the log; tests
// read those structures in onMessage.
struct Logged {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Halves are cut to whole pixels: a rectangle from (10, 20) to (50, 41) gives (30, 30). Item
// rectangles are in screen coordinates, and so is the result.
POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Button 0 is the left one and 1 the right one.
void MenuTrackClick(const RECT& r, int button = 0) {
    POINT p = Center(r);
    plat::user::InjectClick(p.x, p.y, button);
}

// Injects key down, the character if there is one, then key up, in the order typing produces them.
// Keys such as arrows leave ch at 0 and give no character. The cast keeps characters above 0x7F
// from turning negative.
void Press(UINT vk, char ch = 0) {
    plat::user::InjectKey(vk, true);
    if (ch)
        plat::user::InjectChar(static_cast<unsigned char>(ch));
    plat::user::InjectKey(vk, false);
}

// Drives the menu loop from outside. A test makes the window with Frame, queues steps with Script,
// and starts a menu by injected input or TrackPopupMenu. The loop then runs inside PumpUntilIdle
// or TrackPopupMenu, and the idle hook feeds it the steps. Afterwards log_ shows what the owner
// was sent, and RecordedMenus shows how the menu ended.
class MenuTrackTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // Also done in TearDown. Tests that expect exactly one recorded menu rely on starting
        // without records from another test.
        plat::menus::ResetMenuTesting();
        SetDoubleClickTime(1);  // clicks of one test never pair with the last test's
        // The layout the tests count on: the bar has File at 0 and Help, command 200, at 1; File
        // has Open (101) at 0, a separator at 1 and Save (102) at 2.
        bar_ = CreateMenu();
        file_ = CreatePopupMenu();
        AppendMenuA(file_, MF_STRING, 101, "&Open...\tCtrl+O");
        AppendMenuA(file_, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file_, MF_STRING, 102, "&Save");
        AppendMenuA(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
        AppendMenuA(bar_, MF_STRING, 200, "&Help");
        rec_.handler = [this](HWND, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
            if (m == WM_ENTERMENULOOP || m == WM_EXITMENULOOP || m == WM_INITMENU ||
                m == WM_INITMENUPOPUP || m == WM_MENUSELECT || m == WM_COMMAND ||
                m == WM_SYSCOMMAND || m == WM_MENUCHAR || m == WM_MEASUREITEM ||
                m == WM_DRAWITEM)
                log_.push_back(Logged{m, w, l});
            // Called after logging, so a test's own handler cannot hide a message from log_.
            if (onMessage)
                return onMessage(m, w, l, handled);
            return 0;
        };
    }
    void TearDown() override {
        plat::menus::ResetMenuTesting();
        UserTest::TearDown();
    }

    // Tests that call this hand bar_ and its pop-up over to the window through SetMenu. Pumping
    // before returning gets the messages of showing and activating out of the way, so that
    // injected input starts from a settled window.
    HWND Frame() {
        HWND frame = Make(&rec_, Class("MenuTrackFrame"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
                          320, 220, nullptr, 0, 0, "Frame");
        SetMenu(frame, bar_);
        SetForegroundWindow(frame);
        plat::user::PumpUntilIdle();
        return frame;
    }

    // Runs the steps, one each time the menu loop runs out of input.
    void Script(std::vector<std::function<void()>> steps) {
        // The steps often hold references to the test's locals, so the menus they drive have to
        // end before the test function returns.
        steps_ = std::move(steps);
        // Idle moments of other modal loops are ignored. next_ is raised before the step runs, so
        // a step that itself tries to open a menu cannot start itself again. Once the steps are
        // used up the hook injects nothing, and the loop is left without input.
        plat::user::SetModalIdleHook([this](ModalKind kind, HWND) {
            if (kind == ModalKind::Menu && next_ < steps_.size())
                steps_[next_++]();
        });
    }

    // The low word of wParam is the command id. Passing WM_SYSCOMMAND lists the system commands
    // instead; the order of arrival is kept.
    std::vector<UINT> Commands(UINT msg = WM_COMMAND) const {
        std::vector<UINT> out;
        for (const Logged& l : log_)
            if (l.msg == msg)
                out.push_back(LOWORD(l.wParam));
        return out;
    }
    // Finds the first occurrence. A missing message answers -1, which would pass as "earlier than"
    // in a comparison, so a test must check for at least 0 before relying on the order.
    int IndexOf(UINT msg) const {
        for (size_t i = 0; i < log_.size(); ++i)
            if (log_[i].msg == msg)
                return static_cast<int>(i);
        return -1;
    }

    Recorder rec_;
    std::vector<Logged> log_;
    // Set by a test that has to answer messages or change menus while the loop runs; left empty,
    // the messages are just logged.
    std::function<LRESULT(UINT, WPARAM, LPARAM, bool*)> onMessage;
    std::vector<std::function<void()>> steps_;
    // Index of the next step and so also the number of steps that have run.
    size_t next_ = 0;
    HMENU bar_ = nullptr, file_ = nullptr;
};

TEST_F(MenuTrackTest, ClickingTheBarThenAnItemSendsItsCommandAfterInitMenuPopup) {
    HWND frame = Frame();
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(frame, bar_, 0, &item));
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    EXPECT_EQ(item.bottom, origin.y);  // the bar sits right above the client area
    EXPECT_EQ(item.bottom - item.top, GetSystemMetrics(SM_CYMENU));
    // The step runs while the pop-up is open, which is when its items have a place on the screen.
    // The null window asks for an item of a pop-up rather than of a window's bar.
    Script({[&] {
        RECT save;
        ASSERT_TRUE(GetMenuItemRect(nullptr, file_, 2, &save));
        EXPECT_GT(save.top, item.bottom - 1);  // the pop-up drops below its bar item
        MenuTrackClick(save);
    }});
    // The click is merely queued here; the menu loop starts, runs the step and ends inside the
    // pump that follows.
    MenuTrackClick(item);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{102});
    int enter = IndexOf(WM_ENTERMENULOOP), init = IndexOf(WM_INITMENU),
        popup = IndexOf(WM_INITMENUPOPUP), exit = IndexOf(WM_EXITMENULOOP),
        command = IndexOf(WM_COMMAND);
    // With this message known to be present, the strict chain below also proves that the others
    // were sent: a missing one would have index -1 and break it.
    ASSERT_GE(enter, 0);
    EXPECT_LT(enter, init);
    EXPECT_LT(init, popup);
    EXPECT_LT(popup, exit);
    // The command comes after the loop has ended, so a handler may start a dialog or another menu
    // without being inside this one.
    EXPECT_LT(exit, command);
    EXPECT_EQ(log_[init].wParam, reinterpret_cast<WPARAM>(bar_));
    EXPECT_EQ(log_[popup].wParam, reinterpret_cast<WPARAM>(file_));
    // The low word is the position of the pop-up in the bar, 0 for File; the high word 0 says it
    // is not the system menu.
    EXPECT_EQ(log_[popup].lParam, MAKELPARAM(0, 0));
    EXPECT_EQ(HIWORD(log_[command].wParam), 0);  // from a menu, not an accelerator
    // The item was selected by the mouse before it was chosen; the close is announced.
    bool selected = false;
    // A later selection of the same item overwrites the result, so the last one before the choice
    // is what counts.
    for (const Logged& l : log_)
        if (l.msg == WM_MENUSELECT && LOWORD(l.wParam) == 102)
            selected = (HIWORD(l.wParam) & (MF_HILITE | MF_MOUSESELECT)) ==
                           (MF_HILITE | MF_MOUSESELECT) &&
                       l.lParam == reinterpret_cast<LPARAM>(file_);
    EXPECT_TRUE(selected);
    // The message right before the exit. A high word of 0xFFFF together with a zero lParam is the
    // platform's signal that the menu was closed.
    const Logged& closing = log_[exit - 1];
    EXPECT_EQ(closing.msg, static_cast<UINT>(WM_MENUSELECT));
    EXPECT_EQ(HIWORD(closing.wParam), 0xFFFF);
    EXPECT_EQ(closing.lParam, 0);
    EXPECT_FALSE(GetCapture());
    auto records = plat::menus::RecordedMenus();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, 102u);
    EXPECT_EQ(records[0].how, plat::menus::RecordedMenu::How::Input);
}

TEST_F(MenuTrackTest, AltThenArrowsAndEnterChooseAnItemSkippingTheSeparator) {
    HWND frame = Frame();
    (void)frame;
    Script({[] {
        Press(VK_DOWN);  // opens File with its first item selected
        Press(VK_DOWN);  // over the separator to Save
        Press(VK_RETURN, '\r');
    }});
    // Alt pressed and released alone puts the bar in menu mode without opening anything, so the
    // loop runs out of input and the script's first Down opens File.
    Press(VK_MENU);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{102});
    ASSERT_GE(IndexOf(WM_INITMENUPOPUP), 0);
    EXPECT_LT(IndexOf(WM_INITMENUPOPUP), IndexOf(WM_COMMAND));
}

TEST_F(MenuTrackTest, MnemonicsOpenTheBarMenuAndChooseInIt) {
    Frame();
    // Sent once File is open, where the character "o" matches the underlined letter of Open.
    Script({[] { Press('O', 'o'); }});
    // Alt stays down while F is typed; this makes it a mnemonic of the bar and not ordinary text.
    plat::user::InjectKey(VK_MENU, true);
    Press('F', 'f');
    plat::user::InjectKey(VK_MENU, false);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{101});
}

TEST_F(MenuTrackTest, EscapeClosesThePopupThenTheBarWithoutACommand) {
    Frame();
    // The first step opens File from the keyboard. In the second, one Escape goes back to the bar
    // and the next leaves it, unlike a menu dropped by the mouse, which the next test ends with a
    // single Escape.
    Script({[] { Press(VK_DOWN); },
            [] {
                Press(VK_ESCAPE);
                Press(VK_ESCAPE);
            }});
    Press(VK_MENU);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(Commands().empty());
    EXPECT_GE(IndexOf(WM_EXITMENULOOP), 0);
    // Both steps ran, so the loop was still alive after the pop-up had opened, and it ended
    // through the Escapes and not for lack of input.
    EXPECT_EQ(next_, 2u);
    EXPECT_EQ(plat::menus::RecordedMenus().back().how, plat::menus::RecordedMenu::How::Input);
}

// A bar menu the mouse dropped ends with its pop-up on Esc: nothing of the loop is left (its hold
// on the mouse, the loop itself), and the next click reaches the window at once.
TEST_F(MenuTrackTest, EscEndsAMenuTheMouseDroppedAndTheNextClickReachesTheWindow) {
    HWND frame = Frame();
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(frame, bar_, 0, &item));
    int escapes = 0;
    plat::user::SetModalIdleHook([&](ModalKind kind, HWND) {
        // If the loop went on after the first Escape, it would run idle again and the count would
        // rise above the 1 expected below. The limit of three keeps such a failure from injecting
        // without end.
        if (kind == ModalKind::Menu && escapes < 3) {
            escapes++;
            Press(VK_ESCAPE);
        }
    });
    MenuTrackClick(item);
    plat::user::PumpUntilIdle();
    // The hook refers to the local counter, so it is taken out before the counter goes.
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_GE(IndexOf(WM_EXITMENULOOP), 0);
    EXPECT_FALSE(GetCapture());
    EXPECT_EQ(plat::user::ModalDepth(), 0);
    // "#32768" is the window class of menus. The check holds both when the window is gone and when
    // it is merely hidden.
    EXPECT_FALSE(IsWindowVisible(FindWindowA("#32768", nullptr)));

    POINT inside{60, 40};
    ClientToScreen(frame, &inside);
    const int before = rec_.Count(WM_LBUTTONDOWN);
    plat::user::InjectClick(inside.x, inside.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(rec_.Count(WM_LBUTTONDOWN), before + 1);
}

TEST_F(MenuTrackTest, AnItemGreyedWhileItsMenuOpensCannotBeChosen) {
    HWND frame = Frame();
    // The framework updates its command UI here.
    onMessage = [&](UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        // The item is greyed in answer to the notification that precedes the opening, so the
        // script's click already meets it greyed.
        if (m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(w) == file_)
            EnableMenuItem(file_, 102, MF_BYCOMMAND | MF_GRAYED);
        return 0;
    };
    Script({[&] {
        RECT save;
        ASSERT_TRUE(GetMenuItemRect(nullptr, file_, 2, &save));
        MenuTrackClick(save);
    }});
    RECT item;
    GetMenuItemRect(frame, bar_, 0, &item);
    MenuTrackClick(item);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(Commands().empty());
    auto records = plat::menus::RecordedMenus();
    ASSERT_EQ(records.size(), 1u);
    // The click on the greyed item neither chose nor closed anything. The loop then ran out of
    // input and was ended from outside, which is recorded as Policy and not as Input.
    EXPECT_EQ(records[0].how, plat::menus::RecordedMenu::How::Policy);  // nothing else came
}

TEST_F(MenuTrackTest, ABarItemWithoutAPopupIsACommandOfItsOwn) {
    HWND frame = Frame();
    RECT help;
    ASSERT_TRUE(GetMenuItemRect(frame, bar_, 1, &help));
    MenuTrackClick(help);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{200});
}

TEST_F(MenuTrackTest, TrackPopupMenuReturnsTheCommandChosenByKeys) {
    HWND frame = Frame();
    // The first Down selects Open and the second skips the separator to Save, so Enter returns
    // 102.
    Script({[] {
        Press(VK_DOWN);
        Press(VK_DOWN);
        Press(VK_RETURN);
    }});
    BOOL chosen = TrackPopupMenu(file_, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100, 0, frame, nullptr);
    EXPECT_EQ(chosen, 102);
    // A command posted by mistake would still be waiting in the queue; pumping brings it into the
    // log before the check that there is none.
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(Commands().empty());  // returned, not sent
    // TRUE says that the loop was started by TrackPopupMenu and not from a menu bar.
    EXPECT_EQ(log_[IndexOf(WM_ENTERMENULOOP)].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(log_[IndexOf(WM_INITMENU)].wParam, reinterpret_cast<WPARAM>(file_));
    EXPECT_FALSE(IsWindowVisible(FindWindowA("#32768", nullptr)));
}

TEST_F(MenuTrackTest, TrackPopupMenuPostsTheCommandOfAClickedItem) {
    HWND frame = Frame();
    Script({[&] {
        RECT open;
        ASSERT_TRUE(GetMenuItemRect(nullptr, file_, 0, &open));
        // The menu's right edge is at x = 200 and its border takes 3 pixels, so the item ends at
        // 197.
        EXPECT_EQ(open.right, 200 - 3);  // right-aligned at x, inside the border
        MenuTrackClick(open, 1);
    }});
    EXPECT_TRUE(
        TrackPopupMenu(file_, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 200, 120, 0, frame, nullptr));
    // Without TPM_RETURNCMD the command is posted, so it reaches the frame when the queue is
    // pumped and not during the call.
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{101});
}

TEST_F(MenuTrackTest, TheLeftButtonOnlyMenuIgnoresTheRightButton) {
    HWND frame = Frame();
    Script({[&] {
        RECT open;
        GetMenuItemRect(nullptr, file_, 0, &open);
        MenuTrackClick(open, 1);
    }});
    // Without TPM_RIGHTBUTTON the right click chooses nothing; with no further step the loop ends
    // and answers 0.
    EXPECT_EQ(TrackPopupMenu(file_, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 0);
}

TEST_F(MenuTrackTest, NothingAnsweringEndsTheMenuAndAScriptedAnswerChoosesThroughSubMenus) {
    HWND frame = Frame();
    // No script and no answer were given, so the menu ends by itself with nothing chosen.
    EXPECT_EQ(TrackPopupMenu(file_, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 0);
    EXPECT_EQ(plat::menus::RecordedMenus().back().how, plat::menus::RecordedMenu::How::Policy);

    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenuA(inner, MF_STRING, 301, "Deep");
    AppendMenuA(outer, MF_STRING, 300, "Top");
    AppendMenuA(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "More");
    // The answer names a command that lies one level down. The log shows that outer and then inner
    // were announced on the way, just as if a user had opened them.
    plat::menus::PushMenuAnswer(301);
    log_.clear();
    EXPECT_EQ(TrackPopupMenu(outer, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 301);
    std::vector<HMENU> opened;
    for (const Logged& l : log_)
        if (l.msg == WM_INITMENUPOPUP)
            opened.push_back(reinterpret_cast<HMENU>(l.wParam));
    EXPECT_EQ(opened, (std::vector<HMENU>{outer, inner}));
    EXPECT_EQ(plat::menus::RecordedMenus().back().how, plat::menus::RecordedMenu::How::Scripted);
    // An answer of 0 closes the menu without a choice.
    plat::menus::PushMenuAnswer(0);
    EXPECT_EQ(TrackPopupMenu(outer, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 0);
    DestroyMenu(outer);
}

TEST_F(MenuTrackTest, RightArrowOpensASubMenuAndLeftClosesIt) {
    HWND frame = Frame();
    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenuA(inner, MF_STRING, 301, "&Deep");
    AppendMenuA(inner, MF_STRING, 302, "D&eeper");
    AppendMenuA(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "&More");
    AppendMenuA(outer, MF_STRING, 300, "&Top");
    // Down selects More, Right opens its menu, and the last Down moves inside it. In the second
    // step Left goes back to outer, where Down reaches Top. The result 300 proves that the keys
    // went to outer again; had inner stayed open, Enter would have chosen 301 or 302.
    Script({[] {
        Press(VK_DOWN);
        Press(VK_RIGHT);
        Press(VK_DOWN);
    },
            [&] {
                EXPECT_TRUE(IsWindowVisible(FindWindowA("#32768", nullptr)));
                Press(VK_LEFT);
                Press(VK_DOWN);
                Press(VK_RETURN);
            }});
    EXPECT_EQ(TrackPopupMenu(outer, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 300);
    DestroyMenu(outer);
}

TEST_F(MenuTrackTest, UnknownCharactersAskTheOwnerWithMenuChar) {
    HWND frame = Frame();
    onMessage = [](UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_MENUCHAR)
            return 0;
        *handled = true;
        // As the title designer's frame: "-" answers 0, "x" runs the third item.
        return LOWORD(w) == 'x' ? MAKELRESULT(2, MNC_EXECUTE) : 0;
    };
    // Neither character is a mnemonic of Open or Save, so both go to the owner. The "-" is
    // answered with 0 and earns a beep. The "x" is answered with item 2 counted from zero, which
    // is Save, so the call returns 102.
    Script({[] { Press(VK_OEM_MINUS, '-'); }, [] { Press('X', 'x'); }});
    EXPECT_EQ(TrackPopupMenu(file_, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 102);
    std::vector<WPARAM> asked;
    for (const Logged& l : log_)
        if (l.msg == WM_MENUCHAR) {
            asked.push_back(LOWORD(l.wParam));
            // The high word says what kind of menu is asking, here a pop-up, and lParam carries
            // its handle.
            EXPECT_EQ(HIWORD(l.wParam) & MF_POPUP, static_cast<WPARAM>(MF_POPUP));
            EXPECT_EQ(l.lParam, reinterpret_cast<LPARAM>(file_));
        }
    EXPECT_EQ(asked, (std::vector<WPARAM>{'-', 'x'}));
    EXPECT_EQ(plat::user::RecordedMessageBeeps().size(), 1u);  // the ignored "-"
}

TEST_F(MenuTrackTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HWND frame = Frame();
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn item the text argument is a value of the program's own. It is not read as
    // a string and comes back as itemData.
    AppendMenuA(menu, MF_OWNERDRAW, 401, reinterpret_cast<LPCSTR>(0x5151));
    AppendMenuA(menu, MF_STRING, 402, "Text");
    RECT drawn{};
    onMessage = [&](UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
        if (m == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
            EXPECT_EQ(mis->itemID, 401u);
            EXPECT_EQ(mis->itemData, 0x5151u);
            mis->itemWidth = 80;
            mis->itemHeight = 24;
            *handled = true;
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            EXPECT_EQ(dis->CtlType, static_cast<UINT>(ODT_MENU));
            // For menus hwndItem carries the menu handle and not a window.
            EXPECT_EQ(dis->hwndItem, reinterpret_cast<HWND>(menu));
            drawn = dis->rcItem;
            FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_ACTIVECAPTION));
            *handled = true;
            return TRUE;
        }
        return 0;
    };
    Script({[&] {
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(nullptr, menu, 0, &r));
        EXPECT_EQ(r.bottom - r.top, 24);
        // The height is taken exactly as measured, but the width is a minimum, as the menu may be
        // wider than this item asks for.
        EXPECT_GE(r.right - r.left, 80);
        POINT p = Center(r);
        // The pixel is read from the screen while the menu is open, so it shows that the owner's
        // painting really arrived there.
        EXPECT_EQ(Pixel(p.x, p.y), GetSysColor(COLOR_ACTIVECAPTION));
        MenuTrackClick(r);
    }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, frame, nullptr), 401);
    EXPECT_EQ(drawn.bottom - drawn.top, 24);
    int measured = 0;
    for (const Logged& l : log_)
        measured += l.msg == WM_MEASUREITEM;
    // Two items, one measurement: the text item is not measured by the owner, and the owner-drawn
    // one is not asked about again for later drawing.
    EXPECT_EQ(measured, 1);
    DestroyMenu(menu);
}

TEST_F(MenuTrackTest, AltSpaceOpensTheSystemMenuWhoseCommandsAreSystemCommands) {
    HWND frame = Frame();
    Script({[] { Press('C', 'c'); }});
    plat::user::InjectKey(VK_MENU, true);
    // Space typed while Alt is down asks for the system menu; the "c" of the script then picks
    // Close there.
    Press(VK_SPACE, ' ');
    plat::user::InjectKey(VK_MENU, false);
    plat::user::PumpUntilIdle();
    // The key menu command that opened it, then the chosen one.
    EXPECT_EQ(Commands(WM_SYSCOMMAND),
              (std::vector<UINT>{static_cast<UINT>(SC_KEYMENU), static_cast<UINT>(SC_CLOSE)}));
    // The handler logs the close command without claiming it, so the window's default handling
    // destroys the frame.
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(MenuTrackTest, ClickingTheCaptionIconOpensTheSystemMenu) {
    HWND frame = Frame();
    RECT wr;
    GetWindowRect(frame, &wr);
    // A negative x means not found yet. This works because the frame stands at x = 40, so real
    // hits are positive.
    POINT icon{-1, -1};
    // Asks the window itself where its icon is: points 12 pixels below the top edge are tried from
    // the left for up to 30 pixels, and the first hit ends the search. The click then goes 2
    // pixels further in, away from the edge.
    for (int x = wr.left; x < wr.left + 30 && icon.x < 0; ++x) {
        LRESULT hit = SendMessageA(frame, WM_NCHITTEST, 0, MAKELPARAM(x, wr.top + 12));
        if (hit == HTSYSMENU)
            icon = POINT{x + 2, wr.top + 12};
    }
    ASSERT_GE(icon.x, 0);
    HMENU sys = GetSystemMenu(frame, FALSE);
    Script({[&] {
        RECT close;
        // Close is the last item of the system menu.
        int pos = GetMenuItemCount(sys) - 1;
        ASSERT_TRUE(GetMenuItemRect(nullptr, sys, pos, &close));
        // Restore is greyed for a window that is neither minimised nor maximised.
        EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED,
                  static_cast<UINT>(MF_GRAYED));
        MenuTrackClick(close);
    }});
    plat::user::InjectClick(icon.x, icon.y);
    plat::user::PumpUntilIdle();
    // The last system command is checked because the click on the icon may be followed by others
    // before the choice.
    EXPECT_EQ(Commands(WM_SYSCOMMAND).back(), static_cast<UINT>(SC_CLOSE));
    int popup = IndexOf(WM_INITMENUPOPUP);
    ASSERT_GE(popup, 0);
    // The high word of lParam is 1 for a system menu, where the File pop-up of a bar gives 0.
    EXPECT_EQ(HIWORD(log_[popup].lParam), 1);  // a system menu
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(MenuTrackTest, APopupOfAChildWindowSendsItsCommandToTheChild) {
    HWND frame = Frame();
    Recorder kid;
    UINT got = 0;
    kid.handler = [&](HWND, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        // The child keeps its own record of the command, so the empty log of the frame below shows
        // that the command was not sent to the parent.
        if (m == WM_COMMAND)
            got = LOWORD(w);
        return 0;
    };
    HWND child = Make(&kid, Class("MenuTrackChild"), WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, frame);
    plat::menus::PushMenuAnswer(102);
    EXPECT_TRUE(TrackPopupMenu(file_, TPM_RIGHTBUTTON, 60, 60, 0, child, nullptr));
    plat::user::PumpUntilIdle();
    EXPECT_EQ(got, 102u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuTrackTest, ABarThatDoesNotFitWrapsAndTheClientAreaMakesRoom) {
    HMENU wide = CreateMenu();
    for (int i = 0; i < 8; ++i)
        AppendMenuA(wide, MF_STRING, 500 + i, "&Something");
    // Made directly and not with Frame, because the client area has to be measured before any bar
    // is attached.
    HWND frame = Make(&rec_, Class("MenuWrapFrame"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                      200);
    RECT before;
    GetClientRect(frame, &before);
    SetMenu(frame, wide);
    RECT after, first, last;
    GetClientRect(frame, &after);
    ASSERT_TRUE(GetMenuItemRect(frame, wide, 0, &first));
    ASSERT_TRUE(GetMenuItemRect(frame, wide, 7, &last));
    // The distance from the top of the first row to the bottom of the last, in menu heights: with
    // rows of 20 pixels, a span of 60 would be three rows.
    int rows = (last.bottom - first.top) / GetSystemMetrics(SM_CYMENU);
    EXPECT_GT(rows, 1);
    EXPECT_EQ(before.bottom - after.bottom, rows * GetSystemMetrics(SM_CYMENU));
    // The way back from a point to an item has to agree with the rectangles, also on a wrapped
    // row.
    EXPECT_EQ(MenuItemFromPoint(frame, wide, Center(last)), 7);
    RECT r;
    // This call knows no menu and so counts a single row. The top becomes negative by what lies
    // above the client area: caption, frame and that one row.
    AdjustWindowRect(&(r = RECT{0, 0, 100, 100}), WS_OVERLAPPEDWINDOW, TRUE);
    EXPECT_EQ(-r.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) +
                          GetSystemMetrics(SM_CYMENU));
}

TEST_F(MenuTrackTest, MenusAreDrawnInTheClassicLook) {
    HWND frame = Frame();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 1, "Checked");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 2, "Plain");
    RECT bar;
    GetMenuItemRect(frame, bar_, 1, &bar);
    // A point to the right of the last item, where the bar shows just its background.
    EXPECT_EQ(Pixel(bar.right + 20, bar.top + 2), GetSysColor(COLOR_MENU));
    int text = 0;
    for (int y = bar.top; y < bar.bottom; ++y)
        for (int x = bar.left; x < bar.right; ++x)
            text += Pixel(x, y) == GetSysColor(COLOR_MENUTEXT);
    EXPECT_GT(text, 10);  // "Help" written in the bar
    // Selecting and looking are separate steps: the second runs when the loop is idle again, after
    // the new selection has been painted.
    Script({[] { Press(VK_DOWN); },
            [&] {
                RECT first, sep, plain;
                ASSERT_TRUE(GetMenuItemRect(nullptr, menu, 0, &first));
                GetMenuItemRect(nullptr, menu, 1, &sep);
                GetMenuItemRect(nullptr, menu, 2, &plain);
                // The selected item on the highlight, its check mark in the highlight's text.
                EXPECT_EQ(Pixel(first.right - 2, first.top + 1), GetSysColor(COLOR_HIGHLIGHT));
                // Counts pixels in the leftmost 18 columns of the item, where the check mark
                // stands, and asks for a minimum so that its exact shape may change.
                int ink = 0;
                for (int y = first.top; y < first.bottom; ++y)
                    for (int x = first.left; x < first.left + 18; ++x)
                        ink += Pixel(x, y) == GetSysColor(COLOR_HIGHLIGHTTEXT);
                EXPECT_GE(ink, 12);
                // The etched separator and a plain item on the menu colour.
                int mid = sep.top + (sep.bottom - sep.top) / 2;
                // The dark line lies right above the middle and the light one on it: a separator
                // from 30 to 38 has its middle at 34, shadow at 33 and highlight at 34.
                EXPECT_EQ(Pixel(sep.left + 4, mid - 1), GetSysColor(COLOR_3DSHADOW));
                EXPECT_EQ(Pixel(sep.left + 4, mid), GetSysColor(COLOR_3DHILIGHT));
                EXPECT_EQ(Pixel(plain.right - 2, plain.top + 1), GetSysColor(COLOR_MENU));
                Press(VK_ESCAPE);
            }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 60, 60, 0, frame, nullptr), 0);
    DestroyMenu(menu);
}

TEST_F(MenuTrackTest, ASecondPopupWhileOneRunsIsRefused) {
    HWND frame = Frame();
    // Starts at a value the call does not return, so a step that never ran is not mistaken for a
    // refusal.
    BOOL inner = -1;
    DWORD error = 0;
    Script({[&] {
        inner = TrackPopupMenu(file_, TPM_RETURNCMD, 10, 10, 0, frame, nullptr);
        // Read at once, before another call can change the thread's last error.
        error = GetLastError();
        Press(VK_ESCAPE);
    }});
    EXPECT_EQ(TrackPopupMenu(file_, TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 0);
    EXPECT_EQ(inner, FALSE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));
    // Neither a false menu handle nor a false window handle starts a loop; both calls fail right
    // away.
    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x99), 0, 0, 0, 0, frame, nullptr));
    EXPECT_FALSE(TrackPopupMenu(file_, 0, 0, 0, 0, reinterpret_cast<HWND>(0x99), nullptr));
}

// A command chosen in a submenu: both menus go and what they covered is painted again. Opening
// the submenu neither makes its owner topmost nor lifts it over the menu that opened it.
TEST_F(MenuTrackTest, ASubmenuChoiceLeavesNothingOfEitherMenuOnTheScreen) {
    HMENU rows = CreatePopupMenu();
    AppendMenuA(rows, MF_STRING, 301, "&Left");
    AppendMenuA(rows, MF_STRING, 302, "&Center");
    AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(rows), "&Rows");
    const COLORREF green = RGB(0, 128, 0);
    // The fixture's handler is kept and called first, so the commands still reach log_ although
    // the new handler paints as well.
    auto logging = rec_.handler;
    rec_.handler = [logging, green](HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        logging(h, m, w, l, handled);
        if (m != WM_PAINT)
            return 0;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH brush = CreateSolidBrush(green);
        // Just the area that needs painting is filled, so a spot the menu covered turns green
        // again only if it was invalidated or put back.
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        *handled = true;
        return 0;
    };
    HWND frame = Frame();
    RECT file;
    GetMenuItemRect(frame, bar_, 0, &file);
    RECT menu{};
    // Starts as true so that the check fails if the second step never runs.
    bool frameTopmost = true;
    Script({[&] {
        // Taken before the submenu opens, when the File pop-up is the one menu window on the
        // screen.
        GetWindowRect(FindWindowA("#32768", nullptr), &menu);
        Press('R', 'r');
    },
            [&] {
                frameTopmost = (GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                Press('C', 'c');
            }});
    MenuTrackClick(file);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<UINT>{302}));
    EXPECT_FALSE(frameTopmost);
    RECT client;
    GetClientRect(frame, &client);
    // Treats the rectangle as two points and moves them to screen coordinates, those of the menu's
    // rectangle and of the pixels read below.
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT under;
    // Only the part of the menu that lay over the client area is compared, because the handler
    // paints nothing outside it. An empty overlap would make the check worthless, so it ends the
    // test.
    ASSERT_TRUE(IntersectRect(&under, &menu, &client));
    int stale = 0;
    for (int y = under.top; y < under.bottom; ++y)
        for (int x = under.left; x < under.right; ++x)
            stale += Pixel(x, y) != green;
    EXPECT_EQ(stale, 0);
}

}  // namespace
