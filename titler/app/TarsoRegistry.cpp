/*
 * Builds the registry path of the designer's settings and creates or opens that key under the hive
 * it is given. Both key functions take their path from MakeUserRegistryPath, and the caller owns
 * the handle they return and closes it with RegCloseKey.
 */
#include "app/TarsoRegistry.h"

#include "lang/KStrings.h"

CString MakeUserRegistryPath(const char* section) {
    // The maker and program names of the language library, kept once they are there: every
    // registry access of the settings names its key.
    static CString kept;
    CString head = kept;
    if (head.IsEmpty()) {
        CString maker, program;
        load_string(maker, 2443);
        load_string(program, 2446);
        head.Format("Software\\%s\\%s\\", static_cast<LPCSTR>(maker), static_cast<LPCSTR>(program));
        // Kept only when both names are non-empty: a call that comes before the strings can be
        // loaded uses its incomplete head once, and the next call loads them again.
        if (!maker.IsEmpty() && !program.IsEmpty())
            kept = head;
    }
    const char* name = section ? section : "";
    // At most one '@' is dropped, so "@abc" and "abc" name the same key; a null section gives the
    // head alone, ending in its backslash.
    if (*name == '@')
        name++;
    return head + name;
}

HKEY CreateUserRegistryKey(HKEY hive, const char* section) {
    CString path = MakeUserRegistryPath(section);
    HKEY key = nullptr;
    DWORD disposition = 0;
    char keyClass[] = "Defaults for Per-User Data";
    // Also succeeds for a key that already exists; only the disposition tells a new key from an
    // opened one.
    if (RegCreateKeyEx(hive, path, 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
        debug_printf("Could not create user registry key %s\n", section);
        return nullptr;
    }
    if (disposition == REG_CREATED_NEW_KEY)
        debug_printf("Created new user registry key for %s\n", section);
    return key;
}

HKEY RegistryQueryValue(HKEY hive, const char* section) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(hive, MakeUserRegistryPath(section), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

CString GetHiveName(HKEY hive) {
    if (hive == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (hive == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (hive == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (hive == HKEY_USERS)
        return "HKEY_USERS";
    return "";
}
