// The frame grabber in the running editor, on a private X server, with the box simulator on the
// printer port: a click on the grab button takes the box's frame, insert puts it into the movie
// as one undoable step, save writes it through the save dialog, a paused source deck makes the
// grab wind to the deck's position, and the tool's deck panel drives the bench's source deck.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app_kit.h"
#include "kavlo/HeldClock.h"
#include "KestorLock.h"
#include "capture/FrameGrabberTool.h"
#include "capture/HardwareManager.h"
#include "content/GraphicAsset.h"
#include "devices/Box.h"
#include "devices/DeckCable.h"
#include "devices/FrameCode.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "output/Deck.h"
#include "plat/DisplayTesting.h"
#include "plat/PortIo.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"

using namespace app_kit;

namespace {

class FrameGrabberWindowTest : public AppTest {
protected:
    FrameGrabberWindowTest() : box(std::make_shared<devices::Box>()) {
        plat::AttachPortIo(0x378, box);
        box->SetVideoInput([](uint64_t, int line, int width, uint8_t* luma, uint8_t* chroma) {
            devices::Box::TestPicture(0, line, width, luma, chroma);
        });
    }
    ~FrameGrabberWindowTest() override {
        Stop();
        plat::AttachPortIo(0x378, nullptr);
    }

    std::shared_ptr<devices::Box> box;
};

TEST_F(FrameGrabberWindowTest, GrabInsertAndSaveThroughTheToolButtons) {
    if (!OpenScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    // The box's grab and its busy line run on the platform clock: held, a busy machine cannot make
    // the grab miss the busy line or run out of time.
    kavlo::test::HeldClock clock;
    ASSERT_TRUE(Start());
    CreateDirectoryA("C:\\Grabs", NULL);
    Movie* movie = Movie::GetCurrent();
    ClipList& clips = *Movie::GetCurrentClipList();
    movie->SetPlayerTime(0);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    CFrameWnd* frame = app->GetMainFrame();
    CRect whole;
    frame->GetWindowRect(&whole);

    // The toolbox, then its frame grabber button.
    wnd->GetTitleBar()->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    Click(toolbox->GetButtons()->GetButton(6));
    ASSERT_EQ(toolbox->GetSelectedTool(), 6);
    FrameGrabberTool* tool = toolbox->GetFrameGrabberTool(0);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->IsWindowVisible());
    FrameGrab& grab = tool->GetGrab();
    EXPECT_FALSE(grab.m_pPicture);
    EXPECT_FALSE(tool->GetButton(FrameGrabberTool::idInsert).IsWindowEnabled()) << "nothing to insert yet";
    EXPECT_FALSE(tool->GetButton(FrameGrabberTool::idSave).IsWindowEnabled());
    EXPECT_TRUE(tool->GetButton(FrameGrabberTool::idGrab).IsWindowEnabled());
    EXPECT_FALSE(tool->GetPicture().IsWindowVisible());

    // The live preview fills the player's still view with the box's thumbnails.
    EXPECT_EQ(tool->GetPreviewState(), FrameGrabberTool::previewRunning);
    StillView* still = GetPlayer()->GetStillView();
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->IsWindowVisible());
    auto stillLit = [&] {
        int lit = 0;
        for (int px = 0; px < still->m_picture.Width(); px += 16)
            lit += still->m_picture.PixelAddress(px, still->m_picture.Height() / 2)[1] != 0;
        return lit > 5;
    };
    // The preview thread grabs at its own pace: wait for its picture, not for an amount of time (the
    // bound only turns a preview that never comes into a failure rather than a hang).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!stillLit() && std::chrono::steady_clock::now() < giveUp) {
        plat::user::PumpFor(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(stillLit());
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("frame_grabber_preview"), &whole));

    // Grab: the box's frame at the box's size, shown in the tool.
    Click(tool->GetButton(FrameGrabberTool::idGrab));
    ASSERT_TRUE(grab.m_pPicture);
    EXPECT_EQ(grab.m_pPicture->Width(), 640);
    EXPECT_EQ(grab.m_pPicture->Height(), 480);
    EXPECT_EQ(grab.m_pPicture->BitCount(), 24);
    int lit = 0;
    for (int px = 0; px < 640; px += 32)
        lit += grab.m_pPicture->PixelAddress(px, 240)[1] != 0;
    EXPECT_GT(lit, 5) << "the box's test picture arrived";
    EXPECT_TRUE(tool->GetPicture().IsWindowVisible());
    EXPECT_TRUE(tool->GetButton(FrameGrabberTool::idInsert).IsWindowEnabled());
    EXPECT_TRUE(tool->GetButton(FrameGrabberTool::idSave).IsWindowEnabled());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("frame_grabber_grabbed"), &whole));

    // Insert: a still clip on the video track at the player's time, undone and redone as one step.
    const int before = clips.GetCount();
    Click(tool->GetButton(FrameGrabberTool::idInsert));
    ASSERT_EQ(clips.GetCount(), before + 1);
    Clip* inserted = clips.GetAt(clips.GetCount() - 1);
    EXPECT_TRUE(inserted->GetAsset()->IsKindOf(RUNTIME_CLASS(GraphicAsset)));
    EXPECT_EQ(inserted->GetTrack(), 0);
    EXPECT_EQ(inserted->GetStart().GetValue(), 0);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("frame_grabber_inserted"), &whole));
    app->m_pUndoer->Undo();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(clips.GetCount(), before);
    app->m_pUndoer->Redo();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(clips.GetCount(), before + 1);

    // Save: the dialog takes a name without extension; the first file type gives ".bmp".
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::FileDialog;
    answer.path = "C:\\Grabs\\still";
    answer.button = IDOK;
    plat::dialogs::PushAnswer(answer);
    grab.m_nSaveFilterIndex = 1;
    Click(tool->GetButton(FrameGrabberTool::idSave));
    EXPECT_EQ(Records(plat::dialogs::DialogKind::FileDialog).size(), 1u);
    EXPECT_EQ(grab.m_lastSavedPath, CString("C:\\Grabs\\still.bmp"));
    const std::string probe = kavlo::test::CommandOutput(
        "ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 '" +
        root.Linux("drive_c/Grabs/still.bmp") + "' 2>&1");
    EXPECT_EQ(probe, "bmp,640,480,bgr24\n");

    // Leaving the tool drops the picture; coming back forgets the last saved name. The CD tool asks
    // for the title of the bench's new disc: not now.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
    Click(toolbox->GetButtons()->GetButton(5));
    EXPECT_FALSE(grab.m_pPicture);
    EXPECT_EQ(tool->GetPreviewState(), FrameGrabberTool::previewNone) << "the preview ends with the tool";
    EXPECT_FALSE(still->IsWindowVisible());
    Click(toolbox->GetButtons()->GetButton(6));
    EXPECT_TRUE(grab.m_lastSavedPath.IsEmpty());
    EXPECT_FALSE(tool->GetButton(FrameGrabberTool::idInsert).IsWindowEnabled());

    // With the source deck paused, the grab winds to the deck's position and takes the frame
    // there: its code names the bench's sample tape and that frame. The preview thread grabs all
    // the while, so the deck is driven through the tool's panel and the box is looked at under its
    // lock, as the panel does: a command sent past the lock breaks into a grab's packets.
    HardwareManager* hardware = app->m_pHardwareManager;
    ASSERT_TRUE(hardware->GetSourceDeck(TRUE, FALSE));
    SmallCamcorder* panel = tool->GetDeckPanel();
    ASSERT_NE(panel, nullptr);
    Click(panel->GetButton(1280));
    int position = 0, state = 0;
    for (int i = 0; i < 6000 && position < 20; i++) {
        plat::user::PumpFor(10);
        hardware->GetSourceStatus(&position, &state);
    }
    Click(panel->GetButton(1278));
    hardware->GetSourceStatus(&position, &state);
    ASSERT_EQ(state, 3);
    // The box takes a frame by its own frame clock: wait until its input is the paused frame.
    auto input = [&] {
        KestorLock lock(*hardware->GetKestor(1));
        uint8_t luma[720], chroma[720];
        box->OutputLine(devices::FrameCodeLine(480), luma, chroma);
        return devices::ReadFrameCode(luma, 720);
    };
    for (int i = 0; i < 6000 && !(input() && input()->frame == position); i++)
        plat::user::PumpFor(10);
    Click(tool->GetButton(FrameGrabberTool::idGrab));
    ASSERT_TRUE(grab.m_pPicture);
    const auto code = devices::ReadFrameCodeBgr(grab.m_pPicture->PixelAddress(0, devices::FrameCodeLine(480)), 640);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->tape, 1);
    EXPECT_EQ(code->frame, position);

    // Without the hardware manager's box nothing is read: no black picture is held for insert or save.
    app->m_pHardwareManager = NULL;
    Click(tool->GetButton(FrameGrabberTool::idGrab));
    app->m_pHardwareManager = hardware;
    EXPECT_FALSE(grab.m_pPicture);
    EXPECT_FALSE(tool->GetButton(FrameGrabberTool::idInsert).IsWindowEnabled());
    Stop();
}

// The tool's source-deck panel drives the bench's LANC deck with its sample tape (the one `make
// run` has): play moves the counter and turns the reels, pause holds the picture, rewind searches
// back while the tape plays and winds to the start from stop.
class DeckPanelWindowTest : public AppTest {
protected:
    // Pumps until the panel's poll shows the state and the condition holds (bounded).
    template <typename Condition>
    bool WaitFor(SmallCamcorder& panel, int state, Condition condition) {
        for (int i = 0; i < 6000; i++) {
            if (panel.GetShownState() == state && condition())
                return true;
            plat::user::PumpFor(10);
        }
        return false;
    }
    int DeckPosition() {
        int position = 0, state = 0;
        app->m_pHardwareManager->GetSourceStatus(&position, &state);
        return position;
    }
};

TEST_F(DeckPanelWindowTest, ThePanelPlaysPausesAndRewindsTheSourceDeck) {
    if (!OpenScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(Start());
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->GetTitleBar()->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    Click(toolbox->GetButtons()->GetButton(6));
    FrameGrabberTool* tool = toolbox->GetFrameGrabberTool(0);
    ASSERT_NE(tool, nullptr);
    SmallCamcorder* panel = tool->GetDeckPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsWindowVisible());
    EXPECT_TRUE(panel->GetPollTimer()) << "the panel polls while the tool is shown";
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("deck_panel_stopped"), &whole));

    Click(panel->GetButton(1280));
    auto cable = devices::DeckCable::OnBench("COM1");
    ASSERT_TRUE(cable);
    ASSERT_TRUE(WaitFor(*panel, 2, [&] { return DeckPosition() > 40; })) << "play moves the tape";
    EXPECT_TRUE(panel->GetButton(1280).GetCheck());
    EXPECT_TRUE(panel->IsTimecodeShown()) << "the sample tape carries timecode";
    EXPECT_FALSE(panel->GetPositionText().IsEmpty());
    EXPECT_TRUE(panel->GetButton(1283).IsWindowEnabled()) << "a LANC deck can eject";
    EXPECT_FALSE(panel->GetButton(1282).IsWindowEnabled()) << "but has no index";
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("deck_panel_playing"), &whole));

    Click(panel->GetButton(1278));
    ASSERT_TRUE(WaitFor(*panel, 3, [] { return true; }));
    const int paused = DeckPosition();
    plat::user::PumpFor(200);
    EXPECT_EQ(DeckPosition(), paused) << "paused: the tape stands";
    EXPECT_TRUE(panel->GetButton(1278).GetCheck());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("deck_panel_paused"), &whole));

    // Rewind while the tape is threaded searches back with the picture on.
    Click(panel->GetButton(1279));
    ASSERT_TRUE(WaitFor(*panel, 7, [&] { return DeckPosition() < paused; }));
    EXPECT_TRUE(panel->GetButton(1279).GetCheck());
    Click(panel->GetButton(1277));
    ASSERT_TRUE(WaitFor(*panel, 1, [] { return true; }));
    // From stop it winds back to the start of the leader and stops there.
    Click(panel->GetButton(1279));
    ASSERT_TRUE(WaitFor(*panel, 1, [&] { return DeckPosition() == -60; })) << "wound to the start";
    EXPECT_EQ(panel->GetPositionText(), CString("-0:00:02.00"));
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("deck_panel_rewound"), &whole));
    {
        auto guard = cable->Lock();
        std::vector<int> commands;
        for (const auto& r : cable->Deck(0)->Log())
            commands.push_back(r.command);
        EXPECT_EQ(commands, (std::vector<int>{2, 3, 7, 1, 4}));
    }
    Stop();
}

}  // namespace
