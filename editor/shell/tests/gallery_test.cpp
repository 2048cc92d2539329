// The shell's controls together on one panel, shown in a real window on a private X server: what
// the user sees must be what the desktop holds.
#include "controls_kit.h"
#include "plat/DisplayTesting.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "shell/DibProgress.h"
#include "shell/XDC.h"

using namespace controls_kit;

namespace {

class GalleryTest : public ControlsTest {};

TEST_F(GalleryTest, TheControlsShowInARealWindow) {
    using namespace plat::display;
    // Without the X server there is no real window to compare with, so the test is skipped rather
    // than failed.
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    // Declared before the panel and the controls, so it is destroyed after them.
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    ASSERT_TRUE(StartPresenting("controls"));

    RecordingParent panel({}, CRect(0, 0, 520, 260));
    DibButton ok, cancel, loop, disabled;
    // Right and bottom are 0, so these rectangles carry only a position: the four buttons start at
    // x 16, 110, 204 and 318 in one row.
    ok.Create("OK", WS_CHILD | WS_VISIBLE, CRect(16, 16, 0, 0), &panel, IDOK);
    cancel.Create("Cancel", WS_CHILD | WS_VISIBLE, CRect(110, 16, 0, 0), &panel, IDCANCEL);
    loop.Create("Loop", WS_CHILD | WS_VISIBLE, CRect(204, 16, 0, 0), &panel, 3);
    disabled.Create("Later", WS_CHILD | WS_VISIBLE, CRect(318, 16, 0, 0), &panel, 4);
    ASSERT_TRUE(ok.Initialize(0, DibButton::kindDialog));
    ASSERT_TRUE(cancel.Initialize(0, DibButton::kindDialog));
    ASSERT_TRUE(loop.Initialize(DibButton::styleCheck, DibButton::kindBigTool));
    ASSERT_TRUE(disabled.Initialize(0, DibButton::kindDialog));
    // One button is checked and one disabled, so the picture holds these states beside the plain
    // ones.
    loop.SetCheck(1);
    disabled.EnableWindow(FALSE);

    StepButton plus, minus;
    plus.Create("TRIMMER_FLAT_PLUS_", WS_CHILD | WS_VISIBLE, CRect(420, 16, 0, 0), &panel, 1902);
    minus.Create("TRIMMER_FLAT_MINUS_", WS_CHILD | WS_VISIBLE, CRect(420, 30, 0, 0), &panel, 1903);
    plus.Initialize(0, DibButton::kindNamed);
    minus.Initialize(0, DibButton::kindNamed);

    DibProgress progress;
    progress.Create(WS_CHILD | WS_VISIBLE, CRect(16, 64, 216, 74), &panel, 5);
    progress.Initialize("PLAYER_PROGRESS_CLIP_BGD", "PLAYER_PROGRESS_CLIP_FGD", 4, FALSE, 0);
    progress.SetPos(60);

    Slider slider;
    slider.Create(NULL, "slider", WS_CHILD | WS_VISIBLE, CRect(240, 56, 440, 84), &panel, 6);
    slider.Initialize("DIALOG_H_SLIDER_BGD", "DIALOG_H_SLIDER_THUMB", FALSE, FALSE, TRUE);
    // The range comes before the position, so that 30 is read against 0 to 100.
    slider.SetRange(0, 100);
    slider.SetPos(30);

    Slider scroll;
    CRect scrollRect(470, 16, 488, 236);
    scroll.Create(NULL, "scroll", WS_CHILD | WS_VISIBLE, scrollRect, &panel, 7);
    // The same size moved to the origin: 470 to 488 and 16 to 236 become 18 wide and 220 high.
    CRect scrollSize(0, 0, scrollRect.Width(), scrollRect.Height());
    scroll.Initialize("SNAPSHOT_VIEW_SCROLL_BGD", "SNAPSHOT_VIEW_SCROLL_THUMB", TRUE, TRUE, FALSE, &scrollSize);
    scroll.SetThumbSize(0.4);
    scroll.SetRange(0, 100);
    scroll.SetPos(70);

    Caliper caliper;
    caliper.Create(CRect(16, 100, 320, 152), &panel, 8);
    caliper.LoadBitmaps();
    caliper.SetRange(0, 250);
    // The three marks lie in order inside the range of 0 to 250: start 40, thumb 120, end 200.
    caliper.SetEndPos(200);
    caliper.SetStartPos(40);
    caliper.SetThumbPos(120);

    XStatic label;
    label.Create("Trim the clip to the part you want to keep.", WS_CHILD | WS_VISIBLE, CRect(16, 170, 320, 210),
                 &panel, 9);
    label.m_pFont = fonts->GetArial16();
    label.m_textColor = RGB(0, 0, 128);
    label.m_textFlags = DT_NOPREFIX;
    label.SetWindowText("Trim the clip to the part you want to keep.");

    // Lets the pending paints finish; a capture taken earlier could miss controls that are not
    // drawn yet.
    plat::user::PumpUntilIdle();
    auto shown = CapturePresentedWindow();
    // The capture is dereferenced next, so the test has to stop here if there is none.
    ASSERT_TRUE(shown);
    // An empty description means that the two pictures agree; otherwise the difference itself
    // appears in the failure.
    EXPECT_EQ(DescribeDifference(*shown, *Screen()), "");
    CRect rect;
    // Cuts the saved picture down to the panel; the comparison above covered the whole surface.
    panel.GetWindowRect(&rect);
    EXPECT_TRUE(SaveSurfacePng(*shown, kavlo::test::ScreenshotPath("controls_gallery"), &rect));
    // Called on the class, not on the caliper, and only after the last picture has been taken.
    Caliper::FreeBitmaps();
    // Ends the presenting while the X server is still running; x goes away only when the test
    // returns.
    StopPresenting();
}

}  // namespace
