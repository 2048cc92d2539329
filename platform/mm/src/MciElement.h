// The devices of one file (an MCI element: a MIDI sequence, a wave file): a length, one transport on
// the platform clock (play a stretch, pause, resume, stop, seek) and the commands they share. A kind
// makes and silences its sound and may take time formats besides milliseconds.
#pragma once
#include <mutex>
#include <string>

#include "MciDriver.h"

namespace mm {

class MciElement : public MciDriver {
public:
    explicit MciElement(std::string file) : file_(std::move(file)) {}

    uint64_t PlayEndsAt() override;
    MCIERROR Command(UINT msg, DWORD_PTR flags, DWORD_PTR param) override;

protected:
    // The transport counts ticks: milliseconds of a song, samples of a wave file.
    virtual uint32_t TicksPerSecond() const { return 1000; }
    virtual uint32_t Length() const = 0;
    // Sounds the stretch from the clock's moment `nowMs` on.
    virtual void Sound(uint32_t from, uint32_t to, uint64_t nowMs) = 0;
    // Silences what sounds; the transport keeps the place.
    virtual void Silence() = 0;
    virtual const char* Product() const = 0;
    // Time formats besides milliseconds, and positions in the current one as ticks and back.
    virtual bool TakesFormat(DWORD format) const { return format == MCI_FORMAT_MILLISECONDS; }
    virtual uint64_t TicksOf(DWORD value) const { return uint64_t(value) * TicksPerSecond() / 1000; }
    virtual DWORD ValueOf(uint64_t ticks) const { return DWORD(ticks * 1000 / TicksPerSecond()); }
    // For the kind's destructor: ends the watcher and the sound before the kind goes.
    void Finish() {
        Shutdown();
        Silence();
    }

private:
    uint32_t Position();
    DWORD Mode();
    void Start(uint32_t from, uint32_t to);
    // Stops the play where it is and silences it.
    void Halt();

    const std::string file_;
    std::mutex lock_;
    bool playing_ = false, paused_ = false;
    uint32_t position_ = 0, from_ = 0, to_ = 0;
    uint64_t startMs_ = 0;
};

}  // namespace mm
