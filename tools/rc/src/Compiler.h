// One compiler run: scripts in, the byte table out.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Rc.h"

namespace rc {

struct CompileOptions {
    std::vector<std::string> scripts;
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;
};

struct CompileResult {
    std::vector<uint8_t> table;
    std::vector<std::string> dependencies;  // every file read
};

// Each script is preprocessed on its own; their resources go into one table. Throws rc::Error.
CompileResult Compile(const CompileOptions& options);

}  // namespace rc
