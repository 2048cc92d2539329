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

// A synthesiser of its own with the card's General MIDI sound bank, for rendering into memory: it
// never sounds on the card, and a fresh one turns the same messages into the same samples.
class OfflineSynth {
public:
    // Null when no General MIDI sound bank is installed.
    static std::unique_ptr<OfflineSynth> Make();
    virtual ~OfflineSynth() = default;
    // A message heard from the next frame rendered.
    virtual void Send(const MidiEvent& event) = 0;
    // The next frames, 16-bit stereo at the card's rate.
    virtual void Render(size_t frames, int16_t* stereo) = 0;
};

}  // namespace plat
