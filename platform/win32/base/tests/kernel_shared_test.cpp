// Named objects across processes: shared memory, mutexes and atoms, each seen by every process of one
// root and by no process of another; global memory blocks, and the process heap's reuse of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include "kavlo/TempRoot.h"
#include "plat/MachineLayout.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "windows.h"

using kavlo::test::RunInChildProcess;
using kavlo::test::TempRoot;

namespace {

TEST(KernelShared, MappingIsSharedByTwoProcessesOfOneRoot) {
    TempRoot root;
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Block");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[100], 0);  // a new mapping is zeroed
    std::strcpy(view, "from parent");

    int rc = RunInChildProcess([] {
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Block");
        if (!m)
            return 1;
        auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!v || std::strcmp(v, "from parent") != 0)
            return 2;
        std::strcpy(v, "from child");
        HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Block");
        if (!again || GetLastError() != ERROR_ALREADY_EXISTS)
            return 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(view, "from child");
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(map);
    // With every handle gone the name is gone too.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Block"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelShared, AViewOutlivesItsMappingHandle) {
    TempRoot root;
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 100));
    CloseHandle(map);
    view[99] = 1;  // still mapped
    EXPECT_FALSE(IsBadWritePtr(view, 100));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(IsBadReadPtr(view, 1));
}

TEST(KernelShared, NamedMutexExcludesAnotherProcessAndIsAbandonedWhenItDies) {
    TempRoot root;
    HANDLE m = CreateMutexA(nullptr, TRUE, "Lock");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RunInChildProcess([] {
                  HANDLE c = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Lock");
                  if (!c)
                      return 1;
                  return WaitForSingleObject(c, 50) == WAIT_TIMEOUT ? 0 : 2;
              }),
              0);
    EXPECT_TRUE(ReleaseMutex(m));

    // A child that dies holding the mutex leaves it abandoned.
    EXPECT_EQ(RunInChildProcess([] {
                  HANDLE c = CreateMutexA(nullptr, FALSE, "Lock");
                  if (!c || GetLastError() != ERROR_ALREADY_EXISTS)
                      return 1;
                  return WaitForSingleObject(c, 1000) == WAIT_OBJECT_0 ? 0 : 2;
              }),
              0);
    EXPECT_EQ(WaitForSingleObject(m, 30000), static_cast<DWORD>(WAIT_ABANDONED_0));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(KernelShared, AMutexOfAProcessThatEndedNoLongerExists) {
    TempRoot root;
    EXPECT_EQ(RunInChildProcess([] { return CreateMutexA(nullptr, TRUE, "Single") ? 0 : 1; }), 0);
    HANDLE m = CreateMutexA(nullptr, TRUE, "Single");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(m);
}

// The lines of /proc/self/maps: the process's mappings (those with the part only).
size_t Mappings(const std::string& part = "") {
    std::ifstream maps("/proc/self/maps");
    size_t n = 0;
    for (std::string line; std::getline(maps, line);)
        n += line.find(part) != std::string::npos;
    return n;
}

TEST(KernelShared, OpeningANamedMutexAgainAndAgainTakesNoNewMappings) {
    // A designer opens its host's mutex for every request: the system allows only so many mappings.
    TempRoot root;
    HANDLE host = CreateMutexA(nullptr, FALSE, "Link");
    ASSERT_NE(host, nullptr);
    const size_t before = Mappings();
    for (int i = 0; i < 500; i++) {
        HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "Link");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        ReleaseMutex(m);
        CloseHandle(m);
    }
    EXPECT_LT(Mappings(), before + 10);
    // Once the host's mutex is gone, the name makes a new one, which excludes as before.
    CloseHandle(host);
    HANDLE again = CreateMutexA(nullptr, TRUE, "Link");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(RunInChildProcess([] {
                  HANDLE c = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Link");
                  return c && WaitForSingleObject(c, 50) == WAIT_TIMEOUT ? 0 : 1;
              }),
              0);
    ReleaseMutex(again);
    CloseHandle(again);
}

// The editor link opens and maps its host's block for each request: each time the same object, what
// the host or another process wrote since in view, and no mappings piling up. Once the host's block
// is gone, the name makes a new, zeroed one.
TEST(KernelShared, ABlockOpenedForEachRequestShowsTheSameObject) {
    TempRoot root;
    constexpr DWORD kSize = 1 << 20;
    HANDLE host = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize, "Requests");
    ASSERT_NE(host, nullptr);
    auto* block = static_cast<volatile uint32_t*>(MapViewOfFile(host, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(block, nullptr);
    const size_t before = Mappings();
    for (uint32_t i = 1; i <= 300; i++) {
        block[0] = i;
        if (i % 100 == 0)
            ASSERT_EQ(RunInChildProcess([] {
                          HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Requests");
                          auto* v = m ? static_cast<uint32_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
                          if (!v)
                              return 1;
                          v[kSize / 4 - 1] = v[0];
                          return 0;
                      }),
                      0);
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Requests");
        ASSERT_NE(m, nullptr);
        auto* view = static_cast<uint32_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view[0], i);
        if (i % 100 == 0)
            ASSERT_EQ(view[kSize / 4 - 1], i) << "the child's write";
        view[1] = i;
        UnmapViewOfFile(view);
        CloseHandle(m);
        ASSERT_EQ(block[1], i);
    }
    EXPECT_LT(Mappings(), before + 10);
    UnmapViewOfFile(const_cast<uint32_t*>(block));
    CloseHandle(host);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Requests"), nullptr);
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize, "Requests");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Requests");
    auto* view = static_cast<uint32_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 0u);
    EXPECT_EQ(view[1], 0u);
    EXPECT_EQ(Mappings("Requests (deleted)"), 0u) << "the gone block's memory is given back";
    UnmapViewOfFile(view);
    CloseHandle(m);
    CloseHandle(again);
}

TEST(KernelShared, TwoRootsDoNotSeeEachOthersObjects) {
    TempRoot root;
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Shared");
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Shared");
    ATOM atom = GlobalAddAtomA("SharedAtom");
    ASSERT_NE(atom, 0);
    const std::string other = root.Path() + "-other";
    int rc = RunInChildProcess([&] {
        plat::SetMachineRoot(other);
        int result = 0;
        if (OpenFileMappingA(FILE_MAP_READ, FALSE, "Shared") || GetLastError() != ERROR_FILE_NOT_FOUND)
            result = 1;
        else if (OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Shared"))
            result = 2;
        else if (GlobalFindAtomA("SharedAtom") != 0)
            result = 3;
        plat::RemoveRootSharedObjects();
        return result;
    });
    EXPECT_EQ(rc, 0);
    std::filesystem::remove_all(other);
    CloseHandle(map);
    CloseHandle(mutex);
    GlobalDeleteAtom(atom);
}

TEST(KernelShared, GlobalAtomsAreSharedCaseInsensitiveAndCounted) {
    TempRoot root;
    ATOM a = GlobalAddAtomA("Movie.zdr");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomA("MOVIE.ZDR"), a);
    char name[256];
    EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 9u);
    EXPECT_STREQ(name, "Movie.zdr");
    EXPECT_EQ(GlobalGetAtomNameA(a, name, 4), 3u);  // cut to the buffer
    EXPECT_STREQ(name, "Mov");
    EXPECT_EQ(RunInChildProcess([a] {
                  char n[256];
                  if (GlobalFindAtomA("movie.zdr") != a || !GlobalGetAtomNameA(a, n, sizeof n))
                      return 1;
                  return GlobalDeleteAtom(a) == 0 ? 0 : 2;
              }),
              0);
    EXPECT_EQ(GlobalFindAtomA("Movie.zdr"), a);  // one reference is left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("Movie.zdr"), 0);
    EXPECT_EQ(GlobalAddAtomA("#123"), 123);
    EXPECT_EQ(GlobalGetAtomNameA(123, name, sizeof name), 4u);
    EXPECT_STREQ(name, "#123");
    EXPECT_EQ(GlobalAddAtomA(std::string(256, 'x').c_str()), 0);
}

TEST(KernelShared, GlobalMemoryBlocksAndPointerChecks) {
    HGLOBAL moveable = GlobalAlloc(GHND, 10);
    ASSERT_NE(moveable, nullptr);
    auto* p = static_cast<char*>(GlobalLock(moveable));
    EXPECT_NE(static_cast<void*>(p), moveable);
    EXPECT_EQ(p[9], 0);
    EXPECT_EQ(GlobalHandle(p), moveable);
    EXPECT_EQ(GlobalSize(moveable), 10u);
    EXPECT_FALSE(IsBadReadPtr(p, 10));
    EXPECT_TRUE(IsBadReadPtr(p, 11));  // past the block
    GlobalUnlock(moveable);
    HGLOBAL bigger = GlobalReAlloc(moveable, 100, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_EQ(bigger, moveable);  // a movable block keeps its handle
    EXPECT_EQ(GlobalSize(bigger), 100u);
    EXPECT_EQ(GlobalFree(bigger), nullptr);
    EXPECT_TRUE(IsBadReadPtr(p, 1));

    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed));
    GlobalFree(fixed);
    EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
    EXPECT_FALSE(IsBadReadPtr(nullptr, 0));
    int onStack = 0;
    EXPECT_FALSE(IsBadWritePtr(&onStack, sizeof onStack));  // not the platform's: counted as good
}

// The process heap keeps what is freed for the blocks that follow: a picture-sized block made
// again after it was freed takes no fresh pages from the kernel (a thousand a block otherwise).
// The sanitizers' heap keeps freed blocks aside on purpose, so it has nothing to show there.
#if defined(__SANITIZE_ADDRESS__)
#define SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZER_HEAP 1  // clang names it only this way
#endif
#endif
TEST(KernelMemory, ALargeBlockFreedIsMadeAgainWithoutFreshPages) {
#if defined(SANITIZER_HEAP)
    GTEST_SKIP() << "the sanitizer's heap";
#else
    constexpr size_t kBytes = 4 << 20;
    auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    auto fill = [](int value) {
        auto* block = static_cast<volatile char*>(std::malloc(kBytes));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < kBytes; i += 4096)
            block[i] = char(value);
        std::free(const_cast<char*>(block));
    };
    fill(1);
    const long before = faults();
    for (int i = 0; i < 3; ++i)
        fill(i + 2);
    EXPECT_LT(faults() - before, 64);
#endif
}

}  // namespace
