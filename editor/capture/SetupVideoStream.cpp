/*
 * Picks the mixer and capture stream modes by timing frames over the printer port, and stores them
 * in the shared settings. SetupVideoStream finds out whether ECP works, runs two processor tests
 * and chooses one of six tables; RunBranch walks that table and stores the first pair whose port
 * test passes, or else the fallback. The half-rate flag has to be cleared before the table runs,
 * because the branch code can only set it. The first-time flag set at the end makes later calls
 * return at once.
 */
#include "capture/SetupVideoStream.h"

#include <cmath>

#include "KestorPlus.h"
#include "capture/Diskometer.h"
#include "capture/HardwareManager.h"
#include "media/FilterWrappers.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "timeapi.h"

namespace {

const char* YesNo(bool yes) { return yes ? "TRUE" : "FALSE"; }

// One candidate pair of a branch, and what it stores when its port test passes.
struct Trial {
    int mixer, capture;
    bool ecp, half;
    // The stored values are separate from the tested ones, although every table below gives the
    // same mixer and rate in both.
    int useMixer;
    bool useHalf;
};

// What a branch stores when no trial passes (with half, at half rate); with check set, the stored
// pair is tested at full rate and a failure asks for half rate.
struct Fallback {
    int mixer, capture;
    bool half, check, checkEcp;
};

struct Branch {
    const char* name;
    Trial trials[2];
    Fallback fallback;
};

// {mixer, capture, ecp, half, mixer stored, half stored}
const Branch kFastEcp = {"FastPentiumWithEcp", {{3, 1, true, false, 3, false}, {0, 1, true, false, 0, false}},
                         {0, 1, true, false, false}};
// The only table with check set: if both half-rate trials fail, 0/0 is stored at full rate, then
// timed with ECP, and half rate is added only if that test fails too.
const Branch kSlowEcp = {"SlowPentiumWithEcp", {{3, 1, true, true, 3, true}, {0, 1, true, true, 0, true}},
                         {0, 0, false, true, true}};
const Branch kFastCompatible = {"FastPentiumWithCompatiblePort",
                                {{4, 1, false, false, 4, false}, {4, 1, false, true, 4, true}},
                                {4, 0, false, false, false}};
// Has the same trials as the fast table, full rate before half; only the fallback differs, storing
// 4/0 at half rate.
const Branch kSlowCompatible = {"SlowPentiumWithCompatiblePort",
                                {{4, 1, false, false, 4, false}, {4, 1, false, true, 4, true}},
                                {4, 0, false, true, false}};
const Branch kFastBidirectional = {"FastPentiumWithBidirectionalPort",
                                   {{0, 1, false, false, 0, false}, {0, 1, false, true, 0, true}},
                                   {5, 1, false, false, false}};
// The first trial is at half rate and the second at full rate with capture 0, so a port that fails
// the first can still end at full rate.
const Branch kSlowBidirectional = {"SlowPentiumWithBidirectionalPort",
                                   {{0, 1, false, true, 0, true}, {0, 0, false, false, 0, false}},
                                   {5, 0, false, true, false}};

void WriteStreams(Settings& settings, int mixer, int capture, bool half) {
    settings.SetMixerOutStream(mixer);
    settings.SetCaptureOutStream(capture);
    settings.SetUseIndeo(capture != 0);
    // A false value leaves the flag as it was, so the caller must have cleared it beforehand.
    if (half)
        SetUseHalfFrameRate(true);
}

void RunBranch(CpuStressTest& test, Settings& settings, const Branch& branch, bool fastCpu) {
    LogMessage("-- %s()\n", branch.name);
    // Order is preference: the first pair that passes is stored and the later ones are never
    // timed.
    for (const Trial& t : branch.trials) {
        if (test.TestPortSpeed(t.mixer, t.capture, t.ecp, t.half, fastCpu)) {
            WriteStreams(settings, t.useMixer, t.capture, t.useHalf);
            return;
        }
    }
    const Fallback& f = branch.fallback;
    WriteStreams(settings, f.mixer, f.capture, f.half);
    if (f.check && !test.TestPortSpeed(f.mixer, f.capture, f.checkEcp, false, false))
        SetUseHalfFrameRate(true);
}

}  // namespace

const char* GetStreamModeName(int mode) {
    static const char* const names[] = {"VMRA", "YVU9S", "YVU9", "YVU9R", "NIBXL", "CHEW"};
    // The bound must grow with the array, or a new mode is logged as "?".
    return mode >= 0 && mode < 6 ? names[mode] : "?";
}

void SetUseHalfFrameRate(bool half) {
    if (Settings* settings = GetSettings())
        settings->SetUseHalfFrameRate(half);
}

CpuStressTest::CpuStressTest(Clock clock) : m_clock(clock ? clock : &::timeGetTime) {}

int CpuStressTest::CpuStress(int cycles) {
    m_cycles = cycles;
    // A limit below 1 passes without reading the clock or touching the priority.
    if (cycles < 1) {
        LogMessage("-- CpuStress(%d) : %s\n", cycles, "Pass");
        return 1;
    }
    HANDLE process = ::GetCurrentProcess();
    HANDLE thread = ::GetCurrentThread();
    // Both priorities are read before raising, so that the end of the test can put them back.
    const DWORD priorityClass = ::GetPriorityClass(process);
    const int threadPriority = ::GetThreadPriority(thread);
    // A system that refuses real-time priority leaves the test at the priority it has.
    const bool raised = ::SetPriorityClass(process, REALTIME_PRIORITY_CLASS) != FALSE;
    if (raised)
        ::SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);

    m_start = m_clock();
    // Being volatile keeps the compiler from dropping the square roots, whose result is otherwise
    // unused.
    volatile double sum = 0;
    int pass = 1;
    for (int i = 0; i < cycles && pass; ++i) {
        for (int j = 0; j < 10000; ++j) {
            // Unsigned subtraction stays right when the millisecond count wraps to 0. An elapsed
            // 1000 still passes and 1001 fails; the break leaves only the inner loop, and pass
            // ends the outer one.
            if (m_clock() - m_start >= 1001) {
                pass = 0;
                break;
            }
            sum = sum + std::sqrt(static_cast<double>(j) * j + static_cast<double>(i) * i);
        }
    }

    if (raised) {
        ::SetThreadPriority(thread, threadPriority);
        ::SetPriorityClass(process, priorityClass);
    }
    LogMessage("-- CpuStress(%d) : %s\n", cycles, pass ? "Pass" : "Fail");
    return pass;
}

int CpuStressTest::TestPortSpeed(int mixerMode, int captureMode, bool ecp, bool halfRate, bool fastCpu) {
    HardwareManager* hardware = GetHardwareManager();
    Settings* settings = GetSettings();
    // Without hardware or settings the answer is the same 0 as for a port that is too slow.
    if (!hardware || !settings)
        return 0;
    auto* box = static_cast<KestorPlus*>(hardware->EnsureKestor());
    hardware->CloseKestor();
    const int ms = box->GetFrameCaptureTime(mixerMode, captureMode, ecp ? 1 : 0, settings->GetMixerPort());
    int threshold = settings->GetVideoStandard() ? settings->GetPalFrameTimeThreshold()
                                                 : settings->GetNtscFrameTimeThreshold();
    // The doubling comes before the processor allowance: a threshold of 40 becomes 84 at half rate
    // and 90 with a fast processor, so 89 ms passes and 90 ms fails.
    if (halfRate)
        threshold = 2 * threshold + 4;
    if (fastCpu)
        threshold += 6;
    const bool pass = ms < threshold;
    LogMessage("-- Parallel port speed + decomp: %d ms per frame, %s -> %s%s\n", ms, GetStreamModeName(mixerMode),
               GetStreamModeName(captureMode), ecp ? ", ECP" : "");
    LogMessage("-- Success = %s%s\n", YesNo(pass), halfRate ? " [Half frame rate]" : "");
    return pass ? 1 : 0;
}

int CheckEcp() {
    Settings* settings = GetSettings();
    HardwareManager* hardware = GetHardwareManager();
    if (settings) {
        settings->SetCaptureOutStream(0);
        settings->SetMixerOutStream(0);
    }
    const int ecp = hardware ? hardware->CanUseEcp() : 0;
    LogMessage("-- CanUseEcp(): %s\n", ecp ? "YES" : "NO");
    return ecp;
}

void FullStreamEvaluation(CpuStressTest& test) {
    // Each row is mixer, capture and ECP, all timed at full rate without the fast-processor
    // allowance.
    static const int pairs[9][3] = {{5, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 1}, {0, 1, 0},
                                    {3, 1, 1}, {4, 1, 0}, {4, 1, 0}, {4, 0, 0}};
    LogMessage("-- Full stream evaluation --\n");
    for (const auto& p : pairs)
        test.TestPortSpeed(p[0], p[1], p[2] != 0, false, false);
    LogMessage("-- End\n");
}

int SetupVideoStream() {
    CpuStressTest test;
    return SetupVideoStream(test);
}

int SetupVideoStream(CpuStressTest& test) {
    Settings* settings = GetSettings();
    HardwareManager* hardware = GetHardwareManager();
    if (!settings || !hardware || settings->GetSetupVideoStream())
        return 1;
    if (settings->GetTimecodeMode() == 2)
        FullStreamEvaluation(test);
    LogMessage("\n-- SetupVideoStream --\n");
    ReleaseVideoCapturer();

    const bool ecp = CheckEcp() != 0;
    // The first result selects the fast or slow table; the extra 6 ms in the port tests needs both
    // to pass.
    const bool fast = test.CpuStress(settings->GetSpeedLimit1()) != 0;
    const bool faster = test.CpuStress(settings->GetSpeedLimit2()) != 0;
    settings->SetUsingEcp(ecp);
    SetUseHalfFrameRate(false);

    const Branch* branch;
    if (ecp)
        branch = fast ? &kFastEcp : &kSlowEcp;
    else if (hardware->GetPortType() == KR_NIBBLE)
        branch = fast ? &kFastCompatible : &kSlowCompatible;
    else
        branch = fast ? &kFastBidirectional : &kSlowBidirectional;
    RunBranch(test, *settings, *branch, fast && faster);
    // Set even when only the fallback was stored, so a failed set of trials is not repeated on the
    // next call.
    settings->SetSetupVideoStream(TRUE);

    LogMessage("-- Mixer out   : %s\n", GetStreamModeName(settings->GetMixerOutStream()));
    LogMessage("-- Capture out : %s\n", GetStreamModeName(settings->GetCaptureOutStream()));
    LogMessage("-- Use Indeo   : %s\n\n", YesNo(settings->GetUseIndeo() != FALSE));
    if (Diskometer* meter = Diskometer::GetExisting())
        meter->ShowQuality(settings->GetUseIndeo());
    return 1;
}
