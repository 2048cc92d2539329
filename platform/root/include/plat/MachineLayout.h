// Lays out a machine root with the installed state the programs assume: drives and folders, the
// program folder with the built modules, the Windows folder's INI files, the registry's install
// values, and the bench of simulated devices. Values already present are kept, so running it over a
// user's root never loses settings.
#pragma once
#include <string>

namespace plat {

struct LayoutOptions {
    // File listing the built modules as "WindowsName=linux path" lines; empty: the build's own list
    // (or $KAVLO_MODULE_LIST).
    std::string moduleList;
};

// Switches the process to the root and lays it out. False with a message when a step failed.
bool LayOutMachineRoot(const std::string& linuxRoot, const LayoutOptions& options, std::string* error);

}  // namespace plat
