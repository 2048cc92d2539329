// The trimmer on the video row without a display: which edge the pointer grabs and its limits,
// live drags that start again from the saved clips at every step, one command at release (and
// none when the edge comes back), the limit cursors, the media tool's entry points, and the
// restore that puts saved values back into the clips they came from.
#include <string>
#include <utility>
#include <vector>

#include "../../model/tests/command_kit.h"
#include "content/Library.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "views/Timeline.h"
#include "views/Track.h"
#include "views/Trimmer.h"

using namespace model_kit;

namespace {

class TrimmerTest : public CommandTest {
protected:
    TrimmerTest() : CommandTest(true) {
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        GetMovieWnd()->SetViewType(2);
        timeline = GetTimeline();
        // One frame per pixel.
        timeline->SetTimeRange(0, timeline->GetTrackArea().Width(), FALSE);
        GetPlayer()->SetPlayee(movie->GetPlayee());
        // Three scenes of 100, 110 and 120 frames at 0, 100 and 210; each has 50 frames of its
        // source before its trim start and plenty after its end.
        for (int length : {100, 110, 120})
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, length));
        Clips().FixTimes(NULL, 1, 0, 0);
        for (int i = 0; i < 3; i++)
            At(i)->SetTrimStart(At(i)->GetSourceStart() + 50);
        trimmer = timeline->GetTrack(0)->GetTrimmer();
    }
    ~TrimmerTest() override {
        trimmer->Cancel();
        app.m_pScreenLayout = NULL;
    }
    CPoint P(int time) { return CPoint(timeline->TimeToX(time), 10); }
    std::vector<std::pair<int, int>> Main() {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            if (At(i)->GetTrack() == 0)
                out.push_back({At(i)->GetStart().GetValue(), At(i)->GetDuration().GetValue()});
        return out;
    }

    std::unique_ptr<ScreenLayout> layout;
    Timeline* timeline = NULL;
    Trimmer* trimmer = NULL;
};

TEST_F(TrimmerTest, TheEdgeUnderThePointerFollowsTheSelectionAndTheNeighbours) {
    struct Case {
        const char* what;
        std::vector<DWORD> selected;
        int clip;  // the clip under the pointer
        int time;
        int kind;
        int grabbed;  // the clip whose edge is taken
    } cases[] = {
        {"start of a lone selected clip", {1}, 1, 102, Trimmer::edgeStart, 1},
        {"end of a lone selected clip", {1}, 1, 207, Trimmer::edgeEnd, 1},
        {"start with the clip before selected too", {0, 1}, 1, 103, Trimmer::edgeCutBefore, 1},
        {"end with the clip after selected too", {0, 1}, 0, 96, Trimmer::edgeCutAfter, 0},
        {"the middle grabs nothing", {1}, 1, 150, Trimmer::edgeNone, -1},
        {"six pixels away grabs nothing", {1}, 1, 106, Trimmer::edgeNone, -1},
        {"an unselected clip's left half names the selected clip before it", {1}, 2, 213, Trimmer::edgeEnd, 1},
        {"an unselected clip's right half names the selected clip after it", {1}, 0, 97, Trimmer::edgeStart, 1},
        {"an unselected clip beside nothing selected", {}, 1, 102, Trimmer::edgeNone, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clips().ClearHighlights();
        for (int i = 0; i < 3; i++)
            At(i)->SetSelected(FALSE);
        CDWordArray indices;
        for (DWORD i : c.selected)
            indices.Add(i);
        Clips().SelectIndices(indices);
        Clips().HighlightSelection();
        trimmer->Cancel();
        EXPECT_EQ(trimmer->HitTest(At(c.clip), 0, P(c.time)), c.kind != Trimmer::edgeNone);
        EXPECT_EQ(trimmer->GetEdgeKind(), c.kind);
        EXPECT_EQ(trimmer->IsActive(), c.kind != Trimmer::edgeNone);
        if (c.grabbed >= 0)
            EXPECT_EQ(trimmer->GetClip(), At(c.grabbed));
    }
}

TEST_F(TrimmerTest, LimitsComeFromTheSourceAndTheNeighbours) {
    Select({1});
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(100)));
    // The start may go back to where the source begins and forward to the last frame.
    EXPECT_EQ(trimmer->GetLowerLimit(), 50);
    EXPECT_EQ(trimmer->GetUpperLimit(), 209);
    EXPECT_EQ(trimmer->GetEdgeTime(), 100);
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(210)));
    EXPECT_EQ(trimmer->GetLowerLimit(), 101);
    EXPECT_EQ(trimmer->GetUpperLimit(), At(1)->GetMaxEnd());
    EXPECT_EQ(trimmer->GetEdgeTime(), 210);
    // The cut: the right clip may reach back into its source, the left one forward into its own.
    Select({0, 1});
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(100)));
    EXPECT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeCutBefore);
    EXPECT_EQ(trimmer->GetLowerLimit(), 50);
    EXPECT_EQ(trimmer->GetUpperLimit(), At(0)->GetMaxEnd());
}

TEST_F(TrimmerTest, AClipNarrowerThanTwelvePixelsCannotBeTrimmed) {
    Select({1});
    // 110 frames over 10 pixels, then over exactly 12.
    timeline->SetTimeRange(0, timeline->GetTrackArea().Width() * 11.0, FALSE);
    EXPECT_LT(timeline->TimeToX(210) - timeline->TimeToX(100), 12);
    EXPECT_FALSE(trimmer->HitTest(At(1), 0, P(100)));
    EXPECT_FALSE(trimmer->HitTest(At(1), 0, P(210)));
    timeline->SetTimeRange(0, timeline->GetTrackArea().Width() * 110.0 / 12.0, FALSE);
    ASSERT_EQ(timeline->TimeToX(210) - timeline->TimeToX(100), 12);
    EXPECT_TRUE(trimmer->HitTest(At(1), 0, P(100)));
    EXPECT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeStart);
}

TEST_F(TrimmerTest, DragsStartFromTheSavedClipsAndReleaseRecordsOneCommand) {
    Select({1});
    const std::vector<BYTE> before = MovieBytes();
    const int steps = undoer.GetUndoCount();
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(210)));
    trimmer->BeginDrag(At(1), 0, P(210));
    EXPECT_TRUE(timeline->IsTrimming());
    EXPECT_EQ(trimmer->GetSavedCount(), 3);
    // Each step is measured from the saved clips, not from the previous step.
    for (int x : {240, 180, 225}) {
        EXPECT_TRUE(trimmer->DragTo(0, P(x)));
        EXPECT_EQ(At(1)->GetEnd(), x);
        EXPECT_EQ(At(1)->GetStart(), 100);
        EXPECT_EQ(trimmer->GetDelta(), x - 210);
        // The player shows the frame one sample before the new end.
        EXPECT_EQ(movie->GetPlayerTime(), x - Timecode::GetFramesPerSample());
    }
    EXPECT_FALSE(trimmer->DragTo(0, P(225)));  // nowhere new
    // Back to where it began: nothing to record.
    trimmer->DragTo(0, P(210));
    trimmer->Finish();
    EXPECT_FALSE(timeline->IsTrimming());
    EXPECT_FALSE(trimmer->IsActive());
    EXPECT_EQ(trimmer->GetSavedCount(), 0);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    // The play position stays at the edge; the file is otherwise as before.
    movie->SetPlayerTime(0);
    EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");

    // A real move: one step, undone whole.
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(210)));
    trimmer->BeginDrag(At(1), 0, P(210));
    for (int x : {220, 260, 230})
        trimmer->DragTo(0, P(x));
    trimmer->Finish();
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(At(1)->GetDuration(), 130);
    EXPECT_EQ(At(2)->GetStart(), 230);  // the clips after follow
    undoer.Undo();
    movie->SetPlayerTime(0);
    EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
}

TEST_F(TrimmerTest, DragsAreHeldInsideTheLimitsAndTheCursorShowsWhichLimitIsReached) {
    Select({1});
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(100)));
    // Not dragging, the cursor looks at the clip's edge.
    EXPECT_EQ(trimmer->GetCursor(P(100), FALSE), Trimmer::cursorEdge);
    trimmer->BeginDrag(At(1), 0, P(100));
    trimmer->DragTo(0, P(10));
    EXPECT_EQ(At(1)->GetStart(), 50);  // as far back as the source goes
    EXPECT_EQ(At(1)->GetTrimStart(), At(1)->GetSourceStart());
    EXPECT_EQ(trimmer->GetCursor(P(10), TRUE), Trimmer::cursorAtLower);
    EXPECT_EQ(trimmer->GetCursor(P(50), TRUE), Trimmer::cursorAtLower);
    EXPECT_EQ(trimmer->GetCursor(P(51), TRUE), Trimmer::cursorEdge);
    trimmer->DragTo(0, P(400));
    EXPECT_EQ(At(1)->GetStart(), 209);  // one frame stays
    EXPECT_EQ(trimmer->GetCursor(P(400), TRUE), Trimmer::cursorAtUpper);
    trimmer->Cancel();
    EXPECT_EQ(Main(), (std::vector<std::pair<int, int>>{{0, 100}, {100, 110}, {210, 120}}));

    // The cut between two selected clips has its own set.
    Select({0, 1});
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(100)));
    EXPECT_EQ(trimmer->GetCursor(P(100), FALSE), Trimmer::cursorCut);
    trimmer->BeginDrag(At(1), 0, P(100));
    trimmer->DragTo(0, P(0));
    EXPECT_EQ(trimmer->GetCursor(P(0), TRUE), Trimmer::cursorCutAtLower);
    trimmer->DragTo(0, P(5000));
    EXPECT_EQ(trimmer->GetCursor(P(5000), TRUE), Trimmer::cursorCutAtUpper);
    trimmer->Cancel();
    // Nothing grabbed.
    EXPECT_EQ(trimmer->GetCursor(P(100), FALSE), Trimmer::cursorNone);
}

TEST_F(TrimmerTest, MovingACutLeftLengthensTheRightClipAndShortensTheOnesItNowOverlaps) {
    Select({0, 1});
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(100)));
    ASSERT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeCutBefore);
    const Timecode trim = At(1)->GetTrimStart();
    trimmer->BeginDrag(At(1), 0, P(100));
    trimmer->DragTo(0, P(70));
    EXPECT_EQ(Main(), (std::vector<std::pair<int, int>>{{0, 70}, {70, 140}, {210, 120}}));
    EXPECT_EQ(At(1)->GetTrimStart(), trim - 30);
    // Rightwards the left clip grows and the right one gives way.
    trimmer->DragTo(0, P(130));
    EXPECT_EQ(Main(), (std::vector<std::pair<int, int>>{{0, 130}, {130, 80}, {210, 120}}));
    EXPECT_EQ(At(1)->GetTrimStart(), trim + 30);
    EXPECT_EQ(movie->GetPlayerTime(), 130 - Timecode::GetFramesPerSample());
    const int steps = undoer.GetUndoCount();
    trimmer->Finish();
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(Main(), (std::vector<std::pair<int, int>>{{0, 130}, {130, 80}, {210, 120}}));
}

TEST_F(TrimmerTest, TheMediaToolTrimsAnEdgeWithoutLimits) {
    const int steps = undoer.GetUndoCount();
    trimmer->BeginEdge(At(0), FALSE);
    EXPECT_TRUE(trimmer->IsActive());
    EXPECT_TRUE(timeline->IsTrimming());
    EXPECT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeStart);
    EXPECT_EQ(trimmer->GetEdgeTime(), 0);
    EXPECT_FALSE(trimmer->MoveTo(0));  // already there
    EXPECT_TRUE(trimmer->MoveTo(20));
    EXPECT_EQ(At(0)->GetStart(), 20);
    EXPECT_EQ(movie->GetPlayerTime(), 20);
    trimmer->Finish();
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(At(0)->GetDuration(), 80);

    trimmer->BeginEdge(At(2), TRUE);
    EXPECT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeEnd);
    trimmer->MoveTo(At(2)->GetEnd() - 20);
    trimmer->Cancel();
    EXPECT_FALSE(timeline->IsTrimming());
    EXPECT_EQ(At(2)->GetDuration(), 120);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
}

TEST_F(TrimmerTest, WithTapeConstraintsAGraphicStaysOutOfTheVideoTracksTransitions) {
    // A transition over the cut at 100 on the video track, a title on track 1 ending before it.
    RefPtr<Clip> fade = TransitionClip(Transition::typeDissolve, 0, 90, 20);
    Clips().InsertSorted(fade);
    RefPtr<Clip> title = GraphicClip(1, 40, 40, true);
    Clips().InsertSorted(title);
    Clips().LinkClips();
    title->SetHighlighted(TRUE);
    GetSettings()->SetMakeTapeConstraints(FALSE);
    ASSERT_TRUE(trimmer->HitTest(title, 0, P(80)));
    ASSERT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeEnd);
    EXPECT_GT(trimmer->GetUpperLimit(), 90);
    GetSettings()->SetMakeTapeConstraints(TRUE);
    ASSERT_TRUE(trimmer->HitTest(title, 0, P(80)));
    EXPECT_EQ(trimmer->GetUpperLimit(), 90);
    GetSettings()->SetMakeTapeConstraints(FALSE);
}

TEST_F(TrimmerTest, TheRestorePutsValuesBackIntoTheClipsTheyCameFrom) {
    trimmer->BeginEdge(At(1), TRUE);
    trimmer->MoveTo(250);
    EXPECT_EQ(At(1)->GetEnd(), 250);
    // An edit from elsewhere replaces the first clip, keeping the count.
    RefPtr<Clip> newcomer = SceneClip(Tape("C:\\b.avi"), 0, 0, 77);
    Clips().RemoveAt(Clips().GetClips().GetHeadPosition());
    Clips().AddHead(newcomer);
    Clips().LinkClips();
    trimmer->Cancel();
    EXPECT_EQ(newcomer->GetStart(), 0);
    EXPECT_EQ(newcomer->GetDuration(), 77);  // not the replaced clip's 100
    EXPECT_EQ(At(1)->GetEnd(), 210);

    // A changed count stops the restore: the clips keep their live values.
    trimmer->BeginEdge(At(1), TRUE);
    trimmer->MoveTo(250);
    Clips().RemoveTail();
    Clips().LinkClips();
    trimmer->Cancel();
    EXPECT_EQ(At(1)->GetEnd(), 250);
}

}  // namespace

namespace {

class TrimmerTransitionTest : public TrimmerTest {
protected:
    TrimmerTransitionTest() {
        Clips().RemoveAll();
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        Clips().AddTail(TransitionClip(Transition::typeDissolve, 0, 0, 20));
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 110));
        Clips().FixTimes(NULL, 1, 0, 0);
    }
};

TEST_F(TrimmerTransitionTest, ATransitionsStartIsGrabbedAndItsLengthRecordedAsOneCommand) {
    // The dissolve lies over the last 20 frames of the first scene: 80 to 100.
    Select({1});
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(82)));
    EXPECT_EQ(trimmer->GetEdgeKind(), Trimmer::edgeTransitionStart);
    // Its start may go back as far as the first scene leaves one frame of its own.
    EXPECT_EQ(trimmer->GetLowerLimit(), 1);
    EXPECT_EQ(trimmer->GetUpperLimit(), 100);
    // Its end sits over the second scene, which starts under it: nothing to grab there.
    EXPECT_FALSE(trimmer->HitTest(At(1), 0, P(99)));
    ASSERT_TRUE(trimmer->HitTest(At(1), 0, P(80)));
    const int steps = undoer.GetUndoCount();
    trimmer->BeginDrag(At(1), 0, P(80));
    trimmer->DragTo(0, P(60));
    EXPECT_EQ(At(1)->GetDuration(), 40);
    EXPECT_EQ(movie->GetPlayerTime(), At(1)->GetStart());
    trimmer->Finish();
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(At(1)->GetDuration(), 40);
    undoer.Undo();
    EXPECT_EQ(At(1)->GetDuration(), 20);
}

}  // namespace
