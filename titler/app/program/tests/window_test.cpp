// The title designer on a private X server, looked at as a user would: the main window with its
// bars and windows, a menu opened by a click, the toolbars' context menu and the About box.
#include "program_kit.h"

#include <functional>

#include <afxres.h>

#include "app/DOC_MANAGER.h"
#include "app/CHILD_FRAME.h"
#include "app/CaptionPainter.h"
#include "app/INSYNC.h"
#include "app/TARSO_DOC.h"
#include "lang/KEDIT_DOC.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"

using namespace program_kit;

namespace {

class Windows : public ProgramTest {
protected:
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        ASSERT_TRUE(plat::display::StartPresenting("TitleVexa"));
        ASSERT_TRUE(Start("", SW_SHOWMAXIMIZED));
    }
    void TearDown() override {
        Stop();
        screen.reset();
    }
    void Click(CPoint p, int button = 0) {
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectMouseButton(button, true, p.x, p.y);
        plat::user::InjectMouseButton(button, false, p.x, p.y);
        Pump();
    }
    void Shot(const char* name) {
        CRect whole;
        Frame()->GetWindowRect(&whole);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
    }
    // Runs the action; the first modal loop of the kind is photographed, and the key is pressed
    // until the loops of that kind have ended.
    bool ShotWhileModal(plat::user::ModalKind kind, const char* name, UINT key, const std::function<void()>& action) {
        bool shot = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind now, HWND) {
            if (now != kind)
                return;
            if (!shot) {
                shot = true;
                Shot(name);
            }
            plat::user::InjectKeyPress(key);
        });
        action();
        plat::user::SetModalIdleHook(nullptr);
        return shot;
    }
    std::unique_ptr<plat::display::VirtualX> screen;
};

TEST_F(Windows, TheMainWindowItsMenusAndTheAboutBox) {
    // The user shows the presets from the View menu.
    Frame()->SendMessage(WM_COMMAND, 34006);
    Pump();
    TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0);
    ASSERT_TRUE(presets->GetFrame()->IsWindowVisible());
    CRect title, shown;
    GetDocManager()->FindDoc(1, 0)->GetFrame()->GetWindowRect(&title);
    presets->GetFrame()->GetWindowRect(&shown);
    EXPECT_LT(title.right, shown.left) << "the presets stand right of the title";
    Shot("titler_main_window");

    // The File menu, by a click on its title in the menu bar; the picture is taken while it is
    // open, and Escape closes it.
    CRect window, client;
    Frame()->GetWindowRect(&window);
    Frame()->GetClientRect(&client);
    Frame()->ClientToScreen(&client);
    using plat::user::ModalKind;
    EXPECT_TRUE(ShotWhileModal(ModalKind::Menu, "titler_menu", VK_ESCAPE, [&] {
        Click(CPoint(window.left + 20, client.top - 10));
    }));

    // The toolbars' context menu, by a right click on a toolbar.
    CRect bar;
    Frame()->GetToolbar(1)->GetWindowRect(&bar);
    const CPoint onBar = bar.CenterPoint();
    EXPECT_TRUE(ShotWhileModal(ModalKind::Menu, "titler_toolbar_menu", VK_ESCAPE, [&] {
        plat::user::InjectMouseMove(onBar.x, onBar.y);
        plat::user::InjectMouseButton(1, true, onBar.x, onBar.y);
        plat::user::InjectMouseButton(1, false, onBar.x, onBar.y);
        PumpAsTheProgram();
    }));

    // The About box from the Help menu's command.
    EXPECT_TRUE(ShotWhileModal(ModalKind::Dialog, "titler_about", VK_RETURN, [&] {
        Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
        Pump();
    }));

    // The style window and the macro editor, brought up by the user, each at its place.
    for (int type : {3, 2}) {
        CFrameWnd* window = GetDocManager()->FindDoc(type, 0)->GetFrame();
        ShowFrame(window, TRUE);
        window->EnableWindow(TRUE);
        window->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    GetDocManager()->FindDoc(2, 0)->GetFrame()->SetWindowPos(nullptr, 190, 240, 420, 150, SWP_NOZORDER);
    KEDIT_DOC* macro = get_macro_doc(0);
    macro->AppendText("view_show program", TRUE);
    macro->AppendText("select_style_preset 3", TRUE);
    Pump();
    Shot("titler_style_and_macro");

    // Minimised and restored, the frame comes back as it was.
    Frame()->ShowWindow(SW_MINIMIZE);
    Pump();
    EXPECT_TRUE(Frame()->IsIconic());
    Frame()->ShowWindow(SW_RESTORE);
    Pump();
    EXPECT_FALSE(Frame()->IsIconic());
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_TRUE(presets->GetFrame()->IsWindowVisible());
}

TEST_F(Windows, TheCaptionIsPaintedFromBitmapsOnceThePaletteExists) {
    // The program title's view has made the program's palette: the caption is painted without help.
    EXPECT_TRUE(CaptionPainter::IsPaletteReady());
    // A text equal to the program's upper-case name becomes the application's title.
    Frame()->SetWindowText("TITLEVEXA");
    CString text;
    Frame()->GetWindowText(text);
    EXPECT_EQ(text, "TitleVexa");
    // While the editor has a title edited here, the accept and cancel buttons are live.
    GetInsync()->m_mode = 3;
    GetInsync()->m_state = -1;
    Frame()->SetWindowText("TitleVexa - Untitled");
    Frame()->SendMessage(WM_NCPAINT, 1);
    Pump();
    Shot("titler_caption");
    GetInsync()->m_mode = 0;
    GetInsync()->m_state = 0;
}

}  // namespace
