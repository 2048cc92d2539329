/*
 * Fills the pattern with m_nCount horizontal ramps of levels, repeated down the frame.
 */
#include "content/BlindsWipe.h"

IMPLEMENT_SERIAL(BlindsWipe, Wipe, VERSIONABLE_SCHEMA | 1)

void BlindsWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nCount, &m_bInvert});
}

int BlindsWipe::CreateAlphaDib(DibSection& pattern) {
    const int64_t H = pattern.Height();
    ForEachPixel(pattern, [&](int, int y, int, int) {
        // With 4 bands and height 480, row 30 gives 16384 and row 120 starts again at 0.
        int64_t e = (y * int64_t(m_nCount) * 65536 / H) % 0x10000;
        if (m_bInvert)
            e = 0x10000 - e;
        return Level(e);
    });
    return 1;
}
