// MIDI files and the card's synthesiser. The reader takes a Standard MIDI File (or one inside a
// RIFF "RMID"), checks every size against what is there and merges its tracks into one list of
// timed events. The synthesiser plays General MIDI through FluidSynth into the card's MIDI line;
// events are scheduled on the card's time line, so they sound at exactly their frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/SoundCard.h"

namespace plat {

struct MidiEvent {
    uint64_t us = 0;  // from the start of the song
    uint8_t status = 0, data1 = 0, data2 = 0;
};

struct MidiSong {
    std::vector<MidiEvent> events;  // channel messages in time order
    uint64_t lengthUs = 0;          // to the last track's end
};

// False with the reason for a file that is not one or is damaged.
bool ReadMidiFile(const uint8_t* data, size_t size, MidiSong* song, std::string* error);

class Synth : public LineSource {
public:
    // The process's synthesiser, joined to the card's MIDI line; null when no General MIDI sound
    // bank is installed.
    static std::shared_ptr<Synth> Get();
    virtual ~Synth() = default;
    // A message sounding at a frame of the card's time line (late ones at once). The owner tags
    // what it scheduled so it can take it back.
    virtual void Schedule(uint64_t frame, const MidiEvent& event, const void* owner) = 0;
    // Drops the owner's messages that have not sounded and silences every note from now on.
    virtual void Cancel(const void* owner) = 0;
    // Gain of the synthesiser's output, 0..1.
    virtual void SetGain(double gain) = 0;
};

}  // namespace plat
