// Making the movie in the running editor, on a private X server, with the bench's box, decks and
// tapes: the make-movie mode's tape panel with both deck panels makes the movie on the simulated
// record deck (decktape then lists what the deck recorded), and the file panel renders it into an
// AVI file under the name typed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "window_kit.h"
#include "../../output/tests/tape_kit.h"
#include "capture/HardwareManager.h"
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
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\capture\\holiday_tape.avi", 0));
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

    // The make-tape delays calibrated for the bench's infrared record deck (its latencies and the
    // time its infrared send takes), as the record deck's set-up does it for a user.
    HardwareManager* hardware = GetHardwareManager();
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(hardware->GetRecordDeck(TRUE, TRUE));
    const int sentBefore = hardware->m_nIrSendTime;
    hardware->RecordCommand(1);
    const int send = TapeMaker::MsToFrames(hardware->m_nIrSendTime - sentBefore);
    app->m_pSettings->SetRecordDelay(45 + send);
    app->m_pSettings->SetPauseDelay(3 + send);

    // Make-movie mode, the tape panel: both deck panels over it.
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    MovieMakerWnd* maker = GetMovieMakerWnd();
    ASSERT_TRUE(tape->IsWindowVisible());
    EXPECT_TRUE(tape->GetSourcePanel()->IsWindowVisible());
    EXPECT_TRUE(tape->GetRecordPanel()->IsWindowVisible());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_panel"), &whole));

    // The run asks for the movie's tape by its name, underscore and all.
    plat::dialogs::ScriptedAnswer insert;
    insert.kind = plat::dialogs::DialogKind::Dialog;
    insert.button = IDOK;
    insert.action = [](HWND box) {
        ::UpdateWindow(box);
        RECT r;
        ::GetWindowRect(box, &r);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_insert_tape"), &r));
    };
    plat::dialogs::PushAnswer(insert);
    Click(&tape->GetButton(Conformer::idMake));
    ASSERT_NE(tape->GetTapeMaker(), nullptr);
    // The panel while the deck records (or, when this thread's turn came too late for that on a
    // busy machine, once the run is over).
    tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                              [&] { return tape->GetTapeMaker()->IsRecording() || !tape->GetTapeMaker()->IsBusy(); });
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_recording"), &whole));
    EXPECT_TRUE(tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                                          [&] { return tape->GetState() == Conformer::stateIdle; }));
    EXPECT_TRUE(tape->GetTapeMaker()->IsCompleted());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_done"), &whole));
    // The record deck's tape holds the movie as the panel laid it out for making (the auto-trim
    // takes four frames off each scene at each cut): from its first frame on, each scene's frames
    // copied from the sample tape at their movie positions, and the still as the box was given it.
    const std::string list = kavlo::test::CommandOutput("./tools/decktape/decktape --root '" + root.Path() +
                                                        "' list blank 2>&1");
    tape_kit::TapeOnDisk recorded = tape_kit::LoadTape(root.Path(), "blank");
    ASSERT_TRUE(recorded.tape);
    RefPtr<ClipList> made = tape_kit::LaidOutForMaking(*Movie::GetCurrentClipList());
    // In the running editor other threads' timed waits move the held clock on while a busy machine
    // holds the run's worker back: a record command may land a frame later than on a quiet one.
    EXPECT_EQ(tape_kit::CompareScenes(*recorded.tape, *made, "sample", 0, 3, 3), "") << list;
    Clip* still = made->GetAt(2);
    ASSERT_TRUE(still && still->GetGraphicAsset());
    TapeMaker* run = tape->GetTapeMaker();
    RefPtr<Dib> picture = still->GetAsset()->GetPicture(run->GetTvWidth(), run->GetTvHeight(), run->GetAspectFactor());
    ASSERT_TRUE(picture);
    EXPECT_EQ(tape_kit::ComparePicture(*recorded.tape, recorded.finder, still->GetStart().GetValue() + 3,
                                       still->GetDuration().GetValue() - 6, *picture),
              "")
        << list;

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
    // What the panel announces with the default settings: the compressor they name is not
    // installed, so the file is written without one, at the size of its whole frames.
    const std::string announced(file->GetFormatText());
    const double expected = file->GetExpectedSize();
    EXPECT_TRUE(file->GetChosenVideoCompressor().IsEmpty()) << announced;
    EXPECT_TRUE(announced[0] >= '1' && announced[0] <= '9') << announced;
    // Two short stills may be made within the click's own messages: the made file shows the
    // button worked, whatever state the panel is in when the click returns.
    Click(&file->GetButton(Conformer::idMake));
    EXPECT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateIdle; }));
    EXPECT_GT(file->GetMeasuredSize(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_done"), &whole));
    const std::string probe = kavlo::test::CommandOutput(
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '" +
        root.Linux("drive_c/Movies/holiday.avi") + "' 2>&1");
    // The prober counts the file's pictures: the two stills' three seconds at the file's 15
    // frames a second, nothing else. They are stored uncompressed, and the file is the size the
    // panel announced: its estimate counts the sound track too, which a movie without sound does
    // not get (a few hundredths of this file).
    EXPECT_EQ(probe, "45\n");
    EXPECT_EQ(kavlo::test::CommandOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                                         root.Linux("drive_c/Movies/holiday.avi") + "' 2>&1"),
              "rawvideo\n");
    EXPECT_GT(file->GetMeasuredSize(), expected * 0.97);
    EXPECT_LT(file->GetMeasuredSize(), expected * 1.02);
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
    EXPECT_TRUE(tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                                          [&] { return tape->GetState() == Conformer::stateIdle; }));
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
