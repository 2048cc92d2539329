// The sound card behind the multimedia layer: its mixer (destinations, their source lines and each
// line's controls with their values), its auxiliary devices and its wave output. A simulator library
// registers the kinds of card the bench can name; [Sound card] Card=<kind> in bench.ini picks one
// ("none" for a machine without sound, the simulated card by default).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// The card's analog side runs on one time line: 44100 stereo frames a second of the platform
// clock, frame 0 at clock 0.
constexpr uint32_t kCardRate = 44100;
inline uint64_t CardFrameAt(uint64_t ms) { return ms * 441 / 10; }

enum class LineKind { Wave, Midi, Cd, LineIn, Microphone };

// A signal on one of the card's lines: the CD drive, the synthesiser, the source deck, the
// microphone. The card asks each source for every stretch of its time line once, in order.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Writes the stretch of 16-bit stereo frames from card frame `first`; false when the source is
    // silent there (it may leave the frames alone then).
    virtual bool Render(uint64_t first, size_t frames, int16_t* stereo) = 0;
};

class SoundCard {
public:
    struct Caps {
        uint16_t mid = 0, pid = 0;
        uint32_t driverVersion = 0;
        std::string product;
    };
    struct Control {
        uint32_t id = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        uint32_t items = 0;  // list controls: the number of items
        std::string shortName, name;
        int32_t minimum = 0, maximum = 0;
        uint32_t steps = 0;
    };
    struct Line {
        uint32_t id = 0;
        uint32_t destination = 0;
        uint32_t source = 0;  // meaningful for sources only
        bool isSource = false;
        uint32_t flags = 0;   // MIXERLINE_LINEF_ACTIVE ...
        uint32_t componentType = 0;
        uint32_t channels = 0;
        uint32_t connections = 0;  // destinations: their source count
        uint32_t targetType = 0;
        std::string shortName, name;
        std::vector<Control> controls;
    };
    struct ListItem {
        uint32_t param1 = 0, param2 = 0;  // the item's line id and component type
        std::string name;
    };
    struct AuxDevice {
        std::string name;
        uint16_t technology = 0;
        uint32_t support = 0;
    };

    virtual ~SoundCard() = default;

    // A card that is unplugged answers no devices until it is back.
    virtual bool Present() { return true; }
    virtual Caps GetCaps() = 0;
    virtual uint32_t DestinationCount() = 0;
    // A destination (source -1) or one of its sources; false when there is none. The mixer answers
    // the platform's results; the card's own can be injected faults (nonzero MMRESULT).
    virtual uint32_t GetLine(uint32_t destination, int32_t source, Line* out) = 0;
    virtual uint32_t FindLine(uint32_t lineId, Line* out) = 0;
    // Values of a control, channel by channel and, for lists, item by item within each channel
    // (channels x max(items, 1) numbers).
    virtual uint32_t GetValues(uint32_t controlId, uint32_t channels, std::vector<int32_t>* values) = 0;
    virtual uint32_t SetValues(uint32_t controlId, uint32_t channels, const std::vector<int32_t>& values) = 0;
    virtual uint32_t GetListItems(uint32_t controlId, std::vector<ListItem>* items) = 0;

    virtual std::vector<AuxDevice> AuxDevices() = 0;
    // Aux volumes: low word left, high word right.
    virtual uint32_t GetAuxVolume(uint32_t device, uint32_t* volume) = 0;
    virtual uint32_t SetAuxVolume(uint32_t device, uint32_t volume) = 0;

    // Wave out: how many output devices the card has, and the signal they play, for its meters.
    virtual uint32_t WaveOutCount() = 0;
    virtual void Played(const void* pcm, size_t bytes, uint16_t channels, uint16_t bits) {}

    // The analog lines. A source that changes what it plays brings the card up to the clock first
    // (CatchUp), so the change is heard from that moment on.
    virtual void Connect(LineKind, std::weak_ptr<LineSource>) {}
    virtual void Disconnect(LineKind, const LineSource*) {}
    virtual void CatchUp() {}
    // Wave in's count of devices, and the recording destination's signal (the selected sources at
    // their record volumes) for a stretch the clock has reached, written over the whole stretch;
    // false without one.
    virtual uint32_t WaveInCount() { return 0; }
    virtual bool Record(uint64_t first, size_t frames, int16_t* stereo) { return false; }
    // The microphone's signal, for wave in to connect while it records; null without one.
    virtual std::shared_ptr<LineSource> Microphone() { return nullptr; }
    // What is plugged into the line input (a deck's sound), for wave in to connect while it
    // records; null when nothing is.
    virtual std::shared_ptr<LineSource> LineIn() { return nullptr; }
};

using SoundCardMaker = std::function<std::shared_ptr<SoundCard>()>;
void RegisterSoundCardKind(std::string kind, SoundCardMaker maker);

// The card of the bench (made on first use, dropped when the root changes), or null without one.
std::shared_ptr<SoundCard> CurrentSoundCard();
// Puts a card in place of the bench's one (null: the bench decides again).
void AttachSoundCard(std::shared_ptr<SoundCard> card);

}  // namespace plat
