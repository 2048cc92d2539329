// The mouse on the track rows, with the time line's windows on the headless desktop and input
// injected: a click is one selection step that also moves the play position, rubber bands across
// the rows with shift and control, clip drags that move or copy (past the movie's end they land at
// its end), drags that are cancelled or dropped nowhere, and edges that a drag trims by the
// distance dragged while a click or a double click on them changes nothing.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>
#include <string>

#include "../../model/tests/command_kit.h"
#include "audio/VolumeChanger.h"
#include "audio/VolumeList.h"
#include "track_kit.h"
#include "audio/WaveAsset.h"
#include "content/Library.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"
#include "views/Timeline.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/Track.h"
#include "views/SelectToolCommand.h"
#include "views/Trimmer.h"
#include "shell/ZandorApp.h"
#include "content/Transition.h"
#include "shell/Settings.h"
#include "model/MoveSelectedClipsCommand.h"
#include "model/DeleteClipsCommand.h"

using namespace model_kit;

namespace {

class TrackGestureTest : public TrackRowsTest {
protected:
    TrackGestureTest() {
        plat::display::Configure(1024, 768, 32);
        StartRows();
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        // Scenes told apart by their lengths, a sound effect and a piece of music.
        for (int length : {100, 110, 120})
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, length));
        Clips().FixTimes(NULL, 1, 0, 0);
        Sound(3, 20, 60);
        Sound(4, 150, 100);
        timeline = GetTimeline();
        GetPlayer()->SetPlayee(movie->GetPlayee());
        GetMovieWnd()->SetViewType(2);
        EXPECT_TRUE(timeline->CreateView(&parent));
        timeline->ShowWindow(SW_SHOW);
        // One frame per pixel.
        timeline->SetTimeRange(0, timeline->GetTrackArea().Width(), FALSE);
        plat::user::PumpUntilIdle();
    }
    ~TrackGestureTest() override {
        plat::user::SetModalIdleHook(nullptr);
        for (UINT key : {VK_SHIFT, VK_CONTROL})
            plat::user::InjectKey(key, false);
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        ::ReleaseCapture();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    void Sound(int track, int start, int duration) {
        RefPtr<Clip> clip = MakeClip(RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 300)), track, start, duration, true);
        Clips().InsertSorted(clip);
        Clips().LinkClips();
    }
    // A point of a row at a movie time, on the screen.
    CPoint At(int kind, int time) {
        Track* row = timeline->GetTrack(kind);
        CRect r;
        row->GetWindowRect(&r);
        return CPoint(r.left + timeline->TimeToX(time), r.CenterPoint().y);
    }
    // Presses the left button at from (with the keys held) and answers each modal idle turn with
    // the next step.
    void Gesture(CPoint from, std::vector<std::function<void()>> steps, std::vector<UINT> keys = {}) {
        for (UINT key : keys)
            plat::user::InjectKey(key, true);
        plat::user::InjectMouseMove(from.x, from.y);
        plat::user::PumpUntilIdle();
        size_t next = 0;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind, HWND) {
            if (next < steps.size())
                steps[next++]();
        });
        plat::user::InjectMouseButton(0, true, from.x, from.y);
        plat::user::PumpUntilIdle();
        plat::user::SetModalIdleHook(nullptr);
        if (::GetKeyState(VK_LBUTTON) < 0)
            plat::user::InjectMouseButton(0, false, from.x, from.y);
        for (UINT key : keys)
            plat::user::InjectKey(key, false);
        plat::user::PumpUntilIdle();
    }
    static std::function<void()> Move(CPoint p) {
        return [p] { plat::user::InjectMouseMove(p.x, p.y); };
    }
    static std::function<void()> Release(CPoint p) {
        return [p] { plat::user::InjectMouseButton(0, false, p.x, p.y); };
    }
    std::vector<int> MainLengths() {
        std::vector<int> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            if (Clips().GetAt(i)->GetTrack() == 0)
                out.push_back(static_cast<int>(Clips().GetAt(i)->GetDuration().GetValue()));
        return out;
    }
    std::vector<int> Selected() {
        std::vector<int> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            if (Clips().GetAt(i)->IsSelected())
                out.push_back(i);
        return out;
    }
    int IndexOf(int track, int start) {
        for (int i = 0; i < Clips().GetCount(); i++)
            if (Clips().GetAt(i)->GetTrack() == track && Clips().GetAt(i)->GetStart() == start)
                return i;
        return -1;
    }

    kavlo::test::HeldClock clock;
    CWnd parent;
    Timeline* timeline = NULL;
};

TEST_F(TrackGestureTest, AClickIsOneSelectionStepThatAlsoMovesThePlayPosition) {
    const int before = undoer.GetUndoCount();
    CPoint p = At(0, 150);
    Gesture(p, {Release(p)});
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(0, 100)});
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    // The selection step shows the clip's start while it is in view.
    EXPECT_EQ(movie->GetPlayerTime(), 100);
    // With the music's start scrolled out of view the pressed time is shown.
    timeline->SetTimeRange(170, timeline->GetSpan(), FALSE);
    CPoint q = At(4, 200);
    Gesture(q, {Release(q)});
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(4, 150)});
    EXPECT_EQ(movie->GetPlayerTime(), 200);
    EXPECT_EQ(undoer.GetUndoCount(), before + 2);
    undoer.Undo();
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(0, 100)});
}

TEST_F(TrackGestureTest, RubberBandsSelectAcrossTheRowsAddingWithShiftAndTogglingWithControl) {
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // From empty sound-effect space up over the first scene and the sound effect.
    CPoint from = At(3, 95);
    CPoint to = At(0, 30);
    Gesture(from, {Move(from + CSize(0, -5)), Move(to), Release(to)});
    EXPECT_EQ(Selected(), sorted({IndexOf(0, 0), IndexOf(3, 20)}));
    // With shift, a band over the music adds it.
    CPoint m1 = At(4, 140), m2 = At(4, 300) + CSize(0, 5);
    Gesture(m1, {Move(m1 + CSize(3, 0)), Move(m2), Release(m2)}, {VK_SHIFT});
    EXPECT_EQ(Selected(), sorted({IndexOf(0, 0), IndexOf(3, 20), IndexOf(4, 150)}));
    // With control, a band over the sound effect and the music toggles both.
    CPoint c1 = At(4, 60), c2 = At(3, 160);
    Gesture(c1, {Move(c1 + CSize(3, 0)), Move(c2), Release(c2)}, {VK_CONTROL});
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(0, 0)});
    // A plain click on empty space clears the selection.
    CPoint empty = At(3, 300);
    Gesture(empty, {Release(empty)});
    EXPECT_TRUE(Selected().empty());
}

TEST_F(TrackGestureTest, DraggingAClipMovesItAndWithControlCopiesIt) {
    const int before = undoer.GetUndoCount();
    // The first scene, dragged far past the movie's end: it lands at the end.
    CPoint from = At(0, 50);
    CPoint past = At(0, 600);
    Gesture(from, {Move(from + CSize(15, 0)), Move(past), Move(past + CSize(1, 0)), Release(past + CSize(1, 0))});
    EXPECT_EQ(MainLengths(), (std::vector<int>{110, 120, 100}));
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    undoer.Undo();
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 110, 120}));

    // With control the same drag copies.
    Gesture(from, {Move(from + CSize(15, 0)), Move(past), Move(past + CSize(1, 0)), Release(past + CSize(1, 0))},
            {VK_CONTROL});
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 110, 120, 100}));
    undoer.Undo();
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 110, 120}));
}

TEST_F(TrackGestureTest, EscapeEndsADragAsAClickAndADropNowhereChangesNothing) {
    const int before = undoer.GetUndoCount();
    CPoint from = At(0, 150);
    CPoint past = At(0, 250);
    // Escape gives the drag up: the press counts as a click on the scene, and nothing moves.
    Gesture(from, {Move(from + CSize(15, 0)), Move(past), [] { plat::user::InjectKeyPress(VK_ESCAPE); }});
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 110, 120}));
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(0, 100)});

    // The selected scene taken out of the time line into empty space: no target takes it, and
    // neither the movie nor the selection changes.
    CRect area;
    timeline->GetWindowRect(&area);
    CPoint outside(area.right + 5, area.bottom + 5);
    CPoint first = At(0, 50);
    Gesture(from, {Move(from + CSize(15, 0)), Move(outside), Release(outside)}, {VK_SHIFT});
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 110, 120}));
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(0, 100)});
    (void)first;
}


TEST_F(TrackGestureTest, RightClickSelectsTheClipAloneOrClearsAndSeeksOnEmptySpace) {
    Select({0, 1});
    const int before = undoer.GetUndoCount();
    Track* video = timeline->GetTrack(0);
    // A selected clip keeps the selection.
    video->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(timeline->TimeToX(50), 10));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
    EXPECT_EQ(undoer.GetUndoCount(), before);
    // An unselected one becomes the only selected clip, shift or not.
    const int third = IndexOf(0, 210);
    video->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(timeline->TimeToX(250), 10));
    EXPECT_EQ(Selected(), std::vector<int>{third});
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_EQ(GetMovieWnd()->GetInsertTrack(), 0);
    EXPECT_EQ(GetMovieWnd()->GetInsertPosition(), 250);
    // Empty space: the selection is cleared and the position moved, two steps; the view then
    // follows the play position to the scene under it.
    Track* effects = timeline->GetTrack(3);
    effects->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(timeline->TimeToX(120), 10));
    EXPECT_EQ(movie->GetPlayerTime(), 120);
    EXPECT_EQ(Selected(), std::vector<int>{IndexOf(0, 100)});
    EXPECT_EQ(undoer.GetUndoCount(), before + 3);
    EXPECT_EQ(GetMovieWnd()->GetInsertTrack(), 3);
    // Past the movie's end the seek stops at its last frame, where the scrubber stands too; the
    // insert point is the time clicked.
    const int last = Clips().GetLength().GetValue() - 1;
    const int beyond = last + 70;
    effects->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(timeline->TimeToX(beyond), 10));
    EXPECT_EQ(movie->GetPlayerTime(), last);
    EXPECT_EQ(timeline->GetScrubberPosition(), last);
    EXPECT_NEAR(GetMovieWnd()->GetInsertPosition().GetValue(), beyond, 1);
}

TEST_F(TrackGestureTest, DoubleClicksOpenTheRowsToolInEditMode) {
    Toolbox* toolbox = view->GetToolbox(1);
    ASSERT_TRUE(toolbox);
    toolbox->SelectTool(1, 0);
    auto doubleClick = [&](int kind, int time) {
        timeline->GetTrack(kind)->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(timeline->TimeToX(time), 10));
        plat::user::PumpUntilIdle();
    };
    // Outside edit mode a double click is only a press.
    app.SetMode(0);
    doubleClick(3, 400);
    EXPECT_EQ(toolbox->GetSelectedTool(), 1);
    app.SetMode(1);
    const struct {
        int kind, time, tool;
    } cases[] = {
        {3, 400, 3},  // sound-effect row: the voice-over recorder
        {4, 400, 4},  // music row: the music generator
        {2, 400, 0},  // primary audio row
        {1, 400, 1},  // empty overlay row: a new title there (no designer here), the tool stays
        {4, 200, 0},  // a clip: the media tool for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.kind << " at " << c.time);
        toolbox->SelectTool(1, 0);
        doubleClick(c.kind, c.time);
        EXPECT_EQ(toolbox->GetSelectedTool(), c.tool);
    }
    // Empty space also moves the play position there.
    doubleClick(3, 320);
    EXPECT_EQ(movie->GetPlayerTime(), 320);
}

TEST_F(TrackGestureTest, TheMoveCursorShowsOverASelectedClipThatCanBeReordered) {
    Track* video = timeline->GetTrack(0);
    Track* effects = timeline->GetTrack(3);
    video->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(timeline->TimeToX(50), 10));
    EXPECT_EQ(video->GetLastCursorId(), 0);
    Select({static_cast<DWORD>(IndexOf(0, 0)), static_cast<DWORD>(IndexOf(3, 20))});
    video->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(timeline->TimeToX(50), 10));
    EXPECT_EQ(video->GetLastCursorId(), 151);
    effects->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(timeline->TimeToX(50), 10));
    EXPECT_EQ(effects->GetLastCursorId(), 151);
    // A selected scene alone on its row has nothing to be reordered with.
    Clips().RemoveAll();
    Clips().AddTail(SceneClip(Tape("C:\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    Select({0});
    video->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(timeline->TimeToX(50), 10));
    EXPECT_EQ(video->GetLastCursorId(), 0);
}

// The cursor the track shows is the common library's cursor of that id, not the arrow.
::testing::AssertionResult ShowsLibraryCursor(const ResourceLibraries& libraries, int id) {
    HCURSOR wanted = libraries.LoadCursor(MAKEINTRESOURCE(id));
    if (!wanted)
        return ::testing::AssertionFailure() << "the library has no cursor " << id;
    if (::GetCursor() != wanted)
        return ::testing::AssertionFailure() << "cursor " << id << " is not the one shown";
    return ::testing::AssertionSuccess();
}

TEST_F(TrackGestureTest, EveryEditingCursorIsInTheCommonLibraryWithItsHotSpotAtTheMiddle) {
    const HCURSOR arrow = ::LoadCursorA(NULL, IDC_ARROW);
    const int ids[] = {151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162};
    std::vector<HCURSOR> cursors;
    for (int id : ids) {
        SCOPED_TRACE(testing::Message() << "cursor " << id);
        HCURSOR cursor = libraries->LoadCursor(MAKEINTRESOURCE(id));
        ASSERT_NE(cursor, (HCURSOR)NULL);
        EXPECT_NE(cursor, arrow);
        EXPECT_EQ(libraries->FindResourceHandle(MAKEINTRESOURCE(id), RT_GROUP_CURSOR), libraries->GetCommonLibrary());
        ICONINFO info = {};
        ASSERT_TRUE(::GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 16u);
        EXPECT_EQ(info.yHotspot, 16u);
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        cursors.push_back(cursor);
    }
    // All of them drawn side by side, three times their size, on grey so that both the black
    // strokes and their white rims show.
    const int scale = 3, cell = 32 * scale + 8, perRow = 6;
    const int width = cell * perRow, height = cell * ((static_cast<int>(cursors.size()) + perRow - 1) / perRow);
    CWnd sheet;
    ASSERT_TRUE(sheet.CreateEx(0, AfxRegisterWndClass(0), "cursors", WS_POPUP | WS_VISIBLE,
                               CRect(0, 0, width, height), NULL, 0));
    plat::user::PumpUntilIdle();
    {
        CClientDC dc(&sheet);
        CDC small;
        small.CreateCompatibleDC(&dc);
        CBitmap picture;
        picture.CreateCompatibleBitmap(&dc, 32, 32);
        CBitmap* old = small.SelectObject(&picture);
        dc.FillSolidRect(0, 0, width, height, RGB(128, 128, 128));
        for (int i = 0; i < static_cast<int>(cursors.size()); i++) {
            small.FillSolidRect(0, 0, 32, 32, RGB(128, 128, 128));
            EXPECT_TRUE(::DrawIconEx(small.GetSafeHdc(), 0, 0, cursors[i], 32, 32, 0, NULL, DI_NORMAL));
            const int x = i % perRow * cell + 4, y = i / perRow * cell + 4;
            dc.StretchBlt(x, y, 32 * scale, 32 * scale, &small, 0, 0, 32, 32, SRCCOPY);
            // The hot spot, marked beside the picture.
            dc.FillSolidRect(x + 16 * scale, y - 4, scale, 3, RGB(255, 0, 0));
            dc.FillSolidRect(x - 4, y + 16 * scale, 3, scale, RGB(255, 0, 0));
        }
        small.SelectObject(old);
    }
    CRect shown;
    sheet.GetWindowRect(&shown);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("track_editing_cursors"), &shown));
    sheet.DestroyWindow();
}

TEST_F(TrackGestureTest, TheTrimCursorsShownAreTheLibrarysOwn) {
    Track* video = timeline->GetTrack(0);
    // The cut between two selected scenes: the right one cannot start before its source does.
    Select({static_cast<DWORD>(IndexOf(0, 0)), static_cast<DWORD>(IndexOf(0, 100))});
    CPoint cut = At(0, 100);
    plat::user::InjectMouseMove(cut.x, cut.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(video->GetLastCursorId(), Trimmer::cursorCutAtLower);
    EXPECT_TRUE(ShowsLibraryCursor(*libraries, Trimmer::cursorCutAtLower));
    // One clip's end, free to move, and dragged down to its lower limit. The hover over the cut
    // left the trimmer ready; the next move away ends that.
    Select({static_cast<DWORD>(IndexOf(0, 100))});
    CPoint away = At(0, 150);
    plat::user::InjectMouseMove(away.x, away.y);
    plat::user::PumpUntilIdle();
    CPoint edge = At(0, 209);
    plat::user::InjectMouseMove(edge.x, edge.y);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(video->GetLastCursorId(), Trimmer::cursorEdge);
    EXPECT_TRUE(ShowsLibraryCursor(*libraries, Trimmer::cursorEdge));
    plat::user::InjectMouseButton(0, true, edge.x, edge.y);
    plat::user::PumpUntilIdle();
    ASSERT_TRUE(timeline->IsTrimming());
    // Dragged back past the clip's start the edge stops at its lower limit and says so.
    for (int t : {180, 20}) {
        CPoint p = At(0, t);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    EXPECT_EQ(video->GetLastCursorId(), Trimmer::cursorAtLower);
    EXPECT_TRUE(ShowsLibraryCursor(*libraries, Trimmer::cursorAtLower));
    CPoint last = At(0, 20);
    plat::user::InjectMouseButton(0, false, last.x, last.y);
    plat::user::PumpUntilIdle();
}

TEST_F(TrackGestureTest, DraggingASelectedClipsEndTrimsItLiveAndRecordsOneStepAtRelease) {
    const int main = IndexOf(0, 100);
    Select({static_cast<DWORD>(main)});
    Clip* clip = Clips().GetAt(main);
    Track* video = timeline->GetTrack(0);
    const int before = undoer.GetUndoCount();
    // Over the end the cursor offers the edge, a frame inside it.
    CPoint edge = At(0, 209);
    plat::user::InjectMouseMove(edge.x, edge.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(video->GetLastCursorId(), 154);
    plat::user::InjectMouseButton(0, true, edge.x, edge.y);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(timeline->IsTrimming());
    // The press leaves the end where it was; the drag moves it as far as the pointer goes, so it
    // stays the frame to the pointer's right.
    EXPECT_EQ(clip->GetEnd(), 210);
    for (int t : {230, 260, 245}) {
        CPoint p = At(0, t);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::PumpUntilIdle();
        EXPECT_EQ(clip->GetEnd(), t + 1);
        // Live: the clips after it follow and the player shows the new end.
        const int after = IndexOf(0, t + 1);
        ASSERT_GE(after, 0) << "the clips after do not follow";
        EXPECT_EQ(Clips().GetAt(after)->GetDuration(), 120);
        EXPECT_EQ(movie->GetPlayerTime(), t + 1 - Timecode::GetFramesPerSample());
    }
    timeline->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    plat::user::PumpUntilIdle();
    CRect shown;
    timeline->GetWindowRect(&shown);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("trim_clip_end"), &shown));
    EXPECT_EQ(undoer.GetUndoCount(), before);
    CPoint last = At(0, 245);
    plat::user::InjectMouseButton(0, false, last.x, last.y);
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(timeline->IsTrimming());
    EXPECT_FALSE(video->GetTrimmer()->IsActive());
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 146, 120}));
    undoer.Undo();
    EXPECT_EQ(MainLengths(), (std::vector<int>{100, 110, 120}));
}

// Every edge the mouse can take, pressed a few pixels inside it: a click or a double click leaves
// every clip as it was and records no trim (a double click in edit mode records only the tool it
// opens); a drag moves the edge by the distance dragged, not to the pointer, as one undo step.
TEST_F(TrackGestureTest, AClickOrDoubleClickOnAnEdgeChangesNothingAndADragTrimsByTheDistanceDragged) {
    // Scenes at 0, 80 and 190 with a dissolve from 80 to 100 between the first two, each with 50
    // frames of its source before it, so that every edge of theirs can move either way; a still
    // on the overlay row, a sound effect and music.
    Clips().RemoveAll();
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(TransitionClip(Transition::typeDissolve, 0, 0, 20));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 110));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 120));
    Clips().FixTimes(NULL, 1, 0, 0);
    for (int i : {0, 2, 3})
        Clips().GetAt(i)->SetTrimStart(Clips().GetAt(i)->GetSourceStart() + 50);
    Clips().InsertSorted(GraphicClip(1, 200, 60, true));
    Sound(3, 20, 60);
    Sound(4, 150, 100);
    Clips().Notify();
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = view->GetToolbox(1);
    ASSERT_TRUE(toolbox);
    app.SetMode(1);

    // The n-th clip of a clip-list track, found afresh (an undo makes new clips).
    auto clipOf = [&](int track, int n) -> Clip* {
        for (int i = 0; i < Clips().GetCount(); i++)
            if (Clips().GetAt(i)->GetTrack() == track && n-- == 0)
                return Clips().GetAt(i);
        return nullptr;
    };
    auto shape = [&] {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < Clips().GetCount(); i++) {
            Clip* c = Clips().GetAt(i);
            out.push_back({c->GetTrack(), static_cast<int>(c->GetStart().GetValue()),
                           static_cast<int>(c->GetDuration().GetValue()),
                           static_cast<int>(c->GetTrimStart().GetValue())});
        }
        return out;
    };
    struct Clipref {
        int track, n;
    };
    const struct Case {
        const char* edge;
        int row;                         // the row pressed
        std::vector<Clipref> selected;
        Clipref grabbed;
        bool end;                        // the grabbed clip's end, else its start
        int drag;                        // frames (one a pixel) the pointer is dragged
    } cases[] = {
        {"a scene's start", 0, {{0, 3}}, {0, 3}, false, 20},
        {"a scene's end", 0, {{0, 2}}, {0, 2}, true, 20},
        {"a scene's end on the sound row", 2, {{0, 2}}, {0, 2}, true, 20},
        {"the cut before a scene, both sides selected", 0, {{0, 2}, {0, 3}}, {0, 3}, false, 20},
        {"the cut after a scene, both sides selected", 0, {{0, 2}, {0, 3}}, {0, 2}, true, 20},
        {"a transition's start", 0, {{0, 1}}, {0, 1}, false, -10},
        {"a still's start", 1, {{1, 0}}, {1, 0}, false, 10},
        {"a still's end", 1, {{1, 0}}, {1, 0}, true, 10},
        {"a sound effect's start", 3, {{3, 0}}, {3, 0}, false, 10},
        {"a sound effect's end", 3, {{3, 0}}, {3, 0}, true, 10},
        {"the music's start", 4, {{4, 0}}, {4, 0}, false, 10},
        {"the music's end", 4, {{4, 0}}, {4, 0}, true, 10},
    };
    const CString toolStep = SelectToolCommand(0).GetName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        for (int i = 0; i < Clips().GetCount(); i++)
            Clips().GetAt(i)->SetSelected(FALSE);
        for (const Clipref& r : c.selected)
            clipOf(r.track, r.n)->SetSelected(TRUE);
        Clips().HighlightSelection();
        plat::user::PumpUntilIdle();
        auto edge = [&] {
            Clip* g = clipOf(c.grabbed.track, c.grabbed.n);
            return static_cast<int>((c.end ? g->GetEnd() : g->GetStart()).GetValue());
        };
        // A start trimmed on the main track keeps its place and the clips after close up, so the
        // trim shows in the grabbed clip's length.
        auto length = [&] { return static_cast<int>(clipOf(c.grabbed.track, c.grabbed.n)->GetDuration().GetValue()); };
        const int at = edge(), was = length(), trimmed = was + (c.end ? c.drag : -c.drag);
        // In the lower part of the row, below the volume line of the sound rows.
        CRect r;
        timeline->GetTrack(c.row)->GetWindowRect(&r);
        const CPoint p(At(c.row, at + (c.end ? -3 : 3)).x, r.bottom - r.Height() / 5);
        const auto before = shape();
        const int steps = undoer.GetUndoCount();
        // Presses apart in time, so that no two gestures pair into a double click.
        auto apart = [] { plat::Clock::Advance(1000); };

        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::PumpUntilIdle();
        if (!timeline->GetTrack(c.row)->GetTrimmer()->IsActive()) {
            ADD_FAILURE() << "the edge is not offered";
            continue;
        }
        // Whatever a gesture recorded is undone before the next one.
        auto backToStart = [&] {
            while (undoer.GetUndoCount() > steps)
                undoer.Undo();
            EXPECT_EQ(shape(), before);
        };
        plat::user::InjectClick(p.x, p.y);
        plat::user::PumpUntilIdle();
        EXPECT_FALSE(timeline->IsTrimming());
        EXPECT_EQ(shape(), before) << "click";
        EXPECT_EQ(undoer.GetUndoCount(), steps) << "click";
        backToStart();
        apart();

        toolbox->SelectTool(1, 0);
        plat::user::InjectDoubleClick(p.x, p.y);
        plat::user::PumpUntilIdle();
        EXPECT_FALSE(timeline->IsTrimming());
        EXPECT_EQ(shape(), before) << "double click";
        EXPECT_EQ(toolbox->GetSelectedTool(), 0);
        // The one step is the tool's: the undo after it has no trim to take back.
        EXPECT_EQ(undoer.GetUndoCount(), steps + 1) << "double click";
        if (undoer.GetUndoCount() > steps)
            EXPECT_EQ(std::string(undoer.PeekUndo()->GetCommandName()), std::string(toolStep));
        backToStart();
        apart();

        const CPoint q(p.x + c.drag, p.y);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectMouseButton(0, true, p.x, p.y);
        plat::user::PumpUntilIdle();
        for (int x : {q.x + (c.drag > 0 ? 5 : -5), q.x}) {
            plat::user::InjectMouseMove(x, p.y);
            plat::user::PumpUntilIdle();
        }
        EXPECT_EQ(edge(), at + c.drag) << "live";
        EXPECT_EQ(length(), trimmed) << "live";
        plat::user::InjectMouseButton(0, false, q.x, q.y);
        plat::user::PumpUntilIdle();
        EXPECT_EQ(length(), trimmed);
        EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
        undoer.Undo();
        EXPECT_EQ(shape(), before);
        backToStart();
        apart();
    }
}

// ---- painting ------------------------------------------------------------------------------------

TEST_F(TrackGestureTest, MarkersTakeTheirKindsColourOnTheTargetAndItsPartnerAndInvertElsewhere) {
    auto colours = [&] {
        std::vector<COLORREF> out;
        for (int i = 0; i < 5; i++)
            out.push_back(timeline->GetTrack(i)->GetMarkerColour());
        return out;
    };
    const COLORREF inverted = static_cast<COLORREF>(-1);
    const COLORREF green = layout->GetTimelineColor1(), yellow = layout->GetTimelineColor3(),
                   red = layout->GetTimelineColor2();
    struct Case {
        int target;
        int kind;
        std::vector<COLORREF> expected;
    };
    const COLORREF own = RGB(1, 2, 3);
    const Case cases[] = {
        // A title on the graphic row: coloured there only.
        {1, 1, {inverted, yellow, inverted, inverted, inverted}},
        // The video row and the primary audio row show a drop together, from either side.
        {0, 0, {green, inverted, green, inverted, inverted}},
        {2, 2, {red, inverted, red, inverted, inverted}},
        // Any other kind is the colour itself.
        {4, static_cast<int>(own), {inverted, inverted, inverted, inverted, own}},
    };
    for (const Case& c : cases) {
        timeline->MarkRange(40, 90, timeline->GetTrack(c.target), c.kind);
        EXPECT_EQ(colours(), c.expected) << c.target << " " << c.kind;
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(timeline->GetTrack(i)->GetMarkerBar(0).left, 40) << i;
            EXPECT_EQ(timeline->GetTrack(i)->GetMarkerBar(1).left, 90) << i;
        }
    }
    // Clearing hides them on every row.
    timeline->ClearMarks();
    timeline->ClearMarks();
    for (int i = 0; i < 5; i++)
        for (int bar : {0, 1})
            EXPECT_TRUE(::IsRectEmpty(&timeline->GetTrack(i)->GetMarkerBar(bar))) << i;
}

TEST_F(TrackGestureTest, TheScrubberIsShownOnEveryRowAndDrawnOnceByThePaintingPass) {
    auto states = [&] {
        std::vector<int> out;
        for (int i = 0; i < 5; i++)
            out.push_back(timeline->GetTrack(i)->GetScrubberState());
        return out;
    };
    movie->SetPlayerTime(60);
    timeline->SetScrubberPosition(-1);
    EXPECT_EQ(states(), std::vector<int>(5, 2));
    // The pass draws the tail on each row, which then counts as drawn.
    timeline->UpdateAll();
    EXPECT_TRUE(timeline->UpdateTracks());
    EXPECT_EQ(states(), std::vector<int>(5, 1));
    // A move asks every row to draw it again; trimming hides it everywhere.
    movie->SetPlayerTime(90);
    timeline->SetScrubberPosition(-1);
    EXPECT_EQ(states(), std::vector<int>(5, 2));
    timeline->SetTrimming(TRUE);
    timeline->SetScrubberPosition(-1);
    EXPECT_EQ(states(), std::vector<int>(5, 0));
    timeline->SetTrimming(FALSE);
}

TEST_F(TrackGestureTest, ABandPreviewShowsTheClipsOfEveryRowButThePrimaryAudioAndTheBandCollectsThem) {
    // A band in timeline coordinates from the sound effect's row up over the first two scenes.
    CRect window;
    timeline->GetWindowRect(&window);
    CPoint a = At(0, 30) - window.TopLeft(), b = At(3, 105) - window.TopLeft();
    CRect band(a, b);
    timeline->SelectViaTrackerRect(band, 0, TRUE);
    EXPECT_TRUE(Clips().GetAt(IndexOf(0, 0))->IsHighlighted());
    EXPECT_TRUE(Clips().GetAt(IndexOf(0, 100))->IsHighlighted());
    EXPECT_TRUE(Clips().GetAt(IndexOf(3, 20))->IsHighlighted());
    EXPECT_FALSE(Clips().GetAt(IndexOf(0, 210))->IsHighlighted());
    EXPECT_FALSE(Clips().GetAt(IndexOf(4, 150))->IsHighlighted());
    EXPECT_TRUE(Selected().empty());
    // The final band selects what it collected on all rows.
    timeline->SelectViaTrackerRect(band, 0, FALSE);
    std::vector<int> expected = {IndexOf(0, 0), IndexOf(0, 100), IndexOf(3, 20)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Selected(), expected);
}

class EnvelopeDragTest : public TrackGestureTest {
protected:
    // The sound effect at 20..80 is shown selected, so its envelope can be edited.
    EnvelopeDragTest() {
        effect = Clips().GetAt(IndexOf(3, 20));
        effect->SetHighlighted(TRUE);
        CRect client;
        row()->GetClientRect(&client);
        height = client.Height();
    }
    Track* row() { return timeline->GetTrack(3); }
    // A point of the sound-effect row at a time and a level, on the screen.
    CPoint AtLevel(int time, int level) {
        CRect r;
        row()->GetWindowRect(&r);
        return CPoint(r.left + timeline->TimeToX(time), r.top + height - LevelToPixel(level, height));
    }
    int LevelAt(CPoint p) {
        CRect r;
        row()->GetWindowRect(&r);
        return PixelToLevel(height - (p.y - r.top), height);
    }
    // Press, moves and release as injected input; check runs after each move.
    void Drag(CPoint from, std::vector<CPoint> path, const std::function<void()>& check = {}) {
        plat::user::InjectMouseMove(from.x, from.y);
        plat::user::InjectMouseButton(0, true, from.x, from.y);
        plat::user::PumpUntilIdle();
        for (CPoint p : path) {
            plat::user::InjectMouseMove(p.x, p.y);
            plat::user::PumpUntilIdle();
            if (check)
                check();
        }
        CPoint end = path.empty() ? from : path.back();
        plat::user::InjectMouseButton(0, false, end.x, end.y);
        plat::user::PumpUntilIdle();
    }
    // The clip's own points as (time, level).
    std::vector<std::pair<int, int>> Points() {
        std::vector<std::pair<int, int>> out;
        if (VolumeList* own = effect->GetVolumeList())
            for (int i = 0; i < own->GetCount(); i++)
                out.emplace_back(own->GetAt(i).GetTime().GetValue(), own->GetAt(i).GetLevel());
        return out;
    }
    // The clip's own envelope: 500 at its start, 900 at 30 in the clip.
    void GiveTwoPointEnvelope() {
        VolumeList* envelope = new VolumeList(Timecode(60));
        envelope->AddVolumeSetting(VolumeSetting(500, 0));
        envelope->AddVolumeSetting(VolumeSetting(900, 30));
        effect->SetVolumeList(envelope);
        Clips().Notify();
    }
    Clip* effect = NULL;
    int height = 0;
};

TEST_F(EnvelopeDragTest, ADraggedPointIsOneUndoStepAndUndoRestoresTheClipsEnvelope) {
    const int before = undoer.GetUndoCount();
    // A press on the flat line between points, dragged up and right: a new point, shown live.
    const CPoint to = AtLevel(60, 800);
    const int level = LevelAt(to);
    std::vector<std::pair<int, int>> live;
    Drag(AtLevel(50, 500), {AtLevel(55, 700), to}, [&] { live = Points(); });
    EXPECT_EQ(live, (std::vector<std::pair<int, int>>{{40, level}}));
    EXPECT_EQ(Points(), live);
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_FALSE(row()->IsEditing());
    VolumeList* track = row()->GetVolumeList();
    ASSERT_EQ(track->GetCount(), 2);
    EXPECT_EQ(track->GetAt(1), VolumeSetting(level, 60));

    // The new point pressed and dragged left and down: it moves, one more step.
    const CPoint moved = AtLevel(45, 300);
    const int lower = LevelAt(moved);
    Drag(AtLevel(60, 800), {moved});
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{25, lower}}));
    EXPECT_EQ(undoer.GetUndoCount(), before + 2);

    // Undo puts the point back, then takes it away.
    undoer.Undo();
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{40, level}}));
    undoer.Undo();
    EXPECT_TRUE(Points().empty());
    EXPECT_EQ(row()->GetVolumeList()->GetCount(), 1);
    EXPECT_EQ(undoer.GetUndoCount(), before);
    // Redo makes both edits again.
    undoer.Redo();
    undoer.Redo();
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{25, lower}}));
}

TEST_F(EnvelopeDragTest, MovesOfAPointInARowUndoAsOneStep) {
    GiveTwoPointEnvelope();
    const int before = undoer.GetUndoCount();
    Drag(AtLevel(50, 900), {AtLevel(60, 700)});
    effect->SetHighlighted(TRUE);
    const CPoint last = AtLevel(40, 200);
    Drag(AtLevel(60, LevelAt(AtLevel(60, 700))), {last});
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{0, 500}, {20, LevelAt(last)}}));
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    undoer.Undo();
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{0, 500}, {30, 900}}));
}

TEST_F(EnvelopeDragTest, PressesOffTheLineOrOnAnUnselectedClipEditNothing) {
    const int before = undoer.GetUndoCount();
    // The mouse counts at the level it stands for: a press whose level lies within 4 pixels of the
    // line is an edit, one 5 or more away is not (levels truncate, so the mouse's own distance
    // may be a pixel more).
    CRect r;
    row()->GetWindowRect(&r);
    const int line = LevelToPixel(500, height);
    Clip* clip = effect;
    bool seen4 = false, seen5 = false;
    for (int off = -10; off <= 10; off++) {
        const int away = std::abs(LevelToPixel(PixelToLevel(line + off, height), height) - line);
        seen4 = seen4 || away == 4;
        seen5 = seen5 || away == 5;
        EXPECT_EQ(row()->GetVolumeChanger()->HitTest(clip, 0, timeline->TimeToX(50), height - line - off) != FALSE,
                  away <= 4)
            << off;
    }
    EXPECT_TRUE(seen4 && seen5);
    const int lineY = r.top + height - line;
    // A clip not shown selected keeps its envelope.
    effect->SetHighlighted(FALSE);
    EXPECT_FALSE(row()->GetVolumeChanger()->HitTest(clip, 0, timeline->TimeToX(50), lineY - r.top));
    effect->SetHighlighted(TRUE);
    // An insert dragged far below the track adds nothing and records nothing.
    Drag(AtLevel(50, 500), {CPoint(AtLevel(50, 500).x, r.bottom + 20)});
    EXPECT_TRUE(Points().empty());
    EXPECT_EQ(undoer.GetUndoCount(), before);
}

TEST_F(EnvelopeDragTest, APointDraggedBelowTheTrackIsDeletedAndAMoveStaysBetweenNeighboursAndInsideTheClip) {
    GiveTwoPointEnvelope();
    const int before = undoer.GetUndoCount();
    CRect r;
    row()->GetWindowRect(&r);
    Drag(AtLevel(50, 900), {CPoint(AtLevel(50, 900).x, r.bottom + 20)});
    // The point at 50 (30 in the clip) goes; the clip keeps only the start point.
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{0, 500}}));
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    undoer.Undo();
    EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{0, 500}, {30, 900}}));
    // Undo put the shown selection back to the selection; show the clip selected again.
    effect->SetHighlighted(TRUE);
    // The clip's first point (20 on the track) moves between the track's start point and the
    // point at 50, but not into the empty space before the clip.
    VolumeChanger* changer = row()->GetVolumeChanger();
    ASSERT_TRUE(changer->HitTest(effect, 0, timeline->TimeToX(20), height - LevelToPixel(500, height)));
    EXPECT_EQ(changer->GetHitMode(), 2);
    EXPECT_EQ(changer->GetPointIndex(), 1);
    EXPECT_EQ(changer->GetCursorId(), 161);
    EXPECT_EQ(changer->GetLeftLimit(), 20);
    EXPECT_EQ(changer->GetRightLimit(), 49);
}

TEST_F(EnvelopeDragTest, TheEnvelopeCursorsShownAreTheLibrarysOwn) {
    GiveTwoPointEnvelope();
    // Over a movable point, then over the line between points.
    const struct {
        CPoint at;
        int id;
    } cases[] = {{AtLevel(50, 900), 161}, {AtLevel(30, 500 + (900 - 500) * 10 / 30), 160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.id);
        plat::user::InjectMouseMove(c.at.x, c.at.y);
        plat::user::PumpUntilIdle();
        EXPECT_EQ(row()->GetLastCursorId(), c.id);
        EXPECT_TRUE(ShowsLibraryCursor(*libraries, c.id));
    }
    // While the point is dragged the point's cursor stays.
    plat::user::InjectMouseMove(cases[0].at.x, cases[0].at.y);
    plat::user::InjectMouseButton(0, true, cases[0].at.x, cases[0].at.y);
    plat::user::PumpUntilIdle();
    const CPoint to = AtLevel(55, 700);
    plat::user::InjectMouseMove(to.x, to.y);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(row()->IsEditing());
    EXPECT_TRUE(ShowsLibraryCursor(*libraries, 161));
    plat::user::InjectMouseButton(0, false, to.x, to.y);
    plat::user::PumpUntilIdle();
}

class TrackPaintTest : public TrackGestureTest {
protected:
    static COLORREF Rgb(COLORREF c) { return c & 0xFFFFFF; }
    // The row drawn into a bitmap of its client size; the pixel colours.
    struct Picture {
        CDC dc;
        CBitmap bitmap;
        COLORREF At(int x, int y) { return dc.GetPixel(x, y) & 0xFFFFFF; }
    };
    std::unique_ptr<Picture> Draw(int kind) {
        Track* row = timeline->GetTrack(kind);
        CRect client;
        row->GetClientRect(&client);
        auto picture = std::make_unique<Picture>();
        CClientDC screen(row);
        picture->dc.CreateCompatibleDC(&screen);
        picture->bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
        picture->dc.SelectObject(&picture->bitmap);
        row->DrawTrack(&picture->dc, &client);
        height = client.Height();
        return picture;
    }
    int height = 0;
};

TEST_F(TrackPaintTest, EmptySpaceHasTheEmptyColourBetweenTheEdgeLines) {
    std::unique_ptr<Picture> p = Draw(3);
    const int x = timeline->TimeToX(500);
    EXPECT_EQ(p->At(x, 0), Rgb(layout->GetPrimaryAudioTrackColor1()));
    EXPECT_EQ(p->At(x, height / 2), Rgb(layout->GetPlayerColor1()));
    EXPECT_EQ(p->At(x, height - 1), Rgb(layout->GetTrackColor1()));
    // The sound's box in the normal clip colour, its frame at the right.
    EXPECT_EQ(p->At(timeline->TimeToX(50), height / 2 + 3), Rgb(layout->GetVideoTrackColor2()));
}

TEST_F(TrackPaintTest, AScenesShownSelectionColoursItsBandAndHighlightedSoundsShowTheirEnvelope) {
    // Scenes without sound leave the primary audio row empty under them.
    std::unique_ptr<Picture> audio = Draw(2);
    EXPECT_EQ(audio->At(timeline->TimeToX(50), height / 2), Rgb(layout->GetPlayerColor1()));
    // A scene band below its picture: normal, then highlighted.
    RECT picture = *layout->GetVideoTrackRect1();
    const int below = picture.bottom + 2;
    std::unique_ptr<Picture> video = Draw(0);
    EXPECT_EQ(video->At(timeline->TimeToX(50), below), Rgb(layout->GetVideoTrackColor2()));
    Clips().GetAt(IndexOf(0, 0))->SetHighlighted(TRUE);
    video = Draw(0);
    EXPECT_EQ(video->At(timeline->TimeToX(50), below), Rgb(layout->GetVideoTrackColor1()));
    // A highlighted sound shows its flat envelope at mid height; unhighlighted it shows none.
    Clip* bang = Clips().GetAt(IndexOf(3, 20));
    std::unique_ptr<Picture> effects = Draw(3);
    bool red = false;
    for (int y = 0; y < height; y++)
        red = red || effects->At(timeline->TimeToX(50), y) == Rgb(layout->GetAudioTrackColor2());
    EXPECT_FALSE(red);
    bang->SetHighlighted(TRUE);
    effects = Draw(3);
    for (int y = 0; y < height; y++)
        red = red || effects->At(timeline->TimeToX(50), y) == Rgb(layout->GetAudioTrackColor2());
    EXPECT_TRUE(red);
}

// Every row of the time line painted over its whole width and over a band of it, as pixels.
std::vector<std::vector<COLORREF>> PaintRows(Timeline* timeline) {
    std::vector<std::vector<COLORREF>> shots;
    for (int kind = 0; kind < timeline->GetTrackCount(); kind++) {
        Track* row = timeline->GetTrack(kind);
        CRect client;
        row->GetClientRect(&client);
        for (CRect update : {client, CRect(310, 0, 517, client.bottom)}) {
            CDC dc;
            CBitmap bitmap;
            CClientDC screen(row);
            dc.CreateCompatibleDC(&screen);
            bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
            dc.SelectObject(&bitmap);
            dc.FillSolidRect(&client, RGB(1, 2, 3));
            row->DrawTrack(&dc, &update);
            std::vector<COLORREF> pixels;
            for (int y = 0; y < client.Height(); y++)
                for (int x = 0; x < client.Width(); x++)
                    pixels.push_back(dc.GetPixel(x, y) & 0xFFFFFF);
            shots.push_back(std::move(pixels));
        }
    }
    return shots;
}

// The rows painted by the paint that skips the clips out of view, then by the walk over every
// clip of the list: the same pixels (where not, which row and band).
void ExpectThePixelsOfTheWalk(Timeline* timeline, const char* where) {
    const auto skipped = PaintRows(timeline);
    ClipList::SetSkipByTime(FALSE);
    const auto walked = PaintRows(timeline);
    ClipList::SetSkipByTime(TRUE);
    ASSERT_EQ(skipped.size(), walked.size());
    for (size_t i = 0; i < skipped.size(); i++)
        EXPECT_TRUE(skipped[i] == walked[i]) << where << ": row " << i / 2 << " band " << i % 2;
}

// A long movie with transitions, overlays under the tape constraints (their marks on the scenes),
// sounds that reach past later ones and music, painted at several places of its time axis and at
// three zooms: the pixels of the walk over every clip; the scenes cut by either edge are drawn.
TEST_F(TrackPaintTest, ALongMoviePaintsTheSamePixelsAsTheWalkOverEveryClip) {
    GetSettings()->SetMakeTapeConstraints(TRUE);
    for (int i = 0; i < 400; i++) {
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 37 + i % 23));
        if (i % 9 == 4)
            Clips().AddTail(TransitionClip(Transition::typeFade, 0, 0, 12));
    }
    for (int i = 0; i < 150; i++)
        Clips().AddTail(GraphicClip(1, 200 + 110 * i + i % 7 * 9, 30 + i % 5 * 20, true));
    Clips().FixTimes(NULL, 1, 0, 0);
    for (int i = 0; i < 300; i++)
        Sound(3, 300 + 60 * i, 45);
    // Sounds reaching past later ones: a paint may not start after a clip still in view.
    Sound(3, 2000, 4000);
    Sound(3, 2010, 30);
    for (int i = 0; i < 100; i++)
        Sound(4, 400 + 180 * i, 150);
    Clips().Notify();
    const int width = timeline->GetTrackArea().Width();
    const RECT picture = *layout->GetVideoTrackRect1();
    for (double span : {1.0 * width, 0.37 * width, 5.3 * width})
        for (int start : {0, 1995, 2033, 5421, 9000, 18500, 40000}) {
            timeline->SetTimeRange(start, span, FALSE);
            std::string where = "start " + std::to_string(start) + " span " + std::to_string(span);
            ExpectThePixelsOfTheWalk(timeline, where.c_str());
            if (span == width && start < 18500) {
                // The scenes cut by both edges are drawn up to the edge.
                const auto shots = PaintRows(timeline);
                const int below = (picture.bottom + 2) * width;
                EXPECT_NE(shots[0][below], Rgb(layout->GetPlayerColor1())) << where;
                EXPECT_NE(shots[0][below + width - 1], Rgb(layout->GetPlayerColor1())) << where;
            }
        }
}

// Clips removed, moved, trimmed and put back between two paints, told to the rows or not: each
// paint shows the list as it is then, and no clip lives on past its removal.
TEST_F(TrackPaintTest, ChangesBetweenPaintsShowAtOnceAndKeepNoRemovedClip) {
    for (int i = 0; i < 60; i++)
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 20 + i % 7));
    Clips().FixTimes(NULL, 1, 0, 0);
    for (int i = 0; i < 40; i++)
        Sound(3, 30 * i, 25);
    Clips().Notify();
    ExpectThePixelsOfTheWalk(timeline, "first");

    // Removed without a word: its picture goes at once and the list held its last reference.
    const int at = IndexOf(3, 90);
    RefPtr<Clip> gone = Clips().GetAt(at);
    Clips().RemoveAt(Clips().GetClips().FindIndex(at));
    Clips().LinkClips();
    ExpectThePixelsOfTheWalk(timeline, "removed");
    const auto without = PaintRows(timeline);
    EXPECT_EQ(gone->GetRefCount(), 1);
    gone = NULL;

    // Moved far and back into view, then lengthened over its neighbours, without a word.
    Clip* sound = Clips().GetAt(IndexOf(3, 600));
    sound->SetStart(100000);
    ExpectThePixelsOfTheWalk(timeline, "moved out");
    sound->SetStart(95);
    ExpectThePixelsOfTheWalk(timeline, "moved in");
    sound->SetDuration(300);
    ExpectThePixelsOfTheWalk(timeline, "lengthened");
    sound->SetTrack(4);
    ExpectThePixelsOfTheWalk(timeline, "to the music");

    // Deleted and moved by commands, then undone and done again.
    Select({static_cast<DWORD>(IndexOf(0, 0)), static_cast<DWORD>(IndexOf(3, 0))});
    ASSERT_TRUE(DeleteClipsCommand().Execute(TRUE));
    ExpectThePixelsOfTheWalk(timeline, "deleted");
    Select({static_cast<DWORD>(IndexOf(3, 30))});
    ASSERT_TRUE(MoveSelectedClipsCommand(700, 3).Execute(TRUE));
    ExpectThePixelsOfTheWalk(timeline, "moved by command");
    undoer.Undo();
    ExpectThePixelsOfTheWalk(timeline, "move undone");
    undoer.Undo();
    ExpectThePixelsOfTheWalk(timeline, "delete undone");
    undoer.Redo();
    ExpectThePixelsOfTheWalk(timeline, "delete done again");

    // The whole list taken away behind the rows' back: the rows paint it empty.
    Clips().GetClips().RemoveAll();
    ExpectThePixelsOfTheWalk(timeline, "emptied");
    EXPECT_NE(PaintRows(timeline), without);
}

TEST_F(TrackPaintTest, MarkersReplaceEachOtherAndHideOnce) {
    Track* effects = timeline->GetTrack(3);
    effects->ShowInsertMarker(100, 150, RGB(0, 255, 0));
    CRect client;
    effects->GetClientRect(&client);
    EXPECT_EQ(CRect(effects->GetMarkerBar(0)), CRect(100, 0, 102, client.bottom));
    EXPECT_EQ(CRect(effects->GetMarkerBar(1)), CRect(150, 0, 152, client.bottom));
    effects->ShowInsertMarker(200, 260, static_cast<COLORREF>(-1));
    EXPECT_EQ(effects->GetMarkerBar(0).left, 200);
    EXPECT_EQ(effects->GetMarkerBar(1).left, 260);
    effects->HideInsertMarker();
    EXPECT_TRUE(::IsRectEmpty(&effects->GetMarkerBar(0)));
    effects->HideInsertMarker();
    EXPECT_TRUE(::IsRectEmpty(&effects->GetMarkerBar(1)));
}

TEST_F(TrackPaintTest, ACommittedRedrawShowsTheSelectionAndSearchesStartAfreshAfterEdits) {
    Track* video = timeline->GetTrack(0);
    Clip* second = Clips().GetAt(IndexOf(0, 100));
    second->SetSelected(TRUE);
    video->RedrawChangedClips(FALSE);
    EXPECT_FALSE(second->IsHighlighted());
    video->RedrawChangedClips(TRUE);
    EXPECT_TRUE(second->IsHighlighted());
    EXPECT_EQ(video->FindClipAt(150, 0, 0), second);
    // The list changes under the track: the next search sees the new clips.
    Clips().RemoveAll();
    Clips().AddTail(SceneClip(Tape("C:\a.avi"), 0, 0, 300));
    Clips().FixTimes(NULL, 1, 0, 0);
    Clips().Notify();
    Clip* found = video->FindClipAt(150, 0, 0);
    EXPECT_EQ(found, Clips().GetAt(0));
}

}  // namespace
