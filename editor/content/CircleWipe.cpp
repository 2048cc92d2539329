/*
 * Subtracts each pixel's Distance from 0x10000, so the level falls as the distance grows.
 */
#include "content/CircleWipe.h"

IMPLEMENT_SERIAL(CircleWipe, Wipe, VERSIONABLE_SCHEMA | 1)

int CircleWipe::CreateAlphaDib(DibSection& pattern) {
    ForEachPixel(pattern, [&](int, int, int dx, int dy) { return Level(0x10000 - Distance(dx, dy)); });
    FreeTables();
    return 1;
}
