#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/VolumeList.h"
#include "clip_kit.h"
#include "media/VolumeRamp.h"
#include "media/WaveFormat.h"

namespace {

WAVEFORMATEX Format(int bits, int channels) {
    WaveFormat w(22050, bits, channels);
    WAVEFORMATEX f{};
    std::memcpy(&f, &w, sizeof w);
    return f;
}

std::vector<int16_t> Ramp16(std::vector<int16_t> samples, long a, long b, int l0, int l1, int channels = 1) {
    WAVEFORMATEX f = Format(16, channels);
    RampGain<14>(f, reinterpret_cast<BYTE*>(samples.data()), nullptr, a, b, l0, l1);
    return samples;
}

TEST(VolumeRamp, GainsStepOncePerFrame) {
    // From 0 to 500 over four samples: gains 0, 4096, 8192, 12288 of 16384.
    EXPECT_EQ(Ramp16({16384, 16384, 16384, 16384}, 0, 4, 0, 500), (std::vector<int16_t>{0, 4096, 8192, 12288}));
    // Unity at both ends leaves the samples alone; silence at both ends zeroes just the range.
    EXPECT_EQ(Ramp16({-32768, 5, 7}, 0, 3, 500, 500), (std::vector<int16_t>{-32768, 5, 7}));
    EXPECT_EQ(Ramp16({9, 9, 9, 9}, 1, 3, 0, 0), (std::vector<int16_t>{9, 0, 0, 9}));
    // A ramp that starts at unity still limits the first sample to -32767.
    EXPECT_EQ(Ramp16({-32768, 100}, 0, 2, 500, 250)[0], -32767);
    // Amplification is limited too.
    EXPECT_EQ(Ramp16({30000}, 0, 1, 1000, 1000)[0], 32767);
    // Nothing for an empty or negative range.
    EXPECT_EQ(Ramp16({9, 9}, 1, 1, 0, 500), (std::vector<int16_t>{9, 9}));
    EXPECT_EQ(Ramp16({9, 9}, -1, 2, 0, 500), (std::vector<int16_t>{9, 9}));
    // Stereo frames share one gain.
    EXPECT_EQ(Ramp16({16384, 16384, 16384, 16384}, 0, 2, 0, 500, 2), (std::vector<int16_t>{0, 0, 8192, 8192}));
}

TEST(VolumeRamp, EightBitAndOtherLayouts) {
    WAVEFORMATEX f8 = Format(8, 1);
    std::vector<BYTE> bytes = {0, 255, 128};
    RampGain<12>(f8, bytes.data(), nullptr, 0, 3, 500, 400);
    EXPECT_EQ(bytes[0], 1);  // limited to -127
    std::vector<BYTE> silent = {10, 20, 30};
    RampGain<12>(f8, silent.data(), nullptr, 0, 3, 0, 0);
    EXPECT_EQ(silent, (std::vector<BYTE>{0x80, 0x80, 0x80}));
    // Six channels pass unchanged except for silence.
    WAVEFORMATEX six = Format(16, 6);
    std::vector<int16_t> frames(12, 1000);
    RampGain<14>(six, reinterpret_cast<BYTE*>(frames.data()), nullptr, 0, 2, 0, 500);
    EXPECT_EQ(frames, std::vector<int16_t>(12, 1000));
    RampGain<14>(six, reinterpret_cast<BYTE*>(frames.data()), nullptr, 0, 1, 0, 0);
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(frames[6], 1000);
    // The end of the valid data stops the ramp.
    std::vector<int16_t> two = {16384, 16384};
    WAVEFORMATEX mono = Format(16, 1);
    RampGain<14>(mono, reinterpret_cast<BYTE*>(two.data()), reinterpret_cast<BYTE*>(two.data()) + 2, 0, 2, 250, 250);
    EXPECT_EQ(two, (std::vector<int16_t>{8192, 16384}));
}

TEST(VolumeRamp, TrackEnvelopeFromClips) {
    mediatest::UseThirtyFrames();
    RefPtr<ClipList> list(new ClipList());
    RefPtr<Clip> a = mediatest::StreamClip(1, 1, 0), b = mediatest::StreamClip(3, 1, 0);
    a->SetTrack(3);
    b->SetTrack(3);
    RefPtr<VolumeList> own(new VolumeList(30));
    own->AddVolumeSetting(VolumeSetting(200, 10));
    own->AddVolumeSetting(VolumeSetting(800, 20));
    a->SetVolumeList(own);
    list->AddTail(a);
    list->AddTail(b);
    VolumeList track;
    track.BuildFromClips(list, 3);
    EXPECT_EQ(track.GetDuration(), 120);
    ASSERT_EQ(track.GetCount(), 3);
    EXPECT_EQ(track.GetAt(0), VolumeSetting(500, 0));  // a default point first
    EXPECT_EQ(track.GetAt(1), VolumeSetting(200, 40));
    EXPECT_EQ(track.FindIndex(40), 0);
    EXPECT_EQ(track.FindIndex(41), 1);
    EXPECT_EQ(track.FindIndex(100), 2);
    VolumeList empty;
    empty.BuildFromClips(list, 4);
    EXPECT_EQ(empty.GetCount(), 1);
    EXPECT_EQ(empty.GetLevelAt(7), 500);
}

}  // namespace
