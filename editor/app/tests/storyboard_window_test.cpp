// The storyboard in the running editor, on a private X server: a movie of a dozen scenes with
// transitions and a title keyed into its scene's cell, the cells and their numbers, one drag from
// a cell to another, undone, rubber bands and right clicks, and large thumbnails scrolled by the
// step button.
#include "window_kit.h"
#include "content/GraphicAsset.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorView.h"
#include "views/ClipSnapshot.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"
#include "views/Textlist.h"
#include "views/Toolbox.h"

using namespace app_kit;

namespace {

class StoryboardWindowTest : public WindowTest {};

std::vector<int> Lengths(ClipList& clips) {
    std::vector<int> out;
    for (int i = 0; i < clips.GetCount(); i++)
        if (clips.GetAt(i)->GetAssetType() == 2)
            out.push_back(static_cast<int>(clips.GetAt(i)->GetDuration().GetValue()));
    return out;
}

// Each scene's picture is told apart by its length over a hundred frames.
void StoryboardWindowGivePictures(ClipList& clips) {
    app_kit::GivePictures(clips, [](int length) { return length - 100; });
}

TEST_F(StoryboardWindowTest, ShowsTheMovieAndMovesAClipByDragging) {
    // A dozen scenes told apart by their lengths, with a transition before every other one and
    // a title over the first: a red block on a blue ground, which is keyed out.
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\title.bmp"));
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 12; i++) {
        if (i % 2 == 1) {
            // A transition's picture: a wipe from the ground before it to the one after it.
            RefPtr<Clip> transition = WipeTransition(i);
            ASSERT_TRUE(transition);
            clips.AddTail(transition);
        }
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 100 + i, 40 + 450 * i));
    }
    clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, 20, 40, true));
    clips.FixTimes(NULL, 1, 0, 0);
    StoryboardWindowGivePictures(clips);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(3);
    wnd->SetViewType(1);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();

    Storyboard* board = wnd->GetStoryboard();
    ASSERT_TRUE(board->GetSafeHwnd());
    EXPECT_TRUE(board->IsWindowVisible());
    ASSERT_GE(board->GetPageSize(), 4);
    EXPECT_EQ(board->GetCell(0)->GetNumber(), 1);
    EXPECT_TRUE(board->GetCell(0)->IsWindowVisible());
    const Dib& titled = board->GetCell(0)->GetPicture();
    EXPECT_EQ(titled.GetPixel(titled.Width() / 2, std::abs(titled.Height()) / 2), RGB(255, 0, 0));
    EXPECT_EQ(titled.GetPixel(1, 1), Sky(0));
    EXPECT_FALSE(board->m_downButton.IsWindowVisible());  // the movie fits one page
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_dozen_scenes"), &whole));

    // Drag the first scene onto the border in front of the fourth cell.
    std::vector<int> before = Lengths(clips);
    CRect from, to;
    board->GetCell(0)->GetWindowRect(&from);
    board->GetCell(3)->GetWindowRect(&to);
    CPoint a = from.CenterPoint(), b(to.left + 3, to.CenterPoint().y);
    Drag(a, b);
    std::vector<int> after = Lengths(clips);
    std::vector<int> expected = before;
    expected.erase(expected.begin());
    expected.insert(expected.begin() + 2, before[0]);
    EXPECT_EQ(after, expected);
    StoryboardWindowGivePictures(clips);
    board->UpdateAll();
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_after_drag"), &whole));

    ASSERT_NE(app->m_pUndoer, nullptr);
    app->m_pUndoer->Undo();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Lengths(clips), before);
    StoryboardWindowGivePictures(clips);
    board->UpdateAll();

    // A rubber band from the background over the first two cells selects their scenes.
    auto selected = [&] {
        std::vector<int> out;
        for (int i = 0; i < clips.GetCount(); i++)
            if (clips.GetAt(i)->GetAssetType() == 2 && clips.GetAt(i)->IsSelected())
                out.push_back(static_cast<int>(clips.GetAt(i)->GetDuration().GetValue()));
        return out;
    };
    CRect second;
    board->GetCell(1)->GetWindowRect(&second);
    CPoint p = from.TopLeft() - CSize(4, 4), q = second.CenterPoint() + CSize(6, 6);
    int undoSteps = app->m_pUndoer->GetUndoCount();
    Band(p, q, {CPoint((p.x + q.x) / 2, (p.y + q.y) / 2)});
    EXPECT_EQ(selected(), (std::vector<int>{before[0], before[1]}));
    EXPECT_EQ(app->m_pUndoer->GetUndoCount(), undoSteps + 1);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_rubber_band"), &whole));

    // Dragging one cell of the selection out of the views drags the whole selection; let go
    // where nothing takes it, the selection and the movie stay as they were.
    std::vector<int> lengths = Lengths(clips);
    undoSteps = app->m_pUndoer->GetUndoCount();
    board->GetCell(1)->GetWindowRect(&second);
    CPoint c = second.CenterPoint(), away(c.x, whole.top + 200);
    plat::user::InjectMouseMove(c.x, c.y);
    plat::user::InjectMouseButton(0, true, c.x, c.y);
    plat::user::InjectMouseMove(c.x, c.y - 40);
    plat::user::InjectMouseMove(away.x, away.y);
    plat::user::InjectMouseButton(0, false, away.x, away.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{before[0], before[1]}));
    EXPECT_EQ(Lengths(clips), lengths);
    EXPECT_EQ(app->m_pUndoer->GetUndoCount(), undoSteps);

    // A right click on an unselected cell selects its scene before the menu; on a selected one
    // the selection stays.
    CRect fifth;
    board->GetCell(4)->GetWindowRect(&fifth);
    plat::user::InjectClick(fifth.CenterPoint().x, fifth.CenterPoint().y, 1);
    plat::user::InjectKeyPress(VK_ESCAPE);  // closes the clip menu
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{before[4]}));
    undoSteps = app->m_pUndoer->GetUndoCount();
    plat::user::InjectClick(fifth.CenterPoint().x, fifth.CenterPoint().y, 1);
    plat::user::InjectKeyPress(VK_ESCAPE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{before[4]}));
    EXPECT_EQ(app->m_pUndoer->GetUndoCount(), undoSteps);

    // A rubber band stops the playing movie before it selects.
    Player* player = GetPlayer();
    ASSERT_NE(player, nullptr);
    player->SetPlayState(Player::statePlaying);
    CRect third, fourth;
    board->GetCell(2)->GetWindowRect(&third);
    board->GetCell(3)->GetWindowRect(&fourth);
    p = CPoint(third.left + 4, third.bottom + 3);
    q = fourth.CenterPoint() + CSize(6, -6);
    Band(p, q);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(selected(), (std::vector<int>{before[2], before[3]}));

    // Large thumbnails: fewer and bigger cells, so the dozen scenes need the step buttons and the
    // slider; the down button scrolls one row.
    GetSettings()->SetLargeThumbnails(TRUE);
    board->UpdateAll();
    plat::user::PumpUntilIdle();
    ASSERT_LT(board->GetPageSize(), 12);
    EXPECT_TRUE(board->m_downButton.IsWindowVisible());
    EXPECT_TRUE(board->m_scrollBar.IsWindowVisible());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_large_thumbnails"), &whole));
    CRect down;
    board->m_downButton.GetWindowRect(&down);
    plat::user::InjectClick(down.CenterPoint().x, down.CenterPoint().y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(board->m_nFirstRow, board->GetColumns());
    EXPECT_EQ(board->GetCell(0)->GetNumber(), board->GetColumns() + 1);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_large_scrolled"), &whole));
    GetSettings()->SetLargeThumbnails(FALSE);
    board->UpdateAll();
    plat::user::PumpUntilIdle();

    // With tips on, resting on a cell shows the clip's description.
    GetSettings()->SetToolTips(TRUE);
    CRect seventh;
    board->GetCell(6)->GetWindowRect(&seventh);
    plat::user::InjectMouseMove(seventh.CenterPoint().x, seventh.CenterPoint().y);
    plat::user::InjectMouseMove(seventh.CenterPoint().x + 1, seventh.CenterPoint().y);
    // The moves go through the framework's pre-translation, as the program's message loop sends them.
    PumpAsTheProgram();
    plat::user::PumpFor(1500);
    CToolTipCtrl* tip = AfxGetThreadState()->m_pToolTip;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->IsWindowVisible());
    CString tipText;
    tip->GetWindowText(tipText);
    EXPECT_EQ(tipText, board->GetCell(6)->GetClip()->GetDescription().Left(79));
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_tool_tip"), &whole));
    GetSettings()->SetToolTips(FALSE);

    // In edit mode a double click on a cell opens the toolbox on the clip's tool, in the album's
    // place; undo returns to the tool selected before.
    if (app->GetMode() != 1)
        app->SetMode(1);
    plat::user::PumpUntilIdle();
    CRect second2;
    board->GetCell(1)->GetWindowRect(&second2);
    plat::user::InjectMouseMove(second2.CenterPoint().x, second2.CenterPoint().y);
    plat::user::InjectClick(second2.CenterPoint().x, second2.CenterPoint().y);
    plat::user::InjectClick(second2.CenterPoint().x, second2.CenterPoint().y);
    PumpAsTheProgram();
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(tip->IsWindowVisible());  // the press took the tip away
    EXPECT_EQ(selected(), (std::vector<int>{before[1]}));
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    EXPECT_EQ(toolbox->GetSelectedTool(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("storyboard_double_click_tool"), &whole));

    // The same movie as a text list.
    wnd->SetViewType(3);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(wnd->GetTextlist()->IsWindowVisible());
    EXPECT_FALSE(board->IsWindowVisible());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("textlist_dozen_scenes"), &whole));
}

}  // namespace
