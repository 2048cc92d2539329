// One simulated deck on a channel of the deck cable: a camcorder or VCR with a tape, a transport
// in one of the 24 states (numbered as the editor numbers them: 1 stop, 2 play, 3 pause, 4 rewind,
// 5 fast forward, 22 record, 23 record pause ...) moving the tape at its state's speed, the
// position as its protocol reports it, seeks, and the latencies with which a VCR starts and stops
// recording.
//
// Time is the platform clock's, in milliseconds, handed in by the caller; the deck keeps its
// motion as segments (a start moment, a position and a speed), so that it can say where the tape
// stood at any moment since the last one the cable still needs (the recorder and the box's input
// ask for moments that lie behind).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DeckCableWire.h"
#include "devices/Tape.h"
#include "devices/VideoGrid.h"

namespace devices {

using deckwire::Protocol;

struct DeckOptions {
    Protocol protocol = Protocol::None;
    std::string tape;              // the tape in it (a name in the tapes folder), empty: none
    int position = 0;              // where the tape stands when loaded
    bool timecode = true;          // LANC: the deck reads the tape's timecode when it has one
    int facilities = -1;           // -1: the protocol's own
    int64_t mask = -1;             // extended mask, -1: the protocol's own
    int counterStep = 0;           // LANC without timecode: the counter's step in frames (0: a second)
    int driftPpm = 700;            // Control-M: how far its counter runs ahead
    int windSpeed = 12;            // rewind and fast forward, times play speed
    int recordLatency = 45;        // frames from the frame of a record command to the first frame written
    int pauseLatency = 3;          // frames from the frame of a pause or stop to the first frame not written
    int deviceType = 0;            // Control-M: the device type it answers to
    int codeSet = -1;              // infrared: the set of remote codes it answers
    int minBursts = 1;             // infrared: bursts it needs to see a code
    int pauseTimeoutSec = 300;     // infrared record: record pause ends in stop after this (0: never)
    int playUnpause = 3;           // infrared: what takes it out of play pause (driver code 3 or 2)
    int recUnpause = 3;            // infrared: what takes it out of record pause (3, 2 or 20)
};

// The facilities word and extended mask a protocol's deck has unless the bench says otherwise.
uint16_t DefaultFacilities(Protocol protocol);
uint32_t DefaultMask(Protocol protocol);
// Speed of a state in play speeds (the reel speeds of the deck panels), and whether the deck
// gives a picture in it.
double StateSpeed(int state, int windSpeed);
bool StateShowsPicture(int state);
// The editor's command numbers and the driver's codes (exact inverse; 0 outside the table).
int DriverCode(int command);
int CommandOfDriverCode(int code);

class SimDeck {
public:
    static constexpr int kNoPosition = 0x7FFFFFFF;

    SimDeck(int channel, DeckOptions options, std::shared_ptr<Tape> tape);

    int Channel() const { return channel_; }
    const DeckOptions& Options() const { return options_; }
    Protocol GetProtocol() const { return options_.protocol; }
    const std::shared_ptr<Tape>& GetTape() const { return tape_; }
    // Puts a tape in (null takes it out); the tape stands at `position`.
    void LoadTape(std::shared_ptr<Tape> tape, int position, uint64_t now);

    // Frames per second, from the cable's open (PAL 25, else 30).
    void SetFramesPerSecond(int fps, uint64_t now);
    int FramesPerSecond() const { return fps_; }
    // The rate its frames go by at play speed (NTSC 30000 / 1001 a second, PAL 25).
    VideoRate Rate() const { return RateOf(fps_); }

    // Brings the deck to `now`: tape ends, latencies, seek phases and infrared commands that fall
    // due on the way happen at their moments.
    void Advance(uint64_t now);

    // A wired command (editor numbering); false when the deck has no such command or no tape.
    bool Command(int command, uint64_t now);
    // The state and the tape position in frames at the latest moment the deck was brought to.
    int State() const;
    int Position() const;
    // What the deck reports: a position (kNoPosition when it reports none) in its protocol's
    // terms: timecode, a counter or nothing. A LANC deck reports the frame it sends in the frame
    // clock's current frame: the one the box takes as that frame ends (devices/VideoGrid.h).
    int ReportedPosition(uint64_t now) const;
    bool ReportsStatus() const;
    bool UsesTimecode() const;
    // LANC: no new position is read while the cable sends infrared; the last one read before stays.
    void AddBusyWindow(uint64_t from, uint64_t to);

    // ---- seeks ----
    bool StartSeek(int target, int flags, uint64_t now);
    struct SeekState {
        bool active = false, done = false;
        int result = 0;
    };
    SeekState Seek() const { return seek_; }
    void CancelSeek(uint64_t now);
    // The next seek ends with this result after `afterMs` (or where it reaches its position).
    void ScriptSeek(int result, int afterMs);

    // ---- infrared ----
    // A code sent by the cable's infrared light: the deck acts on it when it is one of its own and
    // enough bursts reached it, once the send is over.
    void InfraredCode(uint32_t code, int bursts, uint64_t sendEnd);

    // ---- moments behind ----
    struct Moment {
        int state = 1;
        int64_t position = 0;  // micro-frames
        bool picture = false;  // a picture leaves the deck
        bool writing = false;  // the heads write
        int Frame() const;
    };
    Moment At(uint64_t t) const;
    // The same at a moment in microseconds.
    Moment AtUs(uint64_t us) const;
    // Segments older than this moment may be forgotten.
    void ForgetBefore(uint64_t t);

    // ---- inspection ----
    int ControlMMode() const { return controlMMode_; }
    void SetControlMMode(int mode) { controlMMode_ = mode; }
    int LancTests() const { return lancTests_; }
    void CountLancTest() { ++lancTests_; }
    struct Received {
        uint64_t at;
        int command;
        bool infrared;
    };
    // The commands the deck acted on, in order.
    const std::vector<Received>& Log() const { return log_; }

private:
    struct Segment {
        uint64_t t0 = 0;
        int64_t pos0 = 0;  // micro-frames
        int64_t speed = 0;  // micro-frames per `den` ms of the deck's rate (VideoRate)
        int state = 1;
        bool writing = false;
    };
    enum class Pending { StartMotion, StopMotion, ApplyCommand, PauseTimeout, SeekPhase, SeekScript };
    struct Event {
        uint64_t at;
        Pending kind;
        int arg;
    };

    const Segment& Now() const { return history_.back(); }
    int64_t PositionAt(const Segment& s, uint64_t t) const;
    int64_t PositionAtUs(const Segment& s, uint64_t us) const;
    int64_t MinPos() const;
    int64_t MaxPos() const;
    int64_t PlaySpeed() const { return Rate().num * 1000; }
    static VideoRate RateOf(int fps) { return VideoRate::OfFramesPerSecond(fps); }
    uint64_t TimeToCover(int64_t distance, int64_t speed) const;
    uint64_t FramesToMs(int frames) const;
    uint64_t WritingChangesAt(uint64_t t, int frames) const;
    void Push(uint64_t t, int state, int64_t speed, bool writing);
    void Enter(uint64_t t, int state);
    void Apply(int command, uint64_t t, bool infrared);
    void ApplyInfrared(int command, uint64_t t);
    void Drop(Pending kind);
    void SeekStep(uint64_t t);
    void EndSeek(uint64_t t, int result);
    int64_t CounterZero() const { return counterZero_; }

    int channel_;
    DeckOptions options_;
    std::shared_ptr<Tape> tape_;
    int fps_ = 30;
    std::deque<Segment> history_;
    uint64_t now_ = 0;  // the latest moment the deck was brought to
    std::vector<Event> events_;
    int64_t counterZero_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> busy_;

    struct SeekPlan {
        int64_t target = 0;  // micro-frames
        int64_t wind = 0;    // where winding hands over to cueing
        int flags = 0;
        int phase = 0;       // 1 wind, 2 cue
    } plan_;
    SeekState seek_;
    int scriptedResult_ = -1, scriptedAfterMs_ = 0;

    int controlMMode_ = 0;
    int lancTests_ = 0;
    std::vector<Received> log_;
};

}  // namespace devices
