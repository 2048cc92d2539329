// Capture in the running editor, on a private X server, with the bench's box on the printer port and
// the sample tape in the LANC source deck: capture mode shows the camcorder and the disk meter,
// record opens the capture settings, the deck plays, the capture writes an AVI that an independent
// reader reads, the scenes reach the tape album with their pictures while it runs, and the scene
// file, the counter data and the made-movie log are written when it stops.
#include <cstdio>
#include <fstream>

#include "../../capture/tests/scene_kit.h"
#include "capture/Camcorder.h"
#include "capture/CaptureWnd.h"
#include "capture/Capturer.h"
#include "capture/Diskometer.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "kavlo/HeldClock.h"
#include "model/Clip.h"
#include "model/MadeMovieLog.h"
#include "output/TapeSync.h"
#include "shell/Settings.h"
#include "shell/ZandorFrame.h"
#include "window_kit.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class CaptureWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        // The box's grabs and the deck run on the platform clock: held, a busy machine cannot
        // shift a frame.
        clock = std::make_unique<kavlo::test::HeldClock>();
        ::CreateDirectoryA("C:\\Video", NULL);
        PutText(HKEY_CURRENT_USER, KeyPath("Preferences"), "Captured video file", "C:\\Video\\tape.avi");
        PutDword(HKEY_LOCAL_MACHINE, KeyPath("First-Time Setup"), "Video stream", 1);
        PutDword(HKEY_CURRENT_USER, KeyPath("Kavlo Mixer"), "Video standard", 0);
    }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
    }
    TapeAlbum* Album() {
        Library* library = GetLibrary(0);
        return library ? library->GetTapeAlbum() : NULL;
    }
    // The capture settings answered with a tape name, capturing from the current position.
    void AnswerCaptureDialog(const char* name) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.action = [name](HWND dialog) {
            ::SetDlgItemTextA(dialog, 1227, name);
            ::CheckRadioButton(dialog, 1225, 1226, 1226);
            ::SetDlgItemTextA(dialog, 1021, "0");
        };
        answer.button = IDOK;
        dialogs::PushAnswer(answer);
    }
    long CapturedFrames() {
        long captured = 0, dropped = 0;
        GetCamcorder()->GetCapturer()->GetDroppedFrames(&captured, &dropped);
        return captured;
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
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

    // Record: the settings, then the deck plays and reports timecode, so the capture starts where
    // the tape is, at the next tick.
    AnswerCaptureDialog("Holiday");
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
        EXPECT_NEAR(starts[i], expected[i], 6) << i;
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

}  // namespace
