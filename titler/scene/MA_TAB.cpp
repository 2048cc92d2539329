/*
 * Draws the bracket that stands for a tab or alignment letter. The constructor turns the letter's
 * code into a tab kind and places a narrow box beside the point where the tab starts. Draw then
 * picks the edges of the placed quad that belong to that kind, after hatching the bounds if the
 * letter is selected.
 */
#include "scene/MA_TAB.h"

#include "imaging/D2POINT.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"

IMPLEMENT_DYNCREATE(MA_TAB, MARKER)
IMPLEMENT_KCLASS(MA_TAB, "mtab")

MA_TAB::MA_TAB() : MARKER(KCLASS_RECORD(MA_TAB)) { m_reusable = 0; }

MA_TAB::MA_TAB(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, int tabKind)
    : MARKER(KCLASS_RECORD(MA_TAB), box, nodeMatrix, selected) {
    m_reusable = 0;
    m_tabKind = tabKind;
}

MA_TAB::MA_TAB(LETTER* letter) : MARKER(KCLASS_RECORD(MA_TAB), letter) {
    m_reusable = 0;
    if (!letter)
        return;
    m_selected = letter->IsSelected() ? 1 : 0;
    FIELD* field = letter->GetField();
    const unsigned code = letter->GetCode();
    // Code 5 is a centering letter and code 9 a tab, which takes the kind of its stop in the
    // field, or left without a field. Other codes serve as the kind themselves, so code 11 gives
    // the left bracket.
    if (code == 5)
        m_tabKind = TAB_CENTER;
    else if (code == 9)
        m_tabKind = field ? static_cast<int>(field->GetTabStop(GetTabIndex(letter)).kind) : static_cast<int>(TAB_LEFT);
    else
        m_tabKind = static_cast<int>(code);
    FONT* font = letter->GetFont();
    const double x = font ? font->GetTypefaceXHeight() : 0;
    // For an x-height of 100 the box runs from 10 to 35 right to left, and from -35 to -10
    // otherwise. Without a font it has no size.
    if (letter->IsRtlChar())
        m_box.Set(0.1 * x, x, 0.35 * x, 0);
    else
        m_box.Set(-0.35 * x, x, -0.1 * x, 0);
    // The tab starts where the row placed it, before its own offset: the letter's matrix already
    // carries the row position, so only the offset is taken back, in glyph units.
    const bool vertical = field && field->IsVertical();
    const D2POINT start = vertical ? D2POINT{letter->m_tx, 0} : D2POINT{0, letter->m_ty};
    D2POINT at;
    // The inverse glyph matrix brings the point into the units of m_box; adding it to opposite
    // edges alike moves the bracket and keeps its size.
    start.InverseTransform(at, letter->m_glyphMatrix);
    m_box.left += at.x;
    m_box.right += at.x;
    m_box.top += at.y;
    m_box.bottom += at.y;
}

void MA_TAB::Draw(HDC dc, const RECT& visible) {
    if (m_selected)
        MarkerHatch(dc, m_bounds, visible);
    const IQUAD& q = m_quad;
    // The right edge stands 2 pixels inside an upright box.
    auto inside = [&](POINT p) {
        if (m_axisAligned)
            p.x -= 2;
        return p;
    };
    HGDIOBJ old = MarkerSelectPen(dc, MarkerWhitePen());
    MarkerLine(dc, q.p0, q.p1);
    // The bottom edge is common to all kinds. Kind 11 adds the top and left edges, kind 2 the top
    // and right, and kind 1 all of them, which closes the box.
    if (m_tabKind != 3)
        MarkerLine(dc, q.p3, q.p2);
    if (m_tabKind == 11 || m_tabKind == 1)
        MarkerLine(dc, q.p0, q.p3);
    if (m_tabKind == 2 || m_tabKind == 1)
        MarkerLine(dc, inside(q.p2), inside(q.p1));
    if (m_tabKind == 3) {
        // The decimal symbol is a low frame with a stem: a and b lie a quarter of the way up the
        // sides, so a box 40 high gets a frame 10 high and a stem over the other 30.
        const POINT a = ipoint_weighted2(q.p3, 1, q.p0, 3), b = ipoint_weighted2(q.p2, 1, q.p1, 3);
        MarkerLine(dc, a, b);
        MarkerLine(dc, q.p0, a);
        MarkerLine(dc, inside(b), inside(q.p1));
        MarkerLine(dc, ipoint_weighted2(q.p3, 1, q.p2, 1), ipoint_weighted2(a, 1, b, 1));
    }
    SelectObject(dc, old);
}
