// The bench's CD-ROM drive. The bench's [CD] section names the disc in it (Disc=, empty when the
// drive is empty), the transport's start delay (StartDelay=, ms) and whether its position is stuck
// (Freeze=1); Label= and Serial= override the disc's own. A disc is a folder discs\<name>\ of the
// machine root whose disc.ini lists its tracks:
//
//   [Disc]                      [Track 1]
//   Identity=305419896          Type=audio       (audio or data)
//   Label=SONGS                 Length=20000     (ms; a track with a WAV file defaults to its length)
//   Serial=4B41564C             Start=2000       (ms from the disc's start; default: after the last)
//   Tracks=2                    Audio=one.wav    (a WAV file in the disc's folder) or Tone=440 (Hz)
//                               (a path inside the disc's folder; a disc is named by a plain name)
//                               (Type may also be a number: the drive reports it as the type)
//
// A disc named in the bench without a folder is a data disc whose files are the drive's folder.
// The drive's audio goes to the card's CD line while it plays.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/CdDrive.h"
#include "plat/SoundCard.h"

namespace devices {

class CdDrive : public plat::CdDrive, public plat::LineSource, public std::enable_shared_from_this<CdDrive> {
public:
    CdDrive();
    // Joins the card's CD line (made drives call it once they are shared).
    void ConnectToCard();

    char Letter() override;
    Disc GetDisc() override;
    Mode GetMode() override;
    uint32_t Position() override;
    bool Seek(uint32_t ms) override;
    bool Play(uint32_t fromMs, uint32_t toMs) override;
    bool Pause() override;
    bool Stop() override;
    uint64_t PlayEndsAt() override;
    uint64_t Generation() override;

    bool Render(uint64_t first, size_t frames, int16_t* stereo) override;

    // Test controls: they write the bench, so every process of the root sees the same drive.
    void Insert(const std::string& disc);
    void Eject();
    void SetStartDelay(uint32_t ms);
    void Freeze(bool on);

    // The audio of the disc at a position (44100 stereo frames from the disc's start), as the CD
    // line hears it at full volume.
    void DiscAudio(uint64_t discFrame, size_t frames, int16_t* stereo);

private:
    struct TrackAudio {
        std::vector<unsigned char> data;  // the WAV file's samples as they stand
        uint32_t rate = 0;                // 0: no file
        uint16_t channels = 0, bits = 0;
        double tone = 0;                  // generated instead when there is no file
        uint64_t Frames() const;
        // The stereo sample heard at a frame of the card (44100 a second) from the track's start.
        bool At(uint64_t cardFrame, int16_t* out) const;
    };
    static bool ReadWave(const std::string& path, TrackAudio* audio);
    struct Loaded {
        std::string name;
        long long stamp = -1;  // of disc.ini; -1 before the first reading
        std::string benchLabel, benchSerial;
        Disc disc;
        std::vector<TrackAudio> audio;
    };
    // The disc the bench names, read again when its description changed. Under the lock.
    const Loaded& Current();
    uint32_t PositionLocked(uint64_t nowMs);
    void Halt(Mode mode);

    std::mutex lock_;
    Loaded loaded_;
    Mode mode_ = Mode::Stopped;
    uint32_t position_ = 0;      // while not playing
    uint64_t playAtMs_ = 0;      // clock time of the play command
    uint32_t fromMs_ = 0, toMs_ = 0;
    uint32_t delayMs_ = 0;       // of the current play
    bool frozen_ = false;        // of the current play
    uint64_t generation_ = 0;
    std::string playingDisc_;
};

// The drive the bench built for this process, or null.
std::shared_ptr<CdDrive> BenchCdDrive();

}  // namespace devices
