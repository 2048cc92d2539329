/*
 * Levels fall with the summed horizontal and vertical distance from the starting corner.
 */
#include "content/DiagonalWipe.h"

IMPLEMENT_SERIAL(DiagonalWipe, Wipe, VERSIONABLE_SCHEMA | 1)

void DiagonalWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nCornerFlags});
}

int DiagonalWipe::CreateAlphaDib(DibSection& pattern) {
    const int64_t W = pattern.Width(), H = pattern.Height();
    ForEachPixel(pattern, [&](int x, int y, int, int) {
        // Rows are rescaled to the width so both axes weigh the same: at 640 by 480, row 240
        // counts as 320.
        const int64_t e = y * W / H;
        const int64_t a = (m_nCornerFlags & 1) ? W - x : x;
        const int64_t b = (m_nCornerFlags & 2) ? W - e : e;
        return Level(0x10000 - ((a + b) * 65536) / (2 * W));
    });
    return 1;
}
