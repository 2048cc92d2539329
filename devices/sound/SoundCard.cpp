/*
 * Models a sound card's mixer and aux devices as a tree of lines and controls, laid out once by
 * the constructor and changed afterwards only in its values. Calls find a control by id and reach
 * its numbers through Storage, which lets two controls stand for one fader. lock_ guards this
 * state, and calls that read a level or change a volume run CatchUp first, so the sound up to now
 * is worked out with the old settings. The mixing code finds controls by their place in a line's
 * controlIds, so the order of the AddControl calls in Build must be kept.
 */
#include "devices/SoundCard.h"

#include <algorithm>
#include <cstdlib>

#include "mmsystem.h"
#include "plat/IniFile.h"

namespace devices {
namespace {

constexpr int32_t kFull = 65535;
// Destination ids have all ones in the upper half, where a source id carries its small source
// index, so the two kinds cannot collide.
constexpr uint32_t kDestinationId = 0xFFFF0000u;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The class sits in the top bits of a Windows control type, so these tests cover whole families:
// mute, on/off, mono and loudness all count as switches.
bool IsList(uint32_t type) { return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST; }
bool IsSwitch(uint32_t type) { return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_SWITCH; }
bool IsMeter(uint32_t type) { return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_METER; }

// The fixed facts makeLine copies into a line. Build's source lists hold pointers to the constants
// below and tell the microphone, wave and line input apart by address, not by name.
struct SourceKind {
    const char* name;
    const char* typeName;  // the name of the variant named only by kind
    const char* shortName;
    uint32_t component;
    uint32_t target;
    uint32_t channels;
};

const SourceKind kWave{"Wave", "wav output", "Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_TARGETTYPE_WAVEOUT, 2};
const SourceKind kMidi{"MIDI Synth", "Synth", "MIDI", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, MIXERLINE_TARGETTYPE_MIDIOUT, 2};
const SourceKind kCd{"CD Audio", "Compact Disc", "CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, MIXERLINE_TARGETTYPE_AUX, 2};
const SourceKind kLine{"Line In", "Aux Input", "Line", MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_TARGETTYPE_AUX, 2};
const SourceKind kMic{"Microphone", "Mike", "Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_TARGETTYPE_UNDEFINED, 1};

}  // namespace

// A Recording value other than "mixer" or "mute" leaves the default of Options in place. The flags
// compare exactly: LinkedInput and WaveExtras need "1" to be on, while CdAuxVolume is on unless it
// is "0".
SoundCard::Options SoundCard::FromBench() {
    Options o;
    std::string recording = plat::BenchSetting("Sound card", "Recording", "mux");
    if (plat::NamesEqual(recording, "mixer"))
        o.recording = Recording::MixerList;
    else if (plat::NamesEqual(recording, "mute"))
        o.recording = Recording::Mutes;
    o.typeNames = plat::NamesEqual(plat::BenchSetting("Sound card", "Names", ""), "types");
    o.linkedInput = plat::BenchSetting("Sound card", "LinkedInput", "0") == "1";
    o.waveExtras = plat::BenchSetting("Sound card", "WaveExtras", "0") == "1";
    o.cdAuxVolume = plat::BenchSetting("Sound card", "CdAuxVolume", "1") != "0";
    return o;
}

SoundCard::SoundCard(const Options& options) : options_(options) { Build(); }

// Registers a control in controls_ and appends its id to the line. The line's id and channel count
// must already be set, since both are copied here. The place in controlIds is the order of the
// calls, and other methods rely on it.
uint32_t SoundCard::AddControl(LineState& line, uint32_t type, const std::string& name, int32_t minimum,
                               int32_t maximum, int32_t initial) {
    ControlState c;
    c.control.id = nextControl_++;
    c.control.type = type;
    c.control.name = name;
    // Cut to 15 characters: "CD Audio Record Volume" becomes "CD Audio Record".
    c.control.shortName = name.substr(0, 15);
    c.control.minimum = minimum;
    c.control.maximum = maximum;
    c.control.steps = IsSwitch(type) ? 0 : (type == MIXERCONTROL_CONTROLTYPE_VOLUME ? 192 : 0);
    c.lineId = line.line.id;
    // Switches and lists hold one value for the whole line even when it is stereo; the uniform
    // flag below tells callers so. A control of the mono microphone line has one value too but
    // needs no flag.
    c.channels = IsSwitch(type) || IsList(type) ? 1 : line.line.channels;
    if (c.channels == 1 && line.line.channels > 1)
        c.control.flags |= MIXERCONTROL_CONTROLF_UNIFORM;
    c.values.assign(c.channels, initial);
    line.controlIds.push_back(c.control.id);
    uint32_t id = c.control.id;
    controls_[id] = std::move(c);
    return id;
}

void SoundCard::Build() {
    // A negative source makes the destination line itself; otherwise source is the index the line
    // will have in sources_[dest].
    auto makeLine = [&](uint32_t dest, int32_t source, const SourceKind& kind) {
        LineState l;
        l.line.destination = dest;
        l.line.isSource = source >= 0;
        l.line.source = source >= 0 ? uint32_t(source) : 0;
        // Source 2 of destination 0 gets 0x00020000 and source 1 of destination 1 gets 0x00010001,
        // while destination 1 itself gets 0xFFFF0001.
        l.line.id = source >= 0 ? (uint32_t(source) << 16) | dest : kDestinationId | dest;
        l.line.flags = MIXERLINE_LINEF_ACTIVE | (source >= 0 ? MIXERLINE_LINEF_SOURCE : 0);
        l.line.componentType = kind.component;
        l.line.channels = kind.channels;
        l.line.targetType = kind.target;
        l.line.name = options_.typeNames ? kind.typeName : kind.name;
        l.line.shortName = options_.typeNames ? std::string(kind.typeName).substr(0, 15) : kind.shortName;
        return l;
    };
    const SourceKind speakers{"Volume Control", "Speakers", "Volume", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                              MIXERLINE_TARGETTYPE_WAVEOUT, 2};
    const SourceKind recorder{"Recording Control", "Capture", "Recording", MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                              MIXERLINE_TARGETTYPE_WAVEIN, 2};
    destinations_.push_back(makeLine(0, -1, speakers));
    destinations_.push_back(makeLine(1, -1, recorder));
    sources_.resize(2);

    // Playback: every source with volume, mute and a meter; the microphone with boost and monitor.
    LineState& play = destinations_[0];
    // These three become controlIds 0, 1 and 2 of the output, which RenderChunk uses as main
    // volume, main mute and main meter.
    AddControl(play, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume Control", 0, kFull, 0xC000);
    AddControl(play, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute", 0, 1, 0);
    AddControl(play, MIXERCONTROL_CONTROLTYPE_PEAKMETER, "Peak Meter", -32768, 32767, 0);
    // The order is a contract: RenderChunk takes sources_[0][k] for plat::LineKind(k), and
    // AuxSource counts on CD Audio at 2 and Line In at 3.
    const SourceKind* playSources[] = {&kWave, &kMidi, &kCd, &kLine, &kMic};
    for (size_t i = 0; i < std::size(playSources); ++i) {
        LineState l = makeLine(0, int32_t(i), *playSources[i]);
        // Volume, mute and meter come first on each playback line, so the optional controls
        // further down never shift the indices the mixing code uses.
        AddControl(l, MIXERCONTROL_CONTROLTYPE_VOLUME, l.line.name + " Volume", 0, kFull, 0xC000);
        AddControl(l, MIXERCONTROL_CONTROLTYPE_MUTE, l.line.name + " Mute", 0, 1, 0);
        AddControl(l, MIXERCONTROL_CONTROLTYPE_PEAKMETER, l.line.name + " Peak", -32768, 32767, 0);
        if (playSources[i] == &kMic) {
            AddControl(l, MIXERCONTROL_CONTROLTYPE_ONOFF, "Mic Boost", 0, 1, 0);
            AddControl(l, MIXERCONTROL_CONTROLTYPE_BOOLEAN, "Monitor", 0, 1, 0);
        }
        if (playSources[i] == &kWave && options_.waveExtras) {
            AddControl(l, MIXERCONTROL_CONTROLTYPE_BASS, "Bass", 0, kFull, 0x8000);
            AddControl(l, MIXERCONTROL_CONTROLTYPE_TREBLE, "Treble", 0, kFull, 0x8000);
            AddControl(l, MIXERCONTROL_CONTROLTYPE_LOUDNESS, "Loudness", 0, 1, 0);
            AddControl(l, MIXERCONTROL_CONTROLTYPE_STEREOENH, "Stereo Enhance", 0, 1, 0);
            AddControl(l, MIXERCONTROL_CONTROLTYPE_PAN, "Pan", -32768, 32767, 0);
            AddControl(l, MIXERCONTROL_CONTROLTYPE_MONO, "Mono", 0, 1, 0);
        }
        l.line.connections = 0;
        sources_[0].push_back(std::move(l));
    }
    play.line.connections = uint32_t(sources_[0].size());

    // Recording: the sources that can be recorded, each with a volume and a meter.
    LineState& rec = destinations_[1];
    AddControl(rec, MIXERCONTROL_CONTROLTYPE_VOLUME, "Recording Volume", 0, kFull, 0xC000);
    AddControl(rec, MIXERCONTROL_CONTROLTYPE_PEAKMETER, "Recording Peak", -32768, 32767, 0);
    // RecordIndex returns positions in this list, so a change of order here needs the same change
    // there.
    const SourceKind* recSources[] = {&kCd, &kLine, &kMic, &kMidi};
    for (size_t i = 0; i < std::size(recSources); ++i) {
        LineState l = makeLine(1, int32_t(i), *recSources[i]);
        uint32_t volume = AddControl(l, MIXERCONTROL_CONTROLTYPE_VOLUME, l.line.name + " Record Volume", 0,
                                     kFull, 0xC000);
        AddControl(l, MIXERCONTROL_CONTROLTYPE_PEAKMETER, l.line.name + " Record Peak", -32768, 32767, 0);
        // The mute becomes controlIds[2] of the recording line, where RecordSelected looks for it.
        // A 1 means muted, so at the start the line input alone is recorded.
        if (options_.recording == Recording::Mutes)
            AddControl(l, MIXERCONTROL_CONTROLTYPE_MUTE, l.line.name + " Record Mute", 0, 1, recSources[i] != &kLine);
        if (recSources[i] == &kLine && options_.linkedInput) {
            // One fader behind both lines: the playback line-in volume holds the values.
            ControlState& c = controls_[volume];
            // Index 3 is the playback Line In and its first control is the volume, so the playback
            // lines have to be built before this. A sharedWith of 0 means that a control keeps its
            // own values.
            c.sharedWith = sources_[0][3].controlIds[0];
        }
        sources_[1].push_back(std::move(l));
    }
    rec.line.connections = uint32_t(sources_[1].size());
    if (options_.recording != Recording::Mutes) {
        bool mux = options_.recording == Recording::Mux;
        // Added after the volume and the meter, the list becomes controlIds[2] of the recording
        // destination, where RecordSelected reads it. The range passed here is a placeholder until
        // the items are known.
        uint32_t id = AddControl(rec, mux ? MIXERCONTROL_CONTROLTYPE_MUX : MIXERCONTROL_CONTROLTYPE_MIXER,
                                 mux ? "Recording Source" : "Recording Sources", 0, 0, 0);
        ControlState& c = controls_[id];
        c.control.flags |= MIXERCONTROL_CONTROLF_MULTIPLE;
        for (const LineState& s : sources_[1])
            c.items.push_back({s.line.id, s.line.componentType, s.line.name});
        c.control.items = uint32_t(c.items.size());
        c.control.minimum = 0;
        c.control.maximum = c.control.items - 1;
        // A list keeps one flag per item, not per channel, in the order of sources_[1]; that
        // replaces the single value AddControl gave it.
        c.values.assign(c.items.size(), 0);
        c.values[1] = 1;  // line in
    }
}

// Hands out a result set by FailNextCall once and clears it. The caller holds lock_ and asks
// before it looks at its arguments, so the fault wins over any other error.
bool SoundCard::TakeFault(uint32_t* result) {
    if (!fault_)
        return false;
    *result = fault_;
    fault_ = 0;
    return true;
}

bool SoundCard::Present() {
    std::lock_guard guard(lock_);
    return present_;
}

SoundCard::Caps SoundCard::GetCaps() { return {0x0100, 0x0400, 0x0402, "Kavlo Sound Mixer"}; }

uint32_t SoundCard::DestinationCount() { return uint32_t(destinations_.size()); }

// Joins a line with copies of its controls in the order they were added. The caller holds lock_.
SoundCard::Line SoundCard::Describe(const LineState& line) {
    Line out = line.line;
    for (uint32_t id : line.controlIds)
        out.controls.push_back(controls_[id].control);
    return out;
}

// A negative source asks for the destination line itself. On any error *out is left untouched.
uint32_t SoundCard::GetLine(uint32_t destination, int32_t source, Line* out) {
    std::lock_guard guard(lock_);
    uint32_t fault = 0;
    if (TakeFault(&fault))
        return fault;
    if (destination >= destinations_.size())
        return MIXERR_INVALLINE;
    if (source < 0) {
        *out = Describe(destinations_[destination]);
        return MMSYSERR_NOERROR;
    }
    if (size_t(source) >= sources_[destination].size())
        return MIXERR_INVALLINE;
    *out = Describe(sources_[destination][size_t(source)]);
    return MMSYSERR_NOERROR;
}

uint32_t SoundCard::FindLine(uint32_t lineId, Line* out) {
    std::lock_guard guard(lock_);
    uint32_t fault = 0;
    if (TakeFault(&fault))
        return fault;
    for (size_t d = 0; d < destinations_.size(); ++d) {
        if (destinations_[d].line.id == lineId) {
            *out = Describe(destinations_[d]);
            return MMSYSERR_NOERROR;
        }
        for (const LineState& s : sources_[d])
            if (s.line.id == lineId) {
                *out = Describe(s);
                return MMSYSERR_NOERROR;
            }
    }
    return MIXERR_INVALLINE;
}

// Finds where a control's values really live, following a link to the shared fader, or returns
// nullptr for an unknown id. The link is followed once, so a shared control must not itself be
// linked. The caller holds lock_.
SoundCard::ControlState* SoundCard::Storage(uint32_t controlId) {
    auto it = controls_.find(controlId);
    if (it == controls_.end())
        return nullptr;
    if (it->second.sharedWith)
        return &controls_[it->second.sharedWith];
    return &it->second;
}

uint32_t SoundCard::GetValues(uint32_t controlId, uint32_t channels, std::vector<int32_t>* values) {
    // Has to come before lock_ is taken, because RenderChunk takes lock_ itself.
    CatchUp();  // meters show the level up to now
    std::lock_guard guard(lock_);
    uint32_t fault = 0;
    if (TakeFault(&fault))
        return fault;
    auto it = controls_.find(controlId);
    if (it == controls_.end())
        return MIXERR_INVALCONTROL;
    // For a linked control this is the other control, so its type, range and values all come from
    // there.
    const ControlState& c = *Storage(controlId);
    const uint32_t items = std::max<uint32_t>(c.control.items, 1);
    values->clear();
    if (IsList(c.control.type)) {
        // The flags are repeated for each channel: two channels of a four-item list give eight
        // values, the same four twice.
        for (uint32_t ch = 0; ch < channels; ++ch)
            values->insert(values->end(), c.values.begin(), c.values.begin() + items);
    } else {
        // One channel asked of a stereo control: the louder side, as the card's meters show it.
        for (uint32_t ch = 0; ch < channels; ++ch)
            values->push_back(channels == 1 ? *std::max_element(c.values.begin(), c.values.end())
                                            : c.values[std::min<size_t>(ch, c.values.size() - 1)]);
    }
    // A read is logged only when it succeeds, under the id that was asked for even if the values
    // are shared.
    accesses_.push_back({false, controlId, channels, *values});
    return MMSYSERR_NOERROR;
}

uint32_t SoundCard::SetValues(uint32_t controlId, uint32_t channels, const std::vector<int32_t>& values) {
    CatchUp();  // the change is heard from now on
    std::lock_guard guard(lock_);
    uint32_t fault = 0;
    if (TakeFault(&fault))
        return fault;
    if (controls_.find(controlId) == controls_.end())
        return MIXERR_INVALCONTROL;
    // Logged before the values are checked, so a refused write shows up in Accesses too; one
    // stopped by a fault or an unknown id does not.
    accesses_.push_back({true, controlId, channels, values});
    ControlState& c = *Storage(controlId);
    const uint32_t type = c.control.type;
    if (IsMeter(type))
        return MMSYSERR_NOTSUPPORTED;
    if (IsList(type)) {
        // The caller must pass at least one value per item. Only the first run of items is used,
        // because the list has one setting for both channels.
        std::vector<int32_t> items(values.begin(), values.begin() + c.control.items);
        for (int32_t& v : items)
            v = v ? 1 : 0;
        // A multiplexer records exactly one source.
        if (type == MIXERCONTROL_CONTROLTYPE_MUX && std::count(items.begin(), items.end(), 1) != 1)
            return MIXERR_INVALVALUE;
        c.values = items;
        return MMSYSERR_NOERROR;
    }
    // Every value is checked before one is stored, so a refused call changes nothing. Switches
    // skip the check because any nonzero value is stored as 1.
    for (int32_t v : values)
        if (!IsSwitch(type) && (v < c.control.minimum || v > c.control.maximum))
            return MIXERR_INVALVALUE;
    for (uint32_t ch = 0; ch < c.values.size(); ++ch) {
        // One channel sets both sides alike. Otherwise values must hold an entry per channel, and
        // channels must not be 0; a mono control takes just the first.
        int32_t v = channels == 1 ? values[0] : values[std::min<size_t>(ch, channels - 1)];
        c.values[ch] = IsSwitch(type) ? (v ? 1 : 0) : v;
    }
    return MMSYSERR_NOERROR;
}

// The items come in the same order as the flags of GetValues and SetValues, so item n belongs to
// flag n.
uint32_t SoundCard::GetListItems(uint32_t controlId, std::vector<ListItem>* items) {
    std::lock_guard guard(lock_);
    uint32_t fault = 0;
    if (TakeFault(&fault))
        return fault;
    auto it = controls_.find(controlId);
    if (it == controls_.end())
        return MIXERR_INVALCONTROL;
    if (!IsList(it->second.control.type))
        return MMSYSERR_INVALPARAM;
    *items = it->second.items;
    return MMSYSERR_NOERROR;
}

// The position in this list is the device number the aux volume calls take: 0 for the CD, 1 for
// the line input.
std::vector<SoundCard::AuxDevice> SoundCard::AuxDevices() {
    std::lock_guard guard(lock_);
    if (!present_)
        return {};
    return {{"CD Audio", AUXCAPS_CDAUDIO, options_.cdAuxVolume ? uint32_t(AUXCAPS_VOLUME | AUXCAPS_LRVOLUME) : 0u},
            {"Line In", AUXCAPS_AUXIN, AUXCAPS_VOLUME | AUXCAPS_LRVOLUME}};
}

namespace {
// The playback source behind an aux device.
size_t AuxSource(uint32_t device) { return device == 0 ? 2 : 3; }
}  // namespace

// Reads the playback volume of the line behind the device, so the mixer and the aux calls move one
// fader. Left is the low word and right the high word: left 0xC000 with right 0x8000 gives
// 0x8000C000.
uint32_t SoundCard::GetAuxVolume(uint32_t device, uint32_t* volume) {
    std::lock_guard guard(lock_);
    if (!present_ || device > 1)
        return MMSYSERR_BADDEVICEID;
    if (device == 0 && !options_.cdAuxVolume)
        return MMSYSERR_NOTSUPPORTED;
    const ControlState& c = *Storage(sources_[0][AuxSource(device)].controlIds[0]);
    *volume = uint32_t(c.values[0] & 0xFFFF) | (uint32_t(c.values[c.values.size() - 1] & 0xFFFF) << 16);
    return MMSYSERR_NOERROR;
}

uint32_t SoundCard::SetAuxVolume(uint32_t device, uint32_t volume) {
    // Renders up to now with the old volume before the new one is stored, outside lock_ as in
    // SetValues.
    CatchUp();
    std::lock_guard guard(lock_);
    if (!present_ || device > 1)
        return MMSYSERR_BADDEVICEID;
    if (device == 0 && !options_.cdAuxVolume)
        return MMSYSERR_NOTSUPPORTED;
    ControlState& c = *Storage(sources_[0][AuxSource(device)].controlIds[0]);
    c.values[0] = int32_t(volume & 0xFFFF);
    if (c.values.size() > 1)
        c.values[1] = int32_t(volume >> 16);
    return MMSYSERR_NOERROR;
}

uint32_t SoundCard::WaveOutCount() {
    std::lock_guard guard(lock_);
    return present_ ? 1 : 0;
}

// Scans the samples before taking lock_, so a long buffer does not hold up mixer calls.
void SoundCard::Played(const void* pcm, size_t bytes, uint16_t channels, uint16_t bits) {
    // The wave line's meter shows the loudest sample of what was just played.
    int32_t peak = 0;
    if (bits == 16) {
        // Widening to 32 bits before abs matters for -32768, whose positive value does not fit 16
        // bits; the result 32768 is cut to 32767 when stored.
        const auto* s = static_cast<const int16_t*>(pcm);
        for (size_t i = 0; i < bytes / 2; ++i)
            peak = std::max(peak, std::abs(int32_t(s[i])));
    } else {
        const auto* s = static_cast<const uint8_t*>(pcm);
        // 8-bit samples are unsigned around 128 and are scaled to the 16-bit range: 192 becomes 64
        // * 256 = 16384.
        for (size_t i = 0; i < bytes; ++i)
            peak = std::max(peak, std::abs((int32_t(s[i]) - 128) * 256));
    }
    std::lock_guard guard(lock_);
    // The third control of the wave line is its meter. RenderChunk skips the wave line, so nothing
    // there overwrites this reading.
    ControlState& c = controls_[sources_[0][0].controlIds[2]];
    std::fill(c.values.begin(), c.values.end(), std::min(peak, 32767));
}

std::vector<SoundCard::Access> SoundCard::Accesses() {
    std::lock_guard guard(lock_);
    return accesses_;
}

void SoundCard::ClearAccesses() {
    std::lock_guard guard(lock_);
    accesses_.clear();
}

std::map<uint32_t, std::vector<int32_t>> SoundCard::Snapshot() {
    std::lock_guard guard(lock_);
    std::map<uint32_t, std::vector<int32_t>> out;
    // Goes through Storage, so a linked control is listed with the values of the fader it shares.
    for (auto& [id, c] : controls_)
        out[id] = Storage(id)->values;
    return out;
}

// Finds a control by parts of line names, case-sensitive; an empty source means the destination
// line itself. Returns 0 when nothing fits. If the first fitting destination lacks the source the
// search ends there, but if only the control type is missing it goes on to the next destination.
uint32_t SoundCard::ControlId(const std::string& destination, const std::string& source, uint32_t type) {
    std::lock_guard guard(lock_);
    for (size_t d = 0; d < destinations_.size(); ++d) {
        if (!Contains(destinations_[d].line.name, destination))
            continue;
        const LineState* line = &destinations_[d];
        if (!source.empty()) {
            line = nullptr;
            for (const LineState& s : sources_[d])
                if (Contains(s.line.name, source)) {
                    line = &s;
                    break;
                }
            if (!line)
                return 0;
        }
        for (uint32_t id : line->controlIds)
            if (controls_[id].control.type == type)
                return id;
    }
    return 0;
}

// Sets all channels without a range check and works on meters, which SetValues refuses. An unknown
// id is ignored. On a connected line the next rendered chunk replaces a meter reading set here.
void SoundCard::SetReading(uint32_t controlId, int32_t value) {
    std::lock_guard guard(lock_);
    auto it = controls_.find(controlId);
    if (it != controls_.end())
        std::fill(it->second.values.begin(), it->second.values.end(), value);
}

// Without the card the wave counts drop to 0, the aux volume calls answer MMSYSERR_BADDEVICEID,
// and RenderChunk and Record stop before mixing. Lines, controls and their values are kept for its
// return.
void SoundCard::SetPresent(bool present) {
    std::lock_guard guard(lock_);
    present_ = present;
}

// There is one slot: a second call replaces a fault still waiting, and 0 cancels it. GetLine,
// FindLine, GetValues, SetValues and GetListItems are the calls that take it.
void SoundCard::FailNextCall(uint32_t result) {
    std::lock_guard guard(lock_);
    fault_ = result;
}

}  // namespace devices
