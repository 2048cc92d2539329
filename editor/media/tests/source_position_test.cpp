#include <gtest/gtest.h>

#include "clip_kit.h"
#include "media/SourcePosition.h"
#include "media_kit.h"

using mediatest::kSecond;

namespace {

struct Positions {
    ASourcePosition position{nullptr, nullptr, nullptr, nullptr};
    HRESULT Set(LONGLONG current, DWORD currentFlags, LONGLONG stop, DWORD stopFlags) {
        return position.SetPositions(&current, currentFlags, &stop, stopFlags);
    }
};

TEST(SourcePosition, RelativeAndIncrementalSeeks) {
    Positions p;
    ASSERT_EQ(p.Set(10 * kSecond, AM_SEEKING_AbsolutePositioning, 3 * kSecond, AM_SEEKING_IncrementalPositioning), S_OK);
    EXPECT_EQ(p.position.GetStart(), 10 * kSecond);
    EXPECT_EQ(p.position.GetStop(), 13 * kSecond);
    // The stream moved on; a relative seek counts from the start, not from where it is.
    p.position.m_llCurrent = 11 * kSecond;
    p.Set(2 * kSecond, AM_SEEKING_RelativePositioning, kSecond, AM_SEEKING_RelativePositioning);
    EXPECT_EQ(p.position.GetStart(), 12 * kSecond);
    EXPECT_EQ(p.position.GetStop(), 14 * kSecond);
    EXPECT_EQ(p.position.m_llCurrent, 12 * kSecond);
    // Neither flag: the same start again, current back to it.
    p.position.m_llCurrent = 13 * kSecond;
    p.Set(0, AM_SEEKING_NoPositioning, 0, AM_SEEKING_NoPositioning);
    EXPECT_EQ(p.position.m_llCurrent, 12 * kSecond);
    // Incremental on the start is not supported: traced and ignored.
    p.Set(kSecond, AM_SEEKING_IncrementalPositioning, 0, AM_SEEKING_NoPositioning);
    EXPECT_EQ(p.position.GetStart(), 12 * kSecond);

    LONGLONG duration = 0, current = 0, stop = 0;
    p.position.GetDuration(&duration);
    EXPECT_EQ(duration, 2 * kSecond);
    p.position.GetPositions(&current, &stop);
    EXPECT_EQ(stop, 14 * kSecond);
    DWORD caps = 0;
    p.position.GetCapabilities(&caps);
    EXPECT_EQ(caps, 0x7Fu);
}

TEST(SourcePosition, SecondsAndRates) {
    Positions p;
    ASSERT_EQ(p.position.put_CurrentPosition(1.5), S_OK);
    EXPECT_EQ(p.position.GetStart(), 15000000);
    ASSERT_EQ(p.position.put_StopTime(4.0), S_OK);
    EXPECT_EQ(p.position.GetStop(), 4 * kSecond);
    REFTIME seconds = 0;
    p.position.get_Duration(&seconds);
    EXPECT_DOUBLE_EQ(seconds, 2.5);

    struct Case {
        double rate;
        LONGLONG streamTime;
    } cases[] = {
        {1.0, 4 * kSecond},
        {2.0, 2 * kSecond},
        {2.5, 2 * kSecond},   // the rate cut to a whole number
        {3.99, 4 * kSecond / 3},
        {0.5, 8 * kSecond},   // slow rates stretch instead of dividing by zero
    };
    for (const Case& c : cases) {
        ASSERT_EQ(p.position.SetRate(c.rate), S_OK);
        EXPECT_EQ(p.position.ToStreamTime(p.position.GetStart() + 4 * kSecond), c.streamTime) << c.rate;
    }
    // Any rate is taken and answered again; one of 0 or below divides nothing.
    for (double rate : {0.0, -1.0}) {
        ASSERT_EQ(p.position.SetRate(rate), S_OK);
        double stored = 1;
        p.position.GetRate(&stored);
        EXPECT_EQ(stored, rate);
        EXPECT_EQ(p.position.ToStreamTime(p.position.GetStart() + 4 * kSecond), 4 * kSecond) << rate;
    }
}

}  // namespace
