/*
 * Checks the Win32 thread calls: suspended creation, exit codes, the current-thread pseudo handle,
 * priorities and thread-local slots. Two small thread routines feed the exit code tests, and g_ran
 * carries the news that Worker has run. The priority test also reads Linux's own scheduling
 * report, through SchedValue, to see what the call changed beneath the API.
 */
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "plat/Clock.h"
#include "windows.h"

namespace {

// Set by Worker on its own thread and read by the test, hence atomic. The test clears it before
// creating the thread.
std::atomic<int> g_ran{0};

// Hands its parameter back as the exit code, so the 7 given to CreateThread comes out of
// GetExitCodeThread.
DWORD WINAPI Worker(LPVOID param) {
    g_ran = 1;
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(param));
}

DWORD WINAPI Exiter(LPVOID) {
    // ExitThread does not return, so the exit code is 42 and not the 0 below.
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
    // ResumeThread returns the suspend count from before the call; 1 means this call set the
    // thread going.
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
    // Puts the priority back, since the test thread goes on to run other tests.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
    // The pseudo handle owns nothing, so closing it succeeds without any effect.
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

// The calling thread's scheduling line of the system's own report ("policy", "se.slice"); -1 when
// the report has none.
long long SchedValue(const std::string& name) {
    std::ifstream report("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/sched");
    // The space after the name keeps a longer key with the same beginning from matching; the
    // number is read from behind the colon.
    for (std::string line; std::getline(report, line);)
        if (line.rfind(name + " ", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    return -1;
}

TEST(KernelThread, ATimeCriticalThreadWithoutTheRealTimeRightAsksForAShortSlice) {
    if (plat::Clock::IsVirtual())
        GTEST_SKIP() << "a time-critical thread changes nothing on a clock in virtual time";
    rlimit rtprio{};
    // A nonzero limit grants the real-time class even without CAP_SYS_NICE, so dropping the
    // capability below would prove nothing.
    if (getrlimit(RLIMIT_RTPRIO, &rtprio) == 0 && rtprio.rlim_cur > 0)
        GTEST_SKIP() << "this machine lets every process have the real-time class";
    // GTEST_SKIP inside the lambda would leave just the lambda, so the thread records its outcome
    // here and the test acts on it after the join.
    std::string fault;
    std::thread([&] {
        // This thread alone gives up the right to the real-time class, as a user's program runs.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 capability sets are 64 bits wide and come as two 32-bit halves; CAP_SYS_NICE
        // lies in the first.
        __user_cap_data_struct caps[2] = {};
        if (syscall(SYS_capget, &header, caps) != 0) {
            fault = "capget";
            return;
        }
        // Capabilities belong to a thread, so the loss ends with this helper and the test thread
        // keeps its rights.
        caps[0].effective &= ~(1u << CAP_SYS_NICE);
        if (syscall(SYS_capset, &header, caps) != 0) {
            fault = "capset";
            return;
        }
        const long long before = SchedValue("se.slice");
        if (before < 0) {
            fault = "skip";
            return;
        }
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
        // Policy 0 is the ordinary scheduling class: the request succeeded without a move to a
        // real-time one.
        EXPECT_EQ(SchedValue("policy"), 0) << "an ordinary thread still";
        EXPECT_EQ(SchedValue("se.slice"), 1000000);
        // The API reports the priority that was asked for, although the thread stayed in the
        // ordinary class.
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        EXPECT_EQ(SchedValue("se.slice"), before) << "the default slice again";
    }).join();
    if (fault == "skip")
        GTEST_SKIP() << "the system's report shows no time slice";
    EXPECT_EQ(fault, "");
}

TEST(KernelThread, TlsValuesArePerThread) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    TlsSetValue(slot, reinterpret_cast<LPVOID>(1));
    // Starts at 99 so that null afterwards shows the new thread really read its own, still empty
    // slot.
    LPVOID seen = reinterpret_cast<LPVOID>(99);
    std::thread([&] {
        seen = TlsGetValue(slot);
        TlsSetValue(slot, reinterpret_cast<LPVOID>(2));
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(TlsGetValue(slot), reinterpret_cast<LPVOID>(1));
    // TlsGetValue clears the last error on success, which lets a caller tell a stored null from a
    // failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
}

}  // namespace
