#include <gtest/gtest.h>

#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kavlo/AviFixture.h"
#include "media/MediaTypes.h"
#include "media/QuartzWnd.h"
#include "plat/Clock.h"
#include "media_kit.h"

using mediatest::MediaTest;

namespace {

constexpr REFERENCE_TIME kFrame30 = 10000000 / 30;

// A host that plays the platform's test source of numbered frames (and a tone, when asked)
// through the renderers, as the player window plays its filters.
class TestHost : public QuartzWnd {
public:
    explicit TestHost(CWnd* notify) : QuartzWnd(WS_CHILD | WS_CLIPSIBLINGS, 0, CRect(0, 0, 64, 48), notify) {}
    // Builds a graph of the number of frames; 1 when built.
    int Build(int frames, bool withSound = false) {
        StartGraph();
        AddSource(graphtest::VideoType(24), frames * kFrame30, kFrame30);
        if (withSound)
            AddSource(graphtest::AudioType(), frames * kFrame30, 1000000);
        int built = SetVideoWindow(TRUE);
        m_duration = frames;  // the player window takes it from its play list
        return built;
    }
    void Pass() {
        CSingleLock lock(GetGraphLock(), TRUE);
        PositionPass();
    }
    int Duration() const { return m_duration.load(); }

private:
    void AddSource(const CMediaType& type, REFERENCE_TIME duration, REFERENCE_TIME unit) {
        auto* source = new graphtest::TestSource(type, duration, unit);
        source->AddRef();
        IGraphBuilder* graph = GetGraphBuilder().Get();
        EXPECT_EQ(graph->AddFilter(source, nullptr), S_OK);
        EXPECT_EQ(graph->Render(source->Out()), S_OK);
        source->Release();
    }
};

class GraphHost : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        Timecode::SetFramesPerSample(2);
        Timecode::SetVideoStandard(0);  // 30 frames a second, 15 samples
        notify.CreateEx(0, AfxRegisterWndClass(0), "notify", WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0);
    }
    void TearDown() override {
        notify.DestroyWindow();
        MediaTest::TearDown();
    }
    // The host's messages posted so far, in order.
    std::vector<MSG> Drain() {
        std::vector<MSG> got;
        MSG msg;
        while (PeekMessage(&msg, notify.GetSafeHwnd(), QuartzWnd::msgEnded, QuartzWnd::msgPosition, PM_REMOVE))
            got.push_back(msg);
        return got;
    }
    // Waits on the held clock until the host posts the message; what came until then.
    std::vector<MSG> WaitFor(UINT message) {
        std::vector<MSG> got;
        for (;;) {
            bool seen = false;
            for (const MSG& m : Drain()) {
                got.push_back(m);
                seen = seen || m.message == message;
            }
            if (seen)
                return got;
            Sleep(10);
        }
    }
    static int Count(const std::vector<MSG>& messages, UINT id) {
        int n = 0;
        for (const MSG& m : messages)
            n += m.message == id;
        return n;
    }
    CWnd notify;
};

TEST_F(GraphHost, SeeksAreClippedAndPositionsPostedOnlyOnChange) {
    TestHost host(&notify);
    ASSERT_EQ(host.Build(300), 1);
    EXPECT_TRUE(host.IsBuilt());
    EXPECT_EQ(host.GetDuration(), 300);

    size_t mark = Mark();
    host.SetMediaPosition(400);
    EXPECT_NE(LogSince(mark).find("QuartzWnd::SetMediaPosition: clipping position(400) to duration(300)-1\n"),
              std::string::npos);
    EXPECT_EQ(host.GetMediaPosition(), 299);
    host.SetMediaPosition(-5);  // passed on as it is
    EXPECT_EQ(static_cast<int>(host.GetMediaPosition()), 0);

    host.SetMediaPosition(50);
    EXPECT_EQ(host.GetMediaPosition(), 50);
    host.Pass();
    host.Pass();
    Sleep(1000);  // ten passes of the position thread
    std::vector<MSG> got = Drain();
    std::vector<LPARAM> reported;
    for (const MSG& m : got)
        if (m.message == QuartzWnd::msgPosition)
            reported.push_back(m.lParam);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 50);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), 50), 1);
    EXPECT_EQ(Count(got, QuartzWnd::msgEnded), 0);
}

TEST_F(GraphHost, SteppingRunsToEitherEndAndPostsTheEnd) {
    TestHost host(&notify);
    ASSERT_EQ(host.Build(300), 1);
    host.SetRate(10.0);
    DWORD start = timeGetTime();
    host.Play();
    EXPECT_TRUE(host.IsStepping());
    EXPECT_FALSE(host.IsRunning());
    std::vector<MSG> got = WaitFor(QuartzWnd::msgEnded);
    // The last position follows the end in the same pass.
    while ((got.back().message != QuartzWnd::msgPosition || got.back().lParam != 299)) {
        for (const MSG& m : Drain())
            got.push_back(m);
        Sleep(1);
    }
    DWORD elapsed = timeGetTime() - start;
    EXPECT_GE(elapsed, 950u);  // 299 frames at ten times 30 a second
    EXPECT_FALSE(host.IsStepping());
    EXPECT_EQ(host.GetMediaPosition(), 299);
    // The positions shown on the way only grow.
    LPARAM last = -1;
    for (const MSG& m : got)
        if (m.message == QuartzWnd::msgPosition) {
            EXPECT_GT(m.lParam, last);
            last = m.lParam;
        }
    EXPECT_EQ(last, 299);

    host.SetMediaPosition(200);
    host.SetRate(-10.0);
    host.Play();
    WaitFor(QuartzWnd::msgEnded);
    EXPECT_EQ(static_cast<int>(host.GetMediaPosition()), 0);
    EXPECT_FALSE(host.IsStepping());
}

TEST_F(GraphHost, PauseEndsSteppingAndClearsTheRate) {
    TestHost host(&notify);
    ASSERT_EQ(host.Build(300), 1);
    host.SetRate(10.0);
    host.Play();
    EXPECT_TRUE(host.IsStepping());
    host.Pause();
    EXPECT_FALSE(host.IsStepping());
    EXPECT_EQ(host.GetStepRate(), 0.0);
    EXPECT_EQ(host.GetRate(), 1.0);
    {
        // The graph plays through at once on the held clock: the lock keeps its end from pausing
        // it before it is looked at.
        CSingleLock lock(host.GetGraphLock(), TRUE);
        host.Play();
        EXPECT_TRUE(host.IsRunning());
        EXPECT_EQ(host.GetState(INFINITE), 2);
        host.Pause();
    }
    EXPECT_FALSE(host.IsRunning());
    EXPECT_EQ(host.GetState(INFINITE), 1);
}

TEST_F(GraphHost, EndOfGraphRewindsAndPostsExceptWhenMakingAFile) {
    {
        TestHost host(&notify);
        ASSERT_EQ(host.Build(15), 1);
        host.Play();
        WaitFor(QuartzWnd::msgEnded);
        EXPECT_FALSE(host.IsRunning());
        EXPECT_EQ(host.GetMediaPosition(), 14);
        EXPECT_EQ(host.GetState(INFINITE), 1);
    }
    Drain();
    TestHost file(&notify);
    ASSERT_EQ(file.Build(15), 1);
    file.SetMode(QuartzWnd::modeFile);
    file.Play();
    while (file.IsRunning())
        Sleep(10);
    EXPECT_FALSE(file.IsRunning());
    // Neither paused nor rewound nor told.
    EXPECT_EQ(file.GetState(INFINITE), 2);
    EXPECT_GE(file.GetMediaPosition(), 14);
    Sleep(500);
    EXPECT_EQ(Count(Drain(), QuartzWnd::msgEnded), 0);
}

TEST_F(GraphHost, VolumeMapsToHundredthsOfADecibel) {
    TestHost host(&notify);
    EXPECT_EQ(host.GetVolume(), 0.0);  // not built
    ASSERT_EQ(host.Build(30, true), 1);
    struct Case {
        double set;
        double got;
    } cases[] = {{1.0, 1.0}, {0.5, 0.5}, {0.0, 0.0}, {0.25, 0.25}};
    for (const Case& c : cases) {
        host.SetVolume(c.set);
        EXPECT_DOUBLE_EQ(host.GetVolume(), c.got) << c.set;
    }
    IBasicAudio* audio = nullptr;
    ASSERT_EQ(host.GetGraphBuilder().Get()->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)), S_OK);
    host.SetVolume(0.5);
    long volume = 0;
    audio->get_Volume(&volume);
    EXPECT_EQ(volume, -500);
    audio->Release();
}

TEST_F(GraphHost, AfterStopGraphNothingNeedsTheGraph) {
    TestHost host(&notify);
    ASSERT_EQ(host.Build(300), 1);
    host.SetMediaPosition(100);
    host.StopGraph();
    EXPECT_FALSE(host.IsBuilt());
    EXPECT_EQ(host.GetMediaPosition(), 0);
    EXPECT_EQ(host.GetDuration(), 0);
    host.Play();
    EXPECT_FALSE(host.IsRunning());
    host.SetMediaPosition(20);
    EXPECT_EQ(host.GetMediaPosition(), 0);
    EXPECT_EQ(host.SetStopPosition(10), 0);
    // And it starts again.
    ASSERT_EQ(host.Build(30), 1);
    host.SetMediaPosition(10);
    EXPECT_EQ(host.GetMediaPosition(), 10);
}

TEST_F(GraphHost, TeardownUnderTheGraphLockDropsAPendingEnd) {
    TestHost host(&notify);
    ASSERT_EQ(host.Build(15), 1);
    {
        // Taken before the graph runs, so that it cannot end first.
        CSingleLock lock(host.GetGraphLock(), TRUE);
        host.Play();
        // The half-second graph ends while the lock is held; its completion waits for the lock.
        Sleep(2000);
        host.StopGraph();  // returns: the end of the dying graph is dropped
    }
    EXPECT_FALSE(host.IsBuilt());
    EXPECT_EQ(Count(Drain(), QuartzWnd::msgEnded), 0);
}

TEST_F(GraphHost, RenderFilePlaysAFileOnItsOwn) {
    kavlo::test::AviFixtureStream video;
    video.rate = 15;
    video.format = kavlo::test::BitmapFormat(8, 6, 24, BI_RGB);
    for (int i = 0; i < 15; i++)
        video.chunks.push_back(kavlo::test::TestPicture(8, 6, i));
    std::vector<uint8_t> bytes = kavlo::test::MakeAvi({video});
    std::ofstream(root_.Linux("drive_c/clip.avi"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    TestHost host(&notify);
    ASSERT_EQ(host.RenderFile("C:\\clip.avi"), 1);
    EXPECT_TRUE(host.IsBuilt());
    EXPECT_EQ(host.GetDuration(), 30);  // a second at 30 frames
    host.StopGraph();
    size_t mark = Mark();
    EXPECT_EQ(host.RenderFile("C:\\none.avi"), 0);
    EXPECT_NE(LogSince(mark).find("EGraphBuilder::AddSourceFilter C:\\none.avi"), std::string::npos);
}

TEST_F(GraphHost, AStopRightAfterTheStartEndsBothThreads) {
    TestHost host(&notify);
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(host.StartGraph(), 1);
        host.StopGraph();  // before the threads have begun, as often as not
    }
    EXPECT_FALSE(host.IsBuilt());
}

// A position thread held back after the stop asked it to end, until the test lets it go.
class HeldBackHost : public TestHost {
public:
    using TestHost::TestHost;
    // Let go however the test ends, so that the host's own stop does not wait for ever.
    ~HeldBackHost() override {
        released = true;
        StopGraph();
    }
    std::atomic<bool> released{false};

protected:
    UINT PositionThread() override {
        while (m_nPositionThreadState.load() == 1 || !released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return QuartzWnd::PositionThread();
    }
};

// The stop waits for a thread that a busy machine keeps from running without moving the held
// clock: the graph's time is not the time of how long the machine took.
TEST_F(GraphHost, AStopWaitsForAHeldBackThreadWithoutMovingTheClock) {
    HeldBackHost host(&notify);
    ASSERT_EQ(host.Build(30), 1);
    const uint64_t before = plat::Clock::PeekMs();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        host.StopGraph();
        stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped.load()) << "the stop waits for the thread's end";
    host.released = true;
    stopper.join();
    EXPECT_FALSE(host.IsBuilt());
    EXPECT_LE(plat::Clock::PeekMs() - before, 1u);
}

// A position thread that fails at once.
class FailingHost : public TestHost {
public:
    using TestHost::TestHost;

protected:
    UINT PositionThread() override { CheckHResult(E_FAIL, "failing pass", TRUE); return 0; }
};

TEST_F(GraphHost, FailureOnAWorkerThreadIsReportedNotLost) {
    FailingHost host(&notify);
    ASSERT_EQ(host.Build(30), 1);
    std::string error;
    while (error.empty()) {
        Sleep(10);
        error = host.TakeWorkerError();
    }
    EXPECT_NE(error.find("PositionThread"), std::string::npos) << error;
    EXPECT_NE(error.find("failing pass"), std::string::npos) << error;
    EXPECT_NE(Log().find("QuartzWnd::PositionThread ended by a failure: failing pass"), std::string::npos);
    host.StopGraph();  // the ended thread is not waited for
    EXPECT_EQ(host.TakeWorkerError(), "");
}

}  // namespace
