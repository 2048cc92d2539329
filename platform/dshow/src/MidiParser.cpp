// The MIDI parser: a Standard MIDI File (or one in a RIFF "RMID") as one MIDI stream of millisecond
// units. Its samples are made, not read: each holds the messages of up to a tenth of a second of the
// song. The first after a seek brings every channel to the state the song has there (programs,
// controllers, pitch bends), and the last before the stop lets every note go, so that a clip cut out
// of a song neither plays with the wrong instruments nor leaves notes hanging.
#include <algorithm>
#include <array>
#include <cstring>

#include "MidiStream.h"
#include "Parser.h"
#include "plat/Com.h"
#include "plat/Midi.h"

namespace dshow_impl {
namespace {

constexpr uint64_t kMaxFileSize = 64u << 20;
constexpr uint64_t kUnitUs = 1000;                    // a sample unit is a millisecond
constexpr uint64_t kLongestSong = 24ull * 3600 * 1000;  // units: longer is taken for a damaged file
constexpr uint64_t kUnitsPerBuffer = 100;
// What the first and last buffers add: a reset of the 16 channels with their state, and the
// release of their notes.
constexpr size_t kChaseMost = 16 * (4 + 120 + 2);
constexpr size_t kClosing = 16 * 2;

struct ChannelState {
    int program = -1, pitch = -1, pressure = -1;
    std::array<int16_t, 120> controllers;  // 120..127 are channel modes, never chased
    ChannelState() { controllers.fill(-1); }
};

class MidiParser final : public ParserFilter {
public:
    explicit MidiParser(LPUNKNOWN pUnk) : ParserFilter("MIDI parser", pUnk, CLSID_MIDIParser) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) MidiParser(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }

    const GUID& FileSubtype() const override { return MEDIASUBTYPE_Midi; }

    HRESULT Parse(IAsyncReader* reader, uint64_t length, std::vector<Track>* tracks) override {
        if (length > kMaxFileSize)
            return VFW_E_INVALID_FILE_FORMAT;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        plat::MidiSong song;
        if (!ReadExactly(reader, 0, bytes.data(), uint32_t(length)) ||
            !plat::ReadMidiFile(bytes.data(), bytes.size(), &song, nullptr))
            return VFW_E_INVALID_FILE_FORMAT;
        const uint64_t units = std::max<uint64_t>((song.lengthUs + kUnitUs - 1) / kUnitUs, 1);
        if (units > kLongestSong)
            return VFW_E_INVALID_FILE_FORMAT;
        // The most messages that fall into one unit decide the smallest buffer that always serves.
        size_t busiest = 0;
        for (size_t i = 0, j = 0; i < song.events.size(); i = j) {
            const uint64_t unit = song.events[i].us / kUnitUs;
            while (j < song.events.size() && song.events[j].us / kUnitUs == unit)
                ++j;
            busiest = std::max(busiest, j - i);
        }
        const size_t messages = std::max<size_t>(busiest + kChaseMost + kClosing, 4096);
        Track t;
        t.name = u"MIDI";
        t.generated = true;
        t.units = units;
        t.rate = 1000;
        t.scale = 1;
        t.largest = uint32_t(sizeof(MidiStretch) + messages * sizeof(MidiMessage));
        t.type.SetType(&MEDIATYPE_Midi);
        t.type.SetSubtype(&GUID_NULL);
        t.type.SetFormatType(&FORMAT_None);
        tracks->push_back(std::move(t));
        m_events = std::move(song.events);
        return S_OK;
    }

    HRESULT Generate(const Track&, uint64_t first, uint64_t end, bool fresh, BYTE* out, uint32_t room, uint64_t* last,
                     uint32_t* bytes) override {
        if (room < sizeof(MidiStretch))
            return VFW_E_BUFFER_OVERFLOW;
        const size_t capacity = (room - sizeof(MidiStretch)) / sizeof(MidiMessage);
        std::vector<MidiMessage> messages;
        const uint64_t from = first * kUnitUs;
        auto byTime = [](const plat::MidiEvent& e, uint64_t us) { return e.us < us; };
        auto at = std::lower_bound(m_events.begin(), m_events.end(), from, byTime);
        if (fresh)
            Chase(size_t(at - m_events.begin()), &messages);
        uint64_t unit = first;
        const uint64_t limit = std::min(end, first + kUnitsPerBuffer);
        while (unit < limit) {
            auto next = std::lower_bound(at, m_events.end(), (unit + 1) * kUnitUs, byTime);
            const size_t n = size_t(next - at);
            if (messages.size() + n + kClosing > capacity) {
                if (unit > first)
                    break;  // the rest goes in the next buffer
                return VFW_E_BUFFER_OVERFLOW;
            }
            for (; at != next; ++at)
                messages.push_back({uint32_t((at->us - from) * 10), at->status, at->data1, at->data2, 0});
            ++unit;
        }
        const uint64_t span = (unit - first) * kUnitUs * 10;
        if (unit == end)
            for (uint8_t channel = 0; channel < 16; ++channel) {
                messages.push_back({uint32_t(span - 1), uint8_t(0xB0 | channel), 64, 0, 0});   // sustain off
                messages.push_back({uint32_t(span - 1), uint8_t(0xB0 | channel), 123, 0, 0});  // all notes off
            }
        MidiStretch head;
        head.span = int64_t(span);
        head.count = uint32_t(messages.size());
        std::memcpy(out, &head, sizeof head);
        if (!messages.empty())
            std::memcpy(out + sizeof head, messages.data(), messages.size() * sizeof(MidiMessage));
        *last = unit;
        *bytes = uint32_t(sizeof head + messages.size() * sizeof(MidiMessage));
        return S_OK;
    }

private:
    // Every channel reset, then set as the song has it before event `before`.
    void Chase(size_t before, std::vector<MidiMessage>* out) const {
        std::array<ChannelState, 16> state;
        for (size_t i = 0; i < before; ++i) {
            const plat::MidiEvent& e = m_events[i];
            ChannelState& c = state[e.status & 0x0F];
            switch (e.status & 0xF0) {
            case 0xB0:
                if (e.data1 < c.controllers.size())
                    c.controllers[e.data1] = e.data2;
                break;
            case 0xC0: c.program = e.data1; break;
            case 0xD0: c.pressure = e.data1; break;
            case 0xE0: c.pitch = e.data1 | e.data2 << 7; break;
            default: break;
            }
        }
        auto put = [&](uint8_t status, int a, int b) { out->push_back({0, status, uint8_t(a), uint8_t(b), 0}); };
        for (uint8_t ch = 0; ch < 16; ++ch) {
            const ChannelState& c = state[ch];
            put(0xB0 | ch, 121, 0);  // controllers to their defaults
            put(0xB0 | ch, 7, 100);
            put(0xB0 | ch, 10, 64);
            for (size_t k = 0; k < c.controllers.size(); ++k)
                if (c.controllers[k] >= 0)
                    put(0xB0 | ch, int(k), c.controllers[k]);
            put(0xC0 | ch, std::max(c.program, 0), 0);
            if (c.pitch >= 0)
                put(0xE0 | ch, c.pitch & 0x7F, c.pitch >> 7);
            if (c.pressure >= 0)
                put(0xD0 | ch, c.pressure, 0);
        }
    }

    std::vector<plat::MidiEvent> m_events;
};

plat::com::ClassRegistration g_midiParserClass(CLSID_MIDIParser, &MidiParser::CreateInstance);

}  // namespace
}  // namespace dshow_impl
