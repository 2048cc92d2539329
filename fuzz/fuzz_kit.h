// Helpers shared by the fuzz targets.
#pragma once
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <windows.h>

#include "plat/MachineLayout.h"
#include "plat/Root.h"

namespace fuzz_kit {

// A machine root in a fresh temporary folder, laid out once per process and removed at exit.
inline void MakeRoot() {
    static const bool made = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavlo-fuzz-XXXXXX").string();
        static std::string folder = mkdtemp(pattern.data());
        std::atexit([] { std::filesystem::remove_all(folder); });
        std::string error;
        plat::LayOutMachineRoot(folder, {}, &error);
        return true;
    }();
    (void)made;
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
