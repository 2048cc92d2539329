// Playing a graph of a test source, an in-place transform and the recording video renderer on the
// virtual clock: pause shows the first frame, run presents each frame at its time, a seek flushes
// and restarts the stamps at 0, the stop position ends the stream, and EC_COMPLETE comes once.
#include "GraphFixture.h"

namespace graphtest {
namespace {

class Playback : public GraphTest {
protected:
    void Build(REFERENCE_TIME duration = 10 * kFrame) {
        source = Add(new TestSource(VideoType(24), duration, kFrame), u"Source");
        invert = Add(new InvertFilter, u"Invert");
        renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
        ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(invert, PINDIR_INPUT), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(PinOf(invert, PINDIR_OUTPUT), PinOf(renderer, PINDIR_INPUT), nullptr), S_OK);
    }
    void PauseAndSettle() {
        control->Pause();
        OAFilterState fs;
        ASSERT_EQ(control->GetState(20000, &fs), S_OK);
        ASSERT_EQ(fs, State_Paused);
    }
    // Waits (in real time, bounded only against a hang) until the graph's threads got there.
    template <class F>
    bool WaitFor(F done) {
        for (int i = 0; i < 20000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    long FrameBytes() const { return long(VideoType(24).GetSampleSize()); }

    // Four frames of `frame` each from a source straight into a video renderer.
    void ConnectFourFrames(REFERENCE_TIME frame) {
        source = Add(new TestSource(VideoType(24), 4 * frame, frame), u"Source");
        renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
        ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(renderer, PINDIR_INPUT), nullptr), S_OK);
    }
    // After the test's steps took the clock half a frame past each frame's time: the graph ended and
    // showed every frame after its time, within the frame.
    void ExpectEachFrameShownHalfAFrameLate(REFERENCE_TIME frame) {
        ASSERT_EQ(WaitComplete(), S_OK);
        auto played = Running(renderer);
        ASSERT_EQ(played.size(), 4u);
        for (size_t i = 1; i < played.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(played[i].streamTime, played[i].start + frame / 2);
            EXPECT_LT(played[i].streamTime, played[i].start + frame);
        }
    }

    TestSource* source = nullptr;
    InvertFilter* invert = nullptr;
    IBaseFilter* renderer = nullptr;
};

TEST_F(Playback, RunsPausesSeeksAndCompletesOnce) {
    Build();
    PauseAndSettle();
    // The paused frame is frame 0, shown before the graph runs.
    auto shown = plat::dshow::RenderedSamples(renderer);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].paused);
    EXPECT_EQ(shown[0].hash, InvertedFrameHash(0, FrameBytes()));

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 10u);
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].start, REFERENCE_TIME(i) * kFrame);
        EXPECT_EQ(played[i].hash, InvertedFrameHash(LONGLONG(i), FrameBytes()));
        // Never shown before its time, and the clock moved on to it.
        EXPECT_GE(played[i].streamTime, played[i].start);
        EXPECT_LT(played[i].streamTime, played[i].start + kFrame);
    }
    EXPECT_EQ(DrainEvents(), std::vector<long>{});  // exactly one EC_COMPLETE
    LONGLONG pos = 0;
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, 10 * kFrame);

    // Seek while paused to frames 4..7: a flush, a new paused frame, stamps from 0, end at the stop.
    control->Pause();
    plat::dshow::ClearRenderedSamples(renderer);
    LONGLONG start = 4 * kFrame, stop = 7 * kFrame;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    OAFilterState fs;
    ASSERT_EQ(control->GetState(20000, &fs), S_OK);
    shown = plat::dshow::RenderedSamples(renderer);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().paused);
    EXPECT_EQ(shown.back().hash, InvertedFrameHash(4, FrameBytes()));
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, 4 * kFrame);

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    played = Running(renderer);
    ASSERT_EQ(played.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(played[i].start, REFERENCE_TIME(i) * kFrame);
        EXPECT_EQ(played[i].hash, InvertedFrameHash(LONGLONG(4 + i), FrameBytes()));
    }
    EXPECT_EQ(DrainEvents(), std::vector<long>{});
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, 7 * kFrame);
    EXPECT_EQ(control->Stop(), S_OK);
}

TEST_F(Playback, SeekWhileRunningRestartsFromTheNewPosition) {
    Build(50 * kFrame);
    source->Stream()->HoldAt(3);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Running(renderer).size() == 3; }));
    LONGLONG start = 40 * kFrame;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    OAFilterState fs;
    control->GetState(0, &fs);
    EXPECT_EQ(fs, State_Running);  // the graph runs on by itself after the seek
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 13u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(played[i].hash, InvertedFrameHash(LONGLONG(i), FrameBytes()));
    // After the jump the stamps start at 0 again and the frames are 40..49.
    for (size_t i = 3; i < played.size(); ++i) {
        EXPECT_EQ(played[i].start, REFERENCE_TIME(i - 3) * kFrame);
        EXPECT_EQ(played[i].hash, InvertedFrameHash(LONGLONG(40 + i - 3), FrameBytes()));
    }
    EXPECT_EQ(DrainEvents(), std::vector<long>{});
    LONGLONG pos = 0;
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, 50 * kFrame);
}

TEST_F(Playback, StopKeepsThePositionAndRunGoesOnFromIt) {
    Build(20 * kFrame);
    source->Stream()->HoldAt(5);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Running(renderer).size() == 5; }));
    ASSERT_EQ(control->Stop(), S_OK);
    LONGLONG stoppedAt = 0;
    seeking->GetCurrentPosition(&stoppedAt);
    EXPECT_GE(stoppedAt, 4 * kFrame);
    EXPECT_LT(stoppedAt, 5 * kFrame);
    source->Stream()->HoldAt(-1);
    plat::dshow::ClearRenderedSamples(renderer);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 16u);
    // The first frame shown again is the one at the stop position, stamped 0.
    EXPECT_EQ(played[0].start, 0);
    EXPECT_EQ(played[0].hash, InvertedFrameHash(4, FrameBytes()));
}

TEST_F(Playback, EventHandleIsSetWhileEventsWaitAndTheHostMayResetIt) {
    Build(2 * kFrame);
    OAEVENT handle = 0;
    ASSERT_EQ(events->GetEventHandle(&handle), S_OK);
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitForSingleObject(h, 20000), DWORD(WAIT_OBJECT_0));
    // Manual reset: it stays set until the queue is read empty.
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_OBJECT_0));
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(p1, S_OK);
    EXPECT_EQ(events->FreeEventParams(code, p1, p2), S_OK);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    // The host signals it to wake its own thread and resets it again.
    SetEvent(h);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_OBJECT_0));
    ResetEvent(h);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    // Set by hand with nothing queued, a read finds nothing and clears it, so a reader cannot spin.
    SetEvent(h);
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
}

TEST_F(Playback, CompleteComesOnceEveryRendererHasSeenEndOfStream) {
    Build(2 * kFrame);
    auto* longer = Add(new TestSource(VideoType(24), 6 * kFrame, kFrame), u"Longer");
    IBaseFilter* second = AddNew(CLSID_VideoRenderer, u"Second");
    ASSERT_EQ(graph->ConnectDirect(longer->Out(), PinOf(second, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    // By then the longer stream has played out too.
    EXPECT_EQ(Running(second).size(), 6u);
    EXPECT_EQ(Running(renderer).size(), 2u);
    EXPECT_EQ(DrainEvents(), std::vector<long>{});
}

TEST_F(Playback, PositionsInSecondsThroughIMediaPosition) {
    Build(25 * kFrame);
    auto* position = Query<IMediaPosition>(graph, IID_IMediaPosition);
    ASSERT_NE(position, nullptr);
    REFTIME length = 0;
    EXPECT_EQ(position->get_Duration(&length), S_OK);
    EXPECT_DOUBLE_EQ(length, 1.0);
    EXPECT_EQ(position->put_CurrentPosition(0.4), S_OK);
    EXPECT_EQ(position->put_StopTime(0.6), S_OK);
    REFTIME now = 0, stop = 0;
    position->get_CurrentPosition(&now);
    position->get_StopTime(&stop);
    EXPECT_DOUBLE_EQ(now, 0.4);
    EXPECT_DOUBLE_EQ(stop, 0.6);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    EXPECT_EQ(Running(renderer).size(), 5u);  // frames 10..14
    position->get_CurrentPosition(&now);
    EXPECT_DOUBLE_EQ(now, 0.6);
    position->Release();
}

TEST_F(Playback, AtDoubleRateTheStreamRunsInHalfTheTime) {
    Build(10 * kFrame);
    ASSERT_EQ(seeking->SetRate(2.0), S_OK);
    double rate = 0;
    seeking->GetRate(&rate);
    EXPECT_EQ(rate, 2.0);
    EXPECT_EQ(seeking->SetRate(0), E_INVALIDARG);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 10u);
    // The source stamps its samples in stream time: half a frame apart.
    EXPECT_EQ(played[9].start, 9 * kFrame / 2);
    EXPECT_LT(played[9].streamTime, 5 * kFrame);
    LONGLONG pos = 0;
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, 10 * kFrame);  // in media time
}

// On a paced clock a renderer waits for the clock to be moved (by the test's steps, or by the
// threads it waits for) instead of moving it on itself: a graph that plays beside another thread on
// the same clock cannot run the clock ahead of that thread.
TEST_F(Playback, OnAPacedClockTheRendererWaitsForTheClockToBeMoved) {
    const REFERENCE_TIME frame = 10 * 10000000LL;  // ten seconds: far more than any real-time wait
    ConnectFourFrames(frame);
    plat::Clock::SetPaced(true);  // given back by the held clock at the end
    ASSERT_EQ(control->Run(), S_OK);
    // Frame 0 is due at once; then each step takes the clock half a frame past the next frame's time.
    for (size_t shown = 1; shown <= 4; ++shown) {
        ASSERT_TRUE(WaitFor([&] { return Running(renderer).size() >= shown; })) << shown;
        plat::Clock::Advance(shown == 1 ? 15000 : 10000);
    }
    ExpectEachFrameShownHalfAFrameLate(frame);
}

// A held clock whose timed waits leave it where it is belongs to one thread of the code under test
// (a tape run's worker): a graph playing beside it waits for that thread to move the clock, as on a
// paced clock, and so does the sound's end.
TEST_F(Playback, OnAHeldClockMovedByAnotherThreadTheRenderersWaitForIt) {
    struct WaitsMoveAgain {
        ~WaitsMoveAgain() { plat::Clock::SetWaitsMoveHeldClock(true); }
    } again;
    const REFERENCE_TIME frame = 10 * 10000000LL;
    ConnectFourFrames(frame);
    plat::Clock::SetWaitsMoveHeldClock(false);
    ASSERT_EQ(control->Run(), S_OK);
    for (size_t shown = 1; shown <= 4; ++shown) {
        ASSERT_TRUE(WaitFor([&] { return Running(renderer).size() >= shown; })) << shown;
        const uint64_t at = plat::Clock::PeekMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(plat::Clock::PeekMs(), at) << "the graph moved the clock after frame " << shown;
        EXPECT_EQ(Running(renderer).size(), shown) << "a frame before its time";
        plat::Clock::Advance(shown == 1 ? 15000 : 10000);
    }
    ExpectEachFrameShownHalfAFrameLate(frame);
}

}  // namespace
}  // namespace graphtest
