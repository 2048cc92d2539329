// The registry between processes of one root: what one writes the others read, through handles they
// already hold; concurrent writers lose nothing; the read-only machine hive passes to children.
// Helpers are this test program started again with $KAVLO_REG_HELPER: it does the helper's work
// before the test runner starts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/Registry.h"
#include "windows.h"

// Tests registry sharing by spawning this same executable as a helper on the fixture's temporary
// root. RunHelper, or StartHelper followed by WaitHelper, passes the root, a mode and an argument
// through the environment. In the child, the initializer of kHelperHook finds the mode, runs
// HelperMain and ends the process, and its exit code is the verdict the waiting test compares.
// Parent and helper mostly meet in the key that OpenShared opens, and the parent often keeps its
// handle open while the helper works.
extern char** environ;

using kavlo::test::TempRoot;

namespace {

constexpr LONG kRegProcessOk = ERROR_SUCCESS;
constexpr int kValuesPerWriter = 200;
const char kSharedKey[] = "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer";

LONG SetDword(HKEY key, const std::string& name, DWORD value) {
    return RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

LONG GetDword(HKEY key, const std::string& name, DWORD* value) {
    DWORD size = 4;
    return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
}

// Creates the key if it is missing, so neither side depends on the other having run first. The
// return code is dropped; callers test the handle for null instead.
HKEY OpenShared(HKEY root = HKEY_CURRENT_USER) {
    HKEY key = nullptr;
    RegCreateKeyExA(root, kSharedKey, 0, "Class type", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    return key;
}

// ---- the helper side ----------------------------------------------------------------------------

int HelperMain(const std::string& mode, const std::string& arg) {
    // Distinct codes per step tell a failed test which call went wrong, e.g. 21 for a missing
    // value and 22 for a wrong one. They must stay within 0 to 255, since an exit status keeps
    // only eight bits.
    if (mode == "read-then-write") {
        HKEY key = OpenShared();
        DWORD v = 0;
        if (!key)
            return 20;
        if (GetDword(key, "From parent", &v) != kRegProcessOk)
            return 21;
        if (v != 7)
            return 22;
        return SetDword(key, "From child", 42) == kRegProcessOk ? 0 : 23;
    }
    if (mode == "writer") {
        // wait for the starting signal, so that the writers overlap
        for (int i = 0; i < 10000 && !std::filesystem::exists(arg + ".go"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Also reached when the signal has not come after 10000 polls of a millisecond each, so a
        // lost signal costs the overlap and does not hang the helper.
        HKEY key = OpenShared();
        if (!key)
            return 30;
        // The argument prefixes each value name, so the writers share a key but never a value; a
        // value missing afterwards was lost, not overwritten by another writer.
        for (int i = 0; i < kValuesPerWriter; ++i)
            if (SetDword(key, arg + " " + std::to_string(i), static_cast<DWORD>(i)) != kRegProcessOk)
                return 31;
        return 0;
    }
    if (mode == "delete") {
        return RegDeleteKeyA(HKEY_CURRENT_USER, arg.c_str()) == kRegProcessOk ? 0 : 40;
    }
    if (mode == "create-machine-key") {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\From child", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
        // The registry code itself is the exit status here; ERROR_ACCESS_DENIED is 5 and fits in
        // eight bits.
        return static_cast<int>(rc);
    }
    if (mode == "read-volatile") {
        char text[32];
        LONG size = sizeof text;
        if (RegQueryValueA(HKEY_CURRENT_USER, "Software\\Volatile", text, &size) != kRegProcessOk)
            return 50;
        return std::strcmp(text, "shared") == 0 ? 0 : 51;
    }
    return 99;
}

// Runs during static initialization, so HelperMain may use only what is ready before main;
// kSharedKey is a constant array and is. _Exit skips static destructors and exit handlers. Without
// a mode, or with an empty one, the tests run as usual.
[[maybe_unused]] const int kHelperHook = [] {
    const char* mode = std::getenv("KAVLO_REG_HELPER");
    if (!mode || !*mode)
        return 0;
    const char* arg = std::getenv("KAVLO_REG_HELPER_ARG");
    std::_Exit(HelperMain(mode, arg ? arg : ""));
}();

// ---- the test side ------------------------------------------------------------------------------

pid_t StartHelper(const TempRoot& root, const std::string& mode, const std::string& arg = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        // Old settings are dropped so that no name occurs twice. The second prefix also covers
        // KAVLO_REG_HELPER_ARG.
        if (!entry.starts_with("KAVLO_ROOT=") && !entry.starts_with("KAVLO_REG_HELPER"))
            env.emplace_back(entry);
    }
    env.push_back("KAVLO_ROOT=" + root.Path());
    env.push_back("KAVLO_REG_HELPER=" + mode);
    env.push_back("KAVLO_REG_HELPER_ARG=" + arg);
    // These pointers lead into the strings of env, which must neither grow nor go away before the
    // spawn. The closing null ends the list.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

int WaitHelper(pid_t pid) {
    int status = 0;
    // A pid of -1 must not reach waitpid, where it means any child and could take the status of
    // another helper. The -1 returned for a failed start, a failed wait or a death by signal
    // cannot be mistaken for an exit code.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunHelper(const TempRoot& root, const std::string& mode, const std::string& arg = "") {
    return WaitHelper(StartHelper(root, mode, arg));
}

class RegProcess : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so the read-only setting does not leak into
    // the next test.
    void TearDown() override { plat::SetMachineHiveReadOnly(false); }
    TempRoot root_;
};

TEST_F(RegProcess, AValueWrittenByOneProcessIsReadByAnotherThroughAnOpenHandle) {
    HKEY key = OpenShared();
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetDword(key, "From parent", 7), kRegProcessOk);
    DWORD v = 0;
    EXPECT_EQ(GetDword(key, "From child", &v), ERROR_FILE_NOT_FOUND);  // the hive is in memory now

    ASSERT_EQ(RunHelper(root_, "read-then-write"), 0);

    // The open handle sees the other process's write at its next query.
    ASSERT_EQ(GetDword(key, "From child", &v), kRegProcessOk);
    EXPECT_EQ(v, 42u);
    RegCloseKey(key);
}

TEST_F(RegProcess, ConcurrentWritersLoseNothing) {
    HKEY key = OpenShared();
    ASSERT_NE(key, nullptr);
    // One path serves twice: with ".go" added it is the signal to wait for, and alone it is the
    // prefix of the value names.
    const std::string go = root_.Path() + "/writers";
    std::vector<pid_t> helpers;
    for (const char* name : {"first", "second"})
        helpers.push_back(StartHelper(root_, "writer", go + "." + name));
    // The helpers only ask whether the path exists, so a directory does as a signal. The parent
    // starts its own writes right after, making three writers at once.
    std::filesystem::create_directories(go + ".first.go");
    std::filesystem::create_directories(go + ".second.go");
    for (int i = 0; i < kValuesPerWriter; ++i)
        ASSERT_EQ(SetDword(key, "parent " + std::to_string(i), static_cast<DWORD>(i)), kRegProcessOk);
    for (pid_t pid : helpers)
        EXPECT_EQ(WaitHelper(pid), 0);

    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               nullptr, nullptr, nullptr, nullptr),
              kRegProcessOk);
    // Three writers with 200 values each make 600. The root is fresh, so the total is exact.
    EXPECT_EQ(count, 3u * kValuesPerWriter);
    for (const std::string& writer : {std::string("parent"), go + ".first", go + ".second"}) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            // Starts at a number no writer stores (they store 0 to 199), so an untouched output
            // cannot pass.
            DWORD v = ~0u;
            ASSERT_EQ(GetDword(key, writer + " " + std::to_string(i), &v), kRegProcessOk) << writer << i;
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    }
    RegCloseKey(key);
}

TEST_F(RegProcess, AKeyDeletedByAnotherProcessFailsTheHandlesOnIt) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Gone", &key), kRegProcessOk);
    ASSERT_EQ(SetDword(key, "v", 1), kRegProcessOk);
    ASSERT_EQ(RunHelper(root_, "delete", "Software\\Gone"), 0);
    DWORD v = 0;
    // The handle outlives its key: reads and writes report the deletion, the write does not bring
    // the key back, and closing still succeeds.
    EXPECT_EQ(GetDword(key, "v", &v), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(key, "v", 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), kRegProcessOk);
}

TEST_F(RegProcess, TheReadOnlyMachineHivePassesToChildProcesses) {
    plat::SetMachineHiveReadOnly(true);
    EXPECT_EQ(RunHelper(root_, "create-machine-key"), ERROR_ACCESS_DENIED);
    plat::SetMachineHiveReadOnly(false);
    EXPECT_EQ(RunHelper(root_, "create-machine-key"), kRegProcessOk);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\From child", 0, KEY_READ, &key), kRegProcessOk);
    RegCloseKey(key);
}

TEST_F(RegProcess, VolatileKeysAreSharedWithinTheSession) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Volatile", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              kRegProcessOk);
    ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, "shared", 0), kRegProcessOk);
    // The parent is still running here, which keeps the session, and with it the volatile key,
    // alive for the helper.
    EXPECT_EQ(RunHelper(root_, "read-volatile"), 0);
    RegCloseKey(key);
}

}  // namespace
