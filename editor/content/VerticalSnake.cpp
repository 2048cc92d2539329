/*
 * Fills the pattern through the inherited Sweep, with odd bands mirrored.
 */
#include "content/VerticalSnake.h"

IMPLEMENT_SERIAL(VerticalSnake, VerticalStreak, VERSIONABLE_SCHEMA | 1)

int VerticalSnake::CreateAlphaDib(DibSection& pattern) {
    Sweep(pattern, true);
    return 1;
}
