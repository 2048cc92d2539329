// The deck-control cable on a serial port of the bench: two channels, 0 for the source deck and 1
// for the record deck, each with the simulated deck the bench puts there. It answers the deck
// driver's requests (outside/deckdriver/include/DeckCableWire.h) and joins the decks to the box:
// the deck that shows a picture feeds the box's video input (the record deck while it plays its
// tape, for calibration, else the source deck: a still while paused, nothing while winding), and
// a deck that records writes the box's output onto its tape, frame by frame.
//
// The bench (bench.ini):
//   [Ports]        COM1=deckcable
//   [Deck cable]   Type=1 (the cable type 0..3 the driver must be set to), Box=LPT1
//   [Source deck]  and [Record deck]:
//     Protocol=LANC | Pan5 | CtrlS | IRSRC | Infrared | None
//     Tape=<name in the root's tapes folder>, Position=<frame>, Silent=1
//     Timecode=0 (LANC: the counter, not the tape's timecode), CounterStep=<frames>, Drift=<ppm>,
//     WindSpeed, DeviceType (Pan5), CodeSet=<a name of the driver's code sets, or a number>,
//     MinBursts, RecordLatency, PauseLatency (frames), PauseTimeout (s), PlayUnpause,
//     RecUnpause (driver codes), Facilities, Mask
//
// Everything runs on the platform clock: a deck moves when time passes, whoever asks. Recording
// happens when the box is next touched (before it changes), when a request comes (through the box
// when one is wired and not in use at that moment), and on Flush; the decks remember their motion
// since the last recorded frame, so frames land where the tape stood at their moment.
//
// Tests reach every deck, tape and fault through the inspection members; hold Lock() while using
// a deck directly.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/SimDeck.h"
#include "devices/Tape.h"
#include "plat/Devices.h"

namespace devices {

class Box;

struct CableOptions {
    int cableType = 1;
    std::string boxPort = "LPT1";
    std::string tapesFolder;  // Linux path; empty: the machine root's tapes folder
    DeckOptions decks[2];
    bool silentDeck[2] = {};
};

struct CableFaults {
    bool silentCable = false;     // nothing answers on the port
    bool garbledReplies = false;  // replies fail their check
    int oddState[2] = {-1, -1};   // status answers this state code instead of the deck's
    bool oddPosition[2] = {};     // status answers this position instead of the deck's
    int oddPositionValue[2] = {};
    int oddSeekResult = -1;       // a finished seek answers this result
    int detectOutcome = -1;       // detection answers this outcome
    bool learnFails = false;      // the remote is never seen while learning
};

class DeckCable : public plat::PortDevice, public std::enable_shared_from_this<DeckCable> {
public:
    // Options from the bench's sections.
    static CableOptions FromBench();
    // The cable the bench put on a port (made on first use); null when the port holds none.
    static std::shared_ptr<DeckCable> OnBench(const std::string& port = "COM1");

    static std::shared_ptr<DeckCable> Make(CableOptions options);
    ~DeckCable() override;

    // ---- the port ----
    uint32_t Read(void* buffer, uint32_t size, uint32_t* done) override;
    uint32_t Write(const void* data, uint32_t size, uint32_t* done) override;

    // ---- inspection ----
    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(lock_); }
    // The deck of a channel (null when the bench puts none there). Hold Lock().
    SimDeck* Deck(int channel);
    // Brings the decks to now.
    void Advance();
    // Puts a deck on a channel (replacing the bench's), with a tape from the tapes folder.
    void SetDeck(int channel, const DeckOptions& options);
    CableFaults& Faults() { return faults_; }
    CableOptions& GetOptions() { return options_; }
    // A tape by name from the tapes folder, loaded once; null when there is none.
    std::shared_ptr<Tape> FindTape(const std::string& name);
    // Records what is due and writes the tapes' journals.
    void Flush();
    // Whether a channel was opened by the driver.
    bool IsOpen(int channel) const { return open_[channel & 1]; }
    struct IrSend {
        uint64_t at;
        int channel;
        uint32_t code;
        int bursts;
    };
    std::vector<IrSend> IrSends();
    int Beeps() const { return beeps_; }
    // Requests answered, by op.
    int RequestCount(deckwire::Op op) const;
    // The box the decks are joined to (null when none).
    Box* ConnectedBox();

    // ---- the picture and the sound ----
    // What feeds the box at a moment: the tape and position, or none.
    struct Picture {
        std::shared_ptr<Tape> tape;
        int position = 0;
    };
    Picture PictureAt(uint64_t ms);
    Picture PictureAtUs(uint64_t us);
    // The moment whose picture a box frame shows (microseconds): the frame clock's taking of the
    // next frame, so that a frame taken after a deck stopped shows where it stopped.
    uint64_t InputMomentUs(uint64_t boxFrame);
    // The line in: the source deck's sound, a tone per scene while it plays. 16-bit samples,
    // `channels` interleaved, from a moment in microseconds.
    void FillLineIn(uint64_t startUs, int rate, int channels, int16_t* out, size_t frames);

private:
    explicit DeckCable(CableOptions options);
    void Build();
    void Handle(const uint8_t* body, size_t length);
    void Reply(uint8_t seq, deckwire::Status status, uint8_t op, const uint8_t* values = nullptr, size_t count = 0);
    void ConnectBox();
    void AdvanceAll(uint64_t now);
    void CatchUp(uint64_t now);
    void Capture(int channel, uint64_t frame, uint64_t us, int position);
    VideoRate RecordRate(int channel) const;
    const uint8_t* Rendered(const Picture& picture, bool chroma);
    void InputLine(uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma);
    // The recorder's own thread, on the real clock: it takes each frame right after the frame ends,
    // as a deck records without the computer, so that whoever uses the cable or the box next finds
    // little or nothing left to take. Started on the real clock; it ends once the clock is put into
    // virtual time or held (a test's), and takes nothing there.
    struct Recorder;
    void StartRecorder();
    uint64_t UsToNextTake();
    void TakeDue();

    CableOptions options_;
    CableFaults faults_;
    std::recursive_mutex lock_;
    std::unique_ptr<SimDeck> decks_[2];
    bool open_[2] = {};
    std::map<std::string, std::shared_ptr<Tape>> tapes_;

    std::vector<uint8_t> inbox_, outbox_;
    std::map<int, int> requests_;
    std::vector<IrSend> irSends_;
    int beeps_ = 0;

    // The box and the recording.
    std::weak_ptr<Box> box_;
    Box* wiredBox_ = nullptr;
    // The frames the recorder takes, per channel: the next frame of the frame clock at its rate
    // (the box's when one is wired), taken at the moment after it (devices/VideoGrid.h).
    uint64_t NextCaptureUs(int channel) const;
    uint64_t captureFrame_[2] = {};
    VideoRate captureRate_[2];
    bool captureStarted_[2] = {};
    int lastRecorded_[2] = {};
    int lastDeckFrame_[2] = {};  // the deck's own frame when the recorder took the last one
    bool haveLast_[2] = {};
    bool wasWriting_[2] = {};  // the deck was writing at the last moment the recorder took
    std::vector<uint8_t> out_, last_[2];  // output frame, last recorded frame: luma then chroma
    // The last rendered picture.
    std::shared_ptr<Tape> renderedTape_;
    int renderedPosition_ = 0;
    bool renderedValid_ = false;
    std::vector<uint8_t> rendered_;
    std::shared_ptr<Recorder> recorder_;
    std::thread recorderThread_;
};

}  // namespace devices
