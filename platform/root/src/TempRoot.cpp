/*
 * Shared helpers for tests: a throwaway machine root whose layout error is reported as a test
 * failure, a path for screenshots, and ways to run a command, run code in a forked child and read
 * peak memory.
 */
#include "kavlo/TempRoot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace kavlo::test {

TempRoot::TempRoot() : TempRoot(plat::LayoutOptions{}) {}

TempRoot::TempRoot(const plat::LayoutOptions& options) : root_("kavlo-root", options) {
    if (!root_.Ok())
        ADD_FAILURE() << root_.Error();
}

std::string ScreenshotPath(const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories("screenshots", ec);
    return (std::filesystem::current_path(ec) / "screenshots" / (name + ".png")).string();
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The child leaves through _exit, so inherited atexit handlers don't run in it. A thrown exception
// becomes 99; a failed fork or death by a signal gives -1.
int RunInChildProcess(const std::function<int()>& body) {
    // Otherwise the child would inherit pending output and could print it again.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int rc = 0;
        try {
            rc = body();
        } catch (...) {
            rc = 99;
        }
        _exit(rc);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB: 2048 becomes 2097152 bytes.
    return size_t(usage.ru_maxrss) * 1024;
}

}  // namespace kavlo::test
