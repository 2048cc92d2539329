/*
 * Draws the pattern as nested rings. CreateAlphaDib scales the start rectangle to pixels, fills
 * the pattern with the level meant for its inside, then grows the rectangle to the frame in n
 * steps, giving each newly gained ring a level that falls (direction 0) or rises (direction 1)
 * with the distance.
 */
#include "content/RectangleWipe.h"

#include <algorithm>

IMPLEMENT_SERIAL(RectangleWipe, Wipe, VERSIONABLE_SCHEMA | 1)

RectangleWipe::RectangleWipe(int nameId, int wipeCode, double softnessStart, double softnessEnd, const RECT& start,
                             int direction)
    : Wipe(nameId, softnessStart, softnessEnd), m_nWipeCode(wipeCode), m_rcStart(start), m_nDirection(direction) {}

void RectangleWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    // SerializeFields is given pointers to int, so the LONG edges pass through locals and are
    // copied back afterwards.
    int left = m_rcStart.left, top = m_rcStart.top, right = m_rcStart.right, bottom = m_rcStart.bottom;
    SerializeFields(ar, {&left, &top, &right, &bottom, &m_nDirection, &m_nWipeCode});
    m_rcStart = RECT{left, top, right, bottom};
}

int RectangleWipe::CreateAlphaDib(DibSection& pattern) {
    const int W = pattern.Width(), H = pattern.Height();
    // A stored rectangle reaching outside the frame is held to it.
    auto thousandths = [](LONG v) { return static_cast<int>(std::clamp<LONG>(v, 0, 1000)); };
    const CRect start(thousandths(m_rcStart.left) * W / 1000, thousandths(m_rcStart.top) * H / 1000,
                      thousandths(m_rcStart.right) * W / 1000, thousandths(m_rcStart.bottom) * H / 1000);
    const CRect frame(0, 0, W, H);
    const int n = m_bNeverZero ? 254 : 255;
    // What the rings leave, the start rectangle's inside, goes with the ring next to it.
    pattern.Set(m_nDirection == 0 ? 255 : (m_bNeverZero ? 1 : 0));
    CRect previous = start;
    // Step 0 is the start rectangle itself, an empty ring. With m_bNeverZero, where n is 254, the
    // rings therefore run through levels 1 to 254 in either direction.
    for (int i = 0; i <= n; i++) {
        // With start.left 180 and n 255, step 51 puts the left edge at 180 - 180 * 51 / 255 = 144;
        // step n lands exactly on the frame.
        const CRect ring(start.left + (frame.left - start.left) * i / n, start.top + (frame.top - start.top) * i / n,
                         start.right + (frame.right - start.right) * i / n,
                         start.bottom + (frame.bottom - start.bottom) * i / n);
        pattern.Set(static_cast<DWORD>(m_nDirection == 0 ? 255 - i : i), &ring, &previous);
        previous = ring;
    }
    return 1;
}
