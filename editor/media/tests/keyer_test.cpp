/*
 * Checks how KeyerFilter lays 32-bit overlay frames with a key byte over 24-bit main frames. The
 * fixture connects a source to each input, Play feeds both with timed frames, and Out returns what
 * left the filter as start, stop and bytes. The tests cover the blending arithmetic, the pairing
 * of frames by time, the effect of a clip list, quality messages sent upstream and the types each
 * input takes.
 */
#include <gtest/gtest.h>

#include "content/GraphicAsset.h"
#include "media/Keyer.h"
#include "mixer_kit.h"

using namespace mediatest;

namespace {

// Four pixels of three bytes make rows of 12 bytes, a multiple of four, so the 24-bit pictures
// need no padding at the row ends.
constexpr int kKeyerW = 4, kKeyerH = 2;

// A main frame: every byte the value.
Frame Main(double start, double stop, BYTE value) { return {start, stop, std::vector<BYTE>(kKeyerW * kKeyerH * 3, value)}; }

// An overlay frame whose pixels repeat the four (blue, green, red, key) quadruples of a row.
Frame Overlay(double start, double stop, const std::vector<BYTE>& row) {
    // The row must hold kKeyerW * 4 = 16 bytes; it is copied as it is, without a check of its
    // length.
    Frame frame{start, stop, {}};
    for (int y = 0; y < kKeyerH; y++)
        frame.bytes.insert(frame.bytes.end(), row.begin(), row.end());
    return frame;
}

// The 24-bit picture of kKeyerH rows of the given row of pixels.
std::vector<BYTE> KeyerPicture(const std::vector<BYTE>& row) {
    std::vector<BYTE> out;
    for (int y = 0; y < kKeyerH; y++)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// The keys are 0, 255, 128 and 64. The green 200 under key 128 and the blue 250 under key 64
// exceed their keys on purpose, to exercise the cap.
const std::vector<BYTE> kKeys = {10, 20, 30, 0, 10, 20, 30, 255, 90, 200, 30, 128, 250, 40, 5, 64};
// Full key everywhere, so wherever this overlay is used the result is 1, 2, 3 whatever the main
// frame holds.
const std::vector<BYTE> kPlain = {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255};

class Keying : public MixerRig {
protected:
    void SetUp() override {
        MixerRig::SetUp();
        UseThirtyFrames();
        HRESULT hr = S_OK;
        keyer = new KeyerFilter(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        // The order of the types matters: the first input is the 24-bit main picture, the second
        // the 32-bit overlay.
        Build(keyer, graphtest::VideoType(24, kKeyerW, kKeyerH), graphtest::VideoType(32, kKeyerW, kKeyerH));
    }
    KeyerFilter* keyer = nullptr;
};

TEST_F(Keying, KeysZeroAndFullAreExactAndOthersFollowThePremultipliedRule) {
    Play({Main(0, 1, 100)}, {Overlay(0, 1, kKeys)});
    // The overlay is capped at its key and added to the main picture's remaining share. For key
    // 128 over 100, blue 90 gives 90 + 50 = 140 and green 200 gives 128 + 50 = 178. Because of the
    // cap the sum never passes 255, so the cast to BYTE loses nothing.
    auto key = [](int k, int overlay, int main) { return BYTE(std::min(overlay, k) + ((256 - k) * main >> 8)); };
    EXPECT_EQ(Out(), (Output_t{{0, 1,
                                KeyerPicture({100, 100, 100,                                      // key 0
                                         10, 20, 30,                                         // key 255
                                         key(128, 90, 100), key(128, 200, 100), key(128, 30, 100),
                                         key(64, 250, 100), key(64, 40, 100), key(64, 5, 100)})}}));
}

TEST_F(Keying, AMainFrameWithoutOverlayPassesUntouched) {
    Play({Main(0, 1, 100)}, {Overlay(1, 2, kPlain)});
    auto out = Out();
    // Two frames come out, because the overlay from 1 to 2 s has no main frame and goes out alone.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (std::tuple<double, double, std::vector<BYTE>>{0, 1, KeyerPicture(std::vector<BYTE>(12, 100))}));
}

TEST_F(Keying, AStaleOverlayIsDroppedAndTheNextOneIsUsed) {
    // The first overlay frame ends before the main frame's middle.
    Play({Main(0, 1, 100)}, {Overlay(0, 0.25, kKeys), Overlay(0.25, 1, kPlain)});
    // The main frame's middle is 0.5 s, past the first overlay's end at 0.25. The output keeps the
    // main frame's times, not those of the overlay.
    EXPECT_EQ(Out(), (Output_t{{0, 1, KeyerPicture({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3})}}));
}

TEST_F(Keying, ALongOverlayServesSeveralMainFramesAndEndsWithThem) {
    // The middles are 0.5, 1.5 and 2.5 s; an overlay ending at 2 covers the first two, and the
    // third main frame passes unchanged.
    Play({Main(0, 1, 100), Main(1, 2, 101), Main(2, 3, 102)}, {Overlay(0, 2, kPlain)});
    const auto plain = KeyerPicture({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3});
    EXPECT_EQ(Out(), (Output_t{{0, 1, plain}, {1, 2, plain}, {2, 3, KeyerPicture(std::vector<BYTE>(12, 102))}}));
}

TEST_F(Keying, ALoneOverlayGoesOutAsTwentyFourBits) {
    Play({}, {Overlay(0, 1, kKeys)});
    // The key byte is dropped without being applied: the first pixel has key 0 and still comes out
    // as 10, 20, 30.
    EXPECT_EQ(Out(), (Output_t{{0, 1, KeyerPicture({10, 20, 30, 10, 20, 30, 90, 200, 30, 250, 40, 5})}}));
}

TEST_F(Keying, AMainFrameInsideAnOverlayClipWaitsForNobody) {
    RefPtr<Dib> picture(new Dib(kKeyerW, kKeyerH, 24));
    RefPtr<Asset> asset(GraphicAsset::GraphicAssetOfDib(picture));
    RefPtr<Clip> clip(new Clip(asset, Timecode(0), 1));
    clip->SetDuration(Timecode(60));
    clip->SetStreamTimes(0, 0);
    // The clip spans 60 frames, 2 s from 0, which tells the keyer that an overlay is due from the
    // start. Without a clip list such a main frame would pass untouched, as in the test above.
    keyer->SetClipList(Clips({clip}));
    // The overlay's first frame comes only at 1 s: the main frame before it is not shown.
    Play({Main(0, 1, 100), Main(1, 2, 101)}, {Overlay(1, 2, kPlain)});
    EXPECT_EQ(Out(), (Output_t{{1, 2, KeyerPicture({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3})}}));
}

TEST_F(Keying, ALateMessageFromDownstreamReachesBothSourcesOfAComposedFrame) {
    // The lateness is in units of 100 ns, so 2000000 is 0.2 s.
    Quality late{Famine, 900, 2000000, 0};
    ASSERT_EQ(keyer->GetOutputPin(0)->Notify(static_cast<IBaseFilter*>(keyer), late), S_OK);
    EXPECT_EQ(pushes[0]->Out()->qualityMessages, 0);  // kept until the next decision
    Play({Main(0, 1, 100)}, {Overlay(0, 1, kPlain)});
    // The composed frame was made from both inputs, so each source gets the message once, with the
    // lateness unchanged.
    for (PushFilter* push : pushes) {
        EXPECT_EQ(push->Out()->qualityMessages, 1);
        EXPECT_EQ(push->Out()->lastLate, 2000000);
    }
}

TEST_F(Keying, InputsTakeOnlyTheirPictureKinds) {
    CMediaType rgb24 = graphtest::VideoType(24, kKeyerW, kKeyerH), rgb32 = graphtest::VideoType(32, kKeyerW, kKeyerH);
    EXPECT_EQ(keyer->GetInputPin(0)->CheckMediaType(&rgb24), S_OK);
    EXPECT_EQ(keyer->GetInputPin(0)->CheckMediaType(&rgb32), S_FALSE);
    EXPECT_EQ(keyer->GetInputPin(1)->CheckMediaType(&rgb32), S_OK);
    EXPECT_EQ(keyer->GetInputPin(1)->CheckMediaType(&rgb24), S_FALSE);
    CMediaType none;
    // The overlay pin proposes no type of its own; it only judges what is offered.
    EXPECT_EQ(keyer->GetInputPin(1)->GetMediaType(0, &none), VFW_S_NO_MORE_ITEMS);
    IKeyer* face = nullptr;
    ASSERT_EQ(keyer->QueryInterface(IID_IKeyer, reinterpret_cast<void**>(&face)), S_OK);
    EXPECT_EQ(face->SetClipList(nullptr), S_OK);
    // Gives back the reference that QueryInterface added.
    face->Release();
    Play({}, {});
}

}  // namespace
