/*
 * Draws the safe-title guides across the view and tells whether a rectangle touches them. Draw and
 * HitTest both take their geometry from SafeQuad, so the lines that are hit are the lines that are
 * drawn. SafeQuad asks the owner's view at each call, and so follows its current matrix and
 * visible rectangle.
 */
#include "scene/MA_SAFE.h"

#include "render/CANVAS.h"
#include "scene/DNODE.h"
#include "scene/MARKER_SET.h"
#include "scene/MARKER_VIEW.h"

IMPLEMENT_DYNCREATE(MA_SAFE, MARKER)
IMPLEMENT_KCLASS(MA_SAFE, "msaf")

MA_SAFE::MA_SAFE() : MARKER(KCLASS_RECORD(MA_SAFE)) { m_reusable = 1; }

MA_SAFE::MA_SAFE(DNODE* root) : MARKER(KCLASS_RECORD(MA_SAFE), root) {
    m_reusable = 1;
    m_box = CANVAS::Current();
}

IQUAD MA_SAFE::SafeQuad(RECT* visible) const {
    IQUAD q;
    MARKER_VIEW* view = m_owner ? m_owner->GetView() : nullptr;
    // Without an owner or a view, the quad and bounds of the marker itself stand in.
    if (!view) {
        *visible = m_bounds;
        return m_quad;
    }
    *visible = view->GetVisibleRect();
    quad_from_drect(q, view->GetSafeTitleBox(), view->GetViewMatrix());
    return q;
}

void MA_SAFE::Draw(HDC dc, const RECT&) {
    RECT v;
    const IQUAD q = SafeQuad(&v);
    HGDIOBJ old = MarkerSelectPen(dc, MarkerRedDottedPen());
    // Opposite corners p0 and p2 give the two upright lines, p1 and p3 the two level ones; this
    // holds for a box that is upright in the view.
    MarkerLine(dc, POINT{q.p0.x, v.bottom}, POINT{q.p0.x, v.top});
    MarkerLine(dc, POINT{q.p2.x, v.bottom}, POINT{q.p2.x, v.top});
    MarkerLine(dc, POINT{v.left, q.p1.y}, POINT{v.right, q.p1.y});
    MarkerLine(dc, POINT{v.left, q.p3.y}, POINT{v.right, q.p3.y});
    SelectObject(dc, old);
}

BOOL MA_SAFE::HitTest(const RECT& rect) const {
    RECT v;
    const IQUAD q = SafeQuad(&v);
    RECT b;
    quad_bounds(q, b);
    return MarkerFrameHit(rect, b, v);
}
