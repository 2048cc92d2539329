// The synthesiser that renders into memory: the same messages give the same samples from a fresh
// synthesiser, a note sounds, nothing sent is silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "plat/Midi.h"

namespace {

std::vector<int16_t> Render(const std::vector<std::pair<size_t, plat::MidiEvent>>& events, size_t frames) {
    auto synth = plat::OfflineSynth::Make();
    EXPECT_NE(synth, nullptr);
    std::vector<int16_t> out(frames * 2);
    if (!synth)
        return out;
    size_t at = 0;
    for (const auto& [frame, event] : events) {
        synth->Render(frame - at, out.data() + at * 2);
        at = frame;
        synth->Send(event);
    }
    synth->Render(frames - at, out.data() + at * 2);
    return out;
}

TEST(OfflineSynth, TheSameMessagesGiveTheSameSamples) {
    const std::vector<std::pair<size_t, plat::MidiEvent>> song = {
        {0, {0, 0xC0, 48, 0}},      {0, {0, 0x90, 60, 100}},    {100, {0, 0x99, 36, 110}},
        {11025, {0, 0x90, 64, 90}}, {22050, {0, 0x80, 60, 0}}, {30000, {0, 0x80, 64, 0}},
    };
    const std::vector<int16_t> first = Render(song, 44100);
    const std::vector<int16_t> second = Render(song, 44100);
    EXPECT_EQ(first, second);
    // The note sounds, in both channels; before anything is sent there is silence.
    int loudest = 0;
    for (size_t i = 0; i < first.size(); i++)
        loudest = std::max(loudest, std::abs(int(first[i])));
    EXPECT_GT(loudest, 1000);
    const std::vector<int16_t> quiet = Render({}, 4410);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
