// Making the movie in the running editor, on a private X server, with the bench's box, decks and
// tapes: the make-movie mode's tape panel with both deck panels makes the movie on the simulated
// record deck (decktape then lists what the deck recorded), and the file panel renders it into an
// AVI file under the name typed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "window_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/FileConformer.h"
#include "output/SmallCamcorder.h"
#include "output/SmallVcr.h"
#include "output/TapeConformer.h"
#include "output/TapeMaker.h"
#include "plat/DisplayTesting.h"
#include "shell/Settings.h"
#include "views/MovieMakerWnd.h"

using namespace app_kit;

namespace {

class MakeMovieWindowTest : public AppTest {
protected:
    ~MakeMovieWindowTest() override { Stop(); }
    // The editor on a private screen of 1024 by 768, on the held clock; false without Xvfb.
    bool StartOnScreen() {
        if (!OpenScreen())
            return false;
        clock = std::make_unique<kavlo::test::HeldClock>();
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
        EXPECT_TRUE(Start());
        return started;
    }
    // Make-movie mode with its tape panel in front.
    TapeConformer* OpenTapePanel() {
        app->SetMode(2);
        MovieMakerWnd* maker = GetMovieMakerWnd();
        if (!maker)
            return nullptr;
        maker->SetConformerType(0);
        plat::user::PumpUntilIdle();
        return maker->GetTapeConformer(false);
    }
    // The movie: two scenes of a captured tape of the bench's sample tape, and a still.
    void FillMovie() {
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\capture\\sample.avi", 0));
        tape->SetHasTimecode(TRUE);
        // Scenes as the tape album makes them: each the stretch of the tape it stands for.
        auto add = [&](Asset* asset, int at, int frames, int trim) {
            RefPtr<Clip> clip(new Clip(asset, at, 0));
            clip->SetTrimStart(trim);
            clip->SetDuration(frames);
            clips.AddTail(clip);
        };
        add(Scene::SceneOfTape(tape, 200, 60), 0, 60, 200);
        add(Scene::SceneOfTape(tape, 700, 45), 60, 45, 700);
        RefPtr<Dib> still(new Dib(160, 120, 32));
        still->Set(0xFF2060C0);
        add(GraphicAsset::GraphicAssetOfDib(still), 105, 45, 0);
        clips.LinkClips();
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
};

TEST_F(MakeMovieWindowTest, TheTapePanelMakesTheMovieOnTheRecordDeckAndTheFilePanelIntoAFile) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    FillMovie();
    CFrameWnd* frame = app->GetMainFrame();
    CRect whole;
    frame->GetWindowRect(&whole);

    // Make-movie mode, the tape panel: both deck panels over it.
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    MovieMakerWnd* maker = GetMovieMakerWnd();
    ASSERT_TRUE(tape->IsWindowVisible());
    EXPECT_TRUE(tape->GetSourcePanel()->IsWindowVisible());
    EXPECT_TRUE(tape->GetRecordPanel()->IsWindowVisible());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_panel"), &whole));

    Click(&tape->GetButton(Conformer::idMake));
    ASSERT_NE(tape->GetTapeMaker(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return tape->GetTapeMaker()->IsRecording(); }));
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_recording"), &whole));
    EXPECT_TRUE(PumpUntil([&] { return tape->GetState() == Conformer::stateIdle; }));
    EXPECT_TRUE(tape->GetTapeMaker()->IsCompleted());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_done"), &whole));
    // decktape lists what the record deck put on its tape: the two scenes of the sample tape.
    const std::string list = kavlo::test::CommandOutput("./tools/decktape/decktape --root '" + root.Path() +
                                                        "' list blank 2>&1");
    EXPECT_NE(list.find("sample"), std::string::npos) << list;
    std::printf("%s", list.c_str());

    // The file panel: a name typed, make, done. The scenes' captured file is not on this machine,
    // so the file is made of two stills.
    ClipList& clips = *Movie::GetCurrentClipList();
    clips.RemoveAll();
    for (DWORD colour : {0xFF2060C0u, 0xFFC06020u}) {
        RefPtr<Dib> still(new Dib(160, 120, 32));
        still->Set(colour);
        RefPtr<Clip> clip(new Clip(GraphicAsset::GraphicAssetOfDib(still), clips.GetLength(), 0));
        clip->SetDuration(45);
        clips.AddTail(clip);
    }
    clips.LinkClips();
    maker->SetConformerType(1);
    plat::user::PumpUntilIdle();
    FileConformer* file = maker->GetFileConformer(false);
    ASSERT_NE(file, nullptr);
    CreateDirectoryA("C:\\Movies", NULL);
    app->m_pSettings->SetOutputFile("C:\\Movies\\first.avi");
    file->SetOutputFile("holiday");
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_panel"), &whole));
    // Two short stills may be made within the click's own messages: the made file shows the
    // button worked, whatever state the panel is in when the click returns.
    Click(&file->GetButton(Conformer::idMake));
    EXPECT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateIdle; }));
    EXPECT_GT(file->GetMeasuredSize(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_done"), &whole));
    const std::string probe = kavlo::test::CommandOutput(
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '" +
        root.Linux("drive_c/Movies/holiday.avi") + "' 2>&1");
    EXPECT_NE(probe.find_first_of("123456789"), std::string::npos) << probe;
    Stop();
}

// "Start from current position": the run begins where the player stands, so the tape gets the
// second scene on and nothing of the first.
TEST_F(MakeMovieWindowTest, StartFromTheCurrentPositionRecordsTheMovieFromWhereThePlayerStands) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    FillMovie();
    // The player stands at the second scene's first frame, as the user left it while editing.
    ShowOnTimeline(150);
    GetPlayer()->SetPosition(Timecode(60));
    plat::user::PumpUntilIdle();
    app->m_pSettings->SetStartFromCurrentPos(TRUE);
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);

    Click(&tape->GetButton(Conformer::idMake));
    ASSERT_NE(tape->GetTapeMaker(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return tape->GetState() == Conformer::stateIdle; }));
    EXPECT_TRUE(tape->GetTapeMaker()->IsCompleted());
    const std::string list = kavlo::test::CommandOutput("./tools/decktape/decktape --root '" + root.Path() +
                                                        "' list blank 2>&1");
    // The first stretch copied from the sample tape is the second scene's (its frames from 700).
    const size_t copy = list.find("copy    of sample ");
    ASSERT_NE(copy, std::string::npos) << list;
    const int from = std::atoi(list.c_str() + copy + 18);
    EXPECT_GE(from, 700) << list;
    EXPECT_LT(from, 745) << list;
    EXPECT_NE(list.find("over black"), std::string::npos) << "the still after it\n" << list;
}

}  // namespace
