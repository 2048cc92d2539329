// The deck driver over the simulated cable of the bench: opening channels, commands and status,
// seeks with their callback, the infrared record deck's sends, the profiles, detection and the
// package files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DeckCableWire.h"
#include "Vorapi32.h"
#include "../src/DriverInternal.h"
#include "devices/DeckCable.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/PortIo.h"

namespace {

using devices::DeckCable;

class DriverTest : public kavlo::test::HeldClockTest {
protected:
    DriverTest() : cable(DeckCable::OnBench("COM1")) {}
    ~DriverTest() override {
        IRProfile(nullptr).CloseProfile(0);
        vr32CloseDriver(0);
        vr32CloseDriver(1);
    }
    std::string Vornic(const std::string& relative) {
        return root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Vornic/" + relative);
    }
    devices::SimDeck& Deck(int channel) { return *cable->Deck(channel); }
    void Bench(const std::string& text) {
        std::ofstream(root.Linux("bench.ini"), std::ios::trunc) << text;
        plat::ResetPortIo();
        cable = DeckCable::OnBench("COM1");
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<DeckCable> cable;
};

TEST_F(DriverTest, ChannelsOpenOnlyOnTheirDecks) {
    ASSERT_TRUE(cable);
    struct Case {
        const char* type;
        int channel;
        int result;
    } cases[] = {
        {"LANC", 0, 0},  {"lanc", 0, 0}, {"INFRARED", 1, 0}, {"INFRARED", 0, 2}, {"PAN5", 0, 2},
        {"VHS", 0, 4},   {"LANC", 2, 4}, {nullptr, 0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vr32OpenDriver(c.type, c.channel, 0), c.result) << (c.type ? c.type : "null") << c.channel;
        vr32CloseDriver(c.channel);
    }
    cable->GetOptions().silentDeck[0] = true;
    EXPECT_EQ(vr32OpenDriver("LANC", 0, 0), 3);
    cable->GetOptions().silentDeck[0] = false;
    // A driver set up for another cable, and no cable at all.
    WritePrivateProfileStringA("Vornic", "New Cable", "2", "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    EXPECT_EQ(vr32OpenDriver("LANC", 0, 0), 1);
    WritePrivateProfileStringA("Vornic", "New Cable", "1", "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    cable->Faults().silentCable = true;
    EXPECT_EQ(vr32OpenDriver("LANC", 0, 0), 1);
    cable->Faults().silentCable = false;
    // PAL opens the deck at 25 frames a second.
    ASSERT_EQ(vr32OpenDriver("LANC", 0, 0x200), 0);
    auto guard = cable->Lock();
    EXPECT_EQ(Deck(0).FramesPerSecond(), 25);
}

TEST_F(DriverTest, CommandsStatusFacilitiesAndFlags) {
    ASSERT_EQ(vr32OpenDriver("LANC", 0, 0), 0);
    EXPECT_EQ(vr32SendCommand(2, 0), 0);
    EXPECT_EQ(vr32SendCommand(24, 0), 1) << "command 16 is not on a LANC deck";
    EXPECT_NE(vr32SendCommand(2, 1), 0) << "channel 1 is not open";
    plat::Clock::Advance(1000);
    int position = 0x7FFFFFFF;
    EXPECT_EQ(vr32GetStatus(0, &position), 2);
    // A second of play is 30 frames; the deck reports the frame it comes to next, and, locked to
    // the video's frames, it left the frame it was set playing on at the next one's start.
    EXPECT_NEAR(position, 31, 1) << "a second of play";
    uint32_t mask = 0;
    EXPECT_EQ(vr32GetFacilities(0, &mask), devices::DefaultFacilities(devices::Protocol::Lanc));
    EXPECT_EQ(mask, devices::DefaultMask(devices::Protocol::Lanc));
    EXPECT_EQ(vr32GetFlags(0) & 0x480, 0x480u);
    // A deck without status: the driver answers what it last told it; the position stays.
    ASSERT_EQ(vr32OpenDriver("INFRARED", 1, 0), 0);
    EXPECT_EQ(vr32GetFacilities(1, &mask), 1);
    position = 0x7FFFFFFF;
    EXPECT_EQ(vr32GetStatus(1, &position), 1);
    EXPECT_EQ(position, 0x7FFFFFFF);
    // Odd answers from the deck pass through for the deck library to map.
    cable->Faults().oddState[0] = 30;
    EXPECT_EQ(vr32GetStatus(0, &position), 30);
}

int g_calls = 0, g_cancelAt = 0, g_lastState = 0;
int WINAPI CountingCallback(int, int state) {
    g_lastState = state;
    return ++g_calls == g_cancelAt;
}

TEST_F(DriverTest, SeeksCallBackOnTheirThreadAndEndAsTheDeckSays) {
    ASSERT_EQ(vr32OpenDriver("LANC", 0, 0), 0);
    g_calls = 0;
    g_cancelAt = -1;
    EXPECT_EQ(vr32SeekTo(1200, CountingCallback, deckwire::kSeekPause), deckwire::kSeekReached);
    EXPECT_GT(g_calls, 10);
    EXPECT_EQ(g_lastState, 2) << "the last steps are cued at play speed";
    int position = 0;
    EXPECT_EQ(vr32GetStatus(0, &position), 3);
    EXPECT_EQ(position, 1200);
    EXPECT_EQ(vr32SeekTo(100, nullptr, deckwire::kSeekCallerPlays), deckwire::kSeekPlayNext);
    g_calls = 0;
    g_cancelAt = 3;
    EXPECT_EQ(vr32SeekTo(1500, CountingCallback, 1), deckwire::kSeekCancelled);
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(vr32GetStatus(0, &position), 1);
    {
        auto guard = cable->Lock();
        Deck(0).ScriptSeek(deckwire::kSeekFailed, 200);
    }
    EXPECT_EQ(vr32SeekTo(1000, nullptr, 1), deckwire::kSeekFailed);
    EXPECT_EQ(vr32SeekTo(5000, nullptr, 1), deckwire::kSeekFailed) << "past the end of the tape";
    cable->Faults().oddSeekResult = 9;
    EXPECT_EQ(vr32SeekTo(1001, nullptr, 1), 9);
    vr32CloseDriver(0);
    EXPECT_EQ(vr32SeekTo(1000, nullptr, 1), deckwire::kSeekFailed) << "no source deck open";
}

int g_irCalls = 0;
uint64_t g_irAt = 0;
int WINAPI IrCallback(int, int) {
    ++g_irCalls;
    g_irAt = plat::Clock::PeekMs();
    return 0;
}

TEST_F(DriverTest, InfraredCommandsGoToTheCableOneAtATimeAndFollowTheProfile) {
    ASSERT_EQ(vr32OpenDriver("INFRARED", 1, 0), 0);
    // Record pause from stop: the remote has no such button, so record then pause. The pause waits
    // for the record's light; the call returns once the pause is handed to the cable.
    EXPECT_EQ(vr32SendCommand(21, 1), 0);
    const uint64_t before = plat::Clock::PeekMs();
    EXPECT_EQ(vr32SpecialCommand(1, 17, 0), 2 * 3 * deckwire::kBurstMs);
    const uint64_t returned = plat::Clock::PeekMs();
    EXPECT_GE(returned - before, uint64_t(3 * deckwire::kBurstMs)) << "the first light is waited out";
    EXPECT_LT(returned - before, uint64_t(2 * 3 * deckwire::kBurstMs)) << "the last is not";
    ASSERT_EQ(cable->IrSends().size(), 2u);
    EXPECT_GE(cable->IrSends()[1].at - cable->IrSends()[0].at, uint64_t(3 * deckwire::kBurstMs));
    Sleep(3 * deckwire::kBurstMs);
    cable->Advance();
    {
        auto guard = cable->Lock();
        EXPECT_EQ(Deck(1).State(), 23);
    }
    EXPECT_EQ(vr32GetStatus(1, nullptr), 21);
    EXPECT_EQ(cable->Beeps(), 1) << "record sounds its beep";
    // Record from record pause sends the profile's unpause button: pause.
    EXPECT_EQ(vr32SendCommand(20, 1), 0);
    const size_t sends = cable->IrSends().size();
    vr32SpecialCommand(1, 17, 0);
    ASSERT_EQ(cable->IrSends().size(), sends + 1);
    EXPECT_EQ(cable->IrSends().back().code, deckwire::IrCode(0x12, 3));
    Sleep(3 * deckwire::kBurstMs);
    cable->Advance();
    {
        auto guard = cable->Lock();
        EXPECT_EQ(Deck(1).State(), 22);
    }
    // Nothing pending: nothing sent.
    EXPECT_EQ(vr32SpecialCommand(1, 17, 0), 0);

    // The callback armed for the next pause runs that far into its send.
    EXPECT_EQ(vr32SetIrCallback32(1, IrCallback), 3 * deckwire::kBurstMs);
    EXPECT_EQ(vr32DoIrCallbackNext(1, 3, 50), 50);
    EXPECT_EQ(vr32DoIrCallbackNext(1, 3, 5000), 3 * deckwire::kBurstMs) << "at most the send's time";
    EXPECT_EQ(vr32DoIrCallbackNext(1, 3, 50), 50);
    g_irCalls = 0;
    // Asking how long a pause takes to send sends nothing: the deck keeps recording.
    const size_t asked = cable->IrSends().size();
    EXPECT_EQ(vr32SpecialCommand(1, 14, 3), 3 * deckwire::kBurstMs);
    EXPECT_EQ(cable->IrSends().size(), asked);
    EXPECT_EQ(g_irCalls, 0);
    // It comes on the sending thread, at its first call to the driver once its moment has come.
    EXPECT_EQ(vr32SendCommand(3, 1), 0);
    const uint64_t start = plat::Clock::PeekMs();
    EXPECT_EQ(vr32SpecialCommand(1, 17, 0), 3 * deckwire::kBurstMs);
    const uint64_t sent = cable->IrSends().back().at;
    EXPECT_EQ(g_irCalls, 0) << "not before its moment";
    std::thread([] { Sleep(60); vr32GetStatus(1, nullptr); }).join();
    EXPECT_EQ(g_irCalls, 0) << "not on another thread";
    while (g_irCalls == 0 && plat::Clock::PeekMs() - start < 1000) {
        Sleep(1);
        vr32GetStatus(1, nullptr);
    }
    EXPECT_EQ(g_irCalls, 1);
    EXPECT_GE(g_irAt - sent, 50u);
    EXPECT_LT(g_irAt - sent, 70u);
    EXPECT_EQ(vr32SendCommand(3, 1), 0);
    vr32SpecialCommand(1, 17, 0);
    Sleep(3 * deckwire::kBurstMs);
    vr32GetStatus(1, nullptr);
    EXPECT_EQ(g_irCalls, 1) << "armed once";

    // Settings kept in driver.ini.
    EXPECT_EQ(vr32SpecialCommand(1, 19, 1500), 1500);
    EXPECT_EQ(vr32SpecialCommand(1, 20, 0), 1500);
    EXPECT_EQ(vr32SpecialCommand(1, 21, 0), 0);
    EXPECT_EQ(vr32SpecialCommand(1, 22, 0), 0);
    // Held after record: the next command waits out the hold.
    vr32SendCommand(20, 1);
    vr32SpecialCommand(1, 17, 0);
    vr32SendCommand(1, 1);
    const uint64_t stopFrom = plat::Clock::PeekMs();
    vr32SpecialCommand(1, 17, 0);
    EXPECT_GE(plat::Clock::PeekMs() - stopFrom, 1400u);
    EXPECT_EQ(vr32SendCommand(9, 1), 1) << "not a button of the profile";
}

// The cable does one thing at a time: a command or a seek for the source deck waits until the
// record deck's infrared light is over, so that a pause sent before it reaches its deck first; a
// status read does not wait.
TEST_F(DriverTest, AWiredCommandWaitsForTheInfraredLightBeforeIt) {
    ASSERT_EQ(vr32OpenDriver("LANC", 0, 0), 0);
    ASSERT_EQ(vr32OpenDriver("INFRARED", 1, 0), 0);
    const uint64_t light = 3 * deckwire::kBurstMs;
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"a command", [] { EXPECT_EQ(vr32SendCommand(2, 0), 0); }},
        {"a seek", [] { EXPECT_EQ(vr32SeekTo(300, nullptr, 1), deckwire::kSeekReached); }},
        {"a special command", [] { vr32SpecialCommand(0, deckwire::kSpecialLancTest, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vr32SendCommand(3, 1), 0);
        ASSERT_EQ(vr32SpecialCommand(1, 17, 0), int(light));
        const uint64_t sent = cable->IrSends().back().at;
        const uint64_t before = plat::Clock::PeekMs();
        int position = 0;
        vr32GetStatus(0, &position);
        EXPECT_LT(plat::Clock::PeekMs() - before, light) << "a status read goes on during the light";
        c.call();
        EXPECT_GE(plat::Clock::PeekMs(), sent + light);
    }
    // Without a light under way nothing waits.
    plat::Clock::Advance(1000);
    const uint64_t before = plat::Clock::PeekMs();
    EXPECT_EQ(vr32SendCommand(1, 0), 0);
    EXPECT_LT(plat::Clock::PeekMs() - before, light);
}

TEST_F(DriverTest, ProfilesAreListedAddedTrainedAndKept) {
    IRProfile profile(nullptr);
    char name[64];
    std::vector<std::string> names;
    for (int ok = profile.GetFirstProfileName(name, sizeof name); ok; ok = profile.GetNextProfileName(name, sizeof name))
        names.push_back(name);
    ASSERT_EQ(names.size(), std::size(deckwire::kCodeSets));
    EXPECT_EQ(names[0], "Aldana 1");

    const std::string longName = "!" + std::string(70, 'x');
    EXPECT_EQ(profile.AddNewProfile(longName.c_str()), 0);
    EXPECT_EQ(profile.AddNewProfile("Aldana 2"), 0) << "a built-in set";
    EXPECT_EQ(profile.AddNewProfile("!Mine"), 1);
    EXPECT_EQ(profile.AddNewProfile("!Mine"), 0);
    EXPECT_EQ(profile.RenameProfile("!Mine", "!Ours"), 1);
    ASSERT_EQ(profile.GetFirstProfileName(name, sizeof name), 1);
    EXPECT_STREQ(name, "!Ours") << "own profiles come first";
    // A small buffer gets the start of the name.
    ASSERT_EQ(profile.GetFirstProfileName(name, 4), 1);
    EXPECT_STREQ(name, "!Ou");

    // Train and test a command on the deck through the cable.
    ASSERT_EQ(profile.SetCurrentProfile("!Ours"), 1);
    EXPECT_EQ(profile.SetCurrentProfile("Nobody"), 0);
    ASSERT_EQ(profile.OpenCurrentProfile(), 1);
    EXPECT_EQ(profile.IsCommandTrained(2), 0);
    EXPECT_EQ(profile.TestCommand(2), 0);
    EXPECT_EQ(profile.TrainCommand(2), 1);
    EXPECT_EQ(profile.IsCommandTrained(2), 1);
    EXPECT_EQ(profile.TestCommand(2), 1);
    Sleep(3 * deckwire::kBurstMs);  // the light's time
    cable->Advance();
    {
        auto guard = cable->Lock();
        EXPECT_EQ(Deck(1).State(), 2);
    }
    EXPECT_EQ(profile.SetRecUnpause(20), 20);
    cable->Faults().learnFails = true;
    EXPECT_EQ(profile.TrainCommand(3), 0);
    EXPECT_EQ(profile.CloseProfile(1), 1);
    EXPECT_EQ(profile.IsCommandTrained(2), 1) << "kept in the store";
    EXPECT_EQ(profile.GetRecUnpause(), 20);
    std::ifstream store(Vornic("drivers/irprofiles.ini"));
    ASSERT_TRUE(store);
    char current[80];
    GetPrivateProfileStringA("Infrared", "Remote File", "", current, sizeof current,
                             "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    EXPECT_STREQ(current, "!Ours");
    // Closing without saving drops the changes.
    profile.OpenCurrentProfile();
    profile.EraseCommand(2);
    profile.CloseProfile(0);
    EXPECT_EQ(profile.IsCommandTrained(2), 1);
    EXPECT_EQ(profile.DeleteProfile("Aldana 1"), 0);
    EXPECT_EQ(profile.DeleteProfile("!Ours"), 1);
    GetPrivateProfileStringA("Infrared", "Remote File", "x", current, sizeof current,
                             "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    EXPECT_STREQ(current, "");

    EXPECT_EQ(profile.SetSendBursts(5), 5);
    EXPECT_EQ(profile.SetSendBursts(40), 15);
    EXPECT_EQ(profile.GetSendBursts(), 15);
    EXPECT_EQ(profile.SetDeckTimeout(-3), 0);
}

TEST(ProfileStore, MalformedTextKeepsWhatReadsWell) {
    const auto store = vr32::ParseProfileStore(
        "[!A]\n2=0x5A1202FD\nPlayUnpause=2\n3=banana\n99=1\n[" + std::string(80, 'n') + "]\n1=2\n[!B\n=\n[]\n"
        "RecUnpause=500\n[!C]\nRecUnpause=20\n");
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store.at("!A").codes.size(), 1u);
    EXPECT_EQ(store.at("!A").playUnpause, 2);
    EXPECT_EQ(store.at("!C").recUnpause, 20);
}

TEST_F(DriverTest, DetectionTriesThePortsItIsGiven) {
    EXPECT_EQ(vr32CableDetect(1, 1, 0, 0), deckwire::kDetectDeck);
    EXPECT_EQ(vr32CableDetect(1, 2, 0, 0), deckwire::kDetectCableOnly);
    EXPECT_EQ(vr32CableDetect(2, 1, 0, 0), deckwire::kDetectOtherCable);
    EXPECT_EQ(vr32CableDetect(1, 1, 1, 0), deckwire::kDetectNothing) << "COM2: nothing connected";
    EXPECT_EQ(vr32CableDetect(1, 1, 2, 0), deckwire::kDetectNothing) << "COM3: no such port";
    EXPECT_EQ(vr32CableDetect(1, 1, 7, 0), deckwire::kDetectNothing);
    HANDLE held = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(vr32CableDetect(1, 1, 0, 0), deckwire::kDetectPortBusy);
    CloseHandle(held);
    // Where cable and deck answer becomes the driver's port.
    Bench("[Ports]\nLPT1=box\nCOM2=deckcable\n[Source deck]\nProtocol=LANC\nTape=sample\n");
    EXPECT_EQ(vr32OpenDriver("LANC", 0, 0), 1);
    EXPECT_EQ(vr32CableDetect(1, 1, 1, 0), deckwire::kDetectDeck);
    EXPECT_EQ(vr32OpenDriver("LANC", 0, 0), 0);
}

TEST_F(DriverTest, ConfigureTakesOnlyWhatItKnows) {
    EXPECT_EQ(vr32Configure(nullptr, 1, 0), 0);
    EXPECT_EQ(vr32Configure("C:\\PROGRAM FILES\\KAVLO 400\\Vornic", 4, 0), 0);
    EXPECT_EQ(vr32Configure("C:\\PROGRAM FILES\\KAVLO 400\\Vornic", 1, 4), 0);
    EXPECT_EQ(vr32Configure("C:\\NOWHERE", 1, 0), 0);
    EXPECT_EQ(vr32Configure("C:\\PROGRAM FILES\\KAVLO 400\\Vornic", 3, -1), 1);
    EXPECT_EQ(GetPrivateProfileIntA("Vornic", "New Cable", 0, "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini"),
              3u);
    EXPECT_EQ(vr32Configure("C:\\PROGRAM FILES\\KAVLO 400\\Vornic", 1, 0), 1);
    // A port in driver.ini that is none of the four is not taken: COM1 is.
    WritePrivateProfileStringA("Vornic", "Port", "9", "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    EXPECT_EQ(vr32OpenDriver("LANC", 0, 0), 0);
}

TEST_F(DriverTest, AnInfraredSourceDeckFollowsTheChosenRemote) {
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=IRSRC\nTape=sample\nCodeSet=Corvo 1\n");
    ASSERT_EQ(vr32OpenDriver("IRSRC", 0, 0), 0);
    EXPECT_EQ(vr32SendCommand(2, 0), 1) << "no remote chosen";
    vr32CloseDriver(0);
    WritePrivateProfileStringA("Infrared Source", "Remote File", "Corvo Camcorder",
                               "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    ASSERT_EQ(vr32OpenDriver("IRSRC", 0, 0), 0);
    EXPECT_EQ(vr32SendCommand(2, 0), 0);
    Sleep(3 * deckwire::kBurstMs);  // the light's time
    cable->Advance();
    auto guard = cable->Lock();
    EXPECT_EQ(Deck(0).State(), 2);
    EXPECT_EQ(vr32GetStatus(0, nullptr), 2);
    EXPECT_EQ(vr32SeekTo(10, nullptr, 1), deckwire::kSeekFailed) << "no position to seek by";
}

TEST_F(DriverTest, Pan5DeviceTypesAreKeptAndChecked) {
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=Pan5\nTape=sample\nDeviceType=2\n");
    EXPECT_EQ(Pan5SetDeviceType(7), 0);
    EXPECT_EQ(vr32OpenDriver("PAN5", 0, 0), 2) << "the deck answers to type 2 only";
    EXPECT_EQ(Pan5SetDeviceType(2), 2);
    EXPECT_EQ(Pan5GetDeviceType(), 2);
    EXPECT_EQ(Pan5SetTiming(0), 0);
    ASSERT_EQ(vr32OpenDriver("PAN5", 0, 0), 0);
    EXPECT_EQ(vr32SpecialCommand(0, 13, 0), 1);
    {
        auto guard = cable->Lock();
        EXPECT_EQ(Deck(0).ControlMMode(), 1);
    }
    EXPECT_EQ(vr32SpecialCommand(0, 14, 0), 1);
    EXPECT_EQ(vr32SpecialCommand(0, 1, 0), 0) << "the LANC test is for LANC decks";
}

}  // namespace
