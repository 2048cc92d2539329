// Shared set-up of the tests of windows on the 1024x768 true-colour desktop: the command fixture
// with settings, the screen laid out with its colours, and a popup parent over the whole screen.
#pragma once
#include <memory>

#include <afxwin.h>

#include "../../model/tests/command_kit.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"

namespace model_kit {

class DesktopTest : public CommandTest {
protected:
    DesktopTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
    }
    // A test's own windows under the parent go first, in its destructor.
    ~DesktopTest() override {
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }

    std::unique_ptr<ScreenLayout> layout;
    CWnd parent;
};

}  // namespace model_kit
