// Making the movie in the running editor, on a private X server, with the bench's box, decks and
// tapes: the make-movie mode's tape panel with both deck panels makes the movie on the simulated
// record deck (decktape then lists what the deck recorded), and the file panel renders it into an
// AVI file under the name typed.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "window_kit.h"
#include "../../output/tests/tape_kit.h"
#include "capture/HardwareManager.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "audio/CdAsset.h"
#include "content/GraphicAsset.h"
#include "kavlo/HeldClock.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/AudioPreRender.h"
#include "output/FileConformer.h"
#include "output/SmallCamcorder.h"
#include "output/SmallVcr.h"
#include "output/TapeConformer.h"
#include "output/TapeMaker.h"
#include "plat/DisplayTesting.h"
#include "shell/Settings.h"
#include "shell/XDC.h"
#include "views/MovieMakerBar.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/TopBar.h"
#include "shell/ZandorView.h"
#include "shell/ScreenLayout.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class MakeMovieWindowTest : public AppTest {
protected:
    ~MakeMovieWindowTest() override { Stop(); }
    // The make-tape delays calibrated for the bench's infrared record deck (its latencies and the
    // time its infrared send takes), as the record deck's set-up does it for a user.
    void CalibrateForTheBenchsRecordDeck() {
        ASSERT_TRUE(tape_kit::CalibrateForTheBenchsRecordDeck(GetHardwareManager(), app->m_pSettings));
    }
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
    // The file panel in front (make-movie mode on), its output file C:\Movies\<name>.avi.
    FileConformer* OpenFilePanel(const char* name) {
        MovieMakerWnd* maker = GetMovieMakerWnd();
        if (!maker)
            return nullptr;
        maker->SetConformerType(1);
        plat::user::PumpUntilIdle();
        FileConformer* file = maker->GetFileConformer(false);
        if (!file)
            return nullptr;
        CreateDirectoryA("C:\\Movies", NULL);
        app->m_pSettings->SetOutputFile("C:\\Movies\\first.avi");
        file->SetOutputFile(name);
        return file;
    }
    // A CD clip at the movie's start whose sound renders until the run is stopped.
    void AddEndlessCdSound() {
        SetCdDiscCheck([](Clip*) { return TRUE; });
        SetClipSoundRecorderMaker([] { return std::make_unique<EndlessRecorder>(); });
        RefPtr<Clip> cd(new Clip(new CdAsset(CString("Songs"), 900, CString("1"), 0, CString("Track 1")), 0, 4));
        cd->SetDuration(150);
        Movie::GetCurrentClipList()->AddTail(cd);
        Movie::GetCurrentClipList()->LinkClips();
    }
    // The movie emptied and made of two stills of 160 by 120, a blue and an orange, of the given
    // frames each, not yet linked.
    static ClipList& TwoStills(int frames) {
        ClipList& clips = *Movie::GetCurrentClipList();
        clips.RemoveAll();
        for (DWORD colour : {0xFF2060C0u, 0xFFC06020u}) {
            RefPtr<Dib> still(new Dib(160, 120, 32));
            still->Set(colour);
            RefPtr<Clip> clip(new Clip(GraphicAsset::GraphicAssetOfDib(still), clips.GetLength(), 0));
            clip->SetDuration(frames);
            clips.AddTail(clip);
        }
        return clips;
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

    static std::string TitleBarText() {
        CString text;
        if (MovieWnd* wnd = GetMovieWnd())
            if (MovieTitleBar* bar = wnd->GetTitleBar())
                bar->GetWindowText(text);
        return std::string(text);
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

    ASSERT_NO_FATAL_FAILURE(CalibrateForTheBenchsRecordDeck());

    // Make-movie mode, the tape panel: both deck panels over it.
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    ASSERT_TRUE(tape->IsWindowVisible());
    EXPECT_TRUE(tape->GetSourcePanel()->IsWindowVisible());
    EXPECT_TRUE(tape->GetRecordPanel()->IsWindowVisible());
    // The deck panels stand at the layout's make-tape rectangles.
    auto placeOf = [&](CWnd* panel) {
        CRect r;
        panel->GetWindowRect(&r);
        tape->ScreenToClient(&r);
        return r;
    };
    EXPECT_EQ(placeOf(tape->GetSourcePanel()), CRect(*GetScreenLayout()->GetTapeConformerMakeTapeRect()));
    EXPECT_EQ(placeOf(tape->GetRecordPanel()), CRect(*GetScreenLayout()->GetTapeConformerRect1()));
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
    ASSERT_FALSE(recorded.tape->RecordedPositions().empty()) << list;
    const int first = recorded.tape->RecordedPositions().front();
    {
        tape_kit::CounterData asMade(*made);
        EXPECT_EQ(tape_kit::CompareMovie(*recorded.tape, recorded.finder, *made,
                                         [](const Clip&) { return std::string("sample"); }, first),
                  "")
            << list;
    }
    Clip* still = made->GetAt(2);
    ASSERT_TRUE(still && still->GetGraphicAsset());
    TapeMaker* run = tape->GetTapeMaker();
    RefPtr<Dib> picture = still->GetAsset()->GetPicture(run->GetTvWidth(), run->GetTvHeight(), run->GetAspectFactor());
    ASSERT_TRUE(picture);
    EXPECT_EQ(tape_kit::ComparePicture(*recorded.tape, recorded.finder, first + still->GetStart().GetValue() + 1,
                                       still->GetDuration().GetValue() - 2, *picture),
              "")
        << list;

    // The file panel: a name typed, make, done. The scenes' captured file is not on this machine,
    // so the file is made of two stills.
    ClipList& clips = TwoStills(45);
    clips.LinkClips();
    FileConformer* file = OpenFilePanel("holiday");
    ASSERT_NE(file, nullptr);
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

// Stop, clicked on the screen, and Esc end a run in both panels, while the CD sound is rendered
// first and, on tape, while the deck records: the run disables the windows around the panel, never
// the panel that holds the stop button.
TEST_F(MakeMovieWindowTest, StopClickedAndEscEndARunInBothPanels) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    FillMovie();
    AddEndlessCdSound();
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    MovieMakerWnd* maker = GetMovieMakerWnd();
    FileConformer* file = OpenFilePanel("stopped");
    ASSERT_NE(file, nullptr);

    enum How { click, esc };
    for (How how : {click, esc}) {
        SCOPED_TRACE(how == click ? "file panel, stop clicked" : "file panel, Esc");
        Click(&file->GetButton(Conformer::idMake));
        ASSERT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateRendering; }));
        // The windows around the panel wait; the panel itself takes input.
        EXPECT_FALSE(GetMovieWnd()->IsWindowEnabled());
        EXPECT_FALSE(maker->GetMovieMakerBar(false)->IsWindowEnabled());
        EXPECT_FALSE(GetTopBar()->IsWindowEnabled());
        EXPECT_TRUE(maker->IsWindowEnabled());
        EXPECT_TRUE(file->GetButton(Conformer::idStop).IsWindowEnabled());
        // The CD clip's sound is being recorded.
        ASSERT_TRUE(PumpUntil([&] { return TitleBarText().rfind("Recording the sound of", 0) == 0; }));
        EndlessRecorder::waitsAtStop = -1;
        if (how == click) {
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_rendering_cd"), &whole));
            Click(&file->GetButton(Conformer::idStop));
        } else {
            plat::user::InjectKeyPress(VK_ESCAPE);
            PumpAsTheProgram();
        }
        EXPECT_GT(EndlessRecorder::waitsAtStop, 0) << "the wait cursor while the run finishes";
        EXPECT_EQ(file->GetState(), Conformer::stateIdle);
        EXPECT_EQ(TitleBarText(), "Making the movie was stopped.");
        EXPECT_EQ(::GetFileAttributesA("C:\\Movies\\stopped.avi"), INVALID_FILE_ATTRIBUTES) << "no file made";
        EXPECT_TRUE(GetMovieWnd()->IsWindowEnabled());
        EXPECT_TRUE(maker->GetMovieMakerBar(false)->IsWindowEnabled());
        EXPECT_TRUE(GetTopBar()->IsWindowEnabled());
    }

    maker->SetConformerType(0);
    plat::user::PumpUntilIdle();
    for (How how : {click, esc}) {
        SCOPED_TRACE(how == click ? "tape panel, stop clicked" : "tape panel, Esc");
        Click(&tape->GetButton(Conformer::idMake));
        ASSERT_TRUE(PumpUntil([&] { return tape->GetState() == Conformer::stateRendering; }));
        EXPECT_FALSE(maker->GetMovieMakerBar(false)->IsWindowEnabled());
        if (how == click) {
            Click(&tape->GetButton(Conformer::idStop));
        } else {
            plat::user::InjectKeyPress(VK_ESCAPE);
            PumpAsTheProgram();
        }
        EXPECT_EQ(tape->GetState(), Conformer::stateIdle);
        EXPECT_TRUE(maker->GetMovieMakerBar(false)->IsWindowEnabled());
    }
    // Without the CD clip the tape is made at once: stop while the deck records ends the run
    // when the worker has ended, not completed.
    Movie::GetCurrentClipList()->RemoveTail();
    Click(&tape->GetButton(Conformer::idMake));
    ASSERT_NE(tape->GetTapeMaker(), nullptr);
    // Waited for without moving the held clock, which the pump's own sleeps would move on so far
    // while a busy machine holds this thread back that the run recorded the whole movie unseen.
    tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                              [&] { return tape->GetTapeMaker()->IsRecording() || !tape->GetTapeMaker()->IsBusy(); });
    ASSERT_TRUE(tape->GetTapeMaker()->IsRecording()) << "the run ended before it was seen recording";
    Click(&tape->GetButton(Conformer::idStop));
    EXPECT_TRUE(PumpUntil([&] { return tape->GetState() == Conformer::stateIdle; }));
    EXPECT_FALSE(tape->GetTapeMaker()->IsCompleted());
    SetClipSoundRecorderMaker(nullptr);
    SetCdDiscCheck(nullptr);
    Stop();
}

// After a run in the file panel stops (clicked or with Esc, and after a menu closed over part of
// the panel while the run went, which paints only that part of it), the video and sound check boxes
// stand on the panel's own picture: around their boxes and texts each shows what the panel shows
// there without them, not a box of a colour of its own (or white).
TEST_F(MakeMovieWindowTest, AfterAStopTheCheckBoxesStandOnThePanelsPicture) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    FillMovie();
    AddEndlessCdSound();
    app->SetMode(2);
    FileConformer* file = OpenFilePanel("stopped");
    ASSERT_NE(file, nullptr);
    CWnd* boxes[] = {file->GetDlgItem(FileConformer::idVideo), file->GetDlgItem(FileConformer::idAudio)};
    ASSERT_TRUE(boxes[0] && boxes[1]);
    const std::string log = MessageLogText();
    HWND frame = app->GetMainFrame()->GetSafeHwnd();
    CRect fileMenu;
    ASSERT_TRUE(::GetMenuItemRect(frame, ::GetMenu(frame), 0, &fileMenu));

    enum How { click, esc };
    const struct {
        const char* name;
        bool menuFirst;  // the File menu opened and closed with Esc while the run goes
        How how;
    } cases[] = {{"stop clicked", false, click},
                 {"Esc", false, esc},
                 {"stop clicked after a menu closed over the panel", true, click},
                 {"Esc after a menu closed over the panel", true, esc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Click(&file->GetButton(Conformer::idMake));
        ASSERT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateRendering; }));
        if (c.menuFirst) {
            bool closed = false;
            plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
                if (kind == plat::user::ModalKind::Menu && !closed) {
                    closed = true;
                    plat::user::InjectKeyPress(VK_ESCAPE);
                }
            });
            Click(fileMenu.CenterPoint());
            plat::user::SetModalIdleHook(nullptr);
            ASSERT_TRUE(closed);
        }
        if (c.how == click) {
            Click(&file->GetButton(Conformer::idStop));
        } else {
            plat::user::InjectKeyPress(VK_ESCAPE);
            PumpAsTheProgram();
        }
        ASSERT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateIdle; }));
        ASSERT_TRUE(boxes[0]->IsWindowEnabled() && boxes[1]->IsWindowEnabled());
        plat::user::PumpUntilIdle();
        if (c.menuFirst && c.how == click) {
            CRect whole;
            app->GetMainFrame()->GetWindowRect(&whole);
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_stopped_after_menu"), &whole));
        }
        std::vector<COLORREF> shown[2], panel[2];
        for (int i = 0; i < 2; i++)
            shown[i] = ClientPixels(boxes[i]);
        // What the panel shows there on its own.
        for (CWnd* box : boxes)
            box->ShowWindow(SW_HIDE);
        plat::user::PumpUntilIdle();
        for (int i = 0; i < 2; i++)
            panel[i] = ClientPixels(boxes[i]);
        for (CWnd* box : boxes)
            box->ShowWindow(SW_SHOW);
        plat::user::PumpUntilIdle();
        for (int i = 0; i < 2; i++) {
            // The box and the text at its left, with a margin: the rest is the panel's picture.
            CWnd* box = boxes[i];
            CRect client;
            box->GetClientRect(&client);
            CString text;
            box->GetWindowText(text);
            CClientDC dc(box);
            CFont* font = box->GetFont();
            CFont* old = font ? dc.SelectObject(font) : NULL;
            const CSize extent = dc.GetTextExtent(text);
            if (old)
                dc.SelectObject(old);
            const int high = std::max(13, static_cast<int>(extent.cy)) + 4;
            const CRect ink(0, (client.Height() - high) / 2, 13 + 4 + extent.cx + 6, (client.Height() + high) / 2);
            ASSERT_LT(ink.right, client.right);
            int differ = 0;
            for (int y = 0; y < client.Height(); y++)
                for (int x = 0; x < client.Width(); x++) {
                    const size_t at = static_cast<size_t>(y) * client.Width() + x;
                    differ += !ink.PtInRect(CPoint(x, y)) && shown[i][at] != panel[i][at];
                }
            EXPECT_EQ(differ, 0) << static_cast<LPCSTR>(text) << ": pixels around it that are not the panel's";
        }
    }
    EXPECT_EQ(MessageLogText(), log) << "new reports in the message log";
    SetClipSoundRecorderMaker(nullptr);
    SetCdDiscCheck(nullptr);
    Stop();
}

// The file panel lays out the same however it comes to be made: chosen in make-movie mode, and in
// the next session, where the movie is opened again from the recent-files list and make-movie mode
// brings the file panel back at once.
TEST_F(MakeMovieWindowTest, TheFilePanelLaysOutTheSameAfterAMovieIsReopenedFromTheRecentList) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    FillMovie();
    auto command = [&](UINT id) {
        app->m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
        plat::user::PumpUntilIdle();
    };
    // The panel's place on the screen and every control's.
    auto places = [&] {
        std::vector<std::pair<int, std::array<long, 4>>> out;
        FileConformer* file = GetMovieMakerWnd()->GetFileConformer(false);
        if (!file)
            return out;
        CRect r;
        file->GetWindowRect(&r);
        out.push_back({0, {r.left, r.top, r.right, r.bottom}});
        for (CWnd* child = file->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            child->GetWindowRect(&r);
            out.push_back({child->GetDlgCtrlID(), {r.left, r.top, r.right, r.bottom}});
        }
        return out;
    };
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    ::CreateDirectoryA("C:\\Movies", NULL);
    plat::dialogs::PushFileAnswer("C:\\Movies\\Holiday.zdr");
    command(ID_FILE_SAVE_AS);
    app->SetMode(2);
    GetMovieMakerWnd()->SetConformerType(1);
    plat::user::PumpUntilIdle();
    const auto first = places();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_panel_first"), &whole));
    app->SetMode(1);
    Stop();

    ASSERT_TRUE(Start());
    command(ID_FILE_MRU_FILE1);
    EXPECT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Holiday.zdr");
    app->SetMode(2);
    plat::user::PumpUntilIdle();
    const auto again = places();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_panel_reopened"), &whole));
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(again[i].first, first[i].first);
        EXPECT_EQ(again[i].second, first[i].second) << "control " << first[i].first;
    }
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

// Pause pressed on the panel while the deck records the second scene: the record deck waits in
// record pause and the editor's player stands where the deck stopped writing (the last make
// position and the pause delay, in the movie, whose scenes keep the frames that the auto-trim
// takes off for making); make then goes on from there, and the tape holds every frame of the
// movie once, with no stretch recorded again behind what was already on it.
TEST_F(MakeMovieWindowTest, MakeAfterAPauseGoesOnFromWhereTheDeckStoppedWriting) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> sample(SourceTape::SourceTapeNamed("C:\\capture\\holiday_tape.avi", 0));
    sample->SetHasTimecode(TRUE);
    for (const auto& [at, from, frames] : {std::array<int, 3>{0, 200, 60}, std::array<int, 3>{60, 700, 150}}) {
        RefPtr<Clip> clip(new Clip(Scene::SceneOfTape(sample, from, frames), at, 0));
        clip->SetTrimStart(from);
        clip->SetDuration(frames);
        clips.AddTail(clip);
    }
    clips.LinkClips();
    HardwareManager* hardware = GetHardwareManager();
    ASSERT_NO_FATAL_FAILURE(CalibrateForTheBenchsRecordDeck());
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);

    Click(&tape->GetButton(Conformer::idMake));
    ASSERT_NE(tape->GetTapeMaker(), nullptr);
    auto run = [&] { return tape->GetTapeMaker(); };
    tape_kit::PumpWhileMaking(run, [&] {
        return !run()->IsBusy() || (run()->IsRecording() && run()->GetLastPosition().GetValue() >= 100);
    });
    ASSERT_TRUE(run()->IsRecording()) << "the run ended before it was seen recording past 100";
    Click(&tape->GetButton(Conformer::idPause));
    ASSERT_TRUE(tape_kit::PumpWhileMaking(run, [&] { return !run()->IsBusy(); }));
    plat::user::PumpUntilIdle();
    EXPECT_EQ(tape->GetState(), Conformer::statePaused);
    EXPECT_FALSE(run()->IsCompleted());
    // The panel finishes the paused run once its worker has ended: the movie's windows take input
    // again and Make waits to resume.
    EXPECT_TRUE(PumpUntil([&] { return GetMovieWnd()->IsWindowEnabled() != FALSE; }));
    EXPECT_TRUE(tape->GetButton(Conformer::idMake).IsWindowEnabled());
    EXPECT_EQ(tape->GetState(), Conformer::statePaused);
    int state = 0;
    hardware->GetRecordStatus(NULL, &state);
    EXPECT_EQ(state, 23) << "record pause";
    // Where the deck stops writing: the pause delay after the make position the pause came at.
    const int resumeAt = run()->GetResumePosition().GetValue();
    EXPECT_GE(resumeAt, 100 + app->m_pSettings->GetPauseDelay());
    RefPtr<ClipList> made = tape_kit::LaidOutForMaking(*Movie::GetCurrentClipList());
    const int second = made->GetAt(1)->GetStart().GetValue();
    ASSERT_LT(second, 60);
    ASSERT_GT(resumeAt, second);
    EXPECT_EQ(GetPlayer()->GetPosition().GetValue(), 60 + resumeAt - second);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_tape_paused"), &whole));

    Click(&tape->GetButton(Conformer::idMake));
    EXPECT_EQ(run()->GetStart().GetValue(), resumeAt);
    EXPECT_TRUE(tape_kit::PumpWhileMaking(run, [&] { return tape->GetState() == Conformer::stateIdle; }));
    EXPECT_TRUE(run()->IsCompleted());

    const std::string list = kavlo::test::CommandOutput("./tools/decktape/decktape --root '" + root.Path() +
                                                        "' list blank 2>&1");
    tape_kit::TapeOnDisk recorded = tape_kit::LoadTape(root.Path(), "blank");
    ASSERT_TRUE(recorded.tape);
    const std::vector<int> positions = recorded.tape->RecordedPositions();
    ASSERT_FALSE(positions.empty()) << list;
    // No frame of the sample tape is on the record deck's tape twice.
    std::map<int, int> copies;
    for (int position : positions) {
        devices::Tape::Base base;
        int lines = 0;
        if (recorded.tape->RecordedFrame(position, &base, &lines) && base.tape == "sample")
            copies[base.position]++;
    }
    std::string twice;
    for (const auto& [frame, n] : copies)
        if (n > 1)
            twice += " " + std::to_string(frame);
    EXPECT_EQ(twice, "") << list;
    tape_kit::CounterData asMade(*made);
    EXPECT_EQ(tape_kit::CompareMovie(*recorded.tape, recorded.finder, *made,
                                     [](const Clip&) { return std::string("sample"); }, positions.front()),
              "")
        << list;
}

// "The movie is on tape." stays over the player while the tape panel shows and goes with it: the
// file panel shown, or the make-movie window left for editing. A line that something else put
// over the player since stays.
TEST_F(MakeMovieWindowTest, TheMovieIsOnTapeLineGoesWithTheTapePanel) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    TwoStills(10).LinkClips();
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    MovieMakerWnd* maker = GetMovieMakerWnd();
    auto statusLine = [] {
        auto* status = DYNAMIC_DOWNCAST(XStatic, GetPlayer()->GetDlgItem(Player::idStatusText));
        return status && status->IsWindowVisible() ? std::string(status->m_text) : std::string();
    };
    auto makeTape = [&] {
        Click(&tape->GetButton(Conformer::idMake));
        ASSERT_NE(tape->GetTapeMaker(), nullptr);
        EXPECT_TRUE(tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                                              [&] { return tape->GetState() == Conformer::stateIdle; }));
        EXPECT_TRUE(tape->GetTapeMaker()->IsCompleted());
        EXPECT_EQ(statusLine(), "The movie is on tape.");
    };
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    makeTape();
    maker->SetConformerType(1);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(statusLine(), "");
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_after_tape"), &whole));
    maker->SetConformerType(0);
    plat::user::PumpUntilIdle();
    makeTape();
    app->SetMode(ZandorApp::modeEdit);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(statusLine(), "");
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("edit_after_tape"), &whole));
    app->SetMode(ZandorApp::modeMakeMovie);
    plat::user::PumpUntilIdle();
    makeTape();
    GetPlayer()->SetStatusText("Searching the tape");
    app->SetMode(ZandorApp::modeEdit);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(statusLine(), "Searching the tape");
}

// The name typed in the file panel's field becomes the output file's when Enter, Tab or a click
// elsewhere ends the typing; Enter and Tab hand the keyboard to the main view.
TEST_F(MakeMovieWindowTest, EnterTabAndLeavingTheNameFieldCommitTheName) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    app->SetMode(2);
    FileConformer* file = OpenFilePanel("first");
    ASSERT_NE(file, nullptr);
    CWnd* name = file->GetDlgItem(FileConformer::idName);
    ASSERT_NE(name, nullptr);
    CWnd* audio = file->GetDlgItem(FileConformer::idAudio);
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);

    const struct {
        const char* how;
        UINT key;  // 0: a click on the panel's sound choice
        const char* typed;
    } cases[] = {{"Enter", VK_RETURN, "Beach"}, {"Tab", VK_TAB, "Harbour"}, {"a click elsewhere", 0, "Hills"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string before(app->m_pSettings->GetOutputFile());
        // A click in the field, the name selected with End and Shift+Home, and the new name typed
        // over it: the field has its keys, not the main window. (Each case clicks elsewhere in the
        // field: on the held clock two clicks on one spot would pair into a double click.)
        Click(Centre(name) + CSize(static_cast<int>(&c - cases) * 20, 0));
        Key(VK_END);
        Key(VK_HOME, VK_SHIFT);
        ASSERT_EQ(CWnd::GetFocus(), name);
        plat::user::InjectText(c.typed);
        PumpAsTheProgram();
        CString typed;
        name->GetWindowText(typed);
        EXPECT_EQ(std::string(typed), c.typed);
        EXPECT_EQ(std::string(app->m_pSettings->GetOutputFile()), before) << "not yet";
        if (c.key) {
            Key(c.key);
            EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(ZandorView::Get()));
        } else {
            Click(Centre(audio));
            PumpAsTheProgram();
        }
        EXPECT_EQ(std::string(app->m_pSettings->GetOutputFile()), std::string("C:\\Movies\\") + c.typed + ".avi");
        CString shown;
        name->GetWindowText(shown);
        EXPECT_EQ(std::string(shown), std::string(c.typed) + ".avi");
        EXPECT_EQ(std::string(file->GetOutputPath()), std::string("C:\\Movies\\") + c.typed + ".avi");
    }
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_name_committed"), &whole));
}

// The panels' tool tips: the tool is the control under the pointer, its tip the string of the
// control's id while "Tool tips" is on. No string exists for the panels' own controls, so they
// show none; a control whose id has one shows it.
TEST_F(MakeMovieWindowTest, ThePanelsTipsAreTheStringsOfTheirControlsIds) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    TapeConformer* tape = OpenTapePanel();
    ASSERT_NE(tape, nullptr);
    MovieMakerWnd* maker = GetMovieMakerWnd();
    maker->SetConformerType(1);
    plat::user::PumpUntilIdle();
    FileConformer* file = maker->GetFileConformer(false);
    ASSERT_NE(file, nullptr);
    // What the panel answers for the control: "<none>" when it names another tool.
    auto tip = [](Conformer* panel, CWnd* control) -> std::string {
        CRect r;
        control->GetWindowRect(&r);
        CPoint at = r.CenterPoint();
        panel->ScreenToClient(&at);
        TOOLINFO info = {};
        info.cbSize = sizeof info;
        if (panel->OnToolHitTest(at, &info) != control->GetDlgCtrlID())
            return "<none>";
        NMTTDISPINFOA request = {};
        request.hdr.hwndFrom = panel->GetSafeHwnd();
        request.hdr.idFrom = info.uId;
        request.hdr.code = TTN_NEEDTEXTA;
        request.uFlags = info.uFlags;
        panel->SendMessage(WM_NOTIFY, info.uId, reinterpret_cast<LPARAM>(&request));
        return request.szText;
    };
    for (Conformer* panel : {static_cast<Conformer*>(tape), static_cast<Conformer*>(file)})
        for (UINT id : {Conformer::idMake, Conformer::idPause, Conformer::idStop})
            EXPECT_EQ(tip(panel, &panel->GetButton(id)), "") << id;
    for (UINT id : {FileConformer::idName, FileConformer::idBrowse, FileConformer::idVideo, FileConformer::idAudio,
                    FileConformer::idOptions, FileConformer::idPlay})
        EXPECT_EQ(tip(file, file->GetDlgItem(id)), "") << id;
    CButton named;
    ASSERT_TRUE(named.Create("x", WS_CHILD | WS_VISIBLE, CRect(2, 2, 22, 22), file, 1212));
    EXPECT_EQ(tip(file, &named), "Open another sound folder");
    app->m_pSettings->SetToolTips(FALSE);
    EXPECT_EQ(tip(file, &named), "");
    app->m_pSettings->SetToolTips(TRUE);
    named.DestroyWindow();
}

// A key pressed while the Replace box closes after its Yes reaches the panel once the run has
// started: Esc right after Yes stops the run, whether it renders sound first or makes the file at
// once, and the file is not made.
TEST_F(MakeMovieWindowTest, EscRightAfterTheReplaceBoxsYesStopsTheRun) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    SetCdDiscCheck([](Clip*) { return TRUE; });
    SetClipSoundRecorderMaker([] { return std::make_unique<EndlessRecorder>(); });
    app->SetMode(2);
    FileConformer* file = OpenFilePanel("again");
    ASSERT_NE(file, nullptr);
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    for (bool cd : {true, false}) {
        SCOPED_TRACE(cd ? "sound rendered first" : "made at once");
        ClipList& clips = TwoStills(300);
        if (cd) {
            RefPtr<Clip> song(new Clip(new CdAsset(CString("Songs"), 900, CString("1"), 0, CString("Track 1")), 0, 4));
            song->SetDuration(150);
            clips.AddTail(song);
        }
        clips.LinkClips();
        {
            std::ofstream(root.Linux("drive_c/Movies/again.avi")) << "the file made before";
        }
        // The user answers Yes with a click and presses Esc at once: both wait in the queue while
        // the box closes.
        dialogs::ScriptedAnswer replace;
        replace.kind = dialogs::DialogKind::Dialog;
        replace.button = 0;
        replace.action = [&](HWND box) {
            ::UpdateWindow(box);
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("make_file_replace_box"), &whole));
            CWnd* yes = CWnd::FromHandle(::GetDlgItem(box, IDYES));
            ASSERT_TRUE(yes && yes->IsWindowVisible());
            const CPoint at = Centre(yes);
            plat::user::InjectClick(at.x, at.y);
            plat::user::InjectKeyPress(VK_ESCAPE);
        };
        dialogs::PushAnswer(replace);
        const CPoint make = Centre(&file->GetButton(Conformer::idMake));
        plat::user::InjectClick(make.x, make.y);
        PumpAsTheProgram();
        EXPECT_EQ(dialogs::PendingAnswers(), 0u);
        EXPECT_EQ(file->GetState(), Conformer::stateIdle);
        EXPECT_EQ(TitleBarText(), "Making the movie was stopped.");
        plat::user::PumpUntilIdle();
        EXPECT_TRUE(plat::display::SaveScreenshot(
            kavlo::test::ScreenshotPath(cd ? "make_file_esc_after_yes_rendering" : "make_file_esc_after_yes_making"),
            &whole));
    }
    SetClipSoundRecorderMaker(nullptr);
    SetCdDiscCheck(nullptr);
}

// Esc pressed once the run has shown its progress: the progress moves the movie's position with a
// command, which takes the keyboard to the main view; the panel keeps it, and Esc stops the run.
TEST_F(MakeMovieWindowTest, EscAfterTheRunsFirstProgressStopsTheRun) {
    if (!StartOnScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    app->SetMode(2);
    FileConformer* file = OpenFilePanel("again");
    ASSERT_NE(file, nullptr);
    // Far longer to write than the test takes, on a busy machine too: it is stopped long before.
    TwoStills(30000).LinkClips();
    std::ofstream(root.Linux("drive_c/Movies/again.avi")) << "the file made before";
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDYES);
    Click(Centre(&file->GetButton(Conformer::idMake)));
    PumpAsTheProgram();
    ASSERT_EQ(file->GetState(), Conformer::stateMaking);
    CWnd* stop = &file->GetButton(Conformer::idStop);
    EXPECT_EQ(CWnd::GetFocus(), stop);
    // Two ticks of the progress timer.
    for (int i = 0; i < 20; i++) {
        Sleep(10);
        PumpAsTheProgram();
    }
    ASSERT_EQ(file->GetState(), Conformer::stateMaking);
    EXPECT_EQ(CWnd::GetFocus(), stop);
    Key(VK_ESCAPE);
    EXPECT_EQ(file->GetState(), Conformer::stateIdle);
    EXPECT_EQ(TitleBarText(), "Making the movie was stopped.");
    EXPECT_EQ(file->GetMeasuredSize(), 0);
}

// The same in real time, as a user does it through the display: Yes clicked on the Replace box,
// Esc pressed 50 ms later while the program works on its own time. An Esc that comes while the
// run makes the file stops it; one that a busy machine delivers after the file is made has nothing
// left to stop, and that try tells nothing.
TEST_F(MakeMovieWindowTest, EscRightAfterTheReplaceBoxsYesStopsTheRunInRealTime) {
    if (!OpenScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(Start());
    app->SetMode(2);
    FileConformer* file = OpenFilePanel("again");
    ASSERT_NE(file, nullptr);
    const std::string path = root.Linux("drive_c/Movies/again.avi");
    // The panel's state when the program takes the Esc from its input.
    static FileConformer* panel;
    static int stateAtEsc;
    panel = file;
    HHOOK keys = ::SetWindowsHookExA(
        WH_KEYBOARD,
        [](int code, WPARAM key, LPARAM flags) -> LRESULT {
            if (code == HC_ACTION && key == VK_ESCAPE && !(flags & 0x80000000))
                stateAtEsc = panel->GetState();
            return ::CallNextHookEx(NULL, code, key, flags);
        },
        NULL, ::GetCurrentThreadId());
    int judged = 0;
    for (int attempt = 0; attempt < 5; attempt++) {
        SCOPED_TRACE(attempt);
        TwoStills(1500).LinkClips();  // longer to write than a key takes to come on a quiet machine
        std::ofstream(path, std::ios::trunc) << "the file made before";
        stateAtEsc = -1;
        // The box waits for the user, who clicks Yes and presses Esc on another thread, as the
        // display's input comes.
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Wait);
        std::thread user;
        dialogs::ScriptedAnswer replace;
        replace.kind = dialogs::DialogKind::Dialog;
        replace.button = 0;
        replace.action = [&](HWND box) {
            const CPoint yes = Centre(CWnd::FromHandle(::GetDlgItem(box, IDYES)));
            user = std::thread([yes] {
                plat::display::SendServerMouseButton(0, true, yes.x, yes.y);
                plat::display::SendServerMouseButton(0, false, yes.x, yes.y);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                plat::display::SendServerKey("Escape", true);
                plat::display::SendServerKey("Escape", false);
            });
        };
        dialogs::PushAnswer(replace);
        const CPoint make = Centre(&file->GetButton(Conformer::idMake));
        plat::user::InjectClick(make.x, make.y);
        // The program's own loop until it has taken the Esc and the run has ended.
        bool ended = false;
        for (int i = 0; i < 30000 && !ended; i++) {
            PumpAsTheProgram();
            ended = stateAtEsc >= 0 && file->GetState() == Conformer::stateIdle;
            if (!ended)
                ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
        }
        if (user.joinable())
            user.join();
        EXPECT_TRUE(ended);
        if (stateAtEsc != Conformer::stateMaking)
            continue;
        judged++;
        EXPECT_EQ(TitleBarText(), "Making the movie was stopped.");
        EXPECT_EQ(file->GetMeasuredSize(), 0) << "the file was made whole";
    }
    ::UnhookWindowsHookEx(keys);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::DefaultButton);
    std::printf("%d of 5 tries had the Esc while the file was made\n", judged);
}

}  // namespace
