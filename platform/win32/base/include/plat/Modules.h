// The modules of the process as Windows sees them: every loaded shared object has an HMODULE (its
// load address) and a Windows path in the program folder, never a path of the build tree.
#pragma once
#include <string>
#include "../windef.h"

namespace plat {

struct ModuleInfo {
    HMODULE handle = nullptr;
    std::string linuxPath;    // the real file
    std::string windowsPath;  // e.g. "C:\PROGRAM FILES\KAVLO 400\KESTOR98.dll"
};

// The module that contains an address (code or data), or null.
HMODULE ModuleFromAddress(const void* address);

// The record of a loaded module, or null. Valid while the module stays loaded.
const ModuleInfo* ModuleInfoOf(HMODULE module);

// The module of the executable.
HMODULE ExecutableModule();

}  // namespace plat
