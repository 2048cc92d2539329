// Linked into every fuzz target: each run works in a machine root of its own, laid out before the
// first input and removed with its shared objects when the run ends, whatever root the
// environment names.
#include "fuzz_kit.h"

namespace {

[[maybe_unused]] const bool g_rootMade = !fuzz_kit::MakeRoot().empty();

}  // namespace
