// The MIDI file reader on any bytes: standard files and RIFF MIDI files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/Midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::MidiSong song;
    std::string error;
    if (plat::ReadMidiFile(data, size, &song, &error)) {
        uint64_t last = 0;
        for (const plat::MidiEvent& e : song.events) {
            if (e.us < last || e.us > song.lengthUs || !(e.status & 0x80))
                __builtin_trap();
            last = e.us;
        }
    }
    return 0;
}
