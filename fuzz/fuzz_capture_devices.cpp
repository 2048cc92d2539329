// Video capture drivers from the registry with names of any length and content: the capture
// devices are walked, selected, named and searched for as the capture engine does, and every name
// handed out stays within its limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include <afx.h>

#include "capture/DeviceEnumerator.h"
#include "fuzz_kit.h"
#include "objbase.h"
#include "plat/Trace.h"
#include "shell/ZandorApp.h"
#include "uuids.h"

namespace {

const char kDrivers[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO";

// Up to four drivers, their names cut from the input at each zero byte.
void WriteDrivers(const uint8_t* data, size_t size) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kDrivers);
    size_t at = 0;
    for (int i = 0; i < 4 && at < size; ++i) {
        size_t end = at;
        while (end < size && data[end] != 0)
            ++end;
        HKEY key = NULL;
        const std::string path = std::string(kDrivers) + "\\fuzz" + std::to_string(i);
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS)
            return;
        // The name as the registry holds it: its bytes and a terminator, or none when the input ends.
        std::string name(reinterpret_cast<const char*>(data + at), end - at);
        RegSetValueExA(key, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       DWORD(name.size() + (end < size ? 1 : 0)));
        RegSetValueExA(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>("fuzz.drv"), 9);
        RegCloseKey(key);
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        static ZandorApp* app = new ZandorApp;
        (void)app;
        CoInitialize(nullptr);
        return true;
    }();
    (void)ready;
    WriteDrivers(data, size);
    DeviceEnumerator devices(CLSID_VideoInputDeviceCategory);
    for (int i = 0; devices.Select(i); ++i) {
        const CString friendly = devices.GetFriendlyName(), display = devices.GetDisplayName();
        if (friendly.GetLength() >= 256 || display.GetLength() >= 1024)
            __builtin_trap();
        if (!devices.FindFriendlyName(friendly) || !devices.FindDisplayName(display))
            __builtin_trap();  // a name handed out finds its device again
        devices.FindFriendlyNamePrefix(friendly.Left(3));
    }
    devices.Select(-1);
    return 0;
}
