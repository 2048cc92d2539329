// The stand-in designer's title record, read and drawn at a small size.
#include <cstddef>
#include <cstdint>

#include "StandInRecord.h"
#include "StandInRender.h"
#include "fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::MakeRoot();
    StandInRecord record;
    std::string error;
    if (!record.Parse(data, size, &error))
        return 0;
    // What is read is written back the same way.
    StandInRecord again;
    const std::string bytes = record.Format();
    if (!again.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error) || again.text != record.text ||
        again.colour != record.colour)
        __builtin_trap();
    DrawStandInTitle(record, 48, 36);
    return 0;
}
