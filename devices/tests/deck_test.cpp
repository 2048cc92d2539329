// One simulated deck on its own: the transport's speeds, tape ends, what each protocol reports,
// seeks, the record and pause latencies, and how an infrared deck answers its remote's codes.
// Moments are handed in; nothing here waits.
#include <gtest/gtest.h>

#include <memory>

#include "DeckCableWire.h"
#include "devices/SimDeck.h"
#include "devices/VideoGrid.h"

namespace {

using devices::DeckOptions;
using devices::Protocol;
using devices::SimDeck;

std::shared_ptr<devices::Tape> LongTape(bool timecode = true) {
    devices::TapeDescription d;
    d.id = 3;
    d.leader = 100;
    d.length = 100000;
    d.timecode = timecode;
    return std::make_shared<devices::Tape>("long", d, "");
}

SimDeck MakeDeck(Protocol protocol, int position = 1000, bool timecode = true) {
    DeckOptions o;
    o.protocol = protocol;
    o.position = position;
    SimDeck deck(0, o, LongTape(timecode));
    deck.SetFramesPerSecond(25, 0);
    return deck;
}

TEST(SimDeck, EveryStateMovesTheTapeAtItsSpeed) {
    struct Case {
        int state;
        int after;  // position after a second at 25 frames a second, from 1000
        bool picture;
    } cases[] = {
        {2, 1025, true},  {5, 1300, false}, {4, 700, false}, {6, 1100, true},  {7, 900, true},
        {9, 1012, true},  {15, 975, true},  {17, 987, true}, {3, 1000, true},  {1, 1000, false},
        {13, 1025, true}, {14, 1000, false},
    };
    for (const Case& c : cases) {
        SimDeck deck = MakeDeck(Protocol::Lanc);
        ASSERT_TRUE(deck.Command(c.state, 5000)) << c.state;
        deck.Advance(6000);
        EXPECT_EQ(deck.Position(), c.after) << c.state;
        EXPECT_EQ(deck.At(5500).picture, c.picture) << c.state;
        EXPECT_EQ(deck.State(), c.state);
    }
    // A command the deck does not have is refused: Control-S has no slow motion.
    SimDeck s = MakeDeck(Protocol::ControlS);
    EXPECT_FALSE(s.Command(9, 0));
    EXPECT_FALSE(s.Command(0, 0));
    EXPECT_TRUE(s.Command(2, 0));
}

// Set playing at any moment of a frame, and again after a pause that stopped it within one, the
// deck shows the frame it stood on until the next frame of the video grid begins, then one frame
// of the tape a frame of the grid: what the box takes of it and what the record deck writes
// change at the same moments.
TEST(SimDeck, PlayingFramesChangeOnTheVideoGrid) {
    const devices::VideoRate rate = devices::VideoRate::OfFramesPerSecond(30);
    for (const uint64_t start : {5000u, 5007u, 5020u, 5033u}) {
        SimDeck deck = MakeDeck(Protocol::Lanc);
        deck.SetFramesPerSecond(30, 0);
        uint64_t playAt = start;
        int from = 1000;
        for (int round = 0; round < 2; round++) {
            ASSERT_TRUE(deck.Command(2, playAt));
            EXPECT_EQ(deck.At(playAt).Frame(), from) << start;
            const uint64_t first = devices::VideoFrameAtUs(playAt * 1000, rate) + 1;
            for (uint64_t k = first; k < first + 40; k++) {
                const int shown = from + int(k - first) + 1;
                EXPECT_EQ(deck.AtUs(devices::VideoFrameStartUs(k, rate) + 1).Frame(), shown) << start << " " << k;
                EXPECT_EQ(deck.AtUs(devices::VideoFrameStartUs(k, rate) - 1).Frame(), shown - 1) << start << " " << k;
            }
            // Paused part way through a frame, played again 77 ms later.
            const uint64_t pauseAt = devices::VideoFrameStartUs(first + 40, rate) / 1000 + 13;
            ASSERT_TRUE(deck.Command(3, pauseAt));
            from = deck.At(pauseAt).Frame();
            playAt = pauseAt + 77;
        }
    }
}

TEST(SimDeck, WindingStopsAtTheTapeEnds) {
    SimDeck deck = MakeDeck(Protocol::ControlM, 1000);
    deck.Command(2, 0);
    deck.Advance(40000);  // 1000 frames of play
    EXPECT_EQ(deck.ReportedPosition(40000), 1000 + 0) << "the Control-M counter starts where the tape was loaded";
    deck.Command(4, 40000);
    deck.Advance(100000);
    EXPECT_EQ(deck.State(), 1);
    EXPECT_EQ(deck.Position(), -100) << "the start of the leader";
    EXPECT_EQ(deck.ReportedPosition(100000), 0) << "and its counter starts again";
    deck.Command(5, 100000);
    deck.Advance(200000000);
    EXPECT_EQ(deck.State(), 1);
    EXPECT_EQ(deck.Position(), 100000);
}

TEST(SimDeck, EachProtocolReportsItsOwnPosition) {
    // LANC with the tape's timecode: the tape position, frame by frame, of the frame the frame
    // clock takes at the end of the current one (half a millisecond into the next).
    SimDeck lanc = MakeDeck(Protocol::Lanc, 1000);
    EXPECT_TRUE(lanc.UsesTimecode());
    lanc.Command(2, 0);
    EXPECT_EQ(lanc.ReportedPosition(199), 1005);
    EXPECT_EQ(lanc.ReportedPosition(200), 1006);
    // While the cable's infrared light is busy, the last position read before stays.
    lanc.AddBusyWindow(300, 900);
    EXPECT_EQ(lanc.ReportedPosition(850), 1008);
    EXPECT_EQ(lanc.ReportedPosition(1000), 1026);

    // Without timecode on the tape a LANC deck counts whole seconds from where the tape went in.
    SimDeck counter = MakeDeck(Protocol::Lanc, 1000, false);
    EXPECT_FALSE(counter.UsesTimecode());
    counter.Command(2, 0);
    EXPECT_EQ(counter.ReportedPosition(1900), 25);
    EXPECT_EQ(counter.ReportedPosition(2000), 50);

    // A Control-M counter runs ahead of the tape.
    SimDeck m = MakeDeck(Protocol::ControlM, 0);
    m.Command(2, 0);
    EXPECT_EQ(m.ReportedPosition(1000000), 25017);

    for (Protocol p : {Protocol::ControlS, Protocol::IrSource, Protocol::IrRecord}) {
        SimDeck d = MakeDeck(p);
        EXPECT_FALSE(d.ReportsStatus());
        EXPECT_EQ(d.ReportedPosition(0), SimDeck::kNoPosition);
    }
}

TEST(SimDeck, SeeksWindCueAndEndAsAsked) {
    struct Case {
        int target;
        int flags;
        int result;
        int endState;
        int windState;  // the state seen on the way
    } cases[] = {
        {6000, deckwire::kSeekPause, 0, 3, 5},
        {6000, deckwire::kSeekCallerPlays, 2, 3, 5},
        {6000, 0, 0, 1, 5},
        {6000, deckwire::kSeekPause | deckwire::kSeekLowSpeed, 0, 3, 6},
        {200, deckwire::kSeekPause, 0, 3, 4},
        {1010, deckwire::kSeekPause, 0, 3, 2},  // near: cued at play speed
        {200000, deckwire::kSeekPause, 3, 1, 1},  // past the tape
    };
    for (const Case& c : cases) {
        SimDeck deck = MakeDeck(Protocol::Lanc, 1000);
        ASSERT_TRUE(deck.StartSeek(c.target, c.flags, 1000));
        EXPECT_EQ(deck.State(), c.windState) << c.target;
        deck.Advance(600000);
        ASSERT_TRUE(deck.Seek().done) << c.target;
        EXPECT_EQ(deck.Seek().result, c.result) << c.target;
        EXPECT_EQ(deck.State(), c.endState) << c.target;
        if (c.result != 3) {
            EXPECT_EQ(deck.Position(), c.target);
        }
    }

    // The deck seeks on its counter: a Control-M deck lands where its counter reads the target.
    SimDeck m = MakeDeck(Protocol::ControlM, 0);
    m.StartSeek(5000, deckwire::kSeekPause, 0);
    m.Advance(600000);
    EXPECT_EQ(m.ReportedPosition(600000), 5000);
    EXPECT_EQ(m.Position(), 4996);

    // Cancelled half way, it stops where it is.
    SimDeck c = MakeDeck(Protocol::Lanc, 1000);
    c.StartSeek(30000, deckwire::kSeekPause, 0);
    c.CancelSeek(10000);
    EXPECT_EQ(c.Seek().result, deckwire::kSeekCancelled);
    EXPECT_EQ(c.State(), 1);
    EXPECT_EQ(c.Position(), 4000);

    // Scripted outcomes: a failure after half a second, and a result given to a seek that arrives.
    SimDeck f = MakeDeck(Protocol::Lanc, 1000);
    f.ScriptSeek(deckwire::kSeekFailed, 500);
    f.StartSeek(30000, deckwire::kSeekPause, 0);
    f.Advance(499);
    EXPECT_FALSE(f.Seek().done);
    f.Advance(500);
    EXPECT_EQ(f.Seek().result, deckwire::kSeekFailed);
    SimDeck g = MakeDeck(Protocol::Lanc, 1000);
    g.ScriptSeek(deckwire::kSeekPlayNext, 999999);
    g.StartSeek(1005, deckwire::kSeekPause, 0);
    g.Advance(100000);
    EXPECT_EQ(g.Seek().result, deckwire::kSeekPlayNext);

    // Decks that report no position cannot seek.
    SimDeck s = MakeDeck(Protocol::ControlS);
    EXPECT_FALSE(s.StartSeek(10, 1, 0));
}

TEST(SimDeck, RecordingStartsAndStopsLateByTheLatencies) {
    DeckOptions o;
    o.protocol = Protocol::ControlS;
    o.recordLatency = 45;
    o.pauseLatency = 3;
    SimDeck deck(1, o, LongTape());
    deck.SetFramesPerSecond(25, 0);
    deck.Command(23, 500);
    deck.Command(22, 1017);
    EXPECT_EQ(deck.State(), 22) << "it says so at once";
    deck.Command(23, 5033);
    deck.Advance(10000);
    // Counted in frames from the command's frame (25), whatever its moment in it: frame 70 is the
    // first written and frame 128 the first not, each taken by a recorder as the next begins.
    EXPECT_FALSE(deck.At(2839).writing);
    EXPECT_TRUE(deck.At(2840).writing) << "45 frames after the command";
    EXPECT_TRUE(deck.At(5159).writing);
    EXPECT_FALSE(deck.At(5160).writing) << "3 frames after the pause";
    EXPECT_EQ(deck.Position(), 0 + 58);
    EXPECT_EQ(deck.State(), 23);
    // A pause before the deck was ready writes nothing.
    deck.Command(22, 20000);
    deck.Command(23, 21000);
    deck.Advance(30000);
    EXPECT_FALSE(deck.At(20000 + 1800).writing);
    EXPECT_EQ(deck.Position(), 58);
    // One that takes effect after the heads start still ends the writing by its latency: record
    // in frame 750 and pause in frame 794 write frames 795 and 796.
    deck.Command(22, 30000);
    deck.Command(23, 31760);
    EXPECT_EQ(deck.State(), 22) << "still readying";
    deck.Advance(40000);
    EXPECT_FALSE(deck.At(31839).writing);
    EXPECT_TRUE(deck.At(31840).writing);
    EXPECT_TRUE(deck.At(31919).writing);
    EXPECT_FALSE(deck.At(31920).writing);
    EXPECT_EQ(deck.Position(), 60);
    EXPECT_EQ(deck.State(), 23);
}

TEST(SimDeck, AnInfraredDeckAnswersItsOwnRemote) {
    auto deckWith = [](int recUnpause, int playUnpause) {
        DeckOptions o;
        o.protocol = Protocol::IrRecord;
        o.codeSet = 0x12;
        o.minBursts = 2;
        o.recUnpause = recUnpause;
        o.playUnpause = playUnpause;
        o.recordLatency = 0;
        SimDeck deck(1, o, LongTape());
        deck.SetFramesPerSecond(25, 0);
        return deck;
    };
    auto send = [](SimDeck& deck, int command, uint64_t end, int bursts = 3, int set = 0x12) {
        deck.InfraredCode(deckwire::IrCode(set, devices::DriverCode(command)), bursts, end);
        deck.Advance(end);
    };
    SimDeck deck = deckWith(3, 3);
    send(deck, 22, 1000, 3, 0x13);
    EXPECT_EQ(deck.State(), 1) << "another set's code";
    send(deck, 22, 1000, 1);
    EXPECT_EQ(deck.State(), 1) << "too few bursts";
    send(deck, 22, 1200);
    EXPECT_EQ(deck.State(), 22);
    EXPECT_TRUE(deck.Log().back().infrared);
    send(deck, 3, 1400);
    EXPECT_EQ(deck.State(), 23) << "pause while recording is record pause";

    // What takes it out of record pause depends on the deck.
    struct Case {
        int recUnpause;
        int sent;
        int state;
    } cases[] = {{3, 3, 22}, {3, 22, 23}, {3, 2, 23}, {20, 22, 22}, {20, 3, 23}, {2, 2, 22}};
    for (const Case& c : cases) {
        SimDeck d = deckWith(c.recUnpause, 3);
        send(d, 22, 100);
        send(d, 3, 200);
        ASSERT_EQ(d.State(), 23);
        send(d, c.sent, 300);
        EXPECT_EQ(d.State(), c.state) << c.recUnpause << " " << c.sent;
    }
    SimDeck p = deckWith(3, 2);
    send(p, 2, 100);
    send(p, 3, 200);
    send(p, 3, 300);
    EXPECT_EQ(p.State(), 3) << "this deck leaves play pause by play";
    send(p, 2, 400);
    EXPECT_EQ(p.State(), 2);
    // Left in record pause, it stops by itself after five minutes.
    SimDeck t = deckWith(3, 3);
    send(t, 22, 100);
    send(t, 3, 200);
    t.Advance(200 + 299999);
    EXPECT_EQ(t.State(), 23);
    t.Advance(200 + 300000);
    EXPECT_EQ(t.State(), 1);
}

TEST(SimDeck, CommandNumbersAndDriverCodesMapBothWays) {
    for (int c = 1; c <= 24; ++c)
        EXPECT_EQ(devices::CommandOfDriverCode(devices::DriverCode(c)), c);
    EXPECT_EQ(devices::DriverCode(6), 7);
    EXPECT_EQ(devices::DriverCode(14), 23);
    EXPECT_EQ(devices::CommandOfDriverCode(24), 16);
    EXPECT_EQ(devices::DriverCode(25), 0);
    EXPECT_EQ(devices::CommandOfDriverCode(0), 0);
}

}  // namespace
