/*
 * Runs the inherited Sweep with its snake argument set.
 */
#include "content/HorizontalSnake.h"

IMPLEMENT_SERIAL(HorizontalSnake, HorizontalStreak, VERSIONABLE_SCHEMA | 1)

int HorizontalSnake::CreateAlphaDib(DibSection& pattern) {
    Sweep(pattern, true);
    return 1;
}
