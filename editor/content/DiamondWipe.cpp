/*
 * Levels fall with the summed horizontal and height-scaled vertical distance from the centre.
 */
#include "content/DiamondWipe.h"

#include <cstdlib>

IMPLEMENT_SERIAL(DiamondWipe, Wipe, VERSIONABLE_SCHEMA | 1)

int DiamondWipe::CreateAlphaDib(DibSection& pattern) {
    const int64_t W = pattern.Width(), H = pattern.Height();
    ForEachPixel(pattern, [&](int x, int y, int, int) {
        const int64_t d = W * std::abs(y - H / 2) / H;
        // At width 640 the centre gives 0x10000, the middle of the left edge 0x8000.
        return Level(0x10000 - ((std::abs(x - W / 2) + d) * 65536) / W);
    });
    return 1;
}
