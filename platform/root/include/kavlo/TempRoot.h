// A fresh machine root in a temporary folder for the life of the object: laid out as an installed
// machine, made the process's root, and removed with its shared objects afterwards.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "plat/MachineLayout.h"

namespace kavlo::test {

class TempRoot {
public:
    TempRoot();  // a root that cannot be made fails the test
    explicit TempRoot(const plat::LayoutOptions& options);
    const std::string& Path() const { return root_.Path(); }
    // Linux path of a Windows path inside this root, without case resolution (for test set-up).
    std::string Linux(const std::string& relative) const { return Path() + "/" + relative; }

private:
    plat::TempMachineRoot root_;
};

// Where a test keeps a screenshot for people to look at: screenshots/<name>.png in the build folder
// (tests run from there). The folder is made on first use.
std::string ScreenshotPath(const std::string& name);

// What a command of the Linux shell writes on its standard output (an independent reader such as
// ffprobe, asked about a file the system wrote); empty when it cannot run.
std::string CommandOutput(const std::string& command);

// Runs body in a forked child process (same root, same memory image) and answers its return value,
// or -1 when the child did not end normally. The child must not use test assertions.
int RunInChildProcess(const std::function<int()>& body);

// The most memory the process has held at once so far, in bytes. Each test runs in its own
// process: the figure before and after a step shows that the step made nothing large.
size_t PeakResidentBytes();

}  // namespace kavlo::test
