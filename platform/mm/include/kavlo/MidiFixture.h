// Small Standard MIDI Files built in code for tests and benchmarks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kavlo::test {

struct MidiNote {
    uint32_t startMs = 0, lengthMs = 0;
    uint8_t channel = 0, key = 60, velocity = 100;
};

// A format 0 file of one tick a millisecond (a quarter note lasts a second): each channel's program
// at the start (program, channel pairs), the notes, then silence up to `lengthMs`.
inline std::vector<uint8_t> MakeMidiFile(const std::vector<MidiNote>& notes, uint32_t lengthMs,
                                         const std::vector<std::pair<uint8_t, uint8_t>>& programs = {{0, 0}}) {
    struct Event {
        uint32_t ms;
        int order;  // note-offs before note-ons of the same moment
        std::vector<uint8_t> bytes;
    };
    std::vector<Event> events = {{0, 0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}};
    for (const auto& [program, channel] : programs)
        events.push_back({0, 1, {uint8_t(0xC0 | channel), program}});
    for (const MidiNote& n : notes) {
        events.push_back({n.startMs, 3, {uint8_t(0x90 | n.channel), n.key, n.velocity}});
        events.push_back({n.startMs + n.lengthMs, 2, {uint8_t(0x80 | n.channel), n.key, 0}});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.ms != b.ms ? a.ms < b.ms : a.order < b.order; });
    std::vector<uint8_t> track;
    uint32_t at = 0;
    auto delta = [&](uint32_t v) {
        uint8_t b[5];
        int n = 0;
        b[n++] = uint8_t(v & 0x7F);
        while (v >>= 7)
            b[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n)
            track.push_back(b[--n]);
    };
    for (const Event& e : events) {
        delta(e.ms - at);
        at = e.ms;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    delta(std::max(lengthMs, at) - at);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8, 'M', 'T', 'r', 'k'};
    for (int i = 3; i >= 0; --i)
        file.push_back(uint8_t(track.size() >> (8 * i)));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

}  // namespace kavlo::test
