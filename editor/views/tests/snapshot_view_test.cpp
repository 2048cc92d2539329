// The snapshot view's paging, its upside-down slider, scrolls as recorded commands and the
// automatic scrolling while a drag is held over its edges.
#include "../../model/tests/command_kit.h"
#include "views/SnapshotView.h"

using namespace model_kit;

namespace {

// Two rows of six cells over every clip of the movie.
class Grid : public SnapshotView {
public:
    int GetColumns() override { return 6; }
    int GetRows() override { return 2; }
    void RedrawChangedClips(bool) override {}
};

class SnapshotViewTest : public CommandTest {
protected:
    SnapshotViewTest() : CommandTest(true) {}
    void Fill(int count) {
        for (int i = 0; i < count; i++)
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        Clips().FixTimes(NULL, 1, 0, 0);
        grid.UpdateAll();
    }
    // The clip the current view was last asked to show by a scroll command.
    int Shown() { return GetMovieView()->m_nShownClip; }
    Grid grid;
};

TEST_F(SnapshotViewTest, AFullPageHidesTheScrollControlsAndGoesBackToTheStart) {
    grid.m_nFirstRow = 6;
    Fill(12);
    EXPECT_FALSE(grid.m_bScrollControlsShown);
    EXPECT_EQ(grid.m_nFirstRow, 0);
    EXPECT_FALSE(grid.CanPageDown());
    EXPECT_FALSE(grid.CanPageUp());
}

TEST_F(SnapshotViewTest, ThirteenClipsGiveThreeRowsWithTheSliderUpsideDown) {
    Fill(13);
    EXPECT_TRUE(grid.m_bScrollControlsShown);
    EXPECT_EQ(grid.m_nMaxRow, 2);
    EXPECT_EQ(grid.m_nMaxFirstVisible, 12);
    EXPECT_EQ(grid.m_nSliderMax, 2);
    EXPECT_EQ(grid.m_nSliderPos, 2);

    EXPECT_TRUE(grid.CanPageDown());
    EXPECT_FALSE(grid.CanPageUp());
    grid.PageDown();
    EXPECT_EQ(grid.m_nFirstRow, 12);
    EXPECT_EQ(grid.m_nSliderPos, 0);
    EXPECT_FALSE(grid.CanPageDown());
    EXPECT_TRUE(grid.CanPageUp());
    grid.PageUp();
    EXPECT_EQ(grid.m_nFirstRow, 0);
}

TEST_F(SnapshotViewTest, ScrollsStayWithinTheRowsAndTheSliderRecordsOnlyChanges) {
    Fill(13);
    int before = undoer.GetUndoCount();
    grid.OnSliderMoved(2);  // where it stands
    EXPECT_EQ(undoer.GetUndoCount(), before);
    grid.OnSliderMoved(1);
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_EQ(Shown(), 6);

    grid.OnStepButton(1702);  // one row up from the first row
    EXPECT_EQ(Shown(), 0);
    grid.ScrollTo(12);
    grid.OnStepButton(1703);  // one row down from the last row
    EXPECT_EQ(Shown(), 12);
    grid.ScrollTo(6);
    grid.OnSliderPage(false);
    EXPECT_EQ(Shown(), 0);
    grid.OnSliderPage(true);
    EXPECT_EQ(Shown(), 12);
}

TEST_F(SnapshotViewTest, AHeldDragScrollsOneRowPerInterval) {
    Fill(13);
    grid.ScrollTo(6);
    const int top = 10, bottom = 200;
    EXPECT_FALSE(grid.AutoScroll(100, top, bottom, 1000));  // over the rows
    EXPECT_TRUE(grid.AutoScroll(250, top, bottom, 1600));
    EXPECT_EQ(Shown(), 12);
    EXPECT_FALSE(grid.AutoScroll(250, top, bottom, 1800));
    EXPECT_TRUE(grid.AutoScroll(5, top, bottom, 2100));
    EXPECT_EQ(Shown(), 0);
}

}  // namespace
