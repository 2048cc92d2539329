/*
 * Subtracts each pixel's Angle from 0x10000, so the level falls as the angle grows.
 */
#include "content/ClockWipe.h"

IMPLEMENT_SERIAL(ClockWipe, Wipe, VERSIONABLE_SCHEMA | 1)

int ClockWipe::CreateAlphaDib(DibSection& pattern) {
    ForEachPixel(pattern, [&](int, int, int dx, int dy) { return Level(0x10000 - Angle(dx, dy)); });
    FreeTables();
    return 1;
}
