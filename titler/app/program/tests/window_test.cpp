// The title designer on a private X server, looked at as a user would: the main window with its
// bars and windows, a menu opened by a click, the toolbars' context menu and the About box.
#include "program_kit.h"

#include <afxres.h>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_DOC.h"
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
    bool menuShot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Menu && !menuShot) {
            menuShot = true;
            Shot("titler_menu");
            plat::user::InjectKeyPress(VK_ESCAPE);
            plat::user::InjectKeyPress(VK_ESCAPE);
        }
    });
    Click(CPoint(window.left + 20, client.top - 10));
    EXPECT_TRUE(menuShot);

    // The toolbars' context menu, by a right click on a toolbar.
    bool contextShot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Menu && !contextShot) {
            contextShot = true;
            Shot("titler_toolbar_menu");
            plat::user::InjectKeyPress(VK_ESCAPE);
        }
    });
    CRect bar;
    Frame()->GetToolbar(1)->GetWindowRect(&bar);
    const CPoint onBar = bar.CenterPoint();
    plat::user::InjectMouseMove(onBar.x, onBar.y);
    plat::user::InjectMouseButton(1, true, onBar.x, onBar.y);
    plat::user::InjectMouseButton(1, false, onBar.x, onBar.y);
    PumpAsTheProgram();
    EXPECT_TRUE(contextShot);

    // The About box from the Help menu's command.
    bool aboutShot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Dialog && !aboutShot) {
            aboutShot = true;
            Shot("titler_about");
            plat::user::InjectKeyPress(VK_RETURN);
        }
    });
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    Pump();
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(aboutShot);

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

}  // namespace
