// The pace of a poll for a position that moves a frame at a time: on the held clock, where only
// the poll's own sleeps move time here, every move is seen within a millisecond of its coming,
// with a few looks a frame instead of one every millisecond.
#include <gtest/gtest.h>

#include <vector>

#include "kavlo/HeldClock.h"
#include "model/Timecode.h"
#include "output/FramePoll.h"
#include "plat/Clock.h"

namespace {

class FramePollTest : public kavlo::test::HeldClockTest {
protected:
    ~FramePollTest() override { Timecode::SetFramesPerSecond(30); }

    // A position that stands still until `startMs` from now, then moves a frame at a time at the
    // frame rate, polled until it has moved `frames` times (or a bound on the looks runs out).
    // The moves' delays from their edges, and the looks taken while the position moved.
    struct Polled {
        std::vector<int> lags;
        int movingLooks = 0;
    };
    static Polled Poll(FramePoll& poll, int startMs, int frames, int workMs = 0) {
        const int fps = Timecode::GetFramesPerSecond();
        const uint64_t start = plat::Clock::PeekMs() + uint64_t(startMs);
        auto position = [&](uint64_t now) { return now < start ? 0 : int((now - start) * fps / 1000); };
        auto edge = [&](int frame) { return start + (uint64_t(frame) * 1000 + fps - 1) / fps; };
        Polled out;
        int seen = 0;
        for (int looks = 0; looks < 100000 && seen < frames; ++looks) {
            const uint64_t now = plat::Clock::PeekMs();
            const int p = position(now);
            if (p != seen) {
                out.lags.push_back(int(now - edge(p)));
                seen = p;
            }
            if (now >= start)
                ++out.movingLooks;
            if (workMs > 0 && p != 0) {
                // The work of a pass on what it saw, before the poll is paced.
                plat::Clock::Advance(uint64_t(workMs));
                poll.Pace(p, DWORD(plat::Clock::PeekMs()), DWORD(now));
                continue;
            }
            poll.Pace(p, DWORD(now));
        }
        return out;
    }
};

TEST_F(FramePollTest, SeesEveryMoveWithinAMillisecondWithAFewLooksAFrame) {
    struct Case {
        int fps, startMs;
    };
    for (const Case& c : {Case{30, 0}, Case{30, 17}, Case{25, 9}}) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, moving from " << c.startMs << " ms");
        Timecode::SetFramesPerSecond(c.fps);
        FramePoll poll;
        const Polled polled = Poll(poll, c.startMs, 60);
        ASSERT_EQ(polled.lags.size(), 60u);
        for (size_t i = 0; i < polled.lags.size(); ++i)
            ASSERT_LE(polled.lags[i], 1) << "move " << i + 1;
        // Looking every millisecond would be 33 or 40 looks a frame.
        EXPECT_LE(polled.movingLooks, 60 * (FramePoll::kLead + 3));
    }
}

// Passes that work a few milliseconds on each look (a maker's run) see every move within a
// millisecond all the same: the next frame is timed from the look, not from the work's end.
TEST_F(FramePollTest, WorkAfterEachLookDoesNotMakeTheLooksLate) {
    for (int workMs : {3, 8, 20}) {
        SCOPED_TRACE(testing::Message() << workMs << " ms of work a look");
        FramePoll poll;
        const Polled polled = Poll(poll, 5, 90, workMs);
        ASSERT_EQ(polled.lags.size(), 90u);
        for (size_t i = 0; i < polled.lags.size(); ++i)
            ASSERT_LE(polled.lags[i], 1 + workMs) << "move " << i + 1;
    }
}

// A position that stood still a while after moving (a paused deck) is looked at every
// millisecond, so that its next move, whenever it comes, is seen at once.
TEST_F(FramePollTest, APositionStandingStillIsLookedAtEveryMillisecond) {
    FramePoll poll;
    poll.Pace(0, DWORD(plat::Clock::PeekMs()));
    poll.Pace(1, DWORD(plat::Clock::PeekMs()));  // a move
    const Polled polled = Poll(poll, 250, 5);    // stands still at "0" from here for 250 ms
    ASSERT_EQ(polled.lags.size(), 5u);
    for (int lag : polled.lags)
        EXPECT_LE(lag, 1);
}

// Right after a move the poll goes on at once for the rounds it was given, then sleeps.
TEST_F(FramePollTest, RoundsRightAfterAMoveDoNotWait) {
    FramePoll poll(3);
    poll.Pace(0, DWORD(plat::Clock::PeekMs()));
    const uint64_t moved = plat::Clock::PeekMs();
    for (int round = 0; round < 3; ++round) {
        poll.Pace(1, DWORD(moved));
        EXPECT_EQ(plat::Clock::PeekMs(), moved) << "round " << round;
    }
    poll.Pace(1, DWORD(moved));
    EXPECT_EQ(plat::Clock::PeekMs(), moved + 1000 / 30 - FramePoll::kLead);
}

}  // namespace
