#include "CodecSettings.h"

#include "MixerKey.h"

DWORD ReadMixerValue(LPCSTR name) {
    // Full access, the key made when missing; a user without rights on the machine's keys still
    // gets the values through a key opened for reading.
    HKEY key = MixerKey::Open(false);
    if (!key)
        key = MixerKey::Open(true);
    if (!key)
        return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const bool read = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!read || type != REG_DWORD || size != sizeof value)
        return 0;
    return value;
}

BOOL ReadTimecodeSetting() { return ReadMixerValue("Timecode") != 0 ? TRUE : FALSE; }
