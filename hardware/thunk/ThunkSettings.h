// The box settings the thunk library reads and writes by index (commands 27 and 28), and its own
// access to the shared "Kavlo Mixer" key.
#pragma once
#include "windows.h"

namespace thunk {

// The value, written as 0 first when it is missing or unreadable; 0 for an index not in the table.
DWORD ReadSetting(int index);
// 1 when written; 0 on failure and for the indexes that cannot be written.
int WriteSetting(int index, DWORD value);

DWORD ReadMixerValue(const char* name);
int WriteMixerValue(const char* name, DWORD value);
int WriteDword(HKEY root, const char* subkey, const char* name, DWORD value);

}  // namespace thunk
