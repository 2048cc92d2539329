// A drive that fills up, for the time of a test: a small file system of its own mounted over a
// folder of the root. Mounting needs the right to; a test checks Mounted() and skips without it.
#pragma once
#include <sys/mount.h>

#include <string>

namespace kavlo::test {

class SmallDrive {
public:
    SmallDrive(const std::string& folder, int kilobytes) : folder_(folder) {
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = mount("kavlo-full", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDrive() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace kavlo::test
