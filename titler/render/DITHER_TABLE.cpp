#include "render/DITHER_TABLE.h"

#include <vector>

namespace {

// An additive generator: each value the sum of the three before it (wrapping as 32-bit signed
// numbers), starting after 5, 0, 0; the first 50 are dropped, the rest shifted right by 8.
std::vector<uint16_t> Build() {
    std::vector<uint16_t> values(DITHER_TABLE::kCount);
    uint32_t a = 5, b = 0, c = 0;  // oldest first
    auto next = [&] {
        const uint32_t v = a + b + c;
        a = b;
        b = c;
        c = v;
        return static_cast<int32_t>(v);
    };
    for (int i = 0; i < 50; i++)
        next();
    for (uint16_t& value : values)
        value = static_cast<uint16_t>(next() >> 8);
    return values;
}

const std::vector<uint16_t>& Table() {
    static const std::vector<uint16_t> table = Build();
    return table;
}

}  // namespace

const uint16_t* DITHER_TABLE::Begin() { return Table().data(); }

const uint16_t* DITHER_TABLE::End() { return Table().data() + Table().size(); }
