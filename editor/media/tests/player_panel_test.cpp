// The player's panel: its transport buttons run the recorded transport steps, its counter follows
// the positions the graph reports, and its buttons are enabled by what the player can do.
#include "../../model/tests/command_kit.h"
#include "kavlo/HeldClock.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "content/GraphicAsset.h"
#include "media/PlayerCommands.h"
#include "media/PlayerWnd.h"
#include "model/Undoer.h"
#include "plat/Clock.h"
#include "plat/Display.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"

using namespace model_kit;

namespace {

// Drives the real panel window with the messages its buttons, counter, slider and graph would
// send, then checks the transport state, the undo stack and what the controls show. The fixture
// lays out a screen, puts three 100-frame scenes in the movie, creates the panel and gives it the
// movie's playee, in that order, and each test starts from there. Messages go through SendMessage,
// so their effects are complete when the checks run. Tests that bring their own playee build it on
// the stack and hand the movie's playee back before it goes out of scope.
class PlayerPanelTest : public CommandTest {
protected:
    PlayerPanelTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        // One frame per sample makes slider positions equal frame numbers. It is a static setting
        // and the slider test leaves it at 2, so it is set again for every test.
        Timecode::SetFramesPerSample(1);
        for (int i = 0; i < 3; i++)
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, i * 100, 100));
        Clips().FixTimes(NULL, 1, 0, 0);
        player = GetPlayer();
        player->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, *layout->GetPlayerRect(), NULL, 0);
        player->ShowControls(7);
        playee = movie->GetPlayee();
        // SetPlayee refuses a playee while there is no player window, so it has to follow
        // CreateEx.
        player->SetPlayee(playee);
    }
    ~PlayerPanelTest() override {
        player->DestroyWindow();
        // The application holds only a raw pointer to the layout, which is freed with this
        // fixture's members right after this body, so the pointer is cleared first.
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    // Sends the WM_COMMAND that the button itself would send its parent. When the button is
    // missing, the ASSERT ends this helper only, and the calling test goes on.
    void Click(UINT id) {
        CWnd* button = player->GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        player->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
    }
    // A control that does not exist counts as disabled, so a false result does not prove that the
    // button is there.
    bool Enabled(UINT id) { return player->GetDlgItem(id) && player->GetDlgItem(id)->IsWindowEnabled(); }
    // The id must belong to an existing DibButton: neither the lookup nor the cast is checked.
    int Checked(UINT id) { return static_cast<DibButton*>(player->GetDlgItem(id))->GetCheck(); }
    int Counter() { return player->m_counter.GetTime(); }
    // Peeks without undoing anything. An empty name means that there is nothing to undo.
    CString UndoName() {
        Checkpoint* step = undoer.PeekUndo();
        return step ? step->GetCommandName() : CString();
    }

    std::unique_ptr<ScreenLayout> layout;
    Player* player = NULL;
    Playee* playee = NULL;
};

TEST_F(PlayerPanelTest, ButtonsRunTheTransportStepsAndUndoThem) {
    playee->SetPosition(150);
    struct Case {
        UINT id;
        const char* step;
        bool playing;
        double rate;
    } cases[] = {
        {Player::idPlay, "Play", true, 1.0},
        {Player::idPlay, "Stop", false, 1.0},
        {Player::idFastForward, "Fast Forward", true, 10.0},
        {Player::idFastForward, "Stop", false, 1.0},
        {Player::idFastReverse, "Fast Reverse", true, -10.0},
        // Play during a fast wind plays on at the normal rate; a second press stops.
        {Player::idPlay, "Play", true, 1.0},
        {Player::idPlay, "Stop", false, 1.0},
    };
    // The rows depend on their order, as each press starts from the state the one before it left.
    // The same Play button thus records "Play" when stopped or winding and "Stop" when already
    // playing at the normal rate.
    for (const Case& c : cases) {
        Click(c.id);
        EXPECT_EQ(UndoName(), c.step) << c.step;
        EXPECT_EQ(player->IsPlaying(), c.playing) << c.step;
        EXPECT_EQ(player->GetPlayRate(), c.rate) << c.step;
        EXPECT_EQ(Checked(c.id), c.playing ? 1 : 0) << c.step;
    }
    // To the start is a recorded seek; undo brings the position back.
    Click(Player::idToStart);
    EXPECT_EQ(UndoName(), "Seek");
    EXPECT_EQ(player->GetPosition(), 0);
    EXPECT_EQ(Counter(), 0);
    // The start button doubles as an indicator: it is checked while the position is at the start.
    EXPECT_EQ(Checked(Player::idToStart), 1);
    undoer.Undo();
    // Only the seek is undone here, and it returns to the 150 set at the top of the test, which
    // the play and wind steps left alone.
    EXPECT_EQ(playee->GetPosition(), 150);
}

TEST_F(PlayerPanelTest, TicksShowThePositionUnlessTheListsAreDirtyAndTheEndStopsThroughARecordedStep) {
    // The movie's file is missing, so no graph is built: the playee keeps the position itself.
    playee->SetPosition(40);
    playee->m_counterOffset = 1000;  // a tape album shows tape time
    Click(Player::idPlay);
    ASSERT_TRUE(player->IsPlaying());
    // A message over the video goes at the next tick, which shows the position.
    player->SetStatusTextId(1293);
    EXPECT_TRUE(player->m_statusText.IsWindowVisible());
    player->SendMessage(3029, 0, 16);
    EXPECT_FALSE(player->m_statusText.IsWindowVisible());
    // The counter shows position plus offset, 40 + 1000, while the playee's own position stays 40.
    EXPECT_EQ(Counter(), 1040);
    // While the lists wait for a rebuild a tick is dropped, and it does not rebuild them.
    player->Invalidate();
    player->SetStatusTextId(1293);
    player->SendMessage(3029, 0, 17);
    // The tick above took this same message down, so its still being visible is the evidence that
    // this tick was dropped.
    EXPECT_TRUE(player->m_statusText.IsWindowVisible());
    EXPECT_TRUE(player->IsDirty());
    // The end of the list stops through a recorded step.
    player->SendMessage(3028, 0, 0);
    // The player was still dirty when the end arrived, so unlike a tick the end message is handled
    // in that state.
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(UndoName(), "Stop");
    EXPECT_EQ(player->GetPlayRate(), 1.0);
}

TEST_F(PlayerPanelTest, CounterStepsSeekThroughTheOffset) {
    playee->m_counterOffset = 1000;
    player->ShowPosition(40);
    StepButton& up = player->m_counter.GetStepButton(TRUE);
    ASSERT_TRUE(up.GetSafeHwnd());
    EXPECT_EQ(up.GetParent(), player);  // beside the counter, in the panel
    // The message carries the step button's own id and goes to the panel, since the panel and not
    // the counter is the button's parent.
    player->SendMessage(WM_STEP_BUTTON, up.GetDlgCtrlID(), 0);
    EXPECT_EQ(UndoName(), "Seek");
    EXPECT_EQ(player->GetPosition(), 41);
    // One step up takes the counter from 1040 to 1041. Taking the offset off again gives position
    // 41.
    EXPECT_EQ(Counter(), 1041);
    // A typed time before the offset seeks to the start.
    player->SendMessage(WM_TIME_CHANGED, Player::idCounter, 5);
    // 5 - 1000 is -995, which is held at 0.
    EXPECT_EQ(player->GetPosition(), 0);
    // Consecutive seeks are one undo step.
    undoer.Undo();
    // The seeks went from 40 to 41 and then to 0. A single undo returns to 40 and not to 41,
    // because the second seek joined the first one's step.
    EXPECT_EQ(playee->GetPosition(), 40);
}

TEST_F(PlayerPanelTest, SliderShowsAndSeeksThePlayListInSamples) {
    Timecode::SetFramesPerSample(2);
    player->ShowPosition(101);
    // 101 frames at 2 frames a sample is 50.5 samples, and the slider takes the whole ones.
    EXPECT_EQ(player->m_slider.GetPos(), 50);
    player->SendMessage(WM_RANGE_POSITION, Player::idSlider, 75);
    EXPECT_EQ(UndoName(), "Seek");
    // The way back multiplies: sample 75 is frame 150.
    EXPECT_EQ(player->GetPosition(), 150);
    EXPECT_EQ(player->m_slider.GetPos(), 75);
}

TEST_F(PlayerPanelTest, CounterShowsSelectionTimeWhenOnlyTheSelectionPlays) {
    Select({1, 2});
    playee->SetPlaySelection(TRUE);
    player->ShowPosition(130);
    // The selection starts with clip 1 at frame 100, so movie frame 130 is 30 frames into it.
    EXPECT_EQ(Counter(), 30);
    player->ShowPosition(100);
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(player->m_slider.GetPos(), 0);
    // The start that counts here is the selection's: movie frame 100 is position 0 of what plays.
    EXPECT_EQ(Checked(Player::idToStart), 1);
}

TEST_F(PlayerPanelTest, TransportIsEnabledOnlyWhenThereIsSomethingToPlay) {
    const UINT transport[] = {Player::idToStart, Player::idPlay, Player::idFastForward, Player::idFastReverse};
    for (UINT id : transport)
        EXPECT_TRUE(Enabled(id)) << id;
    player->Suspend();
    for (UINT id : transport)
        EXPECT_FALSE(Enabled(id)) << id;
    player->Invalidate();
    // Invalidate alone ends the suspension for the buttons; no explicit reload is needed before
    // they are enabled again.
    EXPECT_TRUE(Enabled(Player::idPlay));
    player->SetPlayee(NULL);
    for (UINT id : transport)
        EXPECT_FALSE(Enabled(id)) << id;
    // With no clip list there is nothing to play, so having a playee is not enough to enable the
    // buttons.
    Playee empty(841, NULL, NULL);
    player->SetPlayee(&empty);
    EXPECT_FALSE(Enabled(Player::idPlay));
    // The player keeps the pointer it was given, so the local playee must be replaced before it is
    // destroyed.
    player->SetPlayee(playee);
    EXPECT_TRUE(Enabled(Player::idPlay));
}

TEST_F(PlayerPanelTest, ShowControlsShowsOnlyWhatChanged) {
    EXPECT_TRUE(player->m_counter.IsWindowVisible());
    EXPECT_TRUE(player->GetDlgItem(Player::idPlay)->IsWindowVisible());
    player->ShowControls(16);
    EXPECT_FALSE(player->m_counter.IsWindowVisible());
    EXPECT_FALSE(player->GetDlgItem(Player::idPlay)->IsWindowVisible());
    EXPECT_FALSE(player->m_slider.IsWindowVisible());
    // Repeating the mask must neither toggle anything nor lose the stored value.
    player->ShowControls(16);
    EXPECT_EQ(player->m_nControlsMask, 16);
    EXPECT_FALSE(player->m_clipProgress.IsWindowVisible());
    player->ShowControls(8 | 16);
    EXPECT_TRUE(player->m_clipProgress.IsWindowVisible());
    EXPECT_TRUE(player->m_movieProgress.IsWindowVisible());
    player->SetMovieProgressRange(0, 10);
    player->SetMovieProgress(4);
    EXPECT_EQ(player->m_movieProgress.GetPos(), 4);
    // Neither 8 nor 16 is in this mask, so the progress bar goes, while the counter and the
    // transport buttons return.
    player->ShowControls(5);
    EXPECT_FALSE(player->m_movieProgress.IsWindowVisible());
    EXPECT_TRUE(player->m_counter.IsWindowVisible());
    EXPECT_TRUE(player->GetDlgItem(Player::idFastReverse)->IsWindowVisible());
}

TEST_F(PlayerPanelTest, ToolTipsAreTheStringsOfTheControlIdsWhileTipsAreOn) {
    // Plays the part of the tooltip control. TTF_IDISHWND says that idFrom is a window handle, so
    // the panel has to get from the handle to the control's id before it can find the string. The
    // structure starts zeroed and only szText is read, so a request nobody answers gives an empty
    // string.
    auto ask = [&](UINT id) {
        TOOLTIPTEXTA tip = {};
        tip.hdr.hwndFrom = player->m_hWnd;
        tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(player->GetDlgItem(id)->m_hWnd);
        tip.hdr.code = TTN_NEEDTEXTA;
        tip.uFlags = TTF_IDISHWND;
        player->SendMessage(WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
        return std::string(tip.szText);
    };
    for (UINT id : {1292u, 1293u, 1295u, 1821u}) {
        // Without this check a missing string would match an unanswered request, as both are
        // empty.
        EXPECT_FALSE(LoadResString(id).IsEmpty()) << id;
        EXPECT_EQ(ask(id), std::string(LoadResString(id))) << id;
    }
    settings->SetToolTips(FALSE);
    EXPECT_EQ(ask(Player::idPlay), "");
}

// An owner whose views, when told of a position, let another position tick in.
class EchoingOwner : public CWnd {
public:
    Player* player = NULL;
    int told = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 3029) {
            told++;
            // The limit ends the recursion if the panel lets nested ticks through: the count would
            // then reach 5 and the test would fail instead of overflowing the stack.
            if (told < 5)
                player->SendMessage(3029, 0, 0);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(PlayerPanelTest, ATickArrivingWhileTheOwnerFollowsTheLastIsDropped) {
    EchoingOwner owner;
    owner.player = player;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, CRect(0, 0, 10, 10), NULL, 0));
    Playee album(845, movie->GetClipList(), &owner);
    album.SetPosition(50);
    player->SetPlayee(&album);
    // Setting the position and the playee may already have told the owner, so counting starts
    // afresh here.
    owner.told = 0;
    player->SendMessage(3029, 0, 0);
    // The outer tick tells the owner once. The tick the owner sends from inside that call is
    // dropped, so the count stays at 1.
    EXPECT_EQ(owner.told, 1);
    EXPECT_EQ(Counter(), 50);
    // The playee refers to the owner and the player to the playee, so the player lets go before
    // the owner's window is destroyed.
    player->SetPlayee(playee);
    owner.DestroyWindow();
}

TEST_F(PlayerPanelTest, UnknownPlayeesAndAClosedPlayerChangeNothing) {
    player->SetPlayeeById(999);
    EXPECT_TRUE(Traced("Player::SetPlayee: playee not found\n"));
    // A failed lookup leaves the current playee in place instead of clearing it.
    EXPECT_EQ(player->GetPlayee(), playee);
    player->Close();
    EXPECT_EQ(player->GetPlayerWnd(), nullptr);
    EXPECT_EQ(player->GetPlayee(), nullptr);
    player->SetPlayee(playee);
    EXPECT_TRUE(Traced("SetPlayee::No _player_wnd\n"));
    // After Close the player stays without a playee: the call is traced and otherwise ignored.
    EXPECT_EQ(player->GetPlayee(), nullptr);
    EXPECT_FALSE(Enabled(Player::idPlay));
}

TEST_F(PlayerPanelTest, AnAlbumThatPlaysItsSelectionKeepsItsPositionsUnmapped) {
    Playee album(846, movie->GetClipList(), NULL);
    album.m_bPlaysSelectionOnly = TRUE;
    Select({0, 2});
    player->SetPlayee(&album);
    player->Reload();
    ASSERT_NE(player->GetPlayList(), nullptr);
    EXPECT_EQ(player->GetPlayList()->GetCount(), 2);
    // Two selected clips of 100 frames cover positions 0 to 199, and the duration is that last
    // position.
    EXPECT_EQ(player->GetDuration(), 199);
    // 250 lies beyond the duration of 199 and still comes back unchanged, which shows that no
    // mapping took place.
    EXPECT_EQ(player->GetSelectedPosition(250), 250);
    EXPECT_EQ(player->GetUnselectedPosition(150), 150);
    // The movie's own flag maps: clip 2's frame 50 is frame 150 of the selection.
    player->SetPlayee(playee);
    playee->SetPlaySelection(TRUE);
    // Clip 2 starts at 200 in the movie but at 100 in the selection, behind clip 0, so both
    // directions shift by 100.
    EXPECT_EQ(player->GetSelectedPosition(250), 150);
    EXPECT_EQ(player->GetUnselectedPosition(150), 250);
    // A position outside the selection is used as it is, with a trace.
    EXPECT_EQ(player->GetSelectedPosition(150), 150);
    // Frame 150 lies in clip 1, which is not selected.
    EXPECT_TRUE(Traced("Player::GetSelectedPosition: unselected clip not found\n"));
}

// The transition album's preview: the selected transition brings the pieces of its neighbours
// that it overlaps, and every position of the preview maps between the two lists.
TEST_F(PlayerPanelTest, APreviewedTransitionMapsThePiecesOfItsNeighbours) {
    RefPtr<ClipList> samples(new ClipList);
    auto still = [] {
        RefPtr<Dib> picture(new Dib(16, 12, 24));
        return GraphicAsset::GraphicAssetOfDib(picture);
    };
    samples->AddTail(MakeClip(still(), 0, 0, 60));
    samples->AddTail(TransitionClip(2, 0, 0, 20));
    samples->AddTail(MakeClip(still(), 0, 0, 60));
    samples->FixTimes(NULL, 0, 0, 0);
    samples->GetAt(1)->SetSelected(TRUE);
    // The range is read back after FixTimes and not assumed from the numbers passed in above.
    const int from = static_cast<int>(samples->GetAt(1)->GetStart().GetValue());
    const int to = static_cast<int>(samples->GetAt(1)->GetEnd().GetValue());
    Playee album(847, samples, NULL);
    album.m_bPlaysSelectionOnly = TRUE;
    // The album's own flag alone leaves positions unmapped, as the test before this one shows, so
    // the playee's flag is set as well.
    album.SetPlaySelection(TRUE);
    player->SetPlayee(&album);
    player->Reload();
    ASSERT_GT(player->GetDuration(), 0);
    const size_t before = Traces().size();
    // Every frame under the transition goes there and back again.
    for (int p = from; p < to; p++) {
        const Timecode selected = player->GetSelectedPosition(p);
        EXPECT_GE(selected, 0) << p;
        EXPECT_LE(selected, player->GetDuration()) << p;
        EXPECT_EQ(player->GetUnselectedPosition(selected), p) << p;
    }
    // A position that finds no clip is returned as it is, so two failed lookups would also give p
    // back. The empty trace shows that the round trips were real mappings.
    EXPECT_EQ(Traces().substr(before), "");
    player->SetPlayee(playee);
}

TEST_F(PlayerPanelTest, TheCapturedTimeIsComposedAgainOnlyWhenItChanges) {
    player->ShowControls(16);
    player->SetCapturedTime(Timecode(90));
    EXPECT_EQ(player->GetCapturedTime(), 90);
    DibSection& surface = player->m_capturedTimeSurface;
    ASSERT_NE(surface.GetBits(), nullptr);
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8 words
    // or 32 bytes. The height may be negative, hence the abs.
    const size_t bytes =
        size_t((surface.Width() * surface.BitCount() + 31) / 32 * 4) * size_t(std::abs(surface.Height()));
    std::vector<BYTE> ninety(surface.GetBits(), surface.GetBits() + bytes);
    // Scribbled over, the surface shows whether it was composed again.
    memset(surface.GetBits(), 0x55, bytes);
    player->SetCapturedTime(Timecode(90));
    // The same time again must leave the scribble untouched.
    EXPECT_EQ(surface.GetBits()[0], 0x55);
    player->SetCapturedTime(Timecode(91));
    std::vector<BYTE> ninetyOne(surface.GetBits(), surface.GetBits() + bytes);
    // Rules out that the scribble is still there, since it would differ from the picture of 90 as
    // well.
    EXPECT_NE(ninetyOne, std::vector<BYTE>(bytes, 0x55));
    EXPECT_NE(ninetyOne, ninety);  // another figure
}

TEST_F(PlayerPanelTest, TheStillViewTakesThePlaceOfTheVideoAndShowsTheMoviesFrames) {
    player->ShowStillView(TRUE);
    StillView* still = player->GetStillView();
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->IsWindowVisible());
    EXPECT_TRUE(player->m_statusText.IsWindowVisible());
    EXPECT_EQ(player->m_statusText.m_text, LoadResString(50839));
    // A still on the video track after the scenes, of the view's size.
    RefPtr<Dib> red(new Dib(still->m_picture.Width(), std::abs(still->m_picture.Height()), 24));
    red->Set(RGB(255, 0, 0));
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetOfDib(red), 0, 300, 30));
    Clips().FixTimes(NULL, 1, 0, 0);
    CRect place;
    still->GetWindowRect(&place);
    player->ScreenToClient(&place);
    // The still view ends where the status text begins, so the text stays visible below it.
    EXPECT_EQ(place.bottom, layout->GetPlayerStatusTextRect()->top);
    // The added still covers frames 300 to 329, so 310 falls inside it.
    player->ShowClipFrame(310);
    EXPECT_EQ(still->m_picture.GetPixel(still->m_picture.Width() / 2, 5), RGB(255, 0, 0));
    player->ShowStillView(FALSE);
    EXPECT_FALSE(still->IsWindowVisible());
    still->GetWindowRect(&place);
    player->ScreenToClient(&place);
    // Hiding the still view also puts it back to the full video rectangle, without the room left
    // for the status text.
    EXPECT_EQ(place, CRect(*layout->GetVideoPreviewRect()));
}

}  // namespace
