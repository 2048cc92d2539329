// The deck panels and tape dialogs on the headless desktop over the bench's decks: buttons shown
// pressed for the states read, the video sync around the source commands, the reels, the counter
// text, decks without status, the record panel's trained buttons, and the small dialogs.
#include <set>

#include "Kestor.h"
#include "capture/HardwareManager.h"
#include "deck_kit.h"
#include "output/Deck.h"
#include "output/IRDeck.h"
#include "output/SmallCamcorder.h"
#include "output/SmallVcr.h"
#include "output/TapeDialogs.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"

using deck_kit::DeckTest;

namespace {

class DeckPanelTest : public DeckTest {
protected:
    DeckPanelTest() {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        app.m_pHardwareManager = &hardware;
        parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
    }
    ~DeckPanelTest() override {
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        hardware.DisconnectDecks();
        app.m_pHardwareManager = NULL;
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }

    // How many colours the counter's field shows after a paint of the panel over a plain picture.
    size_t CounterColours(SmallCamcorder& panel) {
        Dib plain;
        plain.Create(1024, 768, 24);
        plain.Set(RGB(10, 120, 30));
        panel.ShowWindow(SW_SHOW);
        panel.PlaceOverParent(plain);
        panel.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        const CRect counter(*layout->GetSmallCamcorderRect2());
        const CRect bounds = SmallCamcorder::LayoutBounds();
        CClientDC dc(&panel);
        std::set<COLORREF> colours;
        for (int y = counter.top; y < counter.bottom; y++)
            for (int x = counter.left; x < counter.right; x++)
                colours.insert(dc.GetPixel(x - bounds.left, y - bounds.top));
        return colours.size();
    }

    std::unique_ptr<ScreenLayout> layout;
    HardwareManager hardware;
    CWnd parent;
};

TEST_F(DeckPanelTest, TheSourcePanelCoversItsLayoutAndShowsTheDecksState) {
    SmallCamcorder panel(&parent);
    ASSERT_TRUE(panel.GetSafeHwnd());
    CRect client;
    panel.GetClientRect(&client);
    EXPECT_EQ(client.Size(), SmallCamcorder::LayoutBounds().Size());
    CRect stop;
    panel.GetButton(1277).GetWindowRect(&stop);
    panel.ScreenToClient(&stop);
    const CRect bounds = SmallCamcorder::LayoutBounds();
    EXPECT_EQ(stop.TopLeft(), CPoint(layout->GetSmallCamcorderControl1277Rect()->left - bounds.left,
                                     layout->GetSmallCamcorderControl1277Rect()->top - bounds.top));

    // Pause: the box shows the still before the command; play: live after it.
    Kestor* box = hardware.GetKestorForPanel(0);
    box->SetVideoSync(KR_TAPE);
    panel.OnPlay();
    EXPECT_EQ(box->GetVideoSync(), KR_LIVE);
    EXPECT_EQ(panel.GetShownState(), 0) << "a deck with status: the next poll decides";
    panel.Poll();
    EXPECT_EQ(panel.GetShownState(), 2);
    EXPECT_TRUE(panel.GetButton(1280).GetCheck());
    EXPECT_TRUE(panel.IsTimecodeShown());
    // A deck with status shows its counter after a paint.
    EXPECT_GT(CounterColours(panel), 1u);
    panel.OnPause();
    EXPECT_EQ(box->GetVideoSync(), KR_REVIEW);
    panel.OnStop();
    EXPECT_EQ(box->GetVideoSync(), KR_LIVE);
    // Record pause, as a camcorder may report it, lights pause.
    cable->Faults().oddState[0] = 21;
    panel.Poll();
    EXPECT_EQ(panel.GetShownState(), 23);
    EXPECT_TRUE(panel.GetButton(1278).GetCheck());
    EXPECT_FALSE(panel.GetButton(1277).GetCheck());
    // The extra buttons follow what the deck has: a LANC deck ejects but has no index.
    EXPECT_TRUE(panel.GetButton(1283).IsWindowEnabled());
    EXPECT_FALSE(panel.GetButton(1282).IsWindowEnabled());
}

TEST_F(DeckPanelTest, ReelsTurnByTheStateAndTheCounterBlanksFarOut) {
    struct Speed {
        int state;
        double speed;
    } speeds[] = {{2, 1}, {13, 1}, {22, 1}, {5, 12}, {4, -12}, {6, 4}, {12, 4}, {7, -4},
                  {20, -4}, {9, 0.5}, {15, -1}, {18, -0.5}, {3, 0}, {1, 0}, {24, 0}};
    for (const Speed& s : speeds)
        EXPECT_EQ(SmallCamcorder::ReelSpeed(s.state), s.speed) << s.state;
    SmallCamcorder panel(&parent);
    panel.AdvanceReels(0.2);
    panel.AdvanceReels(-0.5);
    EXPECT_NEAR(panel.GetReelPhase(), 29.7, 1e-9);
    EXPECT_EQ(panel.GetReelFrame(), 29);
    panel.AdvanceReels(0.5);
    EXPECT_NEAR(panel.GetReelPhase(), 0.2, 1e-9);
    EXPECT_EQ(panel.GetReelFrame(), 0);

    Timecode::SetFramesPerSecond(30);
    EXPECT_EQ(SmallCamcorder::PositionText(300000), CString());
    EXPECT_EQ(SmallCamcorder::PositionText(Deck::kNoPosition), CString());
    EXPECT_EQ(SmallCamcorder::PositionText(-252001), CString());
    EXPECT_EQ(SmallCamcorder::PositionText(252000), Timecode(252000).FormatShort());
    EXPECT_EQ(SmallCamcorder::PositionText(-60), CString("-0:00:02.00"));
}

TEST_F(DeckPanelTest, ADeckWithoutStatusIsReadOnceAfterACommandAndNeverPolled) {
    settings->SetSourceDeckType(3);
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=IRSRC\nTape=sample\nCodeSet=Aldana 1\n");
    WritePrivateProfileStringA("Infrared Source", "Remote File", "Aldana Camcorder",
                               "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    SmallCamcorder panel(&parent);
    panel.OnPlay();
    EXPECT_EQ(panel.GetShownState(), 2) << "read back once";
    const double phase = panel.GetReelPhase();
    panel.Poll();
    EXPECT_EQ(panel.GetShownState(), 2);
    EXPECT_EQ(panel.GetReelPhase(), phase) << "no reels without status";
    // Over a plain picture, a paint draws no counter for it: the field stays plain.
    EXPECT_EQ(CounterColours(panel), 1u);
    Sleep(3 * 67);  // the light's time
    cable->Advance();
    auto guard = cable->Lock();
    EXPECT_EQ(Sim(0).State(), 2) << "the remote's play reached the deck";
}

TEST_F(DeckPanelTest, TheRecordPanelOffersWhatTheProfileHolds) {
    SmallVcr panel(&parent);
    ASSERT_TRUE(panel.GetSafeHwnd());
    panel.SendCommand(23);
    EXPECT_EQ(panel.GetShownState(), 23) << "an infrared deck: what it was told";
    EXPECT_TRUE(panel.GetButton(1272).GetCheck());
    EXPECT_TRUE(panel.GetButton(1276).GetCheck());
    EXPECT_FALSE(panel.GetButton(1274).GetCheck());
    // The built-in set holds every button, the extra one too.
    for (UINT id : {1271u, 1272u, 1273u, 1274u, 1275u, 1276u, 1285u})
        EXPECT_TRUE(panel.GetButton(id).IsWindowEnabled()) << id;
    // An own profile with play alone.
    IRRecordDeck* deck = dynamic_cast<IRRecordDeck*>(hardware.GetRecordDeck(FALSE, FALSE));
    ASSERT_TRUE(deck);
    ASSERT_TRUE(deck->AddName("!Play"));
    ASSERT_TRUE(deck->SelectName("!Play"));
    ASSERT_TRUE(deck->OpenCurrentProfile());
    ASSERT_TRUE(deck->TrainCommand(2));
    deck->CloseProfile(1);
    panel.SendCommand(2);
    EXPECT_TRUE(panel.GetButton(1274).IsWindowEnabled());
    for (UINT id : {1271u, 1272u, 1273u, 1275u, 1276u, 1285u})
        EXPECT_FALSE(panel.GetButton(id).IsWindowEnabled()) << id;
    EXPECT_EQ(panel.RefreshState(), 0) << "no status to poll";
}

TEST_F(DeckPanelTest, SmallDialogsEndAsTheUserAndTheDeckSay) {
    struct Tick {
        BOOL have;
        int state, result;
    } ticks[] = {{TRUE, 1, 1}, {TRUE, 4, 0}, {TRUE, 2, 3}, {TRUE, 7, 3}, {FALSE, 0, 3}};
    for (const Tick& t : ticks)
        EXPECT_EQ(RewindDlg::ResultForState(t.have, t.state), t.result) << t.state;

    // The tape's name goes into the text; without one the template's text stays.
    CString shown;
    auto readText = [&](HWND dialog) {
        char text[256] = {};
        ::GetDlgItemTextA(dialog, ChangeTapeDlg::kTextId, text, sizeof text);
        shown = text;
    };
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog, readText, IDOK});
    EXPECT_EQ(ChangeTapeDlg("Holiday", &parent).DoModal(), IDOK);
    EXPECT_NE(shown.Find("\"Holiday\""), -1) << shown;
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog, readText, IDCANCEL});
    EXPECT_EQ(ChangeTapeDlg("", &parent).DoModal(), IDCANCEL);
    EXPECT_NE(shown.Find("%s"), -1) << shown;

    // The source-deck error: give up, go on, or try again until the deck answers.
    auto choose = [](int choice) {
        return [choice](HWND dialog) { ::CheckRadioButton(dialog, 2018, 2020, 2018 + choice); };
    };
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog, choose(2), IDOK});
    EXPECT_FALSE(ShowSourceDeckErrorDlg());
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog, choose(1), IDOK});
    EXPECT_TRUE(ShowSourceDeckErrorDlg());
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog, choose(0), IDOK});
    EXPECT_TRUE(ShowSourceDeckErrorDlg());
    EXPECT_NE(hardware.GetSourceDeck(FALSE, FALSE), nullptr) << "tried again and found";
}

}  // namespace
