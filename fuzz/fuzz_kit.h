// Helpers shared by the fuzz targets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "plat/MachineLayout.h"

namespace fuzz_kit {

// A machine root in a fresh temporary folder, laid out once per process; when the run ends, the
// folder and the root's shared objects go (a run that crashes leaves them).
inline plat::TempMachineRoot& TheRoot() {
    static auto* root = new plat::TempMachineRoot("kavlo-fuzz");
    return *root;
}

inline const std::string& MakeRoot() {
    static const bool made = [] {
        if (!TheRoot().Ok()) {
            std::fprintf(stderr, "cannot lay out a root: %s\n", TheRoot().Error().c_str());
            std::exit(1);
        }
        std::atexit([] { TheRoot().Remove(); });
        return true;
    }();
    (void)made;
    return TheRoot().Path();
}

// The input as a file under the root; false when it cannot be created.
inline bool WriteInput(const char* path, const uint8_t* data, size_t size) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(size), &written, NULL);
    CloseHandle(file);
    return true;
}

}  // namespace fuzz_kit
