// CD audio in the running editor on a private X server and the held clock, with the bench's
// sample disc in the simulated drive: the CD tool asks for the new disc's title, lists its tracks
// and previews one from the drive; a trimmed track goes onto the music track at the player's
// time, and the movie's preview starts the drive in step with the clip.
#include <fstream>

#include "app_kit.h"
#include "../../model/tests/cliplist_kit.h"
#include "audio/CdAsset.h"
#include "audio/CdTitleDlg.h"
#include "audio/CdTool.h"
#include "devices/CdDrive.h"
#include "kavlo/AviFixture.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "plat/Clock.h"
#include "plat/DisplayTesting.h"
#include "shell/Settings.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"

using namespace app_kit;

namespace {

class CdWindowTest : public AppTest {
protected:
    void TearDown() override { StopOnBench(); }
    CRect Whole() const {
        CRect whole;
        app->GetMainFrame()->GetWindowRect(&whole);
        return whole;
    }
    static void Click(CWnd& control) {
        CRect r;
        control.GetWindowRect(&r);
        plat::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
        plat::user::PumpUntilIdle();
    }
};

TEST_F(CdWindowTest, ATrackOfTheDiscIsListedPreviewedAndPutOnTheMusicTrack) {
    if (!StartOnBench(true))
        GTEST_SKIP() << "Xvfb is not installed";
    std::shared_ptr<devices::CdDrive> drive = devices::BenchCdDrive();
    ASSERT_TRUE(drive);

    // A movie of one scene, on the time line.
    WriteTestScene();
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
    clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 400), 0, 0, 300));
    ShowOnTimeline(400);
    const CRect whole = Whole();

    // The CD tool: the new disc's title is typed into its dialog.
    plat::dialogs::ScriptedAnswer title;
    title.kind = plat::dialogs::DialogKind::Dialog;
    title.action = [&whole](HWND dialog) {
        ::SetDlgItemTextA(dialog, CdTitleDlg::idTitle, "Bench Songs");
        ::UpdateWindow(::GetDlgItem(dialog, CdTitleDlg::idTitle));
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("cd_title_dialog"), &whole));
    };
    plat::dialogs::PushAnswer(title);
    ZandorView::Get()->ShowToolbox(1, 0);
    Toolbox* toolbox = GetToolbox(0);
    Click(toolbox->GetButtons()->GetButton(Toolbox::toolCd));
    CdTool* tool = toolbox->GetCdTool(0);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(toolbox->GetCurrentTool(), tool);
    EXPECT_EQ(GetSettings()->GetCdTitle("4a4d4120"), "Bench Songs");
    EXPECT_EQ(tool->GetTrackList().GetCount(), 3);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("cd_tool"), &whole));

    // The second track, previewed: the drive plays it from its start.
    tool->GetTrackList().SetCurSel(1);
    tool->SendMessage(WM_COMMAND, MAKEWPARAM(CdTool::idTrackList, CBN_SELENDOK),
                      reinterpret_cast<LPARAM>(tool->GetTrackList().GetSafeHwnd()));
    plat::user::PumpUntilIdle();
    Player* player = GetPlayer();
    ASSERT_TRUE(tool->GetButton(MediaTool::idPlay).IsWindowEnabled());
    Click(tool->GetButton(MediaTool::idPlay));
    ASSERT_TRUE(PumpUntil([&] { return drive->GetMode() == plat::CdDrive::Mode::Playing; }));
    EXPECT_GE(drive->Position(), 32000u) << "track 2 begins 32 s into the disc";
    EXPECT_LT(drive->Position(), 33000u);
    player->Stop();
    ASSERT_TRUE(PumpUntil([&] { return drive->GetMode() != plat::CdDrive::Mode::Playing; }));

    // Trimmed by a second at its start and added at 2 s of the movie.
    const int fps = Timecode::GetFramesPerSecond();
    tool->TrimStart(Timecode(fps));
    tool->TrimEnd(Timecode(6 * fps));
    tool->ReleasePlayer();
    Movie::GetCurrent()->SetPlayerTime(2 * fps);
    player->SetPlayee(Movie::GetCurrent()->GetPlayee());
    plat::user::PumpUntilIdle();
    ASSERT_TRUE(tool->GetAddButton().IsWindowVisible());
    Click(tool->GetAddButton());
    Clip* added = clips.FindClipAt(Timecode(3 * fps), 4, Asset::typeCd, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetStart(), 2 * fps);
    EXPECT_EQ(added->GetTrimStart(), fps);
    EXPECT_EQ(added->GetDuration(), 5 * fps);
    EXPECT_EQ(added->GetCdAsset()->GetTrack(), 1);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("cd_clip_on_music_track"), &whole));

    // The movie's preview from a second before the clip: the drive waits at the clip's place on
    // the disc and starts when the movie reaches the clip.
    toolbox->CloseCurrentTool(0);
    player->SetPlayee(Movie::GetCurrent()->GetPlayee());
    player->SetPosition(Timecode(fps));
    plat::user::PumpUntilIdle();
    const uint64_t played = plat::Clock::PeekMs();
    player->Play();
    ASSERT_TRUE(PumpUntil([&] { return drive->GetMode() == plat::CdDrive::Mode::Playing || !player->IsPlaying(); }));
    ASSERT_TRUE(player->IsPlaying());
    // The graph's threads may run behind the held clock, so the drive can start late but never
    // before the movie has played the second up to the clip; the player's shown position is only
    // refreshed now and then, so the drive's own time tells (within a frame: the graph's clock
    // and the drive round their times apart).
    EXPECT_LE(drive->Position() - 33000 + 1000, plat::Clock::PeekMs() - played + 40) << "not before the clip";
    EXPECT_GE(drive->Position(), 33000u) << "track 2 at 32 s, a second trimmed";
    EXPECT_LT(drive->Position(), 34000u);
    player->Stop();
}

}  // namespace
