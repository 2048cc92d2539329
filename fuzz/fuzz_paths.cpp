// Arbitrary bytes as Windows paths: the mapping never leaves the machine root and never crashes.
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_kit.h"
#include "plat/Paths.h"
#include "plat/Root.h"

namespace {

const std::string& Root() {
    static const std::string root = [] {
        std::filesystem::create_directories(fuzz_kit::MakeRoot() + "/unc/server/share/dir");
        return plat::MachineRoot();
    }();
    return root;
}

bool Inside(const std::string& linux, const std::string& root) {
    if (linux.rfind(root + "/", 0) != 0)
        return false;
    // no component may climb: "." and ".." never appear after the root
    size_t pos = root.size();
    while (pos < linux.size()) {
        size_t end = linux.find('/', pos + 1);
        std::string part = linux.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        if (part == "." || part == ".." || part.empty())
            return false;
        if (end == std::string::npos)
            break;
        pos = end;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = Root();
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string full = plat::FullWindowsPath(input);
    std::string linux = plat::ToLinuxPath(input);
    if (!linux.empty() && !Inside(linux, root)) {
        std::fprintf(stderr, "escaped: %s -> %s\n", input.c_str(), linux.c_str());
        abort();
    }
    if (linux.empty() && !(full.size() >= 4 && full.compare(0, 4, "\\\\.\\") == 0))
        abort();  // only devices have no folder
    return 0;
}
