// The tee: one input to any number of outputs, outputs added and dropped, seeking through one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "media/ETee.h"
#include "media/TeeFilter.h"
#include "media/TrackWrappers.h"
#include "media_kit.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

// QueryPinInfo hands back the owning filter with a reference added, so that reference has to be
// released here or the filter outlives the test.
std::u16string PinName(CBasePin* pin) {
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    if (info.pFilter)
        info.pFilter->Release();
    return info.achName;
}

// Waits for an output queue's thread to hand on what it holds (bounded, never timed).
template <class F>
bool Eventually(F done) {
    // Polls up to 2000 times with a millisecond's sleep between, so a condition that never comes
    // true costs a few seconds instead of hanging. The closing call checks once more after the
    // last sleep.
    for (int i = 0; i < 2000 && !done(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Holds one tee, made through its wrapper, and reaches the filter behind it for pin-level checks.
class Teeing : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        builder = EGraphBuilder(graph);
        ASSERT_EQ(tee.Create(builder), 1);
        // The fixture never releases this pointer, so it may only be used while the tee is alive.
        filter = static_cast<TeeFilter*>(static_cast<ITee*>(tee.GetInterface()));
    }
    void TearDown() override {
        // Streaming stops before any wrapper lets go, and the base class comes last because the
        // builder was made from its graph.
        control->Stop();
        tee.Release();
        builder.Release();
        MediaTest::TearDown();
    }
    // A source into the tee and a sink on each of two outputs.
    void JoinTwoSinks() {
        // A 24-bit picture of 4 by 2 takes 4 * 3 * 2 = 24 bytes, the size the tests push.
        push = Add(new PushFilter(graphtest::VideoType(24, 4, 2)), u"push");
        tee.AddPin();
        tee.AddPin();
        // The name depends on filling in order: sinks[0] equals itself, while sinks[1] is still
        // null when sinks[0] is already set, which gives "sink 2".
        for (SinkFilter*& sink : sinks)
            sink = Add(new SinkFilter(), sink == sinks[0] ? u"sink 1" : u"sink 2");
        // The input is joined first, since an output has no types to offer until then.
        ASSERT_EQ(graph->ConnectDirect(push->Out(), tee.GetInputPin(0).Get(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(tee.GetOutputPin(0).Get(), sinks[0]->InPin(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(tee.GetOutputPin(1).Get(), sinks[1]->InPin(), nullptr), S_OK);
    }
    EGraphBuilder builder;
    ETee tee;
    TeeFilter* filter = nullptr;
    PushFilter* push = nullptr;
    SinkFilter* sinks[2] = {};
};

TEST_F(Teeing, OutputsAreNumberedInOrderAndANumberIsNeverUsedTwice) {
    EXPECT_EQ(filter->GetPinCount(), 1);
    EXPECT_EQ(PinName(filter->GetPin(0)), u"Input");
    tee.AddPin();
    tee.AddPin();
    ASSERT_EQ(filter->GetPinCount(), 3);
    EXPECT_EQ(PinName(filter->GetPin(1)), u"Output1");
    EXPECT_EQ(PinName(filter->GetPin(2)), u"Output2");
    // Enumerating the pins leaves them; giving up the filter's own hold lets an output go.
    EFilter(tee).CountOutputPins();
    ASSERT_EQ(filter->GetPinCount(), 3);
    CBasePin* first = filter->GetPin(1);
    // The filter's hold was the only one, so the count reaches 0 and the pin is gone; first must
    // not be used after this.
    EXPECT_EQ(first->Release(), 0u);
    ASSERT_EQ(filter->GetPinCount(), 2);
    // Positions close up but names stay: Output2 moves from index 2 to index 1.
    EXPECT_EQ(PinName(filter->GetPin(1)), u"Output2");
    tee.AddPin();
    // Two outputs exist now, yet the new one is number 3, because numbering doesn't follow the
    // count.
    EXPECT_EQ(PinName(filter->GetPin(2)), u"Output3");
    EXPECT_EQ(filter->GetPin(3), nullptr);
}

TEST_F(Teeing, EverySampleGoesOutOnEveryOutput) {
    JoinTwoSinks();
    ASSERT_EQ(control->Pause(), S_OK);
    ASSERT_EQ(push->Out()->Push(0, 100, 7, 24), S_OK);
    ASSERT_EQ(push->Out()->Push(100, 200, 8, 24), S_OK);
    for (SinkFilter* sink : sinks) {
        // Each sink is waited for separately, and the size is asserted before got is indexed.
        ASSERT_TRUE(Eventually([&] { return sink->Samples().size() == 2; }));
        std::vector<Received> got = sink->Samples();
        EXPECT_EQ(got[0].data, std::vector<BYTE>(24, 7));
        EXPECT_EQ(got[1].start, 100);
    }
}

TEST_F(Teeing, PausingWithoutAnInputEndsEveryOutputAtOnce) {
    JoinTwoSinks();
    EPin in = tee.GetInputPin(0);
    // Disconnect breaks only the pin it is given, so both ends of the connection need a call.
    graph->Disconnect(push->Out());
    graph->Disconnect(in.Get());
    ASSERT_EQ(control->Pause(), S_OK);
    for (SinkFilter* sink : sinks)
        EXPECT_TRUE(Eventually([&] { return sink->Ends() == 1; }));
}

TEST_F(Teeing, OnlyTheFirstOutputAskedSeeksAndASeekReachesTheSourceOnce) {
    JoinTwoSinks();
    IMediaSeeking* second = nullptr;
    IMediaSeeking* first = nullptr;
    // Output 1 asks first and so takes the seeking role; output 0 is then refused both seeking
    // interfaces, whatever its position.
    ASSERT_EQ(tee.GetOutputPin(1).Get()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(tee.GetOutputPin(0).Get()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&first)),
              E_NOINTERFACE);
    IMediaPosition* position = nullptr;
    EXPECT_EQ(tee.GetOutputPin(0).Get()->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)),
              E_NOINTERFACE);
    LONGLONG start = 5000000, stop = 9000000;
    EXPECT_EQ(second->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    std::vector<Seek> seeks = push->Out()->Seeks();
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].start, 5000000);
    second->Release();
}

TEST_F(Teeing, ATypeOneOutputsDownstreamRefusesIsRefusedForTheWholeTee) {
    push = Add(new PushFilter(graphtest::VideoType(24, 4, 2)), u"push");
    tee.AddPin();
    tee.AddPin();
    auto* sink = Add(new SinkFilter(), u"sink");
    EScaler scaler;  // takes plain 24-bit pictures only
    ASSERT_EQ(scaler.Create(builder), 1);
    ASSERT_EQ(graph->ConnectDirect(push->Out(), tee.GetInputPin(0).Get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(tee.GetOutputPin(0).Get(), sink->InPin(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(tee.GetOutputPin(1).Get(), scaler.GetInputPin(0).Get(), nullptr), S_OK);
    CMediaType rgb24 = graphtest::VideoType(24, 4, 2), rgb32 = graphtest::VideoType(32, 4, 2);
    EXPECT_EQ(tee.GetInputPin(0).Get()->QueryAccept(&rgb24), S_OK);
    // The plain sink is joined to the other output, but one refusal downstream is enough to turn
    // the type down at the input.
    EXPECT_NE(tee.GetInputPin(0).Get()->QueryAccept(&rgb32), S_OK);
    // An output offers what the source offers, and nothing before the input is joined.
    TeeFilter* other = new TeeFilter(nullptr, nullptr);
    // A new filter starts with a count of 0, so this reference keeps it alive and the Release
    // below destroys it.
    other->AddRef();
    other->AddPin();
    IEnumMediaTypes* types = nullptr;
    EXPECT_EQ(other->GetPin(1)->EnumMediaTypes(&types), VFW_E_NOT_CONNECTED);
    EXPECT_NE(other->GetPin(1)->QueryAccept(&rgb24), S_OK);
    other->Release();
    control->Stop();
    // The scaler is local to this test, so TearDown can't release it.
    scaler.Release();
}


TEST_F(Teeing, AnOutputStillReferredToStaysWhileOthersAreFree) {
    tee.AddPin();
    tee.AddPin();
    tee.AddPin();
    CBasePin* held = filter->GetPin(2);
    held->AddRef();
    EXPECT_EQ(held->Release(), 1u);  // three outputs free, and this one is still the filter's
    EXPECT_EQ(held->Release(), 0u);
    // The input, Output1 and Output3 remain.
    EXPECT_EQ(filter->GetPinCount(), 3);
    EXPECT_EQ(PinName(filter->GetPin(2)), u"Output3");
}

}  // namespace
