// The media control interface: the table of open devices, the commands' common rules (which
// notification a command replaces, when MM_MCINOTIFY goes out) and the error texts.
#include <algorithm>
#include <cstring>
#include <map>

#include "ClockWait.h"
#include "MciDriver.h"
#include "plat/Clock.h"
#include "plat/CodePage.h"
#include "winuser.h"

namespace mm {

// After an earlier Shutdown this second pass does nothing more: the thread is no longer joinable
// and no window is pending.
MciDriver::~MciDriver() { Shutdown(); }

// The new ticket tells Watch that it is out of date, and the notify wakes it from its wait. The
// thread is moved out under the lock but joined after its release, because Watch must take lock_
// to see the new ticket.
void MciDriver::Shutdown() {
    std::thread watcher;
    {
        std::lock_guard guard(lock_);
        ++ticket_;
        watcher = std::move(watcher_);
        wake_.notify_all();
    }
    if (watcher.joinable()) {
        // Joining the calling thread itself would throw, so a call from the watcher's own thread
        // detaches it.
        if (watcher.get_id() == std::this_thread::get_id())
            watcher.detach();
        else
            watcher.join();
    }
    Drop(MCI_NOTIFY_ABORTED);
}

// A null window posts nothing, so callers may pass on whatever they took from pending_ without a
// check.
void MciDriver::Post(HWND window, WPARAM result) {
    if (window)
        PostMessageA(window, MM_MCINOTIFY, result, LPARAM(id));
}

// Takes the window out of pending_ under the lock, as Watch does, so whichever comes first posts
// and one play yields at most one message. The new ticket also ends the running Watch.
void MciDriver::Drop(WPARAM result) {
    HWND window;
    {
        std::lock_guard guard(lock_);
        window = pending_;
        pending_ = nullptr;
        ++ticket_;
        wake_.notify_all();
    }
    Post(window, result);
}

// Runs on the watcher thread until its ticket is outdated or the play is over. Each round asks
// PlayEndsAt anew, so a stop or pause made elsewhere shows up as 0 and is reported as aborted.
void MciDriver::Watch(uint64_t ticket) {
    std::unique_lock guard(lock_);
    for (;;) {
        if (ticket != ticket_)
            return;
        // The lock is released while the device is asked, so a command can replace the play in
        // between; the second ticket check keeps this thread from taking the window of a newer
        // play.
        guard.unlock();
        const uint64_t end = PlayEndsAt();
        guard.lock();
        if (ticket != ticket_)
            return;
        const uint64_t now = plat::Clock::PeekMs();
        if (end == 0 || now >= end) {
            HWND window = pending_;
            pending_ = nullptr;
            guard.unlock();
            Post(window, end == 0 ? MCI_NOTIFY_ABORTED : MCI_NOTIFY_SUCCESSFUL);
            return;
        }
        // Looks again now and then: another process may have stopped the device.
        WaitForClock(guard, wake_, std::min(end, now + 200), [&] { return ticket != ticket_; });
    }
}

// Settles the old notification first, then runs the command, then either posts success at once or
// leaves it to a watcher. What was dropped stays dropped even if the command then fails.
MCIERROR MciDriver::Send(UINT msg, DWORD_PTR flags, DWORD_PTR param) {
    const bool notify = (flags & MCI_NOTIFY) != 0;
    const bool transport = msg == MCI_PLAY || msg == MCI_SEEK || msg == MCI_STOP || msg == MCI_PAUSE ||
                           msg == MCI_RESUME || msg == MCI_CLOSE;
    bool owed;
    {
        std::lock_guard guard(lock_);
        owed = pending_ != nullptr;
    }
    // With a play still owed, a new command with MCI_NOTIFY gives SUPERSEDED and a plain MCI_STOP
    // gives ABORTED, while a plain MCI_STATUS leaves the play's notification waiting.
    if (owed && (notify || transport))
        Drop(notify ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED);
    const MCIERROR err = Command(msg, flags, param);
    if (err || !notify || !param)
        return err;
    HWND window = reinterpret_cast<HWND>(reinterpret_cast<MCI_GENERIC_PARMS*>(param)->dwCallback);
    // A play that is still running owes its message at the end; a play with no end time falls
    // through and is answered at once like other commands.
    if (msg == MCI_PLAY && PlayEndsAt() != 0) {
        std::thread old;
        {
            std::lock_guard guard(lock_);
            ++ticket_;
            old = std::move(watcher_);
            wake_.notify_all();
        }
        // Joined without the lock, which the old Watch needs in order to leave. watcher_ has to be
        // empty before the assignment below, since assigning over a joinable std::thread
        // terminates the process.
        if (old.joinable())
            old.join();
        std::lock_guard guard(lock_);
        pending_ = window;
        // Window and ticket change under one lock, so the new thread cannot look at either before
        // both are in place.
        const uint64_t ticket = ++ticket_;
        watcher_ = std::thread([this, ticket] { Watch(ticket); });
        return 0;
    }
    Post(window, MCI_NOTIFY_SUCCESSFUL);
    return 0;
}

// The terminator counts towards size: "CD Audio" needs 9 bytes, and with 5 the caller gets "CD A"
// together with the overflow error.
MCIERROR ReturnText(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return MCIERR_PARAM_OVERFLOW;
    if (text.size() + 1 > size) {
        std::memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = 0;
        return MCIERR_PARAM_OVERFLOW;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace mm

namespace {

struct Table {
    std::mutex lock;
    std::map<MCIDEVICEID, std::shared_ptr<mm::MciDriver>> devices;
    MCIDEVICEID next = 1;
};

// Allocated once and not destroyed, so the table remains usable while other static objects are
// torn down at exit.
Table& Devices() {
    static auto* t = new Table;
    return *t;
}

// Hands out a shared reference, which keeps the driver alive for the caller after the table lock
// is released, even if another thread closes the id.
std::shared_ptr<mm::MciDriver> Find(MCIDEVICEID id) {
    Table& t = Devices();
    std::lock_guard guard(t.lock);
    auto it = t.devices.find(id);
    return it == t.devices.end() ? nullptr : it->second;
}

// A dot counts only after the last separator: "C:\a.b\tune" has no extension, while
// "C:\a.b\tune.mid" gives "MID".
std::string Extension(const std::string& file) {
    size_t dot = file.find_last_of('.');
    size_t slash = file.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return {};
    return plat::AnsiUpper(file.substr(dot + 1));
}

// An explicit type, by number or by name, wins over the file's extension. The id is written to the
// caller's block only once the driver has opened.
MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMSA* p) {
    if (!p)
        return MCIERR_NULL_PARAMETER_BLOCK;
    int kind = 0;
    std::string element;
    if (flags & MCI_OPEN_ELEMENT) {
        if (!p->lpstrElementName || !*p->lpstrElementName)
            return MCIERR_FILENAME_REQUIRED;
        element = p->lpstrElementName;
    }
    if (flags & MCI_OPEN_TYPE) {
        if (flags & MCI_OPEN_TYPE_ID) {
            // With MCI_OPEN_TYPE_ID the pointer field holds a number instead of a string, so it
            // must not be read as text.
            kind = int(LOWORD(reinterpret_cast<DWORD_PTR>(p->lpstrDeviceType)));
        } else {
            if (!p->lpstrDeviceType)
                return MCIERR_MISSING_PARAMETER;
            const std::string name = plat::AnsiUpper(p->lpstrDeviceType);
            kind = name == "CDAUDIO" ? MCI_DEVTYPE_CD_AUDIO
                   : name == "SEQUENCER" ? MCI_DEVTYPE_SEQUENCER
                   : name == "WAVEAUDIO" ? MCI_DEVTYPE_WAVEFORM_AUDIO
                                         : -1;
            if (kind < 0)
                return MCIERR_INVALID_DEVICE_NAME;
        }
    } else if (!element.empty()) {
        const std::string ext = Extension(element);
        kind = ext == "MID" || ext == "RMI" ? MCI_DEVTYPE_SEQUENCER
               : ext == "WAV"               ? MCI_DEVTYPE_WAVEFORM_AUDIO
                                            : -1;
        if (kind < 0)
            return MCIERR_EXTENSION_NOT_FOUND;
    } else {
        return MCIERR_DEVICE_TYPE_REQUIRED;
    }
    std::unique_ptr<mm::MciDriver> driver;
    MCIERROR err;
    switch (kind) {
    case MCI_DEVTYPE_CD_AUDIO:
        if (!element.empty())
            return MCIERR_NONAPPLICABLE_FUNCTION;
        err = mm::OpenCdAudio(&driver);
        break;
    case MCI_DEVTYPE_SEQUENCER:
        if (element.empty())
            return MCIERR_FILENAME_REQUIRED;
        err = mm::OpenSequencer(element, &driver);
        break;
    case MCI_DEVTYPE_WAVEFORM_AUDIO:
        if (element.empty())
            return MCIERR_FILENAME_REQUIRED;
        err = mm::OpenWaveAudio(element, &driver);
        break;
    default:
        return MCIERR_INVALID_DEVICE_NAME;
    }
    if (err)
        return err;
    Table& t = Devices();
    std::lock_guard guard(t.lock);
    // Ids come from a rising counter and are not taken from closed devices, so a stale id does not
    // soon reach a newer one.
    const MCIDEVICEID id = t.next++;
    driver->id = id;
    driver->type = WORD(kind);
    p->wDeviceID = id;
    t.devices[id] = std::shared_ptr<mm::MciDriver>(std::move(driver));
    return 0;
}

// The interface's error texts, in the system's own words.
const std::map<MCIERROR, const char*>& ErrorTexts() {
    static const auto* texts = new std::map<MCIERROR, const char*>{
        {MCIERR_INVALID_DEVICE_ID, "The device identifier is not one of an open device."},
        {MCIERR_UNRECOGNIZED_COMMAND, "The device does not know this command."},
        {MCIERR_HARDWARE, "The media device reports a hardware fault."},
        {MCIERR_INVALID_DEVICE_NAME, "No device of this name is installed."},
        {MCIERR_OUT_OF_MEMORY, "There is not enough memory for this command."},
        {MCIERR_DEVICE_OPEN, "The device is already open by another program."},
        {MCIERR_CANNOT_LOAD_DRIVER, "The device driver could not be loaded."},
        {MCIERR_PARAM_OVERFLOW, "The answer does not fit in the buffer given."},
        {MCIERR_MISSING_PARAMETER, "The command needs a parameter that is missing."},
        {MCIERR_UNSUPPORTED_FUNCTION, "The device cannot carry out this command."},
        {MCIERR_FILE_NOT_FOUND, "The file cannot be found."},
        {MCIERR_DEVICE_NOT_READY, "The device is not ready: is there a disc in the drive?"},
        {MCIERR_INTERNAL, "The media control interface met an internal error."},
        {MCIERR_DRIVER, "The device driver failed."},
        {MCIERR_EXTENSION_NOT_FOUND, "No device plays files with this extension."},
        {MCIERR_OUTOFRANGE, "The position lies outside the media."},
        {MCIERR_FLAGS_NOT_COMPATIBLE, "The flags of the command cannot be used together."},
        {MCIERR_DEVICE_TYPE_REQUIRED, "Name a device type or a file to open."},
        {MCIERR_BAD_TIME_FORMAT, "The device does not use this time format."},
        {MCIERR_INVALID_FILE, "The file is damaged or not of the device's kind."},
        {MCIERR_NULL_PARAMETER_BLOCK, "The command needs a parameter block."},
        {MCIERR_NONAPPLICABLE_FUNCTION, "The command does not apply to this device."},
        {MCIERR_FILENAME_REQUIRED, "The device needs a file name."},
        {MCIERR_NO_INTEGER, "The answer is not a number."},
        {MCIERR_WAVE_OUTPUTSINUSE, "No wave output device is free."},
        {MCIERR_SEQ_NOMIDIPRESENT, "No MIDI synthesiser is installed."},
    };
    return *texts;
}

}  // namespace

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam) {
    if (uMsg == MCI_OPEN)
        return Open(fdwCommand, reinterpret_cast<MCI_OPEN_PARMSA*>(dwParam));
    if (uMsg == MCI_CLOSE && IDDevice == MCI_ALL_DEVICE_ID) {
        std::map<MCIDEVICEID, std::shared_ptr<mm::MciDriver>> all;
        {
            Table& t = Devices();
            std::lock_guard guard(t.lock);
            // Emptying the table in one step makes the ids unknown to later calls and lets the
            // closes run without the table lock.
            all.swap(t.devices);
        }
        // MCI_NOTIFY is masked out so that the devices do not each post a success message for the
        // one call; their individual results are not passed on.
        for (auto& [id, d] : all)
            d->Send(MCI_CLOSE, fdwCommand & ~DWORD_PTR(MCI_NOTIFY), dwParam);
        return 0;
    }
    std::shared_ptr<mm::MciDriver> d = Find(IDDevice);
    if (!d)
        return MCIERR_INVALID_DEVICE_ID;
    const MCIERROR err = d->Send(uMsg, fdwCommand, dwParam);
    if (uMsg == MCI_CLOSE && !err) {
        // The watcher is joined while the device object is still whole, because Watch calls the
        // virtual PlayEndsAt. A close that fails leaves the device in the table.
        d->Shutdown();
        Table& t = Devices();
        std::lock_guard guard(t.lock);
        t.devices.erase(IDDevice);
    }
    return err;
}

// A known text that is too long is cut to cchText - 1 characters and still answers TRUE; an
// unknown code leaves an empty string and answers FALSE.
BOOL WINAPI mciGetErrorStringA(MCIERROR mcierr, LPSTR pszText, UINT cchText) {
    if (!pszText || cchText == 0)
        return FALSE;
    auto it = ErrorTexts().find(mcierr);
    if (it == ErrorTexts().end()) {
        pszText[0] = 0;
        return FALSE;
    }
    const size_t n = std::min<size_t>(std::strlen(it->second), cchText - 1);
    std::memcpy(pszText, it->second, n);
    pszText[n] = 0;
    return TRUE;
}
