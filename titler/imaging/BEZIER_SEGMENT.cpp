/*
 * Finds the point of a cubic curve nearest to a query point by halving the curve again and again.
 * bezier_nearest_point sets the query and calls FindNearest, which starts the best distance and
 * the step count that the whole recursion shares. Search splits until a piece is nearly straight
 * and measures that piece's chord, then each level passes up the better half's answer. Distances
 * count x and y only; z is just interpolated.
 */
#include "imaging/BEZIER_SEGMENT.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lang/KUtil.h"
#include "render/CANVAS.h"

namespace {

void Mix(D3VECTOR& out, const D3VECTOR& a, const D3VECTOR& b, double u) {
    out.Set((1 - u) * a.x + u * b.x, (1 - u) * a.y + u * b.y, (1 - u) * a.z + u * b.z);
}

bool Finite(const D3VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Bounds the recursion, and with it the stack, when a piece does not become flat.
constexpr int kMaxDepth = 100;

}  // namespace

BEZIER_SEGMENT::BEZIER_SEGMENT(const D3VECTOR& a, const D3VECTOR& b, const D3VECTOR& c,
                               const D3VECTOR& d)
    : p0(a), p1(b), p2(c), p3(d), query(a), nearest(a) {}

void BEZIER_SEGMENT::SetQuery(double x, double y, double z) { query.Set(x, y, z); }

// Zero means evenly spaced control points on a straight line, where the parameter also runs evenly
// along the chord; NearestOnChord relies on that. For x values 0, 3, 3, 3 the result is at least
// 3.
double BEZIER_SEGMENT::Flatness() const {
    const double d[6] = {p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y, p0.z - 2 * p1.z + p2.z,
                         p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y, p1.z - 2 * p2.z + p3.z};
    double m = 0;
    for (double v : d)
        m = std::max(m, std::fabs(v));
    return m;
}

void BEZIER_SEGMENT::Evaluate(D3VECTOR& out, double u) const {
    D3VECTOR left[4], right[4];
    Split(u, left, right);
    out = left[3];
}

// Repeated mixing (de Casteljau) gives both halves, which share the point s. For x values 0, 0, 8,
// 8 at u = 0.5, the left half is 0, 0, 2, 4 and the right half 4, 6, 8, 8.
void BEZIER_SEGMENT::Split(double u, D3VECTOR left[4], D3VECTOR right[4]) const {
    D3VECTOR q0, q1, q2, r0, r1, s;
    Mix(q0, p0, p1, u);
    Mix(q1, p1, p2, u);
    Mix(q2, p2, p3, u);
    Mix(r0, q0, q1, u);
    Mix(r1, q1, q2, u);
    Mix(s, r0, r1, u);
    left[0] = p0;
    left[1] = q0;
    left[2] = r0;
    left[3] = s;
    right[0] = s;
    right[1] = r1;
    right[2] = q2;
    right[3] = p3;
}

void BEZIER_SEGMENT::NearestOnChord() {
    D3VECTOR onChord;
    double v = 0, d2 = 0;
    segment_nearest_point(query.x, query.y, query.z, p0.x, p0.y, p0.z, p3.x, p3.y, p3.z, onChord, v, d2);
    // The share along the chord is used as the curve parameter, so the point lies on the curve,
    // while dist2 remains the distance to the chord.
    Evaluate(nearest, v);
    // Maps the piece's own share back to the whole curve: 0.5 within [0.5, 0.75] gives 0.625.
    t = t0 + (t1 - t0) * v;
    dist2 = d2;
}

double BEZIER_SEGMENT::BoxDistance2() const {
    auto axis = [](double q, double a, double b, double c, double d) {
        double lo = std::min({a, b, c, d}), hi = std::max({a, b, c, d});
        // Zero inside the box's range, otherwise the gap to its nearer side: a query at 5 against
        // 7 to 10 gives 2.
        return q < lo ? lo - q : q > hi ? q - hi : 0.0;
    };
    double dx = axis(query.x, p0.x, p1.x, p2.x, p3.x);
    double dy = axis(query.y, p0.y, p1.y, p2.y, p3.y);
    return dx * dx + dy * dy;
}

void BEZIER_SEGMENT::FindNearest(int depth) {
    // A NaN would slip through the maximum in Flatness, because comparisons with it are false, and
    // the piece would pass for flat.
    if (!Finite(p0) || !Finite(p1) || !Finite(p2) || !Finite(p3) || !Finite(query)) {
        nearest = p0;
        t = t0;
        dist2 = std::numeric_limits<double>::infinity();
        return;
    }
    double best = std::numeric_limits<double>::infinity();
    int steps = 0;
    // The tolerance is a hundredth of the current canvas height, so precision follows the canvas
    // size.
    Search(depth, 0.01 * CANVAS::Current().Height(), best, steps);
}

// The step count rises only for pieces that are neither flat nor too deep, because the tests stop
// at the first one that holds.
void BEZIER_SEGMENT::Search(int depth, double tolerance, double& best, int& steps) {
    // A curve vastly larger than the tolerance, seen from a point about equally far from all of
    // it, could otherwise ask for more leaves than there is time.
    if (Flatness() <= tolerance || depth > kMaxDepth || ++steps > kMaxSteps) {
        NearestOnChord();
        best = std::min(best, dist2);
        return;
    }
    D3VECTOR l[4], r[4];
    Split(0.5, l, r);
    const double mid = (t0 + t1) / 2;
    BEZIER_SEGMENT left(l[0], l[1], l[2], l[3]), right(r[0], r[1], r[2], r[3]);
    left.t0 = t0;
    left.t1 = mid;
    right.t0 = mid;
    right.t1 = t1;
    // The constructor sets the query to each half's first point, so the real one must be handed
    // down before measuring.
    left.query = right.query = query;
    // Every leaf lies inside its control points' box, so a half whose box is farther than the
    // best leaf so far cannot win (a tie still goes to the left half, searched first).
    bool leftSearched = false, rightSearched = false;
    if (left.BoxDistance2() <= best) {
        left.Search(depth + 1, tolerance, best, steps);
        leftSearched = true;
    }
    // Tested only after the left half is done, since that search may have lowered best enough to
    // skip this one.
    if (right.BoxDistance2() <= best) {
        right.Search(depth + 1, tolerance, best, steps);
        rightSearched = true;
    }
    const BEZIER_SEGMENT* pick = nullptr;
    if (leftSearched && (!rightSearched || left.dist2 <= right.dist2))
        pick = &left;
    else if (rightSearched)
        pick = &right;
    if (pick) {
        nearest = pick->nearest;
        t = pick->t;
        dist2 = pick->dist2;
    } else {
        // Neither half was searched, so an infinite distance lets any finite answer from the other
        // branch win.
        dist2 = std::numeric_limits<double>::infinity();
    }
}

void bezier_nearest_point(const D3VECTOR& query, const D3VECTOR& p0, const D3VECTOR& p1,
                          const D3VECTOR& p2, const D3VECTOR& p3, D3VECTOR& point, double& t,
                          double& dist2) {
    BEZIER_SEGMENT s(p0, p1, p2, p3);
    s.SetQuery(query.x, query.y, query.z);
    s.FindNearest(0);
    point = s.nearest;
    t = s.t;
    dist2 = s.dist2;
}

void segment_nearest_point(double qx, double qy, double, double ax, double ay, double az,
                           double bx, double by, double bz, D3VECTOR& point, double& t, double& dist2) {
    const double dx = bx - ax, dy = by - ay, wx = qx - ax, wy = qy - ay;
    const double w2 = wx * wx + wy * wy;
    // The query lies before a, or the segment is too short in the plane to divide by its length
    // further down.
    if ((std::fabs(dx) <= k_epsilon && std::fabs(dy) <= k_epsilon) || wx * dx + wy * dy < 0) {
        t = 0;
        point.Set(ax, ay, az);
        dist2 = w2;
        return;
    }
    if ((bx - qx) * dx + (by - qy) * dy < 0) {
        t = 1;
        point.Set(bx, by, bz);
        dist2 = (bx - qx) * (bx - qx) + (by - qy) * (by - qy);
        return;
    }
    const double l = std::sqrt(dx * dx + dy * dy);
    // The length of the query's projection on the segment; Pythagoras then gives the distance.
    // From (0, 0) to (10, 0) with the query at (3, 4), p is 3, dist2 is 25 - 9 = 16 and t is 0.3.
    const double p = (wx * dx + wy * dy) / l;
    dist2 = w2 - p * p;
    t = p / l;
    point.Set(ax + t * dx, ay + t * dy, az + t * (bz - az));
}
