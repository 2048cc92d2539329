// A two-input merging filter between two hand-pushed sources and a recording sink, with helpers
// that push frames of chosen bytes from one thread per input, as upstream sources do.
#pragma once
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "clip_kit.h"
#include "media/MixerFilter.h"
#include "media_kit.h"
#include "push_kit.h"

namespace mediatest {

// A frame to push: times in seconds and the bytes it begins with (the rest of the buffer is 0).
struct Frame {
    double start, stop;
    std::vector<BYTE> bytes;
};

inline HRESULT PushBytes(PushFilter* push, const Frame& frame) {
    IMediaSample* sample = nullptr;
    HRESULT hr = push->Out()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    std::memset(p, 0, size_t(sample->GetSize()));
    std::memcpy(p, frame.bytes.data(), frame.bytes.size());
    sample->SetActualDataLength(long(frame.bytes.size()));
    REFERENCE_TIME start = REFERENCE_TIME(frame.start * kSecond), stop = REFERENCE_TIME(frame.stop * kSecond);
    sample->SetTime(&start, &stop);
    hr = push->Out()->Deliver(sample);
    sample->Release();
    return hr;
}

// Times of an output sample in seconds, and its bytes.
typedef std::vector<std::tuple<double, double, std::vector<BYTE>>> Output_t;

class MixerRig : public MediaTest {
protected:
    // Puts the mixer between sources of the two types and the sink, and pauses the graph.
    void Build(MixerFilter* filter, const CMediaType& first, const CMediaType& second) {
        mixer = filter;
        Add(static_cast<IBaseFilter*>(mixer), u"mixer");
        const CMediaType* types[2] = {&first, &second};
        for (int i = 0; i < 2; i++) {
            pushes[i] = new PushFilter(*types[i]);
            Add(pushes[i], i ? u"p1" : u"p0");
            ASSERT_EQ(graph->ConnectDirect(pushes[i]->Out(), mixer->GetInputPin(i), nullptr), S_OK);
        }
        sink = new SinkFilter();
        Add(sink, u"sink");
        ASSERT_EQ(graph->ConnectDirect(mixer->GetOutputPin(0), sink->InPin(), nullptr), S_OK);
        ASSERT_EQ(control->Pause(), S_OK);
    }
    void TearDown() override {
        control->Stop();
        MediaTest::TearDown();
    }
    // Pushes the frames of each input from its own thread, then ends both inputs.
    void Play(const std::vector<Frame>& first, const std::vector<Frame>& second) {
        auto run = [](PushFilter* push, std::vector<Frame> frames) {
            for (const Frame& frame : frames)
                PushBytes(push, frame);
            push->Out()->DeliverEndOfStream();
        };
        std::thread t0(run, pushes[0], first), t1(run, pushes[1], second);
        t0.join();
        t1.join();
        EXPECT_EQ(sink->Ends(), 1);
    }
    // Every output sample, with the first `bytes` bytes of each (all of them when 0).
    Output_t Out(size_t bytes = 0) {
        Output_t out;
        for (const Received& r : sink->Samples()) {
            std::vector<BYTE> data = r.data;
            if (bytes && data.size() > bytes)
                data.resize(bytes);
            out.push_back({r.start / double(kSecond), r.stop / double(kSecond), data});
        }
        return out;
    }

    MixerFilter* mixer = nullptr;
    PushFilter* pushes[2] = {};
    SinkFilter* sink = nullptr;
};

}  // namespace mediatest
