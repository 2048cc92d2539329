// The driver's package files and the line to the cable.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DriverInternal.h"

namespace vr32 {

// The one driver object is made on the first call, and C++ runs that initialisation once even when
// threads race for it. It is never deleted, so its lock and maps stay usable for code that still
// runs while the process exits.
Driver& State() {
    static Driver* driver = new Driver;
    return *driver;
}

// ---- the package ---------------------------------------------------------------------------------

std::string PackageFolder() {
    Driver& d = State();
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        folder = d.packageOverride;
    }
    // An override wins over the Path entry, and the fixed folder is used when both are empty.
    if (folder.empty()) {
        char path[MAX_PATH] = {};
        GetPrivateProfileStringA("General", "Path", "", path, sizeof path, "mertil2.ini");
        folder = path;
    }
    if (folder.empty())
        folder = "C:\\PROGRAM FILES\\KAVLO 400\\Vornic";
    // back() needs a non-empty string, which the fixed folder above ensures. "D:\Deck" becomes
    // "D:\Deck\", so DriverIni can append to it directly.
    if (folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string DriverIni() { return PackageFolder() + "drivers\\driver.ini"; }

int IniInt(const char* section, const char* key, int fallback) {
    return int(GetPrivateProfileIntA(section, key, fallback, DriverIni().c_str()));
}

std::string IniText(const char* section, const char* key) {
    // A missing key gives an empty string, so callers cannot tell it from an empty value. Text
    // beyond 255 characters is cut.
    char text[256] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, DriverIni().c_str());
    return text;
}

void SetIniInt(const char* section, const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileStringA(section, key, text, DriverIni().c_str());
}

void SetIniText(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileStringA(section, key, value.c_str(), DriverIni().c_str());
}

// ---- the line ----------------------------------------------------------------------------------------

namespace {

// The index counts from 0, so 3 opens COM4. The share mode of 0 keeps other programs off the port
// while it is open.
HANDLE OpenPort(int index) {
    char name[8];
    std::snprintf(name, sizeof name, "COM%d", index + 1);
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// A reply comes at once on a working line; a silent one is given up after this.
constexpr DWORD kReplyTimeoutMs = 50;

}  // namespace

bool EnsurePort() {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // An open port is kept without reading the file again, so a changed Port entry counts only
    // after ReleasePortIfIdle has closed the old one.
    if (d.port != INVALID_HANDLE_VALUE)
        return true;
    int index = IniInt("Vornic", "Port", 0);
    if (index < 0 || index > 3)
        index = 0;  // the file's port is only taken when it names one of the four
    d.port = OpenPort(index);
    if (d.port == INVALID_HANDLE_VALUE)
        return false;
    d.portIndex = index;
    // Bytes left from an earlier opening must not be parsed ahead of the new port's replies.
    d.received.clear();
    return true;
}

void ReleasePortIfIdle() {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // An open profile counts as a user because training talks to the cable even when neither
    // channel is open.
    if (d.channels[0].open || d.channels[1].open || d.profileOpen || d.port == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(d.port);
    d.port = INVALID_HANDLE_VALUE;
    d.portIndex = -1;
}

Answer TransactOn(HANDLE port, int channel, Op op, const std::vector<uint8_t>& args) {
    Driver& d = State();
    // Held from the request to its reply, because the sequence number and the receive buffer are
    // shared by all callers.
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Answer answer;
    if (port == INVALID_HANDLE_VALUE)
        return answer;
    // The sequence number is one byte and wraps from 255 to 0. A request carries the channel as
    // its second byte, where the reply carries its status.
    std::vector<uint8_t> body = {++d.seq, uint8_t(channel), uint8_t(op)};
    body.insert(body.end(), args.begin(), args.end());
    if (body.size() > deckwire::kMaxBody)
        return answer;
    uint8_t frame[deckwire::kMaxBody + 3];
    const size_t length = deckwire::PutFrame(body.data(), body.size(), frame);
    DWORD written = 0;
    if (!WriteFile(port, frame, DWORD(length), &written, nullptr))
        return answer;
    const DWORD start = GetTickCount();
    for (;;) {
        uint8_t in[256];
        DWORD got = 0;
        if (ReadFile(port, in, sizeof in, &got, nullptr) && got)
            d.received.insert(d.received.end(), in, in + got);
        // One read can bring several frames, or only part of one, so frames are taken until no
        // more bytes can be used.
        for (;;) {
            const deckwire::Taken t = deckwire::TakeFrame(d.received.data(), d.received.size());
            if (t.used == 0)
                break;
            // Replies to earlier requests that came too late are dropped here.
            const bool mine = t.length >= 3 && t.body[0] == d.seq && t.body[2] == uint8_t(op);
            if (mine) {
                answer.replied = true;
                answer.status = Status(t.body[1]);
                answer.values.assign(t.body + 3, t.body + t.length);
            }
            // The frame goes whether it matched or not, else the next pass would meet the same
            // bytes again.
            d.received.erase(d.received.begin(), d.received.begin() + long(t.used));
            if (mine)
                return answer;
        }
        if (d.received.size() > 4096)
            d.received.clear();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start >= kReplyTimeoutMs)
            return answer;
        Sleep(1);
    }
}

Answer Transact(int channel, Op op, const std::vector<uint8_t>& args) {
    Driver& d = State();
    // Holding the lock over both calls keeps another thread from closing the port between them. It
    // is recursive, so both may take it again.
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!EnsurePort())
        return {};
    return TransactOn(d.port, channel, op, args);
}

}  // namespace vr32
