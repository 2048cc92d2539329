#include "title_screen_kit.h"

#include "app/DOC_MANAGER.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/RASTER.h"

namespace program_kit {

void TitleScreenTest::StartTitles(int show) {
    // As in a fresh process: no output raster yet and the 6-unit canvas (an earlier run in this
    // process leaves its own).
    RASTER::Current() = RASTER();
    CANVAS::Current().Set(6.0, 4.0 / 3.0);
    ASSERT_TRUE(Start("", show));
    ComputeOutputRaster(720, 576, 4.0 / 3.0);
    // Canvas units of a sixth of the canvas height, whatever the board made them.
    ASSERT_EQ(Run("@resolution = 6"), "");
}

void TitleScreenTest::StartOnScreen() {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    screen = std::make_unique<plat::display::VirtualX>(1024, 768);
    plat::display::Configure(1024, 768, 32);
    ASSERT_TRUE(plat::display::StartPresenting("TitleVexa"));
    StartTitles(SW_SHOWMAXIMIZED);
}

void TitleScreenTest::TearDown() {
    if (started)
        Stop();
    screen.reset();
}

void TitleScreenTest::FindProgramTitle() {
    doc = dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(1, 0));
    ASSERT_TRUE(doc);
    view = GetKgenView(doc);
    ASSERT_TRUE(view);
}

void TitleScreenTest::ShowProgramTitle() {
    StartOnScreen();
    if (::testing::Test::IsSkipped() || HasFatalFailure())
        return;
    FindProgramTitle();
    if (HasFatalFailure())
        return;
    doc->GetFrame()->ActivateFrame();
    // The view made for the start-up canvas sets itself up again for the board's.
    view->SetRenderMode(view->GetRenderMode());
    Pump();
}

void TitleScreenTest::Settle() {
    doc->UpdateViewsNow();
    Pump();
}

void TitleScreenTest::Shot(const char* name) {
    CRect whole;
    view->GetParentFrame()->GetWindowRect(&whole);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
}

}  // namespace program_kit
