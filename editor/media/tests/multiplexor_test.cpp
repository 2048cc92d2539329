/*
 * Tests the merging of two inputs into one output stream ordered by start time and closed by a
 * single end of stream. The first fixture feeds the multiplexor from still sources, which also
 * lets a seek on the output travel upstream. The second pushes hand-made spans from two threads to
 * pin down ties, overlaps and samples that must vanish. Both read the outcome from a sink behind
 * the output pin.
 */
#include <gtest/gtest.h>

#include <thread>

#include "clip_kit.h"
#include "content/GraphicAsset.h"
#include "media/DibSource.h"
#include "media/FilterWrappers.h"
#include "media/Multiplexor.h"
#include "media_kit.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

class Multiplexing : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        builder = EGraphBuilder(graph);
        ASSERT_EQ(mux.Create(builder), 1);
        mux.AddPin();
        mux.AddPin();
        sink = new SinkFilter();
        Add(sink, u"sink");
    }
    void TearDown() override {
        control->Stop();
        MediaTest::TearDown();
    }
    // A still source on the given input with clips and a sample duration.
    void Source(int input, ClipList* clips, LONGLONG duration) {
        EDibSource& source = sources[input];
        ASSERT_EQ(source.Create(builder, 1, -1, 160, 120, 24), 1);
        source.SetSampleDuration(duration);
        source.LoadClips(clips);
        ASSERT_EQ(source.ConnectDirect(mux, 0, input, nullptr, FALSE), 1);
    }
    // The sources must be connected before this is called. Pausing is enough to make them deliver
    // to the sink, so the graph need not run.
    void RunToEnd() {
        ASSERT_EQ(graph->ConnectDirect(mux.GetOutputPin(0).Get(), sink->InPin(), nullptr), S_OK);
        ASSERT_EQ(control->Pause(), S_OK);
        sink->WaitForEnds(1);
        // The wait above returns at the first end; the pause leaves time for a surplus one to show
        // up in the count.
        Sleep(100);
        ASSERT_EQ(sink->Ends(), 1);  // one end of stream for all inputs
    }
    std::vector<std::pair<double, double>> Spans() {
        std::vector<std::pair<double, double>> out;
        for (const Received& r : sink->Samples())
            out.push_back({r.start / double(kSecond), r.stop / double(kSecond)});
        return out;
    }
    EGraphBuilder builder;
    EMultiplexor mux;
    EDibSource sources[2];
    SinkFilter* sink = nullptr;
};

typedef std::vector<std::pair<double, double>> Spans_t;

TEST_F(Multiplexing, StillOverVideo) {
    // The still on input 0 covers 10 s to 15 s; the "video" frames on input 1 run to 10 s and
    // again from 15 s.
    Source(0, Clips({GraphicClip(10, 5, 1)}), 5 * kSecond);
    Source(1, Clips({GraphicClip(0, 3, 2), GraphicClip(15, 2, 2)}), kSecond);
    RunToEnd();
    // Input 1 has clips at 0 to 3 s and 15 to 17 s, cut into one-second samples, while the still
    // is a single five-second sample. The hole from 3 s to 10 s stays a hole.
    EXPECT_EQ(Spans(), (Spans_t{{0, 1}, {1, 2}, {2, 3}, {10, 15}, {15, 16}, {16, 17}}));
    auto got = sink->Samples();
    EXPECT_EQ(got[3].data[0], 1);  // the still's picture
    EXPECT_EQ(got[4].data[0], 2);
}

TEST_F(Multiplexing, ASeekReachesEveryInputAndStartsAgain) {
    Source(0, Clips({GraphicClip(10, 5, 1)}), 5 * kSecond);
    Source(1, Clips({GraphicClip(0, 3, 2), GraphicClip(15, 2, 2)}), kSecond);
    RunToEnd();
    // Clearing has to come before the seek, or it could throw away samples delivered after it.
    sink->Clear();
    IMediaSeeking* seek = nullptr;
    ASSERT_EQ(mux.GetOutputPin(0).Get()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek)), S_OK);
    LONGLONG at = 11 * kSecond;
    EXPECT_EQ(seek->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    seek->Release();
    sink->WaitForEnds(1);
    Sleep(100);
    EXPECT_EQ(sink->Ends(), 1);
    // The seek goes to two sources, yet the sink must see one flush.
    EXPECT_EQ(sink->Flushes(), 1);
    // Both sources start from 11 s: the rest of the still, then the frames from 15 s.
    EXPECT_EQ(Spans(), (Spans_t{{0, 4}, {4, 5}, {5, 6}}));
}

TEST_F(Multiplexing, AnEmptyTrackEndsAtOnceAndHoldsNothing) {
    Source(0, Clips({}), kSecond);
    Source(1, Clips({GraphicClip(0, 2, 2)}), kSecond);
    RunToEnd();
    // The input without clips must not keep the other waiting for a sample to compare with.
    EXPECT_EQ(Spans(), (Spans_t{{0, 1}, {1, 2}}));
}

// Hand-pushed inputs, each on its own thread as upstream sources deliver.
class MultiplexingPushed : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        builder = EGraphBuilder(graph);
        ASSERT_EQ(mux.Create(builder), 1);
        mux.AddPin();
        mux.AddPin();
        for (int i = 0; i < 2; i++) {
            pushes[i] = new PushFilter(graphtest::VideoType(24));
            Add(pushes[i], i ? u"p1" : u"p0");
            ASSERT_EQ(graph->ConnectDirect(pushes[i]->Out(), mux.GetInputPin(i).Get(), nullptr), S_OK);
        }
        sink = new SinkFilter();
        Add(sink, u"sink");
        ASSERT_EQ(graph->ConnectDirect(mux.GetOutputPin(0).Get(), sink->InPin(), nullptr), S_OK);
        ASSERT_EQ(control->Pause(), S_OK);
    }
    void TearDown() override {
        control->Stop();
        MediaTest::TearDown();
    }
    // Pushes the spans (seconds) on each input from two threads, then ends both.
    void Play(std::vector<std::pair<double, double>> first, std::vector<std::pair<double, double>> second) {
        auto run = [](PushFilter* push, std::vector<std::pair<double, double>> spans, BYTE mark) {
            for (auto [a, b] : spans)
                push->Out()->Push(LONGLONG(a * kSecond), LONGLONG(b * kSecond), mark);
            push->Out()->DeliverEndOfStream();
        };
        // Two threads are needed because a sample on one input may have to wait until the other
        // input shows what it has.
        std::thread t0(run, pushes[0], first, BYTE(0)), t1(run, pushes[1], second, BYTE(1));
        t0.join();
        t1.join();
        // The count is read straight after the joins, so the end must have reached the sink by the
        // time the pushing calls returned.
        EXPECT_EQ(sink->Ends(), 1);
    }
    std::vector<std::tuple<double, double, int>> Out() {
        std::vector<std::tuple<double, double, int>> out;
        for (const Received& r : sink->Samples())
            out.push_back({r.start / double(kSecond), r.stop / double(kSecond), r.data[0]});
        return out;
    }
    EGraphBuilder builder;
    EMultiplexor mux;
    PushFilter* pushes[2] = {};
    SinkFilter* sink = nullptr;
};

typedef std::vector<std::tuple<double, double, int>> Out_t;

TEST_F(MultiplexingPushed, EqualStartsTheShorterFirstAndTheLongerShortened) {
    Play({{0, 2}}, {{0, 1}});
    // Both start at 0, so the one-second sample goes first. The two-second one then has its start
    // moved to 1, where the other stops, and comes out as 1 to 2.
    EXPECT_EQ(Out(), (Out_t{{0, 1, 1}, {1, 2, 0}}));
}

TEST_F(MultiplexingPushed, AWhollyCoveredSampleKeepsItsTimesAndComesAfter) {
    Play({{0, 5}}, {{1, 2}});
    // Moving the start of the second sample to 5 would put it behind its own stop at 2, so it
    // passes unchanged. Output times can therefore step back.
    EXPECT_EQ(Out(), (Out_t{{0, 5, 0}, {1, 2, 1}}));
}

TEST_F(MultiplexingPushed, EmptyAndBackwardSamplesAreDropped) {
    Play({{3, 3}, {0, 1}}, {{-2, -1}, {1, 2}});
    // The sample from 3 to 3 has no length and the one from -2 to -1 lies wholly before zero;
    // neither reaches the sink nor holds up the good ones.
    EXPECT_EQ(Out(), (Out_t{{0, 1, 0}, {1, 2, 1}}));
}

TEST_F(MultiplexingPushed, PinNamesAndStates) {
    EXPECT_EQ(mux.CountInputPins(), 2);
    EXPECT_EQ(mux.CountOutputPins(), 1);
    PIN_INFO info{};
    mux.GetInputPin(1).Get()->QueryPinInfo(&info);
    // QueryPinInfo hands out a counted reference to the filter, which the caller must give back.
    info.pFilter->Release();
    // Pin indexes start at 0 but the names count from 1.
    EXPECT_EQ(std::u16string(info.achName), u"Input2");
    EXPECT_STREQ(MixerPinStateName(PinEosPending), "EOS PENDING");
    // This state has no text of its own and gets the fallback.
    EXPECT_STREQ(MixerPinStateName(PinEosDeliver), "UNKNOWN PIN STATE!!");
    Play({}, {});
}

}  // namespace
