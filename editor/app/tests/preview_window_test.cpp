// The preview in the running editor, on a private X server: the open movie's pictures show in the
// player's video area, a seek from the slider shows its frame, play runs to the end with the
// counter, the transport and the storyboard following, and the desktop is saved while a frame of
// the movie shows.
#include <chrono>
#include <fstream>
#include <thread>

#include "app_kit.h"
#include "../../model/tests/cliplist_kit.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "kavlo/AviFixture.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/DisplayTesting.h"
#include "plat/MediaGraph.h"
#include "shell/ScreenLayout.h"
#include "shell/SmallDialogs.h"
#include "shell/Settings.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"

using namespace app_kit;

namespace {

class PreviewWindowTest : public AppTest {
protected:
    // A file of gradient pictures at 15 a second, each frame told apart by its blue.
    void WriteAvi(const char* name, int width, int height, int frames) {
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        video.format = kavlo::test::BitmapFormat(width, height, 24, BI_RGB);
        for (int i = 0; i < frames; i++)
            video.chunks.push_back(kavlo::test::TestPicture(width, height, i));
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux(std::string("drive_c/") + name), kavlo::test::MakeAvi({video})));
    }
};

TEST_F(PreviewWindowTest, TheOpenMoviePlaysInThePlayersVideoArea) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    plat::display::VirtualX x(1024, 768);
    plat::display::Configure(1024, 768, 32);
    ASSERT_TRUE(plat::display::StartPresenting("Kavlo 400"));
    kavlo::test::HeldClock clock;
    std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
    ASSERT_TRUE(Start());
    Player* player = GetPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetPlayerWnd(), nullptr);
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    const int width = format.m_nVideoWidth, height = format.m_nVideoHeight;

    // Two scenes joined by a dissolve, a title over the second, then a score of short scenes, so
    // that the storyboard needs more than one page.
    WriteAvi("a.avi", width, height, 20);
    WriteAvi("b.avi", width, height, 20);
    ClipList& clips = *Movie::GetCurrentClipList();
    auto scene = [&](const char* name, int duration) {
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed(name, 0));
        return model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 40), 0, 0, duration);
    };
    clips.AddTail(scene("C:\\a.avi", 40));
    clips.AddTail(model_kit::TransitionClip(Transition::typeDissolve, 0, 0, 10));
    clips.AddTail(scene("C:\\b.avi", 40));
    for (int i = 0; i < 40; i++)
        clips.AddTail(scene(i % 2 ? "C:\\a.avi" : "C:\\b.avi", 20));
    RefPtr<Dib> title(new Dib(width, height, 32));
    const CRect box(width / 4, height / 3, width * 3 / 4, height * 2 / 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            BYTE* p = title->GetBits() + (size_t(y) * width + x) * 4;
            bool in = box.PtInRect(CPoint(x, height - 1 - y));
            p[0] = in ? 40 : 0;   // an opaque orange box, clear around it
            p[1] = in ? 140 : 0;
            p[2] = in ? 250 : 0;
            p[3] = in ? 255 : 0;
        }
    clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetOfDib(title), 1, 40, 40, true));
    // Without the limits of making a tape, so that the dissolve overlaps both scenes.
    GetSettings()->SetMakeTapeConstraints(FALSE);
    clips.FixTimes(NULL, 1, 0, 0);
    ASSERT_EQ(clips.GetLength(), 870);
    clips.Notify();
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(1);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();

    // A seek from the slider shows its frame: the title over b.
    player->SendMessage(WM_RANGE_POSITION, Player::idSlider, 30);
    ASSERT_TRUE(PumpUntil([&] { return player->GetPlayerWnd()->GetCachedPosition() == 60; })) << player->GetPosition();
    EXPECT_EQ(player->GetPosition(), 60);
    EXPECT_EQ(player->m_counter.GetTime(), 60);
    EXPECT_EQ(player->m_slider.GetPos(), 30);
    EXPECT_EQ(CString(app->m_pUndoer->PeekUndo()->GetCommandName()), "Seek");

    // The renderer's window lies in the player's video area, and the picture fills it: the
    // title's box at its middle, the gradient at its corner.
    HWND video = PreviewVideoWindow(player);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(::IsWindowVisible(video));
    EXPECT_TRUE(::IsChild(player->GetSafeHwnd(), video));
    CRect shown, area(*GetScreenLayout()->GetVideoPreviewRect());
    ::GetWindowRect(video, &shown);
    player->ScreenToClient(&shown);
    EXPECT_EQ(shown.TopLeft(), area.TopLeft());
    CRect client;
    ::GetClientRect(video, &client);
    auto pixel = [&](CPoint at) { return WindowPixel(video, at); };
    EXPECT_TRUE(PumpUntil([&] { return pixel(client.CenterPoint()) == RGB(250, 140, 40); }))
        << std::hex << pixel(client.CenterPoint());
    EXPECT_NE(pixel(CPoint(client.right - 2, 2)), RGB(250, 140, 40));
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("preview_title_frame"), &whole));

    // Play from the button: the counter and the storyboard follow to the end, where a recorded
    // stop leaves the play button up.
    CRect play;
    player->GetDlgItem(Player::idPlay)->GetWindowRect(&play);
    plat::user::InjectClick(play.CenterPoint().x, play.CenterPoint().y);
    plat::user::PumpUntilIdle();
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    EXPECT_EQ(player->GetPosition(), 869);
    EXPECT_EQ(player->m_counter.GetTime(), 869);
    EXPECT_EQ(player->m_play.GetCheck(), 0);
    EXPECT_EQ(CString(app->m_pUndoer->PeekUndo()->GetCommandName()), "Stop");
    Storyboard* board = wnd->GetStoryboard();
    ASSERT_NE(board, nullptr);
    EXPECT_GT(board->GetFirstScreenPosition(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("preview_after_play"), &whole));
    Stop();
    plat::display::StopPresenting();
}

// The credits play in the player's still picture: the video window steps aside while they run and
// comes back when a key ends them.
TEST_F(PreviewWindowTest, TheCreditsTakeTheVideosPlaceUntilAKeyEndsThem) {
    kavlo::test::HeldClock clock;
    std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
    ASSERT_TRUE(Start());
    Player* player = GetPlayer();
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    WriteAvi("a.avi", format.m_nVideoWidth, format.m_nVideoHeight, 20);
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
    clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 40), 0, 0, 40));
    clips.FixTimes(NULL, 1, 0, 0);
    clips.Notify();
    player->SendMessage(WM_RANGE_POSITION, Player::idSlider, 10);
    HWND video = NULL;
    ASSERT_TRUE(PumpUntil([&] {
        video = PreviewVideoWindow(player);
        return video && ::IsWindowVisible(video);
    }));
    bool hiddenMeanwhile = false;
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = 0;
    answer.action = [&](HWND dialog) {
        hiddenMeanwhile = !::IsWindowVisible(video);
        ::PostMessageA(dialog, WM_KEYDOWN, 'A', 0);
    };
    plat::dialogs::PushAnswer(answer);
    ZandorView::Get()->SendMessage(WM_GUIDED_TOUR_OR_CREDITS, 0, 0);
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 0u);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(::IsWindowVisible(video));
    Stop();
}

}  // namespace
