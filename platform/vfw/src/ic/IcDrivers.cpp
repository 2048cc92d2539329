// Installable compressors: the list of installed ones (the machine's Drivers32 key and the
// functions installed for this process), opening and closing driver instances, and the message
// door. A driver module is loaded once however many instances are open; it sees DRV_LOAD and
// DRV_ENABLE before its first open and DRV_DISABLE and DRV_FREE after its last close.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IcInternal.h"
#include "vfw.h"

namespace vfw_ic {
namespace {

// Each value here is named "type.handler" and holds the module's file name; listing, installing
// and removing all use this key.
const char kDriversKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";

// Shared by all open instances of one module or function, and owned by one of the two maps in
// State.
struct Driver {
    HMODULE module = nullptr;  // null for an installed function
    DRIVERPROC proc = nullptr;
    std::string name;          // the module's file name, as the list gives it
    // Counts instances that hold the driver; Acquire adds one after a successful load, Release
    // takes one off.
    int opens = 0;
};

// The address of an Instance serves as both the HIC given to callers and the HDRVR given to the
// driver, so the object must stay in place while open.
struct Instance {
    Driver* driver = nullptr;
    // The driver's own answer to DRV_OPEN, handed back as the first argument of later messages; 0
    // means the open was refused.
    DWORD_PTR id = 0;
    DWORD type = 0;
    DWORD handler = 0;
};

struct InstalledFunction {
    DWORD type;
    DWORD handler;
    DRIVERPROC proc;
};

// The lock is recursive because Open and ICClose call the driver while holding it, and the driver
// may call back into this layer on the same thread.
struct State {
    std::recursive_mutex lock;
    std::map<std::string, std::unique_ptr<Driver>> modules;  // by folded module name
    std::map<DRIVERPROC, std::unique_ptr<Driver>> functions;
    // A handle is valid exactly while it is a key here; lookups compare the address without
    // reading through it.
    std::map<Instance*, std::unique_ptr<Instance>> live;
    std::vector<InstalledFunction> installed;
};

// Created on first use and never destroyed, so calls made while other static objects are being
// torn down still find it.
State& S() {
    static State* s = new State;
    return *s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string Fold(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = Lower(c);
    return out;
}

// The lowest byte comes first: 0x47504A4D gives "MJPG". The result has four characters even when
// some are zero.
std::string FourCC(DWORD code) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((code >> (8 * i)) & 0xFF);
    return out;
}

// Reads four characters at most and stops early at a terminator, so the rest of a longer string is
// ignored. The BYTE cast keeps characters above 0x7F from sign-extending into the higher bytes.
DWORD FromFourCC(const char* text) {
    DWORD code = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        code |= DWORD(BYTE(text[i])) << (8 * i);
    return code;
}

bool CodesMatch(DWORD a, DWORD b) { return Fold(FourCC(a)) == Fold(FourCC(b)); }

// Every entry of the list, in order: the functions installed for the process, the registry, then
// the platform's own decompressors.
std::vector<Entry> ListAll() {
    std::vector<Entry> out;
    {
        State& s = S();
        // Held only while the functions are copied; the registry is read without it.
        std::lock_guard guard(s.lock);
        for (const InstalledFunction& f : s.installed)
            out.push_back({f.type, f.handler, {}, f.proc});
    }
    HKEY key = nullptr;
    // Without a readable key the platform's own entries are still listed.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        for (Entry& e : BuiltIn())
            out.push_back(std::move(e));
        return out;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[MAX_PATH + 1];
        // Both lengths are overwritten by the call and must be reset on each turn. One byte of
        // `data` is held back for the terminator added below, since a registry string may be
        // stored without one.
        DWORD nameLen = sizeof name, dataLen = sizeof data - 1, type = 0;
        LSTATUS rc = RegEnumValueA(key, i, name, &nameLen, nullptr, &type, data, &dataLen);
        // A value too large for these buffers is passed over and the next index tried; other
        // failures, including the end of the values, stop the loop.
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        // "type.handler": four characters each
        if (type != REG_SZ || nameLen != 9 || name[4] != '.')
            continue;
        data[dataLen] = 0;
        Entry e;
        // In "vidc.mjpg" the type is read from offset 0 and the handler from offset 5, past the
        // dot.
        e.type = FromFourCC(name);
        e.handler = FromFourCC(name + 5);
        e.module = reinterpret_cast<const char*>(data);
        if (!e.module.empty())
            out.push_back(e);
    }
    RegCloseKey(key);
    for (Entry& e : BuiltIn())
        out.push_back(std::move(e));
    return out;
}

// Under the lock: the driver of an entry, loaded when needed, with its load messages sent.
Driver* Acquire(const Entry& e, HDRVR hdrvr) {
    State& s = S();
    Driver* d = nullptr;
    if (e.proc) {
        // Indexing the map creates an empty slot when the driver is new, so each path has to fill
        // it or erase it.
        auto& slot = s.functions[e.proc];
        if (!slot) {
            slot = std::make_unique<Driver>();
            slot->proc = e.proc;
        }
        d = slot.get();
    } else {
        // The folded name makes spellings that differ only in letter case share one Driver and one
        // count.
        auto& slot = s.modules[Fold(e.module)];
        if (!slot) {
            HMODULE module = LoadLibraryA(e.module.c_str());
            if (!module) {
                s.modules.erase(Fold(e.module));
                return nullptr;
            }
            auto proc = reinterpret_cast<DRIVERPROC>(reinterpret_cast<void*>(GetProcAddress(module, "DriverProc")));
            if (!proc) {
                FreeLibrary(module);
                s.modules.erase(Fold(e.module));
                return nullptr;
            }
            slot = std::make_unique<Driver>();
            slot->module = module;
            slot->proc = proc;
            slot->name = e.module;
        }
        d = slot.get();
    }
    // The instance being opened is not counted yet, so 0 means the load messages are still to be
    // sent.
    if (d->opens == 0) {
        if (!d->proc(0, hdrvr, DRV_LOAD, 0, 0)) {
            // A driver that refuses DRV_LOAD gets neither DRV_DISABLE nor DRV_FREE; passing false
            // only drops its record and unloads the module.
            Release(d, hdrvr, false);
            return nullptr;
        }
        d->proc(0, hdrvr, DRV_ENABLE, 0, 0);
    }
    ++d->opens;
    return d;
}

}  // namespace

// Under the lock: one open fewer; the last one disables, frees and unloads the driver.
void Release(void* driver, HDRVR hdrvr, bool loaded) {
    // The parameter is a void pointer because Driver is private to this source while the
    // declaration sits in the shared header.
    State& s = S();
    auto* d = static_cast<Driver*>(driver);
    // With two opens the count falls to 1 and the driver stays; with one it falls to 0 and the
    // teardown follows. When `loaded` is false the count is left alone.
    if (loaded && --d->opens > 0)
        return;
    if (loaded) {
        d->proc(0, hdrvr, DRV_DISABLE, 0, 0);
        d->proc(0, hdrvr, DRV_FREE, 0, 0);
    }
    if (d->module) {
        // Erasing the map entry destroys `*d`, so the module handle is copied out first. From here
        // on `d` must not be used.
        HMODULE module = d->module;
        s.modules.erase(Fold(d->name));
        FreeLibrary(module);
    } else {
        DRIVERPROC proc = d->proc;
        s.functions.erase(proc);
    }
}

std::vector<Entry> InstalledOfType(DWORD fccType) {
    // A video stream's type names the video compressors.
    if (CodesMatch(fccType, streamtypeVIDEO))
        fccType = ICTYPE_VIDEO;
    std::vector<Entry> out;
    // List order is kept, and ICInfo's positions depend on it.
    for (Entry& e : ListAll())
        if (fccType == 0 || CodesMatch(e.type, fccType))
            out.push_back(std::move(e));
    return out;
}

HIC Open(const Entry& e, DWORD fccType, DWORD fccHandler, UINT wMode) {
    State& s = S();
    std::lock_guard guard(s.lock);
    // Made before the driver is acquired because its address is already needed as the HDRVR of the
    // load messages. If anything fails, it is freed on return.
    auto inst = std::make_unique<Instance>();
    HDRVR hdrvr = reinterpret_cast<HDRVR>(inst.get());
    Driver* d = Acquire(e, hdrvr);
    if (!d)
        return nullptr;
    ICOPEN open{};
    open.dwSize = sizeof open;
    // The driver sees the type in lower case, whatever the caller wrote; the handler is passed on
    // unchanged.
    open.fccType = FromFourCC(Fold(FourCC(fccType)).c_str());
    open.fccHandler = fccHandler;
    open.dwVersion = ICVERSION;
    open.dwFlags = wMode;
    DWORD_PTR id = static_cast<DWORD_PTR>(d->proc(0, hdrvr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open)));
    if (id == 0) {
        // Gives back the open that Acquire counted, which unloads the driver if this was its only
        // one.
        Release(d, hdrvr, true);
        return nullptr;
    }
    inst->driver = d;
    inst->id = id;
    inst->type = open.fccType;
    inst->handler = fccHandler;
    Instance* raw = inst.get();
    // Only now does the handle work: a message sent to it from inside DRV_OPEN would still get
    // ICERR_BADHANDLE. The raw pointer is taken first because the move empties `inst`.
    s.live[raw] = std::move(inst);
    return reinterpret_cast<HIC>(raw);
}

bool Describe(HIC hic, DWORD* type, DWORD* handler, std::string* module) {
    State& s = S();
    std::lock_guard guard(s.lock);
    auto it = s.live.find(reinterpret_cast<Instance*>(hic));
    // The outputs are left untouched for an unknown handle. For a function driver the module name
    // comes back empty.
    if (it == s.live.end())
        return false;
    *type = it->second->type;
    *handler = it->second->handler;
    *module = it->second->driver->name;
    return true;
}

DWORD MatchCode(DWORD a) { return FromFourCC(Fold(FourCC(a)).c_str()); }
bool SameCode(DWORD a, DWORD b) { return CodesMatch(a, b); }
std::string CodeText(DWORD code) { return FourCC(code); }

}  // namespace vfw_ic

using namespace vfw_ic;

// Answers 1 to the load and enable messages, since Acquire takes 0 from DRV_LOAD as a refusal.
// DRV_OPEN falls to the default 0, so a driver has to handle that one itself to be opened.
LRESULT WINAPI DefDriverProc(DWORD_PTR, HDRVR, UINT uMsg, LPARAM, LPARAM) {
    switch (uMsg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    default:
        return 0;
    }
}

HIC WINAPI ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode) {
    // Functions installed for the process come first in the list, so one is picked ahead of a
    // registry module with the same codes.
    for (const Entry& e : InstalledOfType(fccType)) {
        if (!SameCode(e.handler, fccHandler))
            continue;
        return Open(e, fccType, fccHandler, wMode);
    }
    return nullptr;
}

HIC WINAPI ICOpenFunction(DWORD fccType, DWORD fccHandler, UINT wMode, FARPROC lpfnHandler) {
    if (!lpfnHandler)
        return nullptr;
    // This entry is never added to the installed list, so ICInfo and ICLocate do not find it.
    // Opens of the same function still share one Driver, keyed by its address.
    Entry e{fccType, fccHandler, {}, reinterpret_cast<DRIVERPROC>(reinterpret_cast<void*>(lpfnHandler))};
    return Open(e, fccType, fccHandler, wMode);
}

LRESULT WINAPI ICClose(HIC hic) {
    State& s = S();
    std::lock_guard guard(s.lock);
    auto it = s.live.find(reinterpret_cast<Instance*>(hic));
    if (it == s.live.end())
        return ICERR_BADHANDLE;
    // Taken out of the live map before DRV_CLOSE, so a second close or a message sent meanwhile
    // gets ICERR_BADHANDLE. The local owner keeps the address valid until the closing messages,
    // including those sent by Release, are done.
    std::unique_ptr<Instance> inst = std::move(it->second);
    s.live.erase(it);
    HDRVR hdrvr = reinterpret_cast<HDRVR>(inst.get());
    inst->driver->proc(inst->id, hdrvr, DRV_CLOSE, 0, 0);
    Release(inst->driver, hdrvr, true);
    return ICERR_OK;
}

LRESULT WINAPI ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
    DRIVERPROC proc = nullptr;
    DWORD_PTR id = 0;
    {
        State& s = S();
        std::lock_guard guard(s.lock);
        auto it = s.live.find(reinterpret_cast<Instance*>(hic));
        if (it == s.live.end())
            return ICERR_BADHANDLE;
        // Both values are copied under the lock so that the call below needs nothing from the map.
        proc = it->second->driver->proc;
        id = it->second->id;
    }
    // Outside the lock: a driver may show a modal box or call back into this layer.
    return proc(id, reinterpret_cast<HDRVR>(hic), msg, static_cast<LPARAM>(dw1), static_cast<LPARAM>(dw2));
}

BOOL WINAPI ICInstall(DWORD fccType, DWORD fccHandler, LPARAM lParam, LPSTR, UINT wFlags) {
    if (wFlags & ICINSTALL_FUNCTION) {
        if (!lParam)
            return FALSE;
        State& s = S();
        std::lock_guard guard(s.lock);
        auto proc = reinterpret_cast<DRIVERPROC>(lParam);
        // Installing the same pair of codes again swaps the function in place, keeping its
        // position in the list. Instances already open stay with the driver they were opened on.
        for (InstalledFunction& f : s.installed)
            if (SameCode(f.type, fccType) && SameCode(f.handler, fccHandler)) {
                f.proc = proc;
                return TRUE;
            }
        s.installed.push_back({fccType, fccHandler, proc});
        return TRUE;
    }
    if (wFlags & ICINSTALL_DRIVER) {
        const char* file = reinterpret_cast<const char*>(lParam);
        if (!file || !*file)
            return FALSE;
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return FALSE;
        // The type is written in lower case and the handler as given: VIDC and MJPG make
        // "vidc.MJPG". Lookups ignore case, so either spelling is found.
        std::string name = CodeText(MatchCode(fccType)) + "." + CodeText(fccHandler);
        // The stored size counts the terminating zero, as REG_SZ data should.
        LSTATUS rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file),
                                    static_cast<DWORD>(std::strlen(file) + 1));
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    return FALSE;
}

// Removes matching entries from both the process's functions and the registry, and returns TRUE if
// either had one. The platform's own entries are not touched, and open instances keep their
// drivers.
BOOL WINAPI ICRemove(DWORD fccType, DWORD fccHandler, UINT) {
    BOOL removed = FALSE;
    {
        State& s = S();
        std::lock_guard guard(s.lock);
        for (auto it = s.installed.begin(); it != s.installed.end();) {
            if (SameCode(it->type, fccType) && SameCode(it->handler, fccHandler)) {
                it = s.installed.erase(it);
                removed = TRUE;
            } else {
                ++it;
            }
        }
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        // Names are gathered first and deleted afterwards, because deleting a value during the
        // enumeration would shift the indexes and skip some.
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD len = sizeof name;
            // Only the name is needed, so no data is requested; a name too long for the buffer
            // cannot be a nine-character one and is passed over.
            LSTATUS rc = RegEnumValueA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
                break;
            if (rc == ERROR_SUCCESS && len == 9 && name[4] == '.' && SameCode(FromFourCC(name), fccType) &&
                SameCode(FromFourCC(name + 5), fccHandler))
                names.push_back(name);
        }
        for (const std::string& n : names)
            if (RegDeleteValueA(key, n.c_str()) == ERROR_SUCCESS)
                removed = TRUE;
        RegCloseKey(key);
    }
    return removed;
}
