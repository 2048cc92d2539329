// The layout engine: a table of the main layout rules, then the rules that need more than times.
#include "cliplist_kit.h"

using namespace model_kit;

namespace {

// S scene, T dissolve, F fade, W slide, G graphic.
struct ClipShape {
    // A letter picks the helper in Build; one that is not S, T, F or W gives a graphic.
    char kind;
    // Times are in frames. On the main track, number 0, the start is often a throwaway value,
    // because the layout works it out from the clips before.
    int track, start, duration;
    bool freeStanding = false;
};

struct Case {
    // This becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    bool constraints;
    // Passed on as the last argument of FixTimes. In the one case that sets it, the second scene
    // moves from 100 to 90 to close a gap of ten frames. The overlay from 50 to 150 then ends at
    // 140 and so lasts 90, and the one at 150 starts at 140.
    int autoTrim;
    std::vector<ClipShape> in;
    // Start and duration of each clip left after the pass, in list order. It can be shorter than
    // the input, since the pass may remove a clip.
    std::vector<std::pair<int, int>> out;
};

RefPtr<Clip> Build(const ClipShape& shape, int n) {
    switch (shape.kind) {
    case 'S': {
        CString name;
        // The number gives every scene a file of its own, so no two scenes of a case are pieces of
        // one capture.
        name.Format("C:\\video\\tape%d.avi", n);
        // The asset is 200 frames longer than the clip, which keeps the layout clear of the case
        // where a scene outlasts its media.
        return MakeClip(SceneAsset(Tape(name), 0, shape.duration + 200), shape.track, shape.start, shape.duration,
                        shape.freeStanding);
    }
    case 'T':
        return TransitionClip(Transition::typeDissolve, shape.track, shape.start, shape.duration, shape.freeStanding);
    case 'F':
        return TransitionClip(Transition::typeFade, shape.track, shape.start, shape.duration, shape.freeStanding);
    case 'W':
        return TransitionClip(4, shape.track, shape.start, shape.duration, shape.freeStanding);
    default:
        return GraphicClip(shape.track, shape.start, shape.duration, shape.freeStanding);
    }
}

class LayoutTable : public ModelTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LayoutTable, PlacesEveryClip) {
    const Case& c = GetParam();
    settings->SetMakeTapeConstraints(c.constraints);
    // With an amount of zero, a case that turns automatic trimming on shows only how clips move,
    // and no scene loses frames.
    settings->SetAutoTrimAmount(0);
    RefPtr<ClipList> list(new ClipList);
    int n = 0;
    for (const ClipShape& shape : c.in)
        list->AddTail(Build(shape, n++));
    // No undo list is given, so the table shows the layout without recording. Some rules differ
    // when there is one; they have tests of their own below.
    list->FixTimes(NULL, 1, 0, c.autoTrim);
    EXPECT_EQ(Times(*list), c.out);
}

// A transition ends where the clip before it ends, and the next clip starts with it: 100 - 30
// gives 70. A fade lies half on each side of the cut, so it starts at 100 - 15 = 85. In the third
// scene case the first transition uses frames 70 to 100 of a scene that ends at 170, which leaves
// 70 of the 90 asked for. The tape limits count 30 frames a second: four seconds are 120, so the
// start is 200 - 120 = 80, and two seconds on the overlay track are 60, so it is 100 - 60 = 40.
const Case kCases[] = {
    {"PlainSequenceHasNoGaps", false, 0,
     {{'S', 0, 0, 100}, {'S', 0, 999, 50}, {'S', 0, 5, 70}},
     {{0, 100}, {100, 50}, {150, 70}}},
    {"TransitionOverlapsBothNeighbours", false, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}, {'S', 0, 0, 100}},
     {{0, 100}, {70, 30}, {70, 100}}},
    {"FadeLiesOverTheCutByHalves", false, 0,
     {{'S', 0, 0, 100}, {'F', 0, 0, 30}, {'S', 0, 0, 100}},
     {{0, 100}, {85, 30}, {100, 100}}},
    {"TransitionIsShortenedToThePreviousRoom", false, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}, {'S', 0, 0, 100}, {'T', 0, 0, 90}, {'S', 0, 0, 100}},
     {{0, 100}, {70, 30}, {70, 100}, {100, 70}, {100, 100}}},
    {"TransitionAfterTransitionIsRemoved", false, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}, {'T', 0, 0, 20}, {'S', 0, 0, 100}},
     // The first is held to the length of the second, which then goes.
     {{0, 100}, {80, 20}, {80, 100}}},
    {"TransitionAtTheEndOverlapsOnlyTheClipBefore", false, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}},
     {{0, 100}, {70, 30}}},
    {"TransitionIsNoLongerThanTheNextClip", false, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 60}, {'S', 0, 0, 40}},
     {{0, 100}, {60, 40}, {60, 40}}},
    {"FreeOverlayStartsAtTheEndOfThePreviousOverlay", false, 0,
     {{'G', 1, 0, 100, true}, {'G', 1, 50, 50, true}},
     {{0, 100}, {100, 50}}},
    {"SequentialOverlayFollowsThePreviousOne", false, 0,
     {{'G', 1, 10, 50, true}, {'G', 1, 0, 30}},
     {{10, 50}, {60, 30}}},
    {"NegativeStartBecomesZero", false, 0,
     {{'G', 1, -40, 30, true}},
     {{0, 30}}},
    {"OverlaysFollowTheMainTrackWhenStretching", false, 1,
     {{'S', 0, 0, 90}, {'S', 0, 100, 100}, {'G', 1, 50, 100, true}, {'G', 1, 150, 20, true}},
     {{0, 90}, {90, 100}, {50, 90}, {140, 20}}},
    {"TapeTransitionCoversOnlyTheNextScene", true, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}, {'S', 0, 0, 100}},
     {{0, 100}, {100, 30}, {100, 100}}},
    {"TapeOverlayUnderATransitionMovesToItsEnd", true, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}, {'S', 0, 0, 100}, {'G', 1, 110, 40, true}},
     {{0, 100}, {100, 30}, {100, 100}, {130, 40}}},
    {"TapeOverlayEndingInATransitionIsCut", true, 0,
     {{'S', 0, 0, 100}, {'T', 0, 0, 30}, {'S', 0, 0, 100}, {'G', 1, 60, 60, true}},
     {{0, 100}, {100, 30}, {100, 100}, {60, 40}}},
    {"TapeTransitionBetweenGraphicsBecomesAFade", true, 0,
     {{'G', 0, 0, 100}, {'W', 0, 0, 30}, {'G', 0, 0, 100}},
     {{0, 100}, {85, 30}, {100, 100}}},
    {"TapeTransitionOnTheOverlayTrackIsLimitedToTwoSeconds", true, 0,
     {{'G', 1, 0, 100, true}, {'W', 1, 0, 90}, {'G', 1, 0, 100}},
     {{0, 100}, {40, 60}, {40, 100}}},
    {"TapeTransitionIsLimitedToFourSeconds", true, 0,
     {{'G', 0, 0, 200}, {'W', 0, 0, 150}, {'S', 0, 0, 200}},
     {{0, 200}, {80, 120}, {80, 200}}},
};

// The lambda replaces the running number that the test framework would use, so a failure names its
// row in the table.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class LayoutTest : public ModelTest {};

TEST_F(LayoutTest, MarksTransitionsWithoutAClipUnderTheirEnd) {
    RefPtr<ClipList> list(new ClipList);
    RefPtr<SourceTape> tape = Tape("C:\\a.avi");
    list->AddTail(SceneClip(tape, 0, 0, 100));
    list->AddTail(TransitionClip(1, 0, 0, 30));
    list->AddTail(SceneClip(tape, 0, 0, 100));
    list->AddTail(TransitionClip(1, 0, 0, 30));
    list->FixTimes(NULL, 1, 0, 0);
    // The two transitions are alike but for their place: this one has a scene to lead into, the
    // last one has none and gets the flag.
    EXPECT_FALSE(list->GetAt(1)->GetFlag16());
    EXPECT_TRUE(list->GetAt(3)->GetFlag16());
}

TEST_F(LayoutTest, FadeWithoutAClipBeforeIsMarked) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(TransitionClip(Transition::typeFade, 0, 0, 30));
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->FixTimes(NULL, 1, 0, 0);
    Clip* fade = list->GetAt(0);
    // The fade opens the track. It is marked and keeps its 30 frames; neither removal nor
    // shortening is expected.
    EXPECT_TRUE(fade->GetFlag18());
    EXPECT_EQ(fade->GetDuration(), 30);

    RefPtr<ClipList> between(new ClipList);
    between->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    between->AddTail(TransitionClip(Transition::typeFade, 0, 0, 30));
    between->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 0, 100));
    between->FixTimes(NULL, 1, 0, 0);
    EXPECT_FALSE(between->GetAt(1)->GetFlag18());
}

// The clip after a fade on the main track follows it, wherever it stood before the pass (here
// further on, as when a clip before it was trimmed): the fade has a clip after it, and goes
// through black rather than out to black. At the end of the track it has none.
TEST_F(LayoutTest, AFadeWithAClipAfterItOnTheMainTrackIsNotMarkedAsTheLast) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(TransitionClip(Transition::typeFade, 0, 100, 30));
    // Before the pass this scene lies at 160, beyond the fade's end at 130. Judged by those old
    // times the fade would seem to be the last clip, so the flag has to follow from the new place
    // at 100.
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 160, 100));
    list->FixTimes(NULL, 1, 0, 0);
    EXPECT_EQ(list->GetAt(2)->GetStart(), 100);
    EXPECT_FALSE(list->GetAt(1)->GetFlag19());

    RefPtr<ClipList> last(new ClipList);
    last->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    last->AddTail(TransitionClip(Transition::typeFade, 0, 100, 30));
    last->FixTimes(NULL, 1, 0, 0);
    // Without a clip after it the same fade is marked, which shows that the flag is really set and
    // not just left clear above.
    EXPECT_TRUE(last->GetAt(1)->GetFlag19());
}

TEST_F(LayoutTest, TapeConstraintsTurnATransitionBetweenGraphicsIntoTheAutomaticFade) {
    settings->SetMakeTapeConstraints(TRUE);
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(0, 0, 100));
    list->AddTail(TransitionClip(4, 0, 0, 30));
    list->AddTail(GraphicClip(0, 0, 100));
    RefPtr<ClipList> undo(new ClipList);
    // The undo list receives the state of a clip before the pass changes it.
    list->FixTimes(undo, 1, 0, 0);
    Transition* fade = list->GetAt(1)->GetTransition();
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->IsFade());
    // The name tells this fade from one that was chosen by hand: the type alone is the same for
    // both.
    EXPECT_EQ(fade->GetNameId(), 6300);
    // The old asset is recorded, so undo brings the slide back.
    Clip* record = undo->GetAt(0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->TestFlag(Clip::flagChanged | Clip::flagAsset));
    // The record holds the former asset, type 4, while the clip in the list already has the fade.
    EXPECT_EQ(record->GetTransition()->GetTransitionType(), 4);
}

TEST_F(LayoutTest, TapeConstraintsRemoveTransitionsTheBoxCannotRunOnTheOverlayTrack) {
    settings->SetMakeTapeConstraints(TRUE);
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 0, 100, true));
    list->AddTail(TransitionClip(Transition::typeDissolve, 1, 0, 30));
    list->AddTail(GraphicClip(1, 0, 100));
    RefPtr<ClipList> undo(new ClipList);
    list->FixTimes(undo, 1, 0, 0);
    EXPECT_EQ(list->GetCount(), 2);
    ASSERT_GE(undo->GetCount(), 1);
    EXPECT_TRUE(undo->GetAt(0)->TestFlag(Clip::flagRemoved));
    // The record keeps the position that the clip had in the list, which is needed to put it back
    // between the two graphics.
    EXPECT_EQ(undo->GetAt(0)->GetIndex(), 1);
    // Without an undo list the transition stays.
    RefPtr<ClipList> plain(new ClipList);
    plain->AddTail(GraphicClip(1, 0, 100, true));
    plain->AddTail(TransitionClip(Transition::typeDissolve, 1, 0, 30));
    plain->AddTail(GraphicClip(1, 0, 100));
    // A caller that wants these transitions gone must pass an undo list. The doubled transition in
    // the table differs: it is removed with NULL too.
    plain->FixTimes(NULL, 1, 0, 0);
    EXPECT_EQ(plain->GetCount(), 3);
}

TEST_F(LayoutTest, AutoTrimTakesFramesOffRealCutsOnly) {
    settings->SetAutoTrimAmount(4);
    RefPtr<ClipList> cuts(new ClipList);
    cuts->AddTail(MakeClip(SceneAsset(Tape("C:\\a.avi"), 0, 100), 0, 0, 100));
    cuts->AddTail(MakeClip(SceneAsset(Tape("C:\\b.avi"), 0, 100), 0, 100, 100));
    cuts->FixTimes(NULL, 1, 0, 1);
    // Each scene loses four frames at both ends, the outer ends of the movie included: 100 - 8 =
    // 92, and the second scene starts where the shortened first one ends.
    EXPECT_EQ(Times(*cuts), (std::vector<std::pair<int, int>>{{0, 92}, {92, 92}}));
    EXPECT_EQ(cuts->GetAt(0)->GetTrimStart(), 4);

    // Two pieces of one capture continue each other: no frames go at the join.
    RefPtr<SourceTape> tape = Tape("C:\\a.avi");
    RefPtr<ClipList> pieces(new ClipList);
    pieces->AddTail(MakeClip(SceneAsset(tape, 0, 100), 0, 0, 100));
    // This piece starts at frame 100 of the tape, exactly where the first one stops, and both
    // share one tape object.
    pieces->AddTail(MakeClip(SceneAsset(tape, 100, 100), 0, 100, 100));
    pieces->FixTimes(NULL, 1, 0, 1);
    // Only the outer ends are trimmed, four frames from each piece, so 96 remain. The trim start
    // of the second piece therefore stays at 100.
    EXPECT_EQ(Times(*pieces), (std::vector<std::pair<int, int>>{{0, 96}, {96, 96}}));
    EXPECT_EQ(pieces->GetAt(1)->GetTrimStart(), 100);
}

TEST_F(LayoutTest, SceneLongerThanItsMediaIsTraced) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(MakeClip(SceneAsset(Tape("C:\\a.avi"), 0, 50), 0, 0, 80));
    list->FixTimes(NULL, 1, 0, 0);
    EXPECT_TRUE(Traced("ClipList::FixTimes: scene duration too short\n"));
    // The pass reports the mismatch but does not repair it: the clip keeps 80 frames over media of
    // 50.
    EXPECT_EQ(list->GetAt(0)->GetDuration(), 80);
}

TEST_F(LayoutTest, RecordingMakesOverlaysFreeUnlessTheyFollowATransition) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 10, 50));
    list->AddTail(TransitionClip(Transition::typeDissolve, 1, 100, 20, true));
    list->AddTail(GraphicClip(1, 70, 50, true));
    RefPtr<ClipList> undo(new ClipList);
    // Passing an undo list is what makes this a recording pass. The first graphic becomes
    // free-standing although it was not made so, and the one after the transition loses the
    // property although it was made with it.
    list->FixTimes(undo, 1, 0, 0);
    EXPECT_TRUE(list->GetAt(0)->IsFreeStanding());
    EXPECT_FALSE(list->GetAt(2)->IsFreeStanding());
}

TEST_F(LayoutTest, OverlayTimesWhereTheBoxCannotLoadInTime) {
    settings->SetMakeTapeConstraints(TRUE);
    const int total = settings->GetTotalLoadTime();
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 1000));
    list->AddTail(GraphicClip(1, 10, 40, true));
    // The overlay before ends at 10 + 40 = 50, so the gap here is one frame less than the load
    // time, and this start must be reported.
    list->AddTail(GraphicClip(1, 50 + total - 1, 40, true));
    // The gap after the second overlay is exactly the load time, which is just enough. The two
    // overlays thus test both sides of the limit.
    list->AddTail(GraphicClip(1, 50 + total - 1 + 40 + total, 40, true));
    // Linking is used in place of FixTimes, so the clips keep the times given above and the gaps
    // stay exact.
    list->LinkClips();
    CDWordArray times;
    ASSERT_TRUE(list->GetOverlayTimes(times, list->GetAt(0)));
    ASSERT_EQ(times.GetSize(), 1);
    EXPECT_EQ(static_cast<int>(times[0]), 50 + total - 1);

    // Without the constraints, for an overlay clip or a transition there is nothing to report.
    EXPECT_FALSE(list->GetOverlayTimes(times, list->GetAt(1)));
    settings->SetMakeTapeConstraints(FALSE);
    EXPECT_FALSE(list->GetOverlayTimes(times, list->GetAt(0)));
    // The array still held a time from the first call. A call that returns FALSE must empty it
    // too, so that old times are not taken for an answer.
    EXPECT_EQ(times.GetSize(), 0);
}

TEST_F(LayoutTest, OverlayTimesOfAGraphicOnTheMainTrack) {
    settings->SetMakeTapeConstraints(TRUE);
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(0, 0, 300));
    list->AddTail(GraphicClip(1, 50, 100, true));
    list->LinkClips();
    CDWordArray times;
    ASSERT_TRUE(list->GetOverlayTimes(times, list->GetAt(0)));
    // Over a graphic both the start and the end of the overlay are reported, 50 and 50 + 100 =
    // 150; over the scene in the test above it was only a start that came too soon.
    ASSERT_EQ(times.GetSize(), 2);
    EXPECT_EQ(static_cast<int>(times[0]), 50);
    EXPECT_EQ(static_cast<int>(times[1]), 150);
}

// The overlay times that the overlay track's index finds are those of the walk over that track
// from its first clip, for every clip of a main track with transitions, one-frame and empty clips,
// under overlays that overlap, touch, lie out of order and last no time at all.
TEST_F(LayoutTest, OverlayTimesByTheIndexAreThoseOfTheWalk) {
    settings->SetMakeTapeConstraints(TRUE);
    RefPtr<ClipList> list(new ClipList);
    RefPtr<SourceTape> tape = Tape("C:\\a.avi");
    // One round of ten lengths is 808 frames, so the 80 scenes fill 6464. The lengths 0, 1 and 2
    // put several clips at or near the same time, where a search by time can most easily miss one.
    const int lengths[] = {120, 0, 1, 75, 300, 40, 2, 180, 0, 90};
    int t = 0;
    for (int i = 0; i < 80; i++) {
        const int length = lengths[i % 10];
        // The limit of 20 keeps the start from going below zero. At i = 3 the join lies at 121, so
        // a fade runs from 101 to 131. t does not advance, as the transition lies over the join
        // and takes no time of its own.
        if (i % 7 == 3 && t >= 20) {
            const int type = i % 2 ? Transition::typeFade : Transition::typeDissolve;
            list->AddTail(TransitionClip(type, 0, t - 20, 30));
        }
        list->AddTail(SceneClip(tape, 0, t, length));
        t += length;
    }
    // Overlays in order, then some out of order, one over almost the whole movie and a few empty.
    unsigned seed = 12345;
    auto next = [&](int below) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so they are shifted out. The result is
        // 0 to below - 1, and below must be greater than zero.
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(below));
    };
    // Starts are 25 to 114 frames apart and graphics last 0 to 79, so some overlap the next
    // overlay and others leave a gap. About one in six is a fade.
    for (int at = 0; at < t; at += 25 + next(90))
        list->AddTail(next(6) ? GraphicClip(1, at, next(80), true) : TransitionClip(Transition::typeFade, 1, at, 20));
    for (int i = 0; i < 12; i++)
        list->AddTail(GraphicClip(1, next(t), next(4) ? next(200) : 0, true));
    // This overlay runs from 60 to 6324 of 6464 frames. It is added late but starts early, so a
    // search that looks only at starts close to a clip would not find it.
    list->AddTail(GraphicClip(1, 60, t - 200, true));
    list->AddTail(GraphicClip(1, 500, 0, true));
    list->LinkClips();

    auto everyAnswer = [&] {
        std::vector<std::vector<int>> answers;
        CDWordArray times;
        for (int i = 0; i < list->GetCount(); i++) {
            // The braces make a vector of one element, the returned value; the times follow it.
            // Comparing the vectors thus checks both the result and the times.
            std::vector<int> answer{list->GetOverlayTimes(times, list->GetAt(i))};
            for (INT_PTR k = 0; k < times.GetSize(); k++)
                answer.push_back(static_cast<int>(times[k]));
            answers.push_back(answer);
        }
        return answers;
    };
    const auto indexed = everyAnswer();
    ClipList::SetSkipByTime(FALSE);
    const auto walked = everyAnswer();
    // The switch belongs to the class and not to this list, so it is put back before the
    // comparison and later tests run with the index again.
    ClipList::SetSkipByTime(TRUE);
    EXPECT_EQ(indexed, walked);
    int reported = 0;
    for (const auto& answer : indexed)
        reported += answer[0];
    // Two runs that reported nothing would be equal as well; this makes sure that more than ten
    // clips had something to report.
    EXPECT_GT(reported, 10);
}

TEST_F(LayoutTest, LayoutDoesNotNotify) {
    struct Counter : Subscriber {
        int updates = 0;
        void Update(Notifier*) override { updates++; }
    } counter;
    RefPtr<ClipList> list(new ClipList);
    list->Subscribe(&counter);
    // The start of 5 gives the layout something to move. The subscription is already in place, so
    // a notice from AddTail would be counted too.
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 5, 100));
    list->FixTimes(NULL, 1, 0, 0);
    EXPECT_EQ(counter.updates, 0);
    // The counter lives on the stack of this test, so the list must not keep its address any
    // longer than that.
    list->Unsubscribe(&counter);
}

}  // namespace

namespace {

TEST_F(LayoutTest, TransitionLimitsFollowTheSettingAndTheFrameRate) {
    Timecode::SetFramesPerSecond(25);
    // At 25 frames a second this is ten seconds; the constraints bring it down to four, 100
    // frames.
    EXPECT_EQ(Transition::DefaultDuration(), 250);
    settings->SetMakeTapeConstraints(TRUE);
    EXPECT_EQ(Transition::DefaultDuration(), 100);
    RefPtr<Transition> dissolve(Transition::TransitionOfType(Transition::typeDissolve, 0));
    RefPtr<Transition> fade(Transition::TransitionOfType(Transition::typeFade, 0));
    RefPtr<Transition> pattern(Transition::TransitionOfType(Transition::typePatternWipe, 0));
    EXPECT_FALSE(dissolve->IsAllowedOnTape());
    EXPECT_FALSE(pattern->IsAllowedOnTape());
    EXPECT_TRUE(pattern->IsAlphaWipe());
    EXPECT_TRUE(fade->IsAllowedOnTape());

    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 0, 100, true));
    // The fade runs from 90 to 110 over the cut at 100, so it has a clip on each side, which the
    // limit below depends on.
    list->AddTail(MakeClip(fade, 1, 90, 20));
    list->AddTail(GraphicClip(1, 100, 100));
    list->LinkClips();
    // A fade with clips on both sides keeps the full limit; other transitions get two seconds.
    EXPECT_EQ(fade->GetMaxDuration(list->GetAt(1)), 100);
    // The dissolve is asked about the fade's clip: the type comes from the transition and the
    // surroundings from the clip passed in. Two seconds at 25 frames are 50.
    EXPECT_EQ(dissolve->GetMaxDuration(list->GetAt(1)), 50);
    settings->SetMakeTapeConstraints(FALSE);
    // Without the constraints the limit is the default duration again, even on the overlay track.
    EXPECT_EQ(dissolve->GetMaxDuration(list->GetAt(1)), 250);
}

}  // namespace
