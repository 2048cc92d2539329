// "sequencer": a MIDI file played through the card's synthesiser on the platform clock. Positions
// are milliseconds of the song.
#include <fstream>

#include "MciElement.h"
#include "plat/Midi.h"
#include "plat/Paths.h"

namespace mm {
namespace {

constexpr size_t kMaxFileSize = 64u << 20;

class Sequencer final : public MciElement {
public:
    Sequencer(std::shared_ptr<plat::Synth> synth, plat::MidiSong song, std::string file)
        : MciElement(std::move(file)), synth_(std::move(synth)), song_(std::move(song)) {}
    ~Sequencer() override { Finish(); }

private:
    uint32_t Length() const override { return uint32_t(std::min<uint64_t>(song_.lengthUs / 1000, 0xFFFFFFFFu)); }
    const char* Product() const override { return "MIDI Sequencer"; }

    // The song's messages of the stretch, each at its frame of the card's time line.
    void Sound(uint32_t from, uint32_t to, uint64_t nowMs) override {
        if (auto card = plat::CurrentSoundCard())
            card->CatchUp();
        const uint64_t startFrame = plat::CardFrameAt(nowMs);
        for (const plat::MidiEvent& e : song_.events) {
            if (e.us < uint64_t(from) * 1000)
                continue;
            if (e.us >= uint64_t(to) * 1000)
                break;
            synth_->Schedule(startFrame + (e.us - uint64_t(from) * 1000) * plat::kCardRate / 1000000, e, this);
        }
    }
    // What it left sounding is silenced.
    void Silence() override { synth_->Cancel(this); }

    std::shared_ptr<plat::Synth> synth_;
    const plat::MidiSong song_;
};

}  // namespace

MCIERROR OpenSequencer(const std::string& file, std::unique_ptr<MciDriver>* out) {
    std::ifstream in(plat::ToLinuxPath(file), std::ios::binary | std::ios::ate);
    if (!in)
        return MCIERR_FILE_NOT_FOUND;
    const std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kMaxFileSize)
        return MCIERR_INVALID_FILE;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    plat::MidiSong song;
    if (!in || !plat::ReadMidiFile(bytes.data(), bytes.size(), &song, nullptr))
        return MCIERR_INVALID_FILE;
    auto synth = plat::Synth::Get();
    if (!synth)
        return MCIERR_SEQ_NOMIDIPRESENT;
    *out = std::make_unique<Sequencer>(std::move(synth), std::move(song), file);
    return 0;
}

}  // namespace mm
