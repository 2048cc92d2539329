// The designer's status bar as a user sees it in the frame it first opens with, on each screen
// size the program runs on: every pane shows its whole text and none is cut off at the right.
#include "program_kit.h"

#include <afxext.h>

#include <string>

#include "app/STATUS_BAR.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"

using namespace program_kit;

namespace {

struct Screen {
    int width, height;
};

class StatusBarOnScreen : public ProgramTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<plat::display::VirtualX>(GetParam().width, GetParam().height);
        plat::display::Configure(GetParam().width, GetParam().height, 32);
        ASSERT_TRUE(plat::display::StartPresenting("TitleVexa"));
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        if (started)
            Stop();
        screen.reset();
    }
    // What idle time does: the titles rendered, then the bars brought up to date.
    void Idle() {
        for (LONG i = 0; i < 10000 && TARSO_APP::AnyDocNeedsIdle(); i++)
            app->OnIdle(i);
        app->OnIdle(0);
        app->OnIdle(1);
        Pump();
    }
    kavlo::test::HeldClock clock;
    std::unique_ptr<plat::display::VirtualX> screen;
};

TEST_P(StatusBarOnScreen, EveryPaneShowsWholeInTheFirstFrame) {
    const Screen size = GetParam();
    // The frame a fresh designer opens with: 654 by 464, in the middle of the screen.
    CRect frame;
    Frame()->GetWindowRect(&frame);
    EXPECT_EQ(frame.Size(), CSize(654, 464));
    EXPECT_EQ(frame.left, (size.width - 654) / 2);

    STATUS_BAR* bar = Frame()->GetStatusBar();
    CRect client;
    bar->GetClientRect(&client);
    // Caps Lock and Num Lock on, so their panes show their texts as well.
    const auto key = [](UINT vk) { plat::user::InjectKeyPress(vk); };
    key(VK_CAPITAL);
    key(VK_NUMLOCK);
    Pump();
    Idle();
    // The cursor's place (in pixels, as the preference shows it), the nudge steps, the typing
    // mode, the keys.
    const std::string expected[] = {"", "Ln 0, Col 0", "Coarse steps", "INS", "CAP", "NUM"};
    // The bar draws in its own font, or in the GUI font while it has none.
    CClientDC dc(bar);
    CFont* old = bar->GetFont() ? dc.SelectObject(bar->GetFont())
                                : static_cast<CFont*>(dc.SelectStockObject(DEFAULT_GUI_FONT));
    int left = 0;
    for (int i = 1; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(bar->GetPaneText(i)), expected[i]);
        EXPECT_FALSE(bar->GetPaneStyle(i) & SBPS_DISABLED);
        CRect pane;
        bar->GetItemRect(i, &pane);
        EXPECT_GE(pane.left, left) << "panes overlap";
        left = pane.right;
        EXPECT_LE(pane.right, client.right) << "the pane runs off the bar";
        EXPECT_LE(dc.GetTextExtent(bar->GetPaneText(i)).cx, pane.Width() - 4) << "the text is cut";
    }
    dc.SelectObject(old);
    // The message pane keeps room for a prompt.
    CRect message;
    bar->GetItemRect(0, &message);
    EXPECT_GE(message.Width(), 100);

    EXPECT_TRUE(plat::display::SaveScreenshot(
        kavlo::test::ScreenshotPath(("titler_status_bar_" + std::to_string(size.width)).c_str()), &frame));
    key(VK_CAPITAL);
    key(VK_NUMLOCK);
    Pump();
}

INSTANTIATE_TEST_SUITE_P(Screens, StatusBarOnScreen,
                         ::testing::Values(Screen{800, 600}, Screen{1024, 768}, Screen{1280, 1024}, Screen{1600, 1200}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
