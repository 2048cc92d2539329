/*
 * Shows a field's baseline from a private copy of its curve. Place turns the copy into a pixel
 * path, Draw strokes that path, and the copy lets a rebuilt marker be compared with the one on the
 * screen.
 */
#include "scene/MA_BASELINE.h"

#include <string>

#include "scene/FIELD.h"

IMPLEMENT_DYNCREATE(MA_BASELINE, MARKER)
IMPLEMENT_KCLASS(MA_BASELINE, "mbas")

MA_BASELINE::MA_BASELINE() : MARKER(KCLASS_RECORD(MA_BASELINE)) { m_reusable = 1; }

MA_BASELINE::MA_BASELINE(DNODE* node) : MARKER(KCLASS_RECORD(MA_BASELINE), node) {
    m_reusable = 1;
    auto* field = dynamic_cast<FIELD*>(node);
    if (!field)
        return;
    m_selected = field->IsSelected() ? 1 : 0;
    m_box = field->GetBoxRect();
    if (CURVE* curve = field->GetBaseline())
        m_curve = new CURVE(*curve);
}

MA_BASELINE::MA_BASELINE(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, const CURVE* curve)
    : MARKER(KCLASS_RECORD(MA_BASELINE), box, nodeMatrix, selected) {
    m_reusable = 1;
    if (curve)
        m_curve = new CURVE(*curve);
}

BOOL MA_BASELINE::Place(const D4MATRIX& viewMatrix) {
    const BOOL aligned = MARKER::Place(viewMatrix);
    // m_viewMatrix already includes the node matrix, so the curve goes from field units straight
    // to pixels. The path's bounds then replace the box's, since a curve can leave the box.
    m_path = m_curve ? m_curve->ToPolydata(m_viewMatrix) : nullptr;
    if (m_path && m_path->count > 0)
        m_bounds = m_path->GetBounds(false);
    return aligned;
}

void MA_BASELINE::Draw(HDC dc, const RECT&) {
    if (!m_path || m_path->count <= 0)
        return;
    HGDIOBJ old = MarkerSelectPen(dc, m_selected ? MarkerWhitePen() : MarkerDottedPen());
    PolyDraw(dc, m_path->points.data(), m_path->types.data(), m_path->count);
    SelectObject(dc, old);
}

BOOL MA_BASELINE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const MA_BASELINE&>(other);
    if (!MARKER::IsEqualData(other))
        return FALSE;
    // With a curve missing, the two are equal only if both lack one.
    if (!m_curve || !o.m_curve)
        return m_curve.Get() == o.m_curve.Get();
    return m_curve->IsEqual(o.m_curve);
}
