// The toolbox in the running editor, on a private X server: the title bar's toolbox button slides
// the toolbox open with the tool that fits the selected clip under the player, the tool follows
// the selection, the tool buttons switch tools, and the editor's modes are shown after it.
#include "app_kit.h"
#include "../../model/tests/cliplist_kit.h"
#include "audio/WaveAsset.h"
#include "content/GraphicAsset.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/DisplayTesting.h"
#include "shell/ZandorView.h"
#include "views/GraphicTool.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"
#include "views/VideoTool.h"

using namespace app_kit;

namespace {

class ToolboxWindowTest : public AppTest {};

TEST_F(ToolboxWindowTest, TheToolboxSlidesOpenWithTheToolOfTheSelectedClip) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    plat::display::VirtualX x(1024, 768);
    plat::display::Configure(1024, 768, 32);
    ASSERT_TRUE(plat::display::StartPresenting("Kavlo 400"));
    ASSERT_TRUE(Start());

    // Two scenes, a title over the first and a sound effect.
    Dib still;
    ASSERT_TRUE(still.Create(80, 60, 24));
    still.Set(RGB(0, 0, 255));
    CRect block(20, 15, 60, 45);
    still.Set(RGB(255, 0, 0), &block);
    ASSERT_TRUE(still.Save("C:\\title.bmp"));
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    clips.AddTail(model_kit::SceneClip(tape, 0, 0, 150, 40));
    clips.AddTail(model_kit::SceneClip(tape, 0, 0, 200, 400));
    clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, 20, 60, true));
    clips.AddTail(model_kit::MakeClip(RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 300)), 3, 10, 90, true));
    clips.FixTimes(NULL, 1, 0, 0);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    wnd->UpdateView(1);
    Movie* movie = Movie::GetCurrent();
    auto selectAt = [&](int index, int time) {
        CDWordArray one;
        one.Add(index);
        clips.SelectIndices(one);
        clips.HighlightSelection();
        movie->SetPlayerTime(time);
        GetPlayer()->SetPlayee(movie->GetPlayee());
        wnd->UpdateView(1);
    };
    selectAt(1, 200);  // the second scene
    plat::user::PumpUntilIdle();

    CFrameWnd* frame = app->GetMainFrame();
    CRect whole;
    frame->GetWindowRect(&whole);
    // The title bar's toolbox button opens it as one undoable step.
    MovieTitleBar* bar = wnd->GetTitleBar();
    ASSERT_NE(bar, nullptr);
    CRect button;
    bar->GetDlgItem(MovieTitleBar::idToolbox)->GetWindowRect(&button);
    plat::user::InjectClick(button.CenterPoint().x, button.CenterPoint().y);
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    EXPECT_TRUE(toolbox->IsWindowVisible());
    ASSERT_NE(toolbox->GetCurrentTool(), nullptr);
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(VideoTool)));
    EXPECT_TRUE(bar->IsToolboxButtonChecked());
    EXPECT_EQ(toolbox->GetTrimmerTool()->GetLoadedClip(), clips.GetAt(1));
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("toolbox_video_tool"), &whole));

    // Selecting the title under the player switches to the graphic tool in its edit state.
    selectAt(2, 30);
    toolbox->RefreshCurrentTool();
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(GraphicTool)));
    EXPECT_EQ(toolbox->GetSelectedTool(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("toolbox_graphic_tool"), &whole));

    // The tool buttons: the graphic tool's new-title state, the CD tool and the frame grabber.
    struct Shot {
        int index;
        const char* name;
    };
    clips.ClearSelection();
    clips.ClearHighlights();
    for (Shot shot : {Shot{2, "toolbox_new_title"}, Shot{5, "toolbox_cd_tool"}, Shot{6, "toolbox_frame_grabber"}}) {
        // The CD tool asks for the title of the bench's new disc: not now.
        if (shot.index == 5)
            plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
        CRect r;
        toolbox->GetButtons()->GetButton(shot.index).GetWindowRect(&r);
        plat::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
        plat::user::PumpUntilIdle();
        EXPECT_EQ(toolbox->GetSelectedTool(), shot.index);
        EXPECT_TRUE(toolbox->GetButtons()->GetButton(shot.index).GetCheck());
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(shot.name), &whole));
    }
    app->m_pUndoer->Undo();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(toolbox->GetSelectedTool(), 5);

    // The other modes, with the toolbox open before each: capture and make movie close it.
    for (auto [mode, name] : {std::pair<int, const char*>{0, "toolbox_mode_capture"}, {2, "toolbox_mode_make_movie"},
                              {1, "toolbox_mode_edit"}}) {
        if (!ZandorView::Get()->m_bToolboxShown)
            bar->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
        plat::user::PumpUntilIdle();
        app->SetMode(mode);
        plat::user::PumpUntilIdle();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole));
    }
    EXPECT_TRUE(GetMovieMakerWnd()->GetSafeHwnd());
    Stop();
}

}  // namespace
