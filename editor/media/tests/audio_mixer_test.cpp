/*
 * Checks how an audio mixer filter adds PCM from several inputs into one stream, first by calling
 * its summing routine directly and then inside a running DirectShow graph. The fixture wires push
 * filters to the mixer and the mixer to a sink, and leaves the graph paused. A test then describes
 * timed buffers, Play delivers them through Push, and Expect compares what the sink received.
 * Build has to run first, because the other helpers use the filters and the format it sets up. The
 * seek and stop tests act while deliveries are still under way, so the delivering threads are
 * joined only afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "media/AudioMixerFilter.h"
#include "media/MediaTypes.h"
#include "media/TrackWrappers.h"
#include "media_kit.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

typedef std::vector<int16_t> Pcm;

// Times are in units of 100 ns. No stop is kept: Push derives it from the number of values, and
// Out drops it, so tests that care about a stop read the sink's samples directly.
struct Buffer {
    REFERENCE_TIME start;
    Pcm values;
};

TEST(AudioMixerSums, AddSamplesLimitsToTheFormatsRange) {
    // The expected sums show the limits: 16-bit stops at 32767 and -32767, not -32768. 8-bit
    // values are centred on 128, so 128 and 130 give 128 + 130 - 128 = 130, while 10 and 10 would
    // give -108 and are held at 0.
    struct Case {
        int bits, channels;
        std::vector<int> into, from, sum;
    } cases[] = {
        {16, 1, {20000, -20000, 5}, {20000, -20000, -7}, {32767, -32767, -2}},
        {16, 2, {1, 2, 3, 4}, {10, 20, 30, 40}, {11, 22, 33, 44}},  // n counts frames of two values
        {16, 3, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
        {8, 1, {200, 10, 128}, {200, 10, 130}, {255, 0, 130}},
        {24, 1, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}},  // not summed
    };
    for (const Case& c : cases) {
        WaveFormat format(10000, c.bits, c.channels);
        const size_t size = c.bits == 16 ? 2 : 1;
        std::vector<BYTE> into(c.into.size() * size), from(c.from.size() * size);
        for (size_t i = 0; i < c.into.size(); i++) {
            if (size == 2) {
                int16_t a = int16_t(c.into[i]), b = int16_t(c.from[i]);
                std::memcpy(&into[2 * i], &a, 2);
                std::memcpy(&from[2 * i], &b, 2);
            } else {
                into[i] = BYTE(c.into[i]);
                from[i] = BYTE(c.from[i]);
            }
        }
        // The count is in frames, so the stereo case passes 4 / 2 = 2 and the three-channel case 3
        // / 3 = 1, yet all their values must be summed.
        AudioMixerFilter::AddSamples(format, into.data(), from.data(), int64_t(c.into.size()) / c.channels);
        for (size_t i = 0; i < c.sum.size(); i++) {
            // The low byte comes first. The cast to int16_t restores the sign: bytes 0x01 and 0x80
            // make 0x8001, which is -32767.
            int got = size == 2 ? int(int16_t(into[2 * i] | into[2 * i + 1] << 8)) : int(into[i]);
            EXPECT_EQ(got, c.sum[i]) << c.bits << " bits, value " << i;
        }
    }
    EXPECT_EQ(WaveFormat(44100, 16, 1).TimeToSamples(10000), 44);  // 1 ms is 44.1 samples
}

// Hand-pushed PCM inputs, each from its own thread as upstream sources deliver, into a sink.
class AudioMixing : public MediaTest {
protected:
    void Build(int inputs, int rate = 10000, int channels = 1) {
        builder = EGraphBuilder(graph);
        ASSERT_EQ(mixer.Create(builder), 1);
        SetAudioMediaType(&type, rate, 16, channels);
        // Stays mono even when the media type is given zero channels, so that Push can still turn
        // a count of values into a time.
        format = WaveFormat(rate, 16, 1);
        for (int i = 0; i < inputs; i++) {
            mixer.AddPin();
            pushes.push_back(new PushFilter(type));
            std::u16string name = u"p" + std::u16string(1, char16_t(u'0' + i));
            Add(pushes.back(), name.c_str());
            ASSERT_EQ(graph->ConnectDirect(pushes.back()->Out(), mixer.GetInputPin(i).Get(), nullptr), S_OK);
        }
        sink = new SinkFilter();
        Add(sink, u"sink");
        ASSERT_EQ(graph->ConnectDirect(mixer.GetOutputPin(0).Get(), sink->InPin(), nullptr), S_OK);
        // Pausing commits the allocators, and Push can get no buffer before that.
        ASSERT_EQ(control->Pause(), S_OK);
    }
    void TearDown() override {
        control->Stop();
        MediaTest::TearDown();
    }
    AudioMixerFilter* Filter() { return static_cast<AudioMixerFilter*>(static_cast<CBaseFilter*>(mixer.Get())); }
    // One buffer of the values from start; the stop upstream sets is the data's own.
    HRESULT Push(int input, const Buffer& buffer) {
        PushFilter::Pin* pin = pushes[size_t(input)]->Out();
        IMediaSample* sample = nullptr;
        // Waits while all buffers are in use and fails once the allocator is decommitted. No
        // sample is held on failure, so there is nothing to release.
        HRESULT hr = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        // The values must fit in the buffer the connection agreed on.
        std::memcpy(p, buffer.values.data(), buffer.values.size() * 2);
        sample->SetActualDataLength(long(buffer.values.size() * 2));
        REFERENCE_TIME start = buffer.start, stop = start + format.SamplesToTime(int64_t(buffer.values.size()));
        sample->SetTime(&start, &stop);
        hr = pin->Deliver(sample);
        // Gives up only this function's reference, whether or not the delivery succeeded; a
        // receiver that keeps the sample holds its own.
        sample->Release();
        return hr;
    }
    // Every input pushes its buffers from a thread of its own and then, when asked, ends.
    void Play(std::vector<std::vector<Buffer>> inputs, bool end = true) {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < inputs.size(); i++)
            threads.emplace_back([this, i, &inputs, end] {
                // Results are ignored, so after a stop the remaining pushes fail one by one and
                // the thread still comes to its end.
                for (const Buffer& b : inputs[i])
                    Push(int(i), b);
                if (end)
                    pushes[i]->Out()->DeliverEndOfStream();
            });
        // The threads refer to the inputs parameter, so they must finish before it goes away. Play
        // therefore returns only when each delivery has returned.
        for (std::thread& t : threads)
            t.join();
    }
    std::vector<Buffer> Out() {
        std::vector<Buffer> out;
        for (const Received& r : sink->Samples()) {
            Buffer b{r.start, Pcm(r.data.size() / 2)};
            std::memcpy(b.values.data(), r.data.data(), b.values.size() * 2);
            out.push_back(b);
        }
        return out;
    }
    void Expect(const std::vector<std::pair<REFERENCE_TIME, Pcm>>& wanted) {
        std::vector<Buffer> got = Out();
        // Stops here on a different count, which keeps the indexing of wanted below within range.
        ASSERT_EQ(got.size(), wanted.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].start, wanted[i].first) << "buffer " << i;
            EXPECT_EQ(got[i].values, wanted[i].second) << "buffer " << i;
        }
    }

    EGraphBuilder builder;
    EAudioMixer mixer;
    CMediaType type;
    WaveFormat format;
    // The index of a push filter is also the index of the mixer input it feeds.
    std::vector<PushFilter*> pushes;
    SinkFilter* sink = nullptr;
};

// At 10,000 samples a second one sample lasts 1000 units.
TEST_F(AudioMixing, OverlapsAreSummedIntoGaplessBuffersWithOneEndOfStream) {
    Build(2);
    // The second input spans 3000 to 8000, so two of its values fall on the end of the first
    // buffer and three on the start of the next.
    Play({{{0, {100, 100, 100, 100, 100}}, {5000, {100, 100, 100, 100, 100}}},
          {{3000, {10, 10, 10, 10, 10}}}});
    // The second input's buffer is split over the first's two buffers; the second buffer waits
    // for it to be used up before it goes out.
    Expect({{0, {100, 100, 100, 110, 110}}, {5000, {110, 110, 110, 100, 100}}});
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(AudioMixing, BuffersOfAnySizesGiveOneGaplessSumOverTheWholeSpan) {
    Build(3);
    // Each input covers 0 to 120 samples in buffers of its own sizes.
    std::vector<std::vector<Buffer>> inputs(3);
    unsigned seed = 7;
    for (int i = 0; i < 3; i++)
        for (int at = 0; at < 120;) {
            seed = seed * 1103515245u + 12345u;
            // Gives 1 to 9 samples, cut to what is left, so each input ends at exactly 120. The
            // fixed seed makes every run use the same sizes.
            int n = std::min(120 - at, 1 + int(seed >> 16) % 9);
            // The inputs hold the constants 1, 2 and 4, so a full sum is 7; leaving out the third
            // would give 3, and adding the first twice 8.
            inputs[size_t(i)].push_back({at * 1000LL, Pcm(size_t(n), int16_t(1 << i))});
            at += n;
        }
    Play(inputs);
    REFERENCE_TIME at = 0;
    for (const Received& r : sink->Samples()) {
        EXPECT_EQ(r.start, at);
        EXPECT_EQ(r.stop - r.start, 1000 * REFERENCE_TIME(r.data.size() / 2));
        for (size_t i = 0; i < r.data.size() / 2; i++)
            EXPECT_EQ(int16_t(r.data[2 * i] | r.data[2 * i + 1] << 8), 7) << "at " << at;
        at = r.stop;
    }
    EXPECT_EQ(at, 120000);
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(AudioMixing, SumsAreLimitedAndTheLongerOfEqualStartsCarriesThem) {
    Build(3);
    Play({{{0, {20000, -20000}}}, {{0, {20000, -20000, 7}}}, {{0, {1}}}});
    Expect({{0, {32767, -32767, 7}}});
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(AudioMixing, OneMillisecondAt44100IsFortyFourSamples) {
    Build(2, 44100);
    // The second input starts at sample 44 and has 20 values, so it raises samples 44 to 63.
    Play({{{0, Pcm(100, 1000)}}, {{10000, Pcm(20, 1)}}});
    Pcm wanted(100, 1000);
    for (int i = 44; i < 64; i++)
        wanted[size_t(i)] = 1001;
    Expect({{0, wanted}});
    EXPECT_EQ(sink->Samples()[0].stop, 22675);  // 100 samples, truncated
}

TEST_F(AudioMixing, ALoneInputPassesThroughAndLateBuffersAreCutOrDropped) {
    Build(1);
    Play({{{0, {1, 2, 3, 4, 5}},
           {3000, {11, 12, 13, 14, 15}},  // starts before what went out: cut at 5000
           {6000, {21, 22}},              // ends where the output stands: dropped
           {8000, {31, 32}}}});
    // The second buffer starts 2000 units before the output's position, so its first two values,
    // 11 and 12, are lost.
    Expect({{0, {1, 2, 3, 4, 5}}, {5000, {13, 14, 15}}, {8000, {31, 32}}});
    EXPECT_EQ(sink->Samples()[1].stop, 8000);
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(AudioMixing, ASeekReleasesEveryParkedSampleAndStartsFromAnyTime) {
    Build(3);
    // The first buffers are summed; then the second and third inputs park their next buffers
    // while the first brings nothing, so nothing is decided.
    std::thread play([this] { Play({{{0, {1, 1}}}, {{0, {2, 2}}, {2000, {2}}}, {{0, {3, 3}}, {2000, {3}}}}, false); });
    // Seeking earlier could miss the parked state this test is about, so it waits for the first
    // sum and for both pins to hold a buffer.
    while (sink->Samples().empty() || Filter()->GetInputPin(1)->State() != PinPending ||
           Filter()->GetInputPin(2)->State() != PinPending)
        Sleep(1);
    Expect({{0, {6, 6}}});
    EXPECT_EQ(Filter()->LastStop(), 2000);
    IMediaSeeking* seek = nullptr;
    ASSERT_EQ(mixer.GetOutputPin(0).Get()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek)), S_OK);
    LONGLONG at = 0;
    EXPECT_EQ(seek->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    seek->Release();
    // Joined only after the seek, which is what lets the parked buffers go.
    play.join();
    EXPECT_EQ(Out().size(), 1u);  // nothing parked went out
    EXPECT_EQ(sink->Flushes(), 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Filter()->GetInputPin(i)->State(), PinNotReady);
    EXPECT_EQ(Filter()->LastStop(), 0);
    // After the seek the sources start again from the beginning.
    sink->Clear();
    Play({{{0, {4}}}, {{0, {5}}}, {{0, {6}}}});
    Expect({{0, {15}}});
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(AudioMixing, AFormatWithoutChannelsIsPassedOnUnsummed) {
    Build(2, 10000, 0);
    Play({{{0, {1, 2}}}, {{2000, {3, 4}}}});
    Expect({{0, {1, 2}}, {2000, {3, 4}}});
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(AudioMixing, AfterAStopStreamingStartsAgainFromAnyTime) {
    Build(2);
    Play({{{0, {1, 1}}, {2000, {1, 1}}}, {{0, {2, 2}}, {2000, {2, 2}}}});
    EXPECT_EQ(Filter()->LastStop(), 4000);
    ASSERT_EQ(control->Stop(), S_OK);
    // If the old 4000 remained, the new buffers, which end at 1000, would be dropped as late.
    EXPECT_EQ(Filter()->LastStop(), 0);
    // The sources start from the beginning again without a seek: nothing is taken as late.
    sink->Clear();
    ASSERT_EQ(control->Pause(), S_OK);
    Play({{{0, {4}}}, {{0, {5}}}});
    Expect({{0, {9}}});
}

TEST_F(AudioMixing, SeeksAndStopsWhileInputsStreamEndWithoutDeadlock) {
    Build(3);
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        sink->Clear();
        // Build already paused the graph for round 0; later rounds begin from the stop that ended
        // the one before.
        if (round > 0)
            ASSERT_EQ(control->Pause(), S_OK);
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; i++)
            threads.emplace_back([this, i] {
                // Each input's own buffers follow on without a gap, but the inputs are offset by
                // 500, half a sample, so their edges never coincide.
                for (int k = 0; k < 40; k++)
                    Push(i, {k * 2000LL + i * 500, {1, 1}});
                pushes[size_t(i)]->Out()->DeliverEndOfStream();
            });
        // Lets 0 to 4 buffers through first, so the seek lands at different points of the stream.
        while (sink->Samples().size() < size_t(round % 5))
            Sleep(1);
        IMediaSeeking* seek = nullptr;
        ASSERT_EQ(mixer.GetOutputPin(0).Get()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek)),
                  S_OK);
        LONGLONG at = 0;
        EXPECT_EQ(seek->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        seek->Release();
        // Odd rounds give the inputs time to deliver again after the seek; even rounds stop at
        // once.
        if (round % 2)
            Sleep(2);
        ASSERT_EQ(control->Stop(), S_OK);  // releases whatever still waits
        for (std::thread& t : threads)
            t.join();
        // The stop may come before the inputs have all ended, so no end at all is also right.
        EXPECT_LE(sink->Ends(), 1);
    }
}

TEST_F(AudioMixing, TheOutputTakesABufferForEachPinOfTheFirstInputsLength) {
    // Six pins where the first input asked for four buffers; a second of sound would be 20000 bytes.
    Build(5);
    IMemInputPin* input = nullptr;
    ASSERT_EQ(mixer.GetInputPin(0).Get()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    IMemAllocator* allocator = nullptr;
    ASSERT_EQ(input->GetAllocator(&allocator), S_OK);
    input->Release();
    ALLOCATOR_PROPERTIES properties{};
    allocator->GetProperties(&properties);
    allocator->Release();
    // Five inputs and the output make six.
    EXPECT_EQ(properties.cBuffers, 6);
    EXPECT_EQ(properties.cbBuffer, pushes[0]->Out()->bufferBytes);
}

TEST_F(AudioMixing, PinsAndInterfaces) {
    Build(2);
    EXPECT_EQ(mixer.CountInputPins(), 2);
    EXPECT_EQ(mixer.FilterName(), std::string("AudioMixer"));
    // rfind with position 0 matches only at the beginning, so this tests the prefix.
    EXPECT_EQ(Filter()->GetName().rfind("AudMxr", 0), 0u);
    PIN_INFO info{};
    mixer.GetInputPin(1).Get()->QueryPinInfo(&info);
    // QueryPinInfo hands out a reference to the filter, which the caller must release.
    info.pFilter->Release();
    EXPECT_EQ(std::u16string(info.achName), u"Input2");
    // Inputs that end without any data must still produce the one end of stream.
    Play({{}, {}});
    EXPECT_EQ(sink->Ends(), 1);
}

}  // namespace
