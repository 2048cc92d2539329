// The title library's choice of back end for a test: the stand-in designer, which a test answers
// in its own process, or the title designer program, which only the tests that drive it start.
#pragma once
#include <windows.h>

namespace titler_kit {

// Set before the titler is made: the library reads it once, when it is created.
inline void UseStandInDesigner(bool standIn = true) {
    HKEY key = NULL;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Title Library", 0, NULL, 0,
                          KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    const DWORD value = standIn ? 1 : 0;
    ::RegSetValueExA(key, "Stand-in", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
}

}  // namespace titler_kit
