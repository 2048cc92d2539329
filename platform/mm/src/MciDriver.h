// The media control interface's devices: each open device is a driver object behind its id. The
// base keeps what every device shares: its time format, the notification owed to a window for a
// play that runs on, and the watcher that sends it when the play ends on the platform clock.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mmsystem.h"

namespace mm {

class MciDriver {
public:
    virtual ~MciDriver();
    MCIDEVICEID id = 0;
    WORD type = 0;  // MCI_DEVTYPE_

    // The command with its flags and parameter block; the base has sent or dropped any
    // notification of a command that it replaces by then.
    virtual MCIERROR Command(UINT msg, DWORD_PTR flags, DWORD_PTR param) = 0;
    // While a play runs: the clock time (ms) it ends at; 0 when nothing plays (it was stopped or
    // paused), ~0 when it never ends.
    virtual uint64_t PlayEndsAt() = 0;

    // Sends the command, keeping the notification rules of the interface.
    MCIERROR Send(UINT msg, DWORD_PTR flags, DWORD_PTR param);
    // Ends the watcher and aborts what it owed (before the driver goes).
    void Shutdown();

protected:
    DWORD timeFormat_ = MCI_FORMAT_MILLISECONDS;

private:
    void Post(HWND window, WPARAM result);
    // Hands the pending play notification back: SUPERSEDED or ABORTED.
    void Drop(WPARAM result);
    void Watch(uint64_t ticket);

    std::mutex lock_;
    std::condition_variable wake_;
    HWND pending_ = nullptr;  // the window owed the end of the running play
    uint64_t ticket_ = 0;     // the watch that is current
    std::thread watcher_;
};

// The device of each kind; a failed open answers the error.
MCIERROR OpenCdAudio(std::unique_ptr<MciDriver>* out);
MCIERROR OpenSequencer(const std::string& file, std::unique_ptr<MciDriver>* out);
MCIERROR OpenWaveAudio(const std::string& file, std::unique_ptr<MciDriver>* out);

// Copies a text into an MCI return buffer: MCIERR_PARAM_OVERFLOW when it does not fit.
MCIERROR ReturnText(const std::string& text, LPSTR buffer, DWORD size);

}  // namespace mm
