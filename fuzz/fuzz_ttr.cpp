// Title picture files (".ttr") as the editor reads them: the tag, the picture and its key, each a
// complete bitmap file, back to back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <afx.h>

#include "model/Dib.h"
#include "model/FileDib.h"
#include "plat/MachineLayout.h"
#include "plat/Root.h"

namespace {

void MakeRoot() {
    static const bool made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavlo-fuzz-XXXXXX").string();
        static std::string folder = mkdtemp(pattern.data());
        std::atexit([] { std::filesystem::remove_all(folder); });
        std::string error;
        plat::LayOutMachineRoot(folder, {}, &error);
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MakeRoot();
    const char* path = "C:\\fuzz.ttr";
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(size), &written, NULL);
    CloseHandle(file);

    Dib::IsTtrFile(path);
    // Whatever loads answers its pixels.
    Dib picture;
    if (picture.LoadTtrImage(path)) {
        picture.GetPixel(0, 0);
        picture.GetPixel(picture.Width() - 1, picture.Height() - 1);
    }
    Dib key;
    if (key.LoadTitleAlpha(path)) {
        key.GetPixel(0, 0);
        key.GetPixel(key.Width() - 1, key.Height() - 1);
    }
    return 0;
}
