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

}  // namespace plat
