// Lays out a machine root with the installed state the programs assume: drives and folders, the
// program folder with the built modules, the Windows folder's INI files, the registry's install
// values, and the bench of simulated devices. Values already present are kept, so running it over a
// user's root never loses settings.
#pragma once
#include <string>
#include <string_view>

namespace plat {

struct LayoutOptions {
    // File listing the built modules as "WindowsName=linux path" lines; empty: the build's own list
    // (or $KAVLO_MODULE_LIST).
    std::string moduleList;
    // The first-time set-up marked done for the default bench, so the editor starts straight into
    // editing; false leaves the flags unwritten, as on a machine the editor has never run on.
    bool setupDone = true;
};

// Switches the process to the root and lays it out. False with a message when a step failed.
bool LayOutMachineRoot(const std::string& linuxRoot, const LayoutOptions& options, std::string* error);

// A machine root in a fresh temporary folder ("<prefix>-XXXXXX" in the system's temporary folder),
// laid out and made the process's root: the one way tests, benchmarks and fuzz targets make their
// roots. Remove() deletes the folder and the root's shared objects; the destructor calls it.
class TempMachineRoot {
public:
    explicit TempMachineRoot(std::string_view prefix = "kavlo-root", const LayoutOptions& options = {});
    ~TempMachineRoot();
    // False when the folder or its layout could not be made; Error() says why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // Idempotent; safe from an exit handler.
    void Remove();

    TempMachineRoot(const TempMachineRoot&) = delete;
    TempMachineRoot& operator=(const TempMachineRoot&) = delete;

private:
    std::string path_;
    std::string tag_;  // names the root's shared objects even after the process moved elsewhere
    std::string error_;
};

}  // namespace plat
