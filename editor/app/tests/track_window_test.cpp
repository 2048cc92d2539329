// The tracks in the running editor, on a private X server: a movie with clips on every row
// (scenes and transitions, a title over them, a sound effect, music), and a sound effect dragged
// along its row with the mouse, then undone.
#include "app_kit.h"
#include "../../model/tests/cliplist_kit.h"
#include "audio/WaveAsset.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/DisplayTesting.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class TrackWindowTest : public AppTest {};

COLORREF Sky(int i) { return RGB(120 + (i * 37) % 120, 160 + (i * 23) % 90, 230 - (i * 11) % 60); }
COLORREF Ground(int i) { return RGB(40 + (i * 53) % 160, 70 + (i * 29) % 120, 30 + (i * 41) % 100); }

// The tape's file is not there: each scene gets a picture of its own, told apart by its length.
void GivePictures(ClipList& clips) {
    for (int i = 0; i < clips.GetCount(); i++) {
        Clip* scene = clips.GetAt(i);
        if (scene->GetAssetType() != 2)
            continue;
        const int n = static_cast<int>(scene->GetDuration().GetValue()) / 10;
        Dib picture;
        picture.Create(160, 120, 24);
        picture.Set(Ground(n));
        CRect sky(0, 0, 160, 50);
        picture.Set(Sky(n), &sky);
        scene->SetPicon(CRect(0, 0, 160, 120), picture);
    }
}

TEST_F(TrackWindowTest, ShowsClipsOnEveryRowAndDragsASoundAlongItsRow) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    plat::display::VirtualX x(1024, 768);
    plat::display::Configure(1024, 768, 32);
    ASSERT_TRUE(plat::display::StartPresenting("Kavlo 400"));
    ASSERT_TRUE(Start());

    // A title: a red block on a blue ground.
    Dib still;
    ASSERT_TRUE(still.Create(80, 60, 24));
    still.Set(RGB(0, 0, 255));
    CRect block(20, 15, 60, 45);
    still.Set(RGB(255, 0, 0), &block);
    ASSERT_TRUE(still.Save("C:\\title.bmp"));

    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 6; i++) {
        if (i > 0) {
            RefPtr<Clip> transition = model_kit::TransitionClip(1, 0, 0, 30);
            Dib wipe;
            ASSERT_TRUE(wipe.Create(48, 48, 24));
            wipe.Set(Ground(i));
            for (int y = 0; y < 48; y++) {
                CRect part(0, y, 47 - y, y + 1);
                wipe.Set(Ground(i - 1), &part);
            }
            ASSERT_TRUE(transition->SetPicon(CRect(0, 0, 48, 48), wipe));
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

    CFrameWnd* frame = app->GetMainFrame();
    CRect whole;
    frame->GetWindowRect(&whole);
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
    plat::user::InjectMouseMove(a.x, a.y);
    plat::user::InjectMouseButton(0, true, a.x, a.y);
    plat::user::InjectMouseMove(a.x + 30, a.y);
    plat::user::InjectMouseMove(b.x, b.y);
    plat::user::InjectMouseMove(b.x + 1, b.y);
    plat::user::InjectMouseButton(0, false, b.x + 1, b.y);
    plat::user::PumpUntilIdle();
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
