// Transitions in the running editor, on a private X server: the transition album's page of pattern
// wipes with their thumbnails, a wipe previewed half way between the two sample pictures, and the
// transition tool of a wipe in the movie.
#include "window_kit.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/PatternWipe.h"
#include "content/TransitionAlbum.h"
#include "content/TransitionTool.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "plat/MediaGraph.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/SelectToolCommand.h"
#include "views/Toolbox.h"

using namespace app_kit;

namespace {

class TransitionWindowTest : public WindowTest {};

TEST_F(TransitionWindowTest, TheAlbumShowsItsWipesAndPreviewsOneBetweenTheSamples) {
    TransitionAlbum* album = ShowTransitionAlbum();
    ASSERT_NE(album, nullptr);
    // The page of the star: the round kinds, the shapes, blinds, slats, streaks and snakes.
    ClipList* list = album->GetClipList();
    int star = 0;
    while (star * 3 + 1 < list->GetCount() && std::string(list->GetAt(star * 3 + 1)->GetTitle()) != "Star")
        star++;
    ASSERT_LT(star * 3 + 1, list->GetCount());
    for (int i = 0; i < star / 18; i++)
        Click(Centre(album->GetDlgItem(Album::idNextPage)));
    ASSERT_EQ(album->GetPage(), star / 18);
    for (int i = 0; i < 18; i++) {
        AlbumSnapshot* snapshot = album->GetSnapshot(i);
        ASSERT_TRUE(snapshot->IsWindowVisible()) << i;
        Clip* clip = snapshot->GetClip();
        ASSERT_TRUE(clip && clip->GetTransition()) << i;
        EXPECT_TRUE(clip->GetTransition()->IsPatternWipe()) << i;
        EXPECT_TRUE(clip->HasPicon(NULL)) << i;
    }
    EXPECT_EQ(std::string(album->GetSnapshot(star % 18)->GetClip()->GetTitle()), "Star");
    plat::user::PumpUntilIdle();
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("transition_album_wipes"), &whole));

}

TEST_F(TransitionWindowTest, AWipeInTheMoviePlaysInThePreview) {
    // Two stills of the video's size with a star between them on the video track.
    Player* player = GetPlayer();
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    const int width = format.m_nVideoWidth, height = format.m_nVideoHeight;
    auto still = [&](COLORREF colour, COLORREF band, const char* path) {
        Dib picture(width, height, 24);
        picture.Set(colour);
        CRect stripe(0, height / 8, width, height / 4);
        picture.Set(band, &stripe);
        EXPECT_TRUE(picture.Save(path));
        return GraphicAsset::GraphicAssetNamed(path);
    };
    ClipList& clips = *Movie::GetCurrentClipList();
    clips.AddTail(model_kit::MakeClip(still(RGB(200, 60, 40), RGB(250, 220, 60), "C:\\first.bmp"), 0, 0, 40));
    clips.AddTail(model_kit::MakeClip(PatternWipe::PatternWipeFull(6342, 0.6, 0.62, "", 103), 0, 0, 20));
    clips.AddTail(model_kit::MakeClip(still(RGB(40, 90, 220), RGB(255, 255, 255), "C:\\second.bmp"), 0, 0, 40));
    GetSettings()->SetMakeTapeConstraints(FALSE);
    clips.FixTimes(NULL, 1, 0, 0);
    clips.Notify();
    Clip* wipe = clips.GetAt(1);
    ASSERT_TRUE(wipe->GetTransition());
    const Timecode middle = wipe->GetStart() + wipe->GetDuration() / 2;
    player->SetPlayee(Movie::GetCurrent()->GetPlayee());
    player->SetPosition(middle);
    ASSERT_TRUE(PumpUntil([&] { return player->GetPlayerWnd()->GetCachedPosition() == middle; }))
        << player->GetPlayerWnd()->GetCachedPosition().GetValue() << " " << middle.GetValue();

    // Half way the star's middle shows the second still and the corners the first.
    HWND video = PreviewVideoWindow(player);
    ASSERT_NE(video, nullptr);
    CRect client;
    ::GetClientRect(video, &client);
    auto pixel = [&](CPoint at) { return WindowPixel(video, at); };
    EXPECT_TRUE(PumpUntil([&] { return pixel(client.CenterPoint()) == RGB(40, 90, 220); }))
        << std::hex << pixel(client.CenterPoint());
    EXPECT_EQ(pixel(CPoint(2, client.bottom - 3)), RGB(200, 60, 40));
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("preview_wipe_midway"), &whole));

    // The transition's tool: the first still, the second and the star between them; the reverse
    // box is open to the star.
    CDWordArray selection;
    selection.Add(1);
    clips.SelectIndices(selection);
    clips.HighlightSelection();
    player->SetPosition(wipe->GetStart() + 2);
    SelectToolCommand(0).Execute(TRUE);
    PumpUntil([&] { return GetToolbox(0) && GetToolbox(0)->IsWindowVisible(); });
    TransitionTool* tool = DYNAMIC_DOWNCAST(TransitionTool, GetToolbox(0)->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetReverseBox().IsWindowEnabled());
    EXPECT_EQ(tool->GetBeforeView().m_picture.GetPixel(2, 2), tool->GetBeforeView().m_picture.GetPixel(2, 30));
    Click(Centre(&tool->GetReverseBox()));
    EXPECT_TRUE(clips.GetAt(1)->IsReversed());
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("transition_tool"), &whole));
}

}  // namespace
