#include "scene/MA_IBEAM.h"

IMPLEMENT_DYNCREATE(MA_IBEAM, MARKER)
IMPLEMENT_KCLASS(MA_IBEAM, "mibm")

MA_IBEAM::MA_IBEAM() : MARKER(KCLASS_RECORD(MA_IBEAM)) { m_reusable = 1; }

MA_IBEAM::MA_IBEAM(const WRECT& box, const D4MATRIX& nodeMatrix, int selected)
    : MARKER(KCLASS_RECORD(MA_IBEAM), box, nodeMatrix, selected) {
    m_reusable = 1;
}

void MA_IBEAM::Draw(HDC dc, const RECT&) {
    const IQUAD& q = m_quad;
    HGDIOBJ old = MarkerSelectPen(dc, MarkerWhitePen());
    MarkerLine(dc, q.p0, q.p1);
    MarkerLine(dc, q.p3, q.p2);
    MarkerLine(dc, ipoint_weighted2(q.p0, 1, q.p1, 1), ipoint_weighted2(q.p2, 1, q.p3, 1));
    SelectObject(dc, old);
}
