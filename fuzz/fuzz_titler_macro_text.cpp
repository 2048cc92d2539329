// Macro files as the macro editor reads them (plain bytes, or UTF-16 after its mark) and the
// start-up strings of the registry (the language, the main window's stored state). No crash; the
// language is always two or three letters; the text never runs past the bytes given.
//
// Input: the first byte chooses the use: 0 a macro file (the rest is its bytes), 1 the language
// value, 2 the windows section's startup_window value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/SETTINGS.h"
#include "app/TARSO_APP.h"
#include "app/TarsoRegistry.h"
#include "fuzz_kit.h"
#include "lang/KEDIT_DOC.h"
#include "titler_fuzz.h"

namespace {

void PutString(HKEY root, const char* path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    fuzz_kit::MakeRoot();
    titler_fuzz::Setup();
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    switch (data[0] % 3) {
    case 0: {
        const CString text = KEDIT_DOC::DecodeFileText(bytes, n);
        if (static_cast<size_t>(text.GetLength()) > n * 2 + 1)
            abort();
        break;
    }
    case 1: {
        PutString(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Language", std::string(bytes, n));
        const CString language = TARSO_APP::ReadLanguage();
        if (language.GetLength() < 2 || language.GetLength() > 3)
            abort();
        break;
    }
    default: {
        HKEY key = CreateUserRegistryKey(HKEY_CURRENT_USER, "windows");
        if (key) {
            const std::string value(bytes, n);
            RegSetValueExA(key, "startup_window", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
            RegCloseKey(key);
        }
        const int state = ReadStartupWindowState();
        if (state < 0 || state > 2)
            abort();
        break;
    }
    }
    return 0;
}
