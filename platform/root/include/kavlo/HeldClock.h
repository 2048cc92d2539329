// The clock every timing test runs on: virtual time with real time held, so the clock moves only
// when the test or the code under test advances it (Advance, Sleep, virtual reads, timed waits that
// run out). A busy machine can then never shift what a test measures.
#pragma once
#include <gtest/gtest.h>

#include "plat/Clock.h"

namespace kavlo::test {

// Holds the platform clock for the life of the object and gives it back to real time afterwards.
// Paced, devices that wait for a moment leave moving the clock to the test (its pump loop), which
// lets them finish what fell due before each step.
class HeldClock {
public:
    explicit HeldClock(bool paced = false) {
        plat::Clock::SetVirtual(true);
        plat::Clock::HoldRealTime(true);
        plat::Clock::SetPaced(paced);
    }
    ~HeldClock() {
        plat::Clock::SetPaced(false);
        plat::Clock::HoldRealTime(false);
        plat::Clock::SetVirtual(false);
    }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;
};

// Base of every fixture on the virtual clock. The clock is held before the fixture's own members
// are built and released after they are gone.
class HeldClockTest : public ::testing::Test {
private:
    HeldClock clock_;
};

}  // namespace kavlo::test
