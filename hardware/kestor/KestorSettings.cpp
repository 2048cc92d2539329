/*
 * Reads and writes single DWORD settings in the registry and turns frame counts into text. Both
 * read functions can also write: a setting that cannot be read is stored as 0, and the caller gets
 * the same 0 as for a stored one. The mixer pair leaves the key handle to MixerKey, while the
 * general pair opens and closes its own for the root it is given.
 */
#include "KestorSettings.h"

#include <cstdio>

#include "MixerKey.h"

int RegWriteDword(HKEY root, const char* subkey, const char* name, DWORD value) {
    HKEY key = NULL;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, subkey, 0, const_cast<LPSTR>("Class type"), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        NULL, &key, &disposition) != ERROR_SUCCESS)
        return 0;
    const bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? 1 : 0;
}

DWORD RegReadDword(HKEY root, const char* subkey, const char* name) {
    DWORD value = 0, size = sizeof(value), disposition = 0;
    HKEY key = NULL;
    bool ok = RegCreateKeyExA(root, subkey, 0, const_cast<LPSTR>("Class type"), REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, NULL, &key, &disposition) == ERROR_SUCCESS;
    // The value's type is not asked for; size limits the copy to 4 bytes, so longer data fails
    // here and is replaced by 0 below.
    if (ok)
        ok = RegQueryValueExA(key, name, NULL, NULL, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    if (!ok) {
        value = 0;
        RegWriteDword(root, subkey, name, 0);
    }
    // RegWriteDword above used a handle of its own; key is still NULL when the open failed.
    if (key)
        RegCloseKey(key);
    return value;
}

int WriteMixerSetting(const char* name, DWORD value) { return MixerKey::Write(name, value) ? 1 : 0; }

DWORD ReadMixerSetting(const char* name) {
    DWORD value = 0;
    if (!MixerKey::Read(name, &value, false)) {
        // A failed query may have touched value, so it is cleared again before it is returned.
        value = 0;
        MixerKey::Write(name, 0);
    }
    return value;
}

void FormatFrameTime(CString& target, int frames, int keepLeading, int fps) {
    if (fps <= 0)
        fps = 1;  // nobody asks for a rate of 0; it must not divide by zero
    const int seconds = frames / fps;
    char text[64];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60,
                  frames % fps);
    // 1234 frames at 25 fps give "00:00:49:09", and p moves on to "49:09"; for 0 frames the p[1]
    // test stops it at the last "0".
    const char* p = text;
    if (!keepLeading)
        while ((*p == '0' || *p == ':') && p[1])
            ++p;
    target = p;
}

void SerializeString(CString& text, CArchive& ar) {
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

void KestorTrace(const char*, ...) {}
