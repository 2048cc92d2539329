// Capture in the running editor, on a private X server, with the bench's box on the printer port and
// the sample tape in the LANC source deck: capture mode shows the camcorder and the disk meter,
// record opens the capture settings, the deck plays, the capture writes an AVI that an independent
// reader reads, the scenes reach the tape album with their pictures while it runs, and the scene
// file, the counter data and the made-movie log are written when it stops; a capture folder that
// fills up ends the capture at once with a file that can be read.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../capture/tests/scene_kit.h"
#include "capture/Camcorder.h"
#include "capture/CaptureDlg.h"
#include "capture/CaptureWnd.h"
#include "capture/Capturer.h"
#include "capture/Diskometer.h"
#include "capture/HardwareManager.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "kavlo/HeldClock.h"
#include "kavlo/SmallDrive.h"
#include "media/FilterWrappers.h"
#include "model/Clip.h"
#include "model/MadeMovieLog.h"
#include "output/TapeSync.h"
#include "plat/IniFile.h"
#include "plat/PortIo.h"
#include "plat/Shared.h"
#include "shell/MessageBoxes.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorFrame.h"
#include "window_kit.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class CaptureWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        if (!sourceDeck.empty()) {
            std::ofstream(root.Linux("bench.ini"), std::ios::trunc)
                << "[Ports]\nLPT1=box\nCOM1=deckcable\n[Box]\nPort=LPT1\n[Deck cable]\nType=1\n[Source deck]\n"
                << sourceDeck << "[Record deck]\nProtocol=Infrared\nTape=blank\nCodeSet=Aldana 2\n";
            PutDword(HKEY_LOCAL_MACHINE, KeyPath("Vornic"), "Source", DWORD(deckType));
        }
        // The box and the cable are made afresh from this bench.
        plat::ResetPortIo();
        // The box's grabs and the deck run on the platform clock: held and paced by the pump loop,
        // a busy machine can neither shift a frame nor let the capture run past the camcorder's
        // timer, which decides when it stops.
        clock = std::make_unique<kavlo::test::HeldClock>(true);
        // A dialog that no answer was scripted for is cancelled, not left waiting for input that
        // never comes: a test that went wrong ends on its checks instead of hanging, and the
        // dialog shows in the record of dialogs.
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
        // A large drive that holds little but the program: its meter shows it nearly all free.
        SetDriveSize(104857600);
        ::CreateDirectoryA("C:\\Video", NULL);
        PutText(HKEY_CURRENT_USER, KeyPath("Preferences"), "Captured video file", "C:\\Video\\tape.avi");
        PutDword(HKEY_LOCAL_MACHINE, KeyPath("First-Time Setup"), "Video stream", 1);
        PutDword(HKEY_CURRENT_USER, KeyPath("Kavlo Mixer"), "Video standard", 0);
    }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
    }
    // Drive C's size in KB, in the root's machine settings (one [Drive Sizes] entry, replaced).
    void SetDriveSize(long kb) {
        const std::string path = root.Linux("machine.ini");
        std::string text;
        plat::ReadWholeFile(path, &text);
        plat::IniFile ini = plat::IniFile::Parse(text);
        ini.Set("Drive Sizes", "C", std::to_string(kb));
        plat::WriteFileAtomically(path, ini.Text());
    }
    TapeAlbum* Album() {
        Library* library = GetLibrary(0);
        return library ? library->GetTapeAlbum() : NULL;
    }
    // The capture settings answered from the tape's start (0) or the current position (1).
    void AnswerCaptureDialog(const char* name, int from, int minutes) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.action = [name, from, minutes](HWND dialog) {
            ::SetDlgItemTextA(dialog, 1227, name);
            ::CheckRadioButton(dialog, 1225, 1226, from ? 1226 : 1225);
            ::SetDlgItemInt(dialog, 1021, UINT(minutes), FALSE);
        };
        answer.button = IDOK;
        dialogs::PushAnswer(answer);
    }
    // Capture mode, then record with the settings' answers.
    Camcorder* Record(const char* name, int from, int minutes = 0) {
        app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
        plat::user::PumpUntilIdle();
        Camcorder* camcorder = GetCamcorder();
        AnswerCaptureDialog(name, from, minutes);
        app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idRecord);
        return camcorder;
    }
    bool Traced(const std::string& text) {
        std::ifstream in(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.find(text) != std::string::npos;
    }
    // Runs the editor's messages until the condition holds, leaving the clock to the program's
    // own threads; the bound, in real time, only ends a hang.
    template <class F>
    bool PumpStandingStill(F done) {
        for (int i = 0; i < 60000; i++) {
            plat::user::PumpUntilIdle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    long CapturedFrames() {
        long captured = 0, dropped = 0;
        GetCamcorder()->GetCapturer()->GetDroppedFrames(&captured, &dropped);
        return captured;
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
    std::string sourceDeck;  // the bench's source deck; empty: the root's own
    int deckType = 1;
};

TEST_F(CaptureWindowTest, ATapeIsCapturedWithItsScenes) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    ASSERT_NE(camcorder, nullptr);
    ASSERT_NE(GetCaptureWnd(), nullptr);
    EXPECT_TRUE(GetCaptureWnd()->IsWindowVisible());
    EXPECT_TRUE(camcorder->IsWindowVisible());
    EXPECT_TRUE(Diskometer::GetExisting()->IsActive());
    EXPECT_NE(camcorder->GetTimerId(), 0u);
    { const CRect whole = Whole(); EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("capture_mode"), &whole)); }
    {
        // A true-colour display: the pie's rim is smoothed through its alpha image. Out from the
        // centre on the diagonal, the first pixel that is not the pie's colour is a mix of it and
        // what lies beyond.
        CWnd* pie = Diskometer::GetExisting()->GetDlgItem(Diskometer::kPieId);
        ASSERT_NE(pie, nullptr);
        ScreenLayout* layout = GetScreenLayout();
        const CPoint centre = *layout->GetDiskometerPieAlphaRect();
        const COLORREF layoutFree = layout->GetDiskometerPieColor1();
        const int free[3] = {GetRValue(layoutFree), GetGValue(layoutFree), GetBValue(layoutFree)};
        auto channels = [&](int d) {
            CPoint p(centre.x + d, centre.y - d);
            pie->ClientToScreen(&p);
            const COLORREF c = plat::display::Screen()->GetPixel(p.x, p.y);
            return std::array<int, 3>{GetRValue(c), GetGValue(c), GetBValue(c)};
        };
        // The display may round the colour by a step.
        auto isFree = [&](const std::array<int, 3>& c) {
            for (int i = 0; i < 3; i++)
                if (std::abs(c[i] - free[i]) > 2)
                    return false;
            return true;
        };
        EXPECT_TRUE(isFree(channels(layout->GetDiskometerPieValue1() / 3))) << "an empty disk is all free";
        // From a few pixels out: the used share's slice, however thin, starts at the centre.
        int edge = 3;
        while (edge < 80 && isFree(channels(edge)))
            ++edge;
        const std::array<int, 3> mixed = channels(edge), beyond = channels(edge + 2);
        EXPECT_GT(edge * 1.414, layout->GetDiskometerPieValue1() - 4);
        EXPECT_NE(mixed, beyond) << edge;
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE((free[i] >= mixed[i] && mixed[i] >= beyond[i]) || (free[i] <= mixed[i] && mixed[i] <= beyond[i]))
                << i << ": " << free[i] << " " << mixed[i] << " " << beyond[i];
    }

    // Record: the settings, then the deck plays and reports timecode, so the capture starts where
    // the tape is, at the next tick.
    AnswerCaptureDialog("Holiday", 1, 0);
    Click(&camcorder->GetButton(Camcorder::idRecord));
    EXPECT_EQ(camcorder->GetCaptureFileName(), "C:\\Video\\Holiday.avi");
    EXPECT_TRUE(camcorder->IsUsingTimecode());
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    EXPECT_FALSE(GetCamcorder()->GetButton(Camcorder::idRecord).IsWindowVisible());
    EXPECT_TRUE(GetCamcorder()->GetButton(Camcorder::idStopCapture).IsWindowVisible());
    EXPECT_FALSE(IsFrameMinimizeAllowed()) << "no minimising while capturing";

    // Half a minute of tape, then the pictures of the running capture.
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames() >= 12 * 30 / 2 * 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Album()->GetClipList()->GetCount() >= 3; }));
    EXPECT_NE(camcorder->GetCounterText(), "");
    { const CRect whole = Whole(); EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("capture_running"), &whole)); }

    // To the tape's end, where the deck stops; five seconds of stop end the capture.
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateFinished; }));
    long captured = 0, dropped = 0;
    camcorder->GetCapturer()->GetDroppedFrames(&captured, &dropped);
    EXPECT_TRUE(IsFrameMinimizeAllowed());
    EXPECT_TRUE(GetCamcorder()->GetButton(Camcorder::idRecord).IsWindowVisible());

    std::shared_ptr<devices::Tape> tape = scene_kit::SampleTape(root);
    TapeAlbum* album = Album();

    // The file, as an independent reader sees it.
    const std::string file = root.Linux("drive_c/Video/Holiday.avi");
    const std::string probe = kavlo::test::CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
        "stream=codec_tag_string,width,height,r_frame_rate,nb_read_packets -of csv=p=0 '" + file + "'");
    // Half the NTSC frame rate; a frame for every one captured, less those still queued on the
    // capture pin's eight buffers when the graph stopped.
    ASSERT_EQ(probe.compare(0, 28, "vmra,160,120,5000000/333667,"), 0) << probe;
    const long written = std::atol(probe.c_str() + 28);
    EXPECT_LE(written, captured) << probe;
    EXPECT_GE(written, captured - 8) << probe;
    // From the capture's start at about three seconds to five seconds past the tape's end.
    const long tapeFrames = (tape->End() + 5 * 30 - album->GetTapeStart().GetValue()) / 2;
    EXPECT_NEAR(captured + dropped, tapeFrames, 8);
    EXPECT_LT(dropped, captured / 20);

    // The scenes: one per scene of the tape, at the tape's scene starts; their pictures shown.
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\Holiday.avi");
    std::vector<int> starts;
    for (POSITION pos = album->GetClipList()->GetClips().GetHeadPosition(); pos;)
        starts.push_back(album->GetTapeStart().GetValue() +
                         album->GetClipList()->GetClips().GetNext(pos)->GetScene()->GetClipStart().GetValue());
    std::vector<int> expected;
    for (const devices::TapeScene& s : tape->Description().scenes)
        expected.push_back(s.start);
    ASSERT_GE(starts.size(), expected.size() - 1);
    for (size_t i = 1; i < starts.size() && i < expected.size(); i++)
        EXPECT_NEAR(starts[i], expected[i], 10) << i;  // within five samples
    plat::user::PumpUntilIdle();
    { const CRect whole = Whole(); EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("capture_album"), &whole)); }

    // The scene file with the counter data, and the folder in the made-movie log.
    RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed("C:\\Video\\Holiday.avi", 0));
    ASSERT_TRUE(reader->ReadSceneFile());
    EXPECT_EQ(reader->GetSceneList()->GetCount(), album->GetClipList()->GetCount());
    EXPECT_EQ(reader->GetFlags() & SourceTape::flagHasTimecode, SourceTape::flagHasTimecode);
    TapeSync* sync = reader->GetTapeSync();
    ASSERT_NE(sync, nullptr);
    EXPECT_GT(sync->GetSampleCount(), 100);
    MadeMovieLog log;
    bool named = false;
    for (POSITION pos = log.GetFolderList().GetHeadPosition(); pos;)
        named |= log.GetFolderList().GetNext(pos)->text.CompareNoCase("C:\\Video\\") == 0;
    EXPECT_TRUE(named);
}

// Without timecode, from the current position: the tape is rewound, then wound back to the old
// position less two seconds. The deck's counter reads 0 where the tape stood (600 frames in) and
// -660 once rewound to the leader's start, so the start is 660 - 60 on that counter.
class NoTimecodeCapture : public CaptureWindowTest {
    void BeforeStart() override {
        sourceDeck = "Protocol=LANC\nTape=sample\nTimecode=0\nPosition=600\n";
        CaptureWindowTest::BeforeStart();
    }
};

TEST_F(NoTimecodeCapture, RewindsThenSeeksBackToTheOldPositionLessTwoSeconds) {
    Camcorder* camcorder = Record("Counter", 1);
    EXPECT_FALSE(camcorder->IsUsingTimecode());
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    EXPECT_EQ(camcorder->GetCaptureStart(), Timecode(600));
    EXPECT_TRUE(Traced("Camcorder::SeekThread(): Seek completed successfully."));
    EXPECT_NEAR(Album()->GetTapeStart().GetValue(), 600, 40);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames() >= 30; }));
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idStopCapture);
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateFinished);
    RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed("C:\\Video\\Counter.avi", 0));
    ASSERT_TRUE(reader->ReadSceneFile());
    EXPECT_EQ(reader->GetFlags() & SourceTape::flagHasTimecode, 0);
}

// From the tape's start: rewound, played from the start, captured once the counter passes five
// seconds. The seek thread reads the deck back to back, and its reads and waits move the clock on;
// the pump's steps would move it too, as fast as the test runs, so that a seek thread a busy
// machine held back for a few real milliseconds would find the tape frames past the start. While
// it seeks, the test pumps without moving the clock.
TEST_F(CaptureWindowTest, FromTheTapesStartCaptureBeginsFiveSecondsIn) {
    Camcorder* camcorder = Record("Start", 0);
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() != Camcorder::stateRewinding; }))
        << "the tape was not rewound";
    ASSERT_TRUE(PumpStandingStill([&] { return camcorder->GetCaptureState() != Camcorder::stateSeeking; }))
        << "the seek did not end";
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    EXPECT_EQ(camcorder->GetCaptureStart(), Timecode(150));
    EXPECT_NEAR(Album()->GetTapeStart().GetValue(), 150, 10);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idStopCapture);
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateFinished);
}

// A time limit stops the capture; the tape here is longer than the limit.
class LongTapeCapture : public CaptureWindowTest {
    void BeforeStart() override {
        std::ofstream(root.Linux("tapes/long.tape"))
            << "[Tape]\nId=7\nLeader=60\nTimecode=1\n\n[Scene]\nFrames=1500\nPicture=bars\n\n"
               "[Scene]\nFrames=1500\nPicture=rings\nLuma=90\n";
        sourceDeck = "Protocol=LANC\nTape=long\n";
        CaptureWindowTest::BeforeStart();
    }
};

TEST_F(LongTapeCapture, TheTimeLimitStopsTheCapture) {
    Camcorder* camcorder = Record("Limit", 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateFinished; }));
    EXPECT_TRUE(Traced("Camcorder::OnTimer(): Stopping capture after 1 minutes max time"));
    long captured = 0, dropped = 0;
    camcorder->GetCapturer()->GetDroppedFrames(&captured, &dropped);
    EXPECT_NEAR(captured + dropped, 60 * 15, 15);
}

TEST_F(LongTapeCapture, ALowDiskStopsTheCaptureAndAFullOneRefusesIt) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    // The drive holds a little more than what is on it now: a quarter of a minute of capture.
    long used = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Linux("drive_c")))
        if (entry.is_regular_file())
            used += long(entry.file_size() / 1024 + 1);
    const long rate = GetCamcorder()->GetCapturer()->GetDiskRate();
    SetDriveSize(used + 10000 + 15 * rate);
    ASSERT_GT(GetCaptureTimeLeft(), 0);
    Camcorder* camcorder = Record("Low", 1);
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateFinished; }));
    // What follows needs a full drive: with time left, record would start a second capture.
    ASSERT_TRUE(Traced("Camcorder::OnTimer(): Stopping capture due to low disk space"));
    EXPECT_LT(long(GetCaptureDiskFree()), 10000);

    // Now no capture time is left: record says so and opens no dialog.
    ASSERT_EQ(GetCaptureTimeLeft(), 0);
    dialogs::ClearRecordedDialogs();
    dialogs::ScriptedAnswer ok;
    ok.kind = dialogs::DialogKind::Dialog;
    ok.button = IDOK;
    dialogs::PushAnswer(ok);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idRecord);
    const auto shown = dialogs::RecordedDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Kavlo 400");
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateFinished);
}

// The capture folder fills up a few seconds into the capture, long before the tape ends and while
// the drive of the capture file still shows plenty of room: the capture stops at once and says
// why, the file holds the frames that fitted and other programs read it, and the scenes found so
// far are in the album.
TEST_F(CaptureWindowTest, ADriveThatFillsUpEndsTheCaptureWithAReadableFile) {
    kavlo::test::SmallDrive drive(root.Linux("drive_c/Video"), 640);
    if (!drive.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    Camcorder* camcorder = Record("Full", 1);
    // The boxes come once the capture runs; the settings dialog has had its answer.
    std::vector<std::string> texts;
    for (int i = 0; i < 2; i++) {  // the disk-full box, and the scene file's if it does not fit
        dialogs::ScriptedAnswer ok;
        ok.kind = dialogs::DialogKind::Dialog;
        ok.button = IDOK;
        ok.action = [&texts](HWND box) {
            if (auto* message = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(box))) {
                texts.push_back(static_cast<LPCTSTR>(message->m_text));
                CRect rect;
                ::GetWindowRect(box, &rect);
                if (texts.back().find("disk is full") != std::string::npos)
                    plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("capture_disk_full"), &rect);
            }
        };
        dialogs::PushAnswer(ok);
    }
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateFinished; }));
    EXPECT_TRUE(Traced("Camcorder::OnTimer(): Stopping capture: C:\\Video\\Full.avi could not be written on: "
                       "the disk is full"));
    EXPECT_FALSE(Traced("Stopping capture due to camcorder STOP mode"));
    EXPECT_FALSE(Traced("Stopping capture due to low disk space"));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The file C:\\Video\\Full.avi cannot be written.\n\nThe disk is full."),
              texts.end())
        << (texts.empty() ? std::string("no box") : texts[0]);
    EXPECT_TRUE(GetCamcorder()->GetButton(Camcorder::idRecord).IsWindowVisible());
    EXPECT_TRUE(IsFrameMinimizeAllowed());

    // The frames that fitted, as an independent reader sees them.
    const long captured = CapturedFrames();
    const std::string probe = kavlo::test::CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=codec_tag_string,nb_read_packets "
        "-of csv=p=0 '" + root.Linux("drive_c/Video/Full.avi") + "'");
    ASSERT_EQ(probe.compare(0, 5, "vmra,"), 0) << probe;
    const long written = std::atol(probe.c_str() + 5);
    EXPECT_GT(written, 10) << probe;
    EXPECT_LE(written, captured) << probe;
    EXPECT_LT(captured, 200) << "stopped long before the tape's end";
    // The scenes so far are the album's, on the captured file.
    TapeAlbum* album = Album();
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\Full.avi");
    EXPECT_GE(album->GetClipList()->GetCount(), 1);
}

// A Control-M deck is let go while the capture runs; its counter data is spread evenly between the
// capture's start and the end position.
class ControlMCapture : public CaptureWindowTest {
    void BeforeStart() override {
        sourceDeck = "Protocol=Pan5\nTape=sample\nDeviceType=0\n";
        deckType = 2;
        CaptureWindowTest::BeforeStart();
    }
};

TEST_F(ControlMCapture, TheDeckIsClosedWhileCapturingAndItsCounterDataSpread) {
    Camcorder* camcorder = Record("Pan", 0);
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    EXPECT_EQ(app->m_pHardwareManager->GetSourceDeck(FALSE, FALSE), nullptr) << "closed while capturing";
    ASSERT_TRUE(PumpUntil([&] { return Album()->GetClipList()->GetCount() >= 3; }))
        << camcorder->GetCaptureState() << " " << CapturedFrames();
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idStopCapture);
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateFinished);
    EXPECT_NE(app->m_pHardwareManager->GetSourceDeck(FALSE, FALSE), nullptr) << "opened again";
    RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed("C:\\Video\\Pan.avi", 0));
    ASSERT_TRUE(reader->ReadSceneFile());
    TapeSync* sync = reader->GetTapeSync();
    ASSERT_NE(sync, nullptr);
    // Evenly spread: every tenth sample's position a step of ten samples on from the one before.
    const Timecode first = sync->SampleToPosition(0), tenth = sync->SampleToPosition(10);
    const Timecode twentieth = sync->SampleToPosition(20);
    EXPECT_NEAR((twentieth - tenth).GetValue(), (tenth - first).GetValue(), 1);
    EXPECT_NEAR(first.GetValue(), reader->GetStart().GetValue(), 2);
}

// An infrared source deck: no state, counter or reels outside capture; its rewind is confirmed by
// the user, and a cancel there leaves everything as it was.
class InfraredCapture : public CaptureWindowTest {
    void BeforeStart() override {
        sourceDeck = "Protocol=IRSRC\nTape=sample\n";
        deckType = 3;
        CaptureWindowTest::BeforeStart();
    }
};

TEST_F(InfraredCapture, TheRewindIsConfirmedAndItsCancelLeavesAllAsItWas) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    const double reel = camcorder->GetReelPosition();
    Sleep(500);
    camcorder->OnTimerTick();
    EXPECT_EQ(camcorder->GetReelPosition(), reel);
    EXPECT_EQ(camcorder->GetShownDeckState(), 0);

    // Cancelled at the rewind: back to idle, no file made.
    AnswerCaptureDialog("Infra", 0, 0);
    dialogs::ScriptedAnswer cancel;
    cancel.kind = dialogs::DialogKind::Dialog;
    cancel.button = IDCANCEL;
    dialogs::PushAnswer(cancel);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idRecord);
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateIdle);
    EXPECT_EQ(GetFileAttributesA("C:\\Video\\Infra.avi"), INVALID_FILE_ATTRIBUTES);

    // Confirmed, the capture waits for the deck to play to the start position.
    AnswerCaptureDialog("Infra", 0, 0);
    dialogs::ScriptedAnswer ok;
    ok.kind = dialogs::DialogKind::Dialog;
    ok.button = IDOK;
    dialogs::PushAnswer(ok);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idRecord);
    EXPECT_TRUE(camcorder->GetCaptureState() == Camcorder::stateRewinding ||
                camcorder->GetCaptureState() == Camcorder::stateSeeking);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idStopCapture);
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateIdle);
}

// Minimising stops a running preview and deletes the hidden graph; while a capture runs the editor
// cannot be minimised.
TEST_F(CaptureWindowTest, MinimisingStopsThePreviewAndIsRefusedWhileCapturing) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    Click(&camcorder->GetButton(Camcorder::idPlay));
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::statePreviewing);
    EXPECT_TRUE(camcorder->GetCapturer()->IsPreviewing());
    app->GetMainFrame()->ShowWindow(SW_MINIMIZE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateIdle);
    EXPECT_FALSE(camcorder->GetCapturer()->HasGraph());
    app->GetMainFrame()->ShowWindow(SW_RESTORE);
    plat::user::PumpUntilIdle();

    AnswerCaptureDialog("Kept", 1, 0);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idRecord);
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    app->GetMainFrame()->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateCapturing);
    EXPECT_TRUE(camcorder->GetCapturer()->IsCapturing());
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idStopCapture);
}

// The deck's stop button: it stops the deck through the panel's own path, a running preview ends
// so that play starts it again, and the state shown is the deck's, the same as a repaint draws.
TEST_F(CaptureWindowTest, TheDeckStopButtonStopsThePreviewAndShowsTheDecksState) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    const CRect label = *app->m_pScreenLayout->GetCamcorderRect3();
    auto labelPixels = [&] {
        std::vector<COLORREF> pixels;
        HDC dc = ::GetDC(camcorder->GetSafeHwnd());
        for (int y = label.top; y < label.bottom; y++)
            for (int x = label.left; x < label.right; x++)
                pixels.push_back(::GetPixel(dc, x, y));
        ::ReleaseDC(camcorder->GetSafeHwnd(), dc);
        return pixels;
    };
    HardwareManager* hardware = app->m_pHardwareManager;
    auto deckState = [&] {
        int position = 0, state = 0;
        return hardware->GetSourceStatus(&position, &state) ? state : -1;
    };

    Click(&camcorder->GetButton(Camcorder::idPlay));
    ASSERT_EQ(camcorder->GetCaptureState(), Camcorder::statePreviewing);
    ASSERT_TRUE(PumpUntil([&] { return deckState() == 2 && camcorder->GetShownDeckState() == 2; }));
    const std::vector<COLORREF> playing = labelPixels();

    Click(&camcorder->GetButton(Camcorder::idDeckStop));
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::stateIdle);
    EXPECT_FALSE(camcorder->GetCapturer()->IsPreviewing());
    ASSERT_TRUE(PumpUntil([&] { return deckState() == 1 && camcorder->GetShownDeckState() == 1; }));
    const std::vector<COLORREF> stopped = labelPixels();
    EXPECT_NE(stopped, playing);
    camcorder->RedrawWindow();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(labelPixels(), stopped);
    EXPECT_TRUE(camcorder->GetButton(Camcorder::idDeckStop).GetCheck());

    Click(&camcorder->GetButton(Camcorder::idPlay));
    EXPECT_EQ(camcorder->GetCaptureState(), Camcorder::statePreviewing);
    EXPECT_TRUE(camcorder->GetCapturer()->IsPreviewing());
    Click(&camcorder->GetButton(Camcorder::idDeckStop));
}

// The capture settings' checks before the dialog closes: a file that exists, the tape the album
// shows, and a folder that cannot take the file; each refusal keeps the dialog open.
TEST_F(CaptureWindowTest, TheSettingsConfirmTheFileBeforeTheyClose) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    std::ofstream(root.Linux("drive_c/Video/Old.avi")) << "old";
    std::vector<std::string> asked;
    auto answer = [&](int button) {
        dialogs::ScriptedAnswer box;
        box.kind = dialogs::DialogKind::Dialog;
        box.button = button;
        box.action = [&asked](HWND dialog) {
            char caption[128] = {};
            ::GetWindowTextA(dialog, caption, sizeof caption);
            asked.push_back(caption);
        };
        dialogs::PushAnswer(box);
    };
    {
        // An existing file: asked, and a no keeps the dialog open until cancelled.
        CaptureDlg dialog(GetCamcorder());
        dialogs::ScriptedAnswer fill;
        fill.kind = dialogs::DialogKind::Dialog;
        fill.action = [](HWND d) { ::SetDlgItemTextA(d, 1227, "Old"); };
        dialogs::PushAnswer(fill);
        answer(IDNO);
        answer(IDCANCEL);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(asked.size(), 2u);
    }
    {
        // The album's own tape: its question comes first; yes takes it.
        Album()->SetTape("C:\\Video\\Old.avi");
        CaptureDlg dialog(GetCamcorder());
        dialogs::ScriptedAnswer fill;
        fill.kind = dialogs::DialogKind::Dialog;
        fill.action = [](HWND d) { ::SetDlgItemTextA(d, 1227, "Old"); };
        dialogs::PushAnswer(fill);
        answer(IDYES);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetFileName(), "C:\\Video\\Old.avi");
    }
    {
        // Bad characters are replaced; an empty name does nothing; minutes over 999 are refused.
        CaptureDlg dialog(GetCamcorder());
        dialogs::ScriptedAnswer fill;
        fill.kind = dialogs::DialogKind::Dialog;
        fill.action = [](HWND d) { ::SetDlgItemTextA(d, 1227, "  "); };
        dialogs::PushAnswer(fill);
        dialogs::ScriptedAnswer tooMany;
        tooMany.kind = dialogs::DialogKind::Dialog;
        tooMany.action = [](HWND d) {
            ::SetDlgItemTextA(d, 1227, "a:b?c");
            ::SetDlgItemTextA(d, 1021, "1000");
        };
        dialogs::PushAnswer(tooMany);
        dialogs::ScriptedAnswer range;  // the range check's message
        range.kind = dialogs::DialogKind::MessageBox;
        range.button = IDOK;
        dialogs::PushAnswer(range);
        dialogs::ScriptedAnswer fine;
        fine.kind = dialogs::DialogKind::Dialog;
        fine.action = [](HWND d) { ::SetDlgItemTextA(d, 1021, "5"); };
        dialogs::PushAnswer(fine);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetFileName(), "C:\\Video\\a-b c.avi");
        EXPECT_EQ(app->m_pSettings->GetCaptureMinutes(), 5);
    }
    {
        // A folder that is not there is refused before anything is released or deleted.
        app->m_pSettings->SetCapturedVideoFile("C:\\Missing\\tape.avi");
        CaptureDlg dialog(GetCamcorder());
        dialogs::ScriptedAnswer fill;
        fill.kind = dialogs::DialogKind::Dialog;
        fill.action = [](HWND d) { ::SetDlgItemTextA(d, 1227, "New"); };
        dialogs::PushAnswer(fill);
        asked.clear();
        answer(IDOK);
        answer(IDCANCEL);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(asked.size(), 2u);
    }
}

// A capture whose graph does not run ends at once: back to idle, the graph let go, and a word to
// the user.
class NoDriverCapture : public CaptureWindowTest {
    void BeforeStart() override {
        CaptureWindowTest::BeforeStart();
        PutText(HKEY_LOCAL_MACHINE, KeyPath("Install"), "Capture Driver", "Nobody's capture");
        // The warning comes once per run of the program; this editor is a new run.
        ForgetCaptureWarning();
    }
};

TEST_F(NoDriverCapture, AFailedStartReturnsToIdleAndSaysWhy) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    AnswerCaptureDialog("Failed", 1, 0);
    dialogs::ScriptedAnswer warning;  // the driver cannot be found
    warning.kind = dialogs::DialogKind::MessageBox;
    warning.button = IDOK;
    dialogs::PushAnswer(warning);
    dialogs::ScriptedAnswer ok;  // the capture did not start
    ok.kind = dialogs::DialogKind::Dialog;
    ok.button = IDOK;
    CString shown;
    ok.action = [&](HWND box) {
        if (auto* message = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(box)))
            shown = message->m_text;
    };
    dialogs::PushAnswer(ok);
    app->GetMainFrame()->SendMessage(WM_COMMAND, CaptureWnd::idRecord);
    ASSERT_TRUE(PumpUntil([&] { return dialogs::PendingAnswers() == 0 || camcorder->GetCaptureState() == Camcorder::stateIdle; }));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateIdle; }));
    EXPECT_FALSE(camcorder->GetCapturer()->HasGraph());
    EXPECT_TRUE(camcorder->GetButton(Camcorder::idRecord).IsWindowVisible());
    EXPECT_TRUE(IsFrameMinimizeAllowed());
    EXPECT_TRUE(Traced("Camcorder::OnTimer(): capture did not start"));
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_NE(shown.Find("could not be started"), -1) << static_cast<LPCTSTR>(shown);
}

}  // namespace
