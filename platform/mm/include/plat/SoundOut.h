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
    bool card = false;  // the card's own mix of its analog lines (44100 Hz stereo), not a wave out buffer
    uint64_t firstFrame = 0;  // card records: where they begin on the card's time line
};

// Everything heard so far; the card's lines are brought up to the clock first.
std::vector<PlayedSound> PlayedSounds();
void ClearPlayedSounds();

// The card's mix of its analog lines from a frame of its time line on: played on the sound device
// when there is one, else kept in the sink (runs that follow each other join one record).
void PlayCardSound(uint64_t firstFrame, const int16_t* stereo, size_t frames);
// Whether the card's mix goes to a real device (so the card must keep up with the clock itself).
bool CardSoundOnDevice();

// The sound device is looked for once a process, and its absence told once; tests that check the
// telling ask for the next open to look again (only while no device is open).
void LookForSoundDeviceAgain();

}  // namespace plat
