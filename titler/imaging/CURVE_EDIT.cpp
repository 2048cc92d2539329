// The editing operations of CURVE: inserting, deleting and retyping points, moving them while the
// handles of smooth joints stay aligned, and finding the curve point nearest to a position.
#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/BEZIER_SEGMENT.h"
#include "imaging/CURVE.h"
#include "imaging/MsplineSolve.h"
#include "lang/KStrings.h"

namespace {

CURVE_POINT Make(const D3VECTOR& v, int code, int smooth) {
    CURVE_POINT p;
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
    p.code = static_cast<uint8_t>(code);
    p.smooth = static_cast<uint8_t>(smooth);
    return p;
}

D3VECTOR Vec(const CURVE_POINT& p) {
    D3VECTOR v;
    v.Set(p.x, p.y, p.z);
    return v;
}

}  // namespace

void CURVE::InsertRaw(const D3VECTOR& p, int code, int index, int smooth) {
    index = std::clamp(index, 0, Count());
    m_points.insert(m_points.begin() + index, Make(p, code, smooth));
}

// Takes out one point and nothing else. Removing a control or a Bezier end this way breaks up its
// group of three; DeletePoint handles the group.
void CURVE::RemoveRaw(int index) {
    if (index >= 0 && index < Count())
        m_points.erase(m_points.begin() + index);
}

// A Bezier goes in as three points, with its end at index + 2. The controls lie at one and two
// thirds of the straight way from the point before: from x = 0 to x = 9 they are at 3 and 6. At
// index 0 there is no point before, and the three coincide.
void CURVE::InsertPoint(const D3VECTOR& p, int code, int index, int smooth) {
    index = std::clamp(index, 0, Count());
    if (code == CURVE_BEZIER) {
        const D3VECTOR from = index > 0 ? At(index - 1) : p;
        D3VECTOR c1, c2;
        c1.Lerp(from, p, 1.0 / 3);
        c2.Lerp(from, p, 2.0 / 3);
        // Inserted back to front at the same index, so the order ends up c1, c2, p.
        InsertRaw(p, CURVE_BEZIER, index, smooth);
        InsertRaw(c2, CURVE_CONTROL, index, 0);
        InsertRaw(c1, CURVE_CONTROL, index, 0);
    } else {
        InsertRaw(p, code, index, smooth);
    }
    RepairSmooth();
}

// Returns where the insertion began; for a Bezier that is its first control, with the end two
// further on.
int CURVE::AppendToFigure(const D3VECTOR& p, int code, int index) {
    if (Count() == 0 && code == CURVE_BEZIER)
        return 0;
    const int at = Count() == 0 ? 0 : FigureEnd(index) + 1;
    InsertPoint(p, code, at, 0);
    return at;
}

int CURVE::DeletePoint(int i) {
    const int n = Count();
    if (i < 0 || i >= n) {
        debug_printf("deleting point off of curve\n");
        return std::max(n - 1, 0);
    }
    int first = i, count = 1;
    // When the curve opens with a Bezier, the segment's end becomes the new start and the old
    // start goes with both controls.
    if (i == 0 && n >= 4 && GetCode(1) == CURVE_CONTROL) {
        m_points[3].code = CURVE_MOVETO;
        count = 3;
    } else if (GetCode(i) == CURVE_CONTROL) {
        // Either control stands for its pair. Both go and the segment's end turns into a spline
        // point, so deleting point 1 or 2 of 1 5 5 3 2 leaves 1 4 2 and returns 1. The end is
        // recoded while first + 2 still names it.
        first = GetCode(i - 1) == CURVE_CONTROL ? i - 1 : i;
        if (GetCode(first + 2) == CURVE_BEZIER)
            m_points[static_cast<size_t>(first + 2)].code = CURVE_MSPLINE;
        count = GetCode(first + 1) == CURVE_CONTROL ? 2 : 1;
    } else if (GetCode(i) == CURVE_BEZIER && GetCode(i - 1) == CURVE_CONTROL && GetCode(i - 2) == CURVE_CONTROL) {
        first = i - 2;
        count = 3;
    }
    m_points.erase(m_points.begin() + first, m_points.begin() + first + count);
    if (Count() == 0)
        return 0;
    const int at = std::min(first, Count() - 1);
    if (at == Count() - 1)
        m_points[static_cast<size_t>(at)].smooth = 0;
    return at;
}

int CURVE::DeleteFigureLast(int index) {
    if (Count() == 0)
        return 0;
    DeletePoint(FigureEnd(index));
    return 1;
}

// If a Bezier closes the figure, DeletePoint takes its controls too and the whole closing segment
// goes.
void CURVE::OpenFigure(int index) {
    if (IsFigureClosed(index))
        DeletePoint(FigureEnd(index));
}

void CURVE::InsertLastCopy(int index) {
    if (Count() == 0)
        return;
    const CURVE_POINT last = m_points[static_cast<size_t>(FigureEnd(index))];
    InsertRaw(Vec(last), last.code, index, 0);
}

void CURVE::InsertLastCopyIfOpen(int index) {
    if (!IsFigureClosed(index))
        InsertLastCopy(index);
}

// Lowers states that the codes no longer allow and raises none. A symmetric Bezier end followed by
// a line drops to smooth; next to a spline point it drops to corner.
void CURVE::RepairSmooth() {
    for (int s = 0; s < Count();) {
        const FIGURE f = FigureOf(s);
        for (int i = f.start; i <= f.end; i++) {
            CURVE_POINT& p = m_points[static_cast<size_t>(i)];
            if (p.smooth == CURVE_CORNER)
                continue;
            const bool joint = IsJointIn(i, f);
            const bool symmetric = joint && p.code == CURVE_BEZIER && GetCode(NextIn(i, f)) == CURVE_CONTROL;
            if (p.smooth == CURVE_SYMMETRIC && !symmetric)
                p.smooth = joint ? CURVE_SMOOTH : CURVE_CORNER;
            else if (p.smooth == CURVE_SMOOTH && !joint)
                p.smooth = CURVE_CORNER;
        }
        s = f.end + 1;
    }
}

// Retypes by deleting the point and inserting it again. Returns 1 if the code is already right, 0
// if the point cannot be retyped, otherwise its new index. In 1 5 5 3, making point 3 a lineto
// deletes it with its controls and inserts it at 1.
int CURVE::SetCode(int i, int code) {
    if (GetCode(i) == code)
        return 1;
    if (i <= 0 || i >= Count() || GetCode(i) == CURVE_CONTROL)
        return 0;
    const CURVE_POINT old = m_points[static_cast<size_t>(i)];
    DeletePoint(i);
    const int at = old.code == CURVE_BEZIER ? i - 2 : i;
    InsertPoint(Vec(old), code, at, old.smooth);
    const int made = code == CURVE_BEZIER ? at + 2 : at;
    // The joint where the retyped segment starts, then the point itself.
    const int before = PrevInFigure(at);
    if (before >= 0 && GetSmooth(before))
        RealignAfter(before);
    // The side before the point is held, and the side after it is turned to match.
    AlignOpposite(PrevInFigure(made), made);
    return made;
}

void CURVE::SetSmooth(int i, int s) {
    if (i < 0 || i >= Count())
        return;
    if ((s == CURVE_SMOOTH && !IsJoint(i)) || (s == CURVE_SYMMETRIC && !CanBeSymmetric(i)) || s < 0 || s > 2)
        return;
    m_points[static_cast<size_t>(i)].smooth = static_cast<uint8_t>(s);
    // Both ends of a closed figure are one place, so the start takes the state of the end.
    if (IsFigureClosed(i) && i == FigureEnd(i))
        m_points[static_cast<size_t>(FigureStart(i))].smooth = static_cast<uint8_t>(s);
    AlignOpposite(PrevInFigure(i), i);
}

void CURVE::OffsetPoint(int i, double dx, double dy, double dz) {
    if (i < 0 || i >= Count())
        return;
    const int s = FigureStart(i), e = FigureEnd(i);
    // Decided before anything moves: once one of the coinciding ends has moved, the figure may no
    // longer test as closed.
    const bool closed = IsFigureClosed(i);
    auto move = [&](int k) {
        CURVE_POINT& p = m_points[static_cast<size_t>(k)];
        p.x += dx;
        p.y += dy;
        p.z += dz;
    };
    move(i);
    if (closed && (i == s || i == e))
        move(i == s ? e : s);
}

void CURVE::AlignHandle(int a, int j, int b) {
    if (a < 0 || j < 0 || b < 0 || a >= Count() || j >= Count() || b >= Count())
        return;
    D3VECTOR A = At(a), J = At(j), B = At(b), aj, bj;
    A.Subtract(aj, J);
    B.Subtract(bj, J);
    const double la = aj.Length();
    // A moved neighbour on the joint gives no direction: B stays.
    if (la <= 1e-12)
        return;
    const double k = bj.Length() / la;
    // k brings the vector from J to A to B's old distance, and the minus puts B on the other side.
    // With A (-2,0), J (0,0) and B (0,4), k is 4 / 2 = 2 and B goes to (4,0).
    const D3VECTOR target{J.x - k * aj.x, J.y - k * aj.y, J.z - k * aj.z};
    OffsetPoint(b, target.x - B.x, target.y - B.y, target.z - B.z);
}

// Puts B at 2J - A, so unlike AlignHandle it also takes over A's distance: A at x = -2 and J at x
// = 1 put B at x = 4.
void CURVE::MirrorHandle(int a, int j, int b) {
    if (a < 0 || j < 0 || b < 0 || a >= Count() || j >= Count() || b >= Count())
        return;
    const D3VECTOR A = At(a), J = At(j), B = At(b);
    OffsetPoint(b, 2 * J.x - A.x - B.x, 2 * J.y - A.y - B.y, 2 * J.z - A.z - B.z);
}

// The neighbour a stays, and the one on the other side of j follows as the state of j demands; a
// corner moves nothing. Only the smooth case goes on to the chain, because a symmetric joint has
// controls on both sides and a control is no joint.
void CURVE::AlignOpposite(int a, int j) {
    if (a < 0 || j < 0 || a >= Count() || j >= Count())
        return;
    const int b = PrevInFigure(j) == a ? NextInFigure(j) : PrevInFigure(j);
    if (b < 0 || b == a)
        return;
    switch (GetSmooth(j)) {
    case CURVE_SYMMETRIC:
        MirrorHandle(a, j, b);
        break;
    case CURVE_SMOOTH:
        AlignHandle(a, j, b);
        AlignChain(j, b);
        break;
    default:
        break;
    }
}

void CURVE::AlignChain(int j, int b) {
    // Each aligned point that is itself smooth passes the turn on; a closed figure ends the walk
    // once every point had its turn.
    for (int steps = 0; steps < Count() && b >= 0 && GetSmooth(b); steps++) {
        // b has just turned about j, so if b is smooth its far side must follow. This happens
        // where a line links two smooth joints.
        const int beyond = PrevInFigure(b) == j ? NextInFigure(b) : PrevInFigure(b);
        if (beyond < 0 || beyond == j)
            return;
        AlignHandle(j, b, beyond);
        j = b;
        b = beyond;
    }
}

void CURVE::RealignAfter(int j) { AlignOpposite(PrevInFigure(j), j); }

void CURVE::MovePoints(int a, int b, double dx, double dy, double dz) {
    if (a < 0 || b >= Count() || a > b)
        return;
    // A single smooth Bezier end takes its handles along, so the joint keeps its angle: moving
    // point 3 of 1 5 5 3 5 5 3 moves 2 to 4.
    if (a == b && GetCode(a) == CURVE_BEZIER && GetSmooth(a) && GetCode(a + 1) == CURVE_CONTROL) {
        if (GetCode(a - 1) == CURVE_CONTROL)
            a--;
        b++;
    }
    // Every point of the range moves once; a closed figure with only one of its two coinciding
    // ends in the range moves the other too, so it stays closed.
    std::vector<int> moved;
    for (int k = a; k <= b; k++)
        moved.push_back(k);
    for (int k : {a, b})
        if (IsFigureClosed(k)) {
            const int s = FigureStart(k), e = FigureEnd(k);
            const bool hasS = s >= a && s <= b, hasE = e >= a && e <= b;
            if (hasS != hasE)
                moved.push_back(hasS ? e : s);
        }
    // Both passes above can add the same end, and a duplicate would move twice.
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    for (int k : moved) {
        CURVE_POINT& p = m_points[static_cast<size_t>(k)];
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    // Now the points just outside the range are brought in line. If a is a corner or a control and
    // the point before it is a smooth joint, that joint's other side follows a, as when a handle
    // is dragged. If a is a smooth Bezier end, its next point decides and the handle before it
    // turns.
    const int before = PrevInFigure(a);
    if (GetSmooth(a) == 0) {
        if (before >= 0 && IsJoint(before) && GetSmooth(before))
            AlignOpposite(a, before);
    } else if (GetCode(a) == CURVE_BEZIER) {
        AlignOpposite(NextInFigure(a), a);
    }
    // The same at the far end, except that a smooth line end takes its direction from the line and
    // turns the point after it.
    const int after = NextInFigure(b);
    if (GetSmooth(b) == 0) {
        if (after >= 0 && IsJoint(after) && GetSmooth(after))
            RealignAfter(after);
    } else if (GetCode(b) == CURVE_LINETO) {
        AlignOpposite(PrevInFigure(b), b);
    }
}

CURVE_NEAREST CURVE::FindNearest(const D3VECTOR& q) const {
    CURVE_NEAREST best;
    best.dist2 = std::numeric_limits<double>::infinity();
    auto offer = [&](const D3VECTOR& p, double t, double d2, int start) {
        // The first candidate is taken whatever its distance; later ones must be strictly nearer,
        // so a tie goes to the earlier segment.
        if (best.start < 0 || d2 < best.dist2) {
            best.point = p;
            best.t = t;
            best.dist2 = d2;
            best.start = start;
        }
    };
    for (int i = 1; i < Count(); i++) {
        const int code = GetCode(i);
        D3VECTOR p;
        double t = 0, d2 = 0;
        if (code == CURVE_LINETO) {
            const D3VECTOR a = At(i - 1), b = At(i);
            segment_nearest_point(q.x, q.y, q.z, a.x, a.y, a.z, b.x, b.y, b.z, p, t, d2);
            offer(p, t, d2, i - 1);
        } else if (code == CURVE_CONTROL && i + 2 < Count()) {
            bezier_nearest_point(q, At(i - 1), At(i), At(i + 1), At(i + 2), p, t, d2);
            offer(p, t, d2, i - 1);
            i += 2;
        } else if (code == CURVE_MSPLINE) {
            const int anchor = i - 1;
            int j = 0;
            while (i + j < Count() && GetCode(i + j) == CURVE_MSPLINE)
                j++;
            // The run is expanded in a scratch curve, so this one keeps its knots. The anchor and
            // j spline points become 3j + 1 points, and segment m covers 3m to 3m + 3; with j = 2
            // the segments are 0 to 3 and 3 to 6.
            CURVE run;
            run.m_points.assign(m_points.begin() + anchor, m_points.begin() + i + j);
            run.m_points[0].code = CURVE_MOVETO;
            run.ExpandMsplineRun(0);
            for (int m = 0; m < j; m++) {
                bezier_nearest_point(q, run.At(3 * m), run.At(3 * m + 1), run.At(3 * m + 2), run.At(3 * m + 3), p,
                                     t, d2);
                offer(p, t, d2, anchor);
            }
            i += j - 1;
        }
    }
    return best;
}

// Returns the index of the new point, or -1 when the curve has no segment. The code after the
// start tells the kind of segment.
int CURVE::InsertPointNear(const D3VECTOR& q) {
    const CURVE_NEAREST r = FindNearest(q);
    if (r.start < 0)
        return -1;
    const int s = r.start;
    switch (GetCode(s + 1)) {
    case CURVE_LINETO:
        InsertRaw(r.point, CURVE_LINETO, s + 1, 0);
        return s + 1;
    case CURVE_MSPLINE:
        InsertRaw(r.point, CURVE_MSPLINE, s + 1, 0);
        return s + 1;
    case CURVE_CONTROL:
        SplitBezier(s, r.t);
        // Splitting keeps the shape, so both halves share their tangent at the new point and it
        // can be marked smooth without moving a handle.
        m_points[static_cast<size_t>(s + 3)].smooth = CURVE_SMOOTH;
        return s + 3;
    default:
        return 0;
    }
}
