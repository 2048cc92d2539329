// The box key that the editor's settings, the hardware library, the thunk library and the codec
// share: HKEY_LOCAL_MACHINE "Software\Velmora Systems\Kavlo 400\Kavlo Mixer". Its readers differ in
// what a failed read means, so each keeps its own rule on top of these calls.
#pragma once
#include "windows.h"

class MixerKey {
public:
    // The key's path under HKEY_LOCAL_MACHINE.
    static const char kPath[];

    // Opens the key; writable opens create it (class "Class type") when missing with full access,
    // read-only ones never create it. NULL when it cannot be opened.
    static HKEY Open(bool readOnly);
    // Queries one value into 4 bytes; false when the key or the value can't be read (a value longer
    // than 4 bytes included). The type and the size read are returned when asked for.
    static bool Read(const char* name, DWORD* value, bool readOnly, DWORD* type = nullptr, DWORD* size = nullptr);
    // Writes a REG_DWORD, creating the key when needed; true when written.
    static bool Write(const char* name, DWORD value);
};
