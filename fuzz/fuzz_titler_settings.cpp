// The title designer's settings as a user's hive holds them: any values in the windows, toolbars
// and styles sections, read into the settings objects as start-up reads them. No crash, and a
// stored value never runs as K text: whatever the values say, the debug options (which no stored
// value may reach) stay as they were.
//
// Input: lines "<w|t|s><name>=<text>", each one string value of the windows, toolbars or styles
// section; a line of another form is skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/DEBUG_OPTIONS.h"
#include "app/SETTINGS.h"
#include "app/TarsoRegistry.h"
#include "fuzz_kit.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "titler_fuzz.h"

namespace {

const char* const kSections[] = {"windows", "toolbars", "styles"};

void ClearSections() {
    for (const char* section : kSections)
        RegDeleteKey(HKEY_CURRENT_USER, MakeUserRegistryPath(section));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::MakeRoot();
    titler_fuzz::Setup();
    ClearSections();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        const char kind = line.empty() ? 0 : line[0];
        const int section = kind == 'w' ? 0 : kind == 't' ? 1 : kind == 's' ? 2 : -1;
        if (section < 0 || equals == std::string::npos || equals < 2)
            continue;
        const std::string name = line.substr(1, equals - 1);
        const std::string value = line.substr(equals + 1);
        HKEY key = CreateUserRegistryKey(HKEY_CURRENT_USER, kSections[section]);
        if (!key)
            continue;
        RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    const int32_t cacheSize = GetDebugOptions()->cache_size;
    ReleaseTarsoSettings();
    try {
        GetTarsoSettings();
        ReadStartupWindowState();
        GetStartupShowCommand();
    } catch (CException* e) {
        e->Delete();
    }
    ReleaseTarsoSettings();
    if (GetDebugOptions()->cache_size != cacheSize)
        std::abort();  // a stored value ran as a statement
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
