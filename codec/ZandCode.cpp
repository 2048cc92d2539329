// The module's entry points: DriverProc, through which the platform's compressor layer talks to the
// codec, and the start-up that makes the one driver every caller of the process shares.
#include <mutex>

#include "CodecDriver.h"

#define ZANDCODE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

CodecDriver* g_driver = nullptr;
std::mutex g_driverLock;

CodecDriver& TheDriver() {
    std::lock_guard guard(g_driverLock);
    if (!g_driver)
        g_driver = new CodecDriver;
    return *g_driver;
}

}  // namespace

ZANDCODE_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == kProcessAttach) {
        TheDriver();
    } else if (reason == kProcessDetach) {
        std::lock_guard guard(g_driverLock);
        delete g_driver;
        g_driver = nullptr;
    }
    return TRUE;
}

ZANDCODE_EXPORT LRESULT WINAPI DriverProc(DWORD_PTR driverId, HDRVR driverHandle, UINT msg, LPARAM lParam1,
                                          LPARAM lParam2) {
    LRESULT answer = 0;
    if (TheDriver().HandleMessage(driverId, driverHandle, msg, lParam1, lParam2, &answer))
        return answer;
    return DefDriverProc(driverId, driverHandle, msg, lParam1, lParam2);
}
