#include "kavlo/TempRoot.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "plat/MachineLayout.h"
#include "plat/Shared.h"

namespace kavlo::test {

TempRoot::TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavlo-root-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made) {
        ADD_FAILURE() << "cannot make a temporary root";
        return;
    }
    path_ = made;
    std::string error;
    if (!plat::LayOutMachineRoot(path_, {}, &error))
        ADD_FAILURE() << "laying out the root failed: " << error;
}

TempRoot::~TempRoot() {
    if (path_.empty())
        return;
    plat::RemoveRootSharedObjects();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ScreenshotPath(const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories("screenshots", ec);
    return (std::filesystem::current_path(ec) / "screenshots" / (name + ".png")).string();
}

int RunInChildProcess(const std::function<int()>& body) {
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

}  // namespace kavlo::test
