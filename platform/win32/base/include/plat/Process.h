// The platform's side of processes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A command line split as the platform's programs split theirs: the program's name up to a blank
// or between quotes, then arguments separated by blanks, where quotes group and 2n backslashes
// before a quote stand for n (2n + 1 for n and a literal quote).
std::vector<std::string> SplitCommandLine(std::string_view line);

// Opens a file of the machine root with the desktop's own program for it: xdg-open, found on the
// host's PATH, started with an argument vector (never a shell) on the file's host path. False with
// the reason when there is no such program or it cannot be started; the program is not waited for.
bool OpenWithDesktop(const std::string& windowsPath, std::string* error);

}  // namespace plat
