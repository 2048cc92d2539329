#include "devices/SimDeck.h"
#include "devices/VideoGrid.h"

#include <algorithm>
#include <limits>

namespace devices {
namespace {

constexpr int64_t kMicro = 1000000;

// Editor command 1..24 -> driver code.
constexpr int kDriverCodes[25] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 23, 14, 24, 15, 16, 17, 18, 19, 20, 21, 22};

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool IsInfrared(Protocol p) { return p == Protocol::IrSource || p == Protocol::IrRecord; }

}  // namespace

int DriverCode(int command) { return command >= 1 && command <= 24 ? kDriverCodes[command] : 0; }

int CommandOfDriverCode(int code) {
    for (int c = 1; c <= 24; ++c)
        if (kDriverCodes[c] == code)
            return c;
    return 0;
}

uint16_t DefaultFacilities(Protocol protocol) {
    switch (protocol) {
    case Protocol::Lanc:
        return 0x0001 | 0x0002 | 0x0010 | 0x0020 | 0x2000 | 0x4000;
    case Protocol::ControlM:
        return 0x0001 | 0x0002 | 0x0020 | 0x1000 | 0x2000;
    case Protocol::None:
        return 0;
    default:
        return 0x0001;
    }
}

uint32_t DefaultMask(Protocol protocol) {
    auto bits = [](std::initializer_list<int> codes) {
        uint32_t m = 0;
        for (int c : codes)
            m |= 1u << c;
        return m;
    };
    switch (protocol) {
    case Protocol::Lanc:
        return bits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23});
    case Protocol::ControlM:
        return bits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 24});
    case Protocol::ControlS:
        return bits({1, 2, 3, 4, 5, 6, 7, 20, 21});
    case Protocol::None:
        return 0;
    default:
        return 0x1FFFFFE;
    }
}

double StateSpeed(int state, int windSpeed) {
    switch (state) {
    case 2:
    case 13:
    case 22:
        return 1;
    case 5:
        return windSpeed;
    case 4:
        return -windSpeed;
    case 6:
    case 11:
    case 12:
        return 4;
    case 7:
    case 19:
    case 20:
        return -4;
    case 9:
    case 10:
        return 0.5;
    case 15:
        return -1;
    case 17:
    case 18:
        return -0.5;
    default:
        return 0;
    }
}

bool StateShowsPicture(int state) {
    switch (state) {
    case 1:   // stopped: the tape is off the drum
    case 4:   // winding
    case 5:
    case 14:
    case 22:  // recording: the deck's own tape is not what leaves it
    case 23:
        return false;
    default:
        return state >= 1 && state <= 24;
    }
}

int SimDeck::Moment::Frame() const { return int(FloorDiv(position, kMicro)); }

SimDeck::SimDeck(int channel, DeckOptions options, std::shared_ptr<Tape> tape)
    : channel_(channel), options_(std::move(options)), tape_(std::move(tape)) {
    if (options_.facilities < 0)
        options_.facilities = DefaultFacilities(options_.protocol);
    if (options_.mask < 0)
        options_.mask = DefaultMask(options_.protocol);
    options_.windSpeed = std::clamp(options_.windSpeed, 1, 200);
    options_.counterStep = std::clamp(options_.counterStep, 0, 100000);
    options_.recordLatency = std::clamp(options_.recordLatency, 0, 1000);
    options_.pauseLatency = std::clamp(options_.pauseLatency, 0, 1000);
    Segment s;
    s.pos0 = int64_t(options_.position) * kMicro;
    history_.push_back(s);
    counterZero_ = s.pos0;
}

void SimDeck::LoadTape(std::shared_ptr<Tape> tape, int position, uint64_t now) {
    Advance(now);
    tape_ = std::move(tape);
    Segment s;
    s.t0 = now;
    s.pos0 = int64_t(position) * kMicro;
    history_.push_back(s);
    events_.clear();
    seek_ = {};
    counterZero_ = s.pos0;
}

void SimDeck::SetFramesPerSecond(int fps, uint64_t now) {
    Advance(now);
    if (fps == fps_ || fps <= 0)
        return;
    // The motion goes on at the new rate.
    const Segment cur = Now();
    const int64_t speed = cur.speed * RateOf(fps).num / Rate().num;
    fps_ = fps;
    Push(now, cur.state, speed, cur.writing);
}

int64_t SimDeck::MinPos() const { return tape_ ? int64_t(tape_->First()) * kMicro : 0; }
int64_t SimDeck::MaxPos() const { return tape_ ? int64_t(tape_->End()) * kMicro : 0; }

// Speeds are micro-frames per `den` milliseconds of the deck's rate: whole numbers for NTSC's
// 30000 / 1001 frames a second as for PAL's 25.
int64_t SimDeck::PositionAt(const Segment& s, uint64_t t) const { return PositionAtUs(s, t * 1000); }

int64_t SimDeck::PositionAtUs(const Segment& s, uint64_t us) const {
    const __int128 moved = __int128(s.speed) * (__int128(us) - __int128(s.t0) * 1000);
    const __int128 per = __int128(1000) * Rate().den;
    __int128 q = moved / per;
    if (moved % per != 0 && moved < 0)
        --q;
    const int64_t p = s.pos0 + int64_t(q);
    return std::clamp(p, std::min(MinPos(), s.pos0), std::max(MaxPos(), s.pos0));
}

// The milliseconds a speed takes to cover a distance in micro-frames, rounded up.
uint64_t SimDeck::TimeToCover(int64_t distance, int64_t speed) const {
    if (distance <= 0 || speed <= 0)
        return 0;
    const __int128 n = __int128(distance) * Rate().den;
    return uint64_t((n + speed - 1) / speed);
}

// The milliseconds of a number of frames at the deck's rate.
uint64_t SimDeck::FramesToMs(int frames) const {
    const VideoRate r = Rate();
    return uint64_t(int64_t(frames) * 1000 * r.den / r.num);
}

// The moment the heads start or stop writing `frames` frames after the frame of a moment: a
// recorder takes a frame as the next begins, so a change there counts from that frame on.
uint64_t SimDeck::WritingChangesAt(uint64_t t, int frames) const {
    const uint64_t frame = VideoFrameAtUs(t * 1000, Rate()) + uint64_t(std::max(frames, 0));
    return std::max(t, VideoFrameStartUs(frame + 1, Rate()) / 1000);
}

void SimDeck::Push(uint64_t t, int state, int64_t speed, bool writing) {
    Segment s;
    s.t0 = t;
    s.pos0 = PositionAt(Now(), t);
    const Segment& was = history_.back();
    if (speed == PlaySpeed() && !writing && (was.speed != speed || was.writing)) {
        // Set playing, the deck's servo locks to the video it is fed: its frames change where the
        // box's and the record deck's do, on the frame grid, the frame it stands on shown until
        // the next frame of the grid begins.
        const VideoRate r = Rate();
        const __int128 grid = __int128(t) * 1000 * r.num / r.den;  // micro-frames since the grid's start
        const int64_t phase = int64_t(grid % kMicro);
        s.pos0 = FloorDiv(s.pos0, kMicro) * kMicro + phase;
    }
    s.speed = speed;
    s.state = state;
    s.writing = writing;
    if (history_.back().t0 == t && history_.size() > 1)
        history_.back() = s;
    else
        history_.push_back(s);
    if (history_.size() > 4096)
        history_.pop_front();
}

void SimDeck::Enter(uint64_t t, int state) {
    const double speed = StateSpeed(state, options_.windSpeed);
    Push(t, state, int64_t(speed * double(PlaySpeed())), false);
}

void SimDeck::Drop(Pending kind) {
    events_.erase(std::remove_if(events_.begin(), events_.end(), [kind](const Event& e) { return e.kind == kind; }),
                  events_.end());
}

void SimDeck::Advance(uint64_t now) {
    now_ = std::max(now_, now);
    for (int guard = 0; guard < 100000; ++guard) {
        const Segment& s = Now();
        uint64_t te = std::numeric_limits<uint64_t>::max();
        int which = -1;  // -1 none, -2 tape bound, else event index
        if (tape_ && s.speed > 0 && s.pos0 < MaxPos()) {
            te = s.t0 + TimeToCover(MaxPos() - s.pos0, s.speed);
            which = -2;
        } else if (tape_ && s.speed < 0 && s.pos0 > MinPos()) {
            te = s.t0 + TimeToCover(s.pos0 - MinPos(), -s.speed);
            which = -2;
        } else if (s.speed != 0 && (!tape_ || s.pos0 >= MaxPos() || s.pos0 <= MinPos())) {
            te = s.t0;  // already at an end and moving on: it stops at once
            which = -2;
        }
        for (size_t i = 0; i < events_.size(); ++i)
            if (events_[i].at < te) {
                te = events_[i].at;
                which = int(i);
            }
        if (which == -1 || te > now)
            return;
        if (which == -2) {
            const bool atStart = s.speed < 0;
            Drop(Pending::StartMotion);
            Drop(Pending::StopMotion);
            Enter(te, 1);
            history_.back().pos0 = atStart ? MinPos() : MaxPos();
            // A Control-M counter starts again from 0 at the beginning of the tape.
            if (atStart && options_.protocol == Protocol::ControlM)
                counterZero_ = MinPos();
            if (seek_.active) {
                Drop(Pending::SeekPhase);
                Drop(Pending::SeekScript);
                seek_ = {false, true, deckwire::kSeekFailed};
            }
            continue;
        }
        const Event e = events_[size_t(which)];
        events_.erase(events_.begin() + which);
        switch (e.kind) {
        case Pending::StartMotion:
            Push(e.at, 22, PlaySpeed(), true);
            break;
        case Pending::StopMotion:
            Enter(e.at, e.arg);
            break;
        case Pending::ApplyCommand:
            ApplyInfrared(e.arg, e.at);
            break;
        case Pending::PauseTimeout:
            if (Now().state == 23)
                Enter(e.at, 1);
            break;
        case Pending::SeekPhase:
            if (seek_.active) {
                // The phase ends exactly where it was planned, whatever the rounding of its time.
                Push(e.at, Now().state, Now().speed, false);
                history_.back().pos0 = e.arg == 2 ? plan_.target : plan_.wind;
                if (e.arg == 2)
                    EndSeek(e.at, (plan_.flags & deckwire::kSeekCallerPlays) ? deckwire::kSeekPlayNext
                                                                            : deckwire::kSeekReached);
                else
                    SeekStep(e.at);
            }
            break;
        case Pending::SeekScript:
            if (seek_.active) {
                Drop(Pending::SeekPhase);
                EndSeek(e.at, e.arg);
            }
            break;
        }
    }
}

bool SimDeck::Command(int command, uint64_t now) {
    Advance(now);
    const int code = DriverCode(command);
    if (code == 0 || !((uint64_t(options_.mask) >> code) & 1))
        return false;
    if (!tape_ && command != 1)
        return false;
    Apply(command, now, false);
    return true;
}

void SimDeck::Apply(int command, uint64_t t, bool infrared) {
    log_.push_back({t, command, infrared});
    if (seek_.active) {
        // A command of its own ends a running seek where the tape stands.
        Drop(Pending::SeekPhase);
        Drop(Pending::SeekScript);
        seek_ = {false, true, deckwire::kSeekFailed};
    }
    const Segment before = Now();
    if ((command == 3 || command == 23) && before.state == 22 && !before.writing) {
        // A pause while the deck readies itself to record: the heads still write from the
        // record's frame up to the pause latency after this command's frame, as they would had
        // they been writing already (nothing when that is before they start).
        const uint64_t stopAt = WritingChangesAt(t, options_.pauseLatency);
        const auto start = std::find_if(events_.begin(), events_.end(),
                                        [](const Event& e) { return e.kind == Pending::StartMotion; });
        if (start != events_.end() && stopAt > start->at) {
            Drop(Pending::StopMotion);
            Drop(Pending::PauseTimeout);
            events_.push_back({stopAt, Pending::StopMotion, 23});
            if (options_.protocol == Protocol::IrRecord && options_.pauseTimeoutSec > 0)
                events_.push_back({t + uint64_t(options_.pauseTimeoutSec) * 1000, Pending::PauseTimeout, 0});
            return;
        }
    }
    Drop(Pending::StartMotion);
    Drop(Pending::StopMotion);
    Drop(Pending::PauseTimeout);
    const Segment cur = Now();
    if (command == 22) {
        if (cur.state == 22)
            return;
        // The tape starts moving and the heads write once the deck is ready: its servo counts the
        // frames from the one the command came in, so the first frame written is the record
        // latency after it, wherever in its frame the command came.
        Push(t, 22, 0, false);
        events_.push_back({WritingChangesAt(t, options_.recordLatency), Pending::StartMotion, 0});
        return;
    }
    const int next = (command == 3 && cur.state == 22) ? 23 : command;
    // A VCR left in record pause stops by itself to spare its heads.
    if (next == 23 && options_.protocol == Protocol::IrRecord && options_.pauseTimeoutSec > 0)
        events_.push_back({t + uint64_t(options_.pauseTimeoutSec) * 1000, Pending::PauseTimeout, 0});
    if (cur.writing) {
        // The heads write on for the pause latency: the frame the command came in and the frames
        // after it up to the latency.
        Push(t, next, PlaySpeed(), true);
        events_.push_back({WritingChangesAt(t, options_.pauseLatency), Pending::StopMotion, next});
        return;
    }
    Enter(t, next);
}

void SimDeck::ApplyInfrared(int command, uint64_t t) {
    const int s = Now().state;
    switch (command) {
    case 2:
        if (s == 23)
            return options_.recUnpause == 2 ? Apply(22, t, true) : void();
        return Apply(2, t, true);
    case 3:
        if (s == 2)
            return Apply(3, t, true);
        if (s == 22)
            return Apply(23, t, true);
        if (s == 3 && options_.playUnpause == 3)
            return Apply(2, t, true);
        if (s == 23 && options_.recUnpause == 3)
            return Apply(22, t, true);
        return;
    case 22:
        if (s == 23)
            return options_.recUnpause == DriverCode(22) ? Apply(22, t, true) : void();
        return Apply(22, t, true);
    case 4:
        return Apply(s == 1 ? 4 : 7, t, true);
    case 5:
        return Apply(s == 1 ? 5 : 6, t, true);
    case 1:
    case 24:
        return Apply(command, t, true);
    default:
        return;  // not a button of its remote
    }
}

int SimDeck::State() const { return Now().state; }

int SimDeck::Position() const { return int(FloorDiv(PositionAt(Now(), std::max(now_, Now().t0)), kMicro)); }

bool SimDeck::ReportsStatus() const { return (options_.facilities & 2) != 0; }

bool SimDeck::UsesTimecode() const {
    return options_.protocol == Protocol::Lanc && options_.timecode && tape_ && tape_->Description().timecode;
}

void SimDeck::AddBusyWindow(uint64_t from, uint64_t to) {
    busy_.push_back({from, to});
    if (busy_.size() > 64)
        busy_.erase(busy_.begin());
}

int SimDeck::ReportedPosition(uint64_t now) const {
    if (!tape_ || !ReportsStatus())
        return kNoPosition;
    if (options_.protocol == Protocol::Lanc) {
        // The cable reads no LANC position while its infrared light is busy.
        uint64_t s = now;
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [a, b] : busy_)
                if (s >= a && s < b) {
                    s = a > 0 ? a - 1 : 0;
                    moved = true;
                }
        }
        const int64_t p = AtUs(VideoSampleUs(VideoFrameAtUs(s * 1000, Rate()) + 1, Rate())).position;
        if (UsesTimecode())
            return int(FloorDiv(p, kMicro));
        // Without timecode the camcorder's counter moves in whole steps.
        const int64_t step = options_.counterStep > 0 ? options_.counterStep : fps_;
        return int(FloorDiv(FloorDiv(p - counterZero_, kMicro), step) * step);
    }
    if (options_.protocol == Protocol::ControlM) {
        const int64_t run = At(now).position - counterZero_;
        // The counter counts its own pulses, a little faster than the frames go by.
        const __int128 scaled = __int128(run) * (kMicro + options_.driftPpm);
        const int64_t counted = int64_t(scaled / kMicro) - (scaled % kMicro < 0 ? 1 : 0);
        return int(FloorDiv(counted, kMicro));
    }
    return int(FloorDiv(At(now).position, kMicro));
}

SimDeck::Moment SimDeck::At(uint64_t t) const {
    auto it = history_.end();
    do {
        --it;
    } while (it != history_.begin() && it->t0 > t);
    Moment m;
    m.state = it->state;
    m.position = PositionAt(*it, std::max(t, it->t0));
    m.writing = it->writing;
    m.picture = tape_ && StateShowsPicture(it->state);
    return m;
}

SimDeck::Moment SimDeck::AtUs(uint64_t us) const {
    auto it = history_.end();
    do {
        --it;
    } while (it != history_.begin() && it->t0 * 1000 > us);
    Moment m;
    m.state = it->state;
    m.position = PositionAtUs(*it, std::max(us, it->t0 * 1000));
    m.writing = it->writing;
    m.picture = tape_ && StateShowsPicture(it->state);
    return m;
}

void SimDeck::ForgetBefore(uint64_t t) {
    while (history_.size() > 1 && history_[1].t0 <= t)
        history_.pop_front();
}

// ---- seeks -----------------------------------------------------------------------------------------

bool SimDeck::StartSeek(int target, int flags, uint64_t now) {
    Advance(now);
    if (!tape_ || !ReportsStatus())
        return false;
    Drop(Pending::SeekPhase);
    Drop(Pending::SeekScript);
    Drop(Pending::StartMotion);
    Drop(Pending::StopMotion);
    plan_ = {};
    plan_.flags = flags;
    // The deck seeks on what it reports, so a counter that drifts leads it to a drifted place.
    int64_t t = int64_t(target) * kMicro;
    if (!UsesTimecode())
        t += counterZero_;
    if (options_.protocol == Protocol::ControlM) {
        // Where the counter first reads the target.
        const int64_t scale = kMicro + options_.driftPpm;
        t = counterZero_ + (int64_t(target) * kMicro * kMicro + scale - 1) / scale;
    }
    plan_.target = t;
    seek_ = {true, false, 0};
    if (scriptedResult_ >= 0) {
        events_.push_back({now + uint64_t(scriptedAfterMs_), Pending::SeekScript, scriptedResult_});
        scriptedResult_ = -1;
    }
    if (t < MinPos() || t >= MaxPos()) {
        EndSeek(now, deckwire::kSeekFailed);
        return true;
    }
    SeekStep(now);
    return true;
}

void SimDeck::SeekStep(uint64_t t) {
    const int64_t pos = PositionAt(Now(), t);
    const int64_t preroll = 2 * int64_t(fps_) * kMicro;
    const bool low = (plan_.flags & deckwire::kSeekLowSpeed) != 0;
    if (pos == plan_.target) {
        EndSeek(t, (plan_.flags & deckwire::kSeekCallerPlays) ? deckwire::kSeekPlayNext : deckwire::kSeekReached);
        return;
    }
    if (pos < plan_.target && pos >= plan_.target - preroll) {
        Enter(t, 2);
        plan_.phase = 2;
        events_.push_back({t + TimeToCover(plan_.target - pos, PlaySpeed()), Pending::SeekPhase, 2});
        return;
    }
    const int64_t wind = std::max(MinPos(), plan_.target - preroll);
    plan_.wind = wind;
    const bool forward = wind > pos;
    const int state = low ? (forward ? 6 : 7) : (forward ? 5 : 4);
    Enter(t, state);
    plan_.phase = 1;
    const int64_t speed = std::abs(Now().speed);
    events_.push_back({t + TimeToCover(std::abs(wind - pos), speed), Pending::SeekPhase, 1});
}

void SimDeck::EndSeek(uint64_t t, int result) {
    Drop(Pending::SeekPhase);
    for (auto it = events_.begin(); it != events_.end(); ++it)
        if (it->kind == Pending::SeekScript) {
            // A scripted end overrides the outcome of a seek that got there first.
            result = it->arg;
            events_.erase(it);
            break;
        }
    const bool reached = result == deckwire::kSeekReached || result == deckwire::kSeekPlayNext;
    const bool pause = (plan_.flags & (deckwire::kSeekPause | deckwire::kSeekCallerPlays)) != 0;
    Enter(t, reached && pause ? 3 : 1);
    seek_ = {false, true, result};
}

void SimDeck::CancelSeek(uint64_t now) {
    Advance(now);
    if (!seek_.active)
        return;
    Drop(Pending::SeekScript);
    EndSeek(now, deckwire::kSeekCancelled);
}

void SimDeck::ScriptSeek(int result, int afterMs) {
    scriptedResult_ = result;
    scriptedAfterMs_ = std::max(0, afterMs);
}

// ---- infrared --------------------------------------------------------------------------------------

void SimDeck::InfraredCode(uint32_t code, int bursts, uint64_t sendEnd) {
    if (!IsInfrared(options_.protocol) || bursts < options_.minBursts)
        return;
    const int driverCode = deckwire::IrDriverCode(code, options_.codeSet);
    const int command = CommandOfDriverCode(driverCode);
    if (command == 0)
        return;
    events_.push_back({sendEnd, Pending::ApplyCommand, command});
}

}  // namespace devices
