// The time resampler: frames with free times onto a fixed grid, one copy per grid step.
#include <gtest/gtest.h>

#include "media/ETimeResampler.h"
#include "media/TimeResamplerFilter.h"
#include "media_kit.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

struct Slot {
    REFERENCE_TIME start, stop;
    BYTE frame;
    bool operator==(const Slot& o) const { return start == o.start && stop == o.stop && frame == o.frame; }
};

std::ostream& operator<<(std::ostream& out, const Slot& s) {
    return out << "[" << s.start << ", " << s.stop << ") frame " << int(s.frame);
}

class TimeResampling : public MediaTest {
protected:
    // Push, resampler and sink joined and paused; the resampler's step set when given.
    void Join(REFERENCE_TIME step) {
        push = Add(new PushFilter(graphtest::VideoType(24, 4, 2)), u"push");
        builder = EGraphBuilder(graph);
        ASSERT_EQ(resampler.Create(builder), 1);
        if (step)
            resampler.SetSampleDuration(step);
        sink = Add(new SinkFilter(), u"sink");
        ASSERT_EQ(graph->ConnectDirect(push->Out(), resampler.GetInputPin(0).Get(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(resampler.GetOutputPin(0).Get(), sink->InPin(), nullptr), S_OK);
        ASSERT_EQ(control->Pause(), S_OK);
    }
    std::vector<Slot> Slots() {
        std::vector<Slot> slots;
        for (const Received& r : sink->Samples())
            slots.push_back({r.start, r.stop, r.data.empty() ? BYTE(0) : r.data[0]});
        return slots;
    }
    void TearDown() override {
        control->Stop();
        resampler.Release();
        builder.Release();
        MediaTest::TearDown();
    }
    PushFilter* push = nullptr;
    SinkFilter* sink = nullptr;
    EGraphBuilder builder;
    ETimeResampler resampler;
};

TEST_F(TimeResampling, FramesFillTheSlotsThatStartBeforeTheGridPointNearestTheirEnd) {
    struct Case {
        REFERENCE_TIME step;
        std::vector<std::pair<REFERENCE_TIME, REFERENCE_TIME>> frames;
        std::vector<Slot> slots;
    } cases[] = {
        // The third frame's nearest grid point (8) is no later than the next free slot: nothing.
        {4, {{0, 3}, {3, 6}, {6, 9}, {9, 12}}, {{0, 4, 1}, {4, 8, 2}, {8, 12, 4}}},
        {3, {{0, 4}, {4, 8}, {8, 12}}, {{0, 3, 1}, {3, 6, 2}, {6, 9, 2}, {9, 12, 3}}},
        // A first frame that starts late fills the slots from 0 on.
        {10, {{25, 40}}, {{0, 10, 1}, {10, 20, 1}, {20, 30, 1}, {30, 40, 1}}},
        // A frame that does not start later than the one before re-anchors the grid at or below its start.
        {10, {{0, 20}, {20, 40}, {15, 30}}, {{0, 10, 1}, {10, 20, 1}, {20, 30, 2}, {30, 40, 2}, {10, 20, 3}, {20, 30, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Join(c.step);
        BYTE mark = 1;
        for (auto [start, stop] : c.frames)
            ASSERT_EQ(push->Out()->Push(start, stop, mark++), S_OK);
        EXPECT_EQ(Slots(), c.slots);
        control->Stop();
        graph->RemoveFilter(push);
        graph->RemoveFilter(sink);
        resampler.Release();
    }
}

// A movie whose sound runs past its last picture: with an end time, the end of the stream fills
// the slots up to the grid point nearest it with the last frame; without one the stream just ends.
TEST_F(TimeResampling, AnEndTimeHoldsTheLastFrameUpToItAtTheEndOfTheStream) {
    struct Case {
        REFERENCE_TIME end;
        std::vector<Slot> slots;
    } cases[] = {
        {0, {{0, 10, 1}, {10, 20, 2}}},
        {44, {{0, 10, 1}, {10, 20, 2}, {20, 30, 2}, {30, 40, 2}}},
        {45, {{0, 10, 1}, {10, 20, 2}, {20, 30, 2}, {30, 40, 2}, {40, 50, 2}}},
        // An end inside what the frames already filled adds nothing.
        {12, {{0, 10, 1}, {10, 20, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        Join(10);
        resampler.SetEndTime(c.end);
        ASSERT_EQ(push->Out()->Push(0, 10, 1), S_OK);
        ASSERT_EQ(push->Out()->Push(10, 20, 2), S_OK);
        ASSERT_EQ(push->Out()->DeliverEndOfStream(), S_OK);
        EXPECT_EQ(sink->Ends(), 1);
        EXPECT_EQ(Slots(), c.slots);
        control->Stop();
        graph->RemoveFilter(push);
        graph->RemoveFilter(sink);
        resampler.Release();
    }
}

TEST_F(TimeResampling, TheOutputTypeCarriesTheGridStepAsItsFrameTime) {
    Join(660000);
    AM_MEDIA_TYPE out{};
    ASSERT_EQ(sink->InPin()->ConnectionMediaType(&out), S_OK);
    ASSERT_TRUE(IsEqualGUID(out.formattype, FORMAT_VideoInfo));
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(out.pbFormat)->AvgTimePerFrame, 660000);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(out.pbFormat)->bmiHeader.biWidth, 4);
    FreeMediaType(out);
}

TEST_F(TimeResampling, TheDefaultStepIsATenthOfASecondAndEachSlotCopiesTheWholeFrame) {
    Join(0);
    ASSERT_EQ(push->Out()->Push(0, 2000000, 9, 100), S_OK);
    std::vector<Received> got = sink->Samples();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].start, 1000000);
    EXPECT_EQ(got[1].stop, 2000000);
    EXPECT_EQ(got[1].data, std::vector<BYTE>(100, 9));
}

TEST_F(TimeResampling, TypesPassAcrossAndTheFilterAnswersItsInterface) {
    HRESULT hr = S_OK;
    auto* filter = new TimeResamplerFilter(nullptr, &hr);
    filter->AddRef();
    EXPECT_EQ(filter->GetName().rfind("TimeResampler", 0), 0u);
    EXPECT_EQ(filter->GetSampleDuration(), 1000000);
    ITimeResampler* resampling = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_ITimeResampler, reinterpret_cast<void**>(&resampling)), S_OK);
    resampling->Release();
    // Unconnected, every type is taken and none is offered.
    CMediaType any = graphtest::VideoType(24, 8, 8);
    EXPECT_EQ(filter->GetPin(0)->QueryAccept(&any), S_OK);
    CMediaType offered;
    EXPECT_EQ(static_cast<CBasePin*>(filter->GetPin(1))->GetMediaType(0, &offered), VFW_E_NOT_CONNECTED);
    PIN_INFO info{};
    filter->GetPin(0)->QueryPinInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"Resampler In");
    if (info.pFilter)
        info.pFilter->Release();
    filter->Release();
}

}  // namespace
