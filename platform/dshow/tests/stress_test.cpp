// State changes under load: stopping a running graph from another thread, and loops of run, pause,
// seek and stop, end without deadlock. A bounded number of cycles; the bound on the wait for the
// worker thread only guards against a hang.
#include <thread>

#include "GraphFixture.h"

namespace graphtest {
namespace {

class Stress : public GraphTest {
protected:
    void Build() {
        source = Add(new TestSource(VideoType(24), 1000 * kFrame, kFrame), u"Source");
        invert = Add(new InvertFilter, u"Invert");
        renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
        ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(invert, PINDIR_INPUT), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(PinOf(invert, PINDIR_OUTPUT), PinOf(renderer, PINDIR_INPUT), nullptr), S_OK);
    }
    TestSource* source = nullptr;
    InvertFilter* invert = nullptr;
    IBaseFilter* renderer = nullptr;
};

TEST_F(Stress, StopFromAnotherThreadWhileRunning) {
    Build();
    for (int cycle = 0; cycle < 30; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(control->Run(), S_OK);
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::thread stopper([&] {
            // Let some frames through at times that vary with the cycle.
            while (invert->transformed.load() < 3 + cycle % 5)
                std::this_thread::yield();
            control->Stop();
            SetEvent(done);
        });
        const DWORD waited = WaitForSingleObject(done, 60000);
        ASSERT_EQ(waited, DWORD(WAIT_OBJECT_0)) << "Stop did not come back";
        stopper.join();
        CloseHandle(done);
        OAFilterState fs;
        EXPECT_EQ(control->GetState(0, &fs), S_OK);
        EXPECT_EQ(fs, State_Stopped);
        LONGLONG zero = 0;
        seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        invert->transformed = 0;
    }
}

TEST_F(Stress, RunPauseSeekStopLoops) {
    Build();
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        for (int cycle = 0; cycle < 100; ++cycle) {
            control->Run();
            if (cycle % 3 == 0)
                control->Pause();
            LONGLONG at = (cycle * 37 % 900) * kFrame;
            seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
            if (cycle % 2)
                control->Run();
            control->Stop();
        }
        SetEvent(done);
    });
    ASSERT_EQ(WaitForSingleObject(done, 120000), DWORD(WAIT_OBJECT_0)) << "the loops hung";
    worker.join();
    CloseHandle(done);
    // Still in working order: a last run plays to the end from a late position.
    LONGLONG at = 995 * kFrame;
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    DrainEvents();
    plat::dshow::ClearRenderedSamples(renderer);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    EXPECT_EQ(Running(renderer).size(), 5u);
}

}  // namespace
}  // namespace graphtest
