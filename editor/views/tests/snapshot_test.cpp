// Snapshots: their clip, the rubber-band preview, and drags that start only outside the start
// rectangle.
#include <functional>
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "kavlo/HeldClock.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "views/ClipSnapshot.h"
#include "views/Snapshot.h"
#include "model/Dib.h"

using namespace model_kit;

namespace {

class SnapshotTest : public ModelTest {
protected:
    SnapshotTest() : ModelTest(false) {
        // A fixed desktop size, set before any window is made, keeps the screen coordinates the
        // same in each test.
        plat::display::Configure(640, 480, 32);
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), NULL,
                        0);
        list = new ClipList;
        for (int i = 0; i < 3; i++)
            list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, i * 100, 100));
        for (int i = 0; i < 3; i++) {
            // The cells are 80 wide with gaps of 10, so their left edges are at 10, 100 and 190
            // and the last ends at 270, inside the parent's 300.
            cells[i].Create(CRect(10 + i * 90, 10, 90 + i * 90, 90), &parent, 1500 + i);
            cells[i].SetClip(i, list);
        }
    }
    ~SnapshotTest() override {
        // Removed first, so no step of a test can run while the windows are being destroyed.
        plat::user::SetModalIdleHook(nullptr);
        for (Snapshot& cell : cells)
            cell.DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        ::ReleaseCapture();
    }
    // Answers screen coordinates, which the injected mouse input uses.
    CPoint ScreenCentre(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return r.CenterPoint();
    }
    // Presses the left button on the cell, then begins a drag that the steps answer.
    BOOL Drag(Snapshot& cell, std::vector<std::function<void()>> steps) {
        CPoint c = ScreenCentre(cell);
        // The move, the press and the pumping come before the drag begins, so the button already
        // counts as held on the cell.
        plat::user::InjectMouseMove(c.x, c.y);
        plat::user::InjectMouseButton(0, true, c.x, c.y);
        plat::user::PumpUntilIdle();
        size_t next = 0;
        // Plays one step each time the drag's own loop goes idle, so each input is dealt with
        // before the next. When the steps run out the hook does nothing, so the last step must be
        // one that ends the loop.
        plat::user::SetModalIdleHook([&](plat::user::ModalKind, HWND) {
            if (next < steps.size())
                steps[next++]();
        });
        DropSource source;
        // The whole cell is the start rectangle, in screen coordinates.
        cell.GetWindowRect(&source.m_rectStartDrag);
        BOOL started = source.OnBeginDrag(&parent);
        plat::user::SetModalIdleHook(nullptr);
        // Released whatever the outcome, so the next drag begins with the button up.
        plat::user::InjectMouseButton(0, false, c.x, c.y);
        plat::user::PumpUntilIdle();
        return started;
    }

    kavlo::test::HeldClock clock;
    CWnd parent;
    RefPtr<ClipList> list;
    Snapshot cells[3];
};

TEST_F(SnapshotTest, HoldsTheListsClipAndForgetsIt) {
    EXPECT_EQ(cells[1].GetIndex(), 1);
    EXPECT_EQ(cells[1].GetClip().Get(), list->GetAt(1));
    // The list has only clips 0 to 2: the cell keeps the index 7 but holds no clip.
    cells[1].SetClip(7, list);
    EXPECT_EQ(cells[1].GetIndex(), 7);
    EXPECT_FALSE(cells[1].GetClip());
    cells[2].Clear();
    EXPECT_EQ(cells[2].GetIndex(), -1);
    EXPECT_FALSE(cells[2].IsSelected());
    // Filled beforehand, so the check shows that the text is emptied and not merely left alone.
    CString text = "x";
    cells[2].GetToolTipText(text);
    EXPECT_TRUE(text.IsEmpty());
    CString name;
    cells[0].GetWindowText(name);
    EXPECT_EQ(std::string(name), "ZandorSnapshot");
}

TEST_F(SnapshotTest, RubberBandPreviewShowsInsideOrTogglesWithControl) {
    list->GetAt(0)->SetSelected(TRUE);
    list->GetAt(0)->SetHighlighted(TRUE);
    // The band covers the centres of cells 0 and 1.
    CRect band(ScreenCentre(cells[0]) - CSize(5, 5), ScreenCentre(cells[1]) + CSize(5, 5));
    // Without control the band alone decides: cells whose centre it covers show as selected, the
    // others do not.
    for (Snapshot& cell : cells)
        cell.PreviewInRect(band, 0);
    EXPECT_TRUE(cells[0].IsShownSelected());
    EXPECT_TRUE(cells[1].IsShownSelected());
    EXPECT_FALSE(cells[2].IsShownSelected());
    // With control, covered cells show the opposite of their real selection, not of the last
    // preview. Cell 1 is already previewed as selected but is not selected itself, so it still
    // shows as selected.
    for (Snapshot& cell : cells)
        cell.PreviewInRect(band, MK_CONTROL);
    EXPECT_FALSE(cells[0].IsShownSelected());
    EXPECT_TRUE(cells[1].IsShownSelected());
    EXPECT_FALSE(cells[2].IsShownSelected());
    // The selection itself is untouched.
    EXPECT_TRUE(cells[0].IsSelected());
    EXPECT_FALSE(cells[1].IsSelected());
}

TEST_F(SnapshotTest, DragStartsOnlyWhenTheMouseLeavesTheStartRectangle) {
    CPoint c = ScreenCentre(cells[0]);
    // Makes a step that moves the mouse later, holding its own copy of the point.
    auto move = [](CPoint p) { return [p] { plat::user::InjectMouseMove(p.x, p.y); }; };
    // The centre is 40 pixels from the cell's sides, so a move by 10 stays inside and the move by
    // 200 leaves and starts the drag.
    EXPECT_TRUE(Drag(cells[0], {move(c + CSize(10, 0)), move(c + CSize(200, 0))}));
    // Letting go inside, pressing Escape and pressing the other button each end the wait without a
    // drag.
    EXPECT_FALSE(Drag(cells[0], {move(c + CSize(10, 0)), [c] { plat::user::InjectMouseButton(0, false, c.x, c.y); }}));
    EXPECT_FALSE(Drag(cells[0], {[] { plat::user::InjectKeyPress(VK_ESCAPE); }}));
    EXPECT_FALSE(Drag(cells[0], {[c] { plat::user::InjectMouseButton(1, true, c.x, c.y); }}));
    // However the wait ended, the mouse must not stay captured.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // The right button is let go again, or later tests of this program would start with it held.
    plat::user::InjectMouseButton(1, false, c.x, c.y);
    plat::user::PumpUntilIdle();
}

TEST(ClipSnapshotWorm, FillsFromTwoPixelsAndStopsAtTheClipsEnd) {
    const struct {
        int t, d, width;
    } cases[] = {{0, 100, 2}, {1, 100, 2}, {50, 100, 76}, {99, 100, 149}, {100, 100, -1}, {-1, 100, -1}, {0, 0, -1}};
    // The widths fit 151 * t / d, rounded and at least 2: 50 of 100 gives 75.5, so 76, and 99
    // gives 149. A time before 0 or at the end, or a clip of no length, gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(ClipSnapshot::WormWidth(151, c.t, c.d), c.width) << c.t << "/" << c.d;
}

// A picture whose left half is red and right half blue.
Dib Halves(int width, int height) {
    Dib picture;
    picture.Create(width, height, 24);
    // All is filled blue first, then the left half is painted over in red.
    picture.Set(RGB(0, 0, 255));
    CRect left(0, 0, width / 2, height);
    picture.Set(RGB(255, 0, 0), &left);
    return picture;
}

TEST_F(SnapshotTest, APiconOfAnotherWidthIsScaledIntoThePictureAndOneOfItsWidthCopied) {
    // A picture of 40 by 30 inside a frame of 80 by 80, with grey around it to show any drawing
    // past its edges.
    const CRect picture(10, 10, 50, 40);
    Dib frame;
    ASSERT_TRUE(frame.Create(80, 80, 24));
    frame.Set(RGB(128, 128, 128));
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), grey = RGB(128, 128, 128);
    Clip* clip = list->GetAt(0);
    struct Case {
        int width, height;
        bool anyWidth;
        // The picture's last row is 39, as its bottom edge 40 is not part of it; a copied picon 20
        // high starts at row 10 and ends at 29.
        int lastRow;  // the bottom row of the picture that the picon covers
    };
    // Wider and narrower picons fill the picture; one of its width but shorter keeps its height.
    for (Case c : {Case{80, 60, false, 39}, Case{20, 15, true, 39}, Case{40, 20, false, 29}}) {
        SCOPED_TRACE(c.width);
        Dib source = Halves(c.width, c.height);
        CRect size(0, 0, c.width, c.height);
        ASSERT_TRUE(clip->SetPicon(size, source));
        clip->GetPicon()->SetAnyWidth(c.anyWidth);
        cells[0].Draw(frame, picture);
        // The result is read from the cell's own frame and not from the one passed in.
        const Dib& drawn = cells[0].m_frame;
        EXPECT_EQ(drawn.GetPixel(picture.left + 2, picture.top + 2), red);
        // Blue here proves scaling: the left 40 columns of the picon 80 wide are all red, so one
        // that was only cut off would show red. The points lie away from the middle, where scaling
        // may blend the colours.
        EXPECT_EQ(drawn.GetPixel(picture.right - 3, picture.top + 2), blue);
        EXPECT_EQ(drawn.GetPixel(picture.right - 3, c.lastRow), blue);
        // For the scaled picons this row is just below the picture; for the copied one it is
        // inside, left uncovered.
        EXPECT_EQ(drawn.GetPixel(picture.right - 3, c.lastRow + 1), grey);
        EXPECT_EQ(drawn.GetPixel(picture.left - 1, picture.top + 2), grey);
        EXPECT_EQ(drawn.GetPixel(picture.right, picture.top + 2), grey);
    }
}

}  // namespace
