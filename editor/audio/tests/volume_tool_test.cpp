// The volume panel on the headless desktop: the detent around the middle of a slider, a ride
// split into ramps and holds that are undone one by one, the fade buttons over clips only, and
// the meters reading the track's level times the sound's peak.
#include <cmath>
#include <vector>

#include "audio/VolumeChangerTool.h"
#include "model/Undoer.h"
#include "views/Toolbox.h"
#include "volume_kit.h"

using namespace volume_kit;

namespace {

class VolumeToolTest : public VolumeTrackTest {
protected:
    VolumeToolTest() {
        settings->SetVolumeFadeDuration(20);
        Toolbox* toolbox = view->GetToolbox(1);
        EXPECT_TRUE(toolbox->Create(1008, &parent));
        tool = toolbox->GetVolumeChangerTool(1);
        plat::user::PumpUntilIdle();
    }
    // The player at t with the slider of the track at pos, then the panel's refresh.
    void Tick(int track, int t, int pos) {
        movie->SetPlayerTime(t);
        tool->GetSlider(track).SetPos(pos);
        tool->Refresh();
    }
    // The thumb let go: the last ramp is committed and the slider follows its envelope again.
    void Release(int track) { tool->SendMessage(WM_RANGE_POSITION, tool->GetSlider(track).GetDlgCtrlID(), 0); }
    Points EffectPoints() { return Of(effect->GetVolumeList()); }
    VolumeChangerTool* tool = NULL;
};

TEST_F(VolumeToolTest, ASliderNearTheMiddleSnapsToTheDefaultLevel) {
    movie->SetPlayerTime(40);
    ASSERT_TRUE(tool->BeginSlide(3));
    for (auto [pos, level] : Points{{451, 500}, {549, 500}, {500, 500}, {450, 450}, {550, 550}, {0, 0}, {1000, 1000}}) {
        tool->GetSlider(3).SetPos(pos);
        EXPECT_EQ(tool->GetSliderSetting(), VolumeSetting(level, 40)) << pos;
        EXPECT_EQ(tool->GetSlider(3).GetPos(), level) << pos;
    }
    // Without a clip at the play position there is nothing to ride.
    movie->SetPlayerTime(100);
    EXPECT_FALSE(tool->BeginSlide(4));
}

TEST_F(VolumeToolTest, AShortPauseKeepsOneRampALongerOneSplitsItIntoRampHoldRamp) {
    const int step = tool->GetStep().GetValue();
    const int steps = undoer.GetUndoCount();
    movie->SetPlayerTime(30);
    ASSERT_TRUE(tool->BeginSlide(3));
    Tick(3, 32, 600);
    Tick(3, 34, 700);
    Tick(3, 34 + step - 1, 700);  // shorter than a quarter second: still the same ramp
    Tick(3, 40, 800);
    // Live on the track, not yet in the clip.
    EXPECT_EQ(TrackPoints(3), (Points{{0, 500}, {30, 500}, {40, 800}}));
    EXPECT_EQ(effect->GetVolumeList(), nullptr);
    Release(3);
    EXPECT_EQ(tool->GetSlidingTrack(), -1);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {20, 800}}));
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), Points{});

    movie->SetPlayerTime(30);
    tool->Refresh();
    EXPECT_EQ(tool->GetSlider(3).GetPos(), 500);
    ASSERT_TRUE(tool->BeginSlide(3));
    Tick(3, 32, 600);
    Tick(3, 34, 700);
    Tick(3, 34 + step, 700);  // a quarter second still: the ramp ends, a hold begins
    Tick(3, 45, 800);
    Release(3);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 3);
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {14, 700}, {14 + step, 700}, {25, 800}}));
    // Undo takes the ramps back one by one.
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {14, 700}, {14 + step, 700}}));
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {14, 700}}));
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), Points{});
}

TEST_F(VolumeToolTest, ReversingTheSliderCommitsTheFirstRampAsItsOwnStep) {
    const int steps = undoer.GetUndoCount();
    movie->SetPlayerTime(30);
    ASSERT_TRUE(tool->BeginSlide(3));
    Tick(3, 33, 700);
    Tick(3, 36, 600);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {13, 700}}));
    Release(3);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 2);
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {13, 700}, {16, 600}}));
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), (Points{{10, 500}, {13, 700}}));
}

// Undo and redo from the menu or the keys bring an envelope back: the panel's sliders show its
// level where the player stands, as after the panel's own edits.
TEST_F(VolumeToolTest, UndoAndRedoLeaveTheSlidersOnTheEnvelopeTheyBringBack) {
    Toolbox* toolbox = view->GetToolbox(0);
    toolbox->SelectTool(Toolbox::toolVolumeChanger, 0);
    ASSERT_EQ(toolbox->GetCurrentTool(), tool);
    movie->SetPlayerTime(30);
    ASSERT_TRUE(tool->BeginSlide(3));
    Tick(3, 40, 800);
    Release(3);
    movie->SetPlayerTime(45);
    tool->Refresh();
    ASSERT_EQ(tool->GetSlider(3).GetPos(), 800);
    auto levelShown = [&] {
        VolumeList* envelope = Row(3)->GetVolumeList();
        const int time = movie->GetPlayerTime().GetValue();
        return std::pair(tool->GetSlider(3).GetPos(), envelope ? envelope->GetLevelAt(time) : 500);
    };
    undoer.Undo();
    EXPECT_EQ(levelShown().first, levelShown().second) << "undone";
    undoer.Redo();
    EXPECT_EQ(levelShown().first, levelShown().second) << "redone";
    EXPECT_EQ(levelShown().first, 800) << "redone";
}

TEST_F(VolumeToolTest, FadeButtonsAndSlidersAreOnlyForTracksWithAClipThere) {
    struct Case {
        int t;
        // Fade in and fade out of tracks 0, 3 and 4, then the three sliders.
        std::vector<bool> enabled;
    } cases[] = {
        {50, {true, true, true, true, false, false, true, true, false}},
        {90, {true, true, false, true, false, false, true, false, false}},
        {160, {true, true, false, false, true, false, true, false, true}},
        {260, {false, false, false, false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        movie->SetPlayerTime(c.t);
        tool->Refresh();
        std::vector<bool> enabled;
        for (int track : {0, 3, 4})
            for (BOOL fadeIn : {TRUE, FALSE})
                enabled.push_back(tool->GetFadeButton(track, fadeIn).IsWindowEnabled() != FALSE);
        for (int track : {0, 3, 4})
            enabled.push_back(tool->GetSlider(track).IsWindowEnabled() != FALSE);
        EXPECT_EQ(enabled, c.enabled);
    }
    // A fade out from its button ends at the play position, here past the clip: at its last frame.
    movie->SetPlayerTime(90);
    tool->Fade(3, FALSE);
    EXPECT_EQ(EffectPoints(), (Points{{50, 500}, {59, 0}}));
    EXPECT_EQ(TrackPoints(3), (Points{{0, 500}, {70, 500}, {79, 0}}));
}

TEST_F(VolumeToolTest, AMeterShowsTheLevelTimesThePeakOfTheSoundThere) {
    WriteSwingingSound(root, "drive_c/s.wav");
    Give(effect, {{0, 1000}, {60, 0}});
    movie->SetPlayerTime(50);
    tool->Refresh();
    EXPECT_DOUBLE_EQ(tool->PeakAt(50, 3), 0.25);
    // 500 at 30 frames into the clip, a quarter of full scale, 1.7 to the meter.
    EXPECT_EQ(tool->GetMeter(3).GetPos(), 212);
    EXPECT_EQ(tool->GetSlider(3).GetPos(), 500);
    // No clip there: nothing to show.
    EXPECT_EQ(tool->GetMeter(4).GetPos(), 0);
    EXPECT_EQ(tool->PeakAt(50, 4), 0.0);
}

}  // namespace
