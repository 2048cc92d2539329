// A new user's first session, on a private X server, in a freshly laid-out root with the settings
// as they come: ten seconds captured from the camcorder into the default capture folder, a scene
// and a still on the storyboard with a wipe between them and a title over them, the movie made
// into a file and onto the record deck's tape, saved and opened again. The message log of the
// session holds none of the reports a user never sees the cause of.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "window_kit.h"
#include "movie_file_kit.h"
#include "../../output/tests/tape_kit.h"
#include "../../content/tests/standin_setting.h"
#include "capture/Camcorder.h"
#include "capture/CaptureWnd.h"
#include "capture/Capturer.h"
#include "capture/Diskometer.h"
#include "capture/HardwareManager.h"
#include "capture/TapeAlbum.h"
#include "commdlg.h"
#include "content/GraphicAlbum.h"
#include "content/Library.h"
#include "content/Transition.h"
#include "content/TransitionAlbum.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/Conformer.h"
#include "output/FileConformer.h"
#include "output/TapeConformer.h"
#include "output/TapeMaker.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/XDC.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/ClipSnapshot.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class FirstSessionTest : public WindowTest {
protected:
    void BeforeStart() override {
        titler_kit::UseStandInDesigner();
        clock = std::make_unique<kavlo::test::HeldClock>(true);
        // The microphone hums at a pitch of its own, so the deck's sound is told apart from it.
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\nMicrophone=tone:1000\n";
        // A dialog that no answer was scripted for is cancelled rather than left waiting.
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
    }
    void Shot(const char* name) {
        plat::user::PumpUntilIdle();
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
    }
    std::string Log() {
        std::ifstream in(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    long CapturedFrames() {
        long captured = 0, dropped = 0;
        GetCamcorder()->GetCapturer()->GetDroppedFrames(&captured, &dropped);
        return captured;
    }
    TapeAlbum* Album() {
        Library* library = GetLibrary(0);
        return library ? library->GetTapeAlbum() : NULL;
    }
    // The user at the stand-in title designer and its save dialog, one step each time a dialog of
    // the composition waits for input. The key is pressed only once the editor's own (off-screen)
    // dialog has come up, which passes the front to the designer, and the save dialog is in front:
    // a key pressed before would go to the window in front then.
    void OnIdle(HWND window) {
        std::lock_guard<std::mutex> guard(lock);
        if (::GetWindowThreadProcessId(window, NULL) == editorThread)
            editorDialogUp = true;
        const bool standIn = ::GetDlgItem(window, 103) != NULL;
        const bool saveDialog = ::GetDlgItem(window, edt1) != NULL;
        if (saveDialog && step == 2 && (!editorDialogUp || !InFront(window))) {
            Sleep(10);
            ::PostMessageA(window, WM_NULL, 0, 0);
            return;
        }
        if (!standIn && !saveDialog) {
            // Any other box on the way: what it says, for the failure's message.
            for (HWND c = ::GetWindow(window, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                char text[256] = {};
                ::GetWindowTextA(c, text, sizeof text);
                otherBoxes += std::string(text) + " | ";
            }
            otherBoxes += "\n";
        }
        if (standIn && step == 0) {
            ::SetDlgItemTextA(window, 100, "our holiday");
            step = 1;
        } else if (standIn && step == 1) {
            char typed[64] = {};
            ::GetDlgItemTextA(window, 100, typed, sizeof typed);
            if (std::string(typed) != "our holiday") {
                Sleep(10);
                ::PostMessageA(window, WM_NULL, 0, 0);
                return;
            }
            ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);  // Save As...
            step = 2;
        } else if (saveDialog && step == 2) {
            char name[MAX_PATH] = {};
            ::GetDlgItemTextA(window, edt1, name, sizeof name);
            otherBoxes += std::string("suggested: ") + name + "\n";
            plat::user::InjectKeyPress(VK_RETURN);  // the suggested name
            step = 3;
        } else if (standIn && step == 3) {
            ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            step = 4;
        }
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
    std::mutex lock;
    DWORD editorThread = ::GetCurrentThreadId();
    bool editorDialogUp = false;
    int step = 0;
    std::string otherBoxes;
};

// The capture file button of the disk meter opens the save dialog on the default name. A click in
// its name field puts the caret where it was clicked, and a full path typed there is the file
// chosen, not a name inside the dialog's folder.
TEST_F(FirstSessionTest, TheCaptureFileDialogTakesAClickAndATypedPath) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Diskometer* meter = Diskometer::GetExisting();
    ASSERT_NE(meter, nullptr);
    ::CreateDirectoryA("C:\\Trips", NULL);
    std::string shown, typedOver;
    DWORD caretAfterClick = 0xFFFF;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::FileDialog;
    answer.action = [&](HWND dialog) {
        plat::user::PumpUntilIdle();
        HWND name = ::GetDlgItem(dialog, edt1);
        ASSERT_NE(name, nullptr);
        char text[MAX_PATH] = {};
        ::GetWindowTextA(name, text, sizeof text);
        shown = text;
        // The dialog opens with the proposed name selected in the focused field: typing replaces it.
        plat::user::InjectText("C:\\Trips\\Sea");
        plat::user::PumpUntilIdle();
        ::GetWindowTextA(name, text, sizeof text);
        typedOver = text;
        // A click at the field's left end: the caret goes before the first letter.
        CRect r;
        ::GetWindowRect(name, &r);
        Click(CPoint(r.left + 2, r.CenterPoint().y));
        DWORD from = 0, to = 0;
        ::SendMessageA(name, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        caretAfterClick = from == to ? from : 0xFFFF;
        // The name selected to its end and a full path typed over it.
        plat::user::InjectKey(VK_SHIFT, true);
        plat::user::InjectKeyPress(VK_END);
        plat::user::InjectKey(VK_SHIFT, false);
        plat::user::InjectText("C:\\Trips\\Beach");
        plat::user::PumpUntilIdle();
        {
            const CRect whole = Whole();
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("first_session_capture_file_dialog"), &whole));
        }
    };
    answer.button = IDOK;
    dialogs::PushAnswer(answer);
    meter->OnChooseFile();
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_EQ(shown.rfind("Tape", 0), 0u) << shown;
    EXPECT_EQ(typedOver, "C:\\Trips\\Sea");
    EXPECT_EQ(caretAfterClick, 0u);
    EXPECT_EQ(std::string(GetSettings()->GetCapturedVideoFile()), "C:\\Trips\\Beach.avi");
}

// The whole session, each step kept as a picture: the capture with the deck's sound, the
// storyboard with a wipe, the overlay title from the designer, the file (the size announced is the
// size written) and the tape (its completion message; the tape holds the movie), saved and opened.
TEST_F(FirstSessionTest, CaptureEditMakeSaveAndOpenAgain) {
    Settings* settings = GetSettings();
    const CString captureFolder = settings->GetCapturedVideoFile();
    EXPECT_EQ(std::string(captureFolder), "C:\\PROGRAM FILES\\KAVLO 400\\CapturedVideo\\");

    // ---- capture: ten seconds of the camcorder's tape ----
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    ASSERT_NE(camcorder, nullptr);
    Diskometer* meter = Diskometer::GetExisting();
    ASSERT_NE(meter, nullptr);
    // The source deck shows where its tape stands before anything runs.
    ASSERT_TRUE(PumpUntil([&] { return !camcorder->GetCounterText().IsEmpty(); }));
    EXPECT_NE(std::string(meter->GetUsedText()), "0.0 MB");
    Shot("first_session_capture_mode");

    dialogs::ScriptedAnswer settingsAnswer;
    settingsAnswer.kind = dialogs::DialogKind::Dialog;
    settingsAnswer.action = [](HWND dialog) {
        ::SetDlgItemTextA(dialog, 1227, "Holiday");
        ::CheckRadioButton(dialog, 1225, 1226, 1226);
    };
    settingsAnswer.button = IDOK;
    dialogs::PushAnswer(settingsAnswer);
    Click(&camcorder->GetButton(Camcorder::idRecord));
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_EQ(std::string(camcorder->GetCaptureFileName()), "C:\\PROGRAM FILES\\KAVLO 400\\CapturedVideo\\Holiday.avi");
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    const CString counterAtStart = camcorder->GetCounterText();
    const CString usedAtStart = meter->GetUsedText();
    // Ten seconds at half the frame rate.
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames() >= 150; }));
    ASSERT_TRUE(PumpUntil([&] { return Album()->GetClipList()->GetCount() >= 1; }));
    ASSERT_TRUE(PumpUntil([&] { return meter->GetUsedText() != usedAtStart; }));
    EXPECT_NE(camcorder->GetCounterText(), counterAtStart);
    Shot("first_session_capturing");
    Click(&camcorder->GetButton(Camcorder::idStopCapture));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateFinished; }));
    Shot("first_session_captured");
    const std::string captured = root.Linux("drive_c/PROGRAM FILES/KAVLO 400/CapturedVideo/Holiday.avi");
    const std::string streams = kavlo::test::CommandOutput(
        "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + captured + "'");
    EXPECT_NE(streams.find("video"), std::string::npos) << streams;
    // The deck's sound came in on the line input with the pictures: the first scene's 440 Hz, told
    // by the rising zero crossings of the file's first second of sound.
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
    const std::string pcm = kavlo::test::CommandOutput(
        "ffmpeg -v error -i '" + captured + "' -map 0:a -t 1 -f s16le -ac 1 -ar 11025 -");
    ASSERT_GE(pcm.size(), 2u * 11025 * 9 / 10);
    int rising = 0, loud = 0;
    const int16_t* samples = reinterpret_cast<const int16_t*>(pcm.data());
    for (size_t i = 1; i < 11025; i++) {
        rising += samples[i - 1] < 0 && samples[i] >= 0;
        loud += std::abs(samples[i]) > 2000;
    }
    EXPECT_NEAR(rising, 440, 20);
    EXPECT_GT(loud, 11025 / 4) << "the sound is not silence";

    // ---- edit: a scene and a still, a wipe between them, a title over them ----
    app->SetMode(1);
    plat::user::PumpUntilIdle();
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(1);
    plat::user::PumpUntilIdle();
    Storyboard* board = wnd->GetStoryboard();
    ASSERT_TRUE(board && board->IsWindowVisible());
    ClipList& movie = *Movie::GetCurrentClipList();
    Library* library = GetLibrary(0);
    ASSERT_NE(library, nullptr);
    TapeAlbum* album = Album();
    ASSERT_TRUE(album && album->IsWindowVisible());
    Drag(Centre(album->GetSnapshot(0)), Centre(board));
    ASSERT_EQ(movie.GetCount(), 1);

    ASSERT_NO_FATAL_FAILURE(SavePictures("C:\\Pictures", "sunset", 1, 320, 240,
                                         [](int) { return RGB(230, 120, 40); }));
    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic));
    GraphicAlbum* pictures = library->GetTitleAlbum(FALSE);
    ASSERT_NE(pictures, nullptr);
    dialogs::PushFileAnswer("C:\\Pictures\\sunset1.bmp");
    Click(pictures->GetDlgItem(1210));
    ASSERT_GE(pictures->GetClipList()->GetCount(), 1);
    Drag(Centre(pictures->GetSnapshot(0)), Centre(board));
    ASSERT_EQ(movie.GetCount(), 2);

    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idTransition));
    TransitionAlbum* transitions = library->GetTransitionAlbum(FALSE);
    ASSERT_NE(transitions, nullptr);
    const int wipe = app_kit::FirstWipe(*transitions);
    ASSERT_LT(wipe, transitions->GetSnapshotCount());
    CRect cell;
    board->GetCell(1)->GetWindowRect(&cell);
    Drag(Centre(transitions->GetSnapshot(wipe)), CPoint(cell.left + 3, cell.CenterPoint().y));
    GetPlayer()->ExecuteStop();
    ASSERT_EQ(movie.GetCount(), 3);
    ASSERT_TRUE(movie.GetAt(1)->GetTransition());

    // The movie played in the preview to its end: the captured scene's sound is read to the
    // scene's last picture.
    Click(GetPlayer()->GetDlgItem(Player::idPlay));
    ASSERT_TRUE(PumpUntil([&] { return !GetPlayer()->IsPlaying(); }));

    // The title over both, made on the time line at the player's time.
    wnd->SetViewType(2);
    plat::user::PumpUntilIdle();
    Movie::GetCurrent()->SetPlayerTime(10);
    // The hook answers the designer and its save dialog step by step; between the steps (the save
    // dialog on its way) the designer waits idle, which the cancelling policy would take as a
    // dialog nobody answers.
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Automatic);
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32835);
    auto title = [&] { return movie.FindClipAt(10, 1, Asset::typeGraphic, 0); };
    EXPECT_TRUE(PumpUntil([&] { return title() != nullptr; })) << "step " << step << "\n" << otherBoxes;
    if (!title()) {
        const std::string log = Log();
        std::printf("%s\n", log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
    }
    plat::user::SetModalIdleHook(nullptr);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    for (int i = 0; i < movie.GetCount(); i++)
        std::printf("clip %d: type %d track %d start %ld length %ld\n", i, movie.GetAt(i)->GetAssetType(),
                    movie.GetAt(i)->GetTrack(), long(movie.GetAt(i)->GetStart().GetValue()),
                    long(movie.GetAt(i)->GetDuration().GetValue()));
    Shot("first_session_timeline");
    wnd->SetViewType(1);
    Shot("first_session_storyboard");

    // ---- the movie into a file: what the panel announces is what it writes ----
    FileConformer* file = ShowFilePanel(*app);
    ASSERT_NE(file, nullptr);
    file->SetOutputFile("Holiday");
    plat::user::PumpUntilIdle();
    const double announcedBytes = file->GetExpectedSize();
    const std::string announcedFormat(file->GetFormatText());
    const std::string outputPath(file->GetOutputPath());
    Shot("first_session_make_file_panel");
    Click(&file->GetButton(Conformer::idMake));
    EXPECT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateIdle; }));
    Shot("first_session_file_made");
    // A name without a folder is made in the current folder, as a fresh install has no movie folder.
    char full[MAX_PATH] = {};
    ASSERT_GT(::GetFullPathNameA(outputPath.c_str(), sizeof full, full, NULL), 0u) << outputPath;
    std::string made = full;
    for (char& c : made)
        if (c == '\\')
            c = '/';
    if (made.size() > 2 && made[1] == ':')
        made = root.Linux("drive_" + std::string(1, char(std::tolower(made[0]))) + made.substr(2));
    const std::string probe = kavlo::test::CommandOutput(
        "ffprobe -v error -select_streams v -show_entries stream=codec_tag_string,width,height -show_entries "
        "format=size -of csv=p=0 '" + made + "' 2>&1");
    std::printf("announced %.0f bytes, %s; made %s: %s\n", announcedBytes, announcedFormat.c_str(), made.c_str(),
                probe.c_str());
    const long bytes = std::atol(probe.substr(probe.rfind('\n', probe.size() - 2) + 1).c_str());
    // The picture size the panel announced is the file's; it names no compressor (the settings' one
    // is not installed), so the pictures are stored whole.
    const std::string announcedSize = announcedFormat.substr(0, announcedFormat.find(','));
    const size_t by = announcedSize.find('x');
    ASSERT_NE(by, std::string::npos) << announcedFormat;
    EXPECT_NE(probe.find("[0][0][0][0]," + announcedSize.substr(0, by) + "," + announcedSize.substr(by + 1)),
              std::string::npos) << announcedFormat << " / " << probe;
    // The announced size is the size written, within a tenth.
    EXPECT_NEAR(double(bytes), announcedBytes, announcedBytes / 10 + 1) << probe;
    // Each clip's pictures against its source: the scene's the captured pictures of the tape frames
    // due, the still's the still, and the title's picture keyed over the scene.
    const std::map<int, movie_file_kit::Rgb> capturedPictures =
        movie_file_kit::CapturedPictures(movie.GetAt(0)->GetScene()->GetSourceTape()->GetName());
    ASSERT_FALSE(capturedPictures.empty());
    EXPECT_EQ(movie_file_kit::ComparePictures(movie_file_kit::ReadPictures(made), movie, capturedPictures), "");

    // ---- the movie onto the record deck's tape ----
    MovieMakerWnd* maker = GetMovieMakerWnd();
    maker->SetConformerType(0);
    plat::user::PumpUntilIdle();
    TapeConformer* tape = maker->GetTapeConformer(false);
    ASSERT_NE(tape, nullptr);
    // A fresh root holds the delays of the bench's record deck as its calibration leaves them: its
    // latencies and the frames its infrared remote takes to send.
    HardwareManager* hardware = GetHardwareManager();
    ASSERT_TRUE(hardware && hardware->GetRecordDeck(TRUE, TRUE));
    EXPECT_EQ(settings->GetRecordDelay(), 51);
    EXPECT_EQ(settings->GetPauseDelay(), 9);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::DefaultButton);
    Click(&tape->GetButton(Conformer::idMake));
    EXPECT_TRUE(tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                                          [&] { return tape->GetState() == Conformer::stateIdle; }));
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    Shot("first_session_tape_made");
    ASSERT_NE(tape->GetTapeMaker(), nullptr);
    // The run ends with its completion message in the player's status line.
    EXPECT_TRUE(tape->GetTapeMaker()->IsCompleted());
    auto* status = DYNAMIC_DOWNCAST(XStatic, GetPlayer()->GetDlgItem(Player::idStatusText));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsWindowVisible());
    EXPECT_EQ(std::string(status->m_text), std::string(LoadResString(50700)));
    const std::string list =
        kavlo::test::CommandOutput("./tools/decktape/decktape --root '" + root.Path() + "' list blank 2>&1");
    // The tape holds the movie as the panel laid it out for making (the auto-trim takes four frames
    // off the scene at each cut), from the tape's first frame on: every frame the movie's, the
    // scene's frames copied from the camcorder's tape, and the still after the wipe as the box was
    // given it.
    tape_kit::TapeOnDisk recorded = tape_kit::LoadTape(root.Path(), "blank");
    ASSERT_TRUE(recorded.tape);
    RefPtr<ClipList> laidOut = tape_kit::LaidOutForMaking(movie);
    ASSERT_FALSE(recorded.tape->RecordedPositions().empty()) << list;
    const int first = recorded.tape->RecordedPositions().front();
    {
        tape_kit::CounterData asMade(*laidOut);
        EXPECT_EQ(tape_kit::CompareMovie(*recorded.tape, recorded.finder, *laidOut,
                                         [](const Clip&) { return std::string("sample"); }, first),
                  "")
            << list;
    }
    Clip* still = laidOut->FindClipAt(laidOut->GetLength() - 1, 0, Asset::typeGraphic, 0);
    ASSERT_TRUE(still && still->GetPrev() && still->GetPrev()->GetTransition()) << list;
    const int stillFrom = first + still->GetPrev()->GetEnd().GetValue();
    const int stillTo = first + still->GetEnd().GetValue() - 1;
    TapeMaker* run = tape->GetTapeMaker();
    RefPtr<Dib> picture = still->GetAsset()->GetPicture(run->GetTvWidth(), run->GetTvHeight(), run->GetAspectFactor());
    ASSERT_TRUE(picture);
    EXPECT_EQ(tape_kit::ComparePicture(*recorded.tape, recorded.finder, stillFrom, stillTo - stillFrom, *picture), "")
        << list;
    // The title over the scene, every letter of it, from its first frame (or the one after) to its
    // last.
    Clip* overlay = laidOut->FindClipAt(10, 1, Asset::typeGraphic, 0);
    ASSERT_TRUE(overlay && overlay->GetGraphicAsset()) << list;
    RefPtr<Dib> titlePicture =
        overlay->GetAsset()->GetPicture(run->GetTvWidth(), run->GetTvHeight(), run->GetAspectFactor());
    RefPtr<Dib> titleAlpha = overlay->GetGraphicAsset()->GetAlpha(run->GetTvWidth(), run->GetTvHeight(), run->GetAspectFactor());
    ASSERT_TRUE(titlePicture && titleAlpha);
    const int titleFrom = first + overlay->GetStart().GetValue() + 1;
    const int titleTo = first + overlay->GetEnd().GetValue() - 1;
    EXPECT_EQ(tape_kit::CompareOverlay(*recorded.tape, recorded.finder, titleFrom, titleTo - titleFrom, *titlePicture,
                                       *titleAlpha),
              "")
        << list;

    // ---- saved, a new movie, the saved one opened again ----
    const int built = movie.GetCount();
    dialogs::PushFileAnswer("C:\\PROGRAM FILES\\KAVLO 400\\Movies\\Holiday.zdr");
    app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(std::string(Movie::GetCurrent()->GetPathName()), "C:\\PROGRAM FILES\\KAVLO 400\\Movies\\Holiday.zdr");
    app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_NEW);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Movie::GetCurrentClipList()->GetCount(), 0);
    dialogs::PushFileAnswer("C:\\PROGRAM FILES\\KAVLO 400\\Movies\\Holiday.zdr");
    app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Movie::GetCurrentClipList()->GetCount(), built);
    app->SetMode(1);
    Shot("first_session_reopened");

    // ---- the message log holds none of the reports whose cause the user never saw ----
    const std::string log = Log();
    for (const char* report : {"VfwFile::Read failed", "RefObject: destroying object with"})
        EXPECT_EQ(log.find(report), std::string::npos) << report << "\n" << log;
    // The captured scene's pictures are the movie's size: the player connects the file to its
    // sequencer through the decompressor, asked for the sequencer's own type, and no graph call of
    // the session fails (every failed one is traced "FAILED ...").
    EXPECT_EQ(log.find("ECutManager: can't connect"), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.rfind("FAILED ", 0), 0u) << line;
}

}  // namespace
