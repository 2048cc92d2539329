// The CD-ROM drive behind the "cdaudio" device: the disc in it (tracks, identity, label) and its
// transport. Positions are milliseconds from the start of the disc. A simulator library registers
// the kinds of drive the bench can name ([CD] Drive=<letter> puts the simulated drive in the
// machine, "none" leaves it out).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class CdDrive {
public:
    struct Track {
        bool audio = true;
        uint32_t startMs = 0;
        uint32_t lengthMs = 0;
        // A type number the drive reports for the track instead of audio or other (0: none); a
        // drive may answer values the audio-CD interface does not list.
        uint32_t type = 0;
    };
    struct Disc {
        bool present = false;
        std::string identity;  // the media identity as a decimal number
        std::string label;
        uint32_t serial = 0;
        std::vector<Track> tracks;
        uint32_t EndMs() const { return tracks.empty() ? 0 : tracks.back().startMs + tracks.back().lengthMs; }
    };
    enum class Mode { NotReady, Stopped, Playing, Paused, Open };

    virtual ~CdDrive() = default;

    virtual char Letter() = 0;
    virtual Disc GetDisc() = 0;
    virtual Mode GetMode() = 0;
    virtual uint32_t Position() = 0;
    // Each answers false when there is no disc or the position lies outside it.
    virtual bool Seek(uint32_t ms) = 0;
    // Plays from a position to another (the end of the disc by default); a drive that is already
    // at the place starts after its start delay.
    virtual bool Play(uint32_t fromMs, uint32_t toMs) = 0;
    virtual bool Pause() = 0;
    virtual bool Stop() = 0;
    // While playing: the clock time (ms) at which the play reaches its end; 0 otherwise. A play
    // that cannot reach it (the position is frozen) answers ~0.
    virtual uint64_t PlayEndsAt() = 0;
    // Counts every play, pause, seek and stop, so a waiter can tell its play was replaced.
    virtual uint64_t Generation() = 0;
};

using CdDriveMaker = std::function<std::shared_ptr<CdDrive>()>;
void RegisterCdDriveKind(std::string kind, CdDriveMaker maker);

// The drive of the bench (made on first use, dropped when the root changes), or null without one.
std::shared_ptr<CdDrive> CurrentCdDrive();
// Puts a drive in place of the bench's one (null: the bench decides again).
void AttachCdDrive(std::shared_ptr<CdDrive> drive);

}  // namespace plat
