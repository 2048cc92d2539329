#include "CodecSettings.h"

namespace {
const char kMixerKey[] = "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer";
}

DWORD ReadMixerValue(LPCSTR name) {
    // Read access only: a user without rights on the machine's keys still gets the values.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMixerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return 0;
    return value;
}

BOOL ReadTimecodeSetting() { return ReadMixerValue("Timecode") != 0 ? TRUE : FALSE; }
