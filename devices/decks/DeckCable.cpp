/*
 * Simulates a cable on a port that drives up to two tape decks, and the picture and sound between
 * those decks and a video box. Write collects bytes and passes framed requests to Handle, which
 * brings the decks up to the clock before it acts; replies wait in outbox_ for Read. AdvanceAll
 * moves the decks, and CatchUp then records the frames that are due through Capture. With a box
 * wired, its callbacks ask for input lines and trigger the recording; a thread does so in real
 * time. Shared state is guarded by Lock, while calls to the box's TakeOutput are made outside it.
 */
#include "devices/DeckCable.h"
#include "devices/VideoGrid.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "devices/Box.h"
#include "plat/Clock.h"
#include "plat/IniFile.h"
#include "plat/Kernel.h"
#include "plat/PortIo.h"
#include "plat/Root.h"

namespace devices {
namespace {

using deckwire::Op;
using deckwire::Status;

// Base 0 lets the bench write "0x10" for 16, and makes "010" an octal 8. Text with anything after
// the number, or a value that does not fit an int, gives the fallback.
int ParseNumber(const std::string& text, int fallback) {
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fallback;
    return int(v);
}

// Several spellings lead to one protocol. An unknown or empty name gives None, for which Build
// makes no deck.
Protocol ParseProtocol(const std::string& name) {
    struct Name {
        const char* text;
        Protocol protocol;
    };
    static const Name names[] = {
        {"lanc", Protocol::Lanc},         {"pan5", Protocol::ControlM},       {"control-m", Protocol::ControlM},
        {"controlm", Protocol::ControlM}, {"ctrls", Protocol::ControlS},      {"control-s", Protocol::ControlS},
        {"irsrc", Protocol::IrSource},    {"infrared source", Protocol::IrSource},
        {"infrared", Protocol::IrRecord}, {"infrared record", Protocol::IrRecord},
    };
    for (const Name& n : names)
        if (plat::NamesEqual(name, n.text))
            return n.protocol;
    return Protocol::None;
}

// Most settings fall back to the value DeckOptions starts with, so a bench section needs to name
// just what differs. Silent goes back separately because the cable, not the deck, acts on it.
DeckOptions DeckFromBench(const char* section, bool* silent) {
    auto get = [section](const char* key, const char* fallback = "") {
        return plat::BenchSetting(section, key, fallback);
    };
    DeckOptions d;
    d.protocol = ParseProtocol(get("Protocol"));
    d.tape = get("Tape");
    d.position = ParseNumber(get("Position"), 0);
    d.timecode = get("Timecode", "1") != "0";
    d.facilities = ParseNumber(get("Facilities"), -1);
    const std::string mask = get("Mask");
    // Kept in 64 bits so that a mask of 0xFFFFFFFF stays 4294967295 and differs from -1, which
    // stands for no mask given.
    d.mask = mask.empty() ? -1 : int64_t(uint32_t(std::strtoul(mask.c_str(), nullptr, 0)));
    d.counterStep = ParseNumber(get("CounterStep"), d.counterStep);
    d.driftPpm = std::clamp(ParseNumber(get("Drift"), d.driftPpm), 0, 100000);
    d.windSpeed = ParseNumber(get("WindSpeed"), d.windSpeed);
    d.recordLatency = ParseNumber(get("RecordLatency"), d.recordLatency);
    d.pauseLatency = ParseNumber(get("PauseLatency"), d.pauseLatency);
    d.deviceType = ParseNumber(get("DeviceType"), d.deviceType);
    const std::string set = get("CodeSet");
    // A code set may be given by name or by number. When neither fits it stays -1, and IrLearn
    // refuses.
    d.codeSet = deckwire::CodeSetByName(set);
    if (d.codeSet < 0)
        d.codeSet = ParseNumber(set, -1);
    d.minBursts = ParseNumber(get("MinBursts"), d.minBursts);
    d.pauseTimeoutSec = ParseNumber(get("PauseTimeout"), d.pauseTimeoutSec);
    d.playUnpause = ParseNumber(get("PlayUnpause"), d.playUnpause);
    d.recUnpause = ParseNumber(get("RecUnpause"), d.recUnpause);
    *silent = get("Silent", "0") == "1";
    return d;
}

// A tape name is a plain file name in the tapes folder.
bool GoodTapeName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

}  // namespace

CableOptions DeckCable::FromBench() {
    CableOptions o;
    o.cableType = std::clamp(ParseNumber(plat::BenchSetting("Deck cable", "Type", "1"), 1), 0, 3);
    // The cable's own Box setting comes first, then the box's Port setting, then LPT1.
    o.boxPort = plat::BenchSetting("Deck cable", "Box", plat::BenchSetting("Box", "Port", "LPT1"));
    o.decks[0] = DeckFromBench("Source deck", &o.silentDeck[0]);
    o.decks[1] = DeckFromBench("Record deck", &o.silentDeck[1]);
    return o;
}

// Null when the port has no device or one that is not a deck cable.
std::shared_ptr<DeckCable> DeckCable::OnBench(const std::string& port) {
    return std::dynamic_pointer_cast<DeckCable>(plat::PortDeviceOf(port));
}

// A cable has to be owned by a shared_ptr, since ConnectBox and StartRecorder hand out weak
// pointers to it.
std::shared_ptr<DeckCable> DeckCable::Make(CableOptions options) {
    std::shared_ptr<DeckCable> cable(new DeckCable(std::move(options)));
    return cable;
}

DeckCable::DeckCable(CableOptions options) : options_(std::move(options)) {
    if (options_.tapesFolder.empty())
        options_.tapesFolder = plat::MachineRoot() + "/tapes";
    // Both buffers hold a whole luma plane followed by a whole chroma plane, which is why chroma
    // is found at kPlane throughout.
    out_.resize(2 * Tape::kPlane);
    rendered_.resize(2 * Tape::kPlane);
    Build();
}

// Owned jointly by the cable and its thread, so the lock and the flag outlive the cable when the
// thread is the one that destroys it.
struct DeckCable::Recorder {
    std::mutex lock;
    std::condition_variable wake;
    bool on = true;
};

DeckCable::~DeckCable() {
    if (recorder_) {
        {
            std::lock_guard<std::mutex> guard(recorder_->lock);
            // Changed under the lock the thread waits with; otherwise the change could fall
            // between its check and its sleep, and the wake would be lost.
            recorder_->on = false;
        }
        recorder_->wake.notify_all();
        // The recorder may hold the last reference itself: it ends by itself then.
        if (recorderThread_.get_id() == std::this_thread::get_id())
            recorderThread_.detach();
        else
            recorderThread_.join();
    }
    // The box may outlive the cable or be gone already, so its callbacks are taken back through
    // the weak pointer.
    if (auto box = box_.lock()) {
        box->SetVideoInput(nullptr);
        box->SetOutputTap(nullptr);
    }
}

// Runs from the constructor, after tapesFolder is set, because FindTape loads from there.
void DeckCable::Build() {
    for (int ch = 0; ch < 2; ++ch) {
        const DeckOptions& d = options_.decks[ch];
        decks_[ch].reset();
        if (d.protocol != Protocol::None)
            decks_[ch] = std::make_unique<SimDeck>(ch, d, d.tape.empty() ? nullptr : FindTape(d.tape));
        captureStarted_[ch] = false;
        haveLast_[ch] = false;
        wasWriting_[ch] = false;
    }
}

// The pointer is the cable's own and ends when SetDeck replaces that deck.
SimDeck* DeckCable::Deck(int channel) { return channel == 0 || channel == 1 ? decks_[channel].get() : nullptr; }

// Replaces one deck and leaves the other running. Lock is held here and taken again inside
// FindTape, so it has to be a lock that one thread can take twice.
void DeckCable::SetDeck(int channel, const DeckOptions& options) {
    auto guard = Lock();
    if (channel != 0 && channel != 1)
        return;
    options_.decks[channel] = options;
    const uint64_t now = plat::Clock::PeekMs();
    decks_[channel] = options.protocol == Protocol::None
                          ? nullptr
                          : std::make_unique<SimDeck>(channel, options, options.tape.empty() ? nullptr : FindTape(options.tape));
    if (decks_[channel])
        decks_[channel]->LoadTape(decks_[channel]->GetTape(), options.position, now);
    // Clearing this makes AdvanceAll start the new deck's recording at the present frame, not at
    // the frame the old deck had reached.
    captureStarted_[channel] = false;
    haveLast_[channel] = false;
    wasWriting_[channel] = false;
    renderedValid_ = false;
}

// Tapes are kept by name, so two decks with the same tape share one object and see each other's
// recordings. A failed load is not remembered, and the next call tries again.
std::shared_ptr<Tape> DeckCable::FindTape(const std::string& name) {
    auto guard = Lock();
    if (!GoodTapeName(name))
        return nullptr;
    auto it = tapes_.find(name);
    if (it != tapes_.end())
        return it->second;
    std::shared_ptr<Tape> tape = Tape::Load(options_.tapesFolder, name, nullptr);
    if (tape)
        tapes_[name] = tape;
    return tape;
}

void DeckCable::Advance() {
    auto guard = Lock();
    ConnectBox();
    AdvanceAll(plat::Clock::PeekMs());
}

// Call with Lock held. Moves the decks to now but records nothing: CatchUp has to follow for that,
// and the history kept here is what it reads.
void DeckCable::AdvanceAll(uint64_t now) {
    StartRecorder();
    for (int ch = 0; ch < 2; ++ch) {
        SimDeck* deck = decks_[ch].get();
        if (!deck)
            continue;
        // The recorder looks after the deck from the frame in which the cable first sees it.
        if (!captureStarted_[ch]) {
            captureStarted_[ch] = true;
            captureRate_[ch] = RecordRate(ch);
            captureFrame_[ch] = VideoFrameAtUs(now * 1000, captureRate_[ch]);
        }
        deck->Advance(now);
        // What the recorder still has to take, and the last ten seconds for the box's input.
        uint64_t keep = now > 10000 ? now - 10000 : 0;
        // Both channels count for either deck, since a frame recorded on one may show the other's
        // picture. With now at 60000 and a capture still due at 45000, history from 45000 on is
        // kept instead of from 50000.
        for (int c = 0; c < 2; ++c)
            if (captureStarted_[c])
                keep = std::min(keep, NextCaptureUs(c) / 1000);
        deck->ForgetBefore(keep);
    }
}

// ---- the port ----------------------------------------------------------------------------------------

uint32_t DeckCable::Write(const void* data, uint32_t size, uint32_t* done) {
    std::shared_ptr<Box> box;
    {
        auto guard = Lock();
        *done = size;
        // The write succeeds all the same, with the full size reported done; the sender merely
        // never gets an answer.
        if (faults_.silentCable)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        inbox_.insert(inbox_.end(), bytes, bytes + size);
        // One write may hold several frames or part of one. A step can use up bytes without giving
        // a body, so length and used are looked at separately, and an incomplete frame stays in
        // inbox_ for the next write.
        for (;;) {
            const deckwire::Taken t = deckwire::TakeFrame(inbox_.data(), inbox_.size());
            if (t.length)
                Handle(t.body, t.length);
            if (t.used == 0)
                break;
            // Dropped after Handle has run, so a body that lies inside inbox_ stays readable until
            // then.
            inbox_.erase(inbox_.begin(), inbox_.begin() + long(t.used));
        }
        if (inbox_.size() > 4096)
            inbox_.clear();  // a sender that never frames its bytes
        // The shared_ptr keeps the box alive once the lock is released.
        if (wiredBox_)
            box = box_.lock();
    }
    // The record deck writes its frames as the tape runs: left to the box's next use, a long
    // stretch would all be taken then, holding up whoever uses the box at a frame it times. Taken
    // through the box (outside this cable's lock), which keeps the order its port accesses take.
    if (box)
        box->TakeOutput();
    return 0;
}

// Never waits: with nothing in the outbox it succeeds with 0 bytes, and a reply longer than the
// buffer is handed out over several reads.
uint32_t DeckCable::Read(void* buffer, uint32_t size, uint32_t* done) {
    auto guard = Lock();
    const size_t n = std::min<size_t>(size, outbox_.size());
    if (n)
        std::memcpy(buffer, outbox_.data(), n);
    outbox_.erase(outbox_.begin(), outbox_.begin() + long(n));
    *done = uint32_t(n);
    return 0;
}

void DeckCable::Reply(uint8_t seq, Status status, uint8_t op, const uint8_t* values, size_t count) {
    uint8_t body[deckwire::kMaxBody] = {seq, uint8_t(status), op};
    // Values beyond the room left by the three header bytes are cut off, so body cannot overflow.
    count = std::min(count, deckwire::kMaxBody - 3);
    if (count)
        std::memcpy(body + 3, values, count);
    uint8_t frame[deckwire::kMaxBody + 3];
    const size_t n = deckwire::PutFrame(body, count + 3, frame);
    // Spoils the frame's last byte after it is built, for tests of how a driver takes a damaged
    // reply.
    if (faults_.garbledReplies)
        frame[n - 1] ^= 0x55;
    outbox_.insert(outbox_.end(), frame, frame + n);
    // A driver that never reads loses its oldest bytes, not the newest.
    if (outbox_.size() > 65536)
        outbox_.erase(outbox_.begin(), outbox_.end() - 65536);
}

// The body is sequence, channel, operation and then arguments, so at least three bytes are
// required. The request is counted before it is checked, which means refused ones count too.
void DeckCable::Handle(const uint8_t* body, size_t length) {
    const uint8_t seq = body[0], channel = body[1], op = body[2];
    const uint8_t* args = body + 3;
    const size_t n = length - 3;
    ++requests_[op];
    const uint64_t now = plat::Clock::PeekMs();
    // The order matters: the box decides the frame rate, the decks move next, and frames up to now
    // are recorded before the request can change a deck. With a box wired, Write has that box take
    // the frames afterwards.
    ConnectBox();
    AdvanceAll(now);
    if (!wiredBox_)
        CatchUp(now);

    auto reply = [&](Status status, std::initializer_list<uint8_t> values = {}) {
        Reply(seq, status, op, values.begin(), values.size());
    };
    if (op == uint8_t(Op::Hello))
        return reply(Status::Ok, {uint8_t(options_.cableType), 2});
    if (op == uint8_t(Op::Detect)) {
        if (n < 2)
            return reply(Status::BadRequest);
        int outcome = deckwire::kDetectCableOnly;
        // A set fault overrides everything. Otherwise the cable type is compared first, and the
        // deck on channel 0 is looked at only when it matches.
        if (faults_.detectOutcome >= 0) {
            outcome = faults_.detectOutcome;
        } else if (args[0] != options_.cableType) {
            outcome = deckwire::kDetectOtherCable;
        } else {
            // Protocol 1 asks for a LANC deck, 2 for a Control-M one; infrared decks never answer.
            const SimDeck* deck = decks_[0].get();
            const Protocol wanted = args[1] == 1 ? Protocol::Lanc : args[1] == 2 ? Protocol::ControlM : Protocol::None;
            if (deck && !options_.silentDeck[0] && wanted != Protocol::None && deck->GetProtocol() == wanted)
                outcome = deckwire::kDetectDeck;
        }
        return reply(Status::Ok, {uint8_t(outcome)});
    }
    if (op == uint8_t(Op::Beep)) {
        ++beeps_;
        return reply(Status::Ok);
    }
    // Hello, Detect and Beep concern the cable as a whole and are answered above, whatever channel
    // byte they carry.
    if (channel > 1)
        return reply(Status::BadRequest);
    if (op == uint8_t(Op::Close)) {
        open_[channel] = false;  // the cable's own business, whatever the deck does
        return reply(Status::Ok);
    }
    SimDeck* deck = decks_[channel].get();
    if (!deck)
        return reply(Status::NoDeck);
    // An absent deck and one that does not answer get different statuses. Both checks stand before
    // the switch, so no case below needs its own.
    if (options_.silentDeck[channel])
        return reply(Status::DeckSilent);

    switch (Op(op)) {
    case Op::Open: {
        // The arguments are the protocol, flags, the device type and the cable type. The cable is
        // compared before the deck, so a wrong cable is reported even when the protocol is wrong
        // too.
        if (n < 4)
            return reply(Status::BadRequest);
        if (args[3] != options_.cableType)
            return reply(Status::WrongCable);
        if (Protocol(args[0]) != deck->GetProtocol())
            return reply(Status::NoDeck);
        if (deck->GetProtocol() == Protocol::ControlM && args[2] != deck->Options().deviceType)
            return reply(Status::NoDeck);
        // Fixes the deck's frame counting from here on: 25 a second with the PAL flag, otherwise
        // 30.
        deck->SetFramesPerSecond(args[1] & deckwire::kOpenPal ? 25 : 30, now);
        open_[channel] = true;
        return reply(Status::Ok, {uint8_t(deck->GetProtocol())});
    }
    case Op::Command:
        if (n < 1)
            return reply(Status::BadRequest);
        // Infrared decks are worked through IrSend and take no direct commands.
        if (deck->GetProtocol() == Protocol::IrSource || deck->GetProtocol() == Protocol::IrRecord)
            return reply(Status::Refused);
        renderedValid_ = false;
        return reply(deck->Command(CommandOfDriverCode(args[0]), now) ? Status::Ok : Status::Refused);
    case Op::Status: {
        // Holds the state, whether a position is known, and the position in 32 bits. A deck that
        // reports no status answers Ok with six zero bytes.
        uint8_t v[6] = {};
        if (deck->ReportsStatus()) {
            int state = DriverCode(deck->State());
            int position = deck->ReportedPosition(now);
            if (faults_.oddState[channel] >= 0)
                state = faults_.oddState[channel];
            if (faults_.oddPosition[channel])
                position = faults_.oddPositionValue[channel];
            v[0] = uint8_t(state);
            v[1] = position != SimDeck::kNoPosition;
            deckwire::Put32(v + 2, uint32_t(position));
        }
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    case Op::Facilities: {
        // A value of -1, the bench's default, goes out as all ones: 0xFFFF for the facilities and
        // 0xFFFFFFFF for the mask.
        uint8_t v[6];
        deckwire::Put16(v, uint16_t(deck->Options().facilities));
        deckwire::Put32(v + 2, uint32_t(deck->Options().mask));
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    case Op::Flags: {
        uint32_t flags = 0;
        if (deck->UsesTimecode())
            flags |= deckwire::kFlagTimecode;
        if (deck->GetProtocol() == Protocol::Lanc)
            flags |= deckwire::kFlagLancLine;
        uint8_t v[4];
        deckwire::Put32(v, flags);
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    case Op::SeekStart:
        // Four bytes of target position and one whose low three bits are passed on to the seek.
        if (n < 5)
            return reply(Status::BadRequest);
        renderedValid_ = false;
        return reply(deck->StartSeek(int(deckwire::Get32(args)), args[4] & 7, now) ? Status::Ok : Status::Refused);
    case Op::SeekPoll: {
        const SimDeck::SeekState s = deck->Seek();
        uint8_t v[7];
        v[0] = s.done;
        // The fault's result replaces the real one once the seek is done; until then a poll shows
        // the deck's own.
        v[1] = uint8_t(s.done && faults_.oddSeekResult >= 0 ? faults_.oddSeekResult : s.result);
        v[2] = uint8_t(DriverCode(deck->State()));
        deckwire::Put32(v + 3, uint32_t(deck->ReportedPosition(now)));
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    case Op::SeekCancel:
        deck->CancelSeek(now);
        return reply(Status::Ok);
    case Op::Special: {
        if (n < 3)
            return reply(Status::BadRequest);
        // Stays 0 when the code does not suit the deck's protocol. The status is Ok even so, and
        // the caller has to look at the value.
        int value = 0;
        const int code = args[0];
        if (code == deckwire::kSpecialLancTest && deck->GetProtocol() == Protocol::Lanc) {
            deck->CountLancTest();
            value = 1;
        } else if ((code == deckwire::kSpecialControlMOn || code == deckwire::kSpecialControlMOff) &&
                   deck->GetProtocol() == Protocol::ControlM) {
            deck->SetControlMMode(code == deckwire::kSpecialControlMOn ? 1 : 0);
            value = 1;
        }
        uint8_t v[4];
        deckwire::Put32(v, uint32_t(value));
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    case Op::IrSend: {
        if (n < 5)
            return reply(Status::BadRequest);
        const uint32_t code = deckwire::Get32(args);
        // At least one burst and at most 15, so a count of 0 still sends once and 200 sends 15
        // times.
        const int bursts = std::clamp(int(args[4]), 1, 15);
        const uint64_t end = now + uint64_t(bursts) * deckwire::kBurstMs;
        // While its light sends, the cable reads no LANC position.
        for (auto& d : decks_)
            if (d)
                d->AddBusyWindow(now, end);
        // The code is handed over with the time its last burst ends, and the reply carries that
        // same span in milliseconds.
        deck->InfraredCode(code, bursts, end);
        irSends_.push_back({now, channel, code, bursts});
        uint8_t v[2];
        deckwire::Put16(v, uint16_t(end - now));
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    case Op::IrLearn: {
        if (n < 1)
            return reply(Status::BadRequest);
        // Without a code set there is nothing to learn from, so the deck refuses just as it does
        // under the fault.
        if (faults_.learnFails || deck->Options().codeSet < 0)
            return reply(Status::Refused);
        uint8_t v[4];
        deckwire::Put32(v, deckwire::IrCode(deck->Options().codeSet, args[0]));
        Reply(seq, Status::Ok, op, v, sizeof v);
        return;
    }
    default:
        return reply(Status::BadRequest);
    }
}

// ---- inspection ------------------------------------------------------------------------------------

std::vector<DeckCable::IrSend> DeckCable::IrSends() {
    auto guard = Lock();
    return irSends_;
}

// An operation that was never requested has no entry and counts as 0.
int DeckCable::RequestCount(deckwire::Op op) const {
    auto it = requests_.find(int(op));
    return it == requests_.end() ? 0 : it->second;
}

// Looks for the box anew before answering. The pointer does not keep the box alive, and it is null
// when the port has none.
Box* DeckCable::ConnectedBox() {
    auto guard = Lock();
    ConnectBox();
    return wiredBox_;
}

// Records everything due up to now at once, without going through the box.
void DeckCable::Flush() {
    auto guard = Lock();
    const uint64_t now = plat::Clock::PeekMs();
    ConnectBox();
    AdvanceAll(now);
    CatchUp(now);
}

// ---- the box -----------------------------------------------------------------------------------------

void DeckCable::ConnectBox() {
    const uint16_t base = plat::ParallelPortAddress(options_.boxPort);
    std::shared_ptr<Box> box = base ? std::dynamic_pointer_cast<Box>(plat::PortIoAt(base)) : nullptr;
    // Leaves at once while the same box is on the port, so the frequent calls set the callbacks
    // once per box.
    if (box.get() == wiredBox_)
        return;
    wiredBox_ = box.get();
    // wiredBox_ is the quick pointer for use under Lock; this weak one is turned into an owner
    // wherever the box is called outside it.
    box_ = box;
    renderedValid_ = false;
    if (!box)
        return;
    // The callbacks hold the cable weakly, so a box does not keep it alive.
    std::weak_ptr<DeckCable> self = weak_from_this();
    box->SetVideoInput([self](uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma) {
        if (auto cable = self.lock()) {
            cable->InputLine(frame, line, width, luma, chroma);
        } else {
            // Luma 16 with chroma 128 is video black: without a cable the box sees a black input.
            std::memset(luma, 16, size_t(width));
            std::memset(chroma, 128, size_t(width));
        }
    });
    // The box calls this when it wants its frames taken. It takes Lock itself, which is why
    // TakeDue and Write let go of theirs before TakeOutput.
    box->SetOutputTap([self] {
        if (auto cable = self.lock()) {
            auto guard = cable->Lock();
            const uint64_t now = plat::Clock::PeekMs();
            cable->AdvanceAll(now);
            cable->CatchUp(now);
        }
    });
}

// The time of sample frame + 1, where the given frame ends; NextCaptureUs uses the same moment.
// Input and recording therefore agree on which picture a frame shows. Without a box it is 0.
uint64_t DeckCable::InputMomentUs(uint64_t frame) {
    auto guard = Lock();
    return wiredBox_ ? VideoSampleUs(frame + 1, wiredBox_->Rate()) : 0;
}

DeckCable::Picture DeckCable::PictureAt(uint64_t ms) { return PictureAtUs(ms * 1000); }

// A Picture without a tape means that neither deck delivers one at that time, and Rendered makes
// it black.
DeckCable::Picture DeckCable::PictureAtUs(uint64_t us) {
    auto guard = Lock();
    // The record deck feeds the box while it plays its own tape; otherwise the source deck does.
    for (int ch : {1, 0}) {
        SimDeck* deck = decks_[ch].get();
        if (!deck || !deck->GetTape())
            continue;
        const SimDeck::Moment m = deck->AtUs(us);
        if (m.picture)
            return {deck->GetTape(), m.Frame()};
    }
    return {};
}

// Holds one picture at a time. Both planes are drawn together, so asking for chroma after luma
// costs nothing more. The pointer goes into rendered_ and is good until another picture is asked
// for.
const uint8_t* DeckCable::Rendered(const Picture& picture, bool chroma) {
    if (!renderedValid_ || renderedTape_ != picture.tape || renderedPosition_ != picture.position) {
        // The lookup is passed along because a recorded frame names the tape it was taken from, as
        // Capture stores it, and that tape may have to be loaded to draw the frame.
        if (picture.tape)
            picture.tape->Render(picture.position, rendered_.data(), rendered_.data() + Tape::kPlane,
                                 [this](const std::string& name) { return FindTape(name); });
        else
            Tape::RenderBlack(rendered_.data(), rendered_.data() + Tape::kPlane);
        renderedTape_ = picture.tape;
        renderedPosition_ = picture.position;
        renderedValid_ = true;
    }
    return rendered_.data() + (chroma ? Tape::kPlane : 0);
}

void DeckCable::InputLine(uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma) {
    auto guard = Lock();
    const size_t w = size_t(std::clamp(width, 0, Tape::kWidth));
    // Lines outside the picture are answered in black, so the box still gets defined bytes.
    if (!wiredBox_ || line < 0 || line >= Tape::kLines) {
        std::memset(luma, 16, w);
        std::memset(chroma, 128, w);
        return;
    }
    AdvanceAll(plat::Clock::PeekMs());
    const Picture picture = PictureAtUs(InputMomentUs(frame));
    std::memcpy(luma, Rendered(picture, false) + size_t(line) * Tape::kWidth, w);
    std::memcpy(chroma, Rendered(picture, true) + size_t(line) * Tape::kWidth, w);
}

// ---- recording ---------------------------------------------------------------------------------------

VideoRate DeckCable::RecordRate(int channel) const {
    // With a box, the recorder takes the box's frames; without one, its deck's own.
    if (wiredBox_)
        return wiredBox_->Rate();
    return decks_[channel] ? decks_[channel]->Rate() : VideoRate{};
}

// Capture frame n is taken when it ends, at the sample time of n + 1.
uint64_t DeckCable::NextCaptureUs(int channel) const { return VideoSampleUs(captureFrame_[channel] + 1, captureRate_[channel]); }

// Call with Lock held and after AdvanceAll with the same now, since the decks are asked for
// moments up to it. Decks without a tape are passed over.
void DeckCable::CatchUp(uint64_t now) {
    for (int ch = 0; ch < 2; ++ch) {
        SimDeck* deck = decks_[ch].get();
        if (!deck || !deck->GetTape())
            continue;
        const VideoRate rate = RecordRate(ch);
        if (rate.num != captureRate_[ch].num || rate.den != captureRate_[ch].den) {
            // Frames come at the new rate from the frame the next one falls in.
            const uint64_t next = NextCaptureUs(ch);
            // The due time above is worked out at the old rate before this line replaces it; the
            // other way round, the frame number would be read at the wrong rate and time would
            // jump.
            captureRate_[ch] = rate;
            captureFrame_[ch] = VideoFrameAtUs(next, rate);
        }
        for (;;) {
            // A frame is taken once it is over, as the frame clock takes the next.
            const uint64_t us = NextCaptureUs(ch);
            if (us > now * 1000)
                break;
            const SimDeck::Moment m = deck->AtUs(us);
            if (m.writing) {
                // The deck writes one frame after the other: a run goes on from the frame it wrote
                // last. A run after a record pause, where the tape stopped a fraction of a frame
                // or two past the last frame taken, joins the one before it as a recorder's record
                // pause does; a run after the tape was moved starts at the deck's own frame.
                int position = m.Frame();
                // With the last deck frame at 100 and the last recorded at 98, a new run at deck
                // frame 102 has moved 2 and goes on at 99. A run at 110 has moved 10 and is
                // written at 110.
                if (haveLast_[ch]) {
                    const int moved = m.Frame() - lastDeckFrame_[ch];
                    if (wasWriting_[ch] || (moved >= 0 && moved <= 3))
                        position = lastRecorded_[ch] + 1;
                }
                Capture(ch, captureFrame_[ch], us, position);
                // The deck's own frame is remembered, not the adjusted position, so that the next
                // comparison measures how far the tape really moved.
                lastDeckFrame_[ch] = m.Frame();
            }
            // Both of these are updated for frames without writing as well: the first marks the
            // break between runs, the second keeps the frame clock going.
            wasWriting_[ch] = m.writing;
            ++captureFrame_[ch];
        }
    }
}

// CatchUp has made sure that the deck exists and has a tape. The frame is stored as differences
// from the picture that went in, or as a repeat of the frame before it.
void DeckCable::Capture(int channel, uint64_t frame, uint64_t us, int position) {
    SimDeck* deck = decks_[channel].get();
    const std::shared_ptr<Tape>& tape = deck->GetTape();
    uint8_t* luma = out_.data();
    uint8_t* chroma = out_.data() + Tape::kPlane;
    // The picture that went in: the box's frame of that number, or the deck's at the moment.
    const Picture source = PictureAtUs(wiredBox_ ? InputMomentUs(frame) : us);
    int height = Tape::kLines;
    if (wiredBox_) {
        Box* box = wiredBox_;
        // A box with more lines than the tape is cut to the tape's, so the planes are not overrun.
        height = std::min(box->FrameHeight(), Tape::kLines);
        // The frame as it left the box, its second field included: what the box was told while
        // the frame was being sent is in it.
        box->OutputFrameAt(box->FrameStartMs(frame + 1) - 1, height, luma, chroma, Tape::kWidth);
        // Below an NTSC picture the frame keeps what the source had there, no line of its own: the
        // tape knows the picture's lines and shows nothing there.
        const size_t rest = size_t(height) * Tape::kWidth;
        std::memcpy(luma + rest, Rendered(source, false) + rest, Tape::kPlane - rest);
        std::memcpy(chroma + rest, Rendered(source, true) + rest, Tape::kPlane - rest);
    } else {
        // Without a box the deck records its input as it comes.
        std::memcpy(luma, Rendered(source, false), Tape::kPlane);
        std::memcpy(chroma, Rendered(source, true), Tape::kPlane);
    }
    std::vector<uint8_t>& last = last_[channel];
    // A still picture costs one reference to the last frame. That frame must still be recorded on
    // the tape, or the repeat would point at nothing.
    if (haveLast_[channel] && last.size() == out_.size() && std::memcmp(last.data(), out_.data(), out_.size()) == 0 &&
        tape->IsRecorded(lastRecorded_[channel])) {
        tape->RecordRepeat(position, lastRecorded_[channel]);
    } else {
        // The lines that differ from the picture that went in: often none, or a title's lines.
        const uint8_t* baseLuma = Rendered(source, false);
        const uint8_t* baseChroma = Rendered(source, true);
        std::vector<uint16_t> lines;
        std::vector<uint8_t> pixels;
        for (int line = 0; line < Tape::kLines; ++line) {
            const size_t at = size_t(line) * Tape::kWidth;
            if (std::memcmp(luma + at, baseLuma + at, Tape::kWidth) == 0 &&
                std::memcmp(chroma + at, baseChroma + at, Tape::kWidth) == 0)
                continue;
            // Pixels follow the order of the line list, with a row of luma and then a row of
            // chroma for each entry.
            lines.push_back(uint16_t(line));
            pixels.insert(pixels.end(), luma + at, luma + at + Tape::kWidth);
            pixels.insert(pixels.end(), chroma + at, chroma + at + Tape::kWidth);
        }
        Tape::Base base;
        // An unset base means that the input was black.
        if (source.tape) {
            base.tape = source.tape->Name();
            base.position = source.position;
        }
        tape->Record(position, base, lines, pixels.data(), height);
        // The cached picture may be drawn from the very tape just written, so it is drawn again
        // next time.
        if (tape == renderedTape_)
            renderedValid_ = false;
    }
    // The swap keeps this picture for the next comparison without copying. It comes last because
    // luma and chroma point into out_; the resize matters the first time, when last was still
    // empty.
    std::swap(last, out_);
    out_.resize(2 * Tape::kPlane);
    haveLast_[channel] = true;
    lastRecorded_[channel] = position;
}

// Starts at most one thread per cable, and none while the clock is not in real time.
void DeckCable::StartRecorder() {
    if (recorder_ || !plat::Clock::InRealTime())
        return;
    recorder_ = std::make_shared<Recorder>();
    // The thread holds the cable weakly and the Recorder strongly, so it does not keep an unused
    // cable alive.
    recorderThread_ = std::thread([self = weak_from_this(), recorder = recorder_] {
        // As hardware, it keeps its moments whatever else the machine runs.
        plat::RunCallingThreadAhead();
        // A clock put into virtual time or held is a test's: the recorder leaves it to the users.
        for (;;) {
            uint64_t wait = 0;
            {
                // The owning pointer ends with this block, before the wait. Held through the
                // sleep, it would keep the cable from being destroyed.
                const std::shared_ptr<DeckCable> cable = self.lock();
                if (!cable || !plat::Clock::InRealTime())
                    return;
                cable->TakeDue();
                wait = cable->UsToNextTake();
            }
            std::unique_lock<std::mutex> guard(recorder->lock);
            // The condition is checked before sleeping too, so a stop given while a frame was
            // being taken ends the thread at once.
            if (recorder->wake.wait_for(guard, std::chrono::microseconds(wait), [&] { return !recorder->on; }))
                return;
        }
    });
}

uint64_t DeckCable::UsToNextTake() {
    auto guard = Lock();
    uint64_t next = std::numeric_limits<uint64_t>::max();
    for (int ch = 0; ch < 2; ++ch)
        if (captureStarted_[ch] && decks_[ch])
            next = std::min(next, NextCaptureUs(ch));
    const uint64_t now = plat::Clock::PeekUs();
    // With no deck to record there is no due time, and the thread looks again after 20 ms.
    if (next == std::numeric_limits<uint64_t>::max())
        return 20000;
    // Frames are taken by the millisecond: from the first one the frame's end falls in. Not
    // sooner than a fifth of a millisecond from now (a box in use leaves the frame to its user).
    const uint64_t at = (next + 999) / 1000 * 1000 + 50;
    // A frame ending at 33367 us is aimed at 34050: the next whole millisecond, 34000, plus 50.
    // The upper limit of 100 ms brings the thread back in time to notice a deck or a clock that
    // has changed.
    return std::clamp<uint64_t>(at > now ? at - now : 0, 200, 100000);
}

void DeckCable::TakeDue() {
    std::shared_ptr<Box> box;
    {
        auto guard = Lock();
        if (wiredBox_)
            box = box_.lock();
        // With no box the cable does the work itself under its lock. With one, the lock is
        // released first and the box comes back through its output tap.
        if (!box) {
            const uint64_t now = plat::Clock::PeekMs();
            AdvanceAll(now);
            CatchUp(now);
            return;
        }
    }
    // Through the box, as the port's writes take it: not in the middle of the box's use.
    box->TakeOutput();
}

// ---- sound -------------------------------------------------------------------------------------------

void DeckCable::FillLineIn(uint64_t startUs, int rate, int channels, int16_t* out, size_t frames) {
    // Line in carries the source deck's sound; the record deck is not heard here.
    auto guard = Lock();
    AdvanceAll(plat::Clock::PeekMs());
    SimDeck* deck = decks_[0].get();
    if (rate <= 0 || channels <= 0) 
        return;
    // No real moment has this value, so the first sample looks up the tone.
    uint64_t momentMs = std::numeric_limits<uint64_t>::max();
    int tone = 0;
    for (size_t i = 0; i < frames; ++i) {
        const uint64_t us = startUs + uint64_t(i) * 1000000 / uint64_t(rate);
        // The deck is asked once per millisecond and not for each sample: at 48000 Hz, 48 samples
        // share one answer.
        if (us / 1000 != momentMs) {
            momentMs = us / 1000;
            tone = 0;
            if (deck && deck->GetTape()) {
                const SimDeck::Moment m = deck->At(momentMs);
                // Sound only at play speed.
                if (m.picture && StateSpeed(m.state, 1) == 1)
                    if (const TapeScene* scene = deck->GetTape()->SceneAt(m.Frame()))
                        tone = scene->toneHz;
            }
        }
        // Computed from the absolute time rather than the index in the buffer, so a tone runs on
        // evenly from one call to the next. The same value goes to every channel.
        const int16_t v = ToneSample(tone, us);
        for (int c = 0; c < channels; ++c)
            out[i * size_t(channels) + size_t(c)] = v;
    }
}

}  // namespace devices
