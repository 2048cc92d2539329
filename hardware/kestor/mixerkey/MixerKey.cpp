/*
 * Opens one fixed key under HKEY_LOCAL_MACHINE for each read or write and closes it before
 * returning, so no handle is kept between calls. A handle taken from Open directly belongs to the
 * caller, who must close it.
 */
#include "MixerKey.h"

const char MixerKey::kPath[] = "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer";

HKEY MixerKey::Open(bool readOnly) {
    HKEY key = NULL;
    if (readOnly) {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return NULL;
        return key;
    }
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, const_cast<LPSTR>("Class type"), REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &key, &disposition) != ERROR_SUCCESS)
        return NULL;
    return key;
}

bool MixerKey::Read(const char* name, DWORD* value, bool readOnly, DWORD* type, DWORD* size) {
    HKEY key = Open(readOnly);
    if (!key)
        return false;
    // Goes in as the room in value and comes back as the size of the stored data.
    DWORD readType = 0, readSize = sizeof *value;
    const bool ok = RegQueryValueExA(key, name, NULL, &readType, reinterpret_cast<BYTE*>(value), &readSize) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    // Type and size are handed out even when the query failed, but stay untouched when the key did
    // not open.
    if (type)
        *type = readType;
    if (size)
        *size = readSize;
    return ok;
}

bool MixerKey::Write(const char* name, DWORD value) {
    HKEY key = Open(false);
    if (!key)
        return false;
    const bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}
