// Windows paths to Linux paths inside the machine root, the case-insensitive name look-up with its
// folder cache, and the process's current directory.
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "file/FileInternal.h"
#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Paths.h"
#include "plat/Root.h"

namespace plat {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// A process started by another one begins in the folder its parent chose.
std::string InitialDirectory() {
    if (const char* given = std::getenv("KAVLO_CURRENT_DIRECTORY"); given && *given)
        return given;
    std::string dir = kProgramFolder;
    // The constant ends in a separator, which the current directory is stored without.
    dir.pop_back();
    return dir;
}

// The directory is kept as Windows text for the whole process; one directory serves all drives.
struct PathState {
    std::mutex lock;
    std::string cwd = InitialDirectory();
};

PathState& State() {
    static PathState* s = new PathState;
    return *s;
}

// ---- the folder cache ---------------------------------------------------------------------------------
// A listing of a folder, valid while the folder's identity and change time stay. A listing taken
// in the same clock tick as the folder's last change may miss a change made right after it, so it
// is trusted only when the folder changed visibly before the listing was taken.
struct Listing {
    // Device and inode tell a folder from another one later created under the same path.
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    bool trusted = false;
    // folded ANSI name -> stored UTF-8 spellings, the first in byte order first
    std::unordered_map<std::string, std::vector<std::string>> names;
};

// Keyed by the Linux path of the folder, in the spelling ToLinuxPath arrived at.
struct FolderCache {
    std::mutex lock;
    std::unordered_map<std::string, Listing> folders;
};

FolderCache& Cache() {
    static FolderCache* c = new FolderCache;
    return *c;
}

// After a change of root, the current directory and the listings belong to the old tree, so both
// are dropped. The two locks are taken one after the other and not nested.
void ResetState() {
    {
        PathState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.cwd = InitialDirectory();
    }
    FolderCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.folders.clear();
}

// Exists for its side effect: initialising it registers the reset before main runs.
[[maybe_unused]] const bool g_registered = (OnRootChange(ResetState), true);

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Says whether the clock has moved visibly past a folder's change time. For a stamp of 100 s with
// no nanoseconds, 101.5 s is too early and 102.1 s is enough; a stamp with nanoseconds needs just
// a later time.
bool LaterThan(const struct timespec& now, const struct timespec& t) {
    // File systems with whole-second times (nsec 0) need a margin: a change within the same
    // second would keep the same stamp.
    long long margin = t.tv_nsec == 0 ? 2000000000LL : 0;
    long long dn = (static_cast<long long>(now.tv_sec) - t.tv_sec) * 1000000000LL + (now.tv_nsec - t.tv_nsec);
    return dn > margin;
}

// Reads the folder into the map; one that cannot be opened leaves the listing empty.
void Scan(const std::string& folder, Listing* listing) {
    listing->names.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (!std::strcmp(n, ".") || !std::strcmp(n, ".."))
            continue;
        // Plain ASCII names need no conversion, which spares most folders the trip through the
        // code page.
        bool ascii = true;
        for (const char* p = n; *p && ascii; ++p)
            ascii = static_cast<unsigned char>(*p) < 0x80;
        std::string ansi = ascii ? std::string(n) : Utf8ToAnsi(n);
        if (!ascii && AnsiToUtf8(ansi) != n)
            continue;  // not reachable through an ANSI name
        // "Readme" and "README" share one key, and sorting puts "README" first because capitals
        // precede small letters in byte order.
        auto& spellings = listing->names[FoldName(ansi)];
        spellings.emplace_back(n);
        if (spellings.size() > 1)
            std::sort(spellings.begin(), spellings.end());  // of several spellings, the first in byte order wins
    }
    closedir(dir);
}

// The answer of a listing: the spelling as written when it exists, else the first that matches.
bool Pick(const Listing& l, const std::string& folded, const std::string& written, std::string* stored) {
    auto hit = l.names.find(folded);
    if (hit == l.names.end())
        return false;
    const auto& v = hit->second;
    *stored = std::find(v.begin(), v.end(), written) != v.end() ? written : v.front();
    return true;
}

}  // namespace

std::string FoldName(std::string_view ansi) { return AnsiUpper(ansi); }

// st must be the folder's present status, as it decides whether the cached listing still holds.
// With scan false, a cache that cannot answer returns Unknown and the folder is not read; with
// scan true the answer is Found or Missing.
Lookup LookupName(const std::string& folder, const struct stat& st, const std::string& nameUtf8, bool scan,
                  std::string* stored) {
    std::string folded = FoldName(Utf8ToAnsi(nameUtf8));
    FolderCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.folders.find(folder);
    if (it != c.folders.end()) {
        Listing& l = it->second;
        if (l.trusted && l.dev == st.st_dev && l.ino == st.st_ino && SameTime(l.mtime, st.st_mtim))
            return Pick(l, folded, nameUtf8, stored) ? Lookup::Found : Lookup::Missing;
    }
    if (!scan)
        return Lookup::Unknown;
    // Bounds the memory of the cache by starting over instead of tracking which listing is oldest.
    if (c.folders.size() > 4096)
        c.folders.clear();
    struct timespec now {};
    // Read before the scan, and from the tick clock that Linux file systems commonly stamp with.
    // If it is already past the folder's time, a change made during or after the scan gets a
    // different stamp and is noticed.
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    Listing& l = c.folders[folder];
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    // A listing that is not trusted still answers this call, but the next look-up reads the folder
    // again.
    l.trusted = LaterThan(now, st.st_mtim);
    Scan(folder, &l);
    return Pick(l, folded, nameUtf8, stored) ? Lookup::Found : Lookup::Missing;
}

// Cuts a path into its prefix and components without interpreting "." or "..". "c:\x\y" gives
// drive C, prefix "C:" and parts x, y; "\\SRV\DATA\a" gives the prefix "\\SRV\DATA" and the part
// a.
SplitPath Split(std::string_view full) {
    SplitPath sp;
    size_t pos = 0;
    // Tested before the server form, which would otherwise take "." for a server name.
    if (full.size() >= 4 && IsSep(full[0]) && IsSep(full[1]) && full[2] == '.' && IsSep(full[3])) {
        sp.device = true;
        sp.prefix = "\\\\.";
        pos = 4;
    } else if (full.size() >= 2 && IsSep(full[0]) && IsSep(full[1])) {
        pos = 2;
        auto next = [&](std::string* out) {
            while (pos < full.size() && IsSep(full[pos]))
                ++pos;
            size_t end = pos;
            while (end < full.size() && !IsSep(full[end]))
                ++end;
            *out = std::string(full.substr(pos, end - pos));
            pos = end;
        };
        next(&sp.server);
        next(&sp.share);
        sp.prefix = "\\\\" + sp.server;
        if (!sp.share.empty())
            sp.prefix += "\\" + sp.share;
    } else if (full.size() >= 2 && IsLetter(full[0]) && full[1] == ':') {
        sp.drive = Upper(full[0]);
        sp.prefix = std::string(1, sp.drive) + ":";
        pos = 2;
    }
    while (pos < full.size()) {
        while (pos < full.size() && IsSep(full[pos]))
            ++pos;
        size_t end = pos;
        while (end < full.size() && !IsSep(full[end]))
            ++end;
        if (end > pos)
            sp.parts.emplace_back(full.substr(pos, end - pos));
        pos = end;
    }
    // The separator of a bare root such as "C:\" does not count as trailing.
    sp.trailing = !full.empty() && IsSep(full.back()) && !sp.parts.empty();
    return sp;
}

std::string CurrentDirectory() {
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.cwd;
}

// Gives the letter in upper case, or 0 for a path without a drive, such as a share.
char DriveOf(std::string_view full) {
    return full.size() >= 2 && IsLetter(full[0]) && full[1] == ':' ? Upper(full[0]) : 0;
}

// Makes a path absolute by text alone, without touching the disk. With "C:\work\sub" as current
// directory, "..\a.\b.txt " becomes "C:\work\a\b.txt".
std::string FullWindowsPath(std::string_view input) {
    // The text ends at the first NUL, as it would for a C caller; without one, find gives npos and
    // the minimum keeps the full length.
    std::string_view raw = input.substr(0, std::min(input.find('\0'), input.size()));
    std::string path(raw);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // "\\?\C:\x" and "\\?\UNC\server\share" are the long forms of the plain paths.
    if (path.rfind("\\\\?\\", 0) == 0) {
        path.erase(0, 4);
        if (path.size() >= 4 && NamesEqual(path.substr(0, 4), "UNC\\"))
            path = "\\\\" + path.substr(4);
    }
    if (path.rfind("\\\\.\\", 0) == 0)
        return path;  // a device keeps its name

    std::string prefix;
    std::vector<std::string> parts;
    std::string_view rest;
    // Starts from an existing directory, so that a following ".." climbs through its components.
    auto adopt = [&](const std::string& base) {
        SplitPath b = Split(base);
        prefix = b.prefix;
        parts = b.parts;
    };
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        SplitPath unc = Split(path);
        prefix = unc.prefix;
        // re-split the part after the share ourselves so that ".." stays within it
        size_t skip = 2, seen = 0;
        // Steps over server and share: in "\\SRV\DATA\a\..\b" it stops at index 10 and leaves
        // "\a\..\b". The share is then outside the components that ".." can remove.
        while (skip < path.size() && seen < 2) {
            while (skip < path.size() && path[skip] == '\\')
                ++skip;
            while (skip < path.size() && path[skip] != '\\')
                ++skip;
            ++seen;
        }
        rest = std::string_view(path).substr(std::min(skip, path.size()));
    } else if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        char drive = Upper(path[0]);
        rest = std::string_view(path).substr(2);
        // "C:foo" is relative to the current directory if that is on drive C, and to the root of C
        // otherwise.
        if (rest.empty() || rest[0] != '\\') {
            std::string cwd = CurrentDirectory();
            if (DriveOf(cwd) == drive)
                adopt(cwd);
            else
                prefix = std::string(1, drive) + ":";
        } else {
            prefix = std::string(1, drive) + ":";
        }
    } else if (!path.empty() && path[0] == '\\') {
        // A leading separator means the root of the current drive or share, so only the prefix is
        // taken over.
        std::string cwd = CurrentDirectory();
        prefix = Split(cwd).prefix;
        rest = path;
    } else {
        adopt(CurrentDirectory());
        rest = path;
    }

    // Walk the components: "." stays, ".." climbs but never above the root, and names lose
    // trailing dots and blanks as Windows drops them.
    std::vector<std::string_view> pieces;
    size_t pos = 0;
    // Running up to and including the size gives an empty last piece after a closing separator, as
    // in "a\b\"; the test for the last name below allows for it.
    while (pos <= rest.size()) {
        size_t end = rest.find('\\', pos);
        if (end == std::string_view::npos)
            end = rest.size();
        pieces.push_back(rest.substr(pos, end - pos));
        pos = end + 1;
    }
    bool trailing = !rest.empty() && rest.back() == '\\';
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string_view p = pieces[i];
        bool last = i + 1 == pieces.size() || (i + 2 == pieces.size() && pieces.back().empty());
        if (p.empty() || p == ".")
            continue;
        if (p == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        std::string name(p);
        // The final name loses its whole run of dots and blanks: "a.txt. ." becomes "a.txt". A
        // name followed by a separator loses a single dot, so "dir.\x" gives "dir" while "dir..\x"
        // keeps both.
        if (last && !trailing) {
            while (!name.empty() && (name.back() == '.' || name.back() == ' '))
                name.pop_back();
        } else if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') {
            name.pop_back();
        }
        if (!name.empty())
            parts.push_back(std::move(name));
    }

    std::string out = prefix;
    // A root keeps its separator: "C:" becomes "C:\" and "\\SRV\DATA" gains one too.
    if (parts.empty()) {
        if (DriveOf(out))
            out += '\\';
        else if (out.size() > 2)
            out += '\\';
        return out;
    }
    for (const std::string& p : parts) {
        out += '\\';
        out += p;
    }
    if (trailing)
        out += '\\';
    return out;
}

// Finds the stored spelling of each component below the machine root. The result need not exist:
// from the first missing component on, names are appended as written, so callers can create the
// file. A device path gives an empty string.
std::string ToLinuxPath(std::string_view windowsPath) {
    SplitPath sp = Split(FullWindowsPath(windowsPath));
    if (sp.device)
        return {};
    const std::string& root = MachineRoot();
    std::string base;
    std::vector<std::string> parts;
    if (sp.drive) {
        // A connected letter leads to the folder of its share under unc, another one to its own
        // folder, such as "drive_c" for C.
        std::string unc = ConnectionOf(sp.drive);
        if (!unc.empty()) {
            SplitPath share = Split(unc);
            base = root + "/unc";
            parts.push_back(share.server);
            parts.push_back(share.share);
        } else {
            base = root + "/drive_" + char(sp.drive + 32);
        }
    } else {
        base = root + "/unc";
        parts.push_back(sp.server);
        parts.push_back(sp.share);
    }
    for (auto& p : sp.parts)
        parts.push_back(std::move(p));

    std::string cur = base;
    struct stat st {};
    // From here on, exists means that cur is a folder and that st holds its status; LookupName
    // relies on both.
    bool exists = stat(cur.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    size_t remaining = parts.size();
    for (const std::string& ansi : parts) {
        bool last = --remaining == 0;
        if (ansi.empty() || ansi == "." || ansi == "..")
            continue;  // never leaves the folder it is in
        std::string name = AnsiToUtf8(ansi);
        if (!exists) {
            cur += "/" + name;
            continue;
        }
        // A listing known to be current answers without touching the folder; otherwise the name
        // as written is tried before the folder is read.
        std::string stored;
        Lookup found = LookupName(cur, st, name, false, &stored);
        if (found == Lookup::Unknown) {
            std::string candidate = cur + "/" + name;
            struct stat cst {};
            // When the name exists just as written, the folder need not be read, and the status
            // obtained here serves the next step.
            if (stat(candidate.c_str(), &cst) == 0) {
                cur = std::move(candidate);
                st = cst;
                exists = S_ISDIR(st.st_mode);
                continue;
            }
            // lstat succeeding after stat reported ENOENT means the link is there but its target
            // is not, so the name is kept as written.
            if (errno != ENOENT || lstat(candidate.c_str(), &cst) == 0) {
                cur = std::move(candidate);  // a dangling link or an unreadable name
                exists = false;
                continue;
            }
            found = LookupName(cur, st, name, true, &stored);
        }
        if (found == Lookup::Missing) {
            cur += "/" + name;
            exists = false;
            continue;
        }
        cur += "/" + stored;
        // Nothing reads the status after the last component, so that stat is skipped.
        exists = !last && stat(cur.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return cur;
}

// The way back from ToLinuxPath, worked out from the text without following links.
// "<root>/drive_c/Temp/a" gives "C:\Temp\a"; a path outside the root, or the root itself, gives an
// empty string. A file on a connected drive comes back under its server and share, not its letter.
std::string ToWindowsPath(const std::string& linuxPath) {
    if (linuxPath.empty() || linuxPath[0] != '/')
        return {};
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < linuxPath.size()) {
        size_t end = linuxPath.find('/', pos);
        if (end == std::string::npos)
            end = linuxPath.size();
        std::string p = linuxPath.substr(pos, end - pos);
        pos = end + 1;
        if (p.empty() || p == ".")
            continue;
        if (p == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(p));
    }
    std::vector<std::string> rootParts;
    const std::string& root = MachineRoot();
    pos = 0;
    while (pos < root.size()) {
        size_t end = root.find('/', pos);
        if (end == std::string::npos)
            end = root.size();
        if (end > pos)
            rootParts.push_back(root.substr(pos, end - pos));
        pos = end + 1;
    }
    if (parts.size() <= rootParts.size())
        return {};
    for (size_t i = 0; i < rootParts.size(); ++i)
        if (parts[i] != rootParts[i])
            return {};
    const std::string& top = parts[rootParts.size()];
    std::string out;
    size_t first = rootParts.size() + 1;
    if (top.size() == 7 && top.rfind("drive_", 0) == 0 && top[6] >= 'a' && top[6] <= 'z') {
        out = std::string(1, char(top[6] - 32)) + ":";
        if (first == parts.size())
            return out + "\\";
    } else if (top == "unc") {
        if (first == parts.size())
            return {};
        // One separator here and the one the loop puts before the server make the leading pair.
        out = "\\";
    } else {
        return {};
    }
    for (size_t i = first; i < parts.size(); ++i)
        out += "\\" + Utf8ToAnsi(parts[i]);
    return out;
}

}  // namespace plat

// ---- the current directory ------------------------------------------------------------------------------

using namespace plat;

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyOut(CurrentDirectory(), lpBuffer, nBufferLength);
}

// The folder must exist, but only the stored Windows text changes; the Linux working directory of
// the process stays where it was.
BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    if (!lpPathName || !*lpPathName)
        return Fail(ERROR_INVALID_PARAMETER);
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpPathName, &t, &error))
        return Fail(error);
    struct stat st {};
    if (stat(t.linux.c_str(), &st) != 0)
        return Fail(MissingError(t.linux));
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    std::string dir = t.full;
    // Drops a closing separator except for a drive root, whose three characters "C:\" must stay
    // whole.
    if (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cwd = dir;
    return TRUE;
}
