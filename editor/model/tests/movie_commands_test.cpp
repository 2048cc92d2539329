// The movie, view and options commands.
#include "command_kit.h"
#include "model/MakeTapeConstraintsCommand.h"
#include "model/MovieNextPageCommand.h"
#include "model/MovieScrollCommand.h"
#include "model/MovieSelectViaKeyboardCommand.h"
#include "model/OptionsCommand.h"
#include "model/SetConformerTypeCommand.h"
#include "model/SetMovieViewCommand.h"
#include "output/FileConformer.h"
#include "capture/Capturer.h"
#include "views/MovieMakerWnd.h"

using namespace model_kit;

namespace {

// The camcorder's engine, counting the option changes it is asked to take up.
class OptionsCapturer : public Capturer {
public:
    void ApplyOptions() override { m_nApplies++; }
    int m_nApplies = 0;
};

class MovieCommandTest : public CommandTest {
protected:
    MovieCommandTest() : CommandTest(true) {}
};

TEST_F(MovieCommandTest, ViewAndConformerSwitchesUndoWithoutClipState) {
    MovieWnd* wnd = GetMovieWnd();
    wnd->SetViewType(1);
    SetMovieViewCommand timeline(2);
    EXPECT_EQ(std::string(timeline.GetName()), "Timeline View");
    ASSERT_TRUE(timeline.Execute(TRUE));
    EXPECT_EQ(wnd->GetViewType(), 2);
    EXPECT_EQ(settings->GetMovieView(), 2);
    // Only the command and the former view: no clip state.
    EXPECT_LT(undoer.PeekUndo()->GetMemFile()->GetLength(), 40u);
    undoer.Undo();
    EXPECT_EQ(wnd->GetViewType(), 1);

    MovieMakerWnd* maker = GetMovieMakerWnd();
    maker->SetConformerType(0);
    SetConformerTypeCommand file(1);
    EXPECT_EQ(std::string(file.GetName()), "Make File");
    file.Execute(TRUE);
    EXPECT_EQ(maker->m_nConformerType, 1);
    EXPECT_TRUE(settings->GetConformer());
    undoer.Undo();
    EXPECT_EQ(maker->m_nConformerType, 0);
}

TEST_F(MovieCommandTest, ConstraintsChangeTimesAndUndoRestoresBoth) {
    // A long transition between two scenes: the constraints shorten it.
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 400));
    Clips().AddTail(TransitionClip(Transition::typeFade, 0, 300, 200));
    Clips().AddTail(SceneClip(Tape("C:\\b.avi"), 0, 400, 400));
    Clips().FixTimes(NULL, 1, 0, 0);
    std::vector<BYTE> before = MovieBytes();
    MakeTapeConstraintsCommand on(TRUE);
    EXPECT_EQ(std::string(on.GetName()), "Make Tape Constraints On");
    ASSERT_TRUE(on.Execute(TRUE));
    EXPECT_TRUE(settings->GetMakeTapeConstraints());
    EXPECT_NE(MovieBytes(), before);
    undoer.Undo();
    EXPECT_FALSE(settings->GetMakeTapeConstraints());
    EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
}

TEST_F(MovieCommandTest, SelectionPagingAndScrollingRecordOnlyWhatChanged) {
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    MovieView* movieView = GetMovieView();
    ASSERT_TRUE(MovieNextPageCommand().Execute(TRUE));
    EXPECT_EQ(movieView->m_nFirstRow, 1);
    ASSERT_TRUE(MovieScrollCommand(5).Execute(TRUE));
    EXPECT_EQ(movieView->m_nShownClip, 5);
    undoer.Undo();
    undoer.Undo();
    EXPECT_EQ(movieView->m_nFirstRow, 0);

    // A command that changes nothing in the view archives the flag word alone (and the
    // selection it had), and its undo still clears a selection made since. The player rebuilds
    // its lists after the undos first, so that the step finds nothing of its own to record.
    GetPlayer()->Reload();
    MovieSelectViaKeyboardCommand select(4, 0);
    ASSERT_TRUE(select.Execute(TRUE));
    CArchive ar(undoer.PeekUndo()->GetFile(), CArchive::load);
    delete ar.ReadObject(RUNTIME_CLASS(Command));
    DWORD flags = 0;
    ar >> flags;
    EXPECT_EQ(flags & ~ClipListCommand::wasModified, 0u);
    ar.Close();
    Select({0});
    undoer.Undo();
    EXPECT_FALSE(At(0)->IsSelected());
}

TEST_F(MovieCommandTest, OptionsRoundTripAllFortyFourValues) {
    FileConformer conformer;
    OptionsCapturer capturer;
    OptionsCommand::Record before = OptionsCommand::Current();
    OptionsCommand::Record wanted = before;
    const DWORD changed[OptionsCommand::kValueCount] = {
        60, 1, 1, 44100, 8, 2, 80, 45, 90, 20, 6, 1, 1, 44100, 8, 2, 1, 1, 1, 1, 11, 12, 13, 14, 15, 1,
        0, 70, 0, 50, 1, 44100, 8, 2, 0, 30000, 1001, 320, 240, 75, 0, 44100, 8, 2};
    for (int i = 0; i < OptionsCommand::kValueCount; i++)
        wanted.values[i] = changed[i];
    wanted.texts[OptionsCommand::kVideoCompressor] = "Cinepak";
    wanted.texts[OptionsCommand::kAudioCompressor] = "PCM";
    ASSERT_FALSE(wanted == before);

    const MovieFormat formatBefore = conformer.GetFormat();
    OptionsCommand command(wanted);
    EXPECT_EQ(std::string(command.GetName()), "Options");
    ASSERT_TRUE(command.Execute(TRUE));
    EXPECT_TRUE(OptionsCommand::Current() == wanted);
    // The make-file panel shows the new make-file format.
    MovieFormat fresh;
    fresh.LoadFromSettings();
    EXPECT_TRUE(conformer.GetFormat() == fresh);
    EXPECT_FALSE(conformer.GetFormat() == formatBefore);
    EXPECT_EQ(capturer.m_nApplies, 1);
    undoer.Undo();
    EXPECT_TRUE(OptionsCommand::Current() == before);
    undoer.Redo();
    EXPECT_TRUE(OptionsCommand::Current() == wanted);

    // Confirming without a change is still one step, whose undo rewrites the same values.
    OptionsCommand same(OptionsCommand::Current());
    ASSERT_TRUE(same.Execute(TRUE));
    EXPECT_EQ(undoer.GetUndoCount(), 2);
    undoer.Undo();
    EXPECT_TRUE(OptionsCommand::Current() == wanted);
}

TEST_F(MovieCommandTest, OptionsReadFormerValuesThroughTheCorrectingGetters) {
    settings->SetCaptureAudioRate(12345);
    OptionsCommand::Record record = OptionsCommand::Current();
    EXPECT_EQ(record.values[3], 22050u);
}

}  // namespace
