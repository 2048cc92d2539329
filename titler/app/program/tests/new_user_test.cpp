// The designer used as a new user meets it, on a private X server with the keys and clicks going
// through the display: nudges with Alt and the keys after them, the justification bar, the preset
// buttons' menu, the toolbars' buttons and tips, the status bar's panes, and the canvas showing
// only what the title holds after New, undo and size changes.
#include "title_screen_kit.h"

#include <afxext.h>

#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/PRESETS_DOC.h"
#include "app/PRESETS_VIEW.h"
#include "app/STATUS_BAR.h"
#include "app/TARSO_FRAME.h"
#include "imaging/FBUF.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/JustifyWindows.h"
#include "scene/LETTER.h"

using namespace program_kit;

namespace {

std::vector<std::string> g_recorded;

class NewUser : public TitleScreenTest {
protected:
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
        for (LONG i = 0; i < 4; i++)
            app->OnIdle(i);
        Settle();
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
        const std::vector<COLORREF> fresh = Canvas();
        if (shown.size() != fresh.size())
            return -1;
        int differ = 0;
        for (size_t i = 0; i < shown.size(); i++)
            differ += shown[i] != fresh[i];
        return differ;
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

}  // namespace
