// The one platform clock behind GetTickCount, timeGetTime, Sleep, wait time-outs and every
// simulated device. Real time by default; in virtual time, Sleep and each read of the clock skip it
// forward, so long waits and busy polls cost no real time. Virtual time never runs slower than
// real time.
#pragma once
#include <cstdint>

namespace plat {

class Clock {
public:
    // Milliseconds since an arbitrary start. A read in virtual time advances the clock by 1 ms.
    static uint64_t NowMs();
    // The same without the read step (for the platform's own bookkeeping).
    static uint64_t PeekMs();
    // Microsecond reading, for performance counters.
    static uint64_t NowUs();

    // Wall-clock microseconds since 1970 (UTC), moved on by the same virtual skips.
    static int64_t WallUs();

    static void SetVirtual(bool on);
    static bool IsVirtual();

    // For tests that count milliseconds: while held, real time stops flowing into the clock; it
    // moves only by Advance, by virtual-time reads and sleeps, and by timed waits that run out
    // (by the time they waited). Releasing lets real time count again (the clock jumps forward).
    static void HoldRealTime(bool on);
    static bool IsRealTimeHeld();

    // Moves virtual time forward and wakes timed waits whose deadline passed.
    static void Advance(uint64_t ms);

    // Sleep of the platform: real in real time; in virtual time an advance and a yield.
    static void SleepMs(uint32_t ms);

    // Registers a function called after every virtual skip (used by the wait machinery).
    using SkipHook = void (*)();
    static void SetSkipHook(SkipHook hook);
};

}  // namespace plat
