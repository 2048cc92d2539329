// The emulated system's version, processor and memory.
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "plat/CodePage.h"
#include "plat/System.h"
#include "w32kernel.h"
#include "w32system.h"

namespace plat {
namespace {
// Guards the object behind Version(), which may only be touched while this is held.
std::mutex g_versionLock;
OsVersion& Version() {
    static OsVersion v;
    return v;
}
}  // namespace

void SetOsVersion(const OsVersion& version) {
    std::lock_guard<std::mutex> guard(g_versionLock);
    Version() = version;
}

// Goes through SetOsVersion to take the lock; the defaults of OsVersion are the reset state.
void ResetOsVersion() { SetOsVersion(OsVersion{}); }

// Returns a copy, so a caller works with one consistent version even if another thread sets a new
// one meanwhile.
OsVersion CurrentOsVersion() {
    std::lock_guard<std::mutex> guard(g_versionLock);
    return Version();
}

}  // namespace plat

namespace {

// A template because the ANSI and wide structures are separate types with the same field names;
// the service pack text is left to the callers. Version 4.0 build 950 on the Windows 95 platform
// gives build number 0x040003B6.
template <class Info>
void FillCommon(Info* info, const plat::OsVersion& v) {
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    // Windows 95 keeps the version in the high word of its build number.
    info->dwBuildNumber = v.platformId == VER_PLATFORM_WIN32_WINDOWS
                              ? (v.major << 24 | v.minor << 16 | (v.build & 0xFFFF))
                              : v.build;
    info->dwPlatformId = v.platformId;
}

// These fields lie beyond the basic structure, so call this only when the caller's size is that of
// the EX form.
template <class Ex>
void FillEx(Ex* ex, const plat::OsVersion& v) {
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
}

// Memory figures as a 32-bit program sees them.
SIZE_T Capped(unsigned long long bytes) {
    // A machine with 8 GB reports 0x7FFFFFFF, one byte short of 2 GB.
    return static_cast<SIZE_T>(std::min(bytes, 0x7FFFFFFFull));
}

// What the process really uses (its resident pages): a 64-bit process reserves far more address
// space than a 32-bit one ever could, so its reservations say nothing here. 0 when unknown.
unsigned long long VirtualInUse() {
    std::ifstream status("/proc/self/statm");
    unsigned long long size = 0, resident = 0;
    // Both figures are page counts; the first is read only to reach the second.
    if (!(status >> size >> resident))
        return 0;
    return resident * 4096ull;
}

}  // namespace

// Packs the major version in the low byte, the minor in the next and the build in the high word,
// with the top bit clear only on NT. NT 5.1 build 2600 gives 0x0A280105; 4.0 build 950 on Windows
// 95 gives 0x83B60004.
DWORD WINAPI GetVersion(void) {
    plat::OsVersion v = plat::CurrentOsVersion();
    DWORD version = (v.major & 0xFF) | (v.minor & 0xFF) << 8;
    if (v.platformId == VER_PLATFORM_WIN32_NT)
        return version | (v.build & 0x7FFF) << 16;
    return version | 0x80000000u | (v.build & 0x7FFF) << 16;
}

// The caller must set dwOSVersionInfoSize first, as it alone tells whether the basic or the EX
// structure was passed.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    plat::OsVersion v = plat::CurrentOsVersion();
    FillCommon(info, v);
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    // Copying one byte less than the field holds keeps the last zero as terminator.
    std::strncpy(info->szCSDVersion, v.servicePack.c_str(), sizeof info->szCSDVersion - 1);
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA))
        FillEx(reinterpret_cast<LPOSVERSIONINFOEXA>(info), v);
    return TRUE;
}

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    plat::OsVersion v = plat::CurrentOsVersion();
    FillCommon(info, v);
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::u16string csd = plat::AnsiToWide(v.servicePack);
    // At most 127 of the 128 characters are copied, so the zeroed last one ends the text.
    std::memcpy(info->szCSDVersion, csd.data(), std::min<size_t>(csd.size(), 127) * sizeof(WCHAR));
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW))
        FillEx(reinterpret_cast<LPOSVERSIONINFOEXW>(info), v);
    return TRUE;
}

// Describes a fixed machine with one processor, whatever the host has, in line with the PROCESSOR_
// variables of the environment.
void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00010000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
    info->dwActiveProcessorMask = 1;
    info->dwNumberOfProcessors = 1;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
    info->wProcessorRevision = 0x0803;
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status)
        return;
    // Starts zeroed, so if sysinfo fails the physical and page file figures come out as 0.
    struct sysinfo si {};
    sysinfo(&si);
    const unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
    const unsigned long long total = si.totalram * unit;
    const unsigned long long avail = (si.freeram + si.bufferram) * unit;
    const unsigned long long swapTotal = si.totalswap * unit;
    const unsigned long long swapFree = si.freeswap * unit;
    status->dwLength = sizeof(MEMORYSTATUS);
    // Uses the uncapped figures: 8 GB with 2 GB available gives 75, whereas capping first could
    // make both equal and the load 0. The test for 0 avoids a division by zero.
    status->dwMemoryLoad = total ? static_cast<DWORD>(100 - avail * 100 / total) : 0;
    status->dwTotalPhys = Capped(total);
    status->dwAvailPhys = Capped(avail);
    // The page file figure counts memory and swap together, as the commit limit does.
    status->dwTotalPageFile = Capped(total + swapTotal);
    status->dwAvailPageFile = Capped(avail + swapFree);
    const unsigned long long virtualTotal = 0x7FFE0000ull;  // the user half of a 32-bit space
    // Limiting the use to the total keeps the unsigned subtraction below from wrapping around.
    const unsigned long long used = std::min(VirtualInUse(), virtualTotal);
    status->dwTotalVirtual = static_cast<SIZE_T>(virtualTotal);
    status->dwAvailVirtual = static_cast<SIZE_T>(virtualTotal - used);
}
