// The deck library over the driver and the bench's simulated decks: the deck kinds, the command
// map both ways, each protocol's facilities and status, seeks and their results, the LANC
// position interpolation, the Control-M calls, the deck manager's channels and cable detection,
// and the infrared decks' remote files and profiles.
#include "deck_kit.h"
#include "output/Deck.h"
#include "output/DeckHardware.h"
#include "output/DeckManager.h"
#include "output/IRDeck.h"
#include "shell/StringUtil.h"

using deck_kit::DeckTest;

namespace {

class DeckLibraryTest : public DeckTest {
protected:
    DeckLibraryTest() : manager(0, "C:\\PROGRAM FILES\\KAVLO 400\\Vornic") {}
    ~DeckLibraryTest() override { manager.CloseAll(); }

    DeckManager manager;
};

TEST_F(DeckLibraryTest, KindsOfEachTypeWithTheirDriverNamesAndChannels) {
    struct Case {
        int type;
        const char* typeName;
        int channel;
    } cases[] = {{1, "LANC", 0}, {2, "PAN5", 0}, {3, "IRSRC", 0}, {4, "INFRARED", 1}, {5, "CtrlS", 1}};
    for (const Case& c : cases) {
        std::unique_ptr<Deck> deck(CreateDeck(c.type));
        ASSERT_TRUE(deck) << c.type;
        EXPECT_EQ(deck->GetHardware()->GetTypeName(), CString(c.typeName));
        EXPECT_EQ(deck->GetHardware()->GetChannel(), c.channel);
        EXPECT_EQ(deck->GetLastError(), 5300);
    }
    EXPECT_TRUE(dynamic_cast<LancDeck*>(std::unique_ptr<Deck>(CreateDeck(1)).get()));
    EXPECT_TRUE(dynamic_cast<IRRecordDeck*>(std::unique_ptr<Deck>(CreateDeck(4)).get()));
    for (int type : {0, 6, -1})
        EXPECT_EQ(CreateDeck(type), nullptr) << type;
}

TEST_F(DeckLibraryTest, CommandsMapOntoDriverCodesAndBack) {
    struct Case {
        int command, code;
    } cases[] = {{1, 1}, {5, 5}, {6, 7}, {7, 6}, {14, 23}, {15, 14}, {16, 24}, {21, 19}, {22, 20}, {23, 21},
                 {24, 22}, {0, 0}, {25, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Deck::ToDriverCode(c.command), c.code) << c.command;
        if (c.code)
            EXPECT_EQ(Deck::FromDriverCode(c.code), c.command) << c.code;
    }
    EXPECT_EQ(Deck::FromDriverCode(0), 0);
    EXPECT_EQ(Deck::FromDriverCode(25), 0);
    EXPECT_EQ(Deck::GetCommandName(2), LoadResString(50377));
    EXPECT_EQ(Deck::GetCommandName(0), LoadResString(50375));
    EXPECT_EQ(Deck::GetCommandName(25), LoadResString(50375));
    EXPECT_LE(Deck::GetCommandName(24).GetLength(), 31);
}

TEST_F(DeckLibraryTest, EachProtocolAnswersItsFacilitiesCommandsAndStatus) {
    struct Case {
        const char* bench;  // the source and record decks
        int type;
        int command;         // one the deck has
        BOOL hasIt, supportsIt, status, timecode;
    } cases[] = {
        {"Protocol=LANC\nTape=sample\n", 1, 14, TRUE, TRUE, TRUE, TRUE},
        {"Protocol=LANC\nTape=sample\n", 1, 16, FALSE, FALSE, TRUE, TRUE},
        {"Protocol=Pan5\nTape=sample\n", 2, 16, TRUE, TRUE, TRUE, FALSE},
        {"Protocol=IRSRC\nTape=sample\nCodeSet=Aldana 1\n", 3, 9, FALSE, TRUE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        Bench(std::string("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\n") + c.bench);
        std::unique_ptr<Deck> deck(CreateDeck(c.type));
        ASSERT_TRUE(manager.OpenSourceDeck(deck.get())) << c.bench;
        EXPECT_EQ(deck->HasCommand(c.command), c.hasIt) << c.bench << c.command;
        EXPECT_EQ(deck->SupportsCommand(c.command), c.supportsIt) << c.bench << c.command;
        EXPECT_EQ(deck->HasFacilityBit1(), c.status) << c.bench;
        EXPECT_EQ(deck->IsUsingTimecode(), c.timecode) << c.bench;
        EXPECT_FALSE(deck->HasCommand(0));
        EXPECT_FALSE(deck->HasCommand(25));
        manager.CloseSourceDeck();
    }
    // A Control-S record deck takes commands and tells nothing back.
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Record deck]\nProtocol=CtrlS\nTape=blank\n");
    std::unique_ptr<Deck> ctrls(CreateDeck(5));
    ASSERT_TRUE(manager.OpenRecordDeck(ctrls.get()));
    EXPECT_EQ(ctrls->SendCommand(23), 1);
    EXPECT_EQ(ctrls->SendCommand(9), 0) << "no slow motion on Control-S";
    EXPECT_EQ(ctrls->GetLastError(), 5308);
    EXPECT_FALSE(ctrls->HasFacilityBit1());
    int position = 0, state = 0;
    EXPECT_EQ(ctrls->GetStatus(&position, &state), 23) << "what the driver last told it";
    EXPECT_EQ(position, Deck::kNoPosition);
}

TEST_F(DeckLibraryTest, StatusMapsTheDriversStatesAndFormatsThePosition) {
    std::unique_ptr<Deck> deck(CreateDeck(1));
    ASSERT_TRUE(manager.OpenSourceDeck(deck.get()));
    ASSERT_EQ(deck->SendCommand(2), 1);
    EXPECT_EQ(deck->GetLastError(), 5300);
    plat::Clock::Advance(2000);
    int position = 0, state = 0;
    EXPECT_EQ(deck->GetStatus(&position, &state), 2);
    EXPECT_EQ(state, 2);
    EXPECT_NEAR(position, 60, 1);
    // The playing deck moves on while the driver is asked again: the text is the position of a
    // moment between the reads before and after it.
    CString text, name;
    deck->GetStatusText(&text, &name);
    int after = 0;
    deck->GetStatus(&after, &state);
    bool formatted = false;
    for (int p = position; p <= after && !formatted; p++)
        formatted = text == Timecode(p).FormatShort();
    EXPECT_TRUE(formatted) << static_cast<const char*>(text) << " is no position from " << position << " to " << after;
    EXPECT_EQ(name, LoadResString(50377));
    struct Odd {
        int driverState, state;
    } odd[] = {{23, 14}, {24, 16}, {6, 7}, {0, 0}, {25, 0}, {200, 0}};
    for (const Odd& o : odd) {
        cable->Faults().oddState[0] = o.driverState;
        EXPECT_EQ(deck->GetStatus(NULL, NULL), o.state) << o.driverState;
    }
    cable->Faults().oddPosition[0] = true;
    cable->Faults().oddPositionValue[0] = -300;
    deck->GetStatusText(&text, NULL);
    EXPECT_EQ(text, CString("-0:00:10.00"));
}

int g_seekCalls = 0, g_lastSeekState = 0;
int WINAPI CountSeek(int, int state) {
    ++g_seekCalls;
    g_lastSeekState = state;
    return 0;
}

TEST_F(DeckLibraryTest, SeeksEndWithTheResultCodesOfTheirOutcome) {
    std::unique_ptr<Deck> deck(CreateDeck(1));
    ASSERT_TRUE(manager.OpenSourceDeck(deck.get()));
    struct Case {
        int scripted;  // the deck's outcome, -1 reached
        int result, code;
        int endState;
    } cases[] = {{-1, 1, 5300, 3}, {1, 0, 5311, 1}, {2, 1, 5300, 2}, {3, 0, 5313, 1}};
    int target = 300;
    for (const Case& c : cases) {
        {
            auto guard = cable->Lock();
            if (c.scripted >= 0)
                Sim(0).ScriptSeek(c.scripted, 100);
        }
        g_seekCalls = 0;
        target += 300;  // somewhere else each time, so that every seek has to wind
        EXPECT_EQ(deck->SeekTo(target, 1, CountSeek), c.result) << c.scripted;
        EXPECT_EQ(deck->GetLastError(), c.code) << c.scripted;
        EXPECT_EQ(deck->GetStatus(NULL, NULL), c.endState) << c.scripted;
        EXPECT_GT(g_seekCalls, 0);
        deck->SendCommand(1);
    }
    // The seek's callback sees the deck's states as commands: fast forward, then play to the place.
    g_seekCalls = 0;
    ASSERT_EQ(deck->SeekToTimecodeText("0:00:40:00", 1, CountSeek), 1);
    EXPECT_EQ(deck->GetStatus(NULL, NULL), 3);
    int position = 0;
    deck->GetStatus(&position, NULL);
    EXPECT_EQ(position, 1200);
    EXPECT_EQ(g_lastSeekState, 2);
    // The callback ends with its seek.
    g_seekCalls = 0;
    deck->SeekTo(100, 1, NULL);
    EXPECT_EQ(g_seekCalls, 0);
    // Result 2, but the deck will not play: the play's refusal is the result.
    {
        auto guard = cable->Lock();
        devices::DeckOptions o = Sim(0).Options();
        o.mask &= ~(1 << 2);
        cable->SetDeck(0, o);
        Sim(0).ScriptSeek(2, 0);
    }
    manager.CloseSourceDeck();
    ASSERT_TRUE(manager.OpenSourceDeck(deck.get()));
    EXPECT_EQ(deck->SeekTo(300, 1, NULL), 0);
    EXPECT_EQ(deck->GetLastError(), 5308);
    cable->Faults().oddSeekResult = 9;
    EXPECT_EQ(deck->SeekTo(310, 1, NULL), 0);
    EXPECT_EQ(deck->GetLastError(), 5313);
}

TEST_F(DeckLibraryTest, LancInterpolationCorrectsOnlyWhileTheCounterMoved) {
    LancDeck deck;
    Timecode::SetFramesPerSecond(25);
    int position = 100;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 0, 1000), 0);
    position = 125;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 0, 2000), 0);
    // The counter grew: positions follow the last one seen at the frame rate.
    position = 125;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 1, 2400), 10);
    EXPECT_EQ(position, 135);
    position = 126;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 1, 2700), 16) << "700 ms after the anchor: 17 whole frames of 17.5";
    EXPECT_EQ(position, 142);
    // Past a second since the anchor nothing is corrected; the window closes.
    position = 150;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 1, 3100), 0);
    position = 160;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 1, 3500), 0);
    // A counter that grows while a window is open starts it again from the last position and time.
    position = 170;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 2, 3600), -8) << "from 160 at 3500: 2 of 2.5 frames";
    EXPECT_EQ(position, 162);
    position = 170;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 3, 3800), -3) << "from 162 at 3600";
    EXPECT_EQ(position, 167);
    position = 170;
    EXPECT_EQ(deck.InterpolateTimecode(&position, 3, 4000), 2);
}

// The frames counted on go from where the last position's frame began (its first read), not from
// its last read: read late in its frame, the next frame would come as much late, past the box's
// field pulse in the middle of it.
TEST_F(DeckLibraryTest, LancInterpolationCountsFromTheFirstReadOfTheLastPosition) {
    LancDeck deck;
    Timecode::SetFramesPerSecond(30);
    int position = 199;
    deck.InterpolateTimecode(&position, 0, 967);
    position = 200;
    deck.InterpolateTimecode(&position, 0, 1000);
    position = 200;
    deck.InterpolateTimecode(&position, 0, 1025);
    struct Case {
        int at, want;
    } cases[] = {{1030, 200}, {1033, 200}, {1034, 201}, {1067, 202}};
    for (const Case& c : cases) {
        position = 200;  // the driver could not read: the same position each time
        deck.InterpolateTimecode(&position, 1, c.at);
        EXPECT_EQ(position, c.want) << "at " << c.at;
    }
    // A position read for longer than a frame stood still (a deck that just began to play): it
    // counts from its last read.
    position = 300;
    deck.InterpolateTimecode(&position, 1, 5000);
    position = 300;
    deck.InterpolateTimecode(&position, 1, 5100);
    position = 300;
    deck.InterpolateTimecode(&position, 2, 5120);
    EXPECT_EQ(position, 300);
    position = 300;
    deck.InterpolateTimecode(&position, 2, 5134);
    EXPECT_EQ(position, 301);
}

TEST_F(DeckLibraryTest, ControlMDeviceTypesAndSpecials) {
    ControlMDeck deck;
    struct Case {
        int type, driverType, readBack;
    } cases[] = {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {7, 0, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(deck.SetDeviceType(c.type), 1);
        EXPECT_EQ(Pan5GetDeviceType(), c.driverType) << c.type;
        EXPECT_EQ(deck.GetDeviceType(), c.readBack) << c.type;
    }
    EXPECT_EQ(DriverIni("Pan5", "Timing"), "0");
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=Pan5\nTape=sample\nDeviceType=0\n");
    deck.SetDeviceType(1);
    ASSERT_TRUE(manager.OpenSourceDeck(&deck));
    EXPECT_EQ(deck.SendSpecial13(), 1);
    {
        auto guard = cable->Lock();
        EXPECT_EQ(Sim(0).ControlMMode(), 1);
    }
    EXPECT_EQ(deck.SendSpecial14(), 1);
    LancDeck lanc;
    EXPECT_EQ(lanc.SendSpecial1(), 0) << "no LANC deck open";
}

TEST_F(DeckLibraryTest, TheManagerOpensChannelsAndLetsFailuresGo) {
    std::unique_ptr<Deck> source(CreateDeck(1)), record(CreateDeck(4));
    EXPECT_EQ(manager.OpenSourceDeck(NULL), 0);
    EXPECT_EQ(manager.GetLastError(), 5306);
    EXPECT_EQ(manager.OpenRecordDeck(record.get()), 1) << "the manager does not refuse it";
    EXPECT_EQ(manager.GetRecordDeck(), record.get());
    EXPECT_EQ(manager.GetLastError(), 5300);
    ASSERT_EQ(manager.OpenSourceDeck(source.get()), 1);
    // A deck that does not answer: the open fails, the held deck's channel is closed and the result
    // is back at 5300.
    cable->GetOptions().silentDeck[0] = true;
    EXPECT_EQ(manager.OpenSourceDeck(source.get()), 0);
    EXPECT_EQ(manager.GetSourceDeck(), nullptr);
    EXPECT_EQ(manager.GetLastError(), 5300);
    EXPECT_FALSE(cable->IsOpen(0));
    cable->GetOptions().silentDeck[0] = false;
    EXPECT_EQ(manager.OpenRecordDeck(NULL), 0);
    EXPECT_EQ(manager.GetLastError(), 5307);
    EXPECT_EQ(manager.CloseAll(), 1);
    EXPECT_EQ(manager.GetLastError(), 5300);

    // PAL opens the channels at 25 frames a second, and sets the timecode rate.
    DeckManager pal(1, "C:\\PROGRAM FILES\\KAVLO 400\\Vornic");
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 25);
    ASSERT_EQ(pal.OpenSourceDeck(source.get()), 1);
    auto guard = cable->Lock();
    EXPECT_EQ(Sim(0).FramesPerSecond(), 25);
}

TEST_F(DeckLibraryTest, CableDetectionAndConfiguration) {
    struct Case {
        int port, cableType, protocol, outcome;
    } cases[] = {
        {0, 1, 2, 4},  // LANC asked and found
        {0, 1, 3, 3},  // Panasonic asked: the cable only
        {0, 7, 2, 2},  // cable type 7 goes as 0: another cable
        {1, 1, 2, 1},  // nothing on COM2
        {3, 1, 2, 1},  // no COM4
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.DetectCable(c.port, c.cableType, c.protocol, 0), c.outcome) << c.port << c.cableType << c.protocol;
    EXPECT_EQ(manager.GetLastError(), 5300);
    cable->Faults().detectOutcome = 9;
    EXPECT_EQ(manager.DetectCable(0, 1, 2, 0), 1) << "an outcome the driver has no word for";
    // A second number of 4 leaves the driver's port as it is.
    EXPECT_EQ(manager.Configure(1, 4), 1);
    EXPECT_EQ(DriverIni("Vornic", "Port"), "0");
    EXPECT_EQ(manager.Configure(9, 0), 0);
    EXPECT_EQ(manager.GetLastError(), 5301);
    EXPECT_EQ(GetDeckDriverFolder(), CString("C:\\PROGRAM FILES\\KAVLO 400\\Vornic"));
}

TEST_F(DeckLibraryTest, InfraredSourceRemoteFilesComeFromIrsrcIni) {
    IRSourceDeck deck;
    auto* hardware = static_cast<IRSourceDeckHardware*>(deck.GetHardware());
    std::vector<CString> names;
    for (CString name = deck.GetFirstName(); !name.IsEmpty(); name = deck.GetNextName())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<CString>{"Aldana Camcorder", "Corvo Camcorder", "Delmar VCR"}));
    EXPECT_FALSE(hardware->HoldsNameList()) << "let go at the end of the walk";
    EXPECT_TRUE(deck.SupportsCommand(0)) << "every command on an infrared deck";
    EXPECT_TRUE(deck.SelectName("Corvo Camcorder"));
    EXPECT_EQ(DriverIni("Infrared Source", "Remote File"), "Corvo Camcorder");
    EXPECT_EQ(settings->GetInfraredSourceRemoteFile(), CString("Corvo Camcorder"));
    EXPECT_EQ(deck.AddName("x"), 0);
    // No [IR Files] section: an empty first name and no list held.
    std::ofstream(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Vornic/irsrc/irsrc.ini"), std::ios::trunc)
        << "[Other]\r\nA=b\r\n";
    EXPECT_TRUE(deck.GetFirstName().IsEmpty());
    EXPECT_FALSE(hardware->HoldsNameList());
}

TEST_F(DeckLibraryTest, InfraredRecordDeckSendsKeepsAndTunes) {
    IRRecordDeck deck;
    ASSERT_TRUE(manager.OpenRecordDeck(&deck));
    // Command 0 sends what is kept; any other only tells how long sending it would take (the
    // tape maker asks this of a pause while the deck records, and a second pause would resume it).
    EXPECT_EQ(deck.SendIrCommand(0), 0) << "nothing kept";
    deck.PrepareCommand(22);
    EXPECT_EQ(deck.SendIrCommand(0), 3 * 67);
    EXPECT_EQ(deck.SendIrCommand(3), 3 * 67);
    EXPECT_EQ(deck.SendIrCommand(1), 3 * 67);
    Sleep(3 * 67);  // the light's time
    cable->Advance();
    {
        auto guard = cable->Lock();
        ASSERT_EQ(Sim(1).Log().size(), 1u);
        EXPECT_EQ(Sim(1).Log()[0].command, 22);
    }
    EXPECT_EQ(deck.TestCommand(25), 0) << "tests driver code 0, which no profile holds";
    EXPECT_TRUE(deck.SetSendBursts(5));
    EXPECT_FALSE(deck.SetSendBursts(40)) << "the driver takes 15";
    EXPECT_EQ(deck.GetSendBursts(), 15);
    EXPECT_TRUE(deck.SetDeckTimeout(6));
    EXPECT_EQ(deck.SetRecHold(2000), 2000);
    EXPECT_EQ(deck.GetRecHold(), 2000);
    deck.SetRecordSound(0);
    EXPECT_EQ(deck.GetRecordSound(), 0);
    EXPECT_EQ(deck.GetRecUnpause(), 3);
    // The profile names, walked through the shared profile object.
    std::vector<CString> names;
    for (CString name = deck.GetFirstName(); !name.IsEmpty(); name = deck.GetNextName())
        names.push_back(name);
    EXPECT_EQ(names.size(), 12u);
    ASSERT_TRUE(deck.AddName("!Den"));
    ASSERT_TRUE(deck.SelectName("!Den"));
    ASSERT_TRUE(deck.OpenCurrentProfile());
    EXPECT_EQ(deck.IsCommandTrained(3), 0);
    EXPECT_EQ(deck.TrainCommand(3), 1);
    EXPECT_EQ(deck.IsCommandTrained(3), 1);
    EXPECT_EQ(deck.SetRecUnpause(22), 20);
    EXPECT_EQ(deck.GetRecUnpause(), 22);
    EXPECT_EQ(deck.CloseProfile(1), 1);
    EXPECT_EQ(settings->GetInfraredRemoteFile(), CString("!Den"));
    EXPECT_EQ(deck.RenameName("!Den", "!Lounge"), 1);
    EXPECT_EQ(deck.DeleteName("!Lounge"), 1);
}

}  // namespace
