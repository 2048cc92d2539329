// A headless editing session: every clip editing, trim, split and transition command, each undone
// and redone, with the whole movie compared byte for byte.
#include <functional>

#include "command_kit.h"
#include "model/CommentClipCommand.h"
#include "model/CopySelectedClipsCommand.h"
#include "model/CutClipsCommand.h"
#include "model/DeleteClipsCommand.h"
#include "model/InsertClipsCommand.h"
#include "model/MoveSelectedClipsCommand.h"
#include "model/OverlapTrimCommand.h"
#include "model/PasteClipsCommand.h"
#include "model/ResetTrimEndCommand.h"
#include "model/ResetTrimStartCommand.h"
#include "model/ReverseTransitionCommand.h"
#include "model/SplitClipCommand.h"
#include "model/TransitionDurationCommand.h"
#include "model/TrimEndCommand.h"
#include "model/TrimStartCommand.h"

using namespace model_kit;

namespace {

// Sets up a movie with enough variety for every command in the test. Track 0 holds three scenes
// end to end and a dissolve over the first cut, at frames 90 to 110. Track 1 holds a free-standing
// graphic and track 3 a free-standing sound. Each 100-frame scene sits on an asset of 300 frames
// (duration * 2 + 100), so the clips use only part of their material.
class ScriptTest : public CommandTest {
protected:
    ScriptTest() {
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100, 50));
        Clips().AddTail(TransitionClip(Transition::typeDissolve, 0, 90, 20));
        Clips().AddTail(SceneClip(Tape("C:\\b.avi"), 0, 100, 100, 50));
        Clips().AddTail(SceneClip(Tape("C:\\c.avi"), 0, 200, 100, 50));
        Clips().AddTail(GraphicClip(1, 20, 30, true));
        RefPtr<Asset> wave(new WaveAsset);
        wave->SetFileName("C:\\sound\\bang.wav");
        wave->SetDuration(400);
        Clips().AddTail(MakeClip(wave, 3, 40, 60, true));
        Clips().FixTimes(NULL, 1, 0, 0);
    }

    // The first clip of the track that is not a transition, counting from zero.
    Clip* Nth(int track, int n) {
        // The order of the conditions matters: n drops only for a clip of the right track that is
        // no transition. Nth(0, 1) therefore passes over the dissolve and gives the scene of
        // b.avi. NULL means that the track has fewer such clips.
        for (POSITION pos = Clips().GetClips().GetHeadPosition(); pos;) {
            Clip* clip = Clips().GetClips().GetNext(pos);
            if (clip->GetTrack() == track && clip->GetAssetType() != Asset::typeTransition && n-- == 0)
                return clip;
        }
        return NULL;
    }
    int IndexOf(Clip* clip) {
        int i = 0;
        // GetNext moves pos on before the comparison, while i still counts the clip just returned,
        // so i is its index when they match.
        for (POSITION pos = Clips().GetClips().GetHeadPosition(); pos; i++)
            if (Clips().GetClips().GetNext(pos) == clip)
                return i;
        return -1;
    }
    // The clip must be in the list: the -1 for an unknown one would turn into index 0xFFFFFFFF in
    // the cast.
    void SelectClip(Clip* clip) { Select({static_cast<DWORD>(IndexOf(clip))}); }

    // Runs the command, checks that it changed the movie, that undo gives back every byte and
    // that redo gives back the edited movie.
    void Step(const char* what, Command& command) {
        // The ASSERT below leaves only Step, not the calling test, so later steps still run after
        // a failed one. This trace tells which command a failure belongs to.
        SCOPED_TRACE(what);
        std::vector<BYTE> before = MovieBytes();
        ASSERT_TRUE(command.Execute(TRUE));
        std::vector<BYTE> after = MovieBytes();
        // Without this check a command that does nothing would pass, since undo and redo would
        // then trivially match.
        EXPECT_NE(after, before);
        undoer.Undo();
        EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
        // Ending on the redo leaves the edit in place, and the next step starts from the edited
        // movie.
        undoer.Redo();
        EXPECT_EQ(FirstDifference(MovieBytes(), after), "same");
    }
};

// One continuous session: the steps build on each other, so their order matters. The two resets
// need the trims before them, or Step would find the movie unchanged. Clips are looked up again
// for each step instead of being kept, because undo and redo may bring a clip back as another
// object.
TEST_F(ScriptTest, EveryEditUndoesAndRedoesByteForByte) {
    SelectClip(Nth(0, 0));
    // The temporary command lives until the end of the whole statement, and so through the undo
    // and redo inside Step.
    Step("comment", *std::make_unique<CommentClipCommand>("first scene"));
    EXPECT_EQ(std::string(Nth(0, 0)->GetComment()), "first scene");

    Clip* a = Nth(0, 0);
    TrimStartCommand trimStart(a->GetStart(), 5, 0);
    ASSERT_TRUE(trimStart.CanDo());
    Step("trim start", trimStart);

    SelectClip(Nth(0, 1));
    TrimEndCommand trimEnd(Nth(0, 1)->GetEnd(), -6, 0);
    ASSERT_TRUE(trimEnd.CanDo());
    Step("trim end", trimEnd);

    ResetTrimStartCommand resetStart(Nth(0, 0)->GetStart(), 0);
    ASSERT_TRUE(resetStart.CanDo());
    Step("reset start", resetStart);

    ResetTrimEndCommand resetEnd(Nth(0, 1)->GetStart(), 0);
    ASSERT_TRUE(resetEnd.CanDo());
    Step("reset end", resetEnd);

    SplitClipCommand split(Nth(0, 2)->GetStart(), 10, 0);
    ASSERT_TRUE(split.CanDo());
    Step("split", split);

    Clip* transition = Clips().FindFirst(0, Asset::typeTransition, 0);
    ASSERT_TRUE(transition);
    TransitionDurationCommand duration(transition->GetStart(), 4, 0);
    Step("transition duration", duration);

    OverlapTrimCommand overlap(Nth(0, 2)->GetStart(), 3, 0);
    Step("overlap trim", overlap);

    transition = Clips().FindFirst(0, Asset::typeTransition, 0);
    SelectClip(transition);
    // The command's constructor takes neither time nor track, so the selection and the player time
    // are both put on the transition first.
    movie->SetPlayerTime(transition->GetStart());
    ReverseTransitionCommand reverse(TRUE);
    Step("reverse", reverse);

    SelectClip(Nth(1, 0));
    DeleteClipsCommand remove;
    Step("delete", remove);

    SelectClip(Nth(3, 0));
    CutClipsCommand cut;
    Step("cut", cut);
    // Pastes what the cut step left behind, which must have outlasted that step's own undo and
    // redo. The cut clip was the only one set up on track 3, so finding a clip there afterwards
    // shows that the paste worked.
    PasteClipsCommand paste(300, 3);
    Step("paste", paste);
    EXPECT_TRUE(Nth(3, 0));

    SelectClip(Nth(0, 1));
    MoveSelectedClipsCommand move(0, 0);
    Step("move", move);

    SelectClip(Nth(0, 0));
    // The movie's length as target time puts the copy behind everything else.
    CopySelectedClipsCommand copy(Clips().GetLength(), 0);
    Step("copy", copy);

    RefPtr<ClipList> inserted(new ClipList);
    inserted->AddTail(SceneClip(Tape("C:\\d.avi"), 0, 0, 40));
    InsertClipsCommand insert(inserted, Clips().GetLength(), 0);
    ASSERT_TRUE(insert.CanDo());
    Step("insert", insert);
    // The caller's list stays as it was: the command keeps a copy.
    EXPECT_EQ(inserted->GetCount(), 1);
    EXPECT_EQ(inserted->GetAt(0)->GetStart(), 0);
}

}  // namespace
