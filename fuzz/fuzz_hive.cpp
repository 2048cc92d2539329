// The hive parser on any bytes: it never crashes, and what it writes back reads back to the same
// text (so a damaged hive, once rewritten, stays as it was read).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plat/Registry.h"
#include "plat/Trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        plat::SetTraceSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string once = plat::RewriteHiveText(text, "fuzz.reg");
    std::string twice = plat::RewriteHiveText(once, "fuzz.reg");
    if (once != twice)
        std::abort();
    return 0;
}
