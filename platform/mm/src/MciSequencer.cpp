// "sequencer": a MIDI file played through the card's synthesiser on the platform clock. Positions
// are milliseconds of the song.
#include <fstream>

#include "MciDriver.h"
#include "plat/Clock.h"
#include "plat/Midi.h"
#include "plat/Paths.h"

namespace mm {
namespace {

constexpr size_t kMaxFileSize = 64u << 20;

class Sequencer final : public MciDriver {
public:
    Sequencer(std::shared_ptr<plat::Synth> synth, plat::MidiSong song, std::string file)
        : synth_(std::move(synth)), song_(std::move(song)), file_(std::move(file)) {}
    ~Sequencer() override {
        Shutdown();
        synth_->Cancel(this);
    }

    uint64_t PlayEndsAt() override {
        std::lock_guard guard(lock_);
        return playing_ ? startMs_ + (to_ - from_) : 0;
    }

    MCIERROR Command(UINT msg, DWORD_PTR flags, DWORD_PTR param) override {
        switch (msg) {
        case MCI_CLOSE:
            Halt();
            return 0;
        case MCI_SET: {
            auto* p = reinterpret_cast<MCI_SET_PARMS*>(param);
            if (flags & MCI_SET_TIME_FORMAT) {
                if (!p)
                    return MCIERR_NULL_PARAMETER_BLOCK;
                if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
                    return MCIERR_BAD_TIME_FORMAT;
            }
            return 0;
        }
        case MCI_STATUS: {
            auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(param);
            if (!p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (!(flags & MCI_STATUS_ITEM))
                return MCIERR_MISSING_PARAMETER;
            switch (p->dwItem) {
            case MCI_STATUS_LENGTH: p->dwReturn = Length(); return 0;
            case MCI_STATUS_POSITION: p->dwReturn = (flags & MCI_STATUS_START) ? 0 : Position(); return 0;
            case MCI_STATUS_MODE: p->dwReturn = Mode(); return 0;
            case MCI_STATUS_MEDIA_PRESENT:
            case MCI_STATUS_READY: p->dwReturn = TRUE; return 0;
            case MCI_STATUS_TIME_FORMAT: p->dwReturn = MCI_FORMAT_MILLISECONDS; return 0;
            case MCI_STATUS_NUMBER_OF_TRACKS: p->dwReturn = 1; return 0;
            default: return MCIERR_UNSUPPORTED_FUNCTION;
            }
        }
        case MCI_INFO: {
            auto* p = reinterpret_cast<MCI_INFO_PARMSA*>(param);
            if (!p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (flags & MCI_INFO_FILE)
                return ReturnText(file_, p->lpstrReturn, p->dwRetSize);
            if (flags & MCI_INFO_PRODUCT)
                return ReturnText("MIDI Sequencer", p->lpstrReturn, p->dwRetSize);
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
        case MCI_SEEK: {
            auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(param);
            uint32_t to;
            if (flags & MCI_SEEK_TO_START)
                to = 0;
            else if (flags & MCI_SEEK_TO_END)
                to = Length();
            else if ((flags & MCI_TO) && p)
                to = p->dwTo;
            else
                return MCIERR_MISSING_PARAMETER;
            if (to > Length())
                return MCIERR_OUTOFRANGE;
            Halt();
            std::lock_guard guard(lock_);
            position_ = to;
            paused_ = false;
            return 0;
        }
        case MCI_PLAY: {
            auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(param);
            uint32_t from = Position(), to = Length();
            if ((flags & (MCI_FROM | MCI_TO)) && !p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (flags & MCI_FROM)
                from = p->dwFrom;
            if (flags & MCI_TO)
                to = p->dwTo;
            if (from > Length() || to > Length() || to < from)
                return MCIERR_OUTOFRANGE;
            Halt();
            Start(from, to);
            return 0;
        }
        case MCI_PAUSE:
        case MCI_STOP: {
            Halt();
            std::lock_guard guard(lock_);
            paused_ = msg == MCI_PAUSE;
            return 0;
        }
        case MCI_RESUME: {
            bool paused;
            uint32_t to;
            {
                std::lock_guard guard(lock_);
                paused = paused_;
                to = to_;
            }
            if (paused)
                Start(Position(), to);
            return 0;
        }
        default:
            return MCIERR_UNRECOGNIZED_COMMAND;
        }
    }

private:
    uint32_t Length() const { return uint32_t(std::min<uint64_t>(song_.lengthUs / 1000, 0xFFFFFFFFu)); }

    uint32_t Position() {
        std::lock_guard guard(lock_);
        if (!playing_)
            return position_;
        const uint64_t now = plat::Clock::PeekMs();
        return uint32_t(std::min<uint64_t>(from_ + (now - startMs_), to_));
    }

    DWORD Mode() {
        const uint32_t at = Position();
        std::lock_guard guard(lock_);
        if (playing_ && at < to_)
            return MCI_MODE_PLAY;
        return paused_ ? MCI_MODE_PAUSE : MCI_MODE_STOP;
    }

    void Start(uint32_t from, uint32_t to) {
        if (auto card = plat::CurrentSoundCard())
            card->CatchUp();
        const uint64_t now = plat::Clock::PeekMs();
        const uint64_t startFrame = plat::CardFrameAt(now);
        for (const plat::MidiEvent& e : song_.events) {
            if (e.us < uint64_t(from) * 1000)
                continue;
            if (e.us >= uint64_t(to) * 1000)
                break;
            synth_->Schedule(startFrame + (e.us - uint64_t(from) * 1000) * plat::kCardRate / 1000000, e, this);
        }
        std::lock_guard guard(lock_);
        playing_ = true;
        paused_ = false;
        from_ = from;
        to_ = to;
        startMs_ = now;
    }

    // Stops the play (keeping its place) and silences what it left sounding.
    void Halt() {
        const uint32_t at = Position();
        synth_->Cancel(this);
        std::lock_guard guard(lock_);
        position_ = at;
        playing_ = false;
    }

    std::shared_ptr<plat::Synth> synth_;
    const plat::MidiSong song_;
    const std::string file_;
    std::mutex lock_;
    bool playing_ = false, paused_ = false;
    uint32_t position_ = 0, from_ = 0, to_ = 0;
    uint64_t startMs_ = 0;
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
