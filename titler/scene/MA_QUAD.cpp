/*
 * Outlines a letter over its advance and cap height by drawing the four corners of its placed quad
 * as a polygon.
 */
#include "scene/MA_QUAD.h"

#include "scene/LETTER.h"

IMPLEMENT_DYNCREATE(MA_QUAD, MARKER)
IMPLEMENT_KCLASS(MA_QUAD, "mqad")

MA_QUAD::MA_QUAD() : MARKER(KCLASS_RECORD(MA_QUAD)) { m_reusable = 1; }

MA_QUAD::MA_QUAD(const WRECT& box, const D4MATRIX& nodeMatrix, int selected)
    : MARKER(KCLASS_RECORD(MA_QUAD), box, nodeMatrix, selected) {
    m_reusable = 1;
}

MA_QUAD::MA_QUAD(LETTER* letter) : MARKER(KCLASS_RECORD(MA_QUAD), letter) {
    m_reusable = 1;
    if (!letter)
        return;
    m_selected = letter->IsSelected() ? 1 : 0;
    if (letter->GetFont())
        m_box.Set(0, letter->GetCapHeight(), MarkerLetterWidth(letter), 0);
}

void MA_QUAD::Draw(HDC dc, const RECT&) {
    // The corners come from the quad and not from the bounds, so the outline turns and slants with
    // the letter.
    const POINT points[4] = {m_quad.p0, m_quad.p1, m_quad.p2, m_quad.p3};
    HGDIOBJ old = MarkerSelectPen(dc, MarkerWhitePen());
    MarkerPolygon(dc, points, 4);
    SelectObject(dc, old);
}
