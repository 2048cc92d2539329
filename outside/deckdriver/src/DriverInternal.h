// The driver's process-wide state: the serial port and its line, the two channels, the infrared
// settings and the profiles. One lock guards it; it is held for a request and its reply, never
// across a callback or a wait for the cable's light.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DeckCableWire.h"
#include "Vorapi32.h"

namespace vr32 {

using deckwire::Op;
using deckwire::Protocol;
using deckwire::Status;

// One profile: the infrared code of each driver code it holds, and its unpause codes.
struct Profile {
    std::map<int, uint32_t> codes;
    int playUnpause = 3;
    int recUnpause = 3;
};

// Reads the profile store's text; sections with names too long or values that are no codes are
// left out. Writes it back. (Exported for the tests and the fuzz target.)
VR32_API std::map<std::string, Profile> ParseProfileStore(std::string_view text);
VR32_API std::string FormatProfileStore(const std::map<std::string, Profile>& store);
// A built-in code set as a profile (all the buttons of its remote), or false.
bool BuiltInProfile(const std::string& name, Profile* out);

// A remote-file description of irsrc: its code set, or -1.
VR32_API int ParseRemoteFile(std::string_view text);

constexpr size_t kMaxNameLength = 63;
constexpr int kNoPosition = 0x7FFFFFFF;

struct Channel {
    bool open = false;
    Protocol protocol = Protocol::None;
    int belief = 1;            // what a deck without status was last told (driver code)
    uint32_t beliefSince = 0;  // ms
    int pending = -1;          // infrared record: the command the next send emits
    int remoteSet = -1;        // infrared source: the remote file's code set
};

struct Driver {
    std::recursive_mutex lock;
    HANDLE port = INVALID_HANDLE_VALUE;
    int portIndex = -1;
    uint8_t seq = 0;
    std::vector<uint8_t> received;
    std::string packageOverride;
    Channel channels[2];

    VR32IRCALLBACK irCallback = nullptr;
    int armedCode = -1, armedOffset = 0;
    uint32_t holdUntil = 0;   // ms: a record command's hold ends
    uint32_t lightUntil = 0;  // ms: the cable's light is busy until then
    // The armed callback of a send under way: due at its moment, run on the thread that sent.
    VR32IRCALLBACK dueCallback = nullptr;
    uint32_t dueAt = 0;
    std::thread::id dueThread;
    int dueChannel = 0, dueCode = 0;

    // Profiles.
    std::map<std::string, Profile> store;
    bool profileOpen = false;
    Profile working;
};

Driver& State();

// The package folder with a trailing backslash, and its driver.ini.
std::string PackageFolder();
std::string DriverIni();
int IniInt(const char* section, const char* key, int fallback);
std::string IniText(const char* section, const char* key);
void SetIniInt(const char* section, const char* key, int value);
void SetIniText(const char* section, const char* key, const std::string& value);

// The cable's line. Opens the driver.ini port when it is not open; false when it cannot.
bool EnsurePort();
// Closes the port when no channel and no profile need it.
void ReleasePortIfIdle();
struct Answer {
    bool replied = false;
    Status status = Status::Ok;
    std::vector<uint8_t> values;
};
// A reply that came, says Ok and holds at least `values` bytes.
inline bool Holds(const Answer& a, size_t values) {
    return a.replied && a.status == Status::Ok && a.values.size() >= values;
}
// One request on the open port and its reply; nothing when no reply came in time.
Answer Transact(int channel, Op op, const std::vector<uint8_t>& args = {});
Answer TransactOn(HANDLE port, int channel, Op op, const std::vector<uint8_t>& args);

// Hands an infrared code for a driver code on a channel to the cable, once the light of the send
// before it (and a record command's hold) is over; the send time in ms. The light goes on after the
// call returns.
int EmitInfrared(int channel, int code, uint32_t irCode);
// The cable carries one thing at a time: a command or a seek for a wired deck waits, with the lock
// let go, until the light of an infrared send is over, so that it reaches its deck after the code
// sent before it. Status reads go on meanwhile (the cable answers the position it read last).
void WaitForLight(std::unique_lock<std::recursive_mutex>& guard);
// Runs the armed callback of a send under way when this thread sent it and its moment has come (or
// at once, before the next send).
void RunDueIrCallback(bool beforeNextSend);

// The current profile of the record deck (driver.ini) and the profile in effect (the working copy
// while one is open).
std::string CurrentProfileName();
bool FindProfile(const std::string& name, Profile* out);
Profile EffectiveProfile();

}  // namespace vr32
