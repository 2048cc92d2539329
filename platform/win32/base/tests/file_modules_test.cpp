// Modules: loading from the program folder by Windows name, reference counts, exports, the
// kernel's own exports, and Windows names for modules that were never in the program folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "kavlo/TempRoot.h"
#include "plat/MachineLayout.h"
#include "plat/Modules.h"
#include "windows.h"

using kavlo::test::TempRoot;
namespace fs = std::filesystem;

namespace {

std::string FileOf(const void* address) {
    Dl_info info{};
    dladdr(address, &info);
    return fs::canonical(info.dli_fname).string();
}

std::string ModuleName(HMODULE h) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(h, buf, sizeof buf);
    return std::string(buf, n);
}

class Modules : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder holds links under Windows names, as the layout makes them.
        folder = root.Linux("drive_c/PROGRAM FILES/KAVLO 400");
        // A function of the C library that no sanitizer stands in for (a program built with one
        // holds its own printf, which would name the program).
        libc = FileOf(reinterpret_cast<const void*>(&gnu_get_libc_version));
        fs::create_symlink(libc, folder + "/CRTLIB.dll");
    }
    TempRoot root;
    std::string folder, libc;
};

TEST_F(Modules, LoadLibraryFindsTheProgramFolderByWindowsName) {
    HMODULE h = LoadLibraryA("crtlib");  // ".dll" added, any case
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, plat::ModuleFromAddress(reinterpret_cast<const void*>(&gnu_get_libc_version)));
    EXPECT_EQ(ModuleName(h), "C:\\PROGRAM FILES\\KAVLO 400\\CRTLIB.dll");
    EXPECT_EQ(GetModuleHandleA("CRTLIB.DLL"), h);
    EXPECT_EQ(GetModuleHandleA("C:\\Program Files\\Kavlo 400\\crtlib.dll"), h);
    EXPECT_EQ(LoadLibraryA("C:\\PROGRAM FILES\\KAVLO 400\\CRTLIB.DLL"), h);

    FARPROC proc = GetProcAddress(h, "strlen");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(plat::ModuleFromAddress(reinterpret_cast<const void*>(proc)), h);
    EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    const plat::ModuleInfo* info = plat::ModuleInfoOf(h);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->linuxPath, libc);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));

    EXPECT_EQ(LoadLibraryA("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("NoSuchModule"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, KernelAnswersItsExports) {
    HMODULE k = LoadLibraryA("KERNEL32.DLL");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(LoadLibraryA("kernel32"), k);
    EXPECT_EQ(GetModuleHandleA("Kernel32.dll"), k);
    using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    auto fn = reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(GetProcAddress(k, "GetDiskFreeSpaceExA")));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn, &GetDiskFreeSpaceExA);
    ULARGE_INTEGER avail, total, free;
    EXPECT_TRUE(fn("C:\\", &avail, &total, &free));
    EXPECT_EQ(GetProcAddress(k, "NotAKernelFunction"), nullptr);
    EXPECT_TRUE(FreeLibrary(k));
    EXPECT_EQ(ModuleName(k), "C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL");
}

TEST_F(Modules, NamesAreWindowsPathsInTheProgramFolder) {
    // The test program itself is not in the program folder: it is named as if it were.
    std::string exe = fs::canonical("/proc/self/exe").filename().string();
    EXPECT_EQ(ModuleName(nullptr), "C:\\PROGRAM FILES\\KAVLO 400\\" + exe + ".exe");
    EXPECT_EQ(GetModuleHandleA(nullptr), plat::ExecutableModule());
    EXPECT_EQ(GetModuleHandleA((exe + ".exe").c_str()), plat::ExecutableModule());

    // A library linked at load time: "libfoo.so" is "foo.dll".
    HMODULE layout = plat::ModuleFromAddress(reinterpret_cast<const void*>(&plat::LayOutMachineRoot));
    std::string file = fs::path(FileOf(reinterpret_cast<const void*>(&plat::LayOutMachineRoot))).filename();
    ASSERT_EQ(file.rfind("lib", 0), 0u);
    std::string win = file.substr(3, file.find(".so") - 3) + ".dll";
    EXPECT_EQ(ModuleName(layout), "C:\\PROGRAM FILES\\KAVLO 400\\" + win);
    EXPECT_EQ(GetModuleHandleA(win.c_str()), layout);

    // A link in the program folder that points at the executable gives its name.
    fs::create_symlink(fs::canonical("/proc/self/exe"), folder + "/Kavlo400.exe");
    EXPECT_EQ(ModuleName(nullptr), "C:\\PROGRAM FILES\\KAVLO 400\\Kavlo400.exe");

    // a short buffer is cut and terminated
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(small, "C:\\PROG");
}

// Looking a module up walks the process's objects; the walk runs under the C library's loader lock,
// so asking the loader about an object from inside it deadlocks against a dlopen on another thread.
// The loads run in a child process, which a watchdog ends when its loads stop advancing: a hang is
// a failure here, never the test program's own time limit.
TEST_F(Modules, LoadingWhileAnotherThreadLoadsAndUnloadsKeepsGoing) {
    constexpr int kLoads = 50;
    auto* progress = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(progress, MAP_FAILED);
    new (progress) std::atomic<int>(0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<bool> done{false};
        std::thread other([&] {
            while (!done.load()) {
                if (void* probe = dlopen(KAVLO_LOAD_PROBE, RTLD_NOW | RTLD_LOCAL))
                    dlclose(probe);
                std::this_thread::yield();  // the loader's locks are not fair: let the loads in
            }
        });
        int status = 0;
        for (int i = 0; i < kLoads && status == 0; ++i) {
            HMODULE h = LoadLibraryA("crtlib");  // unknown again after each free: looked up anew
            if (!h || !FreeLibrary(h))
                status = 3;
            progress->store(i + 1);
        }
        done = true;
        other.join();
        _exit(status);
    }
    // The watchdog: a load that has not finished after a minute is not coming.
    using Steady = std::chrono::steady_clock;
    int seen = -1;
    Steady::time_point since = Steady::now();
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        int now = progress->load();
        if (now != seen) {
            seen = now;
            since = Steady::now();
        } else if (Steady::now() - since > std::chrono::seconds(60)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            munmap(progress, sizeof(std::atomic<int>));
            FAIL() << "the loads stopped after " << seen << " of " << kLoads;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int done = progress->load();
    munmap(progress, sizeof(std::atomic<int>));
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a load or free failed";
    EXPECT_EQ(done, kLoads);
}

}  // namespace
