// The Standard MIDI File reader.
#include <algorithm>
#include <cstring>

#include "plat/Midi.h"

namespace plat {
namespace {

// Turns a Standard MIDI File, bare or wrapped in RIFF, into one list of channel messages timed in
// microseconds. A first pass parses the tracks one after another into TickEvents at absolute
// ticks; a second sorts them together and walks them once, changing the length of a tick at tempo
// events. The sort has to come before the walk, because a tempo change in one track governs the
// others too. Damage found on the way ends the read through Fail, with false and a reason.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A delta adds less than 2^28, so the running sum is caught here long before 64 bits overflow.
constexpr uint64_t kMaxTicks = uint64_t(1) << 40;

// A channel message or tempo change whose time is still in ticks, since the tempo map is known
// only after the last track.
struct TickEvent {
    uint64_t tick;
    uint32_t order;  // file order, to keep simultaneous events as written
    uint8_t status, data1, data2;
    uint32_t tempo;  // for tempo changes (status 0xFF)
};

bool Fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool ReadMidiFile(const uint8_t* data, size_t size, MidiSong* song, std::string* error) {
    *song = MidiSong{};
    // A RIFF MIDI file carries the standard file in its "data" chunk.
    if (size >= 12 && !std::memcmp(data, "RIFF", 4) && !std::memcmp(data + 8, "RMID", 4)) {
        const uint8_t* found = nullptr;
        size_t foundSize = 0;
        for (size_t at = 12; at + 8 <= size;) {
            const uint32_t length = Le32(data + at + 4);
            if (!std::memcmp(data + at, "data", 4)) {
                found = data + at + 8;
                // A data chunk that claims too much is cut to the bytes present.
                foundSize = std::min<size_t>(length, size - at - 8);
                break;
            }
            if (length > size - at - 8)
                break;
            // Chunks are padded to even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
            at += 8 + size_t(length) + (length & 1);
        }
        if (!found)
            return Fail(error, "RIFF MIDI file without a data chunk");
        data = found;
        size = foundSize;
    }
    if (size < 14 || std::memcmp(data, "MThd", 4))
        return Fail(error, "not a MIDI file");
    const uint32_t headerSize = Be32(data + 4);
    if (headerSize < 6 || headerSize > size - 8)
        return Fail(error, "damaged MIDI header");
    const uint16_t format = Be16(data + 8), tracks = Be16(data + 10), division = Be16(data + 12);
    if (format > 2 || tracks == 0 || division == 0)
        return Fail(error, "unsupported MIDI header");
    // Ticks to microseconds: per quarter note with the tempo, or a fixed SMPTE rate.
    const bool smpte = (division & 0x8000) != 0;
    // The high byte is the negated frame rate, the low byte the ticks per frame: 0xE728 is 25
    // frames of 40 ticks, 1000 a second.
    const uint32_t ticksPerSecond = smpte ? uint32_t(-int8_t(division >> 8)) * (division & 0xFF) : 0;
    if (smpte && ticksPerSecond == 0)
        return Fail(error, "unsupported MIDI time division");

    std::vector<TickEvent> events;
    uint64_t endTick = 0;
    uint32_t order = 0;
    // Starts from the stated size, so a header longer than 6 bytes is stepped over.
    size_t at = 8 + headerSize;
    for (uint16_t t = 0; t < tracks; ++t) {
        if (at + 8 > size)
            return Fail(error, "MIDI file shorter than its track count");
        const uint32_t length = Be32(data + at + 4);
        if (length > size - at - 8)
            return Fail(error, "MIDI track longer than the file");
        const bool isTrack = !std::memcmp(data + at, "MTrk", 4);
        const uint8_t* p = data + at + 8;
        const uint8_t* end = p + length;
        at += 8 + size_t(length);
        if (!isTrack) {
            // Undoes the loop's increment so the chunk does not count as a track. At t = 0 it
            // wraps to 65535 and back to 0; the loop still ends, as at grows by at least 8.
            --t;  // an unknown chunk is skipped
            continue;
        }
        uint64_t tick = 0;
        uint8_t running = 0;
        while (p < end) {
            uint32_t delta = 0;
            int n = 0;
            // Seven bits a byte, the top bit meaning more follow, four bytes at most: 0x81 0x48 is
            // 128 + 72 = 200.
            do {
                if (p >= end || n == 4)
                    return Fail(error, "damaged MIDI delta time");
                delta = delta << 7 | (*p & 0x7F);
                ++n;
            } while (*p++ & 0x80);
            tick += delta;
            if (tick > kMaxTicks)
                return Fail(error, "MIDI track too long");
            if (p >= end)
                return Fail(error, "MIDI event cut short");
            // A byte without the top bit is already data: p stays on it and the track's last
            // channel status applies again.
            uint8_t status = *p;
            if (status & 0x80)
                ++p;
            else if (running)
                status = running;
            else
                return Fail(error, "MIDI data without a status");
            // Reads a length coded like the delta and refuses one past the track's end, so callers
            // may advance p by it unchecked.
            auto readLength = [&](uint32_t* out) {
                uint32_t v = 0;
                int k = 0;
                do {
                    if (p >= end || k == 4)
                        return false;
                    v = v << 7 | (*p & 0x7F);
                    ++k;
                } while (*p++ & 0x80);
                *out = v;
                return v <= uint32_t(end - p);
            };
            if (status == 0xFF) {
                if (p >= end)
                    return Fail(error, "MIDI meta event cut short");
                const uint8_t type = *p++;
                uint32_t len = 0;
                if (!readLength(&len))
                    return Fail(error, "MIDI meta event longer than its track");
                // Microseconds per quarter note in three bytes: 07 A1 20 is 500000, or 120 beats a
                // minute.
                if (type == 0x51 && len == 3)
                    events.push_back({tick, order++, 0xFF, 0, 0, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]});
                p += len;
                // End of track; bytes behind it are ignored, as at already points to the next
                // chunk.
                if (type == 0x2F)
                    break;
                continue;
            }
            // The content is skipped, but the delta before it has already moved tick.
            if (status == 0xF0 || status == 0xF7) {
                uint32_t len = 0;
                if (!readLength(&len))
                    return Fail(error, "MIDI system message longer than its track");
                p += len;
                continue;
            }
            if (status > 0xF0)
                return Fail(error, "unexpected MIDI system message");
            running = status;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const int size2 = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (end - p < size2)
                return Fail(error, "MIDI event cut short");
            TickEvent e{tick, order++, status, uint8_t(p[0] & 0x7F), uint8_t(size2 == 2 ? p[1] & 0x7F : 0), 0};
            p += size2;
            events.push_back(e);
        }
        // Includes the delta before the end mark, so trailing silence counts towards the length.
        endTick = std::max(endTick, tick);
    }
    // Stable, so events on the same tick stay in file order and a tempo change in an earlier track
    // still precedes the notes.
    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    // Walk the tempo map.
    uint64_t lastTick = 0;
    // Until a tempo event comes, a quarter note lasts 500000 microseconds.
    double us = 0, usPerTick = smpte ? 1e6 / ticksPerSecond : 500000.0 / division;
    for (const TickEvent& e : events) {
        // The time passed is charged at the old rate before the event may change it. With division
        // 100, tick 100 is at 500000; a tempo of 250000 there puts tick 200 at 750000.
        us += double(e.tick - lastTick) * usPerTick;
        lastTick = e.tick;
        if (e.status == 0xFF) {
            if (!smpte && e.tempo)
                usPerTick = double(e.tempo) / division;
            continue;
        }
        // Only the stored copy is cut to whole microseconds; the sum keeps its fraction, so errors
        // do not pile up.
        song->events.push_back({uint64_t(us), e.status, e.data1, e.data2});
    }
    song->lengthUs = uint64_t(us + double(endTick - lastTick) * usPerTick);
    return true;
}

}  // namespace plat
