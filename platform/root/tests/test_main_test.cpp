// The test main's time limit: a test that hangs ends its program with code 124, and the programs the
// test started end with it instead of running on after it.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

namespace {

// Run only by the test below, in a program of its own: starts a long sleep, notes its id, hangs.
TEST(TestTimeLimit, DISABLED_HangsWithAChildProcess) {
    const char* note = std::getenv("KAVLO_HANG_NOTE");
    ASSERT_TRUE(note && *note);
    char sleepProgram[] = "/bin/sleep";
    char seconds[] = "600";
    char* argv[] = {sleepProgram, seconds, nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, sleepProgram, nullptr, nullptr, argv, environ), 0);
    std::ofstream(note) << child << "\n";
    for (;;)
        pause();
}

// Waits until the process has ended (a zombie not yet collected counts as ended).
bool Ends(pid_t pid) {
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0)
        return errno == ESRCH;
    pollfd wait{handle, POLLIN, 0};
    const bool ended = poll(&wait, 1, -1) == 1;
    close(handle);
    return ended;
}

TEST(TestTimeLimit, AHangingTestEndsWithTheProcessesItStarted) {
    const std::string note = ::testing::TempDir() + "kavlo-hang-note-" + std::to_string(getpid());
    std::remove(note.c_str());
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        setenv("KAVLO_TEST_TIMEOUT", "1", 1);
        setenv("KAVLO_HANG_NOTE", note.c_str(), 1);
        execl("/proc/self/exe", "test", "--gtest_also_run_disabled_tests",
              "--gtest_filter=TestTimeLimit.DISABLED_HangsWithAChildProcess", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 124);
    pid_t child = 0;
    std::ifstream(note) >> child;
    std::remove(note.c_str());
    ASSERT_GT(child, 0);
    // The kill was sent before the program ended: the sleep ends without anyone else's help (the
    // test main's own limit ends this test should it not).
    EXPECT_TRUE(Ends(child));
}

}  // namespace
