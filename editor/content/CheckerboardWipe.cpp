/*
 * Gives each pixel a level from its position within a cell, shifted by half the range in every
 * second column or row.
 */
#include "content/CheckerboardWipe.h"

IMPLEMENT_SERIAL(CheckerboardWipe, Wipe, VERSIONABLE_SCHEMA | 1)

void CheckerboardWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nColumns, &m_nRows, &m_nFlags});
}

int CheckerboardWipe::CreateAlphaDib(DibSection& pattern) {
    // A board of no or negative cells, only from a stored movie, is held to one.
    if (m_nColumns < 1)
        m_nColumns = 1;
    if (m_nRows < 1)
        m_nRows = 1;
    const int64_t W = pattern.Width(), H = pattern.Height(), columns = m_nColumns, rows = m_nRows;
    ForEachPixel(pattern, [&](int x, int y, int, int) {
        int64_t k, f;
        if (m_nFlags & 2) {
            k = y * rows / H;
            f = x * 65536 * columns / (2 * W);
        } else {
            k = x * columns / W;
            f = y * 65536 * rows / (2 * H);
        }
        // With 8 columns, 6 rows and a 640 by 480 frame, row 40 gives f 0x4000; column 0 keeps it,
        // column 1 gets 0xC000.
        int64_t g = ((f & 0xFFFF) + k * 0x8000) % 0x10000;
        if (m_nFlags & 1)
            g = 0x10000 - g;
        return Level(g);
    });
    return 1;
}
