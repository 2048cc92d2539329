// The tracks in the running editor, on a private X server: a movie with clips on every row
// (scenes and transitions, a title over them, a sound effect, music), and a sound effect dragged
// along its row with the mouse, then undone.
#include "window_kit.h"
#include "audio/WaveAsset.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class TrackWindowTest : public WindowTest {};

// Each scene's picture is told apart by a tenth of its length.
void GivePictures(ClipList& clips) {
    app_kit::GivePictures(clips, [](int length) { return length / 10; });
}

TEST_F(TrackWindowTest, ShowsClipsOnEveryRowAndDragsASoundAlongItsRow) {
    // A title: a red block on a blue ground.
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\title.bmp"));

    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 6; i++) {
        if (i > 0) {
            RefPtr<Clip> transition = WipeTransition(i);
            ASSERT_TRUE(transition);
            clips.AddTail(transition);
        }
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 400 + 60 * i, 40 + 450 * i));
    }
    clips.FixTimes(NULL, 1, 0, 0);
    GivePictures(clips);
    auto place = [&](RefPtr<Clip> clip) {
        clips.InsertSorted(clip);
        clips.LinkClips();
        return clip;
    };
    place(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, 120, 200, true));
    RefPtr<Clip> bang = place(model_kit::MakeClip(RefPtr<Asset>(new WaveAsset("C:\\sound\\bang.wav", 0, 300)), 3,
                                                  300, 240, true));
    place(model_kit::MakeClip(RefPtr<Asset>(new MidiAsset("C:\\music\\tune.mid", 0, 2000)), 4, 0, 1500, true));

    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    ASSERT_TRUE(timeline->GetSafeHwnd());
    timeline->SetTimeRange(0, 3000, FALSE);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(timeline->GetTrack(i)->IsWindowVisible()) << i;

    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_every_row"), &whole));

    // Drag the sound effect 500 frames to the right along its row.
    Track* effects = timeline->GetTrack(3);
    CRect row;
    effects->GetWindowRect(&row);
    const int y = row.CenterPoint().y;
    CPoint a(row.left + timeline->TimeToX(400), y);
    CPoint b(row.left + timeline->TimeToX(900), y);
    Undoer* undoer = app->m_pUndoer;
    ASSERT_NE(undoer, nullptr);
    const int steps = undoer->GetUndoCount();
    Drag(a, b);
    Clip* moved = clips.FindFirst(3, 0, 0);
    ASSERT_NE(moved, nullptr);
    // The press was 100 frames into the sound: its start follows the pointer by as much.
    const int landed = static_cast<int>(moved->GetStart().GetValue());
    EXPECT_NEAR(landed, 800, 6);
    EXPECT_EQ(undoer->GetUndoCount(), steps + 1);
    GivePictures(clips);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_sound_dragged"), &whole));

    undoer->Undo();
    plat::user::PumpUntilIdle();
    Clip* back = clips.FindFirst(3, 0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStart(), 300);
    GivePictures(clips);
    timeline->UpdateAll();
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_drag_undone"), &whole));

    // A right click on the sound opens the sound-effect row's menu; the screenshot is taken while
    // it is open, and Escape closes it.
    CPoint c(row.left + timeline->TimeToX(400), y);
    bool shot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Menu && !shot) {
            shot = true;
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_sound_menu"), &whole));
            plat::user::InjectKeyPress(VK_ESCAPE);
        }
    });
    plat::user::InjectClick(c.x, c.y, 1);
    plat::user::PumpUntilIdle();
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shot);
    EXPECT_EQ(wnd->GetInsertTrack(), 3);

    // The play position in the middle of the view: the scrubber's head on the ruler and its tail
    // down across every row, over the clips; the sound shown selected shows its envelope.
    back->SetHighlighted(TRUE);
    Movie::GetCurrent()->SetPlayerTime(700);
    timeline->SetScrubberPosition(-1);
    timeline->UpdateAll();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(timeline->GetTrack(i)->GetScrubberState(), 1) << i;
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("timeline_scrubber_over_clips"), &whole));
}

}  // namespace
