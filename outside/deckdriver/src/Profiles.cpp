// The infrared record deck's profiles: the built-in code sets, the user's own in the profile store,
// the current profile and its working copy, training and tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DriverInternal.h"

namespace vr32 {
namespace {

// The buttons of a remote: stop, play, pause, rewind, fast forward, record and the extra one.
constexpr int kButtons[] = {1, 2, 3, 4, 5, 20, 22};
// Bounds the sections the parser accepts as well as the profiles AddNewProfile lets in.
constexpr size_t kMaxProfiles = 1000;
// Every walk over the names ends after this many, whatever the store holds.
constexpr size_t kMaxWalk = 2048;

// Dropping '\r' lets files with Windows line ends be split at '\n' alone. For a blank line the
// second loop stops at a, which gives an empty string.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return std::string(s.substr(a, b - a));
}

// Base 0 takes decimal, hexadecimal and octal, so "20", "0x14" and "024" all give 20. Twelve
// characters are too few to overflow a long long, so the range check is enough. Trailing
// characters are refused, as in "12a", and *out is written only on success.
bool Number(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str() || *end || v < low || v > high)
        return false;
    *out = v;
    return true;
}

// Brackets and line breaks are refused because the name is stored as a "[name]" line: "A]B" would
// be read back as "A". A null pointer is refused here too, so callers test this before they make a
// std::string of the name.
bool GoodName(const char* name) {
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    return length > 0 && length <= kMaxNameLength && !std::strpbrk(name, "[]\r\n");
}

std::string StorePath() { return PackageFolder() + "drivers\\irprofiles.ini"; }

// Read afresh each time: another program (or another run) may have changed it.
void LoadStore(Driver& d) {
    // Cleared before the file is opened, so a missing store file means no user profiles. Changes
    // to d.store that were not saved are lost here, so methods load first, then change, then save.
    // The caller holds the lock.
    d.store.clear();
    HANDLE h = CreateFileA(StorePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string text(GetFileSize(h, nullptr) == INVALID_FILE_SIZE ? 0 : std::min<DWORD>(GetFileSize(h, nullptr), 1 << 20),
                     '\0');
    DWORD got = 0;
    ReadFile(h, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(h);
    // A failed read leaves no bytes, and the parser then yields an empty store.
    text.resize(got);
    d.store = ParseProfileStore(text);
}

// Written to a new file that then takes the old one's place, so a failed write loses nothing.
bool SaveStore(Driver& d) {
    // The new file lies in the same folder, so the move is a rename on one volume and not a copy.
    const std::string path = StorePath(), temporary = path + ".new";
    const std::string text = FormatProfileStore(d.store);
    HANDLE h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write, as on a full disk, counts as a failure and the old file stays.
    const bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    // The file was opened without sharing, so it must be closed before it can be moved.
    CloseHandle(h);
    if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

// The methods that add, delete or rename profiles use this to keep the built-in names reserved.
bool IsBuiltIn(const std::string& name) { return deckwire::CodeSetByName(name) >= 0; }

// Every profile name: the user's own first, then the built-in sets, each once.
std::vector<std::string> AllNames(Driver& d) {
    LoadStore(d);
    std::vector<std::string> names;
    for (const auto& [name, profile] : d.store)
        if (!IsBuiltIn(name) && names.size() < kMaxWalk)
            names.push_back(name);
    // Names that begin with '!' come first. The map hands the names over sorted, and the stable
    // sort keeps that order within both groups: " Den" sorts before "!Bar" in the map, but "!Bar"
    // is listed first.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return (a[0] == '!') > (b[0] == '!'); });
    // A stored profile with a built-in name was passed over above, so its name appears only here.
    for (const deckwire::CodeSet& s : deckwire::kCodeSets)
        names.push_back(s.name);
    return names;
}

// The size includes the terminating zero: "Attic" into 4 bytes gives "Att". A cut name still
// returns 1; only a null buffer or a size below 1 returns 0.
int Copy(const std::string& name, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    const size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return 1;
}

}  // namespace

std::map<std::string, Profile> ParseProfileStore(std::string_view text) {
    std::map<std::string, Profile> store;
    Profile* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a line break; pos then passes the end of the text and the loop
        // stops.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Reset first, so that the entries under a refused header are skipped and do not land
            // in the section before it.
            current = nullptr;
            const size_t close = line.find(']');
            const std::string name = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            // A header that comes twice continues the same profile, and later values replace
            // earlier ones. At the limit, new names are refused but known ones still go on. The
            // pointer stays good because inserting into a std::map moves no elements.
            if (GoodName(name.c_str()) && (store.size() < kMaxProfiles || store.count(name)))
                current = &store[name];
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        long long v = 0;
        if (key == "PlayUnpause" || key == "RecUnpause") {
            // A value outside 1 to 24 is ignored, which leaves the default of 3 or an earlier
            // valid entry.
            if (Number(value, 1, 24, &v))
                (key == "PlayUnpause" ? current->playUnpause : current->recUnpause) = int(v);
            continue;
        }
        long long code = 0;
        // Both sides must be valid before anything is stored. "20=0x1234" sets codes[20], while
        // "25=0x1234" is dropped because its key is above 24.
        if (Number(key, 1, 24, &code) && Number(value, 0, 0xFFFFFFFFLL, &v))
            current->codes[int(code)] = uint32_t(v);
    }
    return store;
}

std::string FormatProfileStore(const std::map<std::string, Profile>& store) {
    // The text is rebuilt from the map alone, so comments and unknown entries in the old file do
    // not outlive a save. The parser skips this heading because of its ';'.
    std::string text = "; Infrared profiles of the deck driver\r\n";
    // The longest text is the pair of unpause lines: with two numbers of 11 characters it takes
    // 49, plus the terminating zero.
    char line[64];
    for (const auto& [name, profile] : store) {
        text += "[" + name + "]\r\n";
        for (const auto& [code, ir] : profile.codes) {
            std::snprintf(line, sizeof line, "%d=0x%08X\r\n", code, ir);
            text += line;
        }
        std::snprintf(line, sizeof line, "PlayUnpause=%d\r\nRecUnpause=%d\r\n", profile.playUnpause, profile.recUnpause);
        text += line;
    }
    return text;
}

bool BuiltInProfile(const std::string& name, Profile* out) {
    const int set = deckwire::CodeSetByName(name);
    if (set < 0)
        return false;
    // The unpause codes keep their default of 3, since only button codes are filled in. *out is
    // left alone for an unknown name.
    Profile p;
    for (int button : kButtons)
        p.codes[button] = deckwire::IrCode(set, button);
    *out = p;
    return true;
}

int ParseRemoteFile(std::string_view text) {
    size_t pos = 0;
    bool inRemote = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line[0] == '[') {
            // The match is exact, case included, and any other section header ends the part that
            // is searched.
            inRemote = line == "[Remote]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inRemote || eq == std::string::npos || Trim(line.substr(0, eq)) != "CodeSet")
            continue;
        const std::string value = Trim(line.substr(eq + 1));
        // The name is tried before the number, so a set whose name looks like a number is still
        // found by name. The first CodeSet entry decides: an unusable value gives -1 without
        // looking further.
        const int byName = deckwire::CodeSetByName(value);
        long long v = 0;
        if (byName >= 0)
            return byName;
        return Number(value, 0, 255, &v) ? int(v) : -1;
    }
    return -1;
}

// Empty when no profile is set, as after the current one was deleted.
std::string CurrentProfileName() { return IniText("Infrared", "Remote File"); }

bool FindProfile(const std::string& name, Profile* out) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    LoadStore(d);
    // The user's store is searched before the built-in sets, so a built-in profile that was edited
    // and saved by CloseProfile hides the original of the same name.
    auto it = d.store.find(name);
    if (it != d.store.end()) {
        *out = it->second;
        return true;
    }
    return BuiltInProfile(name, out);
}

Profile EffectiveProfile() {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // While a profile is open its unsaved changes count, so a newly trained code can be tested
    // before it is saved.
    if (d.profileOpen)
        return d.working;
    // When the current name is not found, this stays as made: no codes, and 3 for both unpause
    // codes.
    Profile p;
    FindProfile(CurrentProfileName(), &p);
    return p;
}

}  // namespace vr32

using namespace vr32;

// The argument is not used. The store and the working copy live in State(), so all objects of this
// class share them.
IRProfile::IRProfile(const char*) {}
IRProfile::~IRProfile() = default;

int IRProfile::GetFirstProfileName(char* buffer, int size) {
    cursor_ = 0;
    return GetNextProfileName(buffer, size);
}

int IRProfile::GetNextProfileName(char* buffer, int size) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // The list is rebuilt from the file on each call and cursor_ is a plain index into it, so the
    // store should stay unchanged during a walk.
    const std::vector<std::string> names = AllNames(d);
    if (cursor_ >= names.size())
        return 0;
    return Copy(names[cursor_++], buffer, size);
}

int IRProfile::SetCurrentProfile(const char* name) {
    Profile p;
    // FindProfile also knows the built-in sets, so those can be made current without being in the
    // store.
    if (!GoodName(name) || !FindProfile(name, &p))
        return 0;
    SetIniText("Infrared", "Remote File", name);
    return 1;
}

int IRProfile::AddNewProfile(const char* name) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    LoadStore(d);
    // Checked after the load, so a name that another program has added meanwhile is refused as
    // well.
    if (!GoodName(name) || d.store.count(name) || IsBuiltIn(name) || d.store.size() >= kMaxProfiles)
        return 0;
    // It starts with no codes and is not made current. To train it, the caller selects it with
    // SetCurrentProfile and then calls OpenCurrentProfile.
    d.store[name] = Profile{};
    if (!SaveStore(d)) {
        // Taken out again so that the memory matches the file, which the failed save left as it
        // was.
        d.store.erase(name);
        return 0;
    }
    return 1;
}

int IRProfile::DeleteProfile(const char* name) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    LoadStore(d);
    if (!GoodName(name) || IsBuiltIn(name))
        return 0;
    auto it = d.store.find(name);
    if (it == d.store.end())
        return 0;
    // Copied before the erase, which destroys the entry, so that a failed save can put it back.
    const Profile kept = it->second;
    d.store.erase(it);
    if (!SaveStore(d)) {
        d.store[name] = kept;
        return 0;
    }
    // Done only after the save, so that a failed delete leaves the current profile selected.
    if (CurrentProfileName() == name)
        SetIniText("Infrared", "Remote File", "");
    return 1;
}

int IRProfile::RenameProfile(const char* oldName, const char* newName) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    LoadStore(d);
    // Renaming a profile to its own name is refused too, because the new name is then already in
    // the store.
    if (!GoodName(oldName) || !GoodName(newName) || IsBuiltIn(oldName) || IsBuiltIn(newName) ||
        !d.store.count(oldName) || d.store.count(newName))
        return 0;
    d.store[newName] = d.store[oldName];
    d.store.erase(oldName);
    if (!SaveStore(d)) {
        d.store[oldName] = d.store[newName];
        d.store.erase(newName);
        return 0;
    }
    // The selection follows the new name; otherwise driver.ini would point at a profile that is
    // gone.
    if (CurrentProfileName() == oldName)
        SetIniText("Infrared", "Remote File", newName);
    return 1;
}

int IRProfile::OpenCurrentProfile() {
    Profile p;
    if (!FindProfile(CurrentProfileName(), &p))
        return 0;
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // Training and erasing change this copy, not the store. Opening again while a profile is open
    // replaces the copy and drops its unsaved changes.
    d.working = p;
    d.profileOpen = true;
    return 1;
}

int IRProfile::CloseProfile(int save) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!d.profileOpen)
        return 0;
    // Cleared before ReleasePortIfIdle below, which keeps the port open as long as this is set.
    d.profileOpen = false;
    int result = 1;
    if (save) {
        // Loaded again so that the save keeps what other programs changed in other profiles. The
        // working copy is separate and is not touched by this.
        LoadStore(d);
        // The name is read now and not kept from the opening, so a profile renamed while open is
        // saved under its new name.
        const std::string name = CurrentProfileName();
        if (GoodName(name.c_str())) {
            d.store[name] = d.working;
            result = SaveStore(d) ? 1 : 0;
        }
    }
    ReleasePortIfIdle();
    return result;
}

int IRProfile::TrainCommand(VTRMode code) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // The range matches the keys the parser accepts, so a trained code can be read back from the
    // store.
    if (!d.profileOpen || code < 1 || code > 24)
        return 0;
    // The user points the deck's remote at the cable and presses the button.
    const Answer a = Transact(1, Op::IrLearn, {uint8_t(code)});
    // The code takes four bytes, so a refusal, a missing reply or a shorter one leaves the code
    // trained before in place.
    if (!Holds(a, 4))
        return 0;
    d.working.codes[code] = deckwire::Get32(a.values.data());
    return 1;
}

int IRProfile::IsCommandTrained(VTRMode code) { return EffectiveProfile().codes.count(code) ? 1 : 0; }

int IRProfile::EraseCommand(VTRMode code) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!d.profileOpen)
        return 0;
    // erase gives the number of entries removed, so a code that was not trained returns 0.
    return d.working.codes.erase(code) ? 1 : 0;
}

int IRProfile::TestCommand(VTRMode code) {
    const Profile p = EffectiveProfile();
    auto it = p.codes.find(code);
    // The port is opened only once a code is known to exist, so testing an untrained command does
    // not touch the cable.
    if (it == p.codes.end() || !EnsurePort())
        return 0;
    return EmitInfrared(1, code, it->second) > 0 ? 1 : 0;
}

namespace {

// Sets one of the open profile's unpause codes; the code taken, 0 without an open profile.
int SetUnpause(int Profile::*field, int code) {
    Driver& d = State();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!d.profileOpen || code < 1 || code > 24)
        return 0;
    // The member pointer picks playUnpause or recUnpause, so both setters share one check. The
    // change reaches the file only when CloseProfile saves.
    d.working.*field = code;
    return code;
}

}  // namespace

int IRProfile::SetPlayUnpause(VTRMode code) { return SetUnpause(&Profile::playUnpause, code); }
int IRProfile::SetRecUnpause(VTRMode code) { return SetUnpause(&Profile::recUnpause, code); }

// These getters work without an open profile too and then report the current one's value from the
// store or the built-in set.
VTRMode IRProfile::GetPlayUnpause() { return EffectiveProfile().playUnpause; }
VTRMode IRProfile::GetRecUnpause() { return EffectiveProfile().recUnpause; }

int IRProfile::SetSendBursts(int bursts) {
    // The caller gets the value that was kept: 0 becomes 1 and 20 becomes 15. It goes straight to
    // driver.ini and needs no open profile.
    bursts = std::clamp(bursts, 1, 15);
    SetIniInt("Infrared", "Send Bursts", bursts);
    return bursts;
}

int IRProfile::SetDeckTimeout(int minutes) {
    // Unlike the bursts, 0 is a valid value here.
    minutes = std::clamp(minutes, 0, 60);
    SetIniInt("Infrared", "Deck Timeout", minutes);
    return minutes;
}

// Clamped on reading as well, since the file can be edited by hand. A missing entry gives 3.
int IRProfile::GetSendBursts() { return std::clamp(IniInt("Infrared", "Send Bursts", 3), 1, 15); }
// A missing entry gives 4, and a 90 in the file is read as 60.
int IRProfile::GetDeckTimeout() { return std::clamp(IniInt("Infrared", "Deck Timeout", 4), 0, 60); }
