/*
 * Sweeps bands along the height, for the plain streak and its snake alike, and stores their count
 * and flags.
 */
#include "content/VerticalStreak.h"

IMPLEMENT_SERIAL(VerticalStreak, Wipe, VERSIONABLE_SCHEMA | 1)

void VerticalStreak::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nBands, &m_nFlags});
}

int VerticalStreak::CreateAlphaDib(DibSection& pattern) {
    Sweep(pattern, false);
    return 1;
}

// The count goes by reference, so SweepBands corrects a value below one in the object itself.
void VerticalStreak::Sweep(DibSection& pattern, bool snake) { SweepBands(pattern, m_nBands, m_nFlags, true, snake); }
