// Platform-side control of the registry: the read-only machine hive of a user without administrator
// rights, a fault hook for tests, and the hive text parser for tools and the fuzzer.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Makes HKEY_LOCAL_MACHINE (and HKEY_CLASSES_ROOT with it) read-only for this process and, through
// $KAVLO_HKLM_READONLY, for the processes it starts: new keys and handles with write rights are
// refused with ERROR_ACCESS_DENIED, reads work. Handles granted before keep their rights.
void SetMachineHiveReadOnly(bool readOnly);
bool MachineHiveReadOnly();

// Test hook: the next hive file write of this process fails as a full disk would.
void FailNextHiveWrite();

// Reads hive text as the registry does (damaged lines are skipped with a trace naming fileName and
// the line) and answers the text the registry would write back for it. Writing it back is stable:
// rewriting the answer gives the answer again.
std::string RewriteHiveText(std::string_view text, std::string_view fileName);

}  // namespace plat
