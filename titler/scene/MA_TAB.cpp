#include "scene/MA_TAB.h"

IMPLEMENT_DYNCREATE(MA_TAB, MARKER)
IMPLEMENT_KCLASS(MA_TAB, "mtab")

MA_TAB::MA_TAB() : MARKER(KCLASS_RECORD(MA_TAB)) { m_reusable = 0; }

MA_TAB::MA_TAB(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, int tabKind)
    : MARKER(KCLASS_RECORD(MA_TAB), box, nodeMatrix, selected) {
    m_reusable = 0;
    m_tabKind = tabKind;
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
    if (m_tabKind != 3)
        MarkerLine(dc, q.p3, q.p2);
    if (m_tabKind == 11 || m_tabKind == 1)
        MarkerLine(dc, q.p0, q.p3);
    if (m_tabKind == 2 || m_tabKind == 1)
        MarkerLine(dc, inside(q.p2), inside(q.p1));
    if (m_tabKind == 3) {
        const POINT a = ipoint_weighted2(q.p3, 1, q.p0, 3), b = ipoint_weighted2(q.p2, 1, q.p1, 3);
        MarkerLine(dc, a, b);
        MarkerLine(dc, q.p0, a);
        MarkerLine(dc, inside(b), inside(q.p1));
        MarkerLine(dc, ipoint_weighted2(q.p3, 1, q.p2, 1), ipoint_weighted2(a, 1, b, 1));
    }
    SelectObject(dc, old);
}
