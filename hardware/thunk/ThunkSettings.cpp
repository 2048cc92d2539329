/*
 * Reads and writes DWORD settings in the registry, addressed by index or by name. An index goes
 * through a fixed table of value names. One entry lives under the current user's preferences, and
 * the others go through MixerKey. A read that finds no DWORD-sized value stores 0 in its place and
 * returns 0, so a caller cannot tell a missing setting from a stored 0.
 */
#include "ThunkSettings.h"

#include "MixerKey.h"

namespace thunk {
namespace {

const char kPreferencesKey[] = "Software\\Velmora Systems\\Kavlo 400\\Preferences";

// The position is the index callers pass, so reordering would redirect them: 4 is "Mixer out
// stream", 9 is "Use Indeo".
const char* const kNames[] = {"ECP compatible", "Video standard",   "Video format", "Port",
                              "Mixer out stream", "Capture out stream", "Using ECP", "Gamma correction",
                              "Timecode",       "Use Indeo",          "Debug RBF"};
constexpr int kCount = sizeof(kNames) / sizeof(kNames[0]);
constexpr int kPreferencesIndex = 9;

// Creates the key when it is absent, so even a read can add it. Returns NULL on failure; otherwise
// the caller closes the key.
HKEY Open(HKEY root, const char* subkey) {
    HKEY key = NULL;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, subkey, 0, const_cast<LPSTR>("Class type"), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        NULL, &key, &disposition) != ERROR_SUCCESS)
        return NULL;
    return key;
}

DWORD ReadDword(HKEY root, const char* subkey, const char* name) {
    DWORD value = 0, size = sizeof(value);
    HKEY key = Open(root, subkey);
    bool ok = key && RegQueryValueExA(key, name, NULL, NULL, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
              size == sizeof(value);
    if (key)
        RegCloseKey(key);
    if (!ok) {
        // A failed or short query may have left bytes in value, so it is cleared before the
        // default is stored.
        value = 0;
        WriteDword(root, subkey, name, 0);
    }
    return value;
}

}  // namespace

int WriteDword(HKEY root, const char* subkey, const char* name, DWORD value) {
    HKEY key = Open(root, subkey);
    if (!key)
        return 0;
    const bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? 1 : 0;
}

DWORD ReadMixerValue(const char* name) {
    DWORD value = 0, size = 0;
    if (!MixerKey::Read(name, &value, false, nullptr, &size) || size != sizeof(value)) {
        value = 0;
        MixerKey::Write(name, 0);
    }
    return value;
}

int WriteMixerValue(const char* name, DWORD value) { return MixerKey::Write(name, value) ? 1 : 0; }

DWORD ReadSetting(int index) {
    if (index < 0 || index >= kCount)
        return 0;
    if (index == kPreferencesIndex)
        return ReadDword(HKEY_CURRENT_USER, kPreferencesKey, kNames[index]);
    return ReadMixerValue(kNames[index]);
}

int WriteSetting(int index, DWORD value) {
    // The preferences entry is read-only here: index 9 returns 0 without touching the registry.
    if (index < 0 || index >= kCount || index == kPreferencesIndex)
        return 0;
    return WriteMixerValue(kNames[index], value);
}

}  // namespace thunk
