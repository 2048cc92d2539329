// What a MIDI stream's samples hold, between the MIDI parser and the MIDI renderer: a stretch of the
// song (its length in 100-ns units of the song's own time) and the channel messages in it, each at
// its offset into the stretch. The renderer spreads the offsets over the sample's times, so a
// stretch played faster or moved onto another time line keeps its messages in place.
#pragma once
#include <cstdint>

namespace dshow_impl {

struct MidiStretch {
    int64_t span = 0;  // 100-ns units, more than 0
    uint32_t count = 0;
    uint32_t reserved = 0;
};

struct MidiMessage {
    uint32_t offset = 0;  // 100-ns units from the stretch's start, less than its span
    uint8_t status = 0, data1 = 0, data2 = 0, reserved = 0;
};

static_assert(sizeof(MidiStretch) == 16 && sizeof(MidiMessage) == 8);

}  // namespace dshow_impl
