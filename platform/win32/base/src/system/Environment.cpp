// The Windows environment of the process, and the machine's and user's names.
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "w32kernel.h"
#include "w32system.h"

// Answers the Windows environment and name calls from three layers, which Lookup tries in order:
// changes recorded by SetEnvironmentVariableA, fixed values of the emulated machine, then the
// Linux environment. Changes stay in a map of this process and are not written back to environ, so
// getenv does not see them. GetEnvironmentVariableA and ExpandEnvironmentStringsA both go through
// Lookup and so agree on each value. The computer and user names come from machine settings and
// serve both the variables and the two name calls.
extern char** environ;

namespace {

// Orders names without regard to case, so "Path" and "PATH" share one entry in the map.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// What SetEnvironmentVariableA changed: a value, or nullopt for a removed variable.
std::mutex g_lock;
// The map is never deleted, so calls made while the process exits still find it. Hold g_lock for
// as long as the reference or an iterator is in use.
std::map<std::string, std::optional<std::string>, NameLess>& Changes() {
    static auto* changes = new std::map<std::string, std::optional<std::string>, NameLess>;
    return *changes;
}

std::string ComputerName() {
    std::string name = plat::MachineSetting("Machine", "ComputerName", "KAVLO-PC");
    // An empty setting falls back too, so the name always has at least one character.
    if (name.empty())
        name = "KAVLO-PC";
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    // Only ASCII letters are raised; accented ANSI bytes stay as they are.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return name;
}

// Unlike ComputerName, this keeps the case and may return an empty name.
std::string UserName() {
    std::string name = plat::MachineSetting("Machine", "UserName", "Editor");
    if (name.size() > UNLEN)
        name.resize(UNLEN);
    return name;
}

// The variables that describe the emulated machine, never taken from Linux.
std::optional<std::string> MachineVariable(const std::string& name) {
    auto is = [&](const char* n) { return strcasecmp(name.c_str(), n) == 0; };
    const std::string windows = plat::kWindowsFolder;
    if (is("windir") || is("SystemRoot"))
        return windows;
    if (is("SystemDrive") || is("HOMEDRIVE"))
        return std::string("C:");
    if (is("TEMP") || is("TMP"))
        return windows + "\\TEMP";
    if (is("PATH"))
        return windows + "\\SYSTEM32;" + windows;
    if (is("ComSpec"))
        return windows + "\\SYSTEM32\\CMD.EXE";
    if (is("OS"))
        return std::string("Windows_NT");
    if (is("PROCESSOR_ARCHITECTURE"))
        return std::string("x86");
    // Level 6 and revision 0803 (model 8, stepping 3) repeat what GetSystemInfo reports; change
    // them together.
    if (is("PROCESSOR_LEVEL"))
        return std::string("6");
    if (is("PROCESSOR_REVISION"))
        return std::string("0803");
    if (is("PROCESSOR_IDENTIFIER"))
        return std::string("x86 Family 6 Model 8 Stepping 3, GenuineIntel");
    if (is("NUMBER_OF_PROCESSORS"))
        return std::string("1");
    if (is("COMPUTERNAME") || is("USERDOMAIN"))
        return ComputerName();
    if (is("USERNAME"))
        return UserName();
    return std::nullopt;
}

// Tries the exact spelling first, then takes the first entry of environ that matches without case:
// "home" finds HOME.
std::optional<std::string> LinuxVariable(const std::string& name) {
    std::string linuxName = plat::AnsiToUtf8(name);
    if (const char* v = std::getenv(linuxName.c_str()))
        return plat::Utf8ToAnsi(v);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Comparing the lengths first keeps "HOME" from matching an entry such as "HOMEPAGE=x".
        if (eq && static_cast<size_t>(eq - *e) == linuxName.size() &&
            strncasecmp(*e, linuxName.c_str(), linuxName.size()) == 0)
            return plat::Utf8ToAnsi(eq + 1);
    }
    return std::nullopt;
}

std::optional<std::string> Lookup(const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = Changes().find(name);
        // A removed variable is found here as nullopt and returned as such, which hides any
        // machine or Linux value of that name.
        if (it != Changes().end())
            return it->second;
    }
    if (auto v = MachineVariable(name))
        return v;
    return LinuxVariable(name);
}

// Works in one pass and does not expand inserted values again. In "100% of %OS%" the name " of "
// is unknown, so "% of " is kept and the second '%' opens OS, giving "100% of Windows_NT".
std::string Expand(const char* src) {
    std::string out;
    for (const char* p = src; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* close = std::strchr(p + 1, '%');
        if (!close) {
            out += p;
            break;
        }
        std::string name(p + 1, close);
        std::optional<std::string> value;
        if (!name.empty())
            value = Lookup(name);
        if (value) {
            out += *value;
            p = close + 1;
        } else {
            // Not a variable: the text stays, and its closing '%' may open the next name.
            out.append(p, close);
            p = close;
        }
    }
    return out;
}

}  // namespace

// The result has two meanings. For "Windows_NT", a size of 11 copies the value and returns 10,
// while a size of 10 leaves the buffer alone and returns 11.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    if (!lpName || !*lpName) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::optional<std::string> value = Lookup(lpName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const DWORD need = static_cast<DWORD>(value->size() + 1);
    if (!lpBuffer || nSize < need)
        return need;  // the size that would do, terminator included
    std::memcpy(lpBuffer, value->c_str(), need);
    if (value->empty())
        SetLastError(ERROR_SUCCESS);  // tells an empty value from a missing one
    return need - 1;
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
    // The search starts at the second character, so a name may begin with '=' but not contain one
    // later.
    if (!lpName || !*lpName || std::strchr(lpName + 1, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    if (lpValue)
        Changes()[lpName] = std::string(lpValue);
    else
        Changes()[lpName] = std::nullopt;
    return TRUE;
}

// Returns the size with the terminator whether or not the text was copied, so callers must compare
// it with nSize.
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out = Expand(lpSrc);
    const DWORD need = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= need)
        std::memcpy(lpDst, out.c_str(), need);
    return need;
}

// For "KAVLO-PC" a short buffer sets *nSize to 9, and success sets it to 8. A null buffer is
// accepted only with size 0, as a query.
BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize || (!lpBuffer && *nSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = ComputerName();
    if (*nSize < name.size() + 1) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer || (!lpBuffer && *pcbBuffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = UserName();
    const DWORD need = static_cast<DWORD>(name.size() + 1);
    if (*pcbBuffer < need) {
        *pcbBuffer = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), need);
    *pcbBuffer = need;  // the terminator counts here, unlike GetComputerName
    return TRUE;
}
