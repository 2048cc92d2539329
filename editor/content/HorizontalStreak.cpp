/*
 * Stores a band count and flags behind the Wipe body and passes both to SweepBands to fill the
 * pattern.
 */
#include "content/HorizontalStreak.h"

IMPLEMENT_SERIAL(HorizontalStreak, Wipe, VERSIONABLE_SCHEMA | 1)

void HorizontalStreak::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nBands, &m_nFlags});
}

int HorizontalStreak::CreateAlphaDib(DibSection& pattern) {
    Sweep(pattern, false);
    return 1;
}

void HorizontalStreak::Sweep(DibSection& pattern, bool snake) { SweepBands(pattern, m_nBands, m_nFlags, false, snake); }
