/*
 * Draws the grips and outline around a selected object or a field's marked letters, and turns
 * mouse drags into a changed transform. Place computes the grips, Draw takes the mode from the
 * view and paints, HitTest stores the part under the mouse in m_hit, and MoveTo acts on that mode
 * and hit. m_initial is the transform at the start and m_working the result of the drag. Painting
 * is by inversion, so drawing the same shape twice restores the picture; m_gripsDrawn and m_drawn
 * record which parts are on the screen.
 */
#include "scene/MA_HANDLE.h"

#include <algorithm>
#include <cmath>

#include "imaging/D2POINT.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/MARKER_SET.h"
#include "scene/MARKER_VIEW.h"

IMPLEMENT_DYNCREATE(MA_HANDLE, MARKER)
IMPLEMENT_KCLASS(MA_HANDLE, "mhan")

namespace {

// Drag results are kept in steps of 0.01, halves away from zero.
double Step(double v) { return round_to_step(v, 0.01); }

// The signed angle in degrees at c from a to b, positive counter-clockwise: the sense in which a
// transform's rotation and skew angles turn, so that the outline follows the mouse.
double SignedAngle(const D2POINT& c, const D2POINT& a, const D2POINT& b) {
    return c.AngleBetween(a, b);
}

D2POINT Pt(double x, double y) {
    D2POINT p;
    p.x = x;
    p.y = y;
    return p;
}

D2POINT Through(D2POINT p, const D4MATRIX& m) {
    p.Transform(m);
    return p;
}

// The opposite of Through: with m_viewMatrix it takes a pixel to box units, with m_nodeMatrix a
// world point to node units.
D2POINT Back(const D2POINT& p, const D4MATRIX& m) {
    D2POINT out;
    p.InverseTransform(out, m);
    return out;
}

// The checker brush: 8 x 8, rows alternating 0x55 and 0xAA.
HBRUSH CheckerBrush() {
    // Made at the first call and shared by all handles. The rows are WORDs because CreateBitmap
    // expects each scan line padded to 16 bits.
    static HBRUSH brush = [] {
        const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
        return CreatePatternBrush(bitmap);
    }();
    return brush;
}

}  // namespace

MA_HANDLE::MA_HANDLE() : MARKER(KCLASS_RECORD(MA_HANDLE)) {
    m_frameMatrix.SetIdentity();
    m_placedWith.SetIdentity();
    m_reusable = 0;
}

MA_HANDLE::MA_HANDLE(DNODE* node) : MARKER(KCLASS_RECORD(MA_HANDLE), node) {
    m_frameMatrix.SetIdentity();
    m_placedWith.SetIdentity();
    // Not reusable, so it stands at the tail of the set's list, and MARKER_SET::Keep rather than
    // Add finds an equal one.
    m_reusable = 0;
    if (!node)
        return;
    m_selected = node->IsSelected() ? 1 : 0;
    m_box = node->GetBoxRect();
    if (auto* field = dynamic_cast<FIELD*>(node); field && !m_selected) {
        // The marked letters of the field, in the field's coordinates; the origin is the first
        // marked letter's place.
        node->GetWorldMatrix(m_frameMatrix);
        WRECT marked;
        if (field->GetSelectionBounds(&marked) == 0)
            m_box = marked;
        if (LETTER* first = field->GetFirstSelectedLetter()) {
            m_initial.ox = first->m_tx + first->m_x;
            m_initial.oy = first->m_ty + first->m_y;
        } else {
            debug_printf("MA_HANDLE::MA_HANDLE(): No marked letter\n");
        }
        m_working = m_initial;
        return;
    }
    // A selected node is dragged through its own transform, and m_frameMatrix stays the identity.
    if (TFORM* tform = node->GetTform(TRUE))
        m_initial = tform->values;
    m_working = m_initial;
}

MA_HANDLE::MA_HANDLE(const WRECT& box, const D4MATRIX& nodeMatrix, const XFORM_DATA& initial,
                     const D4MATRIX& frameMatrix, int selected)
    : MARKER(KCLASS_RECORD(MA_HANDLE), box, nodeMatrix, selected), m_initial(initial),
      m_working(initial), m_frameMatrix(frameMatrix) {
    m_placedWith.SetIdentity();
    m_reusable = 0;
}

MA_HANDLE::~MA_HANDLE() = default;

// The owning set's view comes first; m_view serves a handle that is in no set or whose set has no
// view.
MARKER_VIEW* MA_HANDLE::View() const {
    if (m_owner && m_owner->GetView())
        return m_owner->GetView();
    return m_view;
}

BOOL MA_HANDLE::Place(const D4MATRIX& viewMatrix) {
    const BOOL aligned = MARKER::Place(viewMatrix);
    m_placedWith = viewMatrix;
    // Bounds from 100 to 200 become 94 to 202: grown by 4, then moved by -2. Empty bounds stay
    // empty, which Draw takes as nothing to show.
    if (!IsRectEmpty(&m_bounds)) {
        InflateRect(&m_bounds, 4, 4);
        OffsetRect(&m_bounds, -2, -2);
    }
    // u: the world size of 5 pixels.
    double u = 0;
    if (MARKER_VIEW* view = View()) {
        const RECT client = view->GetClientRect();
        const LONG w = client.right - client.left, h = client.bottom - client.top;
        // Takes the x of a point 5 pixels right of the client's centre, not a difference, so it
        // relies on the centre lying at world x 0. Without a view u stays 0 and the grips sit on
        // the box itself.
        u = Through(Pt(w / 2 + 5, h / 2), view->GetPixelMatrix()).x;
    }
    const double L = m_box.left, T = m_box.top, R = m_box.right, B = m_box.bottom;
    const double cx = (L + R) / 2, cy = (T + B) / 2;
    // Grips stand u outside the box but at least 3u from its centre, so that those of a tiny box
    // do not pile up. With u = 5, a box from 0 to 10 gets left -10 and right 20, while one from 0
    // to 100 gets -5 and 105.
    const double left = std::min(L - u, cx - 3 * u), right = std::max(R + u, cx + 3 * u);
    const double top = std::max(T + u, cy + 3 * u), bottom = std::min(B - u, cy - 3 * u);
    // m_grips is indexed with constants such as kTopRight, so this order has to agree with them.
    // World y grows upward, hence top is the larger value.
    const D2POINT points[8] = {Pt(left, top),    Pt(cx, top),    Pt(right, top),    Pt(left, cy),
                               Pt(right, cy),    Pt(left, bottom), Pt(cx, bottom), Pt(right, bottom)};
    for (int i = 0; i < 8; i++) {
        const D2POINT p = Through(points[i], m_viewMatrix);
        m_grips[i] = RECT{static_cast<LONG>(p.x - 4), static_cast<LONG>(p.y - 4),
                          static_cast<LONG>(p.x + 4), static_cast<LONG>(p.y + 4)};
    }
    return aligned;
}

// Serves for drawing and for erasing. The second call removes the first only if m_mode and m_grips
// are the same in both.
void MA_HANDLE::DrawGrips(HDC dc) const {
    HGDIOBJ oldBrush = SelectObject(dc, CheckerBrush());
    auto invert = [&](int i) { MarkerInvert(dc, m_grips[i]); };
    if (m_mode == 0 || m_mode == 1) {
        for (int i = 0; i < 8; i++)
            invert(i);
    } else if (m_mode == 2) {
        invert(kTopRight);
        // The pivot: the origin of the object's transform.
        D4MATRIX m;
        // Uses m_initial, not m_working, so the pivot marks the origin from before the drag.
        m_frameMatrix.Product(m, m_placedWith);
        const D2POINT p = Through(Pt(m_initial.ox, m_initial.oy), m);
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        HGDIOBJ oldPen = MarkerSelectPen(dc, MarkerWhitePen());
        // An empty brush keeps the ellipses to their rims; the checker brush would fill them.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        const int rop = MarkerSetRop(dc, R2_XORPEN);
        MarkerEllipse(dc, RECT{x - 1, y - 1, x + 1, y + 1});
        MarkerEllipse(dc, RECT{x - 3, y - 3, x + 3, y + 3});
        MarkerSetRop(dc, rop);
        SelectObject(dc, oldPen);
    } else if (m_mode == 3) {
        for (int i : {int(kTopMiddle), int(kMiddleLeft), int(kMiddleRight), int(kBottomMiddle)})
            invert(i);
    }
    SelectObject(dc, oldBrush);
}

void MA_HANDLE::DrawOutline(HDC dc, const POINT* points, int dotted) {
    HGDIOBJ oldPen = MarkerSelectPen(dc, dotted ? MarkerDottedPen() : MarkerWhitePen());
    const int rop = MarkerSetRop(dc, R2_XORPEN);
    MarkerPolygon(dc, points, 4);
    MarkerSetRop(dc, rop);
    SelectObject(dc, oldPen);
    // Remembers what was drawn, because erasing must repeat the same points and pen even after the
    // box has been placed anew. m_drawn is left to the callers.
    std::copy(points, points + 4, m_outline);
    m_outlineDotted = dotted;
}

void MA_HANDLE::Draw(HDC dc, const RECT&) {
    if (IsRectEmpty(&m_bounds))
        return;
    if (MARKER_VIEW* view = View())
        m_mode = view->GetDisplayMode();
    // Each part has its own flag, since drawing a part that is already there would remove it.
    if (!m_gripsDrawn) {
        DrawGrips(dc);
        m_gripsDrawn = 1;
    }
    if (!m_drawn) {
        const POINT points[4] = {m_quad.p0, m_quad.p1, m_quad.p2, m_quad.p3};
        DrawOutline(dc, points, m_selected ? 0 : 1);
        m_drawn = 1;
    }
}

// Clears the flags as it goes, so a second call does nothing. The pixels below must not have
// changed since the drawing, or traces remain.
void MA_HANDLE::EraseOn(HDC dc) {
    if (m_gripsDrawn) {
        DrawGrips(dc);
        m_gripsDrawn = 0;
    }
    if (m_drawn) {
        // A local copy, because DrawOutline writes m_outline from the points it is given and the
        // two must not be the same array.
        const POINT points[4] = {m_outline[0], m_outline[1], m_outline[2], m_outline[3]};
        DrawOutline(dc, points, m_outlineDotted);
        m_drawn = 0;
    }
}

// Only takes the handle off; it never draws one. The raised batch limit collects the calls, and
// GdiFlush sends them out before the old limit returns.
void MA_HANDLE::DrawXor(MARKER_VIEW* view) {
    if (!view || (!m_gripsDrawn && !m_drawn))
        return;
    HDC dc = view->OpenClientDC();
    const DWORD limit = GdiSetBatchLimit(1000);
    EraseOn(dc);
    GdiFlush();
    GdiSetBatchLimit(limit);
    view->CloseClientDC(dc);
}

// The first match wins, so grips come before edges and edges before the inside. Mode 2 offers the
// top right grip and the body, mode 3 only the four middle grips, the other modes everything. The
// result stays in m_hit for GetHandleCursor and MoveTo.
int MA_HANDLE::HitTest(POINT point) {
    auto in = [&](int i) {
        RECT g = m_grips[i];
        // Grows the 8-pixel grip to a 24-pixel target: 96 to 104 becomes 88 to 112. Neighbouring
        // targets can overlap, and the order below decides.
        InflateRect(&g, 8, 8);
        return PtInRect(&g, point) != 0;
    };
    int hit = kHitNone;
    if (m_mode != 3 && in(kTopRight))
        hit = kHitTopRight;
    else if (m_mode != 2 && m_mode != 3 && in(kTopLeft))
        hit = kHitTopLeft;
    else if (m_mode != 2 && m_mode != 3 && in(kBottomLeft))
        hit = kHitBottomLeft;
    else if (m_mode != 2 && m_mode != 3 && in(kBottomRight))
        hit = kHitBottomRight;
    else if (m_mode != 2 && in(kTopMiddle))
        hit = kHitTopMiddle;
    else if (m_mode != 2 && in(kBottomMiddle))
        hit = kHitBottomMiddle;
    else if (m_mode != 2 && in(kMiddleLeft))
        hit = kHitMiddleLeft;
    else if (m_mode != 2 && in(kMiddleRight))
        hit = kHitMiddleRight;
    else if (m_mode != 3) {
        const D2POINT p = Back(Pt(point.x, point.y), m_viewMatrix);
        // The edge bands reach 2 percent of the canvas height to both sides, in box units: 9.6 for
        // a height of 480. The left band is tested first and so wins where it crosses the top or
        // bottom one.
        const double e = 0.02 * CANVAS::Current().Height();
        const double L = m_box.left, T = m_box.top, R = m_box.right, B = m_box.bottom;
        WRECT band;
        band.Set(L - e, T, L + e, B);
        if (band.ContainsEdge(p))
            hit = kHitLeft;
        else if (band.Set(L, T + e, R, T - e), band.ContainsEdge(p))
            hit = kHitTop;
        else if (band.Set(R - e, T, R + e, B), band.ContainsEdge(p))
            hit = kHitRight;
        else if (band.Set(L, B + e, R, B - e), band.ContainsEdge(p))
            hit = kHitBottom;
        else if (band = m_box, band.Inflate(e, e), band.ContainsEdge(p))
            hit = kHitInside;
    }
    m_hit = hit;
    return hit;
}

int MA_HANDLE::GetHandleCursor(BOOL alternate) const {
    const int h = m_hit;
    const bool body = (h >= kHitLeft && h <= kHitRight) || h == kHitInside;
    int id = 0;
    if (m_mode == 0 || m_mode == 1) {
        if (body)
            id = 2004;
        else if (h == kHitTopLeft || h == kHitBottomRight)
            id = 2009;
        else if (h == kHitTopRight || h == kHitBottomLeft)
            id = 2010;
        else if (h == kHitTopMiddle || h == kHitBottomMiddle)
            id = 2008;
        else if (h == kHitMiddleRight || h == kHitMiddleLeft)
            id = 2007;
    } else if (m_mode == 2) {
        if (body)
            id = 2006;
        else if (h == kHitTopRight)
            id = 2012;
    } else if (m_mode == 3) {
        if (h == kHitTopMiddle || h == kHitBottomMiddle)
            id = 2003;
        else if (h == kHitMiddleRight || h == kHitMiddleLeft)
            id = 2002;
    }
    // 0 means that this mode has no cursor for the hit; alternate replaces it with 2015.
    if (id == 0 && alternate)
        id = 2015;
    return id;
}

void MA_HANDLE::ResetHandles() {
    // Neutral values, 1 for the scales and 0 for the rest, so after a drag only the amounts it
    // changed differ.
    m_moveX = m_moveY = 0;
    m_scaleX = m_scaleY = 1;
    m_rotation = m_cornerSkew = m_skewAmount = 0;
}

// Corners run bottom left, bottom right, top right, top left, and the pin numbers index this
// order. The points are in the frame's units, before m_frameMatrix.
void MA_HANDLE::WorkingCorners(D2POINT corners[4]) const {
    const D4MATRIX m = m_working.GetMatrix();
    corners[0] = Through(Pt(m_box.left, m_box.bottom), m);
    corners[1] = Through(Pt(m_box.right, m_box.bottom), m);
    corners[2] = Through(Pt(m_box.right, m_box.top), m);
    corners[3] = Through(Pt(m_box.left, m_box.top), m);
}

void MA_HANDLE::Pin(int corner) {
    // Starts again from m_initial, so the scale factors apply to the original transform and do not
    // add up over mouse moves.
    m_working = m_initial;
    D2POINT before[4], after[4];
    WorkingCorners(before);
    m_working.sx *= m_scaleX;
    m_working.sy *= m_scaleY;
    WorkingCorners(after);
    // Scaling can shift the corner that should stay put. If it goes from x 10 to x 20, dx is -10,
    // and adding it to both ox and tx moves origin and object back together.
    const double dx = before[corner].x - after[corner].x, dy = before[corner].y - after[corner].y;
    m_working.ox += dx;
    m_working.tx += dx;
    m_working.oy += dy;
    m_working.ty += dy;
}

// The middle grips: 9 and 10 change scale_y, 11 and 12 scale_x; a side never goes below 0.
void MA_HANDLE::ScaleEdge(int hit, double dx, double dy, BOOL skew) {
    const double W = m_box.right - m_box.left, H = m_box.top - m_box.bottom;
    int pin = 0;
    switch (hit) {
    case kHitTopMiddle:
        // With H = 100, a dy of 25 gives 1.25, and a dy of -130 is held at a height of 0 and gives
        // 0. A box without height also gives 0, which avoids the division.
        m_scaleY = H != 0 ? Step(std::max(H + dy, 0.0) / H) : 0;
        if (skew)
            m_skewAmount = Step(dy);
        pin = 0;
        break;
    case kHitBottomMiddle:
        // The bottom grip grows the box when dragged down, so dy counts negatively, and corner 3
        // on the top side is held.
        m_scaleY = H != 0 ? Step(std::max(H - dy, 0.0) / H) : 0;
        if (skew)
            m_skewAmount = Step(-dy);
        pin = 3;
        break;
    case kHitMiddleRight:
        m_scaleX = W != 0 ? Step(std::max(W + dx, 0.0) / W) : 0;
        if (skew)
            m_skewAmount = Step(dx);
        pin = 0;
        break;
    case kHitMiddleLeft:
        m_scaleX = W != 0 ? Step(std::max(W - dx, 0.0) / W) : 0;
        if (skew)
            m_skewAmount = Step(-dx);
        pin = 1;
        break;
    default:
        // Leaves before Pin, so a hit that is no middle grip keeps the transform MoveTo has set.
        return;
    }
    Pin(pin);
}

void MA_HANDLE::MoveTo(MARKER_VIEW* view, int x0, int y0, int x1, int y1, BOOL constrain) {
    if (!view)
        return;
    // Each call works from the starting point and m_initial, so it replaces the result of the
    // previous mouse move.
    ResetHandles();
    D2POINT S = view->DeviceToCanvas(x0, y0), E = view->DeviceToCanvas(x1, y1);
    const int hit = m_hit;
    const bool body = (hit >= kHitLeft && hit <= kHitRight) || hit == kHitInside;
    const double W = m_box.right - m_box.left, H = m_box.top - m_box.bottom;
    m_working = m_initial;
    if (m_mode == 2) {
        if (body) {
            const D2POINT c = Through(Pt(m_working.ox, m_working.oy), m_nodeMatrix);
            // S and E are world points, so the pivot is taken to world units too. With the pivot
            // at 0,0, a drag from 10,0 to 0,10 gives +90.
            m_rotation = Step(SignedAngle(c, S, E));
            m_working.rz += m_rotation;
        } else if (hit == kHitTopRight) {
            D2POINT corners[4];
            WorkingCorners(corners);
            const D2POINT end = Pt(E.x - S.x + corners[2].x, E.y - S.y + corners[2].y);
            // The angle at the bottom right corner runs from the dragged point back to the old top
            // right. With that corner at 0,0 and the top right at 0,10, a drag to 10,10 gives +45.
            m_cornerSkew = Step(SignedAngle(corners[1], end, corners[2]));
            m_working.kxy += m_cornerSkew;
            D2POINT moved[4];
            WorkingCorners(moved);
            const double dx = moved[0].x - corners[0].x, dy = moved[0].y - corners[0].y;
            const CANVAS& canvas = CANVAS::Current();
            // Shifts the object so that its bottom left corner stays put. A skew near 90 degrees
            // can throw the corner very far, and a shift of a canvas width or height or more is
            // left out.
            if (std::fabs(dx) < canvas.Width() && std::fabs(dy) < canvas.Height()) {
                m_working.ox -= dx;
                m_working.tx -= dx;
                m_working.oy -= dy;
                m_working.ty -= dy;
            }
        }
    } else if (m_mode == 3) {
        S = Back(S, m_nodeMatrix);
        E = Back(E, m_nodeMatrix);
        ScaleEdge(hit, E.x - S.x, E.y - S.y, TRUE);
    } else if (m_mode == 0 || m_mode == 1) {
        if (body) {
            // Moves change ox and tx, which are in the frame's units, so the frame matrix is
            // undone here; the grips below compare with W and H and undo the node matrix.
            S = Back(S, m_frameMatrix);
            E = Back(E, m_frameMatrix);
            double dx = E.x - S.x, dy = E.y - S.y;
            // Constrained, a drag by the top or bottom edge moves only vertically and one by a
            // side only horizontally; a drag from the inside stays free.
            if (constrain && (hit == kHitTop || hit == kHitBottom))
                dx = 0;
            if (constrain && (hit == kHitLeft || hit == kHitRight))
                dy = 0;
            m_moveX = Step(dx);
            m_moveY = Step(dy);
            m_working.ox += m_moveX;
            m_working.tx += m_moveX;
            m_working.oy += m_moveY;
            m_working.ty += m_moveY;
        } else if (hit >= kHitTopLeft && hit <= kHitBottomLeft) {
            S = Back(S, m_nodeMatrix);
            E = Back(E, m_nodeMatrix);
            const double dx = E.x - S.x, dy = E.y - S.y;
            double w = (hit == kHitTopRight || hit == kHitBottomRight) ? W + dx : W - dx;
            double h = (hit == kHitTopLeft || hit == kHitTopRight) ? H + dy : H - dy;
            // Dragging a corner onto or past the opposite side collapses the box to scale 0
            // instead of mirroring it.
            if (w <= 0 || h <= 0 || W <= 0 || H <= 0) {
                m_scaleX = m_scaleY = 0;
            } else {
                if (constrain) {
                    // Keep W / H: the side that grew relatively more gives way.
                    if (w / W > h / H)
                        w = W * h / H;
                    else
                        h = H * w / W;
                }
                m_scaleX = Step(w / W);
                m_scaleY = Step(h / H);
            }
            // Holds the corner diagonally opposite the dragged one, in the order of
            // WorkingCorners.
            const int pin = hit == kHitTopRight ? 0 : hit == kHitTopLeft ? 1 : hit == kHitBottomLeft ? 2 : 3;
            Pin(pin);
        } else {
            S = Back(S, m_nodeMatrix);
            E = Back(E, m_nodeMatrix);
            ScaleEdge(hit, E.x - S.x, E.y - S.y, FALSE);
        }
    }
    // The outline of the result.
    D4MATRIX m = m_working.GetMatrix();
    // The box passes through the working transform, then the frame, then the view; another order
    // would misplace the outline.
    m.Multiply(m_frameMatrix);
    m.Multiply(view->GetViewMatrix());
    IQUAD q;
    quad_from_drect(q, m_box, m);
    HDC dc = view->OpenClientDC();
    // The grips go off at the first move and are not redrawn here, as their places belong to the
    // box before the drag.
    if (m_gripsDrawn) {
        DrawGrips(dc);
        m_gripsDrawn = 0;
    }
    if (m_drawn) {
        const POINT old[4] = {m_outline[0], m_outline[1], m_outline[2], m_outline[3]};
        DrawOutline(dc, old, m_outlineDotted);
    }
    const POINT points[4] = {q.p0, q.p1, q.p2, q.p3};
    // Dotted during a drag even for a selected object; DrawOutline stores these points so that the
    // next move can erase them.
    DrawOutline(dc, points, 1);
    m_drawn = 1;
    view->CloseClientDC(dc);
}
