// The deck cable on the bench: its line protocol, its faults, and the video path between the
// decks and the box: a playing tape's codes reach the box's input at the deck's position, and a
// recording deck keeps the box's output, late by its latencies.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "DeckCableWire.h"
#include "box_kit.h"
#include "devices/Box.h"
#include "devices/DeckCable.h"
#include "devices/FrameCode.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/PortIo.h"
#include "windows.h"

namespace {

using deckwire::Op;
using deckwire::Status;
using devices::DeckCable;

// The driver's side of the line, reduced to one request and its reply.
struct Wire {
    explicit Wire(plat::PortDevice& port) : port(port) {}

    struct Answer {
        bool replied = false;
        Status status = Status::Ok;
        std::vector<uint8_t> values;
    };

    Answer Ask(int channel, Op op, std::vector<uint8_t> args = {}, const std::vector<uint8_t>& noise = {}) {
        std::vector<uint8_t> body = {++seq, uint8_t(channel), uint8_t(op)};
        body.insert(body.end(), args.begin(), args.end());
        std::vector<uint8_t> frame(noise);
        frame.resize(noise.size() + body.size() + 3);
        deckwire::PutFrame(body.data(), body.size(), frame.data() + noise.size());
        uint32_t done = 0;
        port.Write(frame.data(), uint32_t(frame.size()), &done);
        uint8_t in[256];
        port.Read(in, sizeof in, &done);
        Answer a;
        const deckwire::Taken t = deckwire::TakeFrame(in, done);
        if (!t.length || t.body[0] != seq || t.body[2] != uint8_t(op))
            return a;
        a.replied = true;
        a.status = Status(t.body[1]);
        a.values.assign(t.body + 3, t.body + t.length);
        return a;
    }
    // Opens a channel as the driver does: protocol, PAL flag, device type, cable type.
    Answer Open(int channel, deckwire::Protocol protocol, bool pal = false, int cableType = 1, int deviceType = 0) {
        return Ask(channel, Op::Open, {uint8_t(protocol), uint8_t(pal ? deckwire::kOpenPal : 0), uint8_t(deviceType),
                                       uint8_t(cableType)});
    }
    // Sends a remote's code of the driver's numbering (20 record, 3 pause) in one burst.
    Answer Infrared(int channel, int driverCode) {
        uint8_t code[5];
        deckwire::Put32(code, deckwire::IrCode(0x12, driverCode));
        code[4] = 1;
        return Ask(channel, Op::IrSend, {code, code + 5});
    }
    int State(int channel) { return Ask(channel, Op::Status).values.at(0); }
    int Position(int channel) { return int(deckwire::Get32(Ask(channel, Op::Status).values.data() + 2)); }

    plat::PortDevice& port;
    uint8_t seq = 0;
};

class CableTest : public kavlo::test::HeldClockTest {
protected:
    CableTest() : cable(DeckCable::OnBench("COM1")), wire(*cable) {}

    kavlo::test::TempRoot root;
    std::shared_ptr<DeckCable> cable;
    Wire wire;
};

TEST_F(CableTest, TheBenchPutsTheCableAndItsDecksOnCom1) {
    ASSERT_TRUE(cable);
    {
        auto guard = cable->Lock();
        ASSERT_TRUE(cable->Deck(0));
        EXPECT_EQ(cable->Deck(0)->GetProtocol(), devices::Protocol::Lanc);
        EXPECT_EQ(cable->Deck(0)->GetTape()->Name(), "sample");
        EXPECT_EQ(cable->Deck(0)->GetTape()->Id(), 1);
        ASSERT_TRUE(cable->Deck(1));
        EXPECT_EQ(cable->Deck(1)->GetProtocol(), devices::Protocol::IrRecord);
        EXPECT_EQ(cable->Deck(1)->Options().codeSet, 0x12);
        EXPECT_EQ(cable->Deck(1)->GetTape()->Name(), "blank");
    }
    EXPECT_EQ(DeckCable::OnBench("COM2"), nullptr);
    EXPECT_EQ(DeckCable::OnBench("COM3"), nullptr);
    // Through the port's handle, as the driver reaches it.
    HANDLE com = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(com, INVALID_HANDLE_VALUE);
    const uint8_t body[] = {9, 0, uint8_t(Op::Hello)};
    uint8_t frame[8], reply[16];
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(com, frame, DWORD(deckwire::PutFrame(body, 3, frame)), &n, nullptr));
    ASSERT_TRUE(ReadFile(com, reply, sizeof reply, &n, nullptr));
    const deckwire::Taken t = deckwire::TakeFrame(reply, n);
    ASSERT_EQ(t.length, 5u);
    EXPECT_EQ(t.body[3], 1) << "the cable type";
    CloseHandle(com);
}

TEST_F(CableTest, RequestsAreAnsweredAsTheDecksAndFaultsSay) {
    struct Case {
        int channel;
        Op op;
        std::vector<uint8_t> args;
        Status status;
    } cases[] = {
        {0, Op::Open, {uint8_t(deckwire::Protocol::Lanc), 0, 0, 2}, Status::WrongCable},
        {1, Op::Open, {uint8_t(deckwire::Protocol::Lanc), 0, 0, 1}, Status::NoDeck},
        {0, Op::Open, {uint8_t(deckwire::Protocol::Lanc), 0, 0, 1}, Status::Ok},
        {0, Op::Command, {24}, Status::Refused},  // command 16: not on a LANC deck
        {0, Op::Command, {2}, Status::Ok},
        {1, Op::Command, {2}, Status::Refused},  // infrared decks take no wired commands
        {2, Op::Status, {}, Status::BadRequest},
        {0, Op::Open, {}, Status::BadRequest},
        {0, Op(99), {}, Status::BadRequest},
    };
    for (const Case& c : cases) {
        const Wire::Answer a = wire.Ask(c.channel, c.op, c.args);
        ASSERT_TRUE(a.replied) << int(c.op);
        EXPECT_EQ(a.status, c.status) << int(c.op) << " on " << c.channel;
    }
    EXPECT_EQ(wire.State(0), 2);
    const Wire::Answer f = wire.Ask(0, Op::Facilities);
    EXPECT_EQ(deckwire::Get16(f.values.data()), devices::DefaultFacilities(devices::Protocol::Lanc));
    EXPECT_EQ(wire.Ask(0, Op::Flags).values.at(0) & 0x80, 0x80) << "the sample tape's timecode";

    // Noise before a frame is skipped; garbled replies and a silent cable give nothing that checks.
    EXPECT_TRUE(wire.Ask(0, Op::Hello, {}, {0x00, 0xA5, 0x01, 0x13}).replied);
    cable->Faults().garbledReplies = true;
    EXPECT_FALSE(wire.Ask(0, Op::Hello).replied);
    cable->Faults() = {};
    cable->Faults().silentCable = true;
    EXPECT_FALSE(wire.Ask(0, Op::Hello).replied);
    cable->Faults() = {};
    cable->GetOptions().silentDeck[0] = true;
    EXPECT_EQ(wire.Ask(0, Op::Status).status, Status::DeckSilent);
    cable->GetOptions().silentDeck[0] = false;

    // Odd answers, as a broken deck might give them.
    cable->Faults().oddState[0] = 31;
    cable->Faults().oddPosition[0] = true;
    cable->Faults().oddPositionValue[0] = 0x7FFFFFFF;
    EXPECT_EQ(wire.State(0), 31);
    EXPECT_EQ(wire.Position(0), 0x7FFFFFFF);
    EXPECT_EQ(cable->RequestCount(Op::Status), 5);
}

TEST_F(CableTest, DetectionAnswersForTheCableTypeAndTheDeck) {
    struct Case {
        int cableType, protocol, outcome;
    } cases[] = {
        {2, 1, deckwire::kDetectOtherCable},
        {1, 1, deckwire::kDetectDeck},       // LANC asked, LANC there
        {1, 2, deckwire::kDetectCableOnly},  // Control-M asked
        {1, 0, deckwire::kDetectCableOnly},  // infrared never answers
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire.Ask(0, Op::Detect, {uint8_t(c.cableType), uint8_t(c.protocol)}).values.at(0), c.outcome);
    cable->Faults().detectOutcome = deckwire::kDetectNothing;
    EXPECT_EQ(wire.Ask(0, Op::Detect, {1, 1}).values.at(0), deckwire::kDetectNothing);
}

TEST_F(CableTest, InfraredSendsTakeTheirTimeAndHoldTheLancPosition) {
    wire.Open(0, deckwire::Protocol::Lanc);
    wire.Open(1, deckwire::Protocol::IrRecord);
    wire.Ask(0, Op::Command, {2});
    plat::Clock::Advance(1000);
    const int before = wire.Position(0);
    uint8_t code[5];
    deckwire::Put32(code, deckwire::IrCode(0x12, 20));  // record
    code[4] = 3;
    const Wire::Answer a = wire.Ask(1, Op::IrSend, {code, code + 5});
    EXPECT_EQ(deckwire::Get16(a.values.data()), 3 * deckwire::kBurstMs);
    plat::Clock::Advance(50);
    const int during = wire.Position(0);
    EXPECT_NEAR(during, before, 1);
    plat::Clock::Advance(100);
    EXPECT_EQ(wire.Position(0), during) << "no LANC reading while the light sends";
    {
        auto guard = cable->Lock();
        EXPECT_EQ(cable->Deck(1)->State(), 1) << "the deck acts once the code is all there";
    }
    plat::Clock::Advance(60);
    cable->Advance();
    {
        auto guard = cable->Lock();
        EXPECT_EQ(cable->Deck(1)->State(), 22);
    }
    plat::Clock::Advance(400);
    EXPECT_GT(wire.Position(0), before);
    ASSERT_EQ(cable->IrSends().size(), 1u);
    EXPECT_EQ(cable->IrSends()[0].bursts, 3);

    const Wire::Answer learnt = wire.Ask(1, Op::IrLearn, {3});
    EXPECT_EQ(deckwire::Get32(learnt.values.data()), deckwire::IrCode(0x12, 3));
    cable->Faults().learnFails = true;
    EXPECT_EQ(wire.Ask(1, Op::IrLearn, {3}).status, Status::Refused);
}

class VideoPathTest : public CableTest {
protected:
    VideoPathTest() : box(std::dynamic_pointer_cast<devices::Box>(plat::PortIoAt(0x378))) {
        box->Configure(5000);  // an NTSC image
        box_kit::SetMixer(*box, 17, 0x80);  // video present
        box_kit::SetMixer(*box, 21, 128);   // at its full level
    }
    std::optional<devices::FrameCode> OutputCode() {
        uint8_t luma[720], chroma[720];
        box->OutputLine(devices::FrameCodeLine(480), luma, chroma);
        return devices::ReadFrameCode(luma, 720);
    }
    std::shared_ptr<devices::Box> box;
};

TEST_F(VideoPathTest, APlayingTapesCodesReachTheBoxAtTheDecksPosition) {
    ASSERT_EQ(cable->ConnectedBox(), box.get());
    wire.Open(0, deckwire::Protocol::Lanc);
    EXPECT_FALSE(OutputCode()) << "a stopped deck gives no picture";
    wire.Ask(0, Op::Command, {2});
    for (int i = 0; i < 5; ++i) {
        plat::Clock::Advance(517);
        const auto code = OutputCode();
        ASSERT_TRUE(code);
        EXPECT_EQ(code->tape, 1);
        auto guard = cable->Lock();
        EXPECT_EQ(code->frame, cable->Deck(0)->AtUs(cable->InputMomentUs(box->FrameAt(plat::Clock::PeekMs()))).Frame());
    }
    wire.Ask(0, Op::Command, {3});
    const auto still = OutputCode();
    plat::Clock::Advance(2000);
    EXPECT_EQ(OutputCode(), still) << "paused: a still";
    wire.Ask(0, Op::Command, {5});
    plat::Clock::Advance(100);
    EXPECT_FALSE(OutputCode()) << "winding: nothing";
}

TEST_F(VideoPathTest, RecordedFramesLandLateByTheLatencies) {
    wire.Open(0, deckwire::Protocol::Lanc);
    wire.Open(1, deckwire::Protocol::IrRecord);
    wire.Ask(0, Op::Command, {2});
    plat::Clock::Advance(1000);
    auto send = [&](int driverCode) {
        uint8_t code[5];
        deckwire::Put32(code, deckwire::IrCode(0x12, driverCode));
        code[4] = 1;
        wire.Ask(1, Op::IrSend, {code, code + 5});
        return plat::Clock::PeekMs() + deckwire::kBurstMs;  // when the deck has the code
    };
    const uint64_t recordAt = send(20);
    plat::Clock::Advance(4000);
    box_kit::SetMixer(*box, 21, 128);  // the box is touched: it records what it showed so far
    const uint64_t pauseAt = send(3);
    plat::Clock::Advance(1000);
    cable->Flush();

    auto blank = cable->FindTape("blank");
    const std::vector<int> recorded = blank->RecordedPositions();
    ASSERT_FALSE(recorded.empty());
    // 45 frames after the record code, 3 after the pause, at 30 frames a second.
    const uint64_t first = recordAt + 1500, last = pauseAt + 100;
    EXPECT_NEAR(double(recorded.size()), double(last - first) * 30 / 1000, 1.0);
    EXPECT_EQ(recorded.front(), 0);
    std::vector<uint8_t> planes(2 * devices::Tape::kPlane);
    auto finder = [this](const std::string& name) { return cable->FindTape(name); };
    for (size_t i : {size_t(0), recorded.size() / 2, recorded.size() - 1}) {
        blank->Render(recorded[i], planes.data(), planes.data() + devices::Tape::kPlane, finder);
        const auto code = devices::ReadFrameCode(planes.data() + size_t(devices::FrameCodeLine(480)) * 720, 720);
        ASSERT_TRUE(code);
        // The source's frame at that frame's moment. The recorder takes its frames on its own
        // frame clock, so the first lands up to a frame after `first`, and each later one as far
        // after its nominal moment.
        const uint64_t moment = first + i * 1000 / 30;
        auto guard = cable->Lock();
        auto sourceFrame = [&](uint64_t ms) { return cable->Deck(0)->AtUs(cable->InputMomentUs(box->FrameAt(ms))).Frame(); };
        EXPECT_GE(code->frame, sourceFrame(moment)) << i;
        EXPECT_LE(code->frame, sourceFrame(moment + 1000 / 30 + 1)) << i;
        devices::Tape::Base base;
        int lines = -1;
        blank->RecordedFrame(recorded[i], &base, &lines);
        EXPECT_EQ(base.tape, "sample");
        EXPECT_EQ(lines, 0) << "the box showed the source as it came";
        // The box's NTSC picture has 480 lines: nothing of the source shows below them.
        EXPECT_EQ(blank->PictureLines(recorded[i]), 480);
        EXPECT_EQ(planes[500 * 720 + 100], 16) << i;
    }
    // Played back, the recorded tape feeds the box in place of the source, as calibration needs.
    blank->Render(recorded[0], planes.data(), planes.data() + devices::Tape::kPlane, finder);
    const auto first_code = devices::ReadFrameCode(planes.data() + size_t(devices::FrameCodeLine(480)) * 720, 720);
    {
        auto guard = cable->Lock();
        cable->Deck(1)->LoadTape(blank, recorded[0], plat::Clock::PeekMs());
        cable->Deck(1)->Command(3, plat::Clock::PeekMs());
    }
    EXPECT_EQ(OutputCode(), first_code);
}

// A request to the cable takes the record deck's frames up to its moment while the box stands
// unused: a long recorded stretch is not left for the box's next user to take, at a frame it times.
TEST_F(VideoPathTest, ARequestTakesTheRecordedFramesUpToItsMoment) {
    wire.Open(0, deckwire::Protocol::Lanc);
    wire.Open(1, deckwire::Protocol::IrRecord);
    wire.Ask(0, Op::Command, {2});
    wire.Infrared(1, 20);
    const uint64_t first = plat::Clock::PeekMs() + deckwire::kBurstMs + 1500;  // 45 frames on
    plat::Clock::Advance(4000);
    wire.Position(0);
    const uint64_t asked = plat::Clock::PeekMs();
    const std::vector<int> recorded = cable->FindTape("blank")->RecordedPositions();
    EXPECT_NEAR(double(recorded.size()), double(asked - first) * 30 / 1000, 1.0);
}

// The recorder takes its frames on whole milliseconds; wherever a run of writing starts against
// that clock, every frame of the run is written once, none left blank between its neighbours.
TEST_F(VideoPathTest, ARecordRunWritesEveryFrameWhateverItsStartingMoment) {
    wire.Open(1, deckwire::Protocol::IrRecord);
    auto send = [&](int driverCode) {
        uint8_t code[5];
        deckwire::Put32(code, deckwire::IrCode(0x12, driverCode));
        code[4] = 1;
        wire.Ask(1, Op::IrSend, {code, code + 5});
    };
    auto blank = cable->FindTape("blank");
    for (int start = 0; start < 100; ++start) {
        SCOPED_TRACE(start);
        devices::DeckOptions deck = cable->GetOptions().decks[1];
        deck.position = 1000 * (start + 1);  // a stretch of tape of its own
        deck.tape = "blank";
        cable->SetDeck(1, deck);
        cable->Advance();  // the recorder's frame clock starts here
        plat::Clock::Advance(uint64_t(start));
        send(20);
        plat::Clock::Advance(3000);
        send(3);
        plat::Clock::Advance(1000);
        cable->Flush();
        std::vector<int> run;
        for (int p : blank->RecordedPositions())
            if (p >= deck.position && p < deck.position + 1000)
                run.push_back(p);
        ASSERT_GT(run.size(), 30u);
        EXPECT_EQ(run.back() - run.front() + 1, int(run.size())) << "a frame left blank inside the run";
    }
}

// A record pause and a new record run: the new run goes on from the frame after the last one the
// pause let through, as a recorder's record pause joins its runs, wherever the pause and the new
// run fall against the recorder's frame clock. The source deck plays, so that every frame the
// first run wrote shows whether the second wrote over it. Each run is counted on its own: the
// clock is held wherever real time stood, so a run of a little under six frames' time takes five
// frames or six by where it falls against the frame clock, and both runs may take five.
TEST_F(VideoPathTest, ARunAfterARecordPauseJoinsTheRunBefore) {
    wire.Open(1, deckwire::Protocol::IrRecord);
    auto send = [&](int driverCode) {
        uint8_t code[5];
        deckwire::Put32(code, deckwire::IrCode(0x12, driverCode));
        code[4] = 1;
        wire.Ask(1, Op::IrSend, {code, code + 5});
    };
    auto blank = cable->FindTape("blank");
    auto sample = cable->FindTape("sample");
    int runs = 0;
    for (int pause = 0; pause < 34; pause += 3)
        for (int resume = 0; resume < 34; resume += 2, ++runs) {
            SCOPED_TRACE(std::to_string(pause) + " " + std::to_string(resume));
            devices::DeckOptions deck = cable->GetOptions().decks[1];
            deck.position = 100 * (runs + 1);
            deck.tape = "blank";
            cable->SetDeck(1, deck);
            {
                auto guard = cable->Lock();
                cable->Deck(0)->LoadTape(sample, 0, plat::Clock::PeekMs());
                cable->Deck(0)->Command(2, plat::Clock::PeekMs());
            }
            cable->Advance();
            auto stretch = [&] {
                std::map<int, devices::Tape::Base> frames;
                for (int p : blank->RecordedPositions())
                    if (p >= deck.position && p < deck.position + 100)
                        blank->RecordedFrame(p, &frames[p], nullptr);
                return frames;
            };
            send(20);
            plat::Clock::Advance(1600 + uint64_t(pause));
            send(3);
            plat::Clock::Advance(1000 + uint64_t(resume));
            cable->Flush();
            const auto first = stretch();
            send(3);  // the pause button takes this deck out of record pause
            plat::Clock::Advance(1600);
            send(3);
            plat::Clock::Advance(1000);
            cable->Flush();
            const auto both = stretch();
            ASSERT_FALSE(first.empty());
            ASSERT_GT(both.size(), first.size()) << "the second run wrote nothing";
            EXPECT_EQ(both.rbegin()->first - both.begin()->first + 1, int(both.size())) << "a frame left blank where the runs join";
            for (const auto& [position, base] : first)
                EXPECT_EQ(both.at(position), base) << "a frame written twice where the runs join, at " << position;
            // Each run wrote for about six frames' time.
            EXPECT_NEAR(int(first.size()), 6, 1);
            EXPECT_NEAR(int(both.size() - first.size()), 6, 1);
        }
}

// Runs joined over record pauses, one after the other: a run's frames may trail the deck's tape
// by a frame (where its first frame joined the run before), and the next run still goes on from
// the frame after its last one. Each run starts and ends at moments of its own against the
// recorder's frame clock.
TEST_F(VideoPathTest, RunsJoinedOneAfterTheOtherLeaveNoFrameBlank) {
    auto blank = cable->FindTape("blank");
    struct Case {
        int runs[3][2];  // record and pause, milliseconds after the recorder's frame clock starts
    } cases[] = {
        {{{168, 2828}, {3168, 6724}, {7073, 9507}}},
        {{{275, 2563}, {2904, 5999}, {6283, 9112}}},
        {{{349, 2665}, {3003, 4730}, {4909, 9074}}},
        {{{301, 4232}, {4676, 7928}, {8337, 10768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs[0][1]);
        blank->Erase();
        devices::DeckOptions deck = cable->GetOptions().decks[1];
        deck.position = 100;
        deck.tape = "blank";
        cable->SetDeck(1, deck);
        cable->Advance();  // the recorder's frame clock starts here
        const uint64_t start = plat::Clock::PeekMs();
        int written = 0;
        for (const auto& run : c.runs)
            for (int i = 0; i < 2; i++) {
                plat::Clock::Advance(start + uint64_t(run[i]) - plat::Clock::PeekMs());
                auto guard = cable->Lock();
                cable->Deck(1)->Command(i ? 3 : 22, plat::Clock::PeekMs());
                written += i ? run[1] + 100 - (run[0] + 1500) : 0;  // its latencies on
            }
        plat::Clock::Advance(1000);
        cable->Flush();
        const std::vector<int> recorded = blank->RecordedPositions();
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(recorded.back() - recorded.front() + 1, int(recorded.size())) << "a frame left blank where the runs join";
        EXPECT_NEAR(int(recorded.size()), written * 30 / 1000, 2);
    }
}

TEST_F(VideoPathTest, TheLineInCarriesTheScenesToneWhilePlaying) {
    wire.Open(0, deckwire::Protocol::Lanc);
    std::vector<int16_t> samples(2 * 2205);
    const uint64_t now = plat::Clock::PeekMs() * 1000;
    cable->FillLineIn(now, 22050, 2, samples.data(), 2205);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0) << "stopped: silence";
    wire.Ask(0, Op::Command, {2});
    plat::Clock::Advance(100);
    cable->FillLineIn(plat::Clock::PeekMs() * 1000, 22050, 2, samples.data(), 2205);
    // 100 ms of 440 Hz: 44 cycles, so 88 sign changes on each channel.
    int changes = 0;
    for (size_t i = 2; i < samples.size(); i += 2)
        changes += (samples[i] >= 0) != (samples[i - 2] >= 0);
    EXPECT_NEAR(changes, 88, 2);
    EXPECT_EQ(samples[100], samples[101]);
}

}  // namespace

// The decks and the box keep their state on the clock, not on who looks at them: the same stretch
// recorded with a look at every frame and with the looks held back (nothing touches the cable or
// the box for several frames, then one look) leaves the same tape, frame for frame, and the looks
// the two have in common read the same positions and states.
TEST_F(VideoPathTest, HeldBackLooksLeaveTheSameTape) {
    wire.Open(0, deckwire::Protocol::Lanc);
    wire.Open(1, deckwire::Protocol::IrRecord);
    auto blank = cable->FindTape("blank");
    auto sample = cable->FindTape("sample");
    auto finder = [this](const std::string& name) { return cable->FindTape(name); };
    auto send = [&](int driverCode) {
        uint8_t code[5];
        deckwire::Put32(code, deckwire::IrCode(0x12, driverCode));
        code[4] = 1;
        wire.Ask(1, Op::IrSend, {code, code + 5});
    };
    // What happens, at milliseconds from the stretch's start: the record code, two changes of the
    // box's output level (a fade the recorder takes in), the pause code.
    struct Event {
        uint64_t at;
        std::function<void()> act;
    };
    const std::vector<Event> events = {
        {400, [&] { send(20); }},
        {2410, [&] { box_kit::SetMixer(*box, 21, 60); }},
        {2777, [&] { box_kit::SetMixer(*box, 21, 128); }},
        {3215, [&] { send(3); }},
    };
    struct Seen {
        std::vector<std::pair<int, int>> looks;  // source and record deck positions at the common looks
        std::map<int, std::vector<uint8_t>> frames;
        int endPosition = 0, endState = 0;
    };
    // Each stretch starts a whole number of 1001 ms after the last: the same phase against the
    // frame clocks (30 frames to 1001 ms).
    const uint64_t origin = (plat::Clock::PeekMs() / 1001 + 1) * 1001;
    auto record = [&](int version, const std::vector<int>& gaps) {
        const uint64_t start = origin + uint64_t(version) * 20020;
        plat::Clock::Advance(start - plat::Clock::PeekMs());
        blank->Erase();
        devices::DeckOptions deck = cable->GetOptions().decks[1];
        deck.position = 100;
        deck.tape = "blank";
        cable->SetDeck(1, deck);
        {
            auto guard = cable->Lock();
            cable->Deck(0)->LoadTape(sample, 0, plat::Clock::PeekMs());
            cable->Deck(0)->Command(2, plat::Clock::PeekMs());
        }
        box_kit::SetMixer(*box, 21, 128);
        cable->Advance();
        Seen seen;
        size_t next = 0, gap = 0;
        auto goTo = [&](uint64_t at) {
            ASSERT_LE(plat::Clock::PeekMs(), start + at) << "a look moved the clock";
            plat::Clock::Advance(start + at - plat::Clock::PeekMs());
        };
        // Looks on frame moments (1001/30 ms each), as many frames apart as the gaps say in turn.
        for (int frame = 1; frame <= 150;) {
            const uint64_t at = uint64_t(frame) * 1001 / 30;
            while (next < events.size() && events[next].at <= at) {
                goTo(events[next].at);
                events[next++].act();
            }
            goTo(at);
            const int source = wire.Position(0), recorder = wire.Position(1);
            uint8_t luma[720], chroma[720];
            box->OutputLine(240, luma, chroma);
            if (frame % 15 == 0)
                seen.looks.push_back({source, recorder});
            frame += gaps[gap++ % gaps.size()];
        }
        goTo(uint64_t(151) * 1001 / 30);
        seen.endPosition = wire.Position(1);
        seen.endState = wire.State(1);
        cable->Flush();
        std::vector<uint8_t> planes(2 * devices::Tape::kPlane);
        for (int p : blank->RecordedPositions()) {
            blank->Render(p, planes.data(), planes.data() + devices::Tape::kPlane, finder);
            seen.frames[p] = planes;
        }
        return seen;
    };
    const Seen everyFrame = record(0, {1});
    // Held back: 5, 9 and 1 frames between looks, all landing on every 15th frame in turn.
    const Seen heldBack = record(1, {5, 9, 1});
    ASSERT_GT(everyFrame.frames.size(), 20u);
    EXPECT_EQ(heldBack.looks, everyFrame.looks);
    EXPECT_EQ(heldBack.endPosition, everyFrame.endPosition);
    EXPECT_EQ(heldBack.endState, everyFrame.endState);
    ASSERT_EQ(heldBack.frames.size(), everyFrame.frames.size());
    for (const auto& [position, picture] : everyFrame.frames) {
        ASSERT_TRUE(heldBack.frames.count(position)) << position;
        EXPECT_TRUE(heldBack.frames.at(position) == picture) << "the frame at " << position << " differs";
    }
}

namespace {

// On the real clock the cable records on a thread of its own, as a deck records without the
// computer: with nobody using the cable or the box after the record code, the record deck's
// tape fills all the same, each frame the source's next as the box showed it.
TEST(CableRecorder, OnTheRealClockTheDeckRecordsWithNobodyUsingTheCable) {
    kavlo::test::TempRoot root;
    std::shared_ptr<DeckCable> cable = DeckCable::OnBench("COM1");
    auto box = std::dynamic_pointer_cast<devices::Box>(plat::PortIoAt(0x378));
    ASSERT_TRUE(cable && box);
    box->Configure(5000);
    box_kit::SetMixer(*box, 17, 0x80);
    box_kit::SetMixer(*box, 21, 128);
    Wire wire(*cable);
    wire.Open(0, deckwire::Protocol::Lanc);
    wire.Open(1, deckwire::Protocol::IrRecord);
    wire.Ask(0, Op::Command, {2});
    wire.Infrared(1, 20);
    // The deck writes from 45 frames after the code: a second and a half, then a second of frames.
    std::shared_ptr<devices::Tape> blank = cable->FindTape("blank");
    ASSERT_TRUE(blank);
    std::vector<int> recorded;
    for (int look = 0; look < 400 && recorded.size() < 30; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto guard = cable->Lock();
        recorded = blank->RecordedPositions();
    }
    ASSERT_GE(recorded.size(), 30u) << "the recorder took no frames by itself";
    auto guard = cable->Lock();
    std::vector<uint8_t> planes(2 * devices::Tape::kPlane);
    auto finder = [&cable](const std::string& name) { return cable->FindTape(name); };
    std::optional<devices::FrameCode> before;
    for (size_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorded[i], recorded[0] + int(i)) << "a frame left blank";
        devices::Tape::Base base;
        int lines = -1;
        blank->RecordedFrame(recorded[i], &base, &lines);
        EXPECT_EQ(base.tape, "sample");
        EXPECT_EQ(lines, 0);
        blank->Render(recorded[i], planes.data(), planes.data() + devices::Tape::kPlane, finder);
        const auto frameCode = devices::ReadFrameCode(planes.data() + size_t(devices::FrameCodeLine(480)) * 720, 720);
        ASSERT_TRUE(frameCode);
        if (before)
            EXPECT_EQ(frameCode->frame, before->frame + 1);
        before = frameCode;
    }
}

}  // namespace
