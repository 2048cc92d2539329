// kavlo-root: lays out the machine root (the user's, or the one given) and prints where it is.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plat/MachineLayout.h"
#include "plat/Root.h"

int main(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : plat::MachineRoot();
    std::string error;
    if (!plat::LayOutMachineRoot(root, {}, &error)) {
        std::fprintf(stderr, "kavlo-root: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", plat::MachineRoot().c_str());
    return 0;
}
