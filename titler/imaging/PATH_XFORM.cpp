/*
 * Converts a curve into a spline whose knots are transforms, placing and turning an object along
 * the path. PointSpline flattens a copy of the curve into a spline of points, and path_to_xform
 * works out a tangent and a normal at each knot and emits one or more frames there through
 * XfConverter, depending on how corners are to be treated. cmd_path and outline2spl_xform are two
 * entries to this route with different fixed axes and normals. The later functions list distances
 * and times of a spline's knots and turn a distance along it back into a position and rotation.
 */
#include "imaging/PATH_XFORM.h"

#include <algorithm>
#include <cmath>

#include "app/TarsoStatus.h"
#include "imaging/CURVE.h"
#include "imaging/D4MATRIX.h"
#include "imaging/PT.h"
#include "imaging/QUAT.h"
#include "imaging/TFORM.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KUtil.h"
#include "lang/KValues.h"
#include "render/CANVAS.h"

// The function's address as an untyped pointer. The error calls and the binding table pass the
// same one for cmd_path.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

namespace {

D3VECTOR XfVec(double x, double y, double z) {
    D3VECTOR v;
    v.Set(x, y, z);
    return v;
}
D3VECTOR XfSub(const D3VECTOR& a, const D3VECTOR& b) { return XfVec(a.x - b.x, a.y - b.y, a.z - b.z); }
D3VECTOR XfAdd(const D3VECTOR& a, const D3VECTOR& b) { return XfVec(a.x + b.x, a.y + b.y, a.z + b.z); }
D3VECTOR Cross(const D3VECTOR& a, const D3VECTOR& b) {
    D3VECTOR c;
    c.Cross(a, b);
    return c;
}
D3VECTOR Lerp(const D3VECTOR& a, const D3VECTOR& b, double u) {
    return XfVec(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u);
}
// Unit length; false when too short to have a direction.
bool XfUnit(D3VECTOR& v) {
    const double n = v.Length();
    if (n < k_epsilon)
        return false;
    v.Set(v.x / n, v.y / n, v.z / n);
    return true;
}
// Compares each axis separately, so the points may lie slightly more than k_epsilon apart and
// still count as the same.
bool XfSame(const D3VECTOR& a, const D3VECTOR& b) {
    return std::fabs(a.x - b.x) <= k_epsilon && std::fabs(a.y - b.y) <= k_epsilon && std::fabs(a.z - b.z) <= k_epsilon;
}

// A value that holds no PT object counts as the origin rather than as an error.
D3VECTOR PointOf(const KVAL& v) {
    auto* p = v.type == KV_OBJ ? dynamic_cast<PT*>(v.Object()) : nullptr;
    return p ? XfVec(p->x, p->y, p->z) : XfVec(0, 0, 0);
}

[[noreturn]] void PathError(const char* text) { k_command_error(ROUTINE(cmd_path), "%s", text); }

// Working state for one conversion. The member n must be set after construction, because SubEnd
// and Normals use it as the knot count and it starts at 0. The accessors don't check their index,
// so callers keep k within 0 to n - 1.
struct XfConverter {
    SPLINE* in;
    KPTR<SPLINE> out;
    D3VECTOR forward, up;
    int corners, realBeztang, scaleBez;
    int n = 0;

    int Kind(int k) const { return in->knots[static_cast<size_t>(k)].kind; }
    D3VECTOR P(int k) const { return PointOf(in->knots[static_cast<size_t>(k)].value); }
    double T(int k) const { return in->knots[static_cast<size_t>(k)].time; }

    // The nearest move at or before k, or knot 0. For the kinds move, line, line, move, line,
    // SubStart(2) is 0 and SubEnd(0) is 2.
    int SubStart(int k) const {
        while (k > 0 && Kind(k) != SPLINE_MOVETO)
            k--;
        return k;
    }
    int SubEnd(int k) const {
        while (k + 1 < n && Kind(k + 1) != SPLINE_MOVETO)
            k++;
        return k;
    }
    // The flag is kept on the first knot of a sub-path only, so any other knot has to look it up
    // there.
    bool Closed(int k) const { return in->knots[static_cast<size_t>(SubStart(k))].closed != 0; }

    // A control point of the point spline (1 the first control out of knot k, 2 the second).
    D3VECTOR Control(int k, int which) const { return PointOf(spline_control_value(in, k, which)); }

    // A sub-path's start reached across its seam must belong to a closed sub-path.
    void CheckSeam(int start) const {
        if (!in->knots[static_cast<size_t>(start)].closed)
            k_command_error(ROUTINE(cmd_path), "%s", "not marked as 'closed' section!");
    }

    // The point the path comes from into knot k, by k's kind; false when there is none.
    bool ComingFrom(int k, D3VECTOR* r) const {
        const int kind = Kind(k);
        // For these kinds the stored neighbour already lies on the tangent: a line's start, or the
        // control point before a Bezier's end. Splined kinds need a computed control point
        // instead.
        if (kind == SPLINE_LINETO || kind == SPLINE_CONTROL) {
            *r = P(k - 1);
            return true;
        }
        if (kind == SPLINE_MSPLINE || kind == SPLINE_TCB) {
            *r = Control(k - 1, 2);
            return true;
        }
        if (kind != SPLINE_MOVETO || !Closed(k))
            return false;
        CheckSeam(k);
        // The last knot of a closed sub-path lies on the first, so the direction into the seam
        // comes from the knot before the last one.
        const int last = SubEnd(k);
        *r = Kind(last) == SPLINE_LINETO || Kind(last) == SPLINE_CONTROL ? P(last - 1) : Control(last - 1, 2);
        return true;
    }

    // The point the path goes on to out of knot k, by the next knot's kind; false when none.
    bool GoingTo(int k, D3VECTOR* r) const {
        const int end = SubEnd(k);
        if (k < end) {
            // A Bezier knot stores its own first control point, so it can be read directly like a
            // line's end.
            const int next = Kind(k + 1);
            if (next == SPLINE_MSPLINE || next == SPLINE_TCB)
                *r = Control(k, 1);
            else
                *r = P(k + 1);
            return true;
        }
        if (!Closed(k))
            return false;
        // The end coincides with the start, so the way onward leads to start + 1, not to start
        // itself, which would give a zero direction.
        const int start = SubStart(k);
        CheckSeam(start);
        const int after = Kind(start + 1);
        *r = after == SPLINE_LINETO || after == SPLINE_BEZIER ? P(start + 1) : Control(start, 1);
        return true;
    }

    // The forward axis is paired with the tangent, and up with tangent x normal, so the normal
    // acts only through the cross product. A tangent (1, 0, 0) with normal (0, 0, -1) gives the
    // side (0, 1, 0), to the left of travel.
    QUAT Frame(const D3VECTOR& tangent, const D3VECTOR& normal) const {
        QUAT q;
        D3VECTOR side = Cross(tangent, normal);
        XfUnit(side);
        q.SetAligned(forward, up, tangent, side);
        return q;
    }

    // Appends one transform at p and copies the timing and shape values of the source knot.
    // Several calls for one source therefore give knots with the same time, which lets the frame
    // change at a corner without moving.
    void Knot(const D3VECTOR& p, const QUAT& frame, double scale, int kind, int source) {
        D4MATRIX m;
        frame.GetMatrix(m);
        double rx = 0, ry = 0, rz = 0;
        m.GetRPY(&rz, &rx, &ry);
        // Only axes along which up has a component are scaled: with up (0, 1, 0) and scale 1.4, y
        // gets 1.4 while x and z stay at 1.
        auto axis = [&](double c) { return c != 0 ? scale * c : 1.0; };
        KPTR<TFORM> t = cmd_xform(p.x, p.y, p.z, 1, axis(up.x), axis(up.y), axis(up.z), rx, ry, rz, p.x, p.y, p.z,
                                  0, 0, 0, 0, 0, 0, 0);
        const KNOT& from = in->knots[static_cast<size_t>(source)];
        KNOT& k = out->knots.emplace_back();
        k.kind = static_cast<BYTE>(kind);
        k.time = from.time;
        k.param = from.param;
        k.tension = from.tension;
        k.continuity = from.continuity;
        k.bias = from.bias;
        kval_set_object(t, &k.value);
    }

    // A point of the spline near a time, for the chords that give the normal.
    D3VECTOR At(double t) {
        // Evaluation works through the spline's current state, so every call leaves the input
        // spline at time t.
        in->current.time = in->current.param = t;
        spline_evaluate(in);
        return PointOf(in->current.value);
    }

    // The unit cross product of the chords into and out of knot k; zero when they are in line.
    D3VECTOR RawNormal(int k) {
        const int start = SubStart(k), end = SubEnd(k);
        const double t = T(k);
        const double tp = k > start ? T(k - 1) : t, tn = k < end ? T(k + 1) : t;
        // An inner knot is sampled 2% into the interval on each side: with times 0, 1, 2, knot 1
        // uses 0.98 and 1.02. An end knot has one neighbour only, so both samples lie on that
        // side, 0.01 and 0.02 for knot 0.
        const double ta = k == start ? t + 0.01 * (tn - t) : t - 0.02 * (t - tp);
        const double tb = k == end ? t - 0.01 * (t - tp) : t + 0.02 * (tn - t);
        const D3VECTOR p = P(k);
        D3VECTOR a = k == start ? XfSub(At(ta), p) : XfSub(p, At(ta));
        D3VECTOR b = k == end ? XfSub(p, At(tb)) : XfSub(At(tb), p);
        XfUnit(a);
        XfUnit(b);
        D3VECTOR c = Cross(a, b);
        // Both chords have unit length, so this length is the sine of their angle; anything under
        // about 0.006 degrees counts as straight.
        if (c.Length() < 0.0001)
            return XfVec(0, 0, 0);
        XfUnit(c);
        return c;
    }

    // Every knot's normal; a knot on a straight stretch borrows from the next knot that has one,
    // blended from the previous normal by distance, or keeps the previous one.
    std::vector<D3VECTOR> Normals() {
        std::vector<D3VECTOR> raw(static_cast<size_t>(n)), out(static_cast<size_t>(n));
        for (int k = 0; k < n; k++)
            raw[static_cast<size_t>(k)] = RawNormal(k);
        D3VECTOR previous = XfVec(0, 0, -1);
        for (int k = 0; k < n; k++) {
            D3VECTOR v = raw[static_cast<size_t>(k)];
            if (v.Length() == 0) {
                int j = k + 1;
                while (j < n && raw[static_cast<size_t>(j)].Length() == 0)
                    j++;
                // Knot 0 has no previous normal to blend from, so it takes the found one whole.
                if (j < n && k == 0) {
                    v = raw[static_cast<size_t>(j)];
                } else if (j < n) {
                    // The weight is the share of the way already covered: 1 unit from the previous
                    // knot and 3 to the next bend gives 1 / 4, so the result stays mostly with the
                    // previous normal.
                    const double before = XfSub(P(k), P(k - 1)).Length(), after = XfSub(P(j), P(k)).Length();
                    const double w = before + after > 0 ? before / (before + after) : 0;
                    v = Lerp(previous, raw[static_cast<size_t>(j)], w);
                    // Opposite normals can cancel out halfway, which leaves no direction to
                    // normalize.
                    if (!XfUnit(v))
                        v = previous;
                } else {
                    v = previous;
                }
            }
            out[static_cast<size_t>(k)] = v;
            previous = v;
        }
        return out;
    }
};

}  // namespace

// Returns the direction of the cubic at u, or with real zero the bisector of the two control
// polygon edges nearest u. The factor is 1 / |tangent . e|, the stretch that keeps the width at a
// mitre: edges (1, 0, 0) and (0, 1, 0) have a bisector at 45 degrees and give 1.414. It is held to
// 10000 at most, and is 1 when the curve has no tangent at u.
D3VECTOR get_path_tang(int real, const D3VECTOR& start, const D3VECTOR& c1, const D3VECTOR& c2,
                       const D3VECTOR& end, double u, double* factor) {
    const D3VECTOR a = Lerp(start, c1, u), b = Lerp(c1, c2, u), c = Lerp(c2, end, u);
    // The last two points of the repeated interpolation lie on the tangent, so their difference
    // gives its direction without a derivative formula.
    D3VECTOR tangent = XfSub(Lerp(b, c, u), Lerp(a, b, u));
    const bool hasTangent = XfUnit(tangent);
    D3VECTOR e, f;
    if (XfSame(start, c1) && XfSame(c1, c2) && XfSame(c2, end)) {
        StatusPrintf("get_path_tang: Bezier curve is null");
        e = f = XfVec(1, 0, 0);
    } else if ((XfSame(start, c1) && XfSame(c1, c2)) || (XfSame(c1, c2) && XfSame(c2, end))) {
        e = f = XfSub(end, start);
    } else if (u < 0.5) {
        // Below one half the edges meeting at c1 are used, otherwise those at c2. Where two
        // control points coincide, the next distinct one stands in, since a zero edge has no
        // direction.
        e = XfSame(c1, start) ? XfSub(c2, start) : XfSub(c1, start);
        f = XfSame(c2, c1) ? XfSub(end, c1) : XfSub(c2, c1);
    } else {
        e = XfSame(c2, c1) ? XfSub(c2, start) : XfSub(c2, c1);
        f = XfSame(end, c2) ? XfSub(end, c1) : XfSub(end, c2);
    }
    XfUnit(e);
    XfUnit(f);
    if (!real) {
        tangent = XfAdd(e, f);
        XfUnit(tangent);
    }
    *factor = hasTangent ? 1 / std::max(std::fabs(tangent.Dot(e)), 0.0001) : 1;
    return tangent;
}

// A zero normalIn asks for normals worked out from the path's own bends. The input spline is
// changed on the way: its closed flags may be set, and sampling for normals moves its current
// state. The result is on the reference list when it is returned.
SPLINE* path_to_xform(SPLINE* points, const D3VECTOR& normalIn, const D3VECTOR& forward, const D3VECTOR& up,
                      int corners, int realBeztang, int scaleBez) {
    XfConverter c{points, new SPLINE, forward, up, corners, realBeztang, scaleBez};
    c.n = points->Count();
    c.out->dynamic = points->dynamic;
    // Seven is the most one knot can produce: the incoming frame of a rounded corner plus two arcs
    // of three knots.
    c.out->knots.reserve(7 * static_cast<size_t>(c.n));
    // Closed sub-paths: four knots or more whose last value is their first.
    for (int s = 0; s < c.n;) {
        const int e = c.SubEnd(s);
        if (e - s + 1 >= 4 && kval_equal(&points->knots[static_cast<size_t>(s)].value,
                                         &points->knots[static_cast<size_t>(e)].value))
            points->knots[static_cast<size_t>(s)].closed = 1;
        s = e + 1;
    }
    const bool givenNormal = normalIn.Length() > 0;
    const std::vector<D3VECTOR> normals = givenNormal ? std::vector<D3VECTOR>() : c.Normals();
    D3VECTOR previousNormal = XfVec(0, 0, -1);
    bool flip = false;
    for (int k = 0; k < c.n; k++) {
        const int start = c.SubStart(k), end = c.SubEnd(k);
        const bool closed = c.Closed(k);
        const D3VECTOR p = c.P(k);
        // Neighbours, through the seam of a closed sub-path.
        const int prev = k > start ? k - 1 : closed ? end : -1;
        // The two seam cases differ because only the kind of prev is read: the end knot's kind
        // tells how the path arrives, while the kind of start + 1 tells how it leaves.
        const int next = k < end ? k + 1 : closed ? start + 1 : -1;
        // 0 is a smooth knot or one with a single neighbour, 1 a Bezier control point, 2 a left
        // turn and 3 a right turn, as seen with y up.
        int state = 0;
        D3VECTOR tangent = XfVec(1, 0, 0), din, dout;
        bool haveIn = false, haveOut = false;
        double factor = 1, m = 1;
        const int kind = c.Kind(k);
        // Only the two inner points of a Bezier group count as controls. The group's end point,
        // its second SPLINE_CONTROL, lies on the path and is handled like any other knot.
        const bool control = kind == SPLINE_BEZIER || (kind == SPLINE_CONTROL && k > 0 && c.Kind(k - 1) == SPLINE_BEZIER);
        if (control) {
            const int g = kind == SPLINE_BEZIER ? k : k - 1;  // the group's first control
            tangent = get_path_tang(realBeztang, c.P(g - 1), c.P(g), c.P(g + 1), c.P(g + 2),
                                    kind == SPLINE_BEZIER ? 1.0 / 3 : 2.0 / 3, &factor);
            state = 1;
        } else {
            D3VECTOR from, to;
            if (c.ComingFrom(k, &from)) {
                din = XfSub(p, from);
                haveIn = XfUnit(din);
            }
            if (c.GoingTo(k, &to)) {
                dout = XfSub(to, p);
                haveOut = XfUnit(dout);
            }
            if (haveIn && haveOut) {
                tangent = XfAdd(din, dout);
                // A path that doubles back has directions that cancel, so the outgoing one is
                // used.
                if (!XfUnit(tangent))
                    tangent = dout;
                // One over the cosine of half the turn, the mitre stretch: 1.414 for a
                // right-angled corner, limited to 10000 near a full reversal.
                m = 1 / std::max(std::fabs(tangent.Dot(din)), 0.0001);
                // Two unit vectors 0.02 apart differ by about 1.15 degrees; smaller turns stay in
                // state 0 and get a single unstretched frame.
                if (XfSub(din, dout).Length() >= 0.02)
                    state = Cross(din, dout).z >= 0 ? 2 : 3;
            } else if (haveIn) {
                tangent = din;
            } else if (haveOut) {
                tangent = dout;
            }
        }
        D3VECTOR normal = givenNormal ? normalIn : normals[static_cast<size_t>(k)];
        if (!givenNormal) {
            // The cross product changes sign where the path starts bending the other way. The
            // first normal decides the overall side, and each later one is then matched to its
            // predecessor. In an S shape with raw normals (0, 0, 1) and (0, 0, -1), the flip gives
            // (0, 0, -1) and (0, 0, 1), and the match turns the second back to (0, 0, -1).
            if (k == 0)
                flip = normal.z > 0;
            if (flip)
                normal.Set(-normal.x, -normal.y, -normal.z);
            if (k > 0 && normal.Dot(previousNormal) < 0)
                normal.Set(-normal.x, -normal.y, -normal.z);
        }
        previousNormal = normal;
        auto orthogonal = [&](const D3VECTOR& t) { return std::fabs(Cross(t, normal).Dot(t)) <= 0.1; };
        const bool atStart = k == start, atEnd = k == end;
        if (!orthogonal(tangent) || (haveIn && state >= 2 && !orthogonal(din)) ||
            (haveOut && (state >= 2 || atStart) && !orthogonal(dout)))
            k_error("path_to_xform: path tangent and normal not orthogonal!");
        const int firstKind = k == start ? SPLINE_MOVETO : kind;
        const bool inStraight = kind == SPLINE_LINETO || (kind == SPLINE_MOVETO && prev >= 0 && c.Kind(prev) == SPLINE_LINETO);
        const bool outStraight = next >= 0 && c.Kind(next) == SPLINE_LINETO;
        // The incoming frame ends the segment that arrives, so it keeps that segment's kind. The
        // other two are reached by a line from a knot at the same point, unless they open the
        // sub-path.
        auto incoming = [&] { c.Knot(p, c.Frame(din, normal), 1, firstKind, k); };
        auto outgoing = [&] { c.Knot(p, c.Frame(dout, normal), 1, atStart ? SPLINE_MOVETO : SPLINE_LINETO, k); };
        auto averaged = [&] { c.Knot(p, c.Frame(tangent, normal), m, atStart ? SPLINE_MOVETO : SPLINE_LINETO, k); };
        // Remembers where this knot's output begins, so that its first frame can be made a move
        // below.
        const size_t made = c.out->knots.size();
        if (state == 0) {
            c.Knot(p, c.Frame(tangent, normal), 1, firstKind, k);
        } else if (state == 1) {
            c.Knot(p, c.Frame(tangent, normal), scaleBez ? factor : 1, firstKind, k);
        } else if (state == 3 && corners == PATH_ROUNDED) {
            // Only right turns are rounded: with normal (0, 0, -1) the side vector points left of
            // travel, so there it sweeps around the outside of the corner.
            if (atStart) {
                c.Knot(p, c.Frame(dout, normal), 1, SPLINE_MOVETO, k);
            } else {
                incoming();
                const QUAT in = c.Frame(din, normal);
                // The incoming frame turned about its own z axis by phi degrees.
                auto turned = [&in](double phi) {
                    const double h = deg_to_rad(phi) / 2;
                    QUAT out;
                    in.Product(out, QUAT{0, 0, -std::sin(h), std::cos(h)});
                    return out;
                };
                // One Bezier group of frames per arc of at most a quarter turn.
                auto arc = [&](double a, double b) {
                    // Places the two inner control frames so that the stretched axis follows a
                    // circular arc. For 0 to 90 degrees the quotient is 4 * 0.4142 / 3 = 0.5523,
                    // so q is about 28.9 and the stretch about 1.142, with controls at 28.9 and
                    // 61.1 degrees.
                    const double theta = deg_to_rad(b - a);
                    const double sine = std::sin(theta);
                    const double q = sine == 0 ? 0
                                               : rad_to_deg(std::atan(4 * (2 * std::cos(theta / 2) - std::cos(theta) - 1) /
                                                                      (3 * sine)));
                    const double stretch = 1 / std::cos(deg_to_rad(q));
                    c.Knot(p, turned(a + q), stretch, SPLINE_BEZIER, k);
                    c.Knot(p, turned(b - q), stretch, SPLINE_CONTROL, k);
                    c.Knot(p, turned(b), 1, SPLINE_CONTROL, k);
                };
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // would give NaN.
                const double d = rad_to_deg(std::acos(std::clamp(din.Dot(dout), -1.0, 1.0)));
                if (d <= 90) {
                    arc(0, d);
                } else {
                    // A turn of 120 degrees becomes arcs of 0 to 90 and 90 to 120, since the arc
                    // formula divides by the sine, which vanishes at 180.
                    arc(0, 90);
                    arc(90, d);
                }
            }
        } else if (corners == PATH_DISCONTINUOUS) {
            // The frames of both sides stand next to each other with no bisecting frame between
            // them. A sub-path's first knot has only the outgoing one and its last only the
            // incoming one.
            if (!atStart)
                incoming();
            if (!atEnd)
                outgoing();
            if (atStart && atEnd)
                averaged();
        } else if (state == 2) {
            // Between two lines one stretched bisecting frame serves both sides. Where a curve
            // touches the corner, each side keeps its own unstretched frame.
            if (inStraight && outStraight) {
                averaged();
            } else {
                if (!atStart)
                    incoming();
                outgoing();
            }
        } else {
            // Next to a curve, the curve's own frame is kept at the corner and the mitre frame is
            // added beside it; a line runs directly to or from the mitre frame.
            if (!atStart && !inStraight)
                incoming();
            averaged();
            if (!outStraight && !atEnd)
                outgoing();
        }
        // The first knot made for a sub-path is a move.
        if (atStart && c.out->knots.size() > made)
            c.out->knots[made].kind = SPLINE_MOVETO;
    }
    if (c.out->knots.empty())
        k_error("Spline value required");
    // The first output knot of every sub-path is a move.
    c.out->knots[0].kind = SPLINE_MOVETO;
    // The current state starts out as the first knot, filled in before Prepare runs.
    const KNOT& first = c.out->knots[0];
    c.out->current.time = c.out->current.param = first.time;
    c.out->current.tension = first.tension;
    c.out->current.continuity = first.continuity;
    c.out->current.bias = first.bias;
    kval_copy(&first.value, &c.out->current.value);
    c.out->Prepare();
    SPLINE* raw = c.out;
    // The list takes the object before c.out lets go of it.
    KOBJ::AddToReferenceList(raw);
    c.out = nullptr;
    return raw;
}

namespace {

SPLINE* PointSpline(CURVE* curve, double flatness) {
    // Expanding and subdividing alter the curve, so they work on a copy and leave the caller's as
    // it was.
    KPTR<CURVE> copy = static_cast<CURVE*>(curve->Dup());
    copy->ExpandMsplines();
    copy->Subdivide(0.5, flatness * GetDefaultObjectSize());
    KPTR<ACTION> action = copy->MakeAction();
    std::vector<const KVAL*> items;
    // These are pointers into the action's own values, so action has to stay alive until the
    // spline has been built. Without an action the list is simply empty.
    for (int i = 0; action && i < action->GetCount(); i++)
        items.push_back(&action->m_values[i]);
    return spline_from_values(items, 0, 1, 0, 0, 0, 1);
}

}  // namespace

SPLINE* cmd_path(CURVE* path, CURVE*, int corners, int realBeztang, int scaleBez, double flatness) {
    if (!path)
        PathError("path: no CURVE supplied!");
    KPTR<SPLINE> points = PointSpline(path, flatness);
    // The zero vector asks for computed normals; the object's -z axis is led along the path with y
    // as up.
    return path_to_xform(points, XfVec(0, 0, 0), XfVec(0, 0, -1), XfVec(0, 1, 0), corners, realBeztang, scaleBez);
}

SPLINE* outline2spl_xform(CURVE* curve, double flatness, int normalFlag, int axisFlag) {
    if (!curve)
        k_error("outline2spl_xform: no CURVE supplied!");
    KPTR<SPLINE> points = PointSpline(curve, flatness);
    // With normalFlag set, all frames share the normal (0, 0, -1) instead of following the bends.
    // With axisFlag 1 the object's x axis leads along the path, otherwise -z.
    SPLINE* out = path_to_xform(points, normalFlag ? XfVec(0, 0, -1) : XfVec(0, 0, 0),
                                axisFlag == 1 ? XfVec(1, 0, 0) : XfVec(0, 0, -1), XfVec(0, 1, 0), PATH_DISCONTINUOUS, 1, 0);
    out->dynamic = 0;
    return out;
}

// A flat list of param, time, param, time, the pair layout that geo2para reads.
std::vector<double> spline_param_pairs(const SPLINE* s) {
    std::vector<double> pairs;
    for (const KNOT& k : s->knots) {
        pairs.push_back(k.param);
        pairs.push_back(k.time);
    }
    return pairs;
}

// The param of the last knot before each move, then that of the final knot. Kinds move, line,
// move, line with params 0, 4, 4, 9 give 4 and 9; an empty spline gives an empty list.
std::vector<double> spline_subpath_ends(const SPLINE* s) {
    std::vector<double> ends;
    for (size_t k = 0; k + 1 < s->knots.size(); k++)
        if (s->knots[k + 1].kind == SPLINE_MOVETO)
            ends.push_back(s->knots[k].param);
    if (!s->knots.empty())
        ends.push_back(s->knots.back().param);
    return ends;
}

// The table must hold distance and time pairs with distances ascending. For the pairs (0, 0), (10,
// 1), (30, 2) a distance of 15 stops at the third pair and gives 1 + 1 * 5 / 20 = 1.25. Distances
// beyond either end are held to that end.
TFORM* geo2para(SPLINE* s, double distance, const std::vector<double>& table) {
    const size_t n = table.size() / 2;
    if (n < 1)
        k_error("geo2para: mapping table has less than 2 entries!");
    distance = std::clamp(distance, table[0], table[2 * (n - 1)]);
    size_t i = 0;
    while (i < n && table[2 * i] < distance)
        i++;
    if (i >= n)
        k_error("geo2para: invalid distance");
    double time = table[2 * i + 1];
    if (table[2 * i] != distance) {
        if (i == 0)
            k_error("geo2para: invalid distance");
        // The previous distance is below the one sought and this one is above it, so the divisor
        // can't be zero.
        const double d0 = table[2 * (i - 1)], t0 = table[2 * (i - 1) + 1];
        time = t0 + (time - t0) * (distance - d0) / (table[2 * i] - d0);
    }
    // The table holds the knots' own times, which run 0, 1, 2 ... along the path: they are
    // evaluated as they stand, so a distance reaches its knot on paths of any length.
    KVAL* v = cmd_splineval(s, time, 0, 0, 0);
    auto* t = v->type == KV_OBJ ? dynamic_cast<TFORM*>(v->Object()) : nullptr;
    if (!t)
        k_error("geo2para: spline requires XFORMs");
    // Only position and rotation are carried over; the scales are passed as 1, so a corner's
    // stretch doesn't reach the result.
    const XFORM_DATA& d = t->values;
    return cmd_xform(d.ox, d.oy, d.oz, 1, 1, 1, 1, d.rx, d.ry, d.rz, d.ox, d.oy, d.oz, 0, 0, 0, 0, 0, 0, 0);
}

namespace {

int cmd_path_wrapper(KVAL* a, int) {
    auto* curve = a[0].type == KV_OBJ ? dynamic_cast<CURVE*>(a[0].Object()) : nullptr;
    auto* second = a[1].type == KV_OBJ ? dynamic_cast<CURVE*>(a[1].Object()) : nullptr;
    // The result overwrites a[0], the slot the curve came in, so this holds the curve for the
    // whole call.
    KPTR<CURVE> hold = curve;
    kval_set_object(cmd_path(curve, second, kval_int(&a[2]), kval_int(&a[3]), kval_int(&a[4]), kval_double(&a[5])),
                    &a[0]);
    return 0;
}

const K_BINDING kPathBindings[] = {{"path", cmd_path_wrapper, ROUTINE(cmd_path), nullptr},
                                   {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_path_commands() { k_plug_commands(kPathBindings); }
