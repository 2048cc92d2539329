// A fresh machine root in a temporary folder for the life of the object: laid out as an installed
// machine, made the process's root, and removed with its shared objects afterwards.
#pragma once
#include <functional>
#include <string>

namespace kavlo::test {

class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    const std::string& Path() const { return path_; }
    // Linux path of a Windows path inside this root, without case resolution (for test set-up).
    std::string Linux(const std::string& relative) const { return path_ + "/" + relative; }

    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

private:
    std::string path_;
};

// Where a test keeps a screenshot for people to look at: screenshots/<name>.png in the build folder
// (tests run from there). The folder is made on first use.
std::string ScreenshotPath(const std::string& name);

// Runs body in a forked child process (same root, same memory image) and answers its return value,
// or -1 when the child did not end normally. The child must not use test assertions.
int RunInChildProcess(const std::function<int()>& body);

}  // namespace kavlo::test
