// The hardware connection manager over the bench: decks made from the settings with their trouble
// boxes, the box's video sync kept with the source transport, the infrared record deck's send
// accounting and settings, opening the box on its printer port, and disconnecting the decks.
#include "../../output/tests/deck_kit.h"
#include <thread>

#include <afxmt.h>

#include "Kestor.h"
#include "plat/PortIo.h"
#include "capture/HardwareManager.h"
#include "output/Deck.h"
#include "output/DeckManager.h"
#include "output/IRDeck.h"
#include "shell/StringUtil.h"

using deck_kit::HardwareTest;

namespace {

class HardwareManagerTest : public HardwareTest {
protected:
    // A root whose first-time set-up is not done, so opening a deck is what marks it.
    HardwareManagerTest() : HardwareTest(plat::LayoutOptions{{}, false}) {}
    int SourceState() {
        int position = 0, state = 0;
        hardware.GetSourceStatus(&position, &state);
        return state;
    }
};

TEST_F(HardwareManagerTest, DecksComeFromTheSettingsOnFirstUse) {
    EXPECT_EQ(hardware.GetSourceDeck(FALSE, TRUE), nullptr) << "never made without mayCreate";
    EXPECT_TRUE(hardware.m_bConnected) << "the deck manager was made and connected";
    EXPECT_FALSE(GetSourceDeckSetupDone());
    Deck* source = hardware.GetSourceDeck(TRUE, TRUE);
    ASSERT_TRUE(dynamic_cast<LancDeck*>(source)) << "the driver's LANC from mertil2.ini";
    EXPECT_EQ(hardware.GetSourceDeck(FALSE, TRUE), source);
    EXPECT_TRUE(GetSourceDeckSetupDone());
    Deck* record = hardware.GetRecordDeck(TRUE, TRUE);
    ASSERT_TRUE(dynamic_cast<IRRecordDeck*>(record)) << "the installation's infrared record deck";
    EXPECT_TRUE(GetRecordDeckSetupDone());
    EXPECT_TRUE(Boxes().empty());

    // A type outside 1 to 5 gives no deck and no trouble box.
    hardware.CloseSourceDeck(TRUE);
    settings->SetSourceDeckType(9);
    EXPECT_EQ(hardware.GetSourceDeck(TRUE, TRUE), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HardwareManagerTest, DecksThatDoNotAnswerAreReportedWhenAsked) {
    cable->GetOptions().silentDeck[0] = true;
    EXPECT_EQ(hardware.GetSourceDeck(TRUE, FALSE), nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(hardware.GetSourceDeck(TRUE, TRUE), nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{std::string(LoadResString(50358))}));
    // The next call tries again.
    cable->GetOptions().silentDeck[0] = false;
    EXPECT_NE(hardware.GetSourceDeck(TRUE, TRUE), nullptr);
    // While the deck manager's result is not 5300 no record deck is handed out.
    hardware.GetDeckManager(FALSE)->Configure(9, 0);
    EXPECT_EQ(hardware.GetRecordDeck(TRUE, TRUE), nullptr);
    EXPECT_EQ(hardware.RecordCommand(22), 0);
}

TEST_F(HardwareManagerTest, SourceCommandsKeepTheBoxsVideoSyncWithTheTransport) {
    Kestor* box = hardware.GetKestor();
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    struct Case {
        int command;
        bool playFirst;  // the deck plays before
        int sync;        // -1 unchanged
        int sent;
    } cases[] = {
        {5, false, KR_LIVE, 5}, {5, true, KR_REVIEW, 6}, {6, false, KR_LIVE, 5}, {4, false, KR_LIVE, 4},
        {4, true, KR_REVIEW, 7}, {7, true, KR_REVIEW, 7}, {2, false, KR_LIVE, 2},  {3, true, KR_REVIEW, 3},
        {1, true, -1, 1},       {14, true, -1, 14},
    };
    for (const Case& c : cases) {
        hardware.SourceCommandRaw(c.playFirst ? 2 : 1);
        // A sync to tell the command's own from what was there.
        box->SetVideoSync(KR_TAPE);
        EXPECT_EQ(hardware.SourceCommand(c.command), 1) << c.command;
        EXPECT_EQ(box->GetVideoSync(), c.sync < 0 ? KR_TAPE : KR_VIDEO_SYNC(c.sync)) << c.command << " " << c.playFirst;
        auto guard = cable->Lock();
        EXPECT_EQ(Sim(0).Log().back().command, c.sent) << c.command << " " << c.playFirst;
    }
    EXPECT_EQ(HardwareManager::GetDeckCommandName(2), LoadResString(50377));
    EXPECT_EQ(HardwareManager::GetDeckCommandName(0), LoadResString(50375));
    EXPECT_EQ(HardwareManager::GetDeckCommandName(25), LoadResString(50375));
}

TEST_F(HardwareManagerTest, InfraredRecordSendsAreTimedCountedAndInterpolatedOver) {
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    ASSERT_TRUE(hardware.GetRecordDeck(TRUE, TRUE));
    EXPECT_EQ(hardware.RecordCommand(23), 1);
    EXPECT_EQ(hardware.m_nIrSendTime, 2 * 3 * 67) << "record pause: record, then pause";
    EXPECT_EQ(hardware.m_nIrSendCount, 1);
    // A command the profile lacks: the record-deck box, no time sent, and still a send counted.
    EXPECT_EQ(hardware.RecordCommand(9), 0);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(hardware.m_nIrSendTime, 2 * 3 * 67);
    EXPECT_EQ(hardware.m_nIrSendCount, 2);
    // The clock's reads move it on by a millisecond each.
    EXPECT_NEAR(double(hardware.GetIrSendDeadline()) - double(DWORD(plat::Clock::PeekMs())), 2 * 3 * 67, 2);
    int position = 0, state = 0;
    EXPECT_EQ(hardware.GetRecordStatus(&position, &state), 1);
    EXPECT_EQ(state, 23);

    // While the source plays, its LANC position is carried on from the last one seen once a send
    // kept the driver from reading it.
    hardware.SourceCommand(2);
    plat::Clock::Advance(1000);
    hardware.GetSourceStatus(&position, &state);
    ASSERT_EQ(state, 2);
    hardware.RecordCommand(22);
    plat::Clock::Advance(100);
    int read = 0;
    hardware.GetSourceStatus(&read, &state);
    EXPECT_GT(read, position) << "interpolated, or read again";
    // Carried on to where the tape stands, not ahead of it by the time the send took (the clock
    // kept counting while the cable sent).
    int actual = 0;
    {
        auto guard = cable->Lock();
        cable->Deck(0)->Advance(plat::Clock::PeekMs());
        actual = cable->Deck(0)->Position();
    }
    EXPECT_NEAR(read, actual, 1);
}

TEST_F(HardwareManagerTest, InfraredRecordSettingsGoBothWays) {
    settings->SetInfraredBursts(5);
    settings->SetRecPauseTimeout(7);
    settings->SetRecHold(2);
    settings->SetIrRecordSound(FALSE);
    EXPECT_EQ(hardware.ApplyIrRecordSettings(), 0) << "no record deck yet";
    ASSERT_TRUE(hardware.GetRecordDeck(TRUE, TRUE));
    // Opening read the driver's values into the settings; apply sets them again.
    EXPECT_EQ(settings->GetInfraredBursts(), 3);
    settings->SetInfraredBursts(5);
    settings->SetRecPauseTimeout(7);
    settings->SetRecHold(2);
    settings->SetIrRecordSound(FALSE);
    EXPECT_EQ(hardware.ApplyIrRecordSettings(), 1);
    EXPECT_EQ(DriverIni("Infrared", "Send Bursts"), "5");
    EXPECT_EQ(DriverIni("Infrared", "Deck Timeout"), "7");
    EXPECT_EQ(DriverIni("Infrared", "Rec Hold"), "2000");
    EXPECT_EQ(DriverIni("Infrared", "Record Sound"), "0");
    settings->SetInfraredBursts(1);
    EXPECT_EQ(hardware.ReadIrRecordSettings(), 1);
    EXPECT_EQ(settings->GetInfraredBursts(), 5);
    EXPECT_EQ(settings->GetRecHold(), 2);
}

TEST_F(HardwareManagerTest, DisconnectingClosesTheDecksUntilTheNextAsks) {
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    ASSERT_TRUE(hardware.GetRecordDeck(TRUE, TRUE));
    EXPECT_EQ(hardware.DisconnectDecks(), 1);
    EXPECT_FALSE(hardware.m_bConnected);
    EXPECT_EQ(hardware.m_pSourceDeck, nullptr);
    EXPECT_EQ(hardware.m_pRecordDeck, nullptr);
    EXPECT_FALSE(cable->IsOpen(0));
    EXPECT_FALSE(cable->IsOpen(1));
    EXPECT_EQ(hardware.DisconnectDecks(), 0);
    EXPECT_NE(hardware.GetSourceDeck(TRUE, TRUE), nullptr);
    EXPECT_TRUE(hardware.m_bConnected);
    EXPECT_TRUE(cable->IsOpen(0));
    // Control-M specials reach only a Control-M source deck.
    EXPECT_EQ(hardware.ControlMSpecial13(), 0);
    settings->SetSourceDeckType(2);
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=Pan5\nTape=sample\n");
    ASSERT_TRUE(hardware.OpenSourceDeckOfType(2, TRUE));
    EXPECT_EQ(hardware.ControlMSpecial13(), 1);
    auto guard = cable->Lock();
    EXPECT_EQ(Sim(0).ControlMMode(), 1);
}

// The box for panels is opened under its lock, which the frame grabber's preview thread takes for
// each grab: another thread's grab or command waits for the open rather than breaking into it.
TEST_F(HardwareManagerTest, ThePanelsBoxOpensUnderItsLock) {
    Bench("[Ports]\nLPT1=box\n");
    settings->SetMixerPort(0);
    struct ExposedLock : Kestor {
        using Kestor::m_pMutex;
    };
    // The bench's box behind a watch that, at the open's first access, has another thread try the
    // box's lock.
    struct Watch : plat::PortIo {
        std::shared_ptr<plat::PortIo> box;
        CMutex* lock = nullptr;
        int accesses = 0;
        bool heldDuringOpen = false;
        void Try() {
            if (accesses++)
                return;
            std::thread([this] {
                heldDuringOpen = !lock->Lock(0);
                if (!heldDuringOpen)
                    lock->Unlock();
            }).join();
        }
        uint8_t In(uint16_t offset) override {
            Try();
            return box->In(offset);
        }
        void Out(uint16_t offset, uint8_t value) override {
            Try();
            box->Out(offset, value);
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->box = plat::PortIoAt(0x378);
    ASSERT_TRUE(watch->box);
    watch->lock = hardware.GetKestor()->*(&ExposedLock::m_pMutex);
    plat::AttachPortIo(0x378, watch);
    // A bench reset leaves an attached device in place: the watch goes by hand, or the later tests
    // of this process would reach this test's box through it.
    struct Detach {
        ~Detach() { plat::AttachPortIo(0x378, nullptr); }
    } detach;
    EXPECT_NE(hardware.GetKestorForPanel(0), nullptr);
    EXPECT_TRUE(hardware.m_bKestorOpen);
    EXPECT_GT(watch->accesses, 0);
    EXPECT_TRUE(watch->heldDuringOpen);
    hardware.CloseKestor();
}

TEST_F(HardwareManagerTest, TheBoxOpensOnTheConfiguredPrinterPort) {
    Bench("[Ports]\nLPT4=box\n[Port addresses]\nLPT4=0x2BC\n");
    settings->SetMixerPort(3);
    EXPECT_EQ(hardware.OpenKestorPort(), 1) << "LPT4";
    EXPECT_TRUE(hardware.m_bKestorOpen);
    EXPECT_EQ(hardware.CloseKestor(), 1);
    EXPECT_FALSE(hardware.m_bKestorOpen);
    settings->SetMixerPort(0);
    EXPECT_EQ(hardware.OpenKestorPort(), 0) << "nothing on LPT1 now";
    // A port from the registry outside the four names none.
    settings->SetMixerPort(7);
    EXPECT_EQ(hardware.OpenKestorPort(), 0);
    EXPECT_FALSE(hardware.m_bKestorOpen);
    EXPECT_FALSE(hardware.IsPortStateTwo());
}

TEST_F(HardwareManagerTest, DeckValuesFromTheRegistryAreRangeChecked) {
    struct Case {
        int port, cableType, source;
        int readPort, readCableType, readSource;
    } cases[] = {{3, 3, 5, 3, 3, 5}, {-1, 0, 1, -1, 0, 1}, {4, 7, 6, -1, 2, 0}, {-2, -1, -3, -1, 2, 0}};
    for (const Case& c : cases) {
        settings->SetVornicPort(c.port);
        settings->SetCableType(c.cableType);
        settings->SetSourceDeckType(c.source);
        app.m_pSettings = NULL;
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        EXPECT_EQ(settings->GetVornicPort(), c.readPort) << c.port;
        EXPECT_EQ(settings->GetCableType(), c.readCableType) << c.cableType;
        EXPECT_EQ(settings->GetSourceDeckType(), c.readSource) << c.source;
    }
    EXPECT_EQ(hardware.GetSourceDeck(TRUE, TRUE), nullptr) << "no deck of type 0";
}

}  // namespace
