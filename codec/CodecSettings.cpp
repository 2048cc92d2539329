#include "CodecSettings.h"

#include "MixerKey.h"

DWORD ReadMixerValue(LPCSTR name) {
    // Read access only: a user without rights on the machine's keys still gets the values.
    DWORD value = 0, type = 0, size = 0;
    if (!MixerKey::Read(name, &value, true, &type, &size) || type != REG_DWORD || size != sizeof value)
        return 0;
    return value;
}

BOOL ReadTimecodeSetting() { return ReadMixerValue("Timecode") != 0 ? TRUE : FALSE; }
