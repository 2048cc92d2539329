// The undoable envelope edits of a track: each kind's do, undo and redo as the clips keep it,
// which of them fold into one undo step, and the main view's removal of the volume changes under
// the selection.
#include <cstdlib>
#include <functional>

#include "audio/AddVolumeSettingCommand.h"
#include "audio/ChangeVolumeSettingCommand.h"
#include "audio/DeleteVolumeSettingCommand.h"
#include "audio/FadeVolumeCommand.h"
#include "audio/RemoveVolumeSettingsCommand.h"
#include "audio/SlideVolumeCommand.h"
#include "volume_kit.h"

using namespace volume_kit;

namespace {

class VolumeCommandTest : public VolumeTrackTest {
protected:
    // The effect (20..80 on track 3) starts at 500 and rises to 900 at 30 in the clip.
    VolumeCommandTest() { Give(effect, {{0, 500}, {30, 900}}); }
    Points EffectPoints() { return Of(effect->GetVolumeList()); }
};

TEST_F(VolumeCommandTest, EachKindDoesUndoesAndRedoesItsEdit) {
    // The track reads (0, 500), (20, 500), (50, 900): the effect's points moved to its start.
    ASSERT_EQ(TrackPoints(3), (Points{{0, 500}, {20, 500}, {50, 900}}));
    struct Case {
        const char* what;
        std::function<void()> run;
        Points after;
        const char* name;
    } cases[] = {
        {"add", [] { AddVolumeSettingCommand(3, VolumeSetting(700, 70)).Execute(TRUE); },
         {{0, 500}, {30, 900}, {50, 700}}, "Add Volume Point"},
        {"delete", [] { DeleteVolumeSettingCommand(3, 2).Execute(TRUE); }, {{0, 500}}, "Delete Volume Point"},
        {"change", [] { ChangeVolumeSettingCommand(3, 2, VolumeSetting(300, 40)).Execute(TRUE); },
         {{0, 500}, {20, 300}}, "Change Volume"},
        {"slide", [] { SlideVolumeCommand(3, VolumeSetting(800, 60), 40).Execute(TRUE); },
         {{0, 500}, {20, 766}, {40, 800}}, "Change Volume"},
        {"fade in", [] { FadeVolumeCommand(3, 30, 20, TRUE).Execute(TRUE); },
         {{0, 500}, {9, 620}, {10, 0}, {30, 900}}, "Fade"},
        {"remove", [] { RemoveVolumeSettingsCommand(3, 40, 20).Execute(TRUE); }, {{0, 500}}, "Remove Volume Changes"},
    };
    const Points before = EffectPoints();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int steps = undoer.GetUndoCount();
        c.run();
        EXPECT_EQ(EffectPoints(), c.after);
        EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
        EXPECT_EQ(CString(undoer.PeekUndo()->GetCommandName()), c.name);
        EXPECT_TRUE(movie->IsModified());
        undoer.Undo();
        EXPECT_EQ(EffectPoints(), before);
        EXPECT_EQ(TrackPoints(3), (Points{{0, 500}, {20, 500}, {50, 900}}));
        undoer.Redo();
        EXPECT_EQ(EffectPoints(), c.after);
        undoer.Undo();
        EXPECT_EQ(undoer.GetUndoCount(), steps);
    }
    // The music track was never touched.
    EXPECT_EQ(music->GetVolumeList(), nullptr);
}

TEST_F(VolumeCommandTest, AChangedPointThatMovedPastItsNeighbourUndoesToTheWholeEnvelope) {
    Give(effect, {{0, 500}, {10, 600}, {30, 900}});
    ASSERT_EQ(TrackPoints(3), (Points{{0, 500}, {20, 500}, {30, 600}, {50, 900}}));
    ChangeVolumeSettingCommand(3, 2, VolumeSetting(100, 60)).Execute(TRUE);
    EXPECT_EQ(EffectPoints(), (Points{{0, 500}, {30, 900}, {40, 100}}));
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), (Points{{0, 500}, {10, 600}, {30, 900}}));
}

TEST_F(VolumeCommandTest, ChangesFadesAndRemovalsOfOneTrackFoldIntoOneStepPointsDoNot) {
    const Points start = EffectPoints();
    const int steps = undoer.GetUndoCount();
    AddVolumeSettingCommand(3, VolumeSetting(700, 70)).Execute(TRUE);
    AddVolumeSettingCommand(3, VolumeSetting(200, 75)).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 2);
    ChangeVolumeSettingCommand(3, 3, VolumeSetting(650, 72)).Execute(TRUE);
    ChangeVolumeSettingCommand(3, 3, VolumeSetting(600, 73)).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 3);
    FadeVolumeCommand(3, 25, 5, TRUE).Execute(TRUE);
    FadeVolumeCommand(3, 80, 5, FALSE).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 4);
    const Points faded = EffectPoints();
    RemoveVolumeSettingsCommand(3, 20, 10).Execute(TRUE);
    RemoveVolumeSettingsCommand(3, 70, 10).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 5);
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), faded);
    undoer.Undo();
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), (Points{{0, 500}, {30, 900}, {50, 700}, {55, 200}}));
    undoer.Undo();
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), start);
}

// Folded into one step, the second fade's undo would spread the first track's stored envelope over
// the second track and leave the first fade in place: each track's fade stays its own step.
TEST_F(VolumeCommandTest, FadesOfTwoTracksStayTwoStepsAndEachUndoesItsOwnTrack) {
    Give(music, {{0, 800}});
    FadeVolumeCommand(3, 30, 20, TRUE).Execute(TRUE);
    const Points effectFaded = EffectPoints();
    const int steps = undoer.GetUndoCount();
    FadeVolumeCommand(4, 200, 20, FALSE).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(Of(music->GetVolumeList()), (Points{{0, 800}, {30, 800}, {50, 0}}));
    undoer.Undo();
    EXPECT_EQ(Of(music->GetVolumeList()), (Points{{0, 800}}));
    EXPECT_EQ(EffectPoints(), effectFaded);
    undoer.Undo();
    EXPECT_EQ(EffectPoints(), (Points{{0, 500}, {30, 900}}));
    EXPECT_EQ(Of(music->GetVolumeList()), (Points{{0, 800}}));
}

TEST_F(VolumeCommandTest, RemovingTheChangesUnderTheSelectionNeedsMoreThanTheDefaultPoint) {
    EXPECT_FALSE(RemoveVolumeSettingsCommand(4, 150, 100).CanDo());
    EXPECT_TRUE(RemoveVolumeSettingsCommand(3, 20, 60).CanDo());
    EXPECT_FALSE(RemoveVolumeSettingsCommand(3, 60, 10).CanDo());

    auto enabled = [&] {
        CStateCmdUI probe(33043);
        view->OnCmdMsg(33043, CN_UPDATE_COMMAND_UI, &probe, NULL);
        return probe.m_bEnabled;
    };
    GetMovieWnd()->SetInsertPoint(3, 0);
    Clips().ClearSelection();
    EXPECT_FALSE(enabled());
    effect->SetSelected(TRUE);
    EXPECT_TRUE(enabled());
    const int steps = undoer.GetUndoCount();
    view->OnCmdMsg(33043, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    // Every point from the clip's start to its end went: the clip plays at the default level.
    EXPECT_EQ(EffectPoints(), Points{});
    EXPECT_EQ(TrackPoints(3), (Points{{0, 500}}));
    EXPECT_FALSE(enabled());
    // Another row's selection is not the insert track's.
    GetMovieWnd()->SetInsertPoint(4, 0);
    EXPECT_FALSE(enabled());
}

TEST_F(VolumeCommandTest, TheDistanceToTheEnvelopeIsMeasuredUpOrDownAtTheMousesTime) {
    Track* row = Row(3);
    CRect client;
    row->GetClientRect(&client);
    const int height = client.Height();
    VolumeChanger* changer = row->GetVolumeChanger();
    const int x = timeline->TimeToX(50);
    const int line = height - LevelToPixel(900, height);
    for (int off : {-6, -1, 0, 3})
        EXPECT_EQ(changer->DistanceToEnvelope(x, line + off), std::abs(off)) << off;
}

}  // namespace
