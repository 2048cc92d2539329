/*
 * Carries out the commands for a device that plays one file, keeping its place in ticks of that
 * file. A running play has no moving counter: its position is worked out from the clock time
 * passed since startMs_, and Halt turns it into a fixed position_. Command checks and converts the
 * caller's values first, then goes through Halt and Start, which drive the sound through Silence
 * and Sound. Position, Start and Halt take lock_ themselves, so they are called without it held.
 */
#include "MciElement.h"

#include <algorithm>

#include "plat/Clock.h"

namespace mm {

// Rounds up, so that Position has reached to_ by that time: 1000 ticks at 22050 a second end after
// 46 ms, not 45. playing_ stays set after the end, so the watcher sees a time gone by and reports
// success instead of the 0 of a halted play.
uint64_t MciElement::PlayEndsAt() {
    std::lock_guard guard(lock_);
    const uint64_t rate = TicksPerSecond();
    return playing_ ? startMs_ + (uint64_t(to_ - from_) * 1000 + rate - 1) / rate : 0;
}

uint32_t MciElement::Position() {
    std::lock_guard guard(lock_);
    if (!playing_)
        return position_;
    const uint64_t now = plat::Clock::PeekMs();
    return uint32_t(std::min<uint64_t>(from_ + (now - startMs_) * TicksPerSecond() / 1000, to_));
}

DWORD MciElement::Mode() {
    const uint32_t at = Position();
    std::lock_guard guard(lock_);
    // A play that has run out still has playing_ set, so the position decides whether it counts as
    // stopped.
    if (playing_ && at < to_)
        return MCI_MODE_PLAY;
    return paused_ ? MCI_MODE_PAUSE : MCI_MODE_STOP;
}

void MciElement::Start(uint32_t from, uint32_t to) {
    const uint64_t now = plat::Clock::PeekMs();
    // The sound and the position reckoning share one start time, read once above.
    Sound(from, to, now);
    std::lock_guard guard(lock_);
    playing_ = true;
    paused_ = false;
    from_ = from;
    to_ = to;
    startMs_ = now;
}

void MciElement::Halt() {
    // Read before playing_ is cleared, because afterwards Position would return the old position_.
    // paused_ is left to the caller.
    const uint32_t at = Position();
    Silence();
    std::lock_guard guard(lock_);
    position_ = at;
    playing_ = false;
}

MCIERROR MciElement::Command(UINT msg, DWORD_PTR flags, DWORD_PTR param) {
    const uint32_t length = Length();
    // A position of the command in the current format, as ticks within the file.
    auto ticks = [&](DWORD value, uint32_t* out) {
        // Compared in 64 bits before narrowing, so an oversized value is refused instead of
        // wrapping into range.
        const uint64_t v = TicksOf(value);
        if (v > length)
            return MCIERROR(MCIERR_OUTOFRANGE);
        *out = uint32_t(v);
        return MCIERROR(0);
    };
    switch (msg) {
    case MCI_CLOSE:
        Halt();
        return 0;
    case MCI_SET: {
        auto* p = reinterpret_cast<MCI_SET_PARMS*>(param);
        if (flags & MCI_SET_TIME_FORMAT) {
            if (!p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (!TakesFormat(p->dwTimeFormat))
                return MCIERR_BAD_TIME_FORMAT;
            timeFormat_ = p->dwTimeFormat;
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
        case MCI_STATUS_LENGTH: p->dwReturn = ValueOf(length); return 0;
        case MCI_STATUS_POSITION: p->dwReturn = ValueOf((flags & MCI_STATUS_START) ? 0 : Position()); return 0;
        case MCI_STATUS_MODE: p->dwReturn = Mode(); return 0;
        case MCI_STATUS_MEDIA_PRESENT:
        case MCI_STATUS_READY: p->dwReturn = TRUE; return 0;
        case MCI_STATUS_TIME_FORMAT: p->dwReturn = timeFormat_; return 0;
        case MCI_STATUS_NUMBER_OF_TRACKS:
        case MCI_STATUS_CURRENT_TRACK: p->dwReturn = 1; return 0;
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
            return ReturnText(Product(), p->lpstrReturn, p->dwRetSize);
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
    case MCI_SEEK: {
        auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(param);
        uint32_t to = 0;
        const DWORD_PTR where = flags & (MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END);
        if (where == MCI_SEEK_TO_START)
            to = 0;
        else if (where == MCI_SEEK_TO_END)
            to = length;
        else if (where == MCI_TO && p) {
            if (MCIERROR err = ticks(p->dwTo, &to))
                return err;
        } else
            return where ? MCIERR_FLAGS_NOT_COMPATIBLE : MCIERR_MISSING_PARAMETER;
        // Must come before the new position is stored, since Halt writes position_ itself.
        Halt();
        std::lock_guard guard(lock_);
        position_ = to;
        paused_ = false;
        return 0;
    }
    case MCI_PLAY: {
        auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(param);
        uint32_t from = Position(), to = length;
        if ((flags & (MCI_FROM | MCI_TO)) && !p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (flags & MCI_FROM)
            if (MCIERROR err = ticks(p->dwFrom, &from))
                return err;
        if (flags & MCI_TO)
            if (MCIERROR err = ticks(p->dwTo, &to))
                return err;
        if (to < from)
            return MCIERR_OUTOFRANGE;
        // All checks are done by now, so a refused play leaves the running one undisturbed.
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
            // Halt leaves to_ alone, so it still holds the end of the interrupted play: 0 to 1000
            // paused at 400 goes on from 400 to 1000.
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

}  // namespace mm
