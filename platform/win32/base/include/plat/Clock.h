// The one platform clock behind GetTickCount, timeGetTime, Sleep, wait time-outs and every
// simulated device. Real time by default; in virtual time, Sleep and each read of the clock skip it
// forward, so long waits and busy polls cost no real time. Virtual time never runs slower than
// real time.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

class Clock {
public:
    // Milliseconds since an arbitrary start. A read in virtual time advances the clock by 1 ms.
    static uint64_t NowMs();
    // The same without the read step (for the platform's own bookkeeping).
    static uint64_t PeekMs();
    // Microsecond reading, for performance counters.
    static uint64_t NowUs();
    // The same without the read step.
    static uint64_t PeekUs();

    // Wall-clock microseconds since 1970 (UTC), moved on by the same virtual skips.
    static int64_t WallUs();

    static void SetVirtual(bool on);
    static bool IsVirtual();

    // For tests that count milliseconds: while held, real time stops flowing into the clock; it
    // moves only by Advance, by virtual-time reads and sleeps, and by timed waits that run out
    // (by the time they waited). Releasing lets real time count again (the clock jumps forward).
    static void HoldRealTime(bool on);
    static bool IsRealTimeHeld();
    // Real time flows into the clock: it is neither in virtual time nor held.
    static bool InRealTime() { return !IsVirtual() && !IsRealTimeHeld(); }
    // For a test that leaves moving the held clock to the reads and sleeps of one piece of the code
    // under test for a while (a tape run's worker, whose commands are timed on the clock): off, a
    // timed wait that runs out does so after its time in real time and leaves the clock where it
    // is, so that a thread polling on a timer cannot move the clock on while a busy machine holds
    // that code back. On by default.
    static void SetWaitsMoveHeldClock(bool on);
    static bool DoWaitsMoveHeldClock();

    // Moves virtual time forward and wakes timed waits whose deadline passed.
    static void Advance(uint64_t ms);

    // Sleep of the platform: real in real time; in virtual time an advance and a yield, without the
    // yield when no other thread has looked at the clock since the caller last did (a sleep of 0
    // always yields).
    static void SleepMs(uint32_t ms);

    // Registers a function called after every virtual skip (used by the wait machinery).
    using SkipHook = void (*)();
    static void SetSkipHook(SkipHook hook);

    // Paced time, for tests that drive the held clock themselves in steps: a device waiting for a
    // moment (Pacer::Await) leaves moving the clock to the driver instead of skipping ahead, and the
    // driver lets every device finish what fell due (WaitForPacers) before its next step. So no
    // thread can run ahead of another that a busy machine starved.
    static void SetPaced(bool on);
    static bool IsPaced();
    // Waits until no pacer has work that fell due; false if one stayed busy for realMs of real time.
    static bool WaitForPacers(uint32_t realMs = 10000);

    // One device's waits on a paced clock.
    class Pacer {
    public:
        Pacer() = default;
        ~Pacer() { Rest(); }
        Pacer(const Pacer&) = delete;
        Pacer& operator=(const Pacer&) = delete;
        // Waits until the clock reaches dueMs (true) or stop() says so (false, looked at every real
        // millisecond). From the moment the clock reaches dueMs the pacer counts as busy, until its
        // next Await or Rest.
        bool Await(uint64_t dueMs, const std::function<bool()>& stop);
        // Nothing due is left undone.
        void Rest();

    private:
        friend class Clock;
        uint64_t due_ = 0;
        bool waiting_ = false;
        bool busy_ = false;
    };
};

}  // namespace plat
