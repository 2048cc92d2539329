/*
 * Outlines a field's box through its placed corners, so a rotated field gets a rotated frame;
 * being reusable, an equal frame already shown is kept by MARKER_SET::Add.
 */
#include "scene/MA_FIELD.h"

#include "scene/DNODE.h"

IMPLEMENT_DYNCREATE(MA_FIELD, MARKER)
IMPLEMENT_KCLASS(MA_FIELD, "mfld")

MA_FIELD::MA_FIELD() : MARKER(KCLASS_RECORD(MA_FIELD)) { m_reusable = 1; }

MA_FIELD::MA_FIELD(DNODE* field) : MARKER(KCLASS_RECORD(MA_FIELD), field) {
    m_reusable = 1;
    if (field) {
        m_box = field->GetBoxRect();
        m_selected = field->IsSelected() ? 1 : 0;
    }
}

MA_FIELD::MA_FIELD(const WRECT& box, const D4MATRIX& nodeMatrix, int selected)
    : MARKER(KCLASS_RECORD(MA_FIELD), box, nodeMatrix, selected) {
    m_reusable = 1;
}

void MA_FIELD::Draw(HDC dc, const RECT&) {
    const POINT points[4] = {m_quad.p0, m_quad.p1, m_quad.p2, m_quad.p3};
    HGDIOBJ old = MarkerSelectPen(dc, m_selected ? MarkerWhitePen() : MarkerDottedPen());
    MarkerPolygon(dc, points, 4);
    SelectObject(dc, old);
}

BOOL MA_FIELD::HitTest(const RECT& rect) const {
    // The strip test needs sides parallel to the axes, so a turned frame falls back to the base
    // test.
    if (!m_axisAligned)
        return MARKER::HitTest(rect);
    return MarkerFrameHit(rect, m_bounds, m_bounds);
}
