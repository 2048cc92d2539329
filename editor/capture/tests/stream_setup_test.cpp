// The video stream set-up over the bench's box: every branch driven by the bench's frame capture
// times and a processor clock of the test's own, the settings it writes, and nothing done once
// the set-up has run.
#include <fstream>
#include <memory>

#include "../../output/tests/deck_kit.h"
#include "capture/HardwareManager.h"
#include "capture/SetupVideoStream.h"
#include "devices/Box.h"
#include "plat/PortIo.h"

using deck_kit::DeckTest;

namespace {

// The processor test's clock: one millisecond per hundred reads, so 7 cycles (70,000 reads) pass
// and 12 (120,000 reads) fail; or a clock that never moves, or one that jumps a second a read.
enum Cpu { slow, fast, faster };
Cpu g_cpu = faster;
DWORD g_reads = 0;
DWORD TestClock() {
    // Counted before use, so the first read after a reset is number 1.
    ++g_reads;
    switch (g_cpu) {
    // Any two reads are at least 2000 ms apart, more than the one second the processor test
    // allows.
    case slow: return g_reads * 2000;
    // Whole division: 70,000 reads make 700 ms, and 120,000 would make 1200 ms.
    case fast: return g_reads / 100;
    default: return 0;
    }
}

class StreamSetupTest : public DeckTest {
protected:
    // SetupVideoStream is given only the processor test, so the hardware has to be reachable
    // through the application object.
    StreamSetupTest() { app.m_pHardwareManager = &hardware; }
    ~StreamSetupTest() override {
        // The member hardware is destroyed after this body, so the application's pointer to it is
        // cleared here, and the port is freed of any box a test put there.
        hardware.DeleteKestor();
        app.m_pHardwareManager = NULL;
        plat::AttachPortIo(0x378, nullptr);
    }
    void AppendBench(const std::string& text) {
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << text;
    }
    // A box of the test's own behind LPT1: without an ECR, and with data lines that may not turn.
    void PlainPort(bool bidirectional) {
        auto box = std::make_shared<devices::Box>(false);
        box->Faults().notBidirectional = !bidirectional;
        plat::AttachPortIo(0x378, box);
    }
    int Run(Cpu cpu) {
        // Clock and count start afresh for each run, so g_reads afterwards counts that run alone.
        g_cpu = cpu;
        g_reads = 0;
        CpuStressTest test(&TestClock);
        return SetupVideoStream(test);
    }

    HardwareManager hardware;
};

// With Default=60 no ECP pair is quick enough for the fast processor, and the result is 0,1 at
// half rate. Adding 0,1,1,0=45 lets that same pair pass, so it is stored at full rate.
TEST_F(StreamSetupTest, EachBranchStoresItsPair) {
    struct Case {
        const char* name;
        int port;  // 0 ECP, 1 bidirectional, 2 compatible
        Cpu cpu;
        const char* times;  // [Frame capture times] lines, keyed mixer,capture,ecp,port
        int mixer, capture;
        bool half;
    } cases[] = {
        {"fast ECP, first pair", 0, faster, "", 3, 1, false},
        {"fast ECP, none passes", 0, fast, "Default=60\n", 0, 1, true},
        {"fast ECP, second pair", 0, fast, "Default=60\n0,1,1,0=45\n", 0, 1, false},
        {"slow ECP, first pair at half rate", 0, slow, "", 3, 1, true},
        {"slow ECP, none passes, own stream too slow", 0, slow, "Default=200\n", 0, 0, true},
        {"slow ECP, none passes, own stream in time", 0, slow, "Default=200\n0,0,1,0=40\n", 0, 0, false},
        {"fast bidirectional, half rate", 1, fast, "", 0, 1, true},
        {"fast bidirectional, none passes", 1, faster, "Default=200\n", 5, 1, false},
        {"slow bidirectional, own stream", 1, slow, "0,1,0,0=200\n0,0,0,0=40\n", 0, 0, false},
        {"slow bidirectional, none passes", 1, slow, "Default=200\n", 5, 0, true},
        {"fast compatible, none passes", 2, fast, "", 4, 0, false},
        {"fast compatible, half rate", 2, fast, "4,1,0,0=90\n", 4, 1, true},
        {"slow compatible, full rate", 2, slow, "4,1,0,0=40\n", 4, 1, false},
        {"slow compatible, none passes", 2, slow, "", 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropped before the bench changes, so that nothing learnt about the previous case's port
        // is carried over.
        hardware.DeleteKestor();
        Bench(std::string("[Ports]\r\nLPT1=box\r\nCOM1=deckcable\r\n[Box]\r\nECR=") + (c.port ? "0" : "1") +
              "\r\n[Frame capture times]\r\n" + c.times);
        // Has to follow Bench, as it puts its own box in place of the bench's. The bidirectional
        // cases need only ECR=0.
        if (c.port == 2)
            PlainPort(false);
        // With the flag still set from the case before, the set-up would return without measuring
        // anything.
        settings->SetSetupVideoStream(FALSE);
        // Starts as the opposite of the expected value, so the check below shows that the set-up
        // wrote it.
        settings->SetUseHalfFrameRate(!c.half);
        EXPECT_EQ(Run(c.cpu), 1);
        EXPECT_EQ(settings->GetMixerOutStream(), c.mixer);
        EXPECT_EQ(settings->GetCaptureOutStream(), c.capture);
        EXPECT_EQ(settings->GetUseIndeo() != FALSE, c.capture == 1) << "Indeo follows the capture stream";
        EXPECT_EQ(settings->GetUseHalfFrameRate() != FALSE, c.half);
        EXPECT_TRUE(settings->GetSetupVideoStream());
    }
}

TEST_F(StreamSetupTest, NothingIsMeasuredOnceTheStreamIsSetUp) {
    settings->SetSetupVideoStream(TRUE);
    settings->SetMixerOutStream(3);
    settings->SetCaptureOutStream(1);
    settings->SetUseHalfFrameRate(TRUE);
    EXPECT_EQ(Run(faster), 1);
    EXPECT_EQ(g_reads, 0u) << "no processor test";
    EXPECT_EQ(settings->GetMixerOutStream(), 3);
    EXPECT_EQ(settings->GetCaptureOutStream(), 1);
    EXPECT_TRUE(settings->GetUseHalfFrameRate());
    EXPECT_EQ(hardware.m_pKestor, nullptr) << "the box was not touched";
}

// The cases sit on the limits: 45 ms passes and 46 fails for full rate without PAL on a slow
// processor, 57 and 58 with PAL. Half rate allows about twice the time.
TEST_F(StreamSetupTest, PortSpeedThresholds) {
    // {PAL, half, fast processor, frame time, passes}
    struct Case {
        BOOL pal;
        bool half, fastCpu;
        int ms;
        bool pass;
    } cases[] = {
        {FALSE, false, false, 45, true}, {FALSE, false, false, 46, false}, {TRUE, false, false, 57, true},
        {TRUE, false, false, 58, false}, {TRUE, true, true, 125, true},   {TRUE, true, true, 126, false},
        {FALSE, true, false, 95, true},  {FALSE, false, true, 52, false},
    };
    CpuStressTest test(&TestClock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        settings->SetVideoStandard(c.pal);
        // Default applies to every pair that has no line of its own, so the pair asked for below
        // takes exactly this time.
        Bench("[Ports]\r\nLPT1=box\r\n[Frame capture times]\r\nDefault=" + std::to_string(c.ms) + "\r\n");
        EXPECT_EQ(test.TestPortSpeed(0, 1, false, c.half, c.fastCpu), c.pass ? 1 : 0);
    }
}

TEST_F(StreamSetupTest, ProcessorTestStopsAtOneSecond) {
    g_reads = 0;
    g_cpu = fast;
    CpuStressTest test(&TestClock);
    EXPECT_EQ(test.CpuStress(7), 1);
    // Set back so that the count checked below belongs to the failing run only.
    g_reads = 0;
    EXPECT_EQ(test.CpuStress(12), 0);
    // One second is 100,000 reads of this clock. The 200 beyond that leave room for the reads
    // around the limit, while all 12 cycles would need 120,000.
    EXPECT_LE(g_reads, 100200u) << "stops at the limit instead of running every cycle";
    EXPECT_EQ(test.CpuStress(0), 1);
    // Checked after a run that stopped early, so the way out at the limit has to restore the
    // priority too.
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS))
        << "priorities restored";
}

}  // namespace
