// The transition tool on the headless desktop: the clip before, the clip after and the transition in
// its three views, the preview list of two frames either side, the duration counter up to the
// transition's longest length, duration changes and the reverse box as undoable steps.
#include "../../views/tests/toolbox_kit.h"
#include "content/CircleWipe.h"
#include "content/TransitionTool.h"
#include "model/Undoer.h"
#include "views/SelectToolCommand.h"

using namespace model_kit;
using toolbox_kit::ToolboxTest;

namespace {

class TransitionToolTest : public ToolboxTest {
protected:
    // The transition laid over the cut between the two scenes, selected, with the player on it and
    // its tool open.
    TransitionTool* Open(Transition* transition, int start = 90, int duration = 20) {
        clip = MakeClip(transition, 0, start, duration);
        Add(clip);
        Clips().FixTimes(NULL, 1, 0, 0);
        SelectAt(IndexOf(clip), clip->GetStart() + 2);
        SelectToolCommand(0).Execute(TRUE);
        TransitionTool* tool = DYNAMIC_DOWNCAST(TransitionTool, toolbox->GetCurrentTool());
        EXPECT_NE(tool, nullptr);
        return tool;
    }
    // Start, duration, trim start and the marks of each clip of the tool's list.
    std::vector<std::tuple<int, int, int, bool, bool, bool>> List(TransitionTool* tool) {
        std::vector<std::tuple<int, int, int, bool, bool, bool>> out;
        ClipList* list = tool->GetToolList();
        for (int i = 0; i < list->GetCount(); i++) {
            Clip* c = list->GetAt(i);
            out.emplace_back(c->GetStart().GetValue(), c->GetDuration().GetValue(), c->GetTrimStart().GetValue(),
                             c->IsSelected() != FALSE, c->GetFlag20() != FALSE, c->GetFlag21() != FALSE);
        }
        return out;
    }

    // The movie's transition clip under the player (edits put copies in its place).
    Clip* Current() { return Clips().FindClipAt(movie->GetPlayerTime(), -1, Asset::typeTransition, 0); }

    RefPtr<Clip> clip;
};

TEST_F(TransitionToolTest, ItShowsTheClipsEitherSideAndPreviewsTwoFramesOfEach) {
    TransitionTool* tool = Open(Transition::TransitionOfType(Transition::typeDissolve, 6301));
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->GetSafeHwnd());
    const int start = clip->GetStart(), duration = clip->GetDuration();
    Clip* before = clip->GetPrev();
    Clip* after = clip->GetNext();
    ASSERT_TRUE(before && after);
    // The clip before where the transition starts, the clip after where it ends.
    EXPECT_EQ(tool->GetBeforeView().m_asset.Get(), before->GetAsset());
    EXPECT_EQ(tool->GetBeforeView().m_time, before->GetTrimStart() + (start - before->GetStart()));
    EXPECT_EQ(tool->GetAfterView().m_asset.Get(), after->GetAsset());
    EXPECT_EQ(tool->GetAfterView().m_time, after->GetTrimStart() + (start + duration - 1 - after->GetStart()));
    EXPECT_EQ(tool->GetTransitionView().m_asset.Get(), clip->GetAsset());
    EXPECT_EQ(tool->GetTransitionView().m_time, 0);

    // Two frames of the clip before, the transition, two frames of the clip after, re-timed over
    // each other.
    const int lengthBefore = before->GetEnd() - start + 2;
    auto list = List(tool);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::get<1>(list[0]), lengthBefore);
    EXPECT_EQ(std::get<2>(list[0]), before->GetTrimStart() + before->GetDuration() - lengthBefore);
    EXPECT_TRUE(std::get<4>(list[0]));
    EXPECT_TRUE(std::get<3>(list[1]));
    EXPECT_EQ(std::get<1>(list[1]), duration);
    EXPECT_EQ(std::get<1>(list[2]), start + duration - after->GetStart() + 2);
    EXPECT_EQ(std::get<2>(list[2]), after->GetTrimStart());
    EXPECT_TRUE(std::get<5>(list[2]));
    EXPECT_FALSE(std::get<3>(list[0]) || std::get<3>(list[2]));
    EXPECT_EQ(tool->GetInPoint(), 2);
    EXPECT_EQ(tool->GetOutPoint(), 2 + duration);
    EXPECT_EQ(tool->GetSourceDuration(), duration + 4);

    // Play starts inside the transition, or at its start; every clip of the list plays.
    tool->SetPosition(5);
    EXPECT_EQ(tool->SelectPlayPart(), 5);
    tool->SetPosition(2 + duration - 1);
    EXPECT_EQ(tool->SelectPlayPart(), 2);
    tool->SetPosition(0);
    EXPECT_EQ(tool->SelectPreviewPart(), 2);
    for (auto& c : List(tool))
        EXPECT_TRUE(std::get<3>(c));

    // Only pattern wipes reverse.
    EXPECT_FALSE(tool->GetReverseBox().IsWindowEnabled());
    // The counter stops at the transition's longest length.
    EXPECT_EQ(tool->GetDurationCtrl().GetMaximum(), clip->GetTransition()->GetMaxDuration(clip));
    EXPECT_EQ(tool->GetDurationCtrl().GetTime(), duration);
}

TEST_F(TransitionToolTest, TheDurationChangesAsAnUndoableStep) {
    TransitionTool* tool = Open(Transition::TransitionOfType(Transition::typeDissolve, 6301));
    ASSERT_TRUE(tool);
    const int steps = undoer.GetUndoCount();
    tool->GetDurationCtrl().SetTime(30);
    tool->SendMessage(WM_TIME_CHANGED, TrimmerTool::idDuration, 30);
    EXPECT_EQ(Current()->GetDuration(), 30);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    // The same length again is a step of its own that changes nothing; none is a frame.
    tool->TrimEnd(30);
    EXPECT_EQ(Current()->GetDuration(), 30);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 2);
    tool->TrimEnd(0);
    EXPECT_EQ(Current()->GetDuration(), 1);
    undoer.Undo();
    EXPECT_EQ(Current()->GetDuration(), 30);
    undoer.Undo();
    EXPECT_EQ(Current()->GetDuration(), 30);
    undoer.Undo();
    EXPECT_EQ(Current()->GetDuration(), 20);
}

TEST_F(TransitionToolTest, OnlyAPatternWipeCanBeReversed) {
    TransitionTool* tool = Open(new CircleWipe(6343, 0.6, 0.62));
    ASSERT_TRUE(tool);
    CButton& box = tool->GetReverseBox();
    EXPECT_TRUE(box.IsWindowEnabled());
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    const int steps = undoer.GetUndoCount();
    box.SetCheck(BST_CHECKED);
    tool->SendMessage(WM_COMMAND, MAKEWPARAM(TransitionTool::idReverse, BN_CLICKED), reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    EXPECT_TRUE(Current()->IsReversed());
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    toolbox->RefreshCurrentTool();
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    // The transition's view shows the reversed thumbnail.
    EXPECT_EQ(tool->GetTransitionView().m_time, 1);
    undoer.Undo();
    toolbox->RefreshCurrentTool();
    EXPECT_FALSE(Current()->IsReversed());
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
}

TEST_F(TransitionToolTest, ClipsThatDoNotTouchTheTransitionAreNeitherShownNorPlayed) {
    // At the very start of the movie nothing lies before; the clip after begins one frame past
    // the transition's end.
    Clips().RemoveAll();
    Clips().AddTail(SceneClip(tape, 0, 11, 100));
    Clips().LinkClips();
    RefPtr<Clip> fade = MakeClip(Transition::TransitionOfType(Transition::typeFade, 6300), 0, 0, 10);
    Clips().AddHead(fade);
    Clips().LinkClips();
    clip = fade;
    SelectAt(0, 2);
    SelectToolCommand(0).Execute(TRUE);
    TransitionTool* tool = DYNAMIC_DOWNCAST(TransitionTool, toolbox->GetCurrentTool());
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetBeforeView().m_asset.Get(), nullptr);
    EXPECT_EQ(tool->GetAfterView().m_asset.Get(), nullptr);
    auto list = List(tool);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(std::get<3>(list[0]));
}

}  // namespace
