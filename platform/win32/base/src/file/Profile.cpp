// Profile (INI) files. A bare file name lives in the Windows folder. Reads take the file as it is
// now; writes take a lock of the root for that file, re-read it, change it and replace it whole,
// so writers in several processes lose no update.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file/FileInternal.h"
#include "plat/IniFile.h"
#include "plat/Paths.h"
#include "plat/Root.h"
#include "plat/Shared.h"

using namespace plat;

namespace {

// The Linux path of a profile file, or false when it lies outside the known drives.
bool ProfilePath(LPCSTR fileName, std::string* linux, uint32_t* error) {
    if (!fileName || !*fileName) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::string name = fileName;
    if (name.find_first_of("\\/:") == std::string::npos)
        name = std::string(kWindowsFolder) + "\\" + name;
    Target t;
    if (!ResolveTarget(name.c_str(), &t, error))
        return false;
    *linux = t.linux;
    return true;
}

// The file's text. A file that exists but cannot be read is an error (*error, a Windows code),
// never an empty file: a write would otherwise replace it with only the new key.
ReadOutcome LoadText(const std::string& linux, std::string* text, uint32_t* error) {
    int err = 0;
    ReadOutcome outcome = ReadFileWhole(linux, text, &err);
    if (outcome == ReadOutcome::Failed)
        *error = err == EIO ? ERROR_READ_FAULT : ErrnoToError(err, linux);
    return outcome;
}

// For the readers: an unreadable file answers like an empty one, with its error as the last error.
IniFile Load(const std::string& linux, bool* failed = nullptr) {
    std::string text;
    uint32_t error = 0;
    bool bad = LoadText(linux, &text, &error) == ReadOutcome::Failed;
    if (bad)
        SetLastError(error);
    if (failed)
        *failed = bad;
    return IniFile::Parse(text);
}

std::string Unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// A value into the caller's buffer: cut to nSize - 1 characters.
DWORD PutString(const std::string& value, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// A list of names, each ended by NUL, the whole ended by a second NUL. When it does not fit, it is
// cut, still double-NUL terminated, and the answer is nSize - 2.
DWORD PutList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    std::string data;
    for (const std::string& s : items) {
        data += s;
        data += '\0';
    }
    if (data.size() + 1 <= size) {
        std::memcpy(buffer, data.data(), data.size());
        buffer[data.size()] = 0;
        if (data.empty() && size > 1)
            buffer[1] = 0;
        return static_cast<DWORD>(data.size());
    }
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, data.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

std::string LockFileFor(const std::string& linux) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : linux) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "locks/profile-%016llx.lock", static_cast<unsigned long long>(h));
    return RootFile(name);
}

// Runs a change on the file under its lock and writes the result back.
template <class Change>
BOOL Modify(LPCSTR fileName, Change change) {
    std::string linux;
    uint32_t error = 0;
    if (!ProfilePath(fileName, &linux, &error))
        return Fail(error);
    std::string folder = linux.substr(0, linux.find_last_of('/'));
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    FileLock lock(LockFileFor(linux));
    std::string text;
    ReadOutcome outcome = LoadText(linux, &text, &error);
    if (outcome == ReadOutcome::Failed)
        return Fail(error);  // the file is left as it is
    const bool found = outcome == ReadOutcome::Read;
    IniFile ini = IniFile::Parse(text);
    std::string before = ini.Text();
    change(ini);
    std::string after = ini.Text();
    if (after == before && (found || after.empty()))
        return TRUE;  // nothing changed: the file is not touched (nor made)
    if (stat(linux.c_str(), &st) == 0 && IsReadOnly(linux, st))
        return Fail(ERROR_ACCESS_DENIED);
    if (!WriteFileAtomically(linux, after))
        return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    std::string linux;
    uint32_t error = 0;
    bool reachable = ProfilePath(lpFileName, &linux, &error);
    bool failed = false;
    IniFile ini = reachable ? Load(linux, &failed) : IniFile::Parse("");
    if (!lpAppName)
        return PutList(ini.Sections(), lpReturnedString, nSize);
    if (!lpKeyName)
        return PutList(ini.Keys(lpAppName), lpReturnedString, nSize);
    if (auto v = ini.Get(lpAppName, lpKeyName))
        return PutString(Unquote(*v), lpReturnedString, nSize);
    std::string def = lpDefault ? lpDefault : "";
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    if (!failed)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return PutString(def, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName)
        return static_cast<UINT>(nDefault);
    std::string linux;
    uint32_t error = 0;
    if (!ProfilePath(lpFileName, &linux, &error))
        return static_cast<UINT>(nDefault);
    auto v = Load(linux).Get(lpAppName, lpKeyName);
    if (!v)
        return static_cast<UINT>(nDefault);
    std::string s = Unquote(*v);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int64_t value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i++] - '0');
        if (value > 0xFFFFFFFFll)
            value = 0xFFFFFFFFll;  // no wrap-around into a surprise
    }
    return static_cast<UINT>(negative ? -value : value);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName) {
    std::string linux;
    uint32_t error = 0;
    if (!lpAppName || !ProfilePath(lpFileName, &linux, &error))
        return PutList({}, lpReturnedString, nSize);
    IniFile ini = Load(linux);
    std::vector<std::string> lines;
    for (const auto& [key, value] : ini.Entries(lpAppName))
        lines.push_back(key + "=" + value);
    return PutList(lines, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
    std::string linux;
    uint32_t error = 0;
    if (!ProfilePath(lpFileName, &linux, &error))
        return PutList({}, lpszReturnBuffer, nSize);
    return PutList(Load(linux).Sections(), lpszReturnBuffer, nSize);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName) {
        // all NULL: a request to flush the cache, which this implementation does not keep
        return !lpKeyName && !lpString ? TRUE : Fail(ERROR_INVALID_PARAMETER);
    }
    std::string section = lpAppName;
    std::string key = lpKeyName ? lpKeyName : "";
    std::string value = lpString ? lpString : "";
    return Modify(lpFileName, [&](IniFile& ini) {
        if (!lpKeyName)
            ini.DeleteSection(section);
        else if (!lpString)
            ini.DeleteKey(section, key);
        else
            ini.Set(section, key, value);
    });
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string section = lpAppName;
    std::vector<std::string> lines;
    for (const char* p = lpString; p && *p; p += std::strlen(p) + 1)
        lines.emplace_back(p);
    bool remove = lpString == nullptr;
    return Modify(lpFileName, [&](IniFile& ini) {
        if (remove)
            ini.DeleteSection(section);
        else
            ini.ReplaceSection(section, lines);
    });
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize) {
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}
