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

void VerticalStreak::Sweep(DibSection& pattern, bool snake) {
    // A stored count of none would divide by zero; held to one band, as the spiral's rings.
    if (m_nBands < 1)
        m_nBands = 1;
    const int64_t W = pattern.Width(), H = pattern.Height(), bands = m_nBands;
    ForEachPixel(pattern, [&](int x, int y, int, int) {
        const int64_t band = ((m_nFlags & 1) ? W - x : x) * bands / W;
        int64_t position = (m_nFlags & 2) ? H - y : y;
        if (snake && (band & 1))
            position = H - position;
        return Level(((position + H * band) * 65536) / (H * bands));
    });
}
