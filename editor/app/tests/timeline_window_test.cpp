// The time line in the running editor, on a private X server: the movie's time axis with its
// ruler, the five tracks and the scrubber, a zoom on the ruler and a scroll by the step button.
#include "window_kit.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/ScreenLayout.h"
#include "views/MovieWnd.h"
#include "views/Ruler.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class TimelineWindowInEditorTest : public WindowTest {};

TEST_F(TimelineWindowInEditorTest, ShowsTheRulerTracksAndScrubber) {
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 8; i++)
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 300 + 40 * i, 40 + 450 * i));
    clips.FixTimes(NULL, 1, 0, 0);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    ASSERT_TRUE(timeline->GetSafeHwnd());
    Movie::GetCurrent()->SetPlayerTime(1000);
    timeline->SetScrubberPosition(-1);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();

    EXPECT_TRUE(timeline->IsWindowVisible());
    EXPECT_TRUE(timeline->GetRuler()->IsWindowVisible());
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(timeline->GetTrack(i)->IsWindowVisible()) << i;
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    EXPECT_EQ(timeline->GetRuler()->GetScrubberMode(), 1);  // drawn

    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("timeline_eight_scenes"), &whole));

    // Zoom in on the ruler: press left of the scrubber, drag right.
    Ruler* ruler = timeline->GetRuler();
    CRect rulerRect;
    ruler->GetWindowRect(&rulerRect);
    CPoint press(rulerRect.left + 100, rulerRect.top + 8);
    plat::user::InjectMouseMove(press.x, press.y);
    plat::user::InjectMouseButton(0, true, press.x, press.y);
    plat::user::PumpUntilIdle();
    plat::user::InjectMouseMove(press.x + 200, press.y);
    plat::user::PumpUntilIdle();
    plat::user::InjectMouseButton(0, false, press.x + 200, press.y);
    plat::user::PumpUntilIdle();
    EXPECT_LT(timeline->GetSpan(), 3600.0);
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("timeline_zoomed"), &whole));

    // The editing keys reach the time line through the main window's keys: Ctrl+Right moves the
    // selected clip's start one frame on, and undo brings it back.
    CDWordArray second;
    second.Add(1);
    clips.SelectIndices(second);
    clips.HighlightSelection();
    const Timecode duration = clips.GetAt(1)->GetDuration();
    Key(VK_RIGHT, VK_CONTROL);
    EXPECT_EQ(clips.GetAt(1)->GetDuration(), duration - 1);
    ASSERT_TRUE(Undoer::Get());
    Undoer::Get()->Undo();
    EXPECT_EQ(clips.GetAt(1)->GetDuration(), duration);
}

}  // namespace
