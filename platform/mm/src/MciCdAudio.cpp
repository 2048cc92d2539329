// "cdaudio": the bench's CD drive. Positions travel in milliseconds, in minutes, seconds and CD
// frames (75 a second) from the start of the disc, or as track, minutes, seconds and frames from
// the start of a track.
#include "MciDriver.h"
#include "plat/CdDrive.h"

namespace mm {
namespace {

constexpr uint32_t kCdFrames = 75;

// Packs minutes, seconds and frames into the low three bytes, minutes lowest, rounding down to a
// whole frame. 61500 ms is 4612 frames, thus 1 minute, 1 second and 37 frames. The product fits 32
// bits up to about 57 million ms.
DWORD Msf(uint32_t ms) {
    const uint32_t frames = ms * kCdFrames / 1000;
    return MCI_MAKE_TMSF(frames / (60 * kCdFrames), (frames / kCdFrames) % 60, frames % kCdFrames, 0) & 0xFFFFFF;
}

// The way back also rounds down, so a round trip can lose a few milliseconds: 1:01:37 gives 61493,
// not 61500. Even with all three bytes at 255 the product fits 32 bits.
uint32_t MsOfMsf(DWORD msf) {
    const uint32_t m = msf & 0xFF, s = (msf >> 8) & 0xFF, f = (msf >> 16) & 0xFF;
    return ((m * 60 + s) * kCdFrames + f) * 1000 / kCdFrames;
}

// Translates between the interface's positions and the drive's milliseconds. Position, mode and
// end of play are asked of the drive each time; the object itself remembers just the time format
// and where a paused play was to end.
class CdAudio final : public MciDriver {
public:
    explicit CdAudio(std::shared_ptr<plat::CdDrive> drive) : drive_(std::move(drive)) { timeFormat_ = MCI_FORMAT_MSF; }

    uint64_t PlayEndsAt() override { return drive_->PlayEndsAt(); }

    MCIERROR Command(UINT msg, DWORD_PTR flags, DWORD_PTR param) override {
        switch (msg) {
        // Nothing is sent to the drive here, so closing the device does not itself stop the disc.
        case MCI_CLOSE:
            return 0;
        case MCI_STATUS:
            return Status(flags, reinterpret_cast<MCI_STATUS_PARMS*>(param));
        case MCI_INFO:
            return Info(flags, reinterpret_cast<MCI_INFO_PARMSA*>(param));
        case MCI_SET:
            return Set(flags, reinterpret_cast<MCI_SET_PARMS*>(param));
        case MCI_SEEK:
            return Seek(flags, reinterpret_cast<MCI_SEEK_PARMS*>(param));
        case MCI_PLAY:
            return Play(flags, reinterpret_cast<MCI_PLAY_PARMS*>(param));
        case MCI_PAUSE:
            return Ready() ? (drive_->Pause() ? 0 : MCIERR_HARDWARE) : MCIERR_DEVICE_NOT_READY;
        case MCI_STOP:
            return Ready() ? (drive_->Stop() ? 0 : MCIERR_HARDWARE) : MCIERR_DEVICE_NOT_READY;
        case MCI_RESUME:
            if (!Ready())
                return MCIERR_DEVICE_NOT_READY;
            // Resuming a drive that is not paused succeeds without touching it. Otherwise the play
            // restarts from the present position up to the end that Play stored.
            if (drive_->GetMode() != plat::CdDrive::Mode::Paused)
                return 0;
            return drive_->Play(drive_->Position(), resumeTo_) ? 0 : MCIERR_HARDWARE;
        default:
            return MCIERR_UNRECOGNIZED_COMMAND;
        }
    }

private:
    bool Ready() { return drive_->GetDisc().present; }

    // A position in the current time format, as milliseconds from the disc's start.
    MCIERROR ToMs(DWORD value, const plat::CdDrive::Disc& disc, uint32_t* ms) {
        // In TMSF the low byte is the track and the rest an offset into it: with track 2 starting
        // at 180000 ms, track 2 and 0:10:00 give 190000. The offset is not held against the
        // track's own length, only against the disc's end.
        switch (timeFormat_) {
        case MCI_FORMAT_MILLISECONDS:
            *ms = value;
            break;
        case MCI_FORMAT_MSF:
            *ms = MsOfMsf(value);
            break;
        case MCI_FORMAT_TMSF: {
            const uint32_t track = MCI_TMSF_TRACK(value);
            // Track numbers start at 1, so 0 must be refused before the subtraction below makes it
            // an index.
            if (track < 1 || track > disc.tracks.size())
                return MCIERR_OUTOFRANGE;
            *ms = disc.tracks[track - 1].startMs + MsOfMsf(value >> 8);
            break;
        }
        default:
            return MCIERR_BAD_TIME_FORMAT;
        }
        // The end of the disc itself is a valid position.
        return *ms > disc.EndMs() ? MCIERR_OUTOFRANGE : 0;
    }

    // A position as the current time format gives it.
    DWORD FromMs(uint32_t ms, const plat::CdDrive::Disc& disc) {
        if (timeFormat_ == MCI_FORMAT_MILLISECONDS)
            return ms;
        if (timeFormat_ == MCI_FORMAT_MSF)
            return Msf(ms);
        // Finds the last track that starts at or before ms, which relies on ascending start times.
        // With tracks at 2000 and 182000, 190000 becomes track 2 at 0:08:00. A position ahead of
        // the first track reads as track 1 at zero.
        size_t t = 0;
        while (t + 1 < disc.tracks.size() && disc.tracks[t + 1].startMs <= ms)
            ++t;
        const uint32_t within = disc.tracks.empty() ? ms : ms - std::min(ms, disc.tracks[t].startMs);
        return DWORD(t + 1) | (Msf(within) << 8);
    }

    // A length: milliseconds, or minutes, seconds and frames in either of the other formats.
    DWORD Length(uint32_t ms) { return timeFormat_ == MCI_FORMAT_MILLISECONDS ? ms : Msf(ms); }

    // Items that make sense without a disc are answered in the first switch; those of the second
    // are reached only with a disc present.
    MCIERROR Status(DWORD_PTR flags, MCI_STATUS_PARMS* p) {
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (!(flags & MCI_STATUS_ITEM))
            return MCIERR_MISSING_PARAMETER;
        // One copy of the disc serves the whole call, so the track check below still holds where
        // the tracks are indexed later, even if the disc changes meanwhile.
        const plat::CdDrive::Disc disc = drive_->GetDisc();
        const bool track = (flags & MCI_TRACK) != 0;
        if (track && (p->dwTrack < 1 || p->dwTrack > disc.tracks.size()))
            return disc.present ? MCIERR_OUTOFRANGE : MCIERR_DEVICE_NOT_READY;
        switch (p->dwItem) {
        case MCI_STATUS_MEDIA_PRESENT:
            p->dwReturn = disc.present;
            return 0;
        case MCI_STATUS_READY:
            p->dwReturn = TRUE;
            return 0;
        case MCI_STATUS_TIME_FORMAT:
            p->dwReturn = timeFormat_;
            return 0;
        case MCI_STATUS_MODE: {
            // Indexed by the numeric value of CdDrive::Mode, so the entries must keep the order of
            // that enum and grow with it.
            static const DWORD modes[] = {MCI_MODE_NOT_READY, MCI_MODE_STOP, MCI_MODE_PLAY, MCI_MODE_PAUSE,
                                          MCI_MODE_OPEN};
            p->dwReturn = modes[int(drive_->GetMode())];
            return 0;
        }
        default:
            break;
        }
        if (!disc.present)
            return MCIERR_DEVICE_NOT_READY;
        switch (p->dwItem) {
        case MCI_STATUS_NUMBER_OF_TRACKS:
            p->dwReturn = disc.tracks.size();
            return 0;
        case MCI_STATUS_LENGTH:
            // The whole disc's length leaves out the stretch before the first track: an end at
            // 182000 with the first track at 2000 gives 180000.
            p->dwReturn = Length(track ? disc.tracks[p->dwTrack - 1].lengthMs
                                       : disc.EndMs() - (disc.tracks.empty() ? 0 : disc.tracks[0].startMs));
            return 0;
        case MCI_STATUS_POSITION:
            if (track)
                p->dwReturn = FromMs(disc.tracks[p->dwTrack - 1].startMs, disc);
            else if (flags & MCI_STATUS_START)
                p->dwReturn = FromMs(disc.tracks.empty() ? 0 : disc.tracks[0].startMs, disc);
            else
                p->dwReturn = FromMs(drive_->Position(), disc);
            return 0;
        case MCI_STATUS_CURRENT_TRACK:
            p->dwReturn = FromMs(drive_->Position(), disc) & 0xFF;
            // FromMs puts the track number in the low byte only in TMSF, so that format is set for
            // one conversion. The caller's format must be back in place before returning.
            if (timeFormat_ != MCI_FORMAT_TMSF) {
                const DWORD f = timeFormat_;
                timeFormat_ = MCI_FORMAT_TMSF;
                p->dwReturn = FromMs(drive_->Position(), disc) & 0xFF;
                timeFormat_ = f;
            }
            return 0;
        case MCI_CDA_STATUS_TYPE_TRACK:
            if (!track)
                return MCIERR_MISSING_PARAMETER;
            // A track type recorded with the disc takes precedence; when it is zero, the audio
            // flag decides.
            p->dwReturn = disc.tracks[p->dwTrack - 1].type     ? disc.tracks[p->dwTrack - 1].type
                          : disc.tracks[p->dwTrack - 1].audio ? MCI_CDA_TRACK_AUDIO
                                                              : MCI_CDA_TRACK_OTHER;
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

    // The product name is answered before the disc is looked at, so it works with an empty drive.
    MCIERROR Info(DWORD_PTR flags, MCI_INFO_PARMSA* p) {
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (flags & MCI_INFO_PRODUCT)
            return ReturnText("CD Audio", p->lpstrReturn, p->dwRetSize);
        if (flags & MCI_INFO_MEDIA_IDENTITY) {
            const plat::CdDrive::Disc disc = drive_->GetDisc();
            if (!disc.present)
                return MCIERR_DEVICE_NOT_READY;
            return ReturnText(disc.identity, p->lpstrReturn, p->dwRetSize);
        }
        return MCIERR_UNSUPPORTED_FUNCTION;
    }

    // The parameter block is needed only for a time format, and a refused format returns before
    // the door flags are looked at.
    MCIERROR Set(DWORD_PTR flags, MCI_SET_PARMS* p) {
        if (flags & MCI_SET_TIME_FORMAT) {
            if (!p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS && p->dwTimeFormat != MCI_FORMAT_MSF &&
                p->dwTimeFormat != MCI_FORMAT_TMSF)
                return MCIERR_BAD_TIME_FORMAT;
            timeFormat_ = p->dwTimeFormat;
        }
        if (flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED))
            drive_->Stop();
        return 0;
    }

    MCIERROR Seek(DWORD_PTR flags, MCI_SEEK_PARMS* p) {
        const plat::CdDrive::Disc disc = drive_->GetDisc();
        if (!disc.present)
            return MCIERR_DEVICE_NOT_READY;
        uint32_t ms = 0;
        // Exactly one target may be named: none is a missing parameter, two or more are
        // incompatible flags. The start is that of the first track, not 0 ms.
        const DWORD where = flags & (MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END);
        if (where == MCI_TO) {
            if (!p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (MCIERROR err = ToMs(p->dwTo, disc, &ms))
                return err;
        } else if (where == MCI_SEEK_TO_START) {
            ms = disc.tracks.empty() ? 0 : disc.tracks[0].startMs;
        } else if (where == MCI_SEEK_TO_END) {
            ms = disc.EndMs();
        } else {
            return where ? MCIERR_FLAGS_NOT_COMPATIBLE : MCIERR_MISSING_PARAMETER;
        }
        return drive_->Seek(ms) ? 0 : MCIERR_HARDWARE;
    }

    MCIERROR Play(DWORD_PTR flags, MCI_PLAY_PARMS* p) {
        const plat::CdDrive::Disc disc = drive_->GetDisc();
        if (!disc.present)
            return MCIERR_DEVICE_NOT_READY;
        if ((flags & (MCI_FROM | MCI_TO)) && !p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        // Without MCI_FROM the play begins where the drive stands, and without MCI_TO it runs to
        // the end of the disc. Equal ends are accepted, reversed ones refused.
        uint32_t from = drive_->Position(), to = disc.EndMs();
        if (flags & MCI_FROM)
            if (MCIERROR err = ToMs(p->dwFrom, disc, &from))
                return err;
        if (flags & MCI_TO)
            if (MCIERROR err = ToMs(p->dwTo, disc, &to))
                return err;
        if (to < from)
            return MCIERR_OUTOFRANGE;
        // Kept for MCI_RESUME, since the drive is asked for its position then but not for the end
        // of the play.
        resumeTo_ = to;
        return drive_->Play(from, to) ? 0 : MCIERR_HARDWARE;
    }

    std::shared_ptr<plat::CdDrive> drive_;
    uint32_t resumeTo_ = 0;
};

}  // namespace

// Needs a drive but no disc. The device shares ownership of the drive, so it stays valid while the
// device is open; on failure out is left as it was.
MCIERROR OpenCdAudio(std::unique_ptr<MciDriver>* out) {
    auto drive = plat::CurrentCdDrive();
    if (!drive)
        return MCIERR_INVALID_DEVICE_NAME;
    *out = std::make_unique<CdAudio>(std::move(drive));
    return 0;
}

}  // namespace mm
