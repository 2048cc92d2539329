// Modules over dlopen. An HMODULE is the load address of the shared object, so that the module of
// any address is known. Windows names come from the program folder's links; a module that has
// none there is named as if it lived in the program folder ("libFoo.so" is "Foo.dll").
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "file/FileInternal.h"
#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Modules.h"
#include "plat/Paths.h"
#include "plat/Root.h"
#include "plat/Trace.h"

namespace plat {
namespace {

// One entry for each module the registry has met, keyed by its load address. Find makes entries
// for objects that were already in the process, with refs at 0 and dl null; LoadLibraryExA fills
// in the rest.
struct Record {
    ModuleInfo info;
    void* dl = nullptr;   // our dlopen handle, when LoadLibrary loaded it
    // Zero marks a module that LoadLibrary did not bring in, and FreeLibrary leaves such a module
    // alone.
    int refs = 0;         // LoadLibrary count
    bool named = false;   // the Windows path came from the load and is kept
    bool attached = false;  // its DllMain saw the process attach
};

// The lock is recursive because DllMain runs while it is held and may itself call LoadLibrary,
// FreeLibrary or GetModuleFileNameA on the same thread.
struct Registry {
    std::recursive_mutex lock;
    std::map<uintptr_t, std::unique_ptr<Record>> records;
    std::string folderStamp;  // root and program folder the derived names were made for
};

// Allocated once and not destroyed, so calls made while static objects are being torn down at exit
// still find a working registry.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

// Maps an address inside a loaded object to that object's load address, which is the key of the
// registry. The result is 0 for null and for an address that lies in no object, such as heap
// memory.
uintptr_t BaseOf(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fbase)
        return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Takes the address of a function of this very object, so the result is the module that plays
// KERNEL32.
uintptr_t PlatformBase() { return BaseOf(reinterpret_cast<const void*>(&BaseOf)); }

// Resolves links so that one file has one spelling; a path that cannot be resolved comes back
// unchanged.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

struct Loaded {
    uintptr_t base;
    std::string path;
};

// Every shared object of the process with its base and file (the executable first). The walk only
// notes where each object's first segment lies: the C library holds its loader lock while it runs
// the callback, so asking the loader anything from there (dladdr) deadlocks against a dlopen on
// another thread. The bases are looked up once the walk is over; an object unloaded in between is
// left out.
std::vector<Loaded> LoadedObjects() {
    struct Seen {
        const void* segment;
        std::string name;
    };
    std::vector<Seen> seen;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            auto* list = static_cast<std::vector<Seen>*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD)
                    continue;
                // The load offset plus the segment's own address is where it lies in memory:
                // 0x7f0000000000 and 0x1000 give 0x7f0000001000.
                list->push_back({reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr),
                                 info->dlpi_name ? info->dlpi_name : ""});
                break;
            }
            // Zero lets the walk go on; another value would end it after the first object.
            return 0;
        },
        &seen);
    std::vector<Loaded> out;
    for (size_t i = 0; i < seen.size(); ++i) {
        Dl_info info{};
        if (!dladdr(seen[i].segment, &info) || !info.dli_fbase)
            continue;
        std::string name = seen[i].name;
        // The executable is reported first and with an empty name, so its file is read from /proc
        // instead.
        if (i == 0 && name.empty())
            name = RealPath("/proc/self/exe");
        else if (!info.dli_fname || name != info.dli_fname)
            continue;  // another object took its place meanwhile
        if (!name.empty())
            out.push_back({reinterpret_cast<uintptr_t>(info.dli_fbase), RealPath(name)});
    }
    return out;
}

// The folder part is ignored, so a full path to the system folder matches too. The form without
// extension is needed because WithExtension turns "KERNEL32." into "KERNEL32".
bool IsKernel32(std::string name) {
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    return NamesEqual(name, "KERNEL32.DLL") || NamesEqual(name, "KERNEL32");
}

// Searches the program folder for a link that resolves to the given file and returns its Windows
// path, or an empty string when the folder cannot be opened or holds no such link. When several
// links lead to the file, the first name in byte order wins, so the result does not depend on the
// order of readdir.
std::string ProgramFolderLinkTo(const std::string& real) {
    std::string folder = ToLinuxPath(kProgramFolder);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::string path = folder + "/" + e->d_name;
        struct stat st {};
        // lstat looks at the entry itself; stat would follow the link and S_ISLNK could not match.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        if (RealPath(path) == real && (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0))
            found = e->d_name;
    }
    closedir(dir);
    return found.empty() ? std::string() : std::string(kProgramFolder) + Utf8ToAnsi(found);
}

// A link in the program folder decides the name. Without one it is derived from the file name:
// "/opt/x/libFoo.so.1" becomes "Foo.dll" and an executable "tool" becomes "tool.exe", both placed
// in the program folder.
std::string WindowsNameFor(const std::string& real, bool isExe) {
    std::string link = ProgramFolderLinkTo(real);
    if (!link.empty())
        return link;
    std::string base = real.substr(real.find_last_of('/') + 1);
    if (isExe) {
        if (base.size() < 4 || !NamesEqual(base.substr(base.size() - 4), ".exe"))
            base += ".exe";
    } else {
        if (base.rfind("lib", 0) == 0 && base.size() > 3)
            base.erase(0, 3);
        // Cutting at the first ".so" also removes a version suffix, as in "Foo.so.1.2".
        size_t so = base.find(".so");
        if (so != std::string::npos)
            base.erase(so);
        base += ".dll";
    }
    return std::string(kProgramFolder) + Utf8ToAnsi(base);
}

// Computed on the first call and kept, since the executable does not move during the life of the
// process. It is 0 if the walk yields nothing.
uintptr_t ExeBase() {
    static uintptr_t base = [] {
        auto all = LoadedObjects();
        return all.empty() ? uintptr_t(0) : all.front().base;
    }();
    return base;
}

// Under the registry lock: the record of a base, made for modules loaded by other means.
Record* Find(uintptr_t base) {
    Registry& r = Reg();
    // Derived names depend on the links of the program folder: made again when it changes.
    std::string folder = ToLinuxPath(kProgramFolder);
    // Zeroed first, so that a folder which cannot be read gives a steady stamp instead of a new
    // one on each call.
    struct stat st {};
    stat(folder.c_str(), &st);
    std::string stamp = folder + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    // Adding or removing a link changes the folder's time and so the stamp. Derived names are only
    // emptied here; each is built again when its module is next asked for. Names that came from a
    // load are kept.
    if (r.folderStamp != stamp) {
        r.folderStamp = stamp;
        for (auto& [b, rec] : r.records)
            if (!rec->named)
                rec->info.windowsPath.clear();
    }
    auto it = r.records.find(base);
    Record* rec = it == r.records.end() ? nullptr : it->second.get();
    if (!rec) {
        // An unknown base is looked up among the objects now in the process, which covers the
        // executable, linked libraries and dependencies of loaded modules.
        for (const Loaded& l : LoadedObjects()) {
            if (l.base != base)
                continue;
            auto made = std::make_unique<Record>();
            made->info.handle = reinterpret_cast<HMODULE>(base);
            made->info.linuxPath = l.path;
            rec = made.get();
            r.records[base] = std::move(made);
            break;
        }
    }
    if (rec && rec->info.windowsPath.empty()) {
        // The platform's own object goes by the KERNEL32 path, whatever its file is called.
        if (base == PlatformBase())
            rec->info.windowsPath = std::string(kWindowsFolder) + "\\SYSTEM32\\KERNEL32.DLL";
        else
            rec->info.windowsPath = WindowsNameFor(rec->info.linuxPath, base == ExeBase());
    }
    return rec;
}

// The name to load: ".dll" added when there is no extension; a trailing dot means "no extension".
std::string WithExtension(std::string name) {
    for (char& c : name)
        if (c == '/')
            c = '\\';
    // Only the last component is searched for a dot, since a dot in a folder name is no extension.
    size_t cut = name.find_last_of("\\:");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (!last.empty() && last.back() == '.')
        name.pop_back();
    else if (last.find('.') == std::string::npos)
        name += ".dll";
    return name;
}

// The kernel exports that callers look up by name.
struct Export {
    const char* name;
    FARPROC proc;
};
template <class F>
FARPROC P(F* f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));  // the caller casts it back
}
// GetProcAddress searches this table before it turns to dlsym, so an entry here decides what a
// caller gets for that name on the platform module. The table ends without a marker; its length
// goes out through count.
const Export* KernelExports(size_t* count) {
    static const Export table[] = {
        {"GetDiskFreeSpaceExA", P(&GetDiskFreeSpaceExA)},
        {"GetDiskFreeSpaceA", P(&GetDiskFreeSpaceA)},
        {"GetVolumeInformationA", P(&GetVolumeInformationA)},
        {"GetDriveTypeA", P(&GetDriveTypeA)},
        {"GetLogicalDrives", P(&GetLogicalDrives)},
        {"CreateFileA", P(&CreateFileA)},
        {"ReadFile", P(&ReadFile)},
        {"WriteFile", P(&WriteFile)},
        {"SetFilePointer", P(&SetFilePointer)},
        {"GetFileSize", P(&GetFileSize)},
        {"GetFileAttributesA", P(&GetFileAttributesA)},
        {"GetFileAttributesExA", P(&GetFileAttributesExA)},
        {"SetFileAttributesA", P(&SetFileAttributesA)},
        {"DeleteFileA", P(&DeleteFileA)},
        {"CopyFileA", P(&CopyFileA)},
        {"MoveFileA", P(&MoveFileA)},
        {"MoveFileExA", P(&MoveFileExA)},
        {"CreateDirectoryA", P(&CreateDirectoryA)},
        {"RemoveDirectoryA", P(&RemoveDirectoryA)},
        {"FindFirstFileA", P(&FindFirstFileA)},
        {"FindNextFileA", P(&FindNextFileA)},
        {"FindClose", P(&FindClose)},
        {"GetFullPathNameA", P(&GetFullPathNameA)},
        {"GetLongPathNameA", P(&GetLongPathNameA)},
        {"GetShortPathNameA", P(&GetShortPathNameA)},
        {"GetTempPathA", P(&GetTempPathA)},
        {"GetTempFileNameA", P(&GetTempFileNameA)},
        {"GetWindowsDirectoryA", P(&GetWindowsDirectoryA)},
        {"GetSystemDirectoryA", P(&GetSystemDirectoryA)},
        {"GetCurrentDirectoryA", P(&GetCurrentDirectoryA)},
        {"SetCurrentDirectoryA", P(&SetCurrentDirectoryA)},
        {"GetPrivateProfileStringA", P(&GetPrivateProfileStringA)},
        {"GetPrivateProfileIntA", P(&GetPrivateProfileIntA)},
        {"WritePrivateProfileStringA", P(&WritePrivateProfileStringA)},
        {"LoadLibraryA", P(&LoadLibraryA)},
        {"LoadLibraryExA", P(&LoadLibraryExA)},
        {"FreeLibrary", P(&FreeLibrary)},
        {"GetProcAddress", P(&GetProcAddress)},
        {"GetModuleHandleA", P(&GetModuleHandleA)},
        {"GetModuleFileNameA", P(&GetModuleFileNameA)},
        {"DeviceIoControl", P(&DeviceIoControl)},
        {"GetLastError", P(&GetLastError)},
        {"SetLastError", P(&SetLastError)},
    };
    *count = sizeof table / sizeof table[0];
    return table;
}

typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);
// The reason codes DllMain receives as its second argument.
constexpr DWORD kProcessAttach = 1, kProcessDetach = 0;

}  // namespace

HMODULE ModuleFromAddress(const void* address) { return reinterpret_cast<HMODULE>(BaseOf(address)); }

// The result points into the registry's record, so it must not be used after FreeLibrary has
// dropped the module.
const ModuleInfo* ModuleInfoOf(HMODULE module) {
    if (!module)
        return nullptr;
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    Record* rec = Find(reinterpret_cast<uintptr_t>(module));
    return rec ? &rec->info : nullptr;
}

HMODULE ExecutableModule() { return reinterpret_cast<HMODULE>(ExeBase()); }

}  // namespace plat

using namespace plat;

// Turns the name into candidate paths, takes the first that is a regular file, and either raises
// the count of a module already loaded from it or opens it, records it and runs its DllMain.
// Failure returns null with the last error set.
HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE, DWORD dwFlags) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = WithExtension(lpLibFileName);
    // The platform module is handed out without a count; FreeLibrary matches this by returning
    // early for it.
    if (IsKernel32(name))
        return reinterpret_cast<HMODULE>(PlatformBase());
    std::vector<std::string> candidates;
    // A name with a folder or drive is tried only as given. A bare name is tried in the program
    // folder, then the Windows folder, then SYSTEM32.
    if (name.find_first_of("\\:") != std::string::npos) {
        candidates.push_back(name);
    } else {
        candidates.push_back(std::string(kProgramFolder) + name);
        candidates.push_back(std::string(kWindowsFolder) + "\\" + name);
        candidates.push_back(std::string(kWindowsFolder) + "\\SYSTEM32\\" + name);
    }
    Target found;
    bool ok = false;
    for (const std::string& c : candidates) {
        Target t;
        uint32_t error = 0;
        struct stat st {};
        // stat follows links, so a link to a shared object counts as a file, while a folder of
        // that name is passed over.
        if (ResolveTarget(c.c_str(), &t, &error) && stat(t.linux.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found = t;
            ok = true;
            break;
        }
    }
    if (!ok) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Links are resolved before comparing, so two names for one file share one record and one
    // count.
    std::string real = RealPath(found.linux);
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    // Only modules that LoadLibrary already counts end here. One that is present merely as a
    // dependency has refs 0 and goes on to dlopen, to get a handle of its own.
    for (auto& [base, rec] : r.records) {
        if (rec->refs > 0 && rec->info.linuxPath == real) {
            ++rec->refs;
            return rec->info.handle;
        }
    }
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call, and RTLD_LOCAL
    // keeps the module's symbols from satisfying those of libraries loaded later.
    void* dl = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        // dlerror clears the message as it returns it, so the text is fetched once and used for
        // both the trace and the error code.
        const char* why = dlerror();
        Trace("LoadLibrary %s: %s\n", lpLibFileName, why ? why : "?");
        SetLastError(why && std::strstr(why, "cannot open shared object") ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    struct link_map* map = nullptr;
    // l_ld points at the object's dynamic section, which lies inside the object, so BaseOf gives
    // the same base as for its other addresses. The link map's l_addr is a load offset and need
    // not equal that base.
    uintptr_t base = dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map ? BaseOf(map->l_ld) : 0;
    if (!base) {
        dlclose(dl);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    // The object is in the process by now, so Find normally makes the record; the branch below
    // covers the case where it does not.
    Record* rec = Find(base);
    if (!rec) {
        auto made = std::make_unique<Record>();
        made->info.handle = reinterpret_cast<HMODULE>(base);
        made->info.linuxPath = real;
        rec = made.get();
        r.records[base] = std::move(made);
    }
    if (rec->dl)
        dlclose(dl);  // loaded already (by a dependency); one handle is enough
    else
        rec->dl = dl;
    // Built from the path before links were resolved, so a module loaded through "Foo.dll" keeps
    // that name and not its target's. A file outside the machine root has no such path and keeps
    // the full name that was resolved.
    std::string windows = ToWindowsPath(found.linux);
    rec->info.windowsPath = windows.empty() ? found.full : windows;
    rec->named = true;
    // Counted before DllMain runs: if the entry point loads its own module again, the loop above
    // finds it and the entry is not run twice.
    bool first = rec->refs++ == 0;
    // The entry point runs as on Windows, except for a module loaded for its resources only.
    bool runEntry = !(dwFlags & (LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES));
    if (first && rec->dl && runEntry) {
        // dlsym also searches the libraries the module depends on, so the base check keeps a
        // dependency's DllMain from being run in its place.
        if (auto entry = reinterpret_cast<DllMainProc>(dlsym(rec->dl, "DllMain"));
            entry && BaseOf(reinterpret_cast<const void*>(entry)) == base) {
            // A refused attach undoes the load: the handle is closed and the record erased, so the
            // next LoadLibrary starts afresh.
            if (!entry(reinterpret_cast<HINSTANCE>(base), kProcessAttach, nullptr)) {
                --rec->refs;
                dlclose(rec->dl);
                r.records.erase(base);
                SetLastError(ERROR_DLL_INIT_FAILED);
                return nullptr;
            }
            rec->attached = true;
        }
    }
    return reinterpret_cast<HMODULE>(base);
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

// Each call takes back one LoadLibrary; the last one runs the detach, erases the record and closes
// the handle.
BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    uintptr_t base = reinterpret_cast<uintptr_t>(hLibModule);
    if (!base)
        return Fail(ERROR_INVALID_HANDLE);
    if (base == PlatformBase())
        return TRUE;
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    Record* rec = Find(base);
    if (!rec)
        return Fail(ERROR_INVALID_HANDLE);
    if (rec->refs == 0)
        return TRUE;  // linked at load time: stays for the life of the process
    if (--rec->refs > 0)
        return TRUE;
    // Copied out because erasing the record below destroys it before dlclose needs the handle.
    void* dl = rec->dl;
    // Detach runs only if the attach did, so a module loaded as a data file sees neither. The
    // record still exists during the call, and with refs at 0 a nested FreeLibrary of the same
    // module simply returns TRUE.
    if (dl && rec->attached) {
        if (auto entry = reinterpret_cast<DllMainProc>(dlsym(dl, "DllMain"));
            entry && BaseOf(reinterpret_cast<const void*>(entry)) == base)
            entry(hLibModule, kProcessDetach, nullptr);
    }
    r.records.erase(base);
    if (dl)
        dlclose(dl);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    uintptr_t base = reinterpret_cast<uintptr_t>(hModule);
    if (!base || !lpProcName) {
        // A null module is an invalid handle; a null name with a valid module is a missing
        // procedure.
        SetLastError(hModule ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Ordinals name the export "KavloOrdinal<n>" of the module.
    std::string name = reinterpret_cast<uintptr_t>(lpProcName) < 0x10000
                           ? "KavloOrdinal" + std::to_string(reinterpret_cast<uintptr_t>(lpProcName))
                           : std::string(lpProcName);
    // A name that the table lacks is not refused yet; it goes on to dlsym like that of another
    // module.
    if (base == PlatformBase()) {
        size_t count = 0;
        const Export* table = KernelExports(&count);
        for (size_t i = 0; i < count; ++i)
            if (name == table[i].name)
                return table[i].proc;
    }
    Registry& r = Reg();
    std::unique_lock<std::recursive_mutex> guard(r.lock);
    Record* rec = Find(base);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* dl = rec->dl;
    bool own = false;
    if (!dl) {
        // Without a handle of our own, one is borrowed for the lookup. RTLD_NOLOAD succeeds only
        // if the object is already in the process, so asking for a procedure cannot load anything.
        dl = base == ExeBase() ? dlopen(nullptr, RTLD_LAZY) : dlopen(rec->info.linuxPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        own = dl != nullptr;
    }
    guard.unlock();
    void* sym = dl ? dlsym(dl, name.c_str()) : nullptr;
    if (own)
        dlclose(dl);
    // only the module's own exports, not those of what it depends on
    if (!sym || BaseOf(sym) != base) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

// Raises no count, so the result must not be paired with FreeLibrary. Null means the executable.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName)
        return ExecutableModule();
    std::string name = WithExtension(lpModuleName);
    if (IsKernel32(name))
        return reinterpret_cast<HMODULE>(PlatformBase());
    bool withFolder = name.find_first_of("\\:") != std::string::npos;
    // With a folder the whole path is compared, otherwise just the last component; both sides are
    // folded first.
    std::string wanted = FoldName(withFolder ? FullWindowsPath(name) : name);
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    // The bases are collected before Find is called, because Find may add records to the map being
    // read. Known modules come first, and a base listed twice merely gets the same answer again.
    std::vector<uintptr_t> bases;
    for (const auto& [base, rec] : r.records)
        bases.push_back(base);
    for (const Loaded& l : LoadedObjects())
        bases.push_back(l.base);
    for (uintptr_t base : bases) {
        Record* rec = Find(base);
        if (!rec)
            continue;
        const std::string& path = rec->info.windowsPath;
        std::string candidate = withFolder ? path : path.substr(path.find_last_of('\\') + 1);
        if (FoldName(candidate) == wanted)
            return rec->info.handle;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Returns the length without the terminator, or nSize when the path was cut.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    const ModuleInfo* info = ModuleInfoOf(hModule ? hModule : ExecutableModule());
    if (!info) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string path = info->windowsPath;
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Strictly less, to leave room for the terminator: a path of 10 characters needs nSize 11.
    if (path.size() < nSize) {
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        // Cleared on success so that a caller who tests the last error for a short buffer does not
        // see an older one.
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    // With nSize 5, four characters and a terminator are written and 5 is returned.
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
