#include "content/SpiralWipe.h"

IMPLEMENT_SERIAL(SpiralWipe, Wipe, VERSIONABLE_SCHEMA | 1)

void SpiralWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nMode, &m_nRings, &m_nArms});
}

int SpiralWipe::CreateAlphaDib(DibSection& pattern) {
    // The rings divide and are held to one; arms of none give rings without arms.
    if (m_nRings < 1)
        m_nRings = 1;
    const int64_t rings = m_nRings, arms = m_nArms;
    ForEachPixel(pattern, [&](int, int, int dx, int dy) {
        const int64_t distance = Distance(dx, dy);
        const int64_t a = (Angle(dx, dy) * arms) % 0x10000;
        int64_t v;
        if (m_nMode == 1) {
            v = distance * rings + a;
        } else {
            const int64_t t = distance * rings - a + 0x10000;
            v = (t - t % 0x10000 + a) / (rings + 1);
        }
        // Values past a whole turn wrap round through 0 as well.
        const BYTE level = Level(0x10000 - v);
        return level == 0 && m_bNeverZero ? BYTE(1) : level;
    });
    FreeTables();
    return 1;
}
