#include <cmath>
#include <functional>
#include <numeric>

#include "BoxFixture.h"

namespace {

class Primitives : public BoxTest {
protected:
    // Puts engine and box into one handshake (port mode bits: 0 edge, 1 nibbles, 2 slow).
    void UseMode(int mode) {
        engine->m_portMode = mode;
        engine->m_control = 0x0D;  // strobe line low, frame closed
        box->Out(2, 0x0D);
        box->SetEdgeStrobes(mode & 1);
        box->ClearAccesses();
    }
};

TEST_F(Primitives, PacketWritesExactlyTheHandshakeSequence) {
    const int c = 2, p1 = 0x11, p2 = 0x84, s0 = 0x05;
    std::vector<Access> fastPulse = {D(0), C(s0)};
    std::vector<Access> slowPulse = {D(0), C(s0), D(0)};
    for (int b : {c, p1, p2, 0}) {
        fastPulse.insert(fastPulse.end(), {D(b), C(s0 ^ 2), C(s0)});
        slowPulse.insert(slowPulse.end(), {D(b), C(s0 ^ 2), D(b), C(s0), D(b)});
    }
    fastPulse.insert(fastPulse.end(), {D(0), C(s0 | 8)});
    slowPulse.insert(slowPulse.end(), {D(0), C(s0 | 8), D(0)});
    const std::pair<int, std::vector<Access>> cases[] = {
        {0, fastPulse},
        {1, {D(0), C(s0), D(c), C(s0 ^ 2), D(p1), C(s0), D(p2), C(s0 ^ 2), D(0), C(s0), D(0), C(s0 | 8)}},
        {4, slowPulse},
        {5, {D(0), C(s0), D(0), D(c), C(s0 ^ 2), D(c), D(p1), C(s0), D(p1), D(p2), C(s0 ^ 2), D(p2), D(0),
             C(s0), D(0), D(0), C(s0 | 8), D(0)}},
    };
    box->TraceAccesses(true);
    box->LogPackets(true);
    for (const auto& [mode, writes] : cases) {
        SCOPED_TRACE(mode);
        UseMode(mode);
        box->ClearPackets();
        engine->SendPacket(c, p1, p2);
        EXPECT_EQ(Writes(), writes);
        EXPECT_EQ(engine->m_control, 0x0Du);
        ASSERT_EQ(box->Packets().size(), 1u);
        EXPECT_EQ(box->Packets()[0].p1, p1);
        EXPECT_EQ(box->Packets()[0].p2, p2);
        EXPECT_EQ(box->BadPackets(), 0u);
        EXPECT_EQ(box->DisplayMode(), 1);
    }
}

TEST_F(Primitives, BlockWriteSequencesAndWhatTheBoxStores) {
    const uint8_t bytes[] = {0xA1, 0xFF, 0xB2, 0xFF, 0xC3};  // stride 2 skips the 0xFF
    const int s = 0x0D;
    const std::pair<int, std::vector<Access>> cases[] = {
        {0, {D(0xA1), C(s ^ 2), C(s), D(0xB2), C(s ^ 2), C(s), D(0xC3), C(s ^ 2), C(s)}},
        {1, {D(0xA1), C(s ^ 2), D(0xB2), C(s), D(0xC3), C(s ^ 2)}},
        {4, {D(0xA1), C(s ^ 2), D(0xA1), C(s), D(0xA1), D(0xB2), C(s ^ 2), D(0xB2), C(s), D(0xB2), D(0xC3),
             C(s ^ 2), D(0xC3), C(s), D(0xC3)}},
        {5, {D(0xA1), C(s ^ 2), D(0xA1), D(0xB2), C(s), D(0xB2), D(0xC3), C(s ^ 2), D(0xC3)}},
    };
    box->TraceAccesses(true);
    for (const auto& [mode, writes] : cases) {
        SCOPED_TRACE(mode);
        UseMode(mode);
        std::fill_n(box->FrameMemory(1), 8, 0);
        engine->SendPacket(2, 0, 0x06);
        engine->SendPacket(2, 0, 0x13);
        box->ClearAccesses();
        engine->WriteBlock(bytes, 3, 2);
        EXPECT_EQ(Writes(), writes);
        EXPECT_EQ(box->FrameMemory(1)[0], 0xA1);
        EXPECT_EQ(box->FrameMemory(1)[1], 0xB2);
        EXPECT_EQ(box->FrameMemory(1)[2], 0xC3);
        EXPECT_EQ(box->BlockBytes(), 3u);
        // Edge strobes leave the line toggled an odd number of times.
        EXPECT_EQ(engine->m_control, (mode & 1) ? uint32_t(s ^ 2) : uint32_t(s));
    }
    // No bytes, no writes.
    box->ClearAccesses();
    engine->WriteBlock(bytes, 0, 1);
    EXPECT_TRUE(Writes().empty());
}

// Every handshake carries a plane to the box and back unchanged, through the field-list memory too.
TEST_F(Primitives, PlanesRoundTripInEveryHandshake) {
    std::vector<uint8_t> out(300), back(300);
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        UseMode(mode);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(i * 7 + mode);
        const int plane = mode % 3 == 0 ? 8 : mode % 3 == 1 ? 16 : 32;
        const int fieldList = mode & 1;
        engine->WritePlane(plane, out.data(), 300, 1, fieldList);
        std::fill(back.begin(), back.end(), 0);
        engine->ReadPlane(plane, back.data(), 300, 1, fieldList);
        EXPECT_EQ(back, out);
        uint8_t* memory = fieldList ? box->FieldListMemory(plane / 16) : box->FrameMemory(plane / 16);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), memory));
        // A nibble read ends with its own end-of-operation.
        EXPECT_EQ(box->LastOperation(), (mode & 2) ? 0x02 : KestorHardware::PlaneCode(plane) | 0x02);
        EXPECT_EQ(engine->m_control & 0xA1, 0x01u);  // direction back to output
    }
}

TEST_F(Primitives, EmptyBlockReadStillTurnsTheLinesRound) {
    UseMode(1);
    box->TraceAccesses(true);
    uint8_t none[1] = {0x77};
    engine->ReadBlock(none, 0, 1);
    size_t reads = 0;
    for (const Access& a : box->Accesses())
        reads += !a.write;
    EXPECT_EQ(reads, 40u);  // four settles
    EXPECT_EQ(Writes(), (std::vector<Access>{C(0xAC), C(0x0D)}));
    EXPECT_EQ(none[0], 0x77);
}

// The register writes of a two-byte read in each of the eight handshakes, from S = 0x0D.
TEST_F(Primitives, BlockReadWritesExactlyTheHandshakeSequence) {
    box->FrameMemory(0)[0] = 0x3C;
    box->FrameMemory(0)[1] = 0xA5;
    box->TraceAccesses(true);
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        UseMode(mode);
        engine->SendPacket(2, 0, 0x06);
        engine->SendPacket(2, 0, (mode & 2) ? 0x09 : 0x02);
        box->ClearAccesses();
        const bool slow = mode & 4;
        int s = 0xAC;  // bit 0 cleared, bits 5 and 7 set
        std::vector<Access> want = {C(s)};
        if (slow)
            want.push_back(D(0));
        int x = 0;
        for (int received : {0x3C, 0xA5}) {
            switch (mode) {
            case 0:
                want.insert(want.end(), {C(s ^ 2), C(s)});
                break;
            case 1:
                s ^= 2;
                want.push_back(C(s));
                break;
            case 2:
                want.insert(want.end(), {C(s ^ 2), C(s), C(s ^ 2), C(s)});
                break;
            case 3:
                want.insert(want.end(), {C(s ^ 2), C(s)});
                break;
            case 4:
                want.insert(want.end(), {C(s ^ 2), D(x), C(s), D(x)});
                break;
            case 5:
                s ^= 2;
                want.insert(want.end(), {C(s), D(x)});
                break;
            case 6:
                want.insert(want.end(), {C(s ^ 2), D(x), C(s), D(x), C(s ^ 2), D(x), C(s), D(x)});
                break;
            default:
                want.insert(want.end(), {C(s ^ 2), D(x), C(s), D(x)});
                break;
            }
            x = received;
        }
        want.push_back(C((s & 0x5F) | 1));
        if (slow)
            want.push_back(D(0xA5));
        uint8_t bytes[2] = {};
        engine->ReadBlock(bytes, 2, 1);
        EXPECT_EQ(Writes(), want);
        EXPECT_EQ(bytes[0], 0x3C);
        EXPECT_EQ(bytes[1], 0xA5);
    }
}

// A port whose status lines are scripted, for decoding tests.
struct ScriptedStatus : plat::PortIo {
    std::vector<uint8_t> statuses;
    size_t next = 0;
    uint8_t In(uint16_t offset) override {
        if (offset == 1)
            return next < statuses.size() ? statuses[next++] : 0;
        return 0;
    }
    void Out(uint16_t, uint8_t) override {}
};

TEST(Nibbles, StatusLinesDecodeThroughTheNibbleTable) {
    kavlo::test::TempRoot root;
    auto port = std::make_shared<ScriptedStatus>();
    plat::AttachPortIo(0x378, port);
    KestorHardware engine(0, 0);
    engine.m_portMode = 3;
    // 1000 then 0111 on status bits 7..4 is 0x0F; and every nibble through its status pattern.
    port->statuses = {0x80, 0x70};
    uint8_t byte = 0;
    engine.ReadBlock(&byte, 1, 1);
    EXPECT_EQ(byte, 0x0F);
    for (int n = 0; n < 16; ++n) {
        const uint8_t lines = static_cast<uint8_t>(((n >> 3) & 1) << 6 | ((~n >> 2) & 1) << 7 | ((n >> 1) & 1) << 5 |
                                                   (n & 1) << 4);
        port->statuses = {lines, 0x80};
        port->next = 0;
        engine.ReadBlock(&byte, 1, 1);
        EXPECT_EQ(byte, n << 4) << n;
    }
    plat::AttachPortIo(0x378, nullptr);
}

TEST_F(Primitives, ProgressReportsEvery30001Bytes) {
    static std::vector<double> reports;
    reports.clear();
    engine->m_progress = [](double f) {
        reports.push_back(f);
        return 1;
    };
    std::vector<uint8_t> block(60002);
    engine->WriteBlock(block.data(), 30000, 1);
    EXPECT_TRUE(reports.empty());
    engine->WriteBlock(block.data(), 30001, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0], 30000.0 / 30001.0);
    reports.clear();
    engine->WriteBlock(block.data(), 60002, 1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_DOUBLE_EQ(reports[1], 60001.0 / 60002.0);
    // Each report comes after its byte reached the box and before the next one did.
    static devices::Box* seen;
    static std::vector<size_t> delivered;
    seen = box.get();
    delivered.clear();
    engine->m_progress = [](double) {
        delivered.push_back(seen->BlockBytes());
        return 1;
    };
    for (int mode : {0, 1, 4, 5}) {
        UseMode(mode);
        engine->WritePlane(8, block.data(), 60002, 1, 0);
    }
    EXPECT_EQ(delivered, (std::vector<size_t>{30001, 60002, 30001, 60002, 30001, 60002, 30001, 60002}));
}

TEST(KestorHardware, RecordAndPortNames) {
    kavlo::test::TempRoot root;
    KestorHardware engine(1, 2);
    engine.SetParallelPort(0x278, nullptr);
    EXPECT_EQ(engine.m_deviceName, "LPT2");
    EXPECT_EQ(engine.m_ecrPort, 0x67A);
    engine.SetParallelPort(0, "LPT3");
    EXPECT_EQ(engine.GetParallelPort(), 0x378);
    EXPECT_EQ(engine.m_deviceName, "LPT3");
    engine.SetParallelPort(0x278, nullptr);
    engine.m_portMode = 6;
    engine.m_imagePath = "C:\\x.rbf";
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        engine.Serialize(ar);
    }
    EXPECT_EQ(file.GetLength(), 4u + 4u + 2u + 4u + 1u + 8u);
    file.SeekToBegin();
    KestorHardware back;
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.m_standard, 1);
    EXPECT_EQ(back.m_format, 2);
    EXPECT_EQ(back.GetParallelPort(), 0x278);
    EXPECT_EQ(back.m_deviceName, "LPT2");
    EXPECT_EQ(back.m_portMode, 6);
    EXPECT_EQ(back.m_imagePath, "C:\\x.rbf");
    EXPECT_EQ(back.GetHeight(), 572);
    Corvane(0).SetStandard(0);
}

TEST(PlaneCode, KnownPlanesAndOthers) {
    EXPECT_EQ(KestorHardware::PlaneCode(8), 0x00);
    EXPECT_EQ(KestorHardware::PlaneCode(16), 0x10);
    EXPECT_EQ(KestorHardware::PlaneCode(32), 0x20);
    EXPECT_EQ(KestorHardware::PlaneCode(64), 0x00);
}

TEST_F(Primitives, I2cWriteTakes85PacketsAndReachesTheChips) {
    engine->SendI2C(0x48, 2, 0xC3);
    EXPECT_EQ(box->PacketCount(1), 85u);
    EXPECT_EQ(box->DecoderRegister(2), 0xC3);
    engine->SendI2C(0x88, 0x6C, 0x94);
    EXPECT_EQ(box->EncoderRegister(0x6C), 0x94);
    EXPECT_EQ(box->DecoderRegister(0x6C), 0x00);
    // Nobody reads the acknowledge: a missing chip goes unnoticed and keeps nothing.
    box->Faults().decoderAbsent = true;
    engine->SendI2C(0x48, 3, 0x55);
    EXPECT_EQ(box->DecoderRegister(3), 0x00);
}

TEST_F(Primitives, MixerRegisterCarriesTenBits) {
    engine->WriteMixerRegister(47, 0x3FF);
    engine->WriteMixerRegister(19, 0x180);
    engine->WriteMixerRegister(64 + 5, 0x2AA);  // the register number keeps six bits
    EXPECT_EQ(box->MixerRegister(47), 0x3FF);
    EXPECT_EQ(box->MixerRegister(19), 0x180);
    EXPECT_EQ(box->MixerRegister(5), 0x2AA);
}

TEST_F(Primitives, DisplayModesAndTheirCommands) {
    box->LogPackets(true);
    for (int mode : {1, 2, 0, 7}) {
        engine->SetDisplayMode(mode);
        EXPECT_EQ(engine->m_displayMode, mode);
    }
    ASSERT_EQ(box->Packets().size(), 4u);
    EXPECT_EQ(box->Packets()[0].p2, 0x84);
    EXPECT_EQ(box->Packets()[1].p2, 0xC4);
    EXPECT_EQ(box->Packets()[2].p2, 0x04);
    EXPECT_EQ(box->Packets()[3].p2, 0x04);
    EXPECT_EQ(box->DisplayMode(), 0);
}

TEST_F(Primitives, FrameWaitOnTheFieldPulse) {
    box->TraceAccesses(true);
    EXPECT_EQ(engine->FrameWait(0), 1);
    EXPECT_TRUE(box->Accesses().empty());
    // The NTSC field pulse rises once a frame.
    engine->m_fieldPulseMask = 0x10;
    const uint64_t t0 = plat::Clock::PeekMs();
    EXPECT_EQ(engine->FrameWait(3), 1);
    EXPECT_LE(plat::Clock::PeekMs() - t0, 4 * 34u);
    // The pulse on the other status bit is never seen: 200 ms and out.
    engine->m_fieldPulseMask = 0x80;
    const uint64_t t1 = plat::Clock::PeekMs();
    EXPECT_EQ(engine->FrameWait(2), 0);
    const uint64_t spent = plat::Clock::PeekMs() - t1;
    EXPECT_GE(spent, 200u);
    EXPECT_LE(spent, 210u);
}

TEST_F(Primitives, FrameWaitTimesOutWithoutFieldPulse) {
    engine->m_fieldPulseMask = 0x10;
    box->Faults().noFieldPulse = true;
    EXPECT_EQ(engine->FrameWait(1), 0);
}

// A status port of the test's own on LPT1 for the library's engine, on the held clock; the port
// goes when the bench does.
template <class Port>
struct StatusBench {
    kavlo::test::TempRoot root;
    kavlo::test::HeldClock clock;
    std::shared_ptr<Port> port = std::make_shared<Port>();
    KestorHardware engine{0, 0};
    explicit StatusBench(uint32_t pulseMask = 0x80) {
        plat::AttachPortIo(0x378, port);
        engine.m_fieldPulseMask = pulseMask;
    }
    ~StatusBench() { plat::AttachPortIo(0x378, nullptr); }
};

// A status bit driven by the clock: a square wave of the given period, or stuck high.
struct ClockedStatus : plat::PortIo {
    uint32_t periodMs = 0;  // 0: stuck high
    uint8_t In(uint16_t offset) override {
        if (offset != 1)
            return 0;
        if (!periodMs)
            return 0x10;
        return (plat::Clock::PeekMs() % periodMs) < periodMs / 2 ? 0x10 : 0x00;
    }
    void Out(uint16_t, uint8_t) override {}
};

TEST(StatusToggles, SquareWavePassesAndAStuckLineFails) {
    StatusBench<ClockedStatus> bench;
    auto& port = bench.port;
    KestorHardware& engine = bench.engine;
    port->periodMs = 10;
    uint64_t t0 = plat::Clock::PeekMs();
    EXPECT_EQ(engine.WaitStatusToggles(0x10), 1);
    uint64_t spent = plat::Clock::PeekMs() - t0;
    EXPECT_GE(spent, 90u);
    EXPECT_LE(spent, 115u);
    port->periodMs = 0;
    t0 = plat::Clock::PeekMs();
    EXPECT_EQ(engine.WaitStatusToggles(0x10), 0);
    spent = plat::Clock::PeekMs() - t0;
    EXPECT_GE(spent, 67u);
    EXPECT_LE(spent, 72u);
    // A wave too slow for 67 ms per cycle fails as well.
    port->periodMs = 200;
    EXPECT_EQ(engine.WaitStatusToggles(0x10), 0);
    // FrameWait: a falling edge 150 ms in does not restart the 200 ms, so the rise at 300 ms is late.
    port->periodMs = 300;
    engine.m_fieldPulseMask = 0x10;
    plat::Clock::Advance(300 - plat::Clock::PeekMs() % 300 + 1);
    EXPECT_EQ(engine.FrameWait(1), 0);
    port->periodMs = 100;
    EXPECT_EQ(engine.FrameWait(2), 1);
}

// An NTSC field pulse on the status line: up for the first half of each frame of 33 367 us, from
// a phase the test may move; it counts the reads.
struct FramePulse : plat::PortIo {
    uint64_t phaseUs = 0;
    int reads = 0;
    uint8_t In(uint16_t offset) override {
        if (offset != 1)
            return 0;
        reads++;
        return (plat::Clock::PeekMs() * 1000 + phaseUs) % 33367 < 16683 ? 0x10 : 0x00;
    }
    void Out(uint16_t, uint8_t) override {}
    // Microseconds since the last rise.
    uint64_t SinceRise() const { return (plat::Clock::PeekMs() * 1000 + phaseUs) % 33367; }
};

// Once it has seen the pulse, FrameWait sleeps until shortly before the next edge instead of
// reading the status for a frame on end, and still returns within a millisecond or two of each
// rise; when the pulse is not where the last ones foretold, it takes the next rise all the same, and
// the one after on time again.
TEST(StatusToggles, FrameWaitSleepsToThePulseAndReturnsAtEachRise) {
    StatusBench<FramePulse> bench(0x10);
    auto& port = bench.port;
    KestorHardware& engine = bench.engine;
    ASSERT_EQ(engine.FrameWait(1), 1);
    EXPECT_LT(port->SinceRise(), 3000u);
    struct Case {
        const char* name;
        uint64_t workMs;   // what the caller does between the waits
        uint64_t shiftUs;  // how far the pulse moves before the wait
        bool asleep;       // the pulses seen so far foretell this one: a few reads only
    } cases[] = {{"back to back", 0, 0, true},
                 {"work in between", 12, 0, true},
                 {"a field's work", 20, 0, true},
                 {"the pulse came 9 ms earlier", 0, 9000, false},
                 {"again from there", 0, 0, false},
                 {"the pulse came 20 ms later", 5, 33367 - 20000, false},
                 {"and again", 3, 0, false},
                 {"on time again", 0, 0, true}};
    for (const Case& c : cases) {
        plat::Clock::Advance(c.workMs);
        port->phaseUs += c.shiftUs;
        // The next rise after the call, where it must return.
        const uint64_t callUs = plat::Clock::PeekMs() * 1000;
        const uint64_t riseUs = callUs + 33367 - port->SinceRise();
        port->reads = 0;
        ASSERT_EQ(engine.FrameWait(1), 1) << c.name;
        const uint64_t backUs = plat::Clock::PeekMs() * 1000;
        EXPECT_GE(backUs, riseUs) << c.name;
        // Where the pulse moved, it may come back late by as much as the pulse moved, but within
        // the field: the rise is taken, never the one a frame later.
        EXPECT_LT(backUs, riseUs + (c.shiftUs ? 16683 : 3000)) << c.name << ", " << port->reads << " reads";
        if (c.asleep) {
            EXPECT_LE(port->reads, 12) << c.name << ": the wait read the status all frame";
        }
    }
}

// On the real clock the wait sleeps between its looks where no pulse seen before foretells the next
// one (the first wait, a pulse that moved): a thread that read the status on end used up its share
// of a busy machine's processor doing so and, when the pulse rose, waited for the other processes'
// turns. A wait lasts a frame here, 200 ms at most: a look a millisecond is at most some 200 reads.
TEST(StatusToggles, OnTheRealClockFrameWaitSleepsBetweenItsLooks) {
    kavlo::test::TempRoot root;
    auto port = std::make_shared<FramePulse>();
    plat::AttachPortIo(0x378, port);
    KestorHardware engine{0, 0};
    engine.m_fieldPulseMask = 0x10;
    for (int wait = 0; wait < 3; ++wait) {
        port->phaseUs += 9000;  // away from where the pulses before foretell it
        port->reads = 0;
        engine.FrameWait(1);
        EXPECT_LE(port->reads, 250) << "wait " << wait;
    }
    plat::AttachPortIo(0x378, nullptr);
}

// A status line that changes on the reads, not the clock: low for two reads, high for two, and
// so on. After one read the thread stalls past every deadline, as on a busy machine, and the line
// changes meanwhile; the waits must take that change rather than time out.
struct StalledStatus : plat::PortIo {
    int reads = 0;
    int stallAfter = -1;
    uint8_t In(uint16_t offset) override {
        if (offset != 1)
            return 0;
        const int i = reads++;
        if (i == stallAfter)
            plat::Clock::Advance(250);
        return (i / 2) % 2 ? 0x10 : 0x00;
    }
    void Out(uint16_t, uint8_t) override {}
};

TEST(StatusToggles, AStalledThreadStillSeesTheLineChange) {
    StatusBench<StalledStatus> bench(0x10);
    auto& port = bench.port;
    KestorHardware& engine = bench.engine;
    struct Case {
        const char* wait;
        int stallAfter;  // the read after which the thread stalls: it saw the line unchanged
        std::function<int()> run;
    };
    const Case cases[] = {
        {"FrameWait", 1, [&] { return engine.FrameWait(1); }},
        // A fall starts the next period's time, so only a stall before a fall can be made good.
        {"WaitStatusToggles", 3, [&] { return engine.WaitStatusToggles(0x10); }},
    };
    for (const Case& c : cases) {
        port->reads = 0;
        port->stallAfter = c.stallAfter;
        EXPECT_EQ(c.run(), 1) << c.wait;
        EXPECT_GT(port->reads, c.stallAfter + 1) << c.wait;
    }
}

TEST_F(Primitives, InitPulseUnconfiguresTheBox) {
    box->TraceAccesses(true);
    engine->ResetControl();
    EXPECT_EQ(Writes(), (std::vector<Access>{C(0x0B), C(0x0B), C(0x0B), C(0x0B), C(0x0F)}));
    EXPECT_EQ(engine->m_control, 0x0Fu);
    EXPECT_FALSE(box->IsConfigured());
}

TEST_F(Primitives, SettleReadsTheDataRegisterTenTimes) {
    box->TraceAccesses(true);
    box->Out(0, 0x5C);
    box->ClearAccesses();
    EXPECT_EQ(engine->SettleDataPort(), 0x5C);
    EXPECT_EQ(box->Accesses().size(), 10u);
}

// Changing the strobe style of an open box announces it, and both sides then speak the new one.
TEST_F(Primitives, StrobeStyleChangeOnAnOpenBox) {
    box->LogPackets(true);
    engine->m_open = 1;
    engine->m_portMode = 1;
    engine->SetPortMode(0);
    EXPECT_EQ(engine->m_portMode, 0);
    EXPECT_FALSE(box->EdgeStrobes());
    ASSERT_GE(box->Packets().size(), 1u);
    EXPECT_EQ(box->Packets()[0].p2, 0x0D);
    std::vector<uint8_t> out(64), back(64);
    std::iota(out.begin(), out.end(), 1);
    engine->WritePlane(8, out.data(), 64, 1, 0);
    engine->ReadPlane(8, back.data(), 64, 1, 0);
    EXPECT_EQ(back, out);
    // Within one strobe style only the mode is stored.
    box->ClearPackets();
    engine->SetPortMode(4);
    EXPECT_TRUE(box->Packets().empty());
    EXPECT_EQ(engine->m_portMode, 4);
}

// Only the fast nibble handshake works on this port: every other one reads back wrong.
TEST_F(Primitives, FailingHandshakesCorruptReadsOnly) {
    box->Faults().failingHandshakes = 0xFF & ~(1u << 3);
    std::vector<uint8_t> out(32), back(32);
    std::iota(out.begin(), out.end(), 0);
    for (int mode : {3, 1, 7, 2}) {
        UseMode(mode);
        engine->WritePlane(8, out.data(), 32, 1, 0);
        engine->ReadPlane(8, back.data(), 32, 1, 0);
        EXPECT_EQ(back == out, mode == 3) << mode;
    }
}

}  // namespace
