#include <gtest/gtest.h>

#include "content/Transition.h"
#include "media/FilterCatalogue.h"
#include "media/VideoMixer.h"
#include "mixer_kit.h"

using namespace mediatest;

namespace {

constexpr int kW = 4, kH = 2;
constexpr size_t kFrameBytes = kW * kH * 3;

Frame VideoMixerFlat(double start, double stop, BYTE value) { return {start, stop, std::vector<BYTE>(kFrameBytes, value)}; }

std::tuple<double, double, std::vector<BYTE>> Shown(double start, double stop, BYTE value) {
    return {start, stop, std::vector<BYTE>(kFrameBytes, value)};
}

// A transition clip of the kind over [start, start + length) seconds whose outgoing roll is input 0.
RefPtr<Clip> VideoMixerTransitionClip(int type, double start, double length) {
    RefPtr<Asset> asset(Transition::TransitionOfType(type, 0));
    RefPtr<Clip> clip(new Clip(asset, Timecode(static_cast<int>(start * 30 + 0.5)), 0));
    clip->SetDuration(Timecode(static_cast<int>(length * 30 + 0.5)));
    clip->SetAlternateStream(TRUE);
    clip->SetStreamTimes(0, 0);
    return clip;
}

class VideoMixing : public MixerRig {
protected:
    void SetUp() override {
        MixerRig::SetUp();
        UseThirtyFrames();
        HRESULT hr = S_OK;
        video = new VideoMixerFilter(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        Build(video, graphtest::VideoType(24, kW, kH), graphtest::VideoType(24, kW, kH));
    }
    VideoMixerFilter* video = nullptr;
};

TEST_F(VideoMixing, OutsideTransitionsFramesPassUntouchedInTimeOrder) {
    video->SetClipList(Clips({VideoMixerTransitionClip(Transition::typeDissolve, 10, 1)}));
    Play({VideoMixerFlat(0, 1, 10), VideoMixerFlat(2, 3, 11)}, {VideoMixerFlat(1, 2, 20), VideoMixerFlat(3, 4, 21)});
    EXPECT_EQ(Out(), (Output_t{Shown(0, 1, 10), Shown(1, 2, 20), Shown(2, 3, 11), Shown(3, 4, 21)}));
}

TEST_F(VideoMixing, ADissolveRunsFromTheOutgoingToTheIncomingFrame) {
    // Outgoing 200 on input 0, incoming 50 on input 1, a dissolve over 1 s to 3 s.
    video->SetClipList(Clips({VideoMixerTransitionClip(Transition::typeDissolve, 1, 2)}));
    Play({VideoMixerFlat(1, 1.5, 200), VideoMixerFlat(1.5, 2, 200), VideoMixerFlat(2, 2.5, 200), VideoMixerFlat(2.5, 3, 200), VideoMixerFlat(3, 3.5, 200)},
         {VideoMixerFlat(1, 1.5, 50), VideoMixerFlat(1.5, 2, 50), VideoMixerFlat(2, 2.5, 50), VideoMixerFlat(2.5, 3, 50), VideoMixerFlat(3, 3.5, 50)});
    // Progress 0 at the start shows the outgoing frame; 0.375 and 0.625 mix each byte as
    // in + (out - in) x trunc((1 - p) x 255) >> 8; at the end the incoming frame goes out alone.
    // After the transition both rolls pass in time order.
    EXPECT_EQ(Out(), (Output_t{Shown(1, 1.5, 200), Shown(1.5, 2, 50 + (150 * 159 >> 8)),
                               Shown(2, 2.5, 50 + (150 * 95 >> 8)), Shown(2.5, 3, 50), Shown(3, 3.5, 200),
                               Shown(3, 3.5, 50)}));
}

TEST_F(VideoMixing, RollsCutDifferentlyGiveOneFramePerTimeInsideADissolve) {
    // The outgoing roll joins two sources, so its frames come in uneven pieces; the incoming
    // roll's frames are whole. Each piece that the last frame sent already covered goes, and
    // no frame reaches back into time already sent.
    video->SetClipList(Clips({VideoMixerTransitionClip(Transition::typeDissolve, 1, 2)}));
    Play({VideoMixerFlat(1, 1.5, 200), VideoMixerFlat(1.5, 1.6, 200), VideoMixerFlat(1.6, 2, 200), VideoMixerFlat(2, 2.4, 200), VideoMixerFlat(2.4, 2.5, 200),
          VideoMixerFlat(2.5, 3, 200)},
         {VideoMixerFlat(1, 1.5, 50), VideoMixerFlat(1.5, 2, 50), VideoMixerFlat(2, 2.5, 50), VideoMixerFlat(2.5, 3, 50)});
    const Output_t out = Out();
    ASSERT_EQ(out.size(), 4u);
    const double starts[] = {1, 1.5, 2, 2.5};
    for (size_t i = 0; i < out.size(); i++) {
        EXPECT_DOUBLE_EQ(std::get<0>(out[i]), starts[i]) << i;
        EXPECT_DOUBLE_EQ(std::get<1>(out[i]), starts[i] + 0.5) << i;
    }
    // The second is mixed at the middle of the piece it met (1.55 s, progress 0.275); the last is
    // the incoming frame alone.
    EXPECT_EQ(std::get<2>(out[1]), std::vector<BYTE>(kFrameBytes, BYTE(50 + (150 * 184 >> 8))));
    EXPECT_EQ(std::get<2>(out[3]), std::vector<BYTE>(kFrameBytes, 50));
}

// One roll only (the other ends at once): a fade dips through black with the missing roll as
// black; a dissolve not yet mixed with both rolls fades the one it has.
struct OneRollCase {
    int type;
    BYTE values[3];
};

class VideoMixingOneRoll : public VideoMixing, public ::testing::WithParamInterface<OneRollCase> {};

TEST_P(VideoMixingOneRoll, TheMissingRollCountsAsBlack) {
    const OneRollCase& c = GetParam();
    video->SetClipList(Clips({VideoMixerTransitionClip(c.type, 1, 2)}));
    Play({VideoMixerFlat(1, 1.5, 200), VideoMixerFlat(1.5, 2, 200), VideoMixerFlat(2, 2.5, 200)}, {});
    // Brightness levels trunc(level x 255) at progress 0, 0.375 and 0.625.
    EXPECT_EQ(Out(), (Output_t{Shown(1, 1.5, c.values[0]), Shown(1.5, 2, c.values[1]), Shown(2, 2.5, c.values[2])}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoMixingOneRoll,
                         ::testing::Values(OneRollCase{Transition::typeFade, {255 * 200 >> 8, 63 * 200 >> 8, 0}},
                                           OneRollCase{Transition::typeDissolve,
                                                       {255 * 200 >> 8, 159 * 200 >> 8, 95 * 200 >> 8}}));

TEST_F(VideoMixing, ATransitionMixedWithBothRollsDropsItsOneRollFrames) {
    video->SetClipList(Clips({VideoMixerTransitionClip(Transition::typeDissolve, 1, 2)}));
    Play({VideoMixerFlat(1, 1.5, 200), VideoMixerFlat(1.5, 2, 200), VideoMixerFlat(2, 2.5, 200), VideoMixerFlat(3, 4, 200)}, {VideoMixerFlat(1, 1.5, 50)});
    EXPECT_EQ(Out(), (Output_t{Shown(1, 1.5, 200), Shown(3, 4, 200)}));
}

TEST_F(VideoMixing, AnIncomingFrameNearTheEndGoesOutAloneAndTheOutgoingIsDropped) {
    // The last frame of a transition from 0 s to 2 s: progress 1.
    video->SetClipList(Clips({VideoMixerTransitionClip(Transition::typeDissolve, 0, 2)}));
    Play({VideoMixerFlat(1.8, 2, 200)}, {VideoMixerFlat(1.8, 2, 50)});
    EXPECT_EQ(Out(), (Output_t{Shown(1.8, 2, 50)}));
}

TEST_F(VideoMixing, ProgressIsTakenAtTheStartTheMiddleOrTheEnd) {
    RefPtr<Clip> clip = VideoMixerTransitionClip(Transition::typeDissolve, 1, 2);
    RefPtr<Clip> empty = VideoMixerTransitionClip(Transition::typeDissolve, 1, 0);
    struct Case {
        Clip* clip;
        double start, stop, progress;
    } cases[] = {
        {clip, 0.5, 1.5, 0.0},    // begins before the transition: its start
        {clip, 2.5, 3.5, 1.0},    // ends after it: its end
        {clip, 1.5, 2.0, 0.375},  // inside: its middle
        {clip, 1.0, 3.0, 0.0},    // exactly the transition: its start
        {empty, 0.9, 1.1, 1.0},   // a zero-length transition is complete
    };
    MixerInputPin* pin = video->GetInputPin(0);
    for (const Case& c : cases) {
        pin->m_start = REFERENCE_TIME(c.start * kSecond);
        pin->m_stop = REFERENCE_TIME(c.stop * kSecond);
        EXPECT_DOUBLE_EQ(video->Progress(c.clip, pin), c.progress) << c.start << " " << c.stop;
    }
    Play({}, {});
}

TEST_F(VideoMixing, TheFilterIsCatalogued) {
    const FilterTemplate* row = FindFilterTemplate(CLSID_VideoMixer);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->create, nullptr);
    IUnknown* same = nullptr;
    ASSERT_EQ(video->QueryInterface(IID_IZandorVideoMixer, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, static_cast<IBaseFilter*>(video));
    same->Release();
    EXPECT_EQ(video->GetName().rfind("VidMxr", 0), 0u);
    Play({}, {});
}

// A picture larger than the sample that carries it is never looked at: the sample is dropped.
class VideoMixingShortBuffers : public MixerRig {};

TEST_F(VideoMixingShortBuffers, ASampleSmallerThanItsPictureIsDropped) {
    HRESULT hr = S_OK;
    auto* video = new VideoMixerFilter(nullptr, &hr);
    // 6144-byte pictures: the output grows input 0's buffers to fit, input 1's stay at 4096.
    Build(video, graphtest::VideoType(24, 64, 32), graphtest::VideoType(24, 64, 32));
    Play({{0, 1, {7}}}, {{1, 2, {9}}});
    auto out = Out(1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (std::tuple<double, double, std::vector<BYTE>>{0, 1, {7}}));
}

// The transition's own drawing, on one-pixel pictures: picture A is 200, B is 100, each byte.
struct DrawCase {
    const char* name;
    int type;
    DWORD flags;
    bool withA, withB;
    double progress;
    int expected;  // -1: the destination is left as it was (40)
};

TEST(TransitionDrawing, KindsFlagsAndMissingPictures) {
    const DrawCase cases[] = {
        {"no transition keeps the destination", Transition::typeNoTransition, 0, true, true, 0.5, -1},
        {"unknown kind keeps the destination", 40, 0, true, true, 0.5, -1},
        {"dissolve at its start copies A", Transition::typeDissolve, 0, true, true, 0.0, 200},
        // B + (A - B) x 191 >> 8, and reversed (first and second exchanged, 1 - progress):
        // A + (B - A) x 63 >> 8, the shift rounding down.
        {"dissolve at a quarter", Transition::typeDissolve, 0, true, true, 0.25, 100 + (100 * 191 >> 8)},
        {"dissolve reversed at a quarter", Transition::typeDissolve, Clip::flag16, true, true, 0.25, 200 + (-100 * 63 >> 8)},
        {"dissolve without pictures is black", Transition::typeDissolve, 0, false, false, 0.5, 0},
        {"dip through black at half is black", Transition::typeFade, 0, true, true, 0.5, 0},
        {"fade in never shows A", Transition::typeFade, Clip::flag18, true, false, 0.25, 0},
        {"fade in brightens B", Transition::typeFade, Clip::flag18, true, true, 1.0, 255 * 100 >> 8},
        {"fade out never shows B", Transition::typeFade, Clip::flag19, false, true, 0.25, 0},
        {"fade out darkens A", Transition::typeFade, Clip::flag19, true, true, 0.5, 127 * 200 >> 8},
    };
    for (const DrawCase& c : cases) {
        RefPtr<Transition> transition(Transition::TransitionOfType(c.type, 0));
        RefPtr<Clip> clip(new Clip());
        clip->SetFlag(c.flags, TRUE);
        Dib a(1, 1, 24), b(1, 1, 24), destination(1, 1, 24);
        a.Set(RGB(200, 200, 200));
        b.Set(RGB(100, 100, 100));
        destination.Set(RGB(40, 40, 40));
        transition->Mix(clip, &destination, c.withA ? &a : nullptr, c.withB ? &b : nullptr, c.progress);
        EXPECT_EQ(destination.GetBits()[0], c.expected < 0 ? 40 : c.expected) << c.name;
    }
}

}  // namespace
