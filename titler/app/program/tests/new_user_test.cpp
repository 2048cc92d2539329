// The designer used as a new user meets it, on a private X server with the keys and clicks going
// through the display: nudges with Alt and the keys after them, the justification bar, the preset
// buttons' menu, the toolbars' buttons and tips, the status bar's panes, the canvas showing only
// what the title holds after New, undo and size changes, and a ramp preset's letters on new titles.
#include "title_screen_kit.h"

#include <afxext.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/PRESETS_DOC.h"
#include "app/PRESETS_VIEW.h"
#include "app/STATUS_BAR.h"
#include "app/SETTINGS.h"
#include "app/TARSO_FRAME.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "plat/Clock.h"
#include "plat/Display.h"
#include "plat/Menus.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/LOOK.h"
#include "render/RAMP.h"
#include "scene/DETAIL.h"
#include "scene/ELLIPSE.h"
#include "scene/FIELD.h"
#include "scene/JustifyWindows.h"
#include "scene/LETTER.h"
#include "scene/RECTANGLE.h"

using namespace program_kit;

namespace {

std::vector<std::string> g_recorded;

// On the held platform clock: no blink, tip or idle timer moves unless a step here moves it.
class NewUser : public TitleScreenTest {
protected:
    kavlo::test::HeldClock clock;

    void SetUp() override {
        ShowProgramTitle();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_recorded.clear();
        set_macro_recorder(TRUE, [](const char* text) { g_recorded.emplace_back(text); });
        // The user clicks into the title to start typing.
        CRect client;
        view->GetClientRect(&client);
        view->ClientToScreen(&client);
        Click(client.CenterPoint());
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        plat::user::SetModalIdleHook(nullptr);
        TitleScreenTest::TearDown();
    }
    // Keys as the user presses them, through the program's own loop.
    void Press(UINT key, UINT modifier = 0) {
        if (modifier)
            plat::user::InjectKey(modifier, true);
        plat::user::InjectKeyPress(key);
        if (modifier)
            plat::user::InjectKey(modifier, false);
        PumpAsTheProgram();
    }
    void Type(const std::string& text) {
        plat::user::InjectText(text);
        PumpAsTheProgram();
    }
    void Click(CPoint screen, int button = 0) {
        plat::user::InjectMouseMove(screen.x, screen.y);
        plat::user::InjectClick(screen.x, screen.y, button);
        PumpAsTheProgram();
    }
    // What the idle time of the program does: the bars and panes brought up to date, the views
    // rendered.
    void Idle() {
        // The user pauses: keys that postponed the idle work no longer do.
        TARSO_APP::SetIdleDelay(FALSE);
        for (LONG i = 0; i < 4; i++)
            app->OnIdle(i);
        Settle();
        // Once nothing renders, the bars that wait for that come up to date.
        app->OnIdle(0);
        app->OnIdle(1);
        Pump();
    }
    std::string Text() {
        FIELD* field = doc->GetCurrentField(0);
        std::string out;
        for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next())
            if (l->Next() || l->GetCode() != '\n')
                out.push_back(l->GetCode() == '\n' ? '|' : static_cast<char>(l->GetCode()));
        return out;
    }
    int Recorded(const std::string& command) {
        int n = 0;
        for (const std::string& t : g_recorded)
            n += t.rfind(command, 0) == 0;
        return n;
    }
    // The canvas as the window shows it, pixel for pixel.
    std::vector<COLORREF> Canvas() {
        CClientDC dc(view);
        CRect client;
        view->GetClientRect(&client);
        std::vector<COLORREF> out;
        for (int y = 0; y < client.bottom; y++)
            for (int x = 0; x < client.right; x++)
                out.push_back(dc.GetPixel(x, y));
        return out;
    }
    // The pixels of the canvas that differ from a full redraw of the title as it now is.
    int StalePixels(const char* shot) {
        Idle();
        const std::vector<COLORREF> shown = Canvas();
        Shot(shot);
        doc->SetRedrawLevel(2);
        KGEN_DOC::AddChangedBox(doc, CANVAS::Current());
        view->Invalidate(FALSE);
        Idle();
        return Differing(shown, Canvas());
    }
    static int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
        if (a.size() != b.size())
            return -1;
        int differ = 0;
        for (size_t i = 0; i < a.size(); i++)
            differ += a[i] != b[i];
        return differ;
    }
    // The letters of the current field that run into the letter before them on their row.
    std::string Overlaps() {
        std::string out;
        FIELD* field = doc->GetCurrentField(0);
        LETTER* previous = nullptr;
        for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; previous = l, l = l->Next()) {
            const WRECT& box = l->GetScreenRect();
            if (l->GetCode() <= ' ' || box.Width() <= 0) {
                if (l->GetCode() == '\n')
                    previous = nullptr;
                continue;
            }
            if (previous && previous->GetCode() > ' ') {
                const WRECT& before = previous->GetScreenRect();
                // Glyph boxes may touch; a quarter of a letter inside the one before is a run-in.
                if (box.left < before.right - box.Width() / 4 && box.bottom < before.top && box.top > before.bottom)
                    out += static_cast<char>(l->GetCode());
            }
        }
        return out;
    }
    // The nodes of the title of a kind, the whole tree through.
    template <class T>
    int Count() {
        int n = 0;
        for (KNODE* node = doc->GetRoot(); node; node = node->Step('n', FALSE))
            n += dynamic_cast<T*>(node) != nullptr;
        return n;
    }
    // The macro editor shown from the View menu, holding the text as the user writes it there.
    KEDIT_DOC* WriteMacro(const std::string& text) {
        if (!get_macro_doc(0) || !get_macro_doc(0)->GetFrame()->IsWindowVisible()) {
            Frame()->SendMessage(WM_COMMAND, 34150);
            PumpAsTheProgram();
        }
        KEDIT_DOC* macro = get_macro_doc(0);
        if (!macro || !macro->GetView())
            return nullptr;
        // In front first: the title may cover it.
        if (auto* frame = dynamic_cast<CMDIChildWnd*>(macro->GetFrame()))
            frame->MDIActivate();
        PumpAsTheProgram();
        CRect box;
        macro->GetView()->GetWindowRect(&box);
        Click(box.CenterPoint());
        Press(VK_HOME, VK_CONTROL);
        plat::user::InjectKey(VK_SHIFT, true);
        Press(VK_END, VK_CONTROL);
        plat::user::InjectKey(VK_SHIFT, false);
        Press(VK_DELETE);
        Type(text);
        return macro;
    }
    // Idle time until the program the player runs has done its work.
    void PlayUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 40 && !done(); i++) {
            Idle();
            PumpAsTheProgram();
        }
    }
    CString PaneText(UINT id) {
        STATUS_BAR* bar = Frame()->GetStatusBar();
        const int index = bar->CommandToIndex(id);
        return index < 0 ? CString("?") : bar->GetPaneText(index);
    }
};

// Alt with the arrows rotates the selected text; releasing Alt leaves the keyboard with the title,
// so Ctrl+Z undoes the turns and the menu bar never takes the keys.
TEST_F(NewUser, AfterAltArrowNudgesTheNextKeysStayWithTheTitle) {
    Type("Spin");
    ASSERT_NE(Text().find("Spin"), std::string::npos) << Text();
    Press(VK_HOME, VK_SHIFT);
    ASSERT_TRUE(doc->HasSelection());
    Frame()->SendMessage(WM_COMMAND, 34044);  // rotate and skew
    int menus = 0;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Menu) {
            menus++;
            plat::user::InjectKeyPress(VK_ESCAPE);
        }
    });
    g_recorded.clear();
    // Three chords; Up is let go after Alt, as quick fingers do.
    for (int i = 0; i < 3; i++) {
        plat::user::InjectKey(VK_MENU, true);
        plat::user::InjectKey(VK_UP, true);
        plat::user::InjectKey(VK_MENU, false);
        plat::user::InjectKey(VK_UP, false);
        PumpAsTheProgram();
    }
    EXPECT_EQ(Recorded("rotate"), 3);
    EXPECT_EQ(menus, 0) << "releasing Alt opened the menu";
    EXPECT_EQ(::GetFocus(), view->GetSafeHwnd());
    for (int i = 0; i < 3; i++)
        Press('Z', VK_CONTROL);
    EXPECT_EQ(Recorded("undo"), 3) << "Ctrl+Z reached the title";
    EXPECT_EQ(menus, 0);
    // Alt pressed and released alone still opens the menu.
    Press(VK_MENU);
    EXPECT_EQ(menus, 1);
}

// A justification chosen from the bar's pop-up changes the bar's pictures; its three buttons stay
// where they were, one under the other, so rows and vertical justification can still be set.
TEST_F(NewUser, TheJustificationBarKeepsItsButtonsAfterAJustification) {
    Type("Row");
    JUSTIFY_TOOLBAR* bar = Frame()->GetJustifyToolbar();
    Idle();
    auto rects = [&] {
        std::vector<CRect> out;
        for (int i = 0; i < 3; i++) {
            CRect r;
            bar->GetItemRect(i, &r);
            out.push_back(r);
        }
        return out;
    };
    const std::vector<CRect> before = rects();
    CRect client;
    bar->GetClientRect(&client);
    // The row pop-up from the second button; the user picks "centre".
    bool picked = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND dialog) {
        if (kind != plat::user::ModalKind::Dialog || picked)
            return;
        picked = true;
        CRect button;
        ::GetWindowRect(::GetDlgItem(dialog, 1031), &button);
        plat::user::InjectClick(button.CenterPoint().x, button.CenterPoint().y);
    });
    CRect second = before[1];
    bar->ClientToScreen(&second);
    Click(second.CenterPoint());
    plat::user::SetModalIdleHook(nullptr);
    ASSERT_TRUE(picked) << "the pop-up did not open";
    Idle();
    FIELD* field = doc->GetCurrentField(0);
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->HasJustification(1, 10)) << "a justification was set";
    UINT id = 0, style = 0;
    int image = 0;
    bar->GetButtonInfo(1, id, style, image);
    EXPECT_NE(image, 1) << "the row button shows the justification";
    const std::vector<CRect> after = rects();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(after[i], before[i]) << "button " << i << " moved";
        CRect inside;
        EXPECT_TRUE(inside.IntersectRect(after[i], client) && inside == after[i]) << "button " << i << " left the bar";
    }
    EXPECT_TRUE(bar->IsWindowVisible());
    CRect whole;
    Frame()->GetWindowRect(&whole);
    plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_justify_bar_after"), &whole);
}

// With View > Tool Tips on, resting on a button of any toolbar shows its tip: the second line of
// the button's prompt.
TEST_F(NewUser, EveryToolbarShowsTipsForItsButtons) {
    struct Case {
        CToolBar* bar;
        UINT id;
    };
    ASSERT_TRUE(GetTarsoSettings()->GetTooltips());
    CToolBar* font = dynamic_cast<CToolBar*>(Frame()->GetFontToolbar());
    const Case cases[] = {{Frame()->GetToolbar(1), 57600}, {Frame()->GetToolbar(0), 57643},
                          {font, 34051},                   {Frame()->GetToolbar(2), 34044},
                          {Frame()->GetToolbar(3), 34000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(c.bar);
        const int index = c.bar->CommandToIndex(c.id);
        ASSERT_GE(index, 0);
        CRect r;
        c.bar->GetItemRect(index, &r);
        c.bar->ClientToScreen(&r);
        plat::user::InjectMouseMove(r.CenterPoint().x, r.CenterPoint().y);
        plat::user::InjectMouseMove(r.CenterPoint().x + 1, r.CenterPoint().y);
        PumpAsTheProgram();
        plat::user::PumpFor(1500);
        CToolTipCtrl* tip = AfxGetThreadState()->m_pToolTip;
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->IsWindowVisible());
        CString shown, prompt;
        tip->GetWindowText(shown);
        load_string(prompt, c.id);
        const int nl = prompt.Find('\n');
        EXPECT_EQ(shown, nl >= 0 ? prompt.Mid(nl + 1) : CString("?")) << static_cast<LPCSTR>(prompt);
        if (c.id == 34051) {
            CRect whole;
            Frame()->GetWindowRect(&whole);
            plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_font_bar_tip"), &whole);
        }
        plat::user::InjectMouseMove(5, 5);
        PumpAsTheProgram();
    }
}

// Each button of the left toolbars does what its prompt and tip say: the three modes of the arrow
// keys, a new rectangle and ellipse, the picture rectangle's file box and the background dialog.
TEST_F(NewUser, EachLeftToolbarButtonDoesWhatItsPromptSays) {
    auto count = [&](auto is) {
        int n = 0;
        for (KNODE* node = doc->GetRoot()->GetFirstChild(); node; node = node->GetNext())
            n += is(node);
        return n;
    };
    auto rectangles = [&] { return count([](KNODE* n) { return dynamic_cast<RECTANGLE*>(n) != nullptr; }); };
    auto ellipses = [&] { return count([](KNODE* n) { return dynamic_cast<ELLIPSE*>(n) != nullptr; }); };
    struct Case {
        CToolBar* bar;
        UINT id;
        const char* word;  // in the prompt and the tip
        std::function<bool()> done;
        bool modal;  // opens a box the user closes with Esc
    };
    int dialogs = 0;
    const int r0 = rectangles(), e0 = ellipses();
    const Case cases[] = {
        {Frame()->GetToolbar(2), 34044, "Rotate", [] { return KGEN_DOC::GetDisplayMode() == 2; }, false},
        {Frame()->GetToolbar(2), 34045, "Kern", [] { return KGEN_DOC::GetDisplayMode() == 3; }, false},
        {Frame()->GetToolbar(2), 34047, "Move", [] { return KGEN_DOC::GetDisplayMode() == 0; }, false},
        {Frame()->GetToolbar(2), 34040, "Rectangle", [&] { return rectangles() == r0 + 1; }, false},
        {Frame()->GetToolbar(2), 34041, "Ellipse", [&] { return ellipses() == e0 + 1; }, false},
        {Frame()->GetToolbar(3), 34000, "Background", [&] { return dialogs == 1; }, true},
        {Frame()->GetToolbar(3), 34001, "Picture", [&] { return dialogs == 2; }, true},
    };
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Dialog) {
            dialogs++;
            plat::user::InjectKeyPress(VK_ESCAPE);
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CString prompt;
        load_string(prompt, c.id);
        EXPECT_NE(prompt.Find(c.word), -1) << static_cast<LPCSTR>(prompt);
        const int nl = prompt.Find('\n');
        ASSERT_GE(nl, 0);
        EXPECT_NE(prompt.Mid(nl + 1).Find(c.word), -1) << "the tip";
        const int index = c.bar->CommandToIndex(c.id);
        ASSERT_GE(index, 0);
        CRect r;
        c.bar->GetItemRect(index, &r);
        c.bar->ClientToScreen(&r);
        Click(r.CenterPoint());
        Idle();
        EXPECT_TRUE(c.done()) << static_cast<LPCSTR>(prompt);
    }
    plat::user::SetModalIdleHook(nullptr);
    CRect bars;
    Frame()->GetToolbar(2)->GetWindowRect(&bars);
    CRect mode;
    Frame()->GetToolbar(3)->GetWindowRect(&mode);
    bars.UnionRect(bars, mode);
    plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_left_toolbars"), &bars);
}

// A right click on a preset button opens its menu; Apply and Set from the Current Style are live
// and run their commands on that preset, and Reset All Presets still works from there.
TEST_F(NewUser, APresetButtonsMenuAppliesAndStoresItsPreset) {
    Frame()->SendMessage(WM_COMMAND, 34006);  // View > Style Presets
    PumpAsTheProgram();
    PRESETS_DOC* presets = GetPresetsDoc(0);
    ASSERT_TRUE(presets && presets->GetFrame()->IsWindowVisible());
    CWnd* button = presets->GetFrame()->GetDescendantWindow(34059);  // preset 3
    ASSERT_TRUE(button);
    CRect r;
    button->GetWindowRect(&r);
    struct Pick {
        int downs;  // Down presses from the first item
        const char* command;
    };
    for (const Pick& pick : {Pick{0, "select_style_preset"}, Pick{1, "set_style_preset"}}) {
        SCOPED_TRACE(pick.command);
        bool shown = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
            // Whatever else opens (a menu that ran on, a question) is closed.
            if (kind != plat::user::ModalKind::Menu || shown) {
                plat::user::InjectKeyPress(VK_ESCAPE);
                return;
            }
            shown = true;
            // Down skips greyed items: with Apply or Set greyed the keys land elsewhere.
            for (int i = 0; i <= pick.downs; i++)
                plat::user::InjectKeyPress(VK_DOWN);
            plat::user::InjectKeyPress(VK_RETURN);
        });
        g_recorded.clear();
        Click(r.CenterPoint(), 1);
        plat::user::SetModalIdleHook(nullptr);
        ASSERT_TRUE(shown) << "no menu";
        ASSERT_EQ(Recorded(pick.command), 1);
        for (const std::string& text : g_recorded)
            if (text.rfind(pick.command, 0) == 0)
                EXPECT_NE(text.find("3"), std::string::npos) << text;
    }
}

// The canvas shows only what the title holds: after New (the letters go), after undoing typing
// (no part of a removed letter stays), and in overwrite mode (no caret line left behind).
TEST_F(NewUser, TheCanvasShowsOnlyWhatTheTitleHolds) {
    Type("Hello World");
    Press(VK_RETURN);
    Type("Second line");
    EXPECT_EQ(StalePixels("titler_canvas_typed"), 0);
    Press('N', VK_CONTROL);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(StalePixels("titler_canvas_after_new"), 0) << "letters of the old title stay drawn";
    // New typing lands where the user clicks, nothing beside it.
    CRect client;
    view->GetClientRect(&client);
    view->ClientToScreen(&client);
    Click(client.CenterPoint());
    for (char c : std::string("Tempo")) {
        Type(std::string(1, c));
        Idle();
    }
    for (int i = 0; i < 5; i++) {
        Press('Z', VK_CONTROL);
        Idle();
    }
    EXPECT_EQ(StalePixels("titler_canvas_undone"), 0) << "part of a removed letter stays " << Text();
    // Overwrite mode: typing over letters leaves no caret line.
    Type("Over");
    Press(VK_HOME);
    Press(VK_INSERT);
    ASSERT_FALSE(doc->m_insertMode);
    Type("Wr");
    EXPECT_EQ(StalePixels("titler_canvas_overwrite"), 0) << "a caret line stays";
}

// A size set on a selected word lays its row out again at once: the letters close up (no
// "S e c o n d"), and a preset with a wider face does not run the word into the next one; the
// canvas shows the cursor marker alone, without a caret line where the cursor once stood.
TEST_F(NewUser, ASizeOrAPresetOnSelectedWordsLaysTheRowOutAgain) {
    Type("First Second Third");
    Press(VK_LEFT, VK_CONTROL);
    Press(VK_LEFT, VK_CONTROL);
    for (int i = 0; i < 6; i++)
        Press(VK_RIGHT, VK_SHIFT);
    ASSERT_TRUE(doc->HasSelection());
    // Twice the size typed into the font bar's size box.
    Idle();
    CWnd* size = Frame()->GetFontToolbar()->GetDlgItem(1123);
    ASSERT_TRUE(size);
    CString typed;
    size->GetWindowText(typed);
    const double before = atof(typed);
    ASSERT_GT(before, 0) << static_cast<LPCSTR>(typed);
    CRect box;
    size->GetWindowRect(&box);
    Click(box.CenterPoint());
    Press(VK_HOME);
    Press(VK_END, VK_SHIFT);
    Type(std::to_string(static_cast<int>(before * 2)));
    Press(VK_RETURN);
    Idle();
    FIELD* field = doc->GetCurrentField(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(CountBoxes(""), 0) << "the size was refused";
    EXPECT_EQ(StalePixels("titler_canvas_larger_word"), 0);
    EXPECT_EQ(Overlaps(), "") << "the row was not laid out again";
    // A preset (Shift+F3) on the selection.
    Press(VK_F3, VK_SHIFT);
    EXPECT_EQ(StalePixels("titler_canvas_preset_word"), 0);
    EXPECT_EQ(Overlaps(), "") << "the row was not laid out again";
    // The focus came back from the font bar: the cursor marker shows the text cursor and no caret
    // blinks beside it.
    const std::vector<COLORREF> settled = Canvas();
    for (int i = 0; i < 3; i++) {
        plat::user::PumpFor(GetCaretBlinkTime());
        EXPECT_EQ(Differing(settled, Canvas()), 0) << "a caret blinks over the canvas";
    }
}

// The status bar's panes are wide enough for every text they show; the nudge steps are switched
// from the Arrows menu (which ticks the steps in force) and by F8, and the pane follows.
TEST_F(NewUser, TheStatusPanesShowWholeTextsAndTheStepsAreReachable) {
    STATUS_BAR* bar = Frame()->GetStatusBar();
    auto fits = [&](UINT id) {
        const int index = bar->CommandToIndex(id);
        CRect pane;
        bar->GetItemRect(index, &pane);
        // The bar draws in its own font, or in the GUI font while it has none.
        CClientDC dc(bar);
        CFont* old = bar->GetFont() ? dc.SelectObject(bar->GetFont())
                                    : static_cast<CFont*>(dc.SelectStockObject(DEFAULT_GUI_FONT));
        const int width = dc.GetTextExtent(bar->GetPaneText(index)).cx;
        dc.SelectObject(old);
        return width <= pane.Width() - 4;
    };
    auto tickedSteps = [&] {
        HMENU menu = ::GetMenu(Frame()->GetSafeHwnd());
        for (int i = 0; i < ::GetMenuItemCount(menu); i++) {
            HMENU popup = ::GetSubMenu(menu, i);
            if (popup && ::GetMenuState(popup, 34043, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
                Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
                const bool fine = ::GetMenuState(popup, 34043, MF_BYCOMMAND) & MF_CHECKED;
                const bool coarse = ::GetMenuState(popup, 34042, MF_BYCOMMAND) & MF_CHECKED;
                return fine && !coarse ? 1 : coarse && !fine ? 0 : -1;
            }
        }
        return -2;
    };
    Idle();
    EXPECT_EQ(PaneText(34129), "Coarse steps");
    EXPECT_EQ(tickedSteps(), 0);
    for (UINT id : {34129u, 34130u, 34131u})
        EXPECT_TRUE(fits(id)) << id << " cuts " << static_cast<LPCSTR>(PaneText(id));
    // Fine steps from the menu, by the user's click on it.
    HMENU menuBar = ::GetMenu(Frame()->GetSafeHwnd());
    int arrows = -1;
    for (int i = 0; i < ::GetMenuItemCount(menuBar); i++)
        if (::GetSubMenu(menuBar, i) && ::GetMenuState(::GetSubMenu(menuBar, i), 34043, MF_BYCOMMAND) != static_cast<UINT>(-1))
            arrows = i;
    ASSERT_GE(arrows, 0) << "no menu holds Fine Steps";
    CRect title;
    ASSERT_TRUE(::GetMenuItemRect(Frame()->GetSafeHwnd(), menuBar, arrows, &title));
    plat::menus::PushMenuAnswer(34043);
    plat::user::InjectClick(title.CenterPoint().x, title.CenterPoint().y);
    PumpAsTheProgram();
    EXPECT_EQ(KGEN_DOC::GetCoordinateMode(), 1);
    EXPECT_EQ(tickedSteps(), 1);
    Idle();
    EXPECT_EQ(PaneText(34129), "Fine steps");
    EXPECT_TRUE(fits(34129));
    // F8 switches back.
    Press(VK_F8);
    EXPECT_EQ(KGEN_DOC::GetCoordinateMode(), 0);
    Idle();
    EXPECT_EQ(PaneText(34129), "Coarse steps");
    // The cursor's place in pixels, as the preference may show it, fits too.
    Type("Cursor");
    Idle();
    EXPECT_TRUE(fits(34130)) << static_cast<LPCSTR>(PaneText(34130));
    CRect whole;
    bar->GetWindowRect(&whole);
    plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_status_bar"), &whole);
}

// Every command of the menus, toolbars and keys has a handler that answers it, and every menu
// command has a prompt for the status bar.
TEST_F(NewUser, EveryMenuToolbarAndKeyCommandIsAnswered) {
    std::vector<UINT> ids;
    std::function<void(HMENU)> walk = [&](HMENU menu) {
        for (int i = 0; i < ::GetMenuItemCount(menu); i++) {
            if (HMENU sub = ::GetSubMenu(menu, i))
                walk(sub);
            else if (const UINT id = ::GetMenuItemID(menu, i); id != 0)
                ids.push_back(id);
        }
    };
    walk(::GetMenu(Frame()->GetSafeHwnd()));
    const size_t menuCommands = ids.size();
    EXPECT_GE(menuCommands, 60u);
    std::vector<CToolBar*> bars = {Frame()->GetToolbar(0), Frame()->GetToolbar(1), Frame()->GetToolbar(2),
                                   Frame()->GetToolbar(3), Frame()->GetJustifyToolbar(),
                                   dynamic_cast<CToolBar*>(Frame()->GetFontToolbar())};
    for (CToolBar* bar : bars)
        for (int i = 0; bar && i < bar->GetCount(); i++)
            if (const UINT id = bar->GetItemID(i); id != 0 && !(bar->GetButtonStyle(i) & TBBS_SEPARATOR))
                ids.push_back(id);
    HACCEL keys = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(128));
    ACCEL table[64];
    const int count = ::CopyAcceleratorTableA(keys, table, 64);
    EXPECT_GT(count, 20);
    for (int i = 0; i < count; i++)
        ids.push_back(table[i].cmd);
    for (size_t i = 0; i < ids.size(); i++) {
        const UINT id = ids[i];
        if (id >= 0xF000)
            continue;  // the window's own commands
        AFX_CMDHANDLERINFO info{};
        EXPECT_TRUE(Frame()->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << "nothing answers " << id;
        if (i < menuCommands) {
            CString prompt;
            load_string(prompt, id);
            EXPECT_FALSE(prompt.IsEmpty()) << "no prompt for " << id;
        }
    }
}

// The macro editor is shown from the View or Macro menu; what the user writes there runs from
// the Macro menu, and a command typed into the command line box runs as typed.
TEST_F(NewUser, AMacroIsWrittenAndRunAndACommandLineRuns) {
    auto count = [&](auto is) {
        int n = 0;
        for (KNODE* node = doc->GetRoot()->GetFirstChild(); node; node = node->GetNext())
            n += is(node);
        return n;
    };
    auto rectangles = [&] { return count([](KNODE* n) { return dynamic_cast<RECTANGLE*>(n) != nullptr; }); };
    auto ellipses = [&] { return count([](KNODE* n) { return dynamic_cast<ELLIPSE*>(n) != nullptr; }); };
    const int r0 = rectangles(), e0 = ellipses();
    Frame()->SendMessage(WM_COMMAND, 34150);
    PumpAsTheProgram();
    KEDIT_DOC* macro = get_macro_doc(0);
    ASSERT_TRUE(macro);
    CFrameWnd* editor = macro->GetFrame();
    ASSERT_TRUE(editor && editor->IsWindowVisible()) << "the macro editor is not shown";
    // The user writes two lines into it (the recorder is off, as a user has it).
    set_macro_recorder(FALSE, nullptr);
    CView* text = macro->GetView();
    ASSERT_TRUE(text);
    CRect box;
    text->GetWindowRect(&box);
    Click(box.CenterPoint());
    Press('A', VK_CONTROL);
    Press(VK_DELETE);
    Type("rectangle\rrectangle\r");
    Frame()->SendMessage(WM_COMMAND, 34151);  // Macro > Run the Macro
    for (int i = 0; i < 20 && rectangles() < r0 + 2; i++) {
        Idle();
        PumpAsTheProgram();
    }
    CString written;
    macro->GetText(written);
    EXPECT_EQ(rectangles(), r0 + 2) << "the macro did not run: " << static_cast<LPCSTR>(written) << " boxes " << Boxes().size() << (Boxes().empty() ? "" : Boxes()[0].text);
    // The command line.
    bool typed = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind != plat::user::ModalKind::Dialog || typed)
            return;
        typed = true;
        plat::user::InjectText("ellipse");
        plat::user::InjectKeyPress(VK_RETURN);
    });
    Press('K', VK_CONTROL);
    plat::user::SetModalIdleHook(nullptr);
    ASSERT_TRUE(typed) << "no command line box";
    for (int i = 0; i < 20 && ellipses() < e0 + 1; i++) {
        Idle();
        PumpAsTheProgram();
    }
    EXPECT_EQ(ellipses(), e0 + 1) << "the command line did not run";
    Shot("titler_macro_run");
}


// Overwrite mode (Insert; the status bar says OVR): typed letters take the places of the letters
// after the cursor, one for one; at the end of the text they are added, and a control letter after
// the cursor (a row end, or the tab position that the click into the empty title put before the
// text, where Home goes) stays, the letter going before it. Insert again inserts.
TEST_F(NewUser, InOverwriteModeTypedLettersReplaceTheOnesAfterTheCursor) {
    Type("Hello");
    const std::string start = Text().substr(0, Text().size() - 5);
    ASSERT_EQ(start.back(), '\v') << "the click put a tab position before the text";
    Press(VK_HOME);
    Press(VK_INSERT);
    Idle();
    EXPECT_EQ(std::string(PaneText(34131)), "OVR");
    Press(VK_RIGHT);
    Type("J");
    EXPECT_EQ(Text(), start + "Jello");
    Press(VK_END);
    Type("w");
    EXPECT_EQ(Text(), start + "Jellow") << "at the end of the text a letter is added";
    Press(VK_HOME);
    Press(VK_RIGHT);
    Type("Bell");
    EXPECT_EQ(Text(), start + "Bellow");
    Shot("titler_overwrite_typed");
    // At the row's start, before the tab position, nothing is overwritten.
    Press(VK_HOME);
    Type("A");
    EXPECT_EQ(Text(), start.substr(0, start.size() - 1) + "A\vBellow");
    Press(VK_INSERT);
    Idle();
    EXPECT_EQ(std::string(PaneText(34131)), "INS");
    Press(VK_END);
    Press(VK_LEFT);
    Type("e");
    EXPECT_EQ(Text(), start.substr(0, start.size() - 1) + "A\vBelloew");
}

// Running the macro editor's text (Ctrl+M) is one undo step, and its redo runs that text again:
// the step carries the text that ran, not the name of a macro file that does not exist.
TEST_F(NewUser, TheMacroEditorsRunIsUndoneAndRedone) {
    const int r0 = Count<RECTANGLE>();
    set_macro_recorder(FALSE, nullptr);
    ASSERT_TRUE(WriteMacro("rectangle\r"));
    Press('M', VK_CONTROL);
    PlayUntil([&] { return Count<RECTANGLE>() == r0 + 1; });
    ASSERT_EQ(Count<RECTANGLE>(), r0 + 1) << "the macro did not run";
    Press('Z', VK_CONTROL);
    Idle();
    EXPECT_EQ(Count<RECTANGLE>(), r0) << "Ctrl+Z left the rectangle";
    Press('Y', VK_CONTROL);
    Idle();
    EXPECT_EQ(Count<RECTANGLE>(), r0 + 1) << "Ctrl+Y did not bring the rectangle back";
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    EXPECT_EQ(std::string(PaneText(0)), "Redid macro");
    // The whole screen: the status bar says what was redone.
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_macro_redone"), nullptr));
}

// View > Macro Editor once Ctrl+M has brought the title in front of the macro editor: the item is
// ticked and brings the editor forward; chosen again with the editor in front, it hides it.
TEST_F(NewUser, TheMacroEditorsMenuItemBringsItForwardBeforeItHidesIt) {
    set_macro_recorder(FALSE, nullptr);
    KEDIT_DOC* macro = WriteMacro("rectangle\r");
    ASSERT_TRUE(macro);
    CFrameWnd* editor = macro->GetFrame();
    Press('M', VK_CONTROL);
    Idle();
    CRect covered, title;
    editor->GetWindowRect(&covered);
    doc->GetFrame()->GetWindowRect(&title);
    ASSERT_TRUE(CRect().IntersectRect(covered, title)) << "the title does not cover the macro editor here";
    ASSERT_NE(Frame()->MDIGetActive(), editor) << "the title did not come in front";
    auto ticked = [&] {
        HMENU menu = ::GetMenu(Frame()->GetSafeHwnd());
        HMENU view = ::GetSubMenu(menu, 2);
        Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 2);
        return (::GetMenuState(view, 34150, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_TRUE(ticked());
    // The user opens View and chooses Macro Editor.
    CRect viewTitle;
    ASSERT_TRUE(::GetMenuItemRect(Frame()->GetSafeHwnd(), ::GetMenu(Frame()->GetSafeHwnd()), 2, &viewTitle));
    auto choose = [&] {
        // A user's clicks on the menu are apart: two at once would be a double-click.
        plat::Clock::Advance(GetDoubleClickTime() + 1);
        plat::menus::PushMenuAnswer(34150);
        plat::user::InjectClick(viewTitle.CenterPoint().x, viewTitle.CenterPoint().y);
        PumpAsTheProgram();
        Idle();
        EXPECT_EQ(plat::menus::PendingMenuAnswers(), 0u) << "the menu did not open";
    };
    choose();
    EXPECT_TRUE(editor->IsWindowVisible()) << "the item hid the covered editor";
    EXPECT_EQ(Frame()->MDIGetActive(), editor) << "the editor did not come forward";
    EXPECT_TRUE(ticked());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_macro_editor_forward"), nullptr));
    choose();
    EXPECT_FALSE(editor->IsWindowVisible()) << "the item left the editor in front";
    EXPECT_FALSE(ticked());
    choose();
    EXPECT_TRUE(editor->IsWindowVisible());
    EXPECT_TRUE(ticked());
}

// Typing, a macro of three fields and a rectangle, with the window switches that writing the macro
// takes (steps too): fifteen Ctrl+Z take everything back, switching windows as they go, and fifteen
// Ctrl+Y bring everything back to the end. Redone, the macro is still one step.
TEST_F(NewUser, FifteenUndosAndRedosOverAMacroGoToTheEndOfTheChain) {
    const int r0 = Count<RECTANGLE>(), f0 = Count<FIELD>();
    set_macro_recorder(FALSE, nullptr);
    Type("Hi");
    ASSERT_TRUE(WriteMacro("field\rfield\rfield\r"));
    Press('M', VK_CONTROL);
    PlayUntil([&] { return Count<FIELD>() == f0 + 3; });
    ASSERT_EQ(Count<FIELD>(), f0 + 3) << "the macro did not run";
    Frame()->SendMessage(WM_COMMAND, 34040);  // the Rectangle button
    PumpAsTheProgram();
    auto state = [&] {
        return std::to_string(Count<FIELD>()) + " fields, " + std::to_string(Count<RECTANGLE>()) + " rectangles, " +
               std::to_string(Count<LETTER>()) + " letters";
    };
    const std::string end = state();
    for (int i = 0; i < 15; i++) {
        Press('Z', VK_CONTROL);
        Idle();
    }
    EXPECT_EQ(Count<FIELD>(), f0) << state();
    EXPECT_EQ(Count<RECTANGLE>(), r0) << state();
    for (int i = 0; i < 15; i++) {
        Press('Y', VK_CONTROL);
        Idle();
    }
    EXPECT_EQ(state(), end) << "the redo chain stopped short";
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    Press('Z', VK_CONTROL);
    Idle();
    EXPECT_EQ(Count<RECTANGLE>(), r0);
    EXPECT_EQ(Count<FIELD>(), f0 + 3);
    Press('Z', VK_CONTROL);
    Idle();
    EXPECT_EQ(Count<FIELD>(), f0) << "the redone macro came back in steps";
}

// A ramp preset on a new title: the user types a word, double-clicks it, applies preset 4 (an
// orange ramp face spread over each word, a wide black edge and a shadow) from its button's menu,
// starts a new title with Ctrl+N, clicks into it and types in bursts between renders. Stretches of
// the same size (the face is monospaced) share the glyph manager's ramp picture, titles after
// titles; each must still be painted at its own place, or its face is left out and the black edge
// shows through the whole letter. Every letter keeps the preset's face and shows orange.
TEST_F(NewUser, RampPresetLettersOfEveryNewTitleShowTheirFace) {
    Frame()->SendMessage(WM_COMMAND, 34006);  // View > Style Presets
    PumpAsTheProgram();
    PRESETS_DOC* presets = GetPresetsDoc(0);
    ASSERT_TRUE(presets && presets->GetFrame()->IsWindowVisible());
    LOOK* preset = PRESETS_DOC::GetPresetLook(presets, 4);
    ASSERT_TRUE(preset && dynamic_cast<RAMP*>(preset->GetDetail(0)->GetShader())) << "preset 4 has a ramp face";
    CWnd* button = presets->GetFrame()->GetDescendantWindow(34060);  // preset 4
    ASSERT_TRUE(button);
    CRect client;
    view->GetClientRect(&client);
    view->ClientToScreen(&client);
    auto at = [&](double x, double y) {
        return CPoint(client.left + static_cast<int>(x * client.Width()), client.top + static_cast<int>(y * client.Height()));
    };
    // Where each new title is clicked: away from the edges, so that the text stays on the canvas.
    const struct {
        double x, y;
    } clicks[] = {{0.12, 0.5}, {0.25, 0.1}, {0.15, 0.3}, {0.25, 0.1}, {0.12, 0.5}, {0.2, 0.7}};
    for (size_t round = 0; round < std::size(clicks); round++) {
        SCOPED_TRACE("title " + std::to_string(round + 1));
        Click(at(0.3, 0.5));
        Type("Sample");
        Idle();
        LETTER* m = nullptr;
        for (KNODE* n = doc->GetRoot(); n && !m; n = n->Step('n', FALSE))
            if (auto* l = dynamic_cast<LETTER*>(n); l && l->GetCode() == 'm')
                m = l;
        ASSERT_TRUE(m);
        const WRECT& box = m->GetScreenRect();
        D2POINT middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        middle.Transform(view->GetViewMatrix());
        CPoint word(static_cast<int>(middle.x), static_cast<int>(middle.y));
        view->ClientToScreen(&word);
        plat::Clock::Advance(GetDoubleClickTime() + 1);
        plat::user::InjectMouseMove(word.x, word.y);
        plat::user::InjectDoubleClick(word.x, word.y);
        PumpAsTheProgram();
        ASSERT_EQ(doc->GetSelectedText(nullptr, nullptr, 0), L"Sample");
        // Apply, the first item of the button's menu.
        bool shown = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
            if (kind != plat::user::ModalKind::Menu || shown) {
                plat::user::InjectKeyPress(VK_ESCAPE);
                return;
            }
            shown = true;
            plat::user::InjectKeyPress(VK_DOWN);
            plat::user::InjectKeyPress(VK_RETURN);
        });
        CRect r;
        button->GetWindowRect(&r);
        Click(r.CenterPoint(), 1);
        plat::user::SetModalIdleHook(nullptr);
        ASSERT_TRUE(shown) << "no menu";
        Idle();
        Press('N', VK_CONTROL);
        Idle();
        ASSERT_EQ(Text(), "");
        plat::Clock::Advance(GetDoubleClickTime() + 1);
        Click(at(clicks[round].x, clicks[round].y));
        for (const char* burst : {"He", "llo", " World"}) {
            Type(burst);
            Idle();
        }
        int letters = 0;
        FBUF* picture = view->GetRenderFbuf();
        ASSERT_TRUE(picture);
        for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE)) {
            auto* l = dynamic_cast<LETTER*>(n);
            if (!l || l->GetCode() <= ' ')
                continue;
            letters++;
            const char code = static_cast<char>(l->GetCode());
            LOOK* look = l->GetLook();
            ASSERT_TRUE(look && LOOK::GetDetailCount(look) > 0) << code;
            SHADER* face = look->GetDetail(0)->GetShader();
            EXPECT_TRUE(face && face->IsEqual(preset->GetDetail(0)->GetShader())) << code << ": not the preset's face";
            // The letter's rectangle on the view holds orange: its face, not only its black edge.
            D2POINT a{l->GetScreenRect().left, l->GetScreenRect().top};
            D2POINT b{l->GetScreenRect().right, l->GetScreenRect().bottom};
            a.Transform(view->GetViewMatrix());
            b.Transform(view->GetViewMatrix());
            int orange = 0;
            for (int y = std::max(0, static_cast<int>(std::min(a.y, b.y))); y < std::min<int>(picture->Height(), std::max(a.y, b.y)); y++)
                for (int x = std::max(0, static_cast<int>(std::min(a.x, b.x))); x < std::min<int>(picture->Width(), std::max(a.x, b.x)); x++) {
                    const RGBA p = RGBA::FromValue(picture->GetPixel(x, y));
                    orange += p.red > 0x90 && p.red > p.blue + 0x50;
                }
            EXPECT_GT(orange, 20) << code << ": its face is not drawn";
        }
        EXPECT_EQ(letters, 10);
        Shot(("titler_ramp_preset_new_title_" + std::to_string(round + 1)).c_str());
        Press('N', VK_CONTROL);
        Idle();
    }
}

// Text > Justify Rows > Center, chosen with the menus' keys: the rows are centred and nothing of
// the Text menu stays on the screen over the bars and the title.
TEST_F(NewUser, AJustificationFromTheTextMenuLeavesNoMenuBehind) {
    Type("Row");
    Idle();
    HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
    CRect text;
    ASSERT_TRUE(::GetMenuItemRect(Frame()->GetSafeHwnd(), bar, 3, &text));
    CRect menu;
    bool opened = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind != plat::user::ModalKind::Menu || opened)
            return;
        opened = true;
        ::GetWindowRect(::FindWindowA("#32768", nullptr), &menu);
        plat::user::InjectText("rc");  // Justify Rows, Center
    });
    g_recorded.clear();
    Click(text.CenterPoint());
    plat::user::SetModalIdleHook(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(Recorded("justify center"), 1);
    Idle();
    const std::vector<COLORREF> shown = ScreenPixels(menu);
    Frame()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Idle();
    EXPECT_EQ(Differing(shown, ScreenPixels(menu)), 0);
    Shot("titler_text_menu_gone");
}

// Macro > Record Macro switches the recorder: ticked while it records, the letters typed then
// are written into the macro editor as commands; chosen again, it stops.
TEST_F(NewUser, RecordMacroFromTheMacroMenuWritesTheCommandsTyped) {
    set_macro_recorder(FALSE, nullptr);  // as a user starts: the recorder off, writing to the editor
    // Opens the Macro menu, notes whether Record Macro is ticked and chooses it.
    auto record = [&] {
        HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
        int item = -1;
        for (int i = 0; i < ::GetMenuItemCount(bar) && item < 0; i++)
            if (HMENU popup = ::GetSubMenu(bar, i); popup && ::GetMenuState(popup, 34155, MF_BYCOMMAND) != ~0u)
                item = i;
        CRect macroItem;
        EXPECT_TRUE(::GetMenuItemRect(Frame()->GetSafeHwnd(), bar, item, &macroItem));
        bool ticked = false, shown = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
            if (kind != plat::user::ModalKind::Menu || shown)
                return;
            shown = true;
            ticked = (::GetMenuState(::GetSubMenu(bar, item), 34155, MF_BYCOMMAND) & MF_CHECKED) != 0;
            plat::user::InjectText("e");
        });
        Click(macroItem.CenterPoint());
        plat::user::SetModalIdleHook(nullptr);
        plat::Clock::Advance(GetDoubleClickTime() + 1);  // the next click is a click of its own
        EXPECT_TRUE(shown) << "no Macro menu";
        return ticked;
    };
    auto written = [] {
        CString text;
        if (KEDIT_DOC* macro = get_macro_doc(0))
            macro->GetText(text);
        return std::string(static_cast<LPCSTR>(text));
    };
    Type("a");
    EXPECT_EQ(written(), "");
    EXPECT_FALSE(record());
    EXPECT_TRUE(macro_recorder_on());
    Type("bc");
    const std::string recorded = written();
    EXPECT_NE(recorded.find("letter b"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("letter c"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("letter a"), std::string::npos) << recorded;
    EXPECT_TRUE(record()) << "Record Macro is not ticked while recording";
    EXPECT_FALSE(macro_recorder_on());
    Type("d");
    EXPECT_EQ(written(), recorded);
}

}  // namespace
