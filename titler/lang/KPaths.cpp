/*
 * Tests, splits and rebuilds Windows paths as text, resolves relative ones against a base,
 * translates between drive letters and network shares, and counts the number at the end of a file
 * name up or down. Most functions split their input through PathParts and write the result back
 * into the CString they were given. The share functions ask Windows for the current connections,
 * so their answers depend on the drives mapped at that moment. No state is kept between calls.
 */
#include "lang/KPaths.h"

#include <cstring>
#include <mbstring.h>
#include <string>
#include <vector>
#include <windows.h>

#include "app/TarsoFiles.h"

namespace {

// The pieces keep their separators: "C:\a\b.txt" gives "C:", "\a\", "b" and ".txt", so joining
// them restores the path. A null path counts as empty.
struct PathParts {
    char drive[_MAX_DRIVE];
    char dir[_MAX_DIR];
    char name[_MAX_FNAME];
    char ext[_MAX_EXT];

    explicit PathParts(const char* path) { _splitpath(path ? path : "", drive, dir, name, ext); }
};

CString Join(const char* drive, const char* dir, const char* name, const char* ext) {
    char joined[_MAX_PATH];
    _makepath(joined, drive, dir, name, ext);
    return CString(joined);
}

// Accepts "\" and the form "C:\", the two texts that would change meaning without their last
// backslash.
bool IsRootText(const CString& text) {
    return text == "\\" || (text.GetLength() == 3 && text[1] == ':' && text[2] == '\\');
}

// One trailing backslash removed unless the text is a root.
void StripTrailing(CString& text) {
    int n = text.GetLength();
    if (n > 0 && text[n - 1] == '\\' && !IsRootText(text))
        text = text.Left(n - 1);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return std::strlen(text) >= n && _strnicmp(text, prefix, n) == 0;
}

}  // namespace

// The second character is read only when the first is a backslash, so an empty text is not read
// past its end.
BOOL path_is_unc(const char* path) { return path && path[0] == '\\' && path[1] == '\\'; }

BOOL path_is_absolute(const char* path) {
    if (!path)
        return FALSE;
    // "C:x" and "\dir" do not count as absolute, since each still depends on a current folder or
    // drive.
    return path_is_unc(path) || (path[0] && path[1] == ':' && path[2] == '\\');
}

BOOL path_is_root(const char* path) { return path && *path && IsRootText(CString(path)); }

BOOL path_has_dot(const char* path) { return path && std::strchr(path, '.') != nullptr; }

BOOL path_has_drive(const char* path) { return PathParts(path).drive[0] != 0; }

// The directory must be given without a trailing backslash, unless it is a root, because
// path_directory strips it from the other side. The comparison is case-sensitive.
BOOL path_in_directory(const char* path, const char* directory) {
    if (!path || !*path || !directory || !*directory)
        return FALSE;
    CString dir(path);
    path_directory(dir, TRUE);
    return _mbscmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(dir)),
                   reinterpret_cast<const unsigned char*>(directory)) == 0;
}

void path_file_title(CString& path) {
    char title[256];
    title[0] = 0;
    // A nonzero result means failure, and the path then becomes empty.
    if (GetFileTitleA(path, title, sizeof title) != 0)
        title[0] = 0;
    path = title;
}

void path_directory(CString& path, BOOL strip) {
    PathParts parts(path);
    CString result(parts.drive);
    result += parts.dir;
    if (strip)
        StripTrailing(result);
    path = result;
}

// Unlike path_directory this leaves out the drive: "C:\a\b.txt" stripped gives "\a".
void path_parent_dir(CString& path, BOOL strip) {
    PathParts parts(path);
    CString result(parts.dir);
    if (strip)
        StripTrailing(result);
    path = result;
}

void path_drive(CString& path) { path = PathParts(path).drive; }

void path_name_ext(CString& path) {
    PathParts parts(path);
    path = CString(parts.name) + parts.ext;
}

void path_name(CString& path) { path = PathParts(path).name; }

void path_extension(CString& path) { path = PathParts(path).ext; }

// The extension may come with or without its dot, as _makepath adds a missing one.
void path_set_extension(CString& path, const char* extension) {
    if (path.IsEmpty())
        return;
    PathParts parts(path);
    path = Join(parts.drive, parts.dir, parts.name, extension);
}

void path_split(const char* path, CString& drive, CString& directory, CString& name,
                CString& extension) {
    PathParts parts(path);
    drive = parts.drive;
    directory = parts.dir;
    StripTrailing(directory);
    name = parts.name;
    extension = parts.ext;
}

// "C:\a\b.txt" gives "C:" and "\a\b"; the extension is dropped.
void path_split_drive_stem(const char* path, CString& drive, CString& rest) {
    PathParts parts(path);
    drive = parts.drive;
    rest = parts.dir;
    StripTrailing(rest);
    // A root keeps its one backslash (no doubled separator before the name).
    if (rest.IsEmpty() || rest[rest.GetLength() - 1] != '\\')
        rest += '\\';
    rest += parts.name;
}

// An empty path becomes "\", which names a root.
void path_add_backslash(CString& path) {
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
}

// Takes the last part of the base as a folder, not a file: base "C:\a\b" with "c.txt" gives
// "C:\a\b\c.txt". Returns 0, leaving result untouched, when the path cannot be combined with the
// base.
int path_resolve(CString& result, const char* base, const char* path, BOOL within) {
    if (!path)
        path = "";
    if (path_is_unc(path) || (path[0] && path[1] == ':' && path[2] == '\\')) {
        result = path;
        return 1;
    }
    PathParts baseParts(base);
    CString baseFolder(baseParts.dir);
    StripTrailing(baseFolder);
    // Emptied so that adding the last part gives "\b" and not "\\b" for base "C:\b".
    if (baseFolder == "\\")
        baseFolder.Empty();
    // With an empty path the base's last part is left out, so "C:\a\b" yields "C:\a\".
    if (*path) {
        CString last = CString(baseParts.name) + baseParts.ext;
        if (!last.IsEmpty())
            baseFolder += "\\" + last;
    }
    PathParts pathParts(path);
    CString pathDir(pathParts.dir);
    StripTrailing(pathDir);

    CString drive;
    if (pathParts.drive[0]) {
        // A path such as "C:x" carries a drive but no root. It can be resolved only against a base
        // on the same drive, and never against a network share.
        if (_stricmp(pathParts.drive, baseParts.drive) != 0 || path_is_unc(base))
            return 0;
        drive = pathParts.drive;
    } else {
        drive = baseParts.drive;
    }

    CString folder;
    if (within) {
        bool absolute = !pathDir.IsEmpty() && pathDir[0] == '\\';
        // A folder starting at the root cannot be appended to the base folder, so it is accepted
        // only when the base is itself the root.
        if (absolute && !baseFolder.IsEmpty())
            return 0;
        folder = baseFolder;
        if (!pathDir.IsEmpty()) {
            if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && pathDir[0] != '\\')
                folder += '\\';
            folder += pathDir;
        }
    } else {
        // Without within, a folder in the path replaces the base folder: base "C:\a\b" and
        // "x\c.txt" give "C:\x\c.txt", where within would give "C:\a\b\x\c.txt".
        folder = pathDir.IsEmpty() ? baseFolder : pathDir;
    }

    CString out(drive);
    if (!folder.IsEmpty()) {
        if (folder[0] != '\\')
            out += '\\';
        out += folder;
    }
    path_add_backslash(out);
    out += pathParts.name;
    out += pathParts.ext;
    result = out;
    return 1;
}

void path_make_relative(CString& path, const char* base) {
    if (!path_is_absolute(path) || !base || !*base)
        return;
    CString prefix(base);
    // The added backslash makes the match end at a whole folder name, so base "C:\a" does not
    // match "C:\ab\c". The base is therefore expected without one.
    prefix += '\\';
    if (StartsWithNoCase(path, prefix))
        path = path.Mid(prefix.GetLength());
}

void path_prepend_dir(CString& path, const char* directory) {
    if (path.IsEmpty() || path_is_absolute(path) || !directory || !*directory)
        return;
    CString result(directory);
    path_add_backslash(result);
    CString rest(path);
    // One leading backslash is dropped, as the directory already ends in one.
    if (!rest.IsEmpty() && rest[0] == '\\')
        rest = rest.Mid(1);
    path = result + rest;
}

int get_network_connection(CString& result, const char* drive) {
    char remote[100];
    DWORD length = sizeof remote;
    if (WNetGetConnectionA(drive, remote, &length) != NO_ERROR)
        return 0;
    result = remote;
    return 1;
}

// Returns 1 also when there is nothing to do. With X: connected to \\server\share, "X:\a" becomes
// "\\server\share\a". A drive without a network connection gives 0 and leaves the path alone.
int path_to_unc(CString& path) {
    if (path.IsEmpty() || path_is_unc(path))
        return 1;
    if (!path_has_drive(path))
        return 0;
    CString drive(path);
    path_drive(drive);
    CString remote;
    if (!get_network_connection(remote, drive))
        return 0;
    path = remote + path.Mid(drive.GetLength());
    return 1;
}

int find_network_drive(CString& result, const char* uncPath) {
    HANDLE enumeration = nullptr;
    if (WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &enumeration) != NO_ERROR)
        return 0;
    std::vector<unsigned char> buffer(5000);
    int found = 0;
    for (;;) {
        // A count of -1 asks for as many entries as fit the buffer. The call overwrites both count
        // and size, so they are set anew for each round.
        DWORD count = static_cast<DWORD>(-1);
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD status = WNetEnumResourceA(enumeration, &count, buffer.data(), &size);
        if (status != NO_ERROR)
            break;
        auto* resources = reinterpret_cast<NETRESOURCEA*>(buffer.data());
        for (DWORD i = 0; i < count; i++) {
            const NETRESOURCEA& r = resources[i];
            // A connection without a drive letter has no local name and cannot serve as a result.
            if (r.lpRemoteName && r.lpLocalName && uncPath &&
                StartsWithNoCase(uncPath, r.lpRemoteName)) {
                result = r.lpLocalName;
                found = 1;
                break;
            }
        }
        if (found)
            break;
    }
    WNetCloseEnum(enumeration);
    return found;
}

int path_from_unc(CString& path) {
    if (path.IsEmpty())
        return 1;
    if (!path_is_unc(path))
        return 0;
    CString drive;
    if (!find_network_drive(drive, path))
        return 0;
    CString remote;
    if (!get_network_connection(remote, drive))
        return 0;
    // The share's length is asked for separately, because find_network_drive returns only the
    // drive. Cutting that many characters leaves the part that follows the drive letter.
    path = drive + path.Mid(remote.GetLength());
    return 1;
}

namespace {
// The start of the run of digits that ends the name, or its length when there is none.
size_t DigitRunStart(const std::string& name) {
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        start--;
    return start;
}
}  // namespace

// "shot" becomes "shot1", "shot09" becomes "shot10" and "shot99" becomes "shot100". Where the
// volume allows no longer name, the all-nines run wraps round to zeros.
void path_increment_number(CString& path) {
    PathParts parts(path);
    std::string name(parts.name);
    size_t start = DigitRunStart(name);
    if (start == name.size()) {
        name += '1';
    } else {
        size_t i = name.size();
        bool carry = true;
        while (carry && i > start) {
            i--;
            if (name[i] == '9') {
                name[i] = '0';
            } else {
                name[i]++;
                carry = false;
            }
        }
        // All nines: the run grows by a digit while the volume allows longer names.
        if (carry && static_cast<int>(name.size()) < GetMaxNameLength(parts.drive))
            name.insert(start, 1, '1');
    }
    path = Join(parts.drive, parts.dir, name.c_str(), parts.ext);
}

void path_decrement_number(CString& path) {
    PathParts parts(path);
    std::string name(parts.name);
    size_t start = DigitRunStart(name);
    if (start == name.size())
        return;
    size_t i = name.size();
    bool borrow = true;
    while (borrow && i > start) {
        i--;
        if (name[i] == '0') {
            name[i] = '9';
        } else {
            name[i]--;
            borrow = false;
        }
    }
    // A borrow left over means the number was all zeros, and the whole run goes. Otherwise a first
    // digit that has just dropped to 0 is removed: "shot10" becomes "shot9" and "shot1" becomes
    // "shot". Zeros that were already leading stay, so "shot05" becomes "shot04".
    if (borrow)
        name.erase(start);
    else if (i == start && name[i] == '0')
        name.erase(start, 1);
    path = Join(parts.drive, parts.dir, name.c_str(), parts.ext);
}
