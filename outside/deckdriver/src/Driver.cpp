// The driver's functions: channels, commands, status, seeks, special commands and infrared sends.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "DriverInternal.h"
#include "windlg.h"

namespace vr32 {
namespace {

// Driver codes of the buttons an infrared remote has.
constexpr int kStop = 1, kPlay = 2, kPause = 3, kRecord = 20, kRecordPause = 21;
// The longest a seek may take before the driver gives up on the deck: three hours of polls.
constexpr int kSeekPollMs = 40, kMaxSeekPolls = 3 * 3600 * 1000 / kSeekPollMs;

Protocol ProtocolOf(const char* typeName) {
    if (!typeName)
        return Protocol::None;
    std::string name(typeName);
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name == "LANC")
        return Protocol::Lanc;
    if (name == "PAN5")
        return Protocol::ControlM;
    if (name == "IRSRC")
        return Protocol::IrSource;
    if (name == "INFRARED")
        return Protocol::IrRecord;
    if (name == "CTRLS")
        return Protocol::ControlS;
    return Protocol::None;
}

bool HasStatus(Protocol p) { return p == Protocol::Lanc || p == Protocol::ControlM; }

// The channel when it is one of the two and open; the caller holds the lock.
Channel* OpenChannel(int channel) {
    if (channel != 0 && channel != 1)
        return nullptr;
    Channel& c = State().channels[channel];
    return c.open ? &c : nullptr;
}


int CableType() {
    const int type = IniInt("Vornic", "New Cable", 1);
    return type >= 0 && type <= 3 ? type : 1;
}

int SendBursts() { return std::clamp(IniInt("Infrared", "Send Bursts", 3), 1, 15); }

void Believe(Channel& c, int code) {
    c.belief = code;
    c.beliefSince = GetTickCount();
}

// The belief of a deck without status: a deck left in record pause too long has stopped itself.
int Belief(Channel& c) {
    const int timeout = std::clamp(IniInt("Infrared", "Deck Timeout", 4), 0, 60);
    if (c.belief == kRecordPause && timeout > 0 && GetTickCount() - c.beliefSince >= DWORD(timeout) * 60000)
        Believe(c, kStop);
    return c.belief;
}

// The remote file chosen for the infrared source deck, as a code set.
int RemoteSetOfChoice() {
    const std::string choice = IniText("Infrared Source", "Remote File");
    if (choice.empty())
        return -1;
    const std::string irsrc = PackageFolder() + "irsrc\\irsrc.ini";
    char file[MAX_PATH] = {};
    GetPrivateProfileStringA("IR Files", choice.c_str(), "", file, sizeof file, irsrc.c_str());
    if (!*file || std::strchr(file, '\\') || std::strchr(file, '/') || std::strstr(file, ".."))
        return -1;  // a remote file lives in the irsrc folder itself
    HANDLE h = CreateFileA((PackageFolder() + "irsrc\\" + file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    std::string text(4096, '\0');
    DWORD got = 0;
    ReadFile(h, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(h);
    text.resize(got);
    return ParseRemoteFile(text);
}

}  // namespace

void RunDueIrCallback(bool beforeNextSend) {
    Driver& d = State();
    VR32IRCALLBACK callback = nullptr;
    int channel = 0, code = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        if (!d.dueCallback || d.dueThread != std::this_thread::get_id())
            return;
        if (!beforeNextSend && int(GetTickCount() - d.dueAt) < 0)
            return;
        callback = d.dueCallback;
        channel = d.dueChannel;
        code = d.dueCode;
        d.dueCallback = nullptr;
    }
    callback(channel, code);
}

void WaitForLight(std::unique_lock<std::recursive_mutex>& guard) {
    Driver& d = State();
    const DWORD now = GetTickCount();
    if (int(d.lightUntil - now) <= 0)
        return;
    const DWORD wait = d.lightUntil - now;
    guard.unlock();
    Sleep(wait);
    guard.lock();
}

int EmitInfrared(int channel, int code, uint32_t irCode) {
    Driver& d = State();
    // The callback of the send before belongs to it: it comes before the light goes on again.
    RunDueIrCallback(true);
    std::unique_lock<std::recursive_mutex> guard(d.lock);
    // The cable sends one code at a time, and a record command holds the deck for its hold time
    // before anything else is sent: only for these is the caller kept waiting.
    DWORD freeAt = d.lightUntil;
    if (code != kRecord && int(d.holdUntil - freeAt) > 0)
        freeAt = d.holdUntil;
    const DWORD now = GetTickCount();
    if (int(freeAt - now) > 0) {
        guard.unlock();
        Sleep(freeAt - now);
        guard.lock();
    }
    uint8_t args[5];
    deckwire::Put32(args, irCode);
    args[4] = uint8_t(SendBursts());
    const Answer a = Transact(channel, Op::IrSend, {args, args + 5});
    if (!Holds(a, 2))
        return 0;
    // Handed to the cable, which sends the light on its own: the caller goes on at once.
    const int sendMs = deckwire::Get16(a.values.data());
    const DWORD sentAt = GetTickCount();
    d.lightUntil = sentAt + DWORD(sendMs);
    if (code == kRecord && IniInt("Infrared", "Record Sound", 1))
        Transact(channel, Op::Beep);
    if (d.irCallback && d.armedCode == code) {
        // Called back part way through the light, on this thread, at its first call to the
        // driver from then on.
        d.dueCallback = d.irCallback;
        d.dueAt = sentAt + DWORD(std::min(d.armedOffset, sendMs));
        d.dueThread = std::this_thread::get_id();
        d.dueChannel = channel;
        d.dueCode = code;
        d.armedCode = -1;
    }
    if (code == kRecord)
        d.holdUntil = d.lightUntil + DWORD(std::clamp(IniInt("Infrared", "Rec Hold", 0), 0, 60000));
    return sendMs;
}

namespace {

// The buttons that make a command on the record deck with its profile's codes: the buttons that
// take the deck out of a pause, and record pause made of record and pause where the remote has no
// button for it. `belief` receives the state the deck is in once they are sent.
std::vector<int> ButtonsFor(Channel& c, int command, const Profile& profile, int* belief) {
    const int was = Belief(c);
    *belief = command;
    if (command == kRecord && was == kRecordPause) {
        command = profile.recUnpause;
        *belief = kRecord;
    } else if (command == kPlay && was == kPause) {
        command = profile.playUnpause;
        *belief = kPlay;
    } else if (command == kPause && was == kRecord) {
        *belief = kRecordPause;  // pause while recording
    }
    std::vector<int> buttons;
    if (command == kRecordPause && !profile.codes.count(kRecordPause)) {
        if (was != kRecord)
            buttons.push_back(kRecord);
        buttons.push_back(kPause);
    } else {
        buttons.push_back(command);
    }
    return buttons;
}

// How long sending a command to the record deck would take now, without sending it.
int SendTime(int channel, int command) {
    Driver& d = State();
    const Profile profile = EffectiveProfile();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    int belief = 0;
    int total = 0;
    for (int button : ButtonsFor(d.channels[channel], command, profile, &belief))
        if (profile.codes.count(button))
            total += SendBursts() * deckwire::kBurstMs;
    return total;
}

// Sends the record deck's pending command; the total send time.
int SendPending(int channel) {
    Driver& d = State();
    Profile profile;
    std::vector<int> buttons;
    int belief = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        Channel& c = d.channels[channel];
        const int command = c.pending;
        c.pending = -1;
        if (command < 0)
            return 0;
        profile = EffectiveProfile();
        buttons = ButtonsFor(c, command, profile, &belief);
    }
    int total = 0;
    for (int button : buttons) {
        auto it = profile.codes.find(button);
        if (it != profile.codes.end())
            total += EmitInfrared(channel, button, it->second);
    }
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Believe(d.channels[channel], belief);
    return total;
}

}  // namespace
}  // namespace vr32

using namespace vr32;

extern "C" {

int WINAPI vr32OpenDriver(const char* typeName, int channel, int flags) {
    const Protocol protocol = ProtocolOf(typeName);
    if (protocol == Protocol::None || (channel != 0 && channel != 1))
        return 4;
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!EnsurePort())
        return 1;
    const uint8_t pal = (flags & 0x200) ? deckwire::kOpenPal : 0;
    const Answer a = Transact(channel, Op::Open,
                              {uint8_t(protocol), pal, uint8_t(std::clamp(Pan5GetDeviceType(), 0, 2)), uint8_t(CableType())});
    int result = 0;
    if (!a.replied || a.status == Status::WrongCable)
        result = 1;
    else if (a.status == Status::NoDeck)
        result = 2;
    else if (a.status == Status::DeckSilent)
        result = 3;
    else if (a.status != Status::Ok)
        result = 4;
    Channel& c = d.channels[channel];
    if (result != 0) {
        c = Channel{};
        ReleasePortIfIdle();
        return result;
    }
    c = Channel{};
    c.open = true;
    c.protocol = protocol;
    Believe(c, kStop);
    if (protocol == Protocol::IrSource)
        c.remoteSet = RemoteSetOfChoice();
    return 0;
}

void WINAPI vr32CloseDriver(int channel) {
    if (channel != 0 && channel != 1)
        return;
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // Told to the cable whenever the line is up: an open that failed may have left it open there.
    if (d.port != INVALID_HANDLE_VALUE)
        Transact(channel, Op::Close);
    d.channels[channel] = Channel{};
    ReleasePortIfIdle();
}

int WINAPI vr32Configure(const char* folder, int cableType, int port) {
    if (!folder || !*folder || cableType < 0 || cableType > 3 || port < -1 || port > 3)
        return 0;
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    {
        Driver& d = State();
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        d.packageOverride = folder;
    }
    SetIniInt("Vornic", "New Cable", cableType);
    if (port >= 0)
        SetIniInt("Vornic", "Port", port);
    return 1;
}

int WINAPI vr32CableDetect(int cableType, int protocol, int port, int) {
    if (port < 0 || port > 3)
        return deckwire::kDetectNothing;
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    HANDLE handle = d.port;
    bool own = false;
    if (d.portIndex != port) {
        char name[8];
        std::snprintf(name, sizeof name, "COM%d", port + 1);
        handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_ACCESS_DENIED ? deckwire::kDetectPortBusy : deckwire::kDetectNothing;
        own = true;
    }
    const Answer a = TransactOn(handle, 0, Op::Detect, {uint8_t(cableType), uint8_t(protocol)});
    if (own) {
        CloseHandle(handle);
        d.received.clear();
    }
    if (!a.replied || a.values.empty())
        return deckwire::kDetectNothing;
    const int outcome = a.values[0];
    // The port where the cable and its deck answered is the one to use from now on.
    if (outcome == deckwire::kDetectDeck)
        SetIniInt("Vornic", "Port", port);
    return outcome;
}

int WINAPI vr32SendCommand(unsigned char code, int channel) {
    RunDueIrCallback(false);
    if (channel != 0 && channel != 1)
        return 2;
    Driver& d = State();
    std::unique_lock<std::recursive_mutex> guard(d.lock);
    Channel& c = d.channels[channel];
    if (!c.open)
        return 2;
    if (c.protocol == Protocol::IrRecord) {
        // Kept until the next send (special 17) emits it at its moment.
        if (!EffectiveProfile().codes.count(code) && code != kRecordPause)
            return 1;
        c.pending = code;
        return 0;
    }
    if (c.protocol == Protocol::IrSource) {
        if (c.remoteSet < 0 || code == 0)
            return 1;
        const uint32_t irCode = deckwire::IrCode(c.remoteSet, code);
        guard.unlock();
        EmitInfrared(channel, code, irCode);
        guard.lock();
        Believe(c, code);
        return 0;
    }
    WaitForLight(guard);
    if (!c.open)
        return 2;
    const Answer a = Transact(channel, Op::Command, {code});
    if (!a.replied)
        return 2;
    if (a.status != Status::Ok)
        return 1;
    Believe(c, code);
    return 0;
}

int WINAPI vr32GetStatus(int channel, int* position) {
    RunDueIrCallback(false);
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    Channel* c = OpenChannel(channel);
    if (!c)
        return 0;
    if (!HasStatus(c->protocol))
        return Belief(*c);
    const Answer a = Transact(channel, Op::Status);
    if (!Holds(a, 6))
        return 0;
    if (a.values[1] && position)
        *position = int(deckwire::Get32(a.values.data() + 2));
    return a.values[0];
}

uint16_t WINAPI vr32GetFacilities(int channel, uint32_t* extendedMask) {
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    Channel* c = OpenChannel(channel);
    if (!c)
        return 0;
    if (c->protocol == Protocol::IrSource || c->protocol == Protocol::IrRecord) {
        if (extendedMask)
            *extendedMask = 0x1FFFFFE;
        return 0x0001;
    }
    const Answer a = Transact(channel, Op::Facilities);
    if (!Holds(a, 6))
        return 0;
    if (extendedMask)
        *extendedMask = deckwire::Get32(a.values.data() + 2);
    return deckwire::Get16(a.values.data());
}

uint32_t WINAPI vr32GetFlags(int channel) {
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    Channel* c = OpenChannel(channel);
    if (!c || c->protocol != Protocol::Lanc)
        return 0;
    const Answer a = Transact(channel, Op::Flags);
    return Holds(a, 4) ? deckwire::Get32(a.values.data()) : 0;
}

int WINAPI vr32SeekTo(int position, VR32SEEKCALLBACK callback, int flags) {
    Driver& d = State();
    {
        std::unique_lock<std::recursive_mutex> guard(d.lock);
        WaitForLight(guard);
        const Channel& c = d.channels[0];
        if (!c.open || !HasStatus(c.protocol))
            return deckwire::kSeekFailed;
        uint8_t args[5];
        deckwire::Put32(args, uint32_t(position));
        args[4] = uint8_t(flags & 7);
        const Answer a = Transact(0, Op::SeekStart, {args, args + 5});
        if (!a.replied || a.status != Status::Ok)
            return deckwire::kSeekFailed;
    }
    int silent = 0;
    for (int poll = 0; poll < kMaxSeekPolls; ++poll) {
        Sleep(kSeekPollMs);
        Answer a;
        {
            std::lock_guard<std::recursive_mutex> guard(d.lock);
            a = Transact(0, Op::SeekPoll);
        }
        if (!Holds(a, 7)) {
            // A deck that stops answering in the middle of a seek: given up after a while.
            if (++silent >= 25)
                return deckwire::kSeekFailed;
            continue;
        }
        silent = 0;
        if (a.values[0])
            return a.values[1];
        // The callback runs on this thread, without the driver's lock.
        if (callback && callback(int(deckwire::Get32(a.values.data() + 3)), a.values[2])) {
            std::lock_guard<std::recursive_mutex> guard(d.lock);
            Transact(0, Op::SeekCancel);
            return deckwire::kSeekCancelled;
        }
    }
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Transact(0, Op::SeekCancel);
    return deckwire::kSeekFailed;
}

int WINAPI vr32SpecialCommand(int channel, int code, uint16_t parameter) {
    RunDueIrCallback(false);
    if (channel != 0 && channel != 1)
        return 0;
    Driver& d = State();
    std::unique_lock<std::recursive_mutex> guard(d.lock);
    Channel& c = d.channels[channel];
    if (c.protocol == Protocol::IrRecord || (!c.open && channel == 1)) {
        switch (code) {
        case 14:  // how long sending this command would take; nothing is sent
            if (!c.open)
                return 0;
            guard.unlock();
            return SendTime(channel, parameter);
        case 17:  // send the pending command now
            if (!c.open)
                return 0;
            guard.unlock();
            return SendPending(channel);
        case 18:  // keep a command for the next send
            if (!c.open)
                return 0;
            c.pending = parameter;
            return 1;
        case 19:
            SetIniInt("Infrared", "Rec Hold", std::min<int>(parameter, 60000));
            return std::min<int>(parameter, 60000);
        case 20:
            return std::clamp(IniInt("Infrared", "Rec Hold", 0), 0, 60000);
        case 21:
            SetIniInt("Infrared", "Record Sound", parameter ? 1 : 0);
            return parameter ? 1 : 0;
        case 22:
            return IniInt("Infrared", "Record Sound", 1) ? 1 : 0;
        default:
            return 0;
        }
    }
    WaitForLight(guard);
    if (!c.open)
        return 0;
    const Answer a = Transact(channel, Op::Special, {uint8_t(code), uint8_t(parameter), uint8_t(parameter >> 8)});
    return Holds(a, 4) ? int(deckwire::Get32(a.values.data())) : 0;
}

void WINAPI vr32OptionDlg(const char* typeName, int channel, HWND window) {
    char text[256];
    int port = 0;
    {
        Driver& d = State();
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        port = d.portIndex >= 0 ? d.portIndex : std::clamp(IniInt("Vornic", "Port", 0), 0, 3);
    }
    std::snprintf(text, sizeof text, "Deck: %s on channel %d\nPort: COM%d\nCable type: %d", typeName ? typeName : "",
                  channel, port + 1, CableType());
    MessageBoxA(window, text, "Deck driver", MB_OK);
}

int WINAPI vr32SetIrCallback32(int channel, VR32IRCALLBACK callback) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (channel != 1)
        return 0;
    d.irCallback = callback;
    d.armedCode = -1;
    return SendBursts() * deckwire::kBurstMs;
}

int WINAPI vr32DoIrCallbackNext(int channel, int code, int offset) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (channel != 1 || !d.irCallback || code < 1 || code > 24)
        return 0;
    d.armedCode = code;
    d.armedOffset = std::clamp(offset, 1, SendBursts() * deckwire::kBurstMs);
    return d.armedOffset;
}

int WINAPI Pan5SetDeviceType(int type) {
    if (type < 0 || type > 2)
        type = 0;
    SetIniInt("Pan5", "Device Type", type);
    return type;
}

int WINAPI Pan5GetDeviceType() {
    const int type = IniInt("Pan5", "Device Type", 0);
    return type >= 0 && type <= 2 ? type : 0;
}

int WINAPI Pan5SetTiming(int timing) {
    SetIniInt("Pan5", "Timing", timing);
    return timing;
}

}  // extern "C"
