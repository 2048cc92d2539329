/*
 * Draws a text cursor in the shape of an I, sized from the cap height of the style's font or the
 * letter's own, or from a box and matrix given ready.
 */
#include "scene/MA_IBEAM.h"

#include "app/STYLE_DOC.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

IMPLEMENT_DYNCREATE(MA_IBEAM, MARKER)
IMPLEMENT_KCLASS(MA_IBEAM, "mibm")

MA_IBEAM::MA_IBEAM() : MARKER(KCLASS_RECORD(MA_IBEAM)) { m_reusable = 1; }

MA_IBEAM::MA_IBEAM(const WRECT& box, const D4MATRIX& nodeMatrix, int selected)
    : MARKER(KCLASS_RECORD(MA_IBEAM), box, nodeMatrix, selected) {
    m_reusable = 1;
}

MA_IBEAM::MA_IBEAM(LETTER* letter) : MARKER(KCLASS_RECORD(MA_IBEAM), letter) {
    m_reusable = 1;
    if (!letter)
        return;
    m_selected = letter->IsSelected() ? 1 : 0;
    // Where, and in which font, the next typed letter goes.
    m_nodeMatrix = letter->GetCursorMatrix(TRUE);
    STYLE_DOC* style = GetStyleDoc();
    FONT* font = style && style->GetFont() ? style->GetFont() : letter->GetFont();
    const double h = font ? font->GetTypefaceCapHeight() : 0;
    // Half the width lies on each side of the origin: a cap height of 80 gives a box from -10 to
    // 10. Without a font the box shrinks to a point.
    m_box.Set(-h / 8, h, h / 8, 0);
}

void MA_IBEAM::Draw(HDC dc, const RECT&) {
    const IQUAD& q = m_quad;
    HGDIOBJ old = MarkerSelectPen(dc, MarkerWhitePen());
    MarkerLine(dc, q.p0, q.p1);
    MarkerLine(dc, q.p3, q.p2);
    // The stem joins the middles of the two bars, so it leans with a slanted quad.
    MarkerLine(dc, ipoint_weighted2(q.p0, 1, q.p1, 1), ipoint_weighted2(q.p2, 1, q.p3, 1));
    SelectObject(dc, old);
}
