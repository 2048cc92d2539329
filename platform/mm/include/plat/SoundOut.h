// What wave out played. Without a sound device (or with [Sound card] Output=sink in the bench) the
// devices play into a sink paced by the platform clock, which keeps every buffer played, with the
// clock time its first byte was heard, for tests to read back.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

struct PlayedSound {
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint16_t bitsPerSample = 0;
    uint64_t startMs = 0;  // platform clock
    std::vector<uint8_t> data;  // the bytes heard: all of a buffer, or what was heard before a reset
};

std::vector<PlayedSound> PlayedSounds();
void ClearPlayedSounds();

}  // namespace plat
