// Waiting for a moment of the platform clock without moving it: the clock may be virtual and held by
// a test, so the wait looks at it again every millisecond of real time instead of sleeping through.
#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "plat/Clock.h"

namespace mm {

// Until the clock reaches deadlineMs or done() holds (checked under the lock).
template <class Done>
void WaitForClock(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs, Done done) {
    while (!done()) {
        const uint64_t now = plat::Clock::PeekMs();
        if (now >= deadlineMs)
            return;
        const bool skipping = !plat::Clock::InRealTime();
        const uint64_t slice = skipping ? 1 : std::min<uint64_t>(deadlineMs - now, 20);
        cv.wait_for(lock, std::chrono::milliseconds(slice));
    }
}

}  // namespace mm
