#include "kavlo/TempRoot.h"

#include <gtest/gtest.h>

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

}  // namespace kavlo::test
