/*
 * Draws the newline symbol as a triangle laid out in pixels from the corners of the placed quad,
 * with a hatch over its bounds when the letter is selected.
 */
#include "scene/MA_NEWLINE.h"

#include <utility>

#include "scene/FONT.h"
#include "scene/LETTER.h"

IMPLEMENT_DYNCREATE(MA_NEWLINE, MARKER)
IMPLEMENT_KCLASS(MA_NEWLINE, "manl")

MA_NEWLINE::MA_NEWLINE() : MARKER(KCLASS_RECORD(MA_NEWLINE)) { m_reusable = 0; }

MA_NEWLINE::MA_NEWLINE(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, int rightToLeft)
    : MARKER(KCLASS_RECORD(MA_NEWLINE), box, nodeMatrix, selected) {
    m_reusable = 0;
    m_rightToLeft = rightToLeft;
}

MA_NEWLINE::MA_NEWLINE(LETTER* letter) : MARKER(KCLASS_RECORD(MA_NEWLINE), letter) {
    m_reusable = 0;
    if (!letter)
        return;
    m_selected = letter->IsSelected() ? 1 : 0;
    m_rightToLeft = letter->IsRtlChar() ? 1 : 0;
    if (FONT* font = letter->GetFont())
        m_box.Set(0, font->GetTypefaceXHeight(), MarkerLetterWidth(letter), 0);
}

void MA_NEWLINE::Draw(HDC dc, const RECT& visible) {
    POINT c0 = m_quad.p0, c1 = m_quad.p1, c2 = m_quad.p2, c3 = m_quad.p3;
    // Swapping the left and right corners mirrors the triangle without a second set of weights.
    if (m_rightToLeft) {
        std::swap(c0, c1);
        std::swap(c2, c3);
    }
    // For a box 80 by 80 with c0 at the origin, the tip is (0, 40), the middle of the c0-c3 edge,
    // and the base runs from (60, 10) to (60, 70).
    const POINT points[3] = {ipoint_weighted2(c0, 1, c3, 1), ipoint_weighted3(c0, 2, c1, 5, c2, 1),
                             ipoint_weighted3(c3, 2, c2, 5, c1, 1)};
    HGDIOBJ old = MarkerSelectPen(dc, MarkerWhitePen());
    MarkerPolygon(dc, points, 3);
    SelectObject(dc, old);
    if (m_selected)
        MarkerHatch(dc, m_bounds, visible);
}
