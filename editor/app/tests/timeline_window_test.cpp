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

// The ruler's menu is the main window's: after a click in an album (the player then plays the album)
// its zooms are there as after a click in the time line, and a chosen one changes the zoom.
TEST_F(TimelineWindowInEditorTest, TheRulersZoomsWorkAfterAClickInAnAlbum) {
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 4; i++)
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 600, 100 + 900 * i));
    ShowOnTimeline(1200);
    Timeline* timeline = GetTimeline();
    ASSERT_NE(timeline, nullptr);

    TransitionAlbum* transitions = ShowTransitionAlbum();
    ASSERT_NE(transitions, nullptr);
    Click(transitions->GetSnapshot(0));
    ASSERT_EQ(GetPlayer()->GetPlayee(), transitions->GetPlayee());

    const int fps = Timecode::GetFramesPerSecond();
    const struct {
        UINT id;
        double span;
    } zooms[] = {{32814, 10.0 * fps}, {32813, double(clips.GetLength().GetValue())}};
    CRect ruler;
    timeline->GetRuler()->GetWindowRect(&ruler);
    const CPoint at(ruler.left + 150, ruler.CenterPoint().y);
    bool shot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind != plat::user::ModalKind::Menu || shot)
            return;
        shot = true;
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("ruler_menu_after_album"), &whole));
    });
    for (const auto& zoom : zooms) {
        plat::menus::ClearRecordedMenus();
        plat::menus::PushMenuAnswer(zoom.id);
        plat::user::InjectClick(at.x, at.y, 1);
        plat::user::PumpUntilIdle();
        const auto menus = plat::menus::RecordedMenus();
        ASSERT_EQ(menus.size(), 1u) << zoom.id;
        EXPECT_TRUE(menus[0].popup);
        EXPECT_EQ(menus[0].command, zoom.id) << "the item was grey";
        EXPECT_EQ(timeline->GetSpan(), zoom.span) << zoom.id;
        // The album still plays: the menu was not made to work by a click in the time line.
        EXPECT_EQ(GetPlayer()->GetPlayee(), transitions->GetPlayee());
    }
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shot);
}

}  // namespace
