// Processes: a program of the root started with an argument vector and no shell, the show command
// and the current directory passed on, the process handle waited on, exit codes and termination.
// The started program is this test program again, linked into the root; $KAVLO_PROCESS_HELPER
// makes it do the helper's work before the test runner starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/Paths.h"
#include "plat/Process.h"
#include "plat/Shared.h"
#include "windows.h"

using kavlo::test::TempRoot;

namespace {

// ---- the helper side ----------------------------------------------------------------------------

int g_helperArgc = 0;
char** g_helperArgv = nullptr;

int HelperMain(const std::string& mode) {
    if (mode == "report") {
        // Writes what it was given, one item a line, into C:\report.txt of its root.
        std::ofstream out(plat::ToLinuxPath("C:\\report.txt"));
        STARTUPINFOA info;
        GetStartupInfoA(&info);
        out << "show=" << ((info.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(info.wShowWindow) : "none")
            << "\n";
        out << "cwd=" << plat::CurrentDirectory() << "\n";
        return 7;
    }
    if (mode == "args") {
        std::ofstream out(plat::ToLinuxPath("C:\\args.txt"));
        for (int i = 1; i < g_helperArgc; ++i)
            out << g_helperArgv[i] << "\n";
        return 0;
    }
    if (mode == "linger")
        for (;;)
            pause();
    return 99;
}

// The arguments arrive through /proc, before main.
[[maybe_unused]] const int kHelperHook = [] {
    const char* mode = std::getenv("KAVLO_PROCESS_HELPER");
    if (!mode || !*mode)
        return 0;
    static std::vector<std::string> args;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmdline, arg, '\0'))
        args.push_back(arg);
    static std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    g_helperArgc = static_cast<int>(argv.size());
    g_helperArgv = argv.data();
    std::_Exit(HelperMain(mode));
}();

// ---- the test side ------------------------------------------------------------------------------

class ProcessTest : public ::testing::Test {
protected:
    ProcessTest() {
        std::filesystem::create_directories(root.Linux("drive_c/tools"));
        std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"),
                                        root.Linux("drive_c/tools/helper.exe"));
    }
    ~ProcessTest() override { unsetenv("KAVLO_PROCESS_HELPER"); }

    // Starts the helper in the mode; the process's information, or hProcess null on failure.
    PROCESS_INFORMATION Start(const char* mode, std::string commandLine, STARTUPINFOA* info = nullptr,
                              const char* directory = nullptr) {
        setenv("KAVLO_PROCESS_HELPER", mode, 1);
        STARTUPINFOA plain{};
        plain.cb = sizeof plain;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA("C:\\tools\\helper.exe", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                            directory, info ? info : &plain, &pi))
            pi.hProcess = nullptr;
        return pi;
    }

    DWORD WaitAndExitCode(const PROCESS_INFORMATION& pi) {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }

    std::vector<std::string> Lines(const char* file) {
        std::ifstream in(root.Linux(std::string("drive_c/") + file));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempRoot root;
};

TEST_F(ProcessTest, ArgumentsArriveAsTheyWereQuotedWithoutAShell) {
    PROCESS_INFORMATION pi =
        Start("args", R"(helper.exe plain "two words" a\"b "c:\dir\\" ;ls $(touch C:\x) `id` "" end)");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(WaitAndExitCode(pi), 0u);
    // A shell would have run the last ones; here each is only text.
    EXPECT_EQ(Lines("args.txt"), (std::vector<std::string>{"plain", "two words", "a\"b", "c:\\dir\\", ";ls",
                                                          "$(touch", "C:\\x)", "`id`", "", "end"}));
    EXPECT_FALSE(std::filesystem::exists(root.Linux("drive_c/x")));
}

TEST_F(ProcessTest, TheShowCommandAndTheFolderPassToTheChildAndItsCodeComesBack) {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    info.dwFlags = STARTF_USESHOWWINDOW;
    info.wShowWindow = 0;  // hidden
    PROCESS_INFORMATION pi = Start("report", "helper.exe", &info, "C:\\tools");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(WaitAndExitCode(pi), 7u);
    EXPECT_EQ(Lines("report.txt"), (std::vector<std::string>{"show=0", "cwd=C:\\tools"}));

    // Without the flag the child hears of no show command, and starts in its parent's folder.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    pi = Start("report", "helper.exe");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(WaitAndExitCode(pi), 7u);
    EXPECT_EQ(Lines("report.txt"), (std::vector<std::string>{"show=none", "cwd=C:\\WINDOWS"}));
}

TEST_F(ProcessTest, ARunningProcessIsNotSignalledUntilItIsTerminated) {
    PROCESS_INFORMATION pi = Start("linger", "helper.exe");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
    EXPECT_EQ(WaitAndExitCode(pi), 42u);
}

TEST_F(ProcessTest, AMissingOrFolderProgramIsRefused) {
    std::string line = "nothing.exe";
    PROCESS_INFORMATION pi{};
    STARTUPINFOA info{};
    info.cb = sizeof info;
    EXPECT_FALSE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    line = "C:\\tools";
    EXPECT_FALSE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &pi));
    // Without an extension the program's ".exe" is found.
    setenv("KAVLO_PROCESS_HELPER", "report", 1);
    line = "\"C:\\tools\\helper\" x";
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &pi));
    EXPECT_EQ(WaitAndExitCode(pi), 7u);
}

TEST(SplitCommandLine, FollowsThePlatformsQuotingRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {R"("C:\Program Files\x.exe" a)", {"C:\\Program Files\\x.exe", "a"}},
        {R"(C:\dir\x.exe   a	 b)", {"C:\\dir\\x.exe", "a", "b"}},
        {R"(p a\\b a\\\"b "a\\\\" "x""y")", {"p", "a\\\\b", "a\\\"b", "a\\\\", "x\"y"}},
        {R"(p "open ended)", {"p", "open ended"}},
        {R"(p ab"c d"e)", {"p", "abc de"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace

// A process that has ended runs no more even while its parent has not collected it (a zombie): it
// holds no named object and owns no window, as on the platform.
TEST(ProcessRunning, AnEndedProcessDoesNotRunBeforeItIsCollected) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_TRUE(plat::ProcessRunning(child));
    EXPECT_TRUE(plat::ProcessRunning(getpid()));
    kill(child, SIGKILL);
    // Only a hang ends the wait: the child becomes a zombie at once.
    const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (plat::ProcessRunning(child) && std::chrono::steady_clock::now() < hang)
        usleep(1000);
    EXPECT_FALSE(plat::ProcessRunning(child));
    EXPECT_EQ(kill(child, 0), 0) << "the child was collected: the case is not the one meant";
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(plat::ProcessRunning(child));
}
