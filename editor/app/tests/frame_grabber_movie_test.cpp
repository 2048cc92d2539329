// The frame grabber's movie-frame source in the running editor: the grab winds the bench's source
// deck to the scene's tape frame under the player and takes that frame through the box; without
// a scene under the player there is nothing to grab, and a refused tape grabs nothing.
#include <memory>

#include "app_kit.h"
#include "capture/FrameGrabberTool.h"
#include "capture/HardwareManager.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "devices/FrameCode.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/TapeMaker.h"
#include "plat/DisplayTesting.h"
#include "shell/Settings.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"

using namespace app_kit;

namespace {

class FrameGrabberMovieTest : public AppTest {
protected:
    ~FrameGrabberMovieTest() override { Stop(); }
};

TEST_F(FrameGrabberMovieTest, GrabsTheMoviesFrameFromTheScenesTape) {
    if (!OpenScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    kavlo::test::HeldClock clock;
    ASSERT_TRUE(Start());
    TapeMaker::SetPollTimeout(120000);
    Movie* movie = Movie::GetCurrent();
    ClipList& clips = *Movie::GetCurrentClipList();
    // A scene of the sample tape from its frame 300, at 2 seconds into the movie.
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\capture\\sample.avi", 0));
    tape->SetHasTimecode(TRUE);
    const int fps = Timecode::GetFramesPerSecond();
    RefPtr<Clip> scene(new Clip(Scene::SceneOfTape(tape, 0, 100000), 2 * fps, 0));
    scene->SetTrimStart(300);
    scene->SetDuration(4 * fps);
    clips.AddTail(scene);
    movie->SetPlayerTime(2 * fps + 10);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);

    wnd->GetTitleBar()->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    Click(toolbox->GetButtons()->GetButton(6));
    FrameGrabberTool* tool = toolbox->GetFrameGrabberTool(0);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetPreviewState(), FrameGrabberTool::previewRunning) << "the source deck's preview";

    // The movie-frame source: the preview stops and the choice is kept.
    Click(*tool->GetDlgItem(FrameGrabberTool::idMovieScene));
    EXPECT_EQ(tool->GetGrabberSource(), FrameGrabberTool::sourceMovie);
    EXPECT_EQ(app->m_pSettings->GetGrabberSource(), 1);
    EXPECT_EQ(tool->GetPreviewState(), FrameGrabberTool::previewNone);
    EXPECT_FALSE(GetPlayer()->GetStillView()->IsWindowVisible());
    EXPECT_EQ(tool->GetMovieClip(), scene.Get());
    EXPECT_TRUE(tool->GetButton(FrameGrabberTool::idGrab).IsWindowEnabled());

    // Refusing the tape grabs nothing.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
    Click(tool->GetButton(FrameGrabberTool::idGrab));
    EXPECT_FALSE(tool->GetGrab().m_pPicture);

    // Inserted, the tape is wound to the frame and that frame is grabbed.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDOK);
    Click(tool->GetButton(FrameGrabberTool::idGrab));
    FrameGrab& grab = tool->GetGrab();
    ASSERT_TRUE(grab.m_pPicture);
    EXPECT_EQ(grab.m_pPicture->Width(), 640);
    EXPECT_EQ(grab.m_pPicture->Height(), 480);
    const auto code = devices::ReadFrameCodeBgr(grab.m_pPicture->PixelAddress(0, devices::FrameCodeLine(480)), 640);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->tape, 1);
    EXPECT_EQ(code->frame, scene->GetTapePosition().GetValue() + 10);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("frame_grabber_movie_frame"), &whole));

    // Outside any scene there is nothing to fetch.
    movie->SetPlayerTime(0);
    tool->Refresh();
    EXPECT_EQ(tool->GetMovieClip(), nullptr);
    EXPECT_FALSE(tool->GetButton(FrameGrabberTool::idGrab).IsWindowEnabled());

    // With the movie frame chosen, activating the tool leaves the player's graph; with the source
    // deck it is torn down so that the box is free.
    Player* player = GetPlayer();
    for (int source : {FrameGrabberTool::sourceMovie, FrameGrabberTool::sourceDeck}) {
        SCOPED_TRACE(source);
        Click(*tool->GetDlgItem(source == FrameGrabberTool::sourceMovie ? FrameGrabberTool::idMovieScene
                                                                       : FrameGrabberTool::idSourceDeck));
        ASSERT_EQ(tool->GetGrabberSource(), source);
        tool->Activate(false, false);
        player->Invalidate();
        player->Reload();
        ASSERT_FALSE(player->IsDirty());
        tool->Activate(true, false);
        EXPECT_EQ(player->IsDirty() != FALSE, source == FrameGrabberTool::sourceDeck);
    }
    Click(*tool->GetDlgItem(FrameGrabberTool::idMovieScene));

    // Back to the source deck: its preview runs again.
    Click(*tool->GetDlgItem(FrameGrabberTool::idSourceDeck));
    EXPECT_EQ(tool->GetGrabberSource(), FrameGrabberTool::sourceDeck);
    EXPECT_EQ(tool->GetPreviewState(), FrameGrabberTool::previewRunning);
    Stop();
}

}  // namespace
