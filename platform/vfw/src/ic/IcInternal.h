// Shared by the installable-compressor sources: the list of installed compressors and opening one.
#pragma once
#include <string>
#include <vector>

#include "vfw.h"

namespace vfw_ic {

// One installed compressor: a module named in the registry, or a function installed for the process.
struct Entry {
    DWORD type = 0;
    DWORD handler = 0;
    std::string module;
    DRIVERPROC proc = nullptr;
};

// The platform's own decompressors, listed after the registered compressors.
std::vector<Entry> BuiltIn();

// Installed compressors of a type (any type for 0), the process's functions first, the platform's
// own last.
std::vector<Entry> InstalledOfType(DWORD fccType);
HIC Open(const Entry& e, DWORD fccType, DWORD fccHandler, UINT wMode);
void Release(void* driver, HDRVR hdrvr, bool loaded);
// The type, handler and module name an open handle was made for; false for a bad handle.
bool Describe(HIC hic, DWORD* type, DWORD* handler, std::string* module);

DWORD MatchCode(DWORD code);  // the code with its letters in lower case
bool SameCode(DWORD a, DWORD b);
std::string CodeText(DWORD code);

}  // namespace vfw_ic
