// Music of a request: composed from the style (tempo, key, instruments, drums), the song (chords
// and the seed of its melody) and the version (the order of its sections), for an exact number of
// samples, and rendered through the General MIDI synthesiser. The piece fills whole bars to the
// last sample, ends on a cadence and fades out over its last quarter of a second; the same request
// always gives the same samples.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "plat/Midi.h"

namespace musickit {

constexpr uint32_t kRate = 44100;
// The most sample frames one wave file can hold.
constexpr uint64_t kMostFrames = (0xFFFFFFFFull - 44) / 4;

struct Piece {
    uint64_t frames = 0;
    // Messages at their sample frames, in order.
    std::vector<std::pair<uint64_t, plat::MidiEvent>> events;
};

Piece Compose(const Style& style, const Song& song, const Version& version, uint64_t frames);

// Hands the rendered samples to the sink block by block (16-bit stereo); false without a
// synthesiser or when the sink refuses a block.
bool Render(const Piece& piece, const std::function<bool(const int16_t* stereo, size_t frames)>& sink);

// The piece as a wave file of 44100 Hz 16-bit stereo PCM; false when it cannot be written (a file
// begun is removed).
bool WriteWave(const std::string& windowsPath, const Piece& piece);

// The piece's messages as a Standard MIDI File of one tick a sample.
std::vector<uint8_t> MidiFileOf(const Piece& piece);

}  // namespace musickit
