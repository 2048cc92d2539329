/*
 * Checks how a clip list is made ready for playback: rolls are assigned, gaps and silent scenes
 * are filled with silence, and stills are added for transitions. Most tests build a sorted, linked
 * list, run one step on it in place and compare the whole list as rows. The preparation test runs
 * the steps together under different modes. The last tests follow the small state machine that
 * decides between reloading and rebuilding the graph, and the clipping of positions.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <tuple>
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "kavlo/WaveFixture.h"
#include "media/PlayList.h"

using namespace model_kit;

namespace {

// One row per clip in list order: track, start, duration, asset type, filler, roll B.
using Row = std::tuple<int, int, int, int, bool, bool>;

// Flags are compared with FALSE to turn them into real bools, so that rows compare equal whatever
// nonzero value a flag holds. Type and filler tell a silence clip from a wave of the user at the
// same place.
std::vector<Row> PlayListRows(const ClipList& list) {
    std::vector<Row> rows;
    const ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        const Clip* clip = clips.GetNext(pos);
        rows.emplace_back(clip->GetTrack(), (int)clip->GetStart(), (int)clip->GetDuration(), clip->GetAssetType(),
                          clip->IsFiller() != FALSE, PlayList::IsRollB(*clip) != FALSE);
    }
    return rows;
}

// Clips may be given in any order, since insertion sorts them by track and then by start. Linking
// comes last, when the neighbours are final.
RefPtr<ClipList> ListOf(std::initializer_list<RefPtr<Clip>> clips) {
    RefPtr<ClipList> list(new ClipList());
    for (const RefPtr<Clip>& clip : clips)
        list->InsertSorted(clip);
    list->LinkClips();
    return list;
}

RefPtr<Clip> WaveClip(Asset* wave, int track, int start, int duration) {
    return MakeClip(wave, track, start, duration);
}

class PlayListTest : public ModelTest {
protected:
    RefPtr<SourceTape> tape = Tape("Tape 1");
    // The length of 100 frames sets the longest filler, and the expected rows below depend on it.
    RefPtr<Asset> silence{new WaveAsset(CString("C:\\prog\\silent.wav"), 0, 100)};
    RefPtr<Asset> music{new WaveAsset(CString("C:\\snd\\music.wav"), 0, 3000)};
    const int S = Asset::typeScene, T = Asset::typeTransition, G = Asset::typeGraphic, W = Asset::typeWave;
};

// In the case with a transition, the transition and the second scene both start at frame 30. The
// transition comes first in the list and takes roll B from the scene behind it, without using up a
// turn of the alternation.
TEST_F(PlayListTest, RollsAlternateOverScenesAndFollowTheNextClipOverTransitionsAndStills) {
    struct Case {
        const char* name;
        RefPtr<ClipList> list;
        std::vector<bool> rollB;
    };
    std::vector<Case> cases = {
        {"three scenes", ListOf({SceneClip(tape, 0, 0, 30), SceneClip(tape, 0, 30, 30), SceneClip(tape, 0, 60, 30)}),
         {false, true, false}},
        {"scene, transition, scene",
         ListOf({SceneClip(tape, 0, 0, 30), TransitionClip(1, 0, 30, 10), SceneClip(tape, 0, 30, 30)}),
         {false, true, true}},
        {"scene then still", ListOf({SceneClip(tape, 0, 0, 30), GraphicClip(0, 30, 30)}), {false, false}},
        // Each track starts over on roll A.
        {"two tracks", ListOf({SceneClip(tape, 0, 0, 30), GraphicClip(1, 0, 30), GraphicClip(1, 30, 30)}),
         {false, false, true}},
    };
    for (Case& c : cases) {
        PlayList::AssignRolls(*c.list);
        std::vector<bool> got;
        for (const Row& row : PlayListRows(*c.list))
            got.push_back(std::get<5>(row));
        EXPECT_EQ(got, c.rollB) << c.name;
    }
}

TEST_F(PlayListTest, RollsAndStreamTimesAreSetOnEveryClip) {
    RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), SceneClip(tape, 0, 30, 30)});
    Clip* second = list->GetAt(1);
    // Clearing the flag by hand first shows that the assignment sets the roll afresh.
    second->SetFlag(PlayList::kRollB, FALSE);
    PlayList::AssignRolls(*list);
    EXPECT_TRUE(PlayList::IsRollB(*second));
    // Start and length are both 30 frames here but are converted with different arguments, 1 and
    // -1, so one must not be swapped for the other.
    EXPECT_EQ(second->GetStreamStart(), Timecode(30).ToReferenceTime(1));
    EXPECT_EQ(second->GetStreamLength(), Timecode(30).ToReferenceTime(-1));
}

TEST_F(PlayListTest, GapsOfASoundTrackAreFilledInPiecesNoLongerThanTheSilence) {
    RefPtr<ClipList> list = ListOf({WaveClip(music, 3, 250, 50), WaveClip(music, 3, 300, 20), WaveClip(music, 3, 400, 10)});
    PlayList::InsertSilenceInGaps(*list, 3, Asset::typeWave, silence);
    // The 250 frames before the first clip become 100 + 100 + 50. The clip at 300 follows its
    // neighbour directly and gets nothing, the 80 frames from 320 fit in one piece, and no filler
    // follows the last clip, so the length stays 410.
    std::vector<Row> want = {
        {3, 0, 100, W, true, false},   {3, 100, 100, W, true, false}, {3, 200, 50, W, true, false},
        {3, 250, 50, W, false, false}, {3, 300, 20, W, false, false}, {3, 320, 80, W, true, false},
        {3, 400, 10, W, false, false},
    };
    EXPECT_EQ(PlayListRows(*list), want);
    EXPECT_EQ((int)list->GetLength(), 410);
    // A list prepared twice gets no second set of fillers.
    PlayList::InsertSilenceInGaps(*list, 3, Asset::typeWave, silence);
    EXPECT_EQ(PlayListRows(*list), want);
}

TEST_F(PlayListTest, GapFillingLeavesOtherTracksAndKindsAlone) {
    RefPtr<ClipList> list =
        ListOf({SceneClip(tape, 0, 0, 30), GraphicClip(3, 60, 30), WaveClip(music, 4, 40, 10)});
    PlayList::InsertSilenceInGaps(*list, 3, Asset::typeWave, silence);
    // Track 3 holds just a still, and without a wave clip on the track there is no gap to measure.
    EXPECT_EQ(list->GetCount(), 3);
    // The track's wave clips alone count: the gap ends at the wave clip on track 4.
    PlayList::InsertSilenceInGaps(*list, 4, Asset::typeWave, silence);
    // The wave clip is last although the still starts later, because track 4 sorts behind track 3.
    // Its filler is therefore at index 2.
    EXPECT_EQ(PlayListRows(*list).back(), Row(4, 40, 10, W, false, false));
    EXPECT_EQ(PlayListRows(*list)[2], Row(4, 0, 40, W, true, false));
}

TEST_F(PlayListTest, FillersOfASilenceMadeFromItsFileLastAsLongAsTheFile) {
    // One second and a half of 16-bit stereo silence at 22050 Hz: 45 frames at 30 a second.
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Path() + "/drive_c/silent.wav",
                                        kavlo::test::MakeWave(2, 22050, 16, std::vector<uint8_t>(33075 * 4, 0))));
    // The file was written below drive_c in the test's root, which is where paths on drive C:
    // lead. The length is measured from the file and not passed in.
    RefPtr<Asset> measured(WaveAsset::WaveAssetOfFile("C:\\silent.wav"));
    ASSERT_EQ((int)measured->GetDuration(), 45);
    RefPtr<ClipList> list = ListOf({WaveClip(music, 4, 100, 50)});
    PlayList::InsertSilenceInGaps(*list, 4, Asset::typeWave, measured);
    // The gap of 100 frames takes two whole fillers of 45 and a last one of 10.
    EXPECT_EQ(PlayListRows(*list), (std::vector<Row>{{4, 0, 45, W, true, false},
                                             {4, 45, 45, W, true, false},
                                             {4, 90, 10, W, true, false},
                                             {4, 100, 50, W, false, false}}));
}

TEST_F(PlayListTest, SilentScenesGetSilenceUnderThemButTransitionsDoNot) {
    RefPtr<ClipList> list =
        ListOf({SceneClip(tape, 0, 0, 150), TransitionClip(1, 0, 150, 10), SceneClip(tape, 0, 150, 30)});
    PlayList::OverlaySilence(*list, 0, silence);
    // The scene of 150 frames needs 100 + 50 of silence and the next one 30. The fillers share
    // track and start with the clips they lie under, which is no gap but an overlap made on
    // purpose.
    std::vector<Row> want = {
        {0, 0, 100, W, true, false}, {0, 100, 50, W, true, false}, {0, 0, 150, S, false, false},
        {0, 150, 30, W, true, false}, {0, 150, 10, T, false, false}, {0, 150, 30, S, false, false},
    };
    // Fillers go in front of the clip they lie under; the transition keeps its place.
    std::vector<Row> got = PlayListRows(*list);
    // Both sides are sorted because this test is about which clips exist; their order at equal
    // starts is left open.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(PlayListTest, MissingSilenceSkipsTheFillersAndSaysSo) {
    // A silence of length 0 could never cover a gap, however many pieces were added, so both steps
    // must stop before filling.
    RefPtr<Asset> empty(new WaveAsset(CString("C:\\prog\\silent.wav"), 0, 0));
    RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), WaveClip(music, 3, 60, 10)});
    PlayList::InsertSilenceInGaps(*list, 3, Asset::typeWave, empty);
    PlayList::OverlaySilence(*list, 0, empty);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(Traced("PlayerWnd::InsertSilenceInGaps: missing silence\n"));
    EXPECT_TRUE(Traced("PlayerWnd::OverlaySilence: missing silence\n"));
}

TEST_F(PlayListTest, FillersTakeTheRollOfTheClipThatFollowsThem) {
    RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), SceneClip(tape, 0, 30, 30)});
    // The overlay has to come before the rolls are assigned, or the fillers would be missing when
    // the rolls are handed out. The filler at 30 then gets roll B together with the second scene.
    PlayList::OverlaySilence(*list, 0, silence);
    PlayList::AssignRolls(*list);
    std::vector<Row> want = {
        {0, 0, 30, W, true, false}, {0, 0, 30, S, false, false},
        {0, 30, 30, W, true, true}, {0, 30, 30, S, false, true},
    };
    EXPECT_EQ(PlayListRows(*list), want);
}

TEST_F(PlayListTest, TransitionPicturesNeedTheMakeTapeConstraints) {
    RefPtr<ClipList> list =
        ListOf({SceneClip(tape, 0, 0, 30), TransitionClip(Transition::typePatternWipe, 0, 30, 10), SceneClip(tape, 0, 30, 30)});
    PlayList::AddTransitionPictures(*list, 64, 48, FALSE);
    EXPECT_EQ(list->GetCount(), 3);

    // For the second call both the setting and the last argument are switched on; the first call,
    // made without them, left the list as it was.
    settings->SetMakeTapeConstraints(TRUE);
    PlayList::AddTransitionPictures(*list, 64, 48, TRUE);
    // The still goes directly in front of its transition with the same start and length, which is
    // why it is found at index 1 below.
    std::vector<Row> want = {
        {0, 0, 30, S, false, false}, {0, 30, 10, G, false, false},
        {0, 30, 10, T, false, false}, {0, 30, 30, S, false, false},
    };
    EXPECT_EQ(PlayListRows(*list), want);
    Clip* still = list->GetAt(1);
    ASSERT_NE(still->GetGraphicAsset(), nullptr);
    RefPtr<Dib> picture = still->GetGraphicAsset()->GetPicture(64, 48, 1.0);
    // The picture must exist at the size given to the call that added it.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 64);
    EXPECT_EQ(picture->Height(), 48);
}

TEST_F(PlayListTest, PreparationAddsFillersOnlyWithoutTheAudioSourceAndNotWhenMakingAFile) {
    RefPtr<Asset> silentMidi(new MidiAsset());
    silentMidi->SetDuration(100);
    RefPtr<Asset> song(new MidiAsset());
    song->SetDuration(3000);
    struct Case {
        int mode;
        BOOL audioSource, midi;
        int count;  // clips after preparation
    } cases[] = {
        {2, TRUE, FALSE, 4},   // nothing added
        {2, FALSE, FALSE, 7},  // gap on track 3, gap on track 4 before the wave, silence under the scene
        {5, FALSE, FALSE, 5},  // under the scene only
        {2, TRUE, TRUE, 5},    // the MIDI clip's gap
        {5, TRUE, TRUE, 4},
    };
    for (const Case& c : cases) {
        // The list is built anew for each case because preparation changes it in place.
        RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), WaveClip(music, 3, 20, 10),
                                        WaveClip(music, 4, 40, 10), MakeClip(song, 4, 60, 10)});
        PlayList::Preparation how;
        how.mode = c.mode;
        how.audioSource = c.audioSource;
        how.midi = c.midi;
        how.silentWave = silence;
        how.silentMidi = silentMidi;
        // The result is the end of the last clip, 60 + 10, and fillers do not move it.
        EXPECT_EQ((int)PlayList::Prepare(*list, how), 70) << c.mode << c.audioSource << c.midi;
        EXPECT_EQ(list->GetCount(), c.count) << c.mode << c.audioSource << c.midi;
    }
}

// The mode is passed by reference and a mode change may store another value than the one asked
// for. Taking the state clears it and answers true just for a rebuild.
TEST(PlayListReloadTest, StateFollowsListChangesAndModeSwitches) {
    PlayListReload reload;
    int mode = 2;
    reload.OnUpdate(mode);
    EXPECT_EQ(reload.GetState(), PlayListReload::reload);
    EXPECT_FALSE(reload.Take());
    EXPECT_FALSE(reload.IsPending());

    // Voice-over recording: list edits leave the graph alone, leaving rebuilds at once.
    EXPECT_TRUE(reload.OnSetMode(mode, 7));
    EXPECT_TRUE(reload.Take());
    // In mode 7 a list update is ignored, while the same call in mode 2 above marked a reload.
    reload.OnUpdate(mode);
    EXPECT_FALSE(reload.IsPending());
    EXPECT_FALSE(reload.OnSetMode(mode, 6));  // between 6 and 7: nothing
    EXPECT_TRUE(reload.OnSetMode(mode, 3));
    // Mode 3 was asked for, but leaving mode 7 lands in 2.
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(reload.Take());

    // Other mode changes mark nothing; a new list marks a reload without lowering a rebuild.
    EXPECT_FALSE(reload.OnSetMode(mode, 4));
    EXPECT_FALSE(reload.IsPending());
    EXPECT_FALSE(reload.OnSetMode(mode, 4));
    reload.OnSetClipList();
    EXPECT_EQ(reload.GetState(), PlayListReload::reload);
    // Entering mode 6 marks a rebuild on top of the waiting reload, and the new list that follows
    // must not weaken it.
    reload.OnSetMode(mode, 6);
    reload.OnSetClipList();
    EXPECT_EQ(reload.GetState(), PlayListReload::rebuild);
}

TEST(PlayListReloadTest, PositionsAreClippedToTheList) {
    struct Case {
        // The last valid position is duration - 1, so 100 in 100 becomes 99. An empty list gives 0
        // instead of -1.
        int position, duration, want;
    } cases[] = {{10, 100, 10}, {100, 100, 99}, {500, 100, 99}, {0, 100, 0}, {5, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ((int)PlayListReload::ClipPosition(c.position, c.duration), c.want)
            << c.position << " in " << c.duration;
}

}  // namespace
