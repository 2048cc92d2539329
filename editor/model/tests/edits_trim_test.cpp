// The clip-list edits, their undo records and RestoreClips.
#include "cliplist_kit.h"
#include "model/Movie.h"

using namespace model_kit;

namespace {

// Counts the notifications a list sends. It lives on the test's stack and goes before the list
// declared above it, so the tests unsubscribe it at their end.
struct Counter : Subscriber {
    int updates = 0;
    void Update(Notifier*) override { updates++; }
};

class EditsTest : public ModelTest {
protected:
    EditsTest() : ModelTest(false) {}
    // Undo as the clip-list command does it: the layout's records first, then the edit's.
    static void Undo(ClipList& list, ClipList& r1, ClipList& r2) {
        // This order mirrors the edit, which changed clips first and laid them out afterwards.
        // RestoreClips only puts records back, so a layout pass has to follow before the list is
        // compared.
        list.RestoreClips(r2);
        list.RestoreClips(r1);
        list.FixTimes(NULL, 1, 0, 0);
    }
};

TEST_F(EditsTest, TrimEndMovesLaterClipsAndStretchesOverlaysAndUndoes) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100));
    list->AddTail(GraphicClip(1, 20, 20, true));
    list->AddTail(GraphicClip(1, 50, 50, true));
    list->AddTail(GraphicClip(1, 150, 20, true));
    // Undo ends with a layout pass, so the state to compare with must be taken from a laid-out
    // list too.
    list->FixTimes(NULL, 1, 0, 0);
    auto before = State(*list);

    Counter counter;
    list->Subscribe(&counter);
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    list->TrimEnd(100, 10, 0, r1, r2);
    EXPECT_EQ(counter.updates, 1);
    // The overlay ending at 40 is left alone. The one from 50 to 100 ends exactly at the old cut,
    // which counts as reaching it, so it grows to 60 frames. The one at 150 lies behind the cut
    // and moves to 160.
    EXPECT_EQ(Times(*list),
              (std::vector<std::pair<int, int>>{{0, 110}, {110, 100}, {20, 20}, {50, 60}, {160, 20}}));

    Undo(*list, *r1, *r2);
    EXPECT_EQ(State(*list), before);
    // Restoring and laying out leave the notification to the command.
    EXPECT_EQ(counter.updates, 1);
    list->Unsubscribe(&counter);
}

TEST_F(EditsTest, TrimStartOfAFreeOverlayMovesItsStartEdge) {
    RefPtr<ClipList> list(new ClipList);
    RefPtr<Clip> overlay = MakeClip(SceneAsset(Tape("C:\\o.avi"), 0, 500), 3, 100, 50, true);
    overlay->SetTrimStart(100);
    list->AddTail(overlay);
    RefPtr<ClipList> r1(new ClipList);
    // A free clip keeps its end at 150: the start goes from 100 to 110, the duration from 50 to
    // 40, and the trim start follows by the same 10 frames, so the remaining pictures keep their
    // times.
    list->TrimStart(100, 10, 3, r1, NULL);
    EXPECT_EQ(overlay->GetStart(), 110);
    EXPECT_EQ(overlay->GetDuration(), 40);
    EXPECT_EQ(overlay->GetTrimStart(), 110);
    EXPECT_TRUE(overlay->GetFlag20());
}

TEST_F(EditsTest, TrimStartOfAMainClipMovesLaterClipsAndStretchesTheOverlayOverItsStart) {
    RefPtr<ClipList> list(new ClipList);
    RefPtr<Clip> a = MakeClip(SceneAsset(Tape("C:\\a.avi"), 0, 300), 0, 0, 100);
    a->SetTrimStart(50);
    list->AddTail(a);
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100));
    list->AddTail(GraphicClip(1, 0, 50, true));
    list->AddTail(GraphicClip(1, 30, 50, true));
    list->FixTimes(NULL, 1, 0, 0);
    auto before = State(*list);
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    // The 10 frames come back at the front of the source, so the trim start goes from 50 to 40.
    // The clip's start stays at 0, its duration becomes 110, and the clip behind it moves from 100
    // to 110.
    list->TrimStart(0, -10, 0, r1, r2);
    // The later overlay moved 10 frames with the main track, then the layout put it behind the
    // stretched one.
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 110}, {110, 100}, {0, 60}, {60, 50}}));
    EXPECT_EQ(a->GetTrimStart(), 40);
    Undo(*list, *r1, *r2);
    EXPECT_EQ(State(*list), before);
}

// An overlay spanning the start of a main-track clip that is lengthened there: its end grows by no
// more than the source that was left after it.
TEST_F(EditsTest, ASpanningOverlaysEndGrowsByNoMoreThanTheSourceLeftAfterIt) {
    // Both ends grow by 10 instead of the 20 asked for: 90 to 100 and 40 to 50. The starts differ.
    // With trim start 0 there is no earlier source to show, so the overlay begins at 20; with trim
    // start 50 it can stay at 0 by going back to source frame 30.
    const struct {
        int start, duration, trim;
        int newStart, newEnd, newTrim;
    } cases[] = {
        {0, 90, 0, 20, 100, 0},   // 10 frames of source left: the end may reach 100
        {0, 40, 50, 0, 50, 30},   // the start held by the media's start, 10 frames left after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        RefPtr<ClipList> list(new ClipList);
        RefPtr<Clip> a = MakeClip(SceneAsset(Tape("C:\\a.avi"), 0, 300), 0, 0, 100);
        a->SetTrimStart(50);
        list->AddTail(a);
        list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100));
        RefPtr<Clip> overlay = MakeClip(SceneAsset(Tape("C:\\o.avi"), 0, 100), 1, c.start, c.duration, true);
        overlay->SetTrimStart(c.trim);
        list->AddTail(overlay);
        // Guards the table: 100 - (0 + 90) and 100 - (50 + 40) both leave 10 frames. A row with
        // another remainder would not test the limit described above.
        ASSERT_EQ(overlay->GetSourceEnd() - (overlay->GetTrimStart() + overlay->GetDuration()), 10);
        RefPtr<ClipList> r1(new ClipList);
        list->TrimStart(0, -20, 0, r1, NULL);
        EXPECT_EQ(overlay->GetStart(), c.newStart);
        EXPECT_EQ(overlay->GetEnd(), c.newEnd);
        EXPECT_EQ(overlay->GetTrimStart(), c.newTrim);
    }
}

// As the rule stands, a later free-standing clip of the trimmed clip's own track is pulled back to
// the end of the clip before it.
TEST_F(EditsTest, TrimPullsLaterFreeClipsOfItsTrackBackToTheClipBefore) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 0, 100, true));
    list->AddTail(GraphicClip(1, 150, 50, true));
    list->AddTail(GraphicClip(1, 300, 50, true));
    // The first clip shrinks to 80 frames, the second lands at 80 and the third at 80 + 50 = 130,
    // so the gaps of 50 and 100 frames are gone. Passing no record lists also shows that the edit
    // works without them.
    list->TrimEnd(100, -20, 1, NULL, NULL);
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 80}, {80, 50}, {130, 50}}));
}

TEST_F(EditsTest, TrimToNothingRecordsARemovedClip) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100));
    list->FixTimes(NULL, 1, 0, 0);
    auto before = State(*list);
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    // The amount equals the clip's whole length, so nothing of it remains and it leaves the list
    // instead of staying with duration 0.
    list->TrimEnd(100, -100, 0, r1, r2);
    ASSERT_GE(r1->GetCount(), 1);
    // The record carries the removed mark and not the changed one, because undo has to put a clip
    // back in here, not alter one that is still in the list.
    EXPECT_TRUE(r1->GetAt(0)->TestFlag(Clip::flagRemoved));
    EXPECT_FALSE(r1->GetAt(0)->TestFlag(Clip::flagChanged));
    EXPECT_EQ(list->GetCount(), 1);
    Undo(*list, *r1, *r2);
    EXPECT_EQ(State(*list), before);
}

TEST_F(EditsTest, NotFoundIsTracedAndDoesNotNotify) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Counter counter;
    list->Subscribe(&counter);
    // Time 5 lies inside the clip but is not its edge. The edits look for an exact start or end,
    // so this finds nothing.
    list->TrimStart(5, 10, 0, NULL, NULL);
    list->TrimEnd(5, 10, 0, NULL, NULL);
    // A scene does start at 0, but this edit accepts only a transition there.
    list->DoTransitionDuration(0, 10, 0, NULL, NULL);
    list->OverlapTrim(5, 10, 0, NULL);
    EXPECT_EQ(counter.updates, 0);
    std::string traces = Traces();
    EXPECT_NE(traces.find("ClipList::TrimStart: clip not found\n"), std::string::npos);
    EXPECT_NE(traces.find("ClipList::TrimEnd: clip not found\n"), std::string::npos);
    EXPECT_NE(traces.find("DoTransitionDuration: clip not found\n"), std::string::npos);
    // OverlapTrim traces under the name TrimEnd without the class. The leading line break keeps
    // the search from matching the ClipList::TrimEnd line, and it needs an earlier trace in front,
    // so OverlapTrim is called last.
    EXPECT_NE(traces.find("\nTrimEnd: clip not found\n"), std::string::npos);
    list->Unsubscribe(&counter);
}

TEST_F(EditsTest, DoTransitionDurationLengthensTheTransition) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(TransitionClip(Transition::typeDissolve, 0, 0, 30));
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 0, 100));
    list->FixTimes(NULL, 1, 0, 0);
    auto before = State(*list);
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    // The layout put the 30-frame transition at 70, so that it ends with the first scene at 100.
    // That laid-out start is what the edit has to be given, not the 0 it was created with.
    list->DoTransitionDuration(70, 10, 0, r1, r2);
    // The transition's end stays at 100, so 10 more frames pull its start, and the second scene
    // with it, from 70 back to 60. The movie becomes 10 frames shorter.
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 100}, {60, 40}, {60, 100}}));
    Undo(*list, *r1, *r2);
    EXPECT_EQ(State(*list), before);
}

TEST_F(EditsTest, OverlapTrimMovesTheCutAndSelectsAtIt) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100, 50));
    // Moving the cut to the left needs earlier source in the second clip; 50 frames in front are
    // enough for the 20 used below.
    list->GetAt(1)->SetTrimStart(50);
    Counter counter;
    list->Subscribe(&counter);
    RefPtr<ClipList> r1(new ClipList);
    list->OverlapTrim(100, -20, 0, r1);
    // What one clip loses the other gains: 80 + 120 is still 200, so nothing behind the cut would
    // have to move.
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 80}, {80, 120}}));
    EXPECT_EQ(list->GetAt(1)->GetTrimStart(), 30);
    EXPECT_EQ(counter.updates, 1);
    EXPECT_TRUE(list->GetAt(0)->IsSelected());
    EXPECT_TRUE(list->GetAt(1)->IsSelected());

    // The cut is now at 80, and the call has to name it there. The first clip grows to 110, while
    // the second drops from 120 to 90 frames and its trim start goes from 30 to 60.
    list->OverlapTrim(80, 30, 0, r1);
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 110}, {110, 90}}));
    EXPECT_EQ(list->GetAt(1)->GetTrimStart(), 60);
    list->Unsubscribe(&counter);
}

TEST_F(EditsTest, SplitKeepsEveryFrameAndUndoesToOneClip) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->FixTimes(NULL, 1, 0, 0);
    auto before = State(*list);
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    list->SplitClip(0, 40, 0, r1, r2);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 40}, {40, 60}}));
    EXPECT_EQ(list->GetAt(0)->GetTrimStart(), 0);
    // The second part begins at source frame 40, right where the first stops after frames 0 to 39,
    // so no frame is lost or shown twice.
    EXPECT_EQ(list->GetAt(1)->GetTrimStart(), 40);
    EXPECT_TRUE(list->GetAt(0)->GetFlag21());
    // Undo has two things to do here: take the second part out again and give the first its 100
    // frames back.
    Undo(*list, *r1, *r2);
    EXPECT_EQ(State(*list), before);
}

TEST_F(EditsTest, DeletingTwoClipsRecordsTheirPlacesAndRestores) {
    RefPtr<ClipList> list(new ClipList);
    for (int i = 0; i < 4; i++)
        list->AddTail(GraphicClip(1, i * 100, 50, true));
    list->GetAt(1)->SetSelected(TRUE);
    list->GetAt(2)->SetSelected(TRUE);
    Clip* b = list->GetAt(1);
    RefPtr<ClipList> r1(new ClipList);
    Counter counter;
    list->Subscribe(&counter);
    list->DeleteSelected(r1, NULL);
    EXPECT_EQ(counter.updates, 1);
    ASSERT_EQ(r1->GetCount(), 2);
    // An index is the clip's place at the moment it was removed. Once the first selected clip has
    // left place 1, the next one slides into it, so both records say 1. Put back last first, they
    // regain their order; first to last would swap them.
    EXPECT_EQ(r1->GetAt(0)->GetIndex(), 1);
    EXPECT_EQ(r1->GetAt(1)->GetIndex(), 1);
    EXPECT_EQ(list->GetCount(), 2);
    // No layout pass follows, so the times checked next come from the records alone.
    list->RestoreClips(*r1);
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 50}, {100, 50}, {200, 50}, {300, 50}}));
    // The restored clip is the record itself and keeps its mark.
    EXPECT_NE(list->GetAt(1), b);
    EXPECT_TRUE(list->GetAt(1)->TestFlag(Clip::flagRemoved));
    EXPECT_EQ(counter.updates, 1);
    list->Unsubscribe(&counter);
}

TEST_F(EditsTest, RestoreReportsRecordsItCannotPlace) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 0, 50, true));
    RefPtr<ClipList> records(new ClipList);
    RefPtr<Clip> changed(new Clip);
    // Index 5 is past the end of a one-clip list, so this change has no clip to go to. The second
    // record has no mark set and tells nothing of what to do. Both are traced, so the first does
    // not stop the run.
    changed->SetFlags(Clip::flagChanged | Clip::flagStart);
    changed->SetIndex(5);
    records->AddTail(changed);
    records->AddTail(RefPtr<Clip>(new Clip));
    list->RestoreClips(*records);
    EXPECT_TRUE(Traced("ClipList::RestoreClips missing clip\n"));
    EXPECT_TRUE(Traced("ClipList::RestoreClips unknown clip\n"));
    EXPECT_EQ(list->GetAt(0)->GetStart(), 0);
}

TEST_F(EditsTest, InsertClipsShiftsThemAndReplacesTheSelection) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100));
    list->FixTimes(NULL, 1, 0, 0);
    list->GetAt(1)->SetSelected(TRUE);
    auto before = State(*list);

    RefPtr<ClipList> inserted(new ClipList);
    inserted->AddTail(SceneClip(Tape("C:\\c.avi"), 0, 0, 30));
    inserted->AddTail(GraphicClip(1, 10, 20));
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    Counter counter;
    list->Subscribe(&counter);
    // Replacing takes out the selected second scene. The new clips are shifted by the insertion
    // time, 0 to 100 and 10 to 110, keeping their distance from each other.
    list->InsertClips(*inserted, 100, TRUE, FALSE, r1, r2);
    EXPECT_EQ(counter.updates, 1);
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 100}, {100, 30}, {110, 20}}));
    EXPECT_TRUE(list->GetAt(2)->IsFreeStanding());

    // Undo must remove both inserted clips and bring back the replaced scene.
    Undo(*list, *r1, *r2);
    EXPECT_EQ(State(*list), before);
    list->Unsubscribe(&counter);

    // An empty list only lays out.
    RefPtr<ClipList> none(new ClipList);
    list->Subscribe(&counter);
    list->InsertClips(*none, 0, FALSE, FALSE, NULL, NULL);
    // The count is still the 1 from the insert above: inserting nothing sends no notification.
    EXPECT_EQ(counter.updates, 1);
    list->Unsubscribe(&counter);
}

TEST_F(EditsTest, InsertWithSameStartReplacesTheClipThere) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 100, 80, true));
    RefPtr<ClipList> inserted(new ClipList);
    inserted->AddTail(GraphicClip(1, 0, 20));
    RefPtr<ClipList> r1(new ClipList);
    // The new clip lands at 100, where a clip of its track already starts, and takes that one's
    // place. It also takes over its length, 80 frames instead of its own 20.
    list->InsertClips(*inserted, 100, FALSE, TRUE, r1, NULL);
    ASSERT_EQ(list->GetCount(), 1);
    // The list holds the very clip that was passed in, not a clone, so later edits of the list
    // show in the caller's object.
    EXPECT_EQ(list->GetAt(0), inserted->GetAt(0));
    EXPECT_EQ(list->GetAt(0)->GetDuration(), 80);
    EXPECT_TRUE(r1->GetAt(0)->TestFlag(Clip::flagRemoved));
}

TEST_F(EditsTest, ChangedMusicGetsItsOwnAssetAndUndoGivesTheOldOneBack) {
    RefPtr<ClipList> list(new ClipList);
    RefPtr<SonicAsset> music(new SonicAsset);
    music->SetDuration(300);
    RefPtr<Clip> clip = MakeClip(music, 4, 0, 300, true);
    list->AddTail(clip);
    RefPtr<ClipList> r1(new ClipList);
    list->TrimEnd(300, -100, 4, r1, NULL);
    // The asset is replaced, not shortened in place. The undo record still refers to the old one,
    // whose 300 frames would otherwise be lost with the trim.
    EXPECT_NE(clip->GetAsset(), static_cast<Asset*>(music));
    EXPECT_EQ(clip->GetAsset()->GetDuration(), 200);
    list->RestoreClips(*r1);
    EXPECT_EQ(clip->GetAsset(), static_cast<Asset*>(music));
    EXPECT_EQ(clip->GetDuration(), 300);
}


// A scene's end trimmed shorter (as the timeline's trimmer does it, through the end-trim edit) takes
// the same time off every clip of the other tracks that runs over the old end: the sound under the
// movie, and a title that began in the part cut off starts at the new end instead. That is the
// edit's rule for clips spanning the cut, kept as it is. Generated music is left to the layout,
// which stretches overlays only when the automatic trimming is shown (off here, as by default).
TEST_F(EditsTest, ASceneEndTrimmedShorterShortensTheSoundAndTheTitleOverItNotGeneratedMusic) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 300, 0));
    list->AddTail(GraphicClip(1, 270, 120, true));
    list->AddTail(MakeClip(new WaveAsset(CString("C:\\music.wav"), 0, 1200), 3, 0, 1200, true));
    RefPtr<SonicAsset> music(new SonicAsset);
    music->SetDuration(1200);
    list->AddTail(MakeClip(music, 4, 0, 1200, true));
    list->FixTimes(NULL, 1, 0, 0);
    // Checks that the layout alone left these times as they were, so the differences below come
    // from the trim.
    ASSERT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 300}, {270, 120}, {0, 1200}, {0, 1200}}));
    RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
    list->TrimEnd(300, -57, 0, r1, r2);
    // The title ended at 390 and now ends at 333. Its start at 270 lies behind the new cut at 243,
    // so it begins there and keeps 333 - 243 = 90 frames. The sound loses the same 57 frames, 1200
    // to 1143.
    EXPECT_EQ(Times(*list), (std::vector<std::pair<int, int>>{{0, 243}, {243, 90}, {0, 1143}, {0, 1200}}));
}
}  // namespace
