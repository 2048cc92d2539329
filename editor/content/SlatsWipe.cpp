/*
 * Fills the pattern with one linear ramp per slat, the same in every row.
 */
#include "content/SlatsWipe.h"

IMPLEMENT_SERIAL(SlatsWipe, Wipe, VERSIONABLE_SCHEMA | 1)

void SlatsWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nCount, &m_bStraight});
}

int SlatsWipe::CreateAlphaDib(DibSection& pattern) {
    const int64_t W = pattern.Width();
    ForEachPixel(pattern, [&](int x, int, int, int) {
        // With W 720 and m_nCount 8 a slat is 90 wide, so x = 45 gives 32768, half way.
        int64_t e = (x * int64_t(65536) * m_nCount / W) % 0x10000;
        if (!m_bStraight)
            e = 0x10000 - e;
        return Level(e);
    });
    return 1;
}
