#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "windows.h"

namespace {

std::atomic<int> g_ran{0};

DWORD WINAPI Worker(LPVOID param) {
    g_ran = 1;
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(param));
}

DWORD WINAPI Exiter(LPVOID) {
    ExitThread(42);
    return 0;
}

TEST(KernelThread, SuspendedThreadRunsOnResumeAndReportsItsExitCode) {
    g_ran = 0;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, Worker, reinterpret_cast<LPVOID>(7), CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadIdOfHandle(t), id);
    EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(g_ran, 0);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_ran, 1);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
}

TEST(KernelThread, ExitThreadEndsWithItsCode) {
    HANDLE t = CreateThread(nullptr, 0, Exiter, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
}

TEST(KernelThread, CurrentThreadPseudoHandleAndIds) {
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

TEST(KernelThread, TlsValuesArePerThread) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    TlsSetValue(slot, reinterpret_cast<LPVOID>(1));
    LPVOID seen = reinterpret_cast<LPVOID>(99);
    std::thread([&] {
        seen = TlsGetValue(slot);
        TlsSetValue(slot, reinterpret_cast<LPVOID>(2));
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(TlsGetValue(slot), reinterpret_cast<LPVOID>(1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
}

}  // namespace
