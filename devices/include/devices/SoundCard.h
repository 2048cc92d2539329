// The sound card of the bench: a mixer with a playback destination and a recording destination,
// their source lines (CD, line in, microphone, MIDI, wave) with volume, mute and peak-meter
// controls, the recording source chosen by a multiplexer, a multi-select mixer list or per-line
// mutes, and auxiliary devices whose volumes are the playback lines' volume controls. The bench's
// [Sound card] section picks the variant; tests change readings, inject faults, unplug the card and
// read back every control access through the inspection members.
//
// The analog side: the sources on the CD, MIDI, line-in and microphone lines are mixed by their
// playback volumes and mutes and the main volume into the machine's output (wave out's device:
// SDL2 or the paced sink), stretch by stretch as the clock moves; the recording destination hears
// the selected sources at their record volumes; every line with a source shows its real level on
// its peak meters. The microphone is a real capture device through SDL2 with [Sound card]
// Microphone=device when one exists, else a simulated one: Microphone=tone:<Hz> (440 by default)
// or Microphone=<WAV file of the root>, played round and round.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "plat/SoundCard.h"

namespace devices {

class SoundCard : public plat::SoundCard {
public:
    enum class Recording { Mux, MixerList, Mutes };
    struct Options {
        Recording recording = Recording::Mux;
        bool typeNames = false;      // lines named only by their kind ("Compact Disc", "Mike" ...)
        bool linkedInput = false;    // the line input's record and playback volume are one control
        bool waveExtras = false;     // the wave line has tone controls too: more than eight in all
        bool cdAuxVolume = true;     // the CD aux device can set its volume
    };
    // Options from the bench's [Sound card] section: Recording=mux|mixer|mute, Names=types,
    // LinkedInput=1, WaveExtras=1, CdAuxVolume=0.
    static Options FromBench();

    explicit SoundCard(const Options& options);

    bool Present() override;
    Caps GetCaps() override;
    uint32_t DestinationCount() override;
    uint32_t GetLine(uint32_t destination, int32_t source, Line* out) override;
    uint32_t FindLine(uint32_t lineId, Line* out) override;
    uint32_t GetValues(uint32_t controlId, uint32_t channels, std::vector<int32_t>* values) override;
    uint32_t SetValues(uint32_t controlId, uint32_t channels, const std::vector<int32_t>& values) override;
    uint32_t GetListItems(uint32_t controlId, std::vector<ListItem>* items) override;
    std::vector<AuxDevice> AuxDevices() override;
    uint32_t GetAuxVolume(uint32_t device, uint32_t* volume) override;
    uint32_t SetAuxVolume(uint32_t device, uint32_t volume) override;
    uint32_t WaveOutCount() override;
    void Played(const void* pcm, size_t bytes, uint16_t channels, uint16_t bits) override;

    void Connect(plat::LineKind line, std::weak_ptr<plat::LineSource> source) override;
    void Disconnect(plat::LineKind line, const plat::LineSource* source) override;
    void CatchUp() override;
    uint32_t WaveInCount() override;
    bool Record(uint64_t first, size_t frames, int16_t* stereo) override;

    // The microphone the bench asks for; wave in connects it while it is open (an idle
    // microphone stays out of the mix).
    std::shared_ptr<plat::LineSource> Microphone() override;
    // The source deck's sound, from the bench's deck cable, on the line input; null without a cable.
    std::shared_ptr<plat::LineSource> LineIn() override;
    ~SoundCard() override;

    // Inspection.
    struct Access {
        bool set = false;
        uint32_t controlId = 0;
        uint32_t channels = 0;
        std::vector<int32_t> values;
    };
    std::vector<Access> Accesses();
    void ClearAccesses();
    // Every control's stored values, by control id.
    std::map<uint32_t, std::vector<int32_t>> Snapshot();
    // The control of a line (found by long names, case-sensitive substring) of a type; 0 when none.
    uint32_t ControlId(const std::string& destination, const std::string& source, uint32_t type);
    // Sets a peak meter's reading on every channel.
    void SetReading(uint32_t controlId, int32_t value);
    void SetPresent(bool present);
    // The next mixer call answers this result instead of doing its work.
    void FailNextCall(uint32_t result);

private:
    struct ControlState {
        Control control;
        uint32_t lineId = 0;
        uint32_t channels = 1;
        uint32_t sharedWith = 0;  // another control whose values these are
        std::vector<int32_t> values;
        std::vector<ListItem> items;
    };
    struct LineState {
        Line line;
        std::vector<uint32_t> controlIds;
    };

    // The analog side, under renderLock_ (taken before lock_ when both are held).
    static constexpr size_t kLines = 5;
    static constexpr size_t kHistory = 10 * plat::kCardRate;  // frames each line keeps for recording
    struct Analog {
        std::vector<std::weak_ptr<plat::LineSource>> sources;
        std::vector<int16_t> history;  // stereo ring of the raw signal
    };
    void RenderTo(uint64_t frame);
    void RenderChunk(uint64_t first, size_t frames);
    // A control's value on a channel (0 left, 1 right) as a gain over 65535.
    int32_t Value(uint32_t controlId, size_t channel);
    bool RecordSelected(size_t recordSource);
    void StartPump();

    std::mutex renderLock_;
    Analog analog_[kLines];
    uint64_t rendered_ = 0;  // the card frame the analog side has reached
    bool running_ = false;   // some source is connected
    uint64_t historyEnd_ = 0;
    std::shared_ptr<bool> pumping_;

    uint32_t AddControl(LineState& line, uint32_t type, const std::string& name, int32_t minimum,
                        int32_t maximum, int32_t initial);
    void Build();
    Line Describe(const LineState& line);
    ControlState* Storage(uint32_t controlId);
    bool TakeFault(uint32_t* result);

    Options options_;
    std::mutex lock_;
    std::vector<LineState> destinations_;
    std::vector<std::vector<LineState>> sources_;
    std::map<uint32_t, ControlState> controls_;
    std::vector<Access> accesses_;
    uint32_t nextControl_ = 1;
    uint32_t fault_ = 0;
    bool present_ = true;
};

}  // namespace devices
