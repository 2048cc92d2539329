// The machine root: the Linux folder that stands for the whole Windows machine.
#pragma once
#include <functional>
#include <string>

namespace plat {

// Absolute Linux path of the machine root, without a trailing slash. Taken from $KAVLO_ROOT, by
// default ~/.local/share/kavlo400, unless SetMachineRoot chose another.
const std::string& MachineRoot();

// Switches the process to another root (tests, tools). Caches keyed to the old root are dropped
// through the callbacks registered with OnRootChange.
void SetMachineRoot(const std::string& linuxPath);

// Registers a callback run after every root change; used by modules that cache per-root state.
void OnRootChange(std::function<void()> callback);

// A short tag that names this root's shared objects (shared memory, named mutexes, atoms), so that
// two roots never see each other's objects.
const std::string& RootTag();

// The Windows paths every root has.
inline constexpr const char* kProgramFolder = "C:\\PROGRAM FILES\\KAVLO 400\\";
inline constexpr const char* kWindowsFolder = "C:\\WINDOWS";

// Linux path of a file inside the root's own bookkeeping folder (registry hives, tables).
std::string RootFile(const std::string& name);

}  // namespace plat
