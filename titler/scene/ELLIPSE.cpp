/*
 * Gives a shape layer its elliptical outline and its own inside test. The outline is made in
 * font-like units from the em width, while the hit test works on the layer's box after taking the
 * point back through the world matrix.
 */
#include "scene/ELLIPSE.h"

#include <cmath>

#include "imaging/CURVE.h"
#include "imaging/D2POINT.h"

IMPLEMENT_SERIAL(ELLIPSE, SHAPE, 1)
IMPLEMENT_KCLASS(ELLIPSE, "elip")

ELLIPSE::ELLIPSE() : SHAPE(KCLASS_RECORD(ELLIPSE)) {}

ELLIPSE::ELLIPSE(FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show, BYTE locked)
    : SHAPE(KCLASS_RECORD(ELLIPSE), box, look, tform, samePriority, show, locked) {}

ACTION* ELLIPSE::MakeAction() { return MakeShapeAction(reinterpret_cast<const void*>(&cmd_ellipse)); }

POLYDATA* ELLIPSE::BuildOutline() {
    // The outline is 2048 units high; an em width of 1.5 makes it 1.5 * 2048 = 3072 wide.
    const double right = GetEmWidth() * 2048;
    KPTR<CURVE> box = new CURVE(0, 2048, right, 0, 1);
    return box->ToPolydata(D4MATRIX());
}

int ELLIPSE::HitDistance(const D2POINT& point, double* distance) {
    // The distance is the node's own (to the box's centre); the inside test is the ellipse's.
    DNODE::HitDistance(point, distance);
    D4MATRIX world;
    GetWorldMatrix(world);
    D2POINT p;
    point.InverseTransform(p, world);
    const WRECT box = GetBoxRect();
    const double a = (box.right - box.left) / 2, b = (box.top - box.bottom) / 2;
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const double c = std::sqrt(std::fabs(a * a - b * b));
    D2POINT f1{cx, cy}, f2{cx, cy};
    if (b < a) {
        f1.x -= c;
        f2.x += c;
    } else if (b > a) {
        f1.y -= c;
        f2.y += c;
    }
    // Half-axes 5 and 3 give c = 4, so the foci lie 4 either side of the centre, and a point is
    // inside while its two distances add up to 10 or less. Squaring both sides gives the limit 4 *
    // 5 * 5 = 100.
    const double sum = p.Distance(f1) + p.Distance(f2);
    const double major = b <= a ? a : b;
    return sum * sum <= 4 * major * major ? 1 : 0;
}
