// The storyboard: which clips get cells and numbers, the transition slots with the page-end rule,
// following the other tracks, and the player's mark.
#include "../../model/tests/command_kit.h"
#include "content/TransitionSnapshot.h"
#include "plat/Display.h"
#include "shell/ScreenLayout.h"
#include "views/ClipSnapshot.h"
#include "views/Storyboard.h"

using namespace model_kit;

namespace {

class StoryboardTest : public CommandTest {
protected:
    StoryboardTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        GetMovieWnd()->SetViewType(1);
        board = GetMovieWnd()->GetStoryboard();
    }
    ~StoryboardTest() override {
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    // count scenes of 100 frames on the video track, with a 30-frame transition between each two.
    void Scenes(int count, bool transitions) {
        for (int i = 0; i < count; i++) {
            if (i > 0 && transitions)
                Clips().AddTail(TransitionClip(1, 0, 0, 30));
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        }
        Clips().FixTimes(NULL, 1, 0, 0);
    }
    int IndexOf(Clip* clip) {
        for (int i = 0; i < Clips().GetCount(); i++)
            if (At(i) == clip)
                return i;
        return -1;
    }
    std::unique_ptr<ScreenLayout> layout;
    Storyboard* board = NULL;
};

TEST_F(StoryboardTest, AnEmptyMovieShowsNoCellAndNoScrollControls) {
    board->UpdateAll();
    ASSERT_GT(board->GetPageSize(), 1);
    for (int p = 0; p < board->GetPageSize(); p++)
        EXPECT_FALSE(board->GetCell(p)->GetClip());
    EXPECT_FALSE(board->m_bScrollControlsShown);
}

TEST_F(StoryboardTest, ScenesAreNumberedAndTheTransitionSitsBeforeTheSecond) {
    Scenes(2, true);
    Clips().AddTail(GraphicClip(1, 20, 40, true));  // overlay: no cell
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    EXPECT_EQ(board->CountShownClips(), 2);
    EXPECT_EQ(board->GetCell(0)->GetIndex(), 0);
    EXPECT_EQ(board->GetCell(0)->GetNumber(), 1);
    EXPECT_EQ(board->GetCell(1)->GetIndex(), 2);
    EXPECT_EQ(board->GetCell(1)->GetNumber(), 2);
    EXPECT_FALSE(board->GetCell(2)->GetClip());
    EXPECT_FALSE(board->GetSlot(0)->GetClip());
    EXPECT_EQ(board->GetSlot(1)->GetIndex(), 1);
    EXPECT_FALSE(board->GetSlot(2)->GetClip());
}

TEST_F(StoryboardTest, TheLastTransitionOfAFullPageOpensTheNextPage) {
    const int page = board->GetPageSize();
    Scenes(page + 1, true);
    board->UpdateAll();
    EXPECT_TRUE(board->m_bScrollControlsShown);
    // Scene k is clip 2k; the transition after the page's last scene is clip 2 * page - 1.
    EXPECT_EQ(board->GetCell(page - 1)->GetIndex(), 2 * (page - 1));
    EXPECT_EQ(board->GetSlot(page - 1)->GetIndex(), 2 * (page - 1) - 1);
    EXPECT_FALSE(board->GetSlot(page)->GetClip());

    board->PageDown();
    EXPECT_EQ(board->GetCell(0)->GetNumber(), page + 1);
    EXPECT_EQ(board->GetSlot(0)->GetIndex(), 2 * page - 1);
    EXPECT_FALSE(board->GetCell(1)->GetClip());
}

TEST_F(StoryboardTest, SelectingAScenePullsTheClipsThatStartInIt) {
    Scenes(2, false);
    Clips().AddTail(GraphicClip(1, 20, 40, true));   // starts in the first scene
    Clips().AddTail(GraphicClip(1, 120, 40, true));  // starts in the second
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    Clip* early = At(2);
    Clip* late = At(3);
    ASSERT_EQ(late->GetStart(), 120);
    board->SelectViaMouse(1, 0, 0);
    EXPECT_TRUE(At(1)->IsSelected());
    EXPECT_TRUE(late->IsSelected());
    EXPECT_TRUE(late->IsHighlighted());
    EXPECT_FALSE(early->IsSelected());
    board->SelectViaKeyboard(4, 0);  // one step back
    EXPECT_TRUE(At(0)->IsSelected());
    EXPECT_TRUE(early->IsSelected());
    EXPECT_FALSE(late->IsSelected());
}

TEST_F(StoryboardTest, ThePlayingPositionSelectsItsClipAndReleasesTheOneLeftBehind) {
    Scenes(3, false);
    board->UpdateAll();
    board->EnsureVisible(50, true);
    EXPECT_TRUE(At(0)->IsSelected());
    EXPECT_TRUE(At(0)->IsHighlighted());
    int worms = board->m_nWormRedraws;
    board->EnsureVisible(60, true);
    EXPECT_EQ(board->m_nWormRedraws, worms + 1);
    board->EnsureVisible(150, true);
    EXPECT_FALSE(At(0)->IsSelected());
    EXPECT_FALSE(At(0)->IsHighlighted());
    EXPECT_TRUE(At(1)->IsSelected());
    // Standing still, the position only moves the worm.
    board->EnsureVisible(250, false);
    EXPECT_FALSE(At(2)->IsSelected());
    EXPECT_TRUE(At(1)->IsSelected());
}

}  // namespace
