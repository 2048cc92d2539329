/*
 * Builds keyframe curves from a list of values and keywords, and evaluates them at a given time.
 * Parsing yields typed, timed knots; Prepare then derives what evaluation needs: inner Bezier
 * points for numbers and quaternions, or, for objects, one subspline per varying argument of the
 * command that makes the object. Evaluating an object spline runs its subsplines, writes their
 * values into a template call, executes that call, and does the same for child splines matching
 * the node's children. Results land in the spline's current value, which the next evaluation
 * overwrites. Time must be set in current before spline_evaluate is called, and a knot's
 * parameters must be final before Prepare copies them into subsplines.
 */
#include "imaging/SPLINE.h"

#include <cmath>
#include <cstring>

#include "imaging/MsplineSolve.h"
#include "imaging/PT.h"
#include "imaging/TFORM.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KValidators.h"
#include "lang/KValues.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"
#include "scene/NodeCommands.h"

#include <string>

IMPLEMENT_SERIAL(SPLINE, KNODE, 1)
IMPLEMENT_KCLASS(SPLINE, "spln")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

namespace {

// The rotation arguments of the xform command (rx, ry, rz).
constexpr int kXformRx = 7;

// The text goes through "%s", so a percent sign in a message is printed and not read as a format.
[[noreturn]] void SplineError(const char* text) { k_command_error(ROUTINE(cmd_spline), "%s", text); }
[[noreturn]] void EvalError(const char* text) { k_command_error(ROUTINE(cmd_splineval), "%s", text); }

bool IsNumber(const KVAL& v) { return v.type == KV_INT || v.type == KV_DOUBLE; }
// Valid only for values that pass IsNumber: any type other than KV_INT is read as a double.
double Number(const KVAL& v) { return v.type == KV_INT ? v.payload.i : v.payload.d; }
// Gives null both for a value that is no object and for an object of another class, so it doubles
// as a type test.
KQUAT* Quat(const KVAL& v) { return v.type == KV_OBJ ? dynamic_cast<KQUAT*>(v.Object()) : nullptr; }

// The first knot alone decides the kind of the whole spline. That is enough because
// spline_from_values refuses an object among numbers, a number among objects, and an object of
// another class than the first.
bool IsQuatSpline(const SPLINE* s) { return !s->knots.empty() && Quat(s->knots[0].value); }
bool IsObjectSpline(const SPLINE* s) {
    return !s->knots.empty() && s->knots[0].value.type == KV_OBJ && !IsQuatSpline(s);
}

// ---- controls of number splines ----------------------------------------------------------------------------

// The end of the run of kind-k knots that starts at s.
int RunEnd(const SPLINE* s, int start, int kind) {
    int e = start;
    while (e + 1 < s->Count() && s->knots[static_cast<size_t>(e + 1)].kind == kind)
        e++;
    // The end is inclusive: with kinds moveto, tcb, tcb, lineto and start 1 the result is 2.
    return e;
}

// Fills controls with two inner Bezier points per segment, slots 2k and 2k+1 serving the segment
// from knot k to knot k+1. With fewer than two knots, or with no mspline or tcb knot, controls
// stays empty and evaluation works from the knot values.
void PrepareNumbers(SPLINE* s) {
    const int n = s->Count();
    s->controls.clear();
    bool any = false;
    for (int k = 0; k + 1 < n; k++)
        any = any || s->knots[static_cast<size_t>(k)].kind == SPLINE_MSPLINE ||
              s->knots[static_cast<size_t>(k)].kind == SPLINE_TCB;
    if (n < 2 || (!any && s->knots[static_cast<size_t>(n - 1)].kind != SPLINE_MSPLINE &&
                  s->knots[static_cast<size_t>(n - 1)].kind != SPLINE_TCB))
        return;
    auto v = [s](int k) { return Number(s->knots[static_cast<size_t>(k)].value); };
    auto kind = [s](int k) { return s->knots[static_cast<size_t>(k)].kind; };
    auto param = [s](int k) { return s->knots[static_cast<size_t>(k)].param; };
    std::vector<double> c1(static_cast<size_t>(n)), c2(static_cast<size_t>(n));
    // Slots that no run fills keep the knot's own value, so a request for a control point there
    // still yields a sensible number.
    for (int k = 0; k < n; k++)
        c1[static_cast<size_t>(k)] = c2[static_cast<size_t>(k)] = v(k);
    for (int k = 1; k < n;) {
        const int kd = kind(k);
        if (kd != SPLINE_MSPLINE && kd != SPLINE_TCB) {
            k++;
            continue;
        }
        // A knot's kind describes the segment that arrives at it, so the run's curve begins one
        // knot earlier, at b. Kinds moveto, tcb, tcb give k = 1, e = 2 and b = 0: two segments
        // over three knots.
        const int e = RunEnd(s, k, kd), b = k - 1;
        // Moved on before any of the continue statements below; otherwise a skipped run would be
        // found again for ever.
        k = e + 1;
        // A single segment has no inner knot to shape. EvaluatePlain draws such a lone knot as a
        // straight line, so it needs no controls.
        if (e - b < 2)
            continue;
        if (kd == SPLINE_MSPLINE) {
            // The solver's array is packed as knot, control, control, knot: index 3j is a knot of
            // the section, 3j+1 and 3j+2 are the inner points after it. The weights are the
            // parameter spans of the segments.
            SPLINE_ARRAYS* section = spline_arrays_new(e - b + 1, 1);
            std::vector<double>& pc = section->values[0];
            auto at = [](int i) { return static_cast<size_t>(i); };
            for (int i = b; i <= e; i++)
                pc[at(3 * (i - b))] = v(i);
            for (int i = b; i < e; i++)
                section->weights[at(i - b)] = param(i + 1) - param(i);
            int flags = 0;
            // A straight line arriving at b fixes the first inner point, so that the curve leaves
            // in the line's direction. From 0 to 3 the line's step is 3, a third of it is 1, and
            // the point becomes 4.
            if (b > 0 && kind(b) == SPLINE_LINETO) {
                pc[1] = v(b) + (v(b) - v(b - 1)) / 3;
                flags |= MSPLINE_FIXED_START;
            } else if (b > 0 && (kind(b) == SPLINE_BEZIER || kind(b) == SPLINE_CONTROL)) {
                // After a Bezier group, knot b-1 is the group's last control point. Mirroring it
                // through b continues the tangent: control 2 and knot 5 give 8.
                pc[1] = 2 * v(b) - v(b - 1);
                flags |= MSPLINE_FIXED_START;
            }
            // The same at the far end, where index 3(e-b)-1 is the last inner point. A following
            // line contributes a third of its length; a following Bezier group has its first
            // control mirrored through e. With v(e) = 5 and a line to 8 the point is 4, with a
            // Bezier control at 8 it is 2.
            if (e + 1 < n && kind(e + 1) != SPLINE_MOVETO && kind(e + 1) != SPLINE_TCB) {
                pc[at(3 * (e - b) - 1)] =
                    kind(e + 1) == SPLINE_LINETO ? v(e) - (v(e + 1) - v(e)) / 3 : v(e) - (v(e + 1) - v(e));
                flags |= MSPLINE_FIXED_END;
            }
            mspline_solve(section, flags);
            // Only the inner points are read back; the knots themselves stay as given.
            for (int i = b; i < e; i++) {
                c1[at(i)] = pc[at(3 * (i - b) + 1)];
                c2[at(i)] = pc[at(3 * (i - b) + 2)];
            }
            spline_arrays_free(section);
            continue;
        }
        // Kochanek-Bartels: tangents from the neighbours, shaped by tension, continuity, bias.
        const bool closed = v(b) == v(e);
        // In an open run both ends are passed over here and get their controls further down. In a
        // closed run, where first and last value are exactly equal, the ends are one point: the
        // neighbour before b is e-1 and the one after e is b+1, and the spans wrap the same way.
        for (int i = b; i <= e; i++) {
            const bool first = i == b, last = i == e;
            int prev = i - 1, next = i + 1;
            if (first && !closed)
                continue;
            if (last && !closed)
                continue;
            if (first)
                prev = e - 1;
            if (last)
                next = b + 1;
            const KNOT& kn = s->knots[static_cast<size_t>(i)];
            const double vi = v(i), din = vi - v(prev), dout = v(next) - vi;
            const double nin = first ? param(e) - param(e - 1) : param(i) - param(prev);
            const double nout = last ? param(b + 1) - param(b) : param(next) - param(i);
            const double T = kn.tension, C = kn.continuity, B = kn.bias;
            // ts shapes the arriving side and td the leaving side. With tension, continuity and
            // bias all 0 both are the mean of the two differences: values 0, 3, 9 give din 3, dout
            // 6 and a tangent of 4.5, hence inner points 1.5 and 4.5 around the 3. Tension 1 makes
            // both 0, and a continuity other than 0 lets the two differ, which puts a corner in
            // the curve.
            double ts = 0.5 * (1 - T) * ((1 + C) * (1 - B) * dout + (1 - C) * (1 + B) * din);
            double td = 0.5 * (1 - T) * ((1 - C) * (1 - B) * dout + (1 + C) * (1 + B) * din);
            // Unequal spans scale the tangents by factors that add up to 2: nin 1 and nout 3
            // multiply ts by 1.5 and td by 0.5. Equal spans, two zero spans included, skip the
            // division.
            if (nin != nout && nin + nout != 0) {
                ts *= 2 * nout / (nin + nout);
                td *= 2 * nin / (nin + nout);
            }
            if (i > b)
                c2[static_cast<size_t>(i - 1)] = vi - ts / 3;
            if (i < e)
                c1[static_cast<size_t>(i)] = vi + td / 3;
            // At the seam of a closed run the tangent also serves the other end: the last knot
            // supplies the first segment's leaving control, and the first knot supplies the last
            // segment's arriving one.
            if (last)
                c1[static_cast<size_t>(b)] = vi + td / 3;
            if (first)
                c2[static_cast<size_t>(e - 1)] = vi - ts / 3;
        }
        if (!closed) {
            // The open start takes its direction from the segment before it. A line gives a third
            // of its step and a Bezier group the whole distance from its last control, as in the
            // mspline case. With nothing to continue the control equals the knot, so the curve
            // starts with a zero tangent.
            const int kb = kind(b);
            const double delta = kb == SPLINE_MOVETO || kb == SPLINE_MSPLINE || b == 0 ? 0
                                 : kb == SPLINE_LINETO ? (v(b) - v(b - 1)) / 3
                                                       : v(b) - v(b - 1);
            c1[static_cast<size_t>(b)] = v(b) + delta;
            // Here 0 means that no knot follows the run; it is treated like a following move, and
            // the arriving control falls on the last knot.
            const int kn = e + 1 < n ? kind(e + 1) : 0;
            const double d2 = kn == 0 || kn == SPLINE_MOVETO || kn == SPLINE_MSPLINE ? 0
                              : kn == SPLINE_LINETO ? (v(e + 1) - v(e)) / 3
                                                    : v(e + 1) - v(e);
            c2[static_cast<size_t>(e - 1)] = v(e) - d2;
        }
        // Inner knots of an open run.
        for (int i = b + 1; i < e && !closed; i++) {
            const KNOT& kn = s->knots[static_cast<size_t>(i)];
            const double vi = v(i), din = vi - v(i - 1), dout = v(i + 1) - vi;
            const double nin = param(i) - param(i - 1), nout = param(i + 1) - param(i);
            const double T = kn.tension, C = kn.continuity, B = kn.bias;
            double ts = 0.5 * (1 - T) * ((1 + C) * (1 - B) * dout + (1 - C) * (1 + B) * din);
            double td = 0.5 * (1 - T) * ((1 - C) * (1 - B) * dout + (1 + C) * (1 + B) * din);
            if (nin != nout && nin + nout != 0) {
                ts *= 2 * nout / (nin + nout);
                td *= 2 * nin / (nin + nout);
            }
            c2[static_cast<size_t>(i - 1)] = vi - ts / 3;
            c1[static_cast<size_t>(i)] = vi + td / 3;
        }
    }
    // Both lists are interleaved, so that an index 2k + (0 or 1) finds a point. Evaluation
    // compares the size with 2n to tell whether the controls have been made.
    s->controls.resize(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; k++) {
        s->controls[2 * static_cast<size_t>(k)] = c1[static_cast<size_t>(k)];
        s->controls[2 * static_cast<size_t>(k) + 1] = c2[static_cast<size_t>(k)];
    }
}

// ---- controls of orientation splines -----------------------------------------------------------------------

QUAT Q(const SPLINE* s, int k) { return Quat(s->knots[static_cast<size_t>(k)].value)->q; }

// The QUAT operations write into an object; this and the next few helpers return the result by
// value, so they can be nested in one expression.
QUAT SplineTimes(const QUAT& a, const QUAT& b) {
    QUAT out;
    a.Product(out, b);
    return out;
}

// Takes the place that 2 * v(b) - v(b - 1) has in the number code: the first argument is carried
// through the second to its other side.
QUAT Doubled(const QUAT& a, const QUAT& b) {
    QUAT out;
    out.Double(a, b);
    return out;
}

// Stands where the number code averages its two weighted differences with the factor 0.5.
QUAT Bisected(const QUAT& a, const QUAT& b) {
    QUAT out;
    out.Bisect(a, b);
    return out;
}

QUAT Interpolated(const QUAT& a, const QUAT& b, double t) {
    QUAT out;
    out.Interpolate(a, b, t);
    return out;
}

// Takes q by value, so the caller's quaternion is left as it was.
QUAT Powered(QUAT q, double t) {
    q.Power(t);
    q.Normalize();
    return q;
}

// De Casteljau over orientations: the cubic of order 3 through four quaternions.
QUAT QuatBezier(QUAT* pts, int order, double u) {
    // The callers' arrays hold exactly four points, so no other order could be served.
    if (order != 3)
        k_command_error(ROUTINE(cmd_splineval), "invalid Bezier order for quaternions");
    // Works in place and overwrites the caller's points: three blends, then two, then one, with
    // the result left in pts[0]. Callers pass a local array for this reason.
    for (int level = order; level > 0; level--)
        for (int i = 0; i < level; i++)
            pts[i] = Interpolated(pts[i], pts[i + 1], u);
    return pts[0];
}

// The orientation counterpart of PrepareNumbers, with the same slot layout. Each knot must hold a
// KQUAT, as Q dereferences it unchecked. Only tcb runs are worked out; all other slots keep the
// knot's own orientation, and the vector always has 2n entries.
void PrepareQuats(SPLINE* s) {
    const int n = s->Count();
    s->qcontrols.assign(2 * static_cast<size_t>(n), QUAT{});
    for (int k = 0; k < n; k++)
        s->qcontrols[2 * static_cast<size_t>(k)] = s->qcontrols[2 * static_cast<size_t>(k) + 1] = Q(s, k);
    auto kind = [s](int k) { return s->knots[static_cast<size_t>(k)].kind; };
    auto param = [s](int k) { return s->knots[static_cast<size_t>(k)].param; };
    for (int k = 1; k < n;) {
        if (kind(k) != SPLINE_TCB) {
            k++;
            continue;
        }
        const int e = RunEnd(s, k, SPLINE_TCB), b = k - 1;
        k = e + 1;
        if (e - b < 2)
            continue;
        const int kb = kind(b);
        // The leaving control at b when the run is open. After a line, the point two thirds along
        // it lies a third before b, and doubling carries it a third beyond. After a Bezier group
        // its last control is carried over instead.
        QUAT leave = Q(s, b);
        if (b > 0 && kb == SPLINE_LINETO)
            leave = Doubled(Interpolated(Q(s, b - 1), Q(s, b), 2.0 / 3), Q(s, b));
        else if (b > 0 && (kb == SPLINE_BEZIER || kb == SPLINE_CONTROL))
            leave = Doubled(Q(s, b - 1), Q(s, b));
        // Provisional for a closed run: the pass over i == b replaces it with the wrapped tangent.
        s->qcontrols[2 * static_cast<size_t>(b)] = leave;
        const QUAT qb = Q(s, b), ql = Q(s, e);
        // A bitwise comparison: a run closes only if first and last quaternion are identical in
        // each component. q and -q turn an object the same way but count as an open run here.
        const bool closed = std::memcmp(&qb, &ql, sizeof qb) == 0;
        for (int i = b; i <= e; i++) {
            if ((i == b || i == e) && !closed)
                continue;
            const int prev = i == b ? e - 1 : i - 1, next = i == e ? b + 1 : i + 1;
            const double nin = i == b ? param(e) - param(e - 1) : param(i) - param(prev);
            const double nout = i == e ? param(b + 1) - param(b) : param(next) - param(i);
            const KNOT& kn = s->knots[static_cast<size_t>(i)];
            const QUAT qi = Q(s, i);
            // The rotation from the previous knot to this one, and from this one to the next,
            // relative to their starting orientations. They play the part of din and dout, and
            // raising them to a power scales them.
            QUAT inv = Q(s, prev), invi = qi;
            inv.Invert();
            invi.Invert();
            QUAT ain = SplineTimes(inv, qi), aout = SplineTimes(invi, Q(s, next));
            ain.Normalize();
            aout.Normalize();
            // With tension, continuity and bias 0 and equal spans, R, S, f and g are 1, V is 1/3
            // and X and Z are 1. Each exponent below is then 1/3, the same third that the number
            // code takes of a tangent.
            const double R = 1 - kn.continuity, S = (1 - kn.tension) * (1 + kn.bias);
            const double f = nin == nout ? 1 : 2 * nout / (nin + nout), g = nin == nout ? 1 : 2 * nin / (nin + nout);
            const double V = R * S * f / 3, X = S * (1 + kn.continuity) * g,
                         Z = R * (1 - kn.bias) * (1 - kn.tension) * g;
            const QUAT m = Powered(ain, V), o = Powered(aout, V), t = Powered(ain, X / 3), u = Powered(aout, Z / 3);
            // The bisected point lies ahead of qi, so it is carried through qi to the arriving
            // side, just as vi - ts / 3 subtracts. The leaving point needs no such step.
            const QUAT into = Doubled(Bisected(SplineTimes(qi, m), SplineTimes(qi, o)), qi);
            const QUAT out = Bisected(SplineTimes(qi, t), SplineTimes(qi, u));
            // The arriving control belongs to the segment before the knot, slot 2(i-1)+1. For the
            // first knot of a closed run that segment is the last one, from e-1 to e.
            if (i > b)
                s->qcontrols[2 * static_cast<size_t>(i - 1) + 1] = into;
            if (i == b)
                s->qcontrols[2 * static_cast<size_t>(e - 1) + 1] = into;
            if (i < e)
                s->qcontrols[2 * static_cast<size_t>(i)] = out;
        }
        // The open end mirrors what follows through the last knot: a point a third along a line,
        // or the first control of a Bezier group. Otherwise the control is the last orientation
        // itself.
        if (!closed) {
            QUAT into = ql;
            if (e + 1 < n && kind(e + 1) == SPLINE_LINETO)
                into = Doubled(Interpolated(ql, Q(s, e + 1), 1.0 / 3), ql);
            else if (e + 1 < n && kind(e + 1) == SPLINE_BEZIER)
                into = Doubled(Q(s, e + 1), ql);
            s->qcontrols[2 * static_cast<size_t>(e - 1) + 1] = into;
        }
    }
}

// ---- object splines ----------------------------------------------------------------------------------------

SPLINE* MakeSubspline(const SPLINE* s, int argument, bool orientation);
void MakeChildSplines(SPLINE* s);

// The command the mismatch errors name: spline while it builds the knots, splineval when an
// evaluation prepares them again.
const void* g_preparingFor = nullptr;
const void* PreparingCommand() { return g_preparingFor ? g_preparingFor : ROUTINE(cmd_splineval); }

// Asks each knot's object for the command call that would make it, checks that the calls agree,
// and splits them by argument into subsplines. A subspline may hold objects too, so preparation
// recurses through MakeSubspline and Prepare. At least one knot is required.
void PrepareObjects(SPLINE* s) {
    KFRAME* frame = kframe_current();
    const uint32_t savedFlags = frame->m_flags;
    // The bit is set only while the knots' actions are made. Both the normal and the throwing path
    // restore the whole saved word, since the frame goes on being used by the running command.
    frame->m_flags |= 8;
    try {
        for (size_t k = 0; k < s->knots.size(); k++) {
            KNOT& kn = s->knots[k];
            KOBJ* object = kn.value.Object();
            kn.action = object ? object->MakeAction() : nullptr;
            // The null test comes first, and the first knot passes through it before any other, so
            // knots[0].action can be dereferenced here. Command and argument count must match
            // because subsplines pair arguments by position.
            if (!kn.action || (k > 0 && kn.action->GetCommand() != s->knots[0].action->GetCommand()) ||
                kn.action->GetCount() != s->knots[0].action->GetCount())
                k_command_error(PreparingCommand(), "spline: object mismatch, knot %d (%s)",
                                static_cast<int>(k) + 1,
                                object ? static_cast<LPCSTR>(object->GetClassName()) : "null");
        }
    } catch (...) {
        frame->m_flags = savedFlags;
        throw;
    }
    frame->m_flags = savedFlags;
    ACTION* first = s->knots[0].action;
    // Evaluation writes into this copy, so the knots' own actions keep the arguments they were
    // built with.
    s->template_action = action_copy(first);
    const int count = first->GetCount();
    s->subsplines.assign(static_cast<size_t>(count), nullptr);
    // Rotations are blended as one quaternion only for TFORM knots without a single mspline among
    // them, since EvaluatePlain refuses mspline for quaternions. Otherwise the three angles become
    // ordinary number splines.
    bool transformMode = dynamic_cast<TFORM*>(s->knots[0].value.Object()) != nullptr;
    for (const KNOT& kn : s->knots)
        transformMode = transformMode && kn.kind != SPLINE_MSPLINE;
    s->rotationArgument = transformMode ? kXformRx : -1;
    for (int a = 0; a < count; a++) {
        // Arguments 7, 8 and 9 share the one subspline stored at 7; the slots at 8 and 9 stay
        // null.
        if (transformMode && a >= kXformRx && a < kXformRx + 3) {
            if (a == kXformRx)
                s->subsplines[static_cast<size_t>(a)] = MakeSubspline(s, a, true);
            continue;
        }
        const KVAL& v0 = first->m_values[a];
        // Values of other types, such as strings, cannot be blended and keep what the first knot's
        // call had.
        if (v0.type != KV_INT && v0.type != KV_DOUBLE && v0.type != KV_OBJ)
            continue;
        // An argument that is equal in all knots needs no curve: its slot stays null and the
        // template's copy stands. For numbers 4, 4, 4 no subspline is made, for 4, 4, 5 one is.
        bool same = true;
        for (const KNOT& kn : s->knots)
            same = same && kval_equal(&kn.action->m_values[a], &v0);
        if (same)
            continue;
        s->subsplines[static_cast<size_t>(a)] = MakeSubspline(s, a, false);
    }
    MakeChildSplines(s);
}

// The running K file's simple name, with and without its extension.
bool RunningFileIs(const char* name) {
    CString path = current_kfile_name();
    std::string simple(static_cast<LPCSTR>(path));
    const size_t slash = simple.find_last_of("/\\");
    if (slash != std::string::npos)
        simple = simple.substr(slash + 1);
    auto same = [name](const std::string& text) { return CString(text.c_str()).CompareNoCase(name) == 0; };
    // Cutting at the last dot lets a name with a dot of its own match: both a.keyframe and
    // a.keyframe.k compare equal to "a.keyframe".
    const size_t dot = simple.find_last_of('.');
    return same(simple) || (dot != std::string::npos && same(simple.substr(0, dot)));
}

// The wording depends on the K file that is running; the fault reported is the same. Both numbers
// count from 1, so callers add one to their indexes.
[[noreturn]] void HierarchyMismatch(int child, int knot) {
    const char* format = RunningFileIs("halo_anim")    ? "Keyframe mismatch, letter %d of keyframe %d"
                         : RunningFileIs("a.keyframe") ? "Keyframe mismatch, node %d of keyframe %d"
                                                       : "Spline hierarchy mismatch, child %d of knot %d";
    k_command_error(PreparingCommand(), format, child, knot);
}

// One child spline per child index of the knots' nodes, each with the same knots and the
// children as values; every knot's node must have that child, of the first knot's child's class.
void MakeChildSplines(SPLINE* s) {
    auto* first = dynamic_cast<KNODE*>(s->knots[0].value.Object());
    if (!first)
        return;
    // The first knot sets the number of children. Further children in later knots are not looked
    // at, whereas a missing one, or one of another class, ends the command.
    const int children = first->ChildCount();
    for (int i = 0; i < children; i++) {
        KNODE* model = first->NthChild(i);
        KPTR<SPLINE> child = spline_clone_knots(s);
        for (size_t k = 0; k < s->knots.size(); k++) {
            auto* node = dynamic_cast<KNODE*>(s->knots[k].value.Object());
            KNODE* c = node ? node->NthChild(i) : nullptr;
            if (!c || c->GetRuntimeClass() != model->GetRuntimeClass())
                HierarchyMismatch(i + 1, static_cast<int>(k) + 1);
            kval_set_object(c, &child->knots[k].value);
        }
        // The clone carries timing and shape but no values, so current is given a starting value
        // here.
        kval_copy(&child->knots[0].value, &child->current.value);
        s->AddLastChild(child);
        // Preparing the child makes splines for its own children in turn, so the spline tree
        // follows the node tree downwards.
        child->Prepare();
    }
}

// Makes the curve of one argument over the knots, or, with orientation set, of the three Euler
// angles from argument onwards as quaternions. The knots' actions must exist already.
SPLINE* MakeSubspline(const SPLINE* s, int argument, bool orientation) {
    KPTR<SPLINE> sub = spline_clone_knots(s);
    for (size_t k = 0; k < s->knots.size(); k++) {
        const KVAL* args = s->knots[k].action->m_values;
        if (orientation) {
            // The sign test below looks at w alone: 0.8 followed by -0.7 differ by 1.5, so the
            // second is negated, which leaves the rotation the same. It compares with the previous
            // knot as stored, so an earlier flip carries forward.
            QUAT q;
            q.SetFromEuler(kval_double(&args[argument]), kval_double(&args[argument + 1]),
                           kval_double(&args[argument + 2]));
            // Neighbours in the same hemisphere, so the shorter way is taken.
            if (k > 0 && std::fabs(q.w - Quat(sub->knots[k - 1].value)->q.w) > 0.9)
                q.Set(-q.x, -q.y, -q.z, -q.w);
            kval_set_object(new KQUAT(q), &sub->knots[k].value);
        } else {
            kval_copy(&args[argument], &sub->knots[k].value);
        }
    }
    kval_copy(&sub->knots[0].value, &sub->current.value);
    // EvaluatePlain writes into the quaternion that current holds. A new KQUAT of its own keeps
    // the first knot from being changed by an evaluation.
    if (Quat(sub->current.value))
        kval_set_object(new KQUAT(Quat(sub->current.value)->q), &sub->current.value);
    sub->Prepare();
    // The extra count keeps the spline alive while the KPTR lets go of it. It is dropped only once
    // the object is on the reference list, so the raw pointer is still good when the caller stores
    // it.
    SPLINE* raw = sub;
    KNODE::IncrementCount(raw);
    sub = nullptr;
    KOBJ::AddToReferenceList(raw);
    KNODE::DecrementCount(raw);
    return raw;
}

// ---- evaluation --------------------------------------------------------------------------------------------

double Bernstein(double p0, double p1, double p2, double p3, double u) {
    // At u = 0.5 the four weights are 1/8, 3/8, 3/8 and 1/8; at 0 and 1 the result is p0 and p3.
    const double r = 1 - u;
    return p0 * r * r * r + 3 * p1 * u * r * r + 3 * p2 * u * u * r + p3 * u * u * u;
}

// Evaluates a number or quaternion spline at p into current.value. The parameters must not
// decrease from knot to knot, and there must be at least one knot.
void EvaluatePlain(SPLINE* s, double p) {
    const int n = s->Count();
    const bool quat = IsQuatSpline(s);
    auto param = [s](int k) { return s->knots[static_cast<size_t>(k)].param; };
    auto set = [&](int k) {
        if (quat)
            Quat(s->current.value)->q = Q(s, k);
        else
            kval_set_double(Number(s->knots[static_cast<size_t>(k)].value), &s->current.value);
    };
    auto setQ = [&](const QUAT& q) { Quat(s->current.value)->q = q; };
    // Outside the range the end values hold. The two tests also bound the scan below: past them p
    // lies strictly between first and last parameter, so e ends between 1 and n-1.
    if (p <= param(0)) {
        set(0);
        return;
    }
    if (p >= param(n - 1)) {
        set(n - 1);
        return;
    }
    int e = 0;
    while (param(e) < p)
        e++;
    const KNOT& ke = s->knots[static_cast<size_t>(e)];
    // All three knots of a Bezier group carry the group's end time, and the scan stops at the
    // first, which is a control point. The curve is at the third by then: with a start at 0 and a
    // group at 1, p = 1 must give knot 3 and not knot 1.
    if (p == ke.param) {
        set(ke.kind == SPLINE_BEZIER && e + 2 < n ? e + 2 : e);
        return;
    }
    const int b = e - 1;
    auto v = [s](int k) { return Number(s->knots[static_cast<size_t>(k)].value); };
    // The scan leaves param(b) below p and param(e) above it, so the divisor is positive even
    // where other knots share a time.
    const double u = (p - param(b)) / (param(e) - param(b));
    int kind = ke.kind;
    // A lone mspline or tcb knot is drawn as a line, matching the runs of one segment that
    // preparation skips. Knot 0 does not count as a neighbour, because runs are gathered from knot
    // 1 on.
    if ((kind == SPLINE_MSPLINE || kind == SPLINE_TCB) && !(e - 1 >= 1 && s->knots[static_cast<size_t>(e - 1)].kind == kind) &&
        !(e + 1 < n && s->knots[static_cast<size_t>(e + 1)].kind == kind))
        kind = SPLINE_LINETO;
    switch (kind) {
    // A move holds the previous value over the whole span and jumps when the knot's own time is
    // reached.
    case SPLINE_MOVETO:
        set(b);
        return;
    case SPLINE_LINETO:
        if (quat)
            setQ(Interpolated(Q(s, b), Q(s, e), u));
        else
            kval_set_double(v(b) + (v(e) - v(b)) * u, &s->current.value);
        return;
    case SPLINE_BEZIER: {
        // Knots e and e+1 are the controls and e+2 the end point, so two more knots must follow e.
        if (e + 2 >= n)
            EvalError("Bezier curves must have four values");
        if (quat) {
            QUAT pts[4] = {Q(s, b), Q(s, e), Q(s, e + 1), Q(s, e + 2)};
            setQ(QuatBezier(pts, 3, u));
        } else {
            kval_set_double(Bernstein(v(b), v(e), v(e + 1), v(e + 2), u), &s->current.value);
        }
        return;
    }
    case SPLINE_MSPLINE:
    case SPLINE_TCB: {
        if (quat) {
            if (kind == SPLINE_MSPLINE)
                EvalError("MSPLINE not implemented for quaternions");
            // Release empties the controls, so they are made again when an evaluation finds too
            // few of them.
            if (s->qcontrols.size() < 2 * static_cast<size_t>(n))
                PrepareQuats(s);
            QUAT pts[4] = {Q(s, b), s->qcontrols[2 * static_cast<size_t>(b)],
                           s->qcontrols[2 * static_cast<size_t>(b) + 1], Q(s, e)};
            setQ(QuatBezier(pts, 3, u));
            return;
        }
        if (s->controls.size() < 2 * static_cast<size_t>(n))
            PrepareNumbers(s);
        const double c1 = s->controls.empty() ? v(b) : s->controls[2 * static_cast<size_t>(b)];
        const double c2 = s->controls.empty() ? v(e) : s->controls[2 * static_cast<size_t>(b) + 1];
        kval_set_double(Bernstein(v(b), c1, c2, v(e), u), &s->current.value);
        return;
    }
    default:
        EvalError("Unexpected spline code!!");
    }
}

// Writes each subspline's value at p into the template call and runs it to make the object. Then
// it evaluates the child splines with that object as the focus, and restores the focus whether or
// not a child throws.
void EvaluateObject(SPLINE* s, double p) {
    if (!s->template_action)
        s->Prepare();
    ACTION* t = s->template_action;
    for (int a = 0; a < t->GetCount(); a++) {
        const KVAL& model = s->knots[0].action->m_values[a];
        SPLINE* sub = s->subsplines[static_cast<size_t>(a)];
        if (s->rotationArgument >= 0 && a > s->rotationArgument && a < s->rotationArgument + 3)
            continue;
        // No subspline means the argument does not vary, and the template already holds it. The
        // rotation slot is the exception: without its quaternion the angles cannot be set.
        if (!sub) {
            if (a == s->rotationArgument)
                EvalError("Missing subspline!!");
            continue;
        }
        // A subspline reads its time from its own current, so that must be set before each call.
        sub->current.time = sub->current.param = p;
        spline_evaluate(sub);
        if (a == s->rotationArgument) {
            KQUAT* q = Quat(sub->current.value);
            if (!q)
                EvalError("must be a quaternion");
            double rx, ry, rz;
            q->q.GetEuler(&rx, &ry, &rz);
            // One quaternion fills three arguments, which is why the two after the rotation slot
            // are passed over above.
            kval_set_double(rx, &t->m_values[a]);
            kval_set_double(ry, &t->m_values[a + 1]);
            kval_set_double(rz, &t->m_values[a + 2]);
        } else {
            // A number goes in as it came out; an integer argument is truncated by its command.
            kval_copy(&sub->current.value, &t->m_values[a]);
        }
        t->m_values[a].paramIndex = model.paramIndex;
    }
    k_execute_action(t);
    // Copied at once: evaluating the children can execute further calls, and those leave their own
    // results in the frame.
    kval_copy(&kframe_current()->m_result, &s->current.value);
    if (!s->GetFirstChild())
        return;
    // The children are made under the new node: it is the focus while they are evaluated.
    KGEN_DOC* doc = GetCurrentKgenDoc();
    KPTR<DNODE> savedFocus = doc ? doc->GetFocusObject() : nullptr;
    KPTR<KOBJ> made = s->current.value.type == KV_OBJ ? s->current.value.Object() : nullptr;
    auto* madeNode = dynamic_cast<DNODE*>(made.Get());
    try {
        for (KNODE* c = s->GetFirstChild(); c; c = c->GetNext()) {
            auto* child = dynamic_cast<SPLINE*>(c);
            if (!child)
                continue;
            // Set again for each child, so that a focus moved by the previous child's command does
            // not carry over to the next.
            if (doc && madeNode)
                doc->SetFocusObject(madeNode);
            child->current.time = child->current.param = p;
            spline_evaluate(child);
        }
    } catch (...) {
        if (doc)
            doc->SetFocusObject(savedFocus);
        throw;
    }
    if (doc)
        doc->SetFocusObject(savedFocus);
    kval_set_object(made, &s->current.value);
}

}  // namespace

// ---- SPLINE ------------------------------------------------------------------------------------------------

SPLINE::SPLINE() : KNODE(KCLASS_RECORD(SPLINE)) {}

SPLINE::~SPLINE() = default;

// Rebuilds the derived data from the knots. Release comes first, so repeated calls do not pile up
// child splines or leave subsplines of an earlier state.
void SPLINE::Prepare() {
    Release();
    if (knots.empty())
        return;
    if (IsObjectSpline(this))
        PrepareObjects(this);
    else if (IsQuatSpline(this))
        PrepareQuats(this);
    else
        PrepareNumbers(this);
}

// The source must be a SPLINE and is used up: the swap leaves it with this spline's old knots. The
// derived data is not taken over but built afresh from the new knots.
void SPLINE::TakeContents(KOBJ* source) {
    auto* o = static_cast<SPLINE*>(source);
    Release();
    dynamic = o->dynamic;
    current = o->current;
    knots.swap(o->knots);
    Prepare();
}

// Writes the spline back as a call of the spline command, the reverse of spline_from_values. It
// follows the state the parser would be in and adds a keyword only where the next knot departs
// from it.
ACTION* SPLINE::MakeAction() {
    static const char* const kKindNames[] = {nullptr, "moveto", "lineto", "bezier", "mspline", nullptr,
                                             nullptr, nullptr,  nullptr,  nullptr,  nullptr,   "tcb"};
    std::vector<KVAL> list;
    auto word = [&list](const char* text) {
        list.emplace_back();
        kval_set_string(text, &list.back());
    };
    auto number = [&list](double v) {
        list.emplace_back();
        kval_set_double(v, &list.back());
    };
    // The parser also starts out with mspline, so a spline made of mspline knots needs no kind
    // word.
    int kind = SPLINE_MSPLINE;
    double time = current.param, tension = current.tension, continuity = current.continuity, bias = current.bias;
    for (size_t k = 0; k < knots.size(); k++) {
        const KNOT& kn = knots[k];
        // The first knot is a move whatever the list says, so it leaves the running kind alone.
        if (k > 0) {
            // Control knots get no word, as one "bezier" covers three values. The running kind
            // then stays at control, so a second group directly after the first names bezier
            // again, as the parser demands.
            if (kn.kind != kind && kn.kind != SPLINE_CONTROL && kn.kind < 12 && kKindNames[kn.kind])
                word(kKindNames[kn.kind]);
            kind = kn.kind == SPLINE_BEZIER ? SPLINE_CONTROL : kn.kind;
        }
        // Plain knots at 0, 1, 2 and 5, starting from time 0, need a time word only before the
        // last, since a step of one is assumed.
        if (kn.param != time) {
            word("time");
            number(kn.param);
        }
        time = kn.kind == SPLINE_CONTROL ? kn.param : kn.param + 1.0;
        const struct {
            const char* name;
            double value;
            double* running;
        } shape[] = {{"tension", kn.tension, &tension}, {"continuity", kn.continuity, &continuity}, {"bias", kn.bias, &bias}};
        for (const auto& q : shape)
            if (q.value != *q.running) {
                word(q.name);
                number(q.value);
                *q.running = q.value;
            }
        list.push_back(kn.value);
        list.back().paramIndex = 0;
    }
    // The command's own tension, continuity and bias are those the first knot starts from: the
    // values after the last knot would reshape the knots before their keywords.
    std::vector<KVAL> args(7);
    kval_set_double(current.time, &args[0]);
    // The increment is given as 1.0 to agree with the step of one on which the loop above leaves
    // out time words.
    kval_set_double(1.0, &args[1]);
    kval_set_double(current.tension, &args[2]);
    kval_set_double(current.continuity, &args[3]);
    kval_set_double(current.bias, &args[4]);
    kval_set_int(dynamic, &args[5]);
    kval_copy(&current.value, &args[6]);
    args.insert(args.end(), list.begin(), list.end());
    return make_action(ROUTINE(cmd_spline), args.data(), static_cast<int>(args.size()));
}

// Drops what Prepare derived and keeps the knots and current. The children are detached as well,
// because they are child splines made by preparation.
void SPLINE::Release() {
    controls.clear();
    qcontrols.clear();
    template_action = nullptr;
    subsplines.clear();
    rotationArgument = -1;
    for (KNOT& k : knots)
        k.action = nullptr;
    KNODE::DetachChildren(this);
}

// The time comes from current.time, which the caller sets beforehand. Without knots current stays
// as it was.
void spline_evaluate(SPLINE* s) {
    if (s->knots.empty())
        return;
    if (IsObjectSpline(s))
        EvaluateObject(s, s->current.time);
    else
        EvaluatePlain(s, s->current.time);
}

// Gives the first inner point after a knot, or the second when which is 2, as a value of the
// spline's own kind; knot 3 with which 2 reads slot 7. A knot out of range yields a default KVAL.
// For an object spline it asks each subspline in turn and runs the template call with the answers.
KVAL spline_control_value(SPLINE* s, int knot, int which) {
    KVAL result;
    if (knot < 0 || knot >= s->Count())
        return result;
    const size_t slot = 2 * static_cast<size_t>(knot) + (which == 2 ? 1 : 0);
    const KNOT& kn = s->knots[static_cast<size_t>(knot)];
    if (IsQuatSpline(s)) {
        const QUAT q = slot < s->qcontrols.size() ? s->qcontrols[slot] : Quat(kn.value)->q;
        kval_set_object(new KQUAT(q), &result);
        return result;
    }
    if (!IsObjectSpline(s)) {
        // Where no controls were made, the knot's own value stands in for them.
        kval_set_double(slot < s->controls.size() ? s->controls[slot] : Number(kn.value), &result);
        return result;
    }
    if (!s->template_action)
        s->Prepare();
    // A copy is filled in, so the template keeps the arguments of the last evaluation.
    KPTR<ACTION> call = action_copy(s->template_action);
    for (int a = 0; a < call->GetCount(); a++) {
        SPLINE* sub = s->subsplines[static_cast<size_t>(a)];
        if (!sub)
            continue;
        const KVAL& model = s->knots[0].action->m_values[a];
        KVAL control = spline_control_value(sub, knot, which);
        if (a == s->rotationArgument) {
            double rx = 0, ry = 0, rz = 0;
            if (KQUAT* q = Quat(control))
                q->q.GetEuler(&rx, &ry, &rz);
            kval_set_double(rx, &call->m_values[a]);
            kval_set_double(ry, &call->m_values[a + 1]);
            kval_set_double(rz, &call->m_values[a + 2]);
        } else {
            kval_copy(&control, &call->m_values[a]);
        }
        call->m_values[a].paramIndex = model.paramIndex;
    }
    // The control object is made for its coordinates alone: no node is the focus meanwhile.
    KGEN_DOC* doc = FindCurrentKgenDoc();
    KPTR<DNODE> savedFocus = doc ? doc->GetFocusObject() : nullptr;
    if (doc)
        doc->SetFocusObject(nullptr);
    try {
        k_execute_action(call);
    } catch (...) {
        if (doc)
            doc->SetFocusObject(savedFocus);
        throw;
    }
    if (doc)
        doc->SetFocusObject(savedFocus);
    kval_copy(&kframe_current()->m_result, &result);
    return result;
}

// Copies timing and shape only. Values, actions and derived data are left for the caller to fill
// in, and the new spline has no owner yet, so callers put it straight into a KPTR.
SPLINE* spline_clone_knots(const SPLINE* s) {
    auto* c = new SPLINE;
    c->dynamic = s->dynamic;
    c->current.time = s->current.time;
    c->current.param = s->current.param;
    c->knots.resize(s->knots.size());
    for (size_t k = 0; k < s->knots.size(); k++) {
        const KNOT& from = s->knots[k];
        KNOT& to = c->knots[k];
        to.kind = from.kind;
        to.closed = from.closed;
        to.time = from.time;
        to.param = from.param;
        to.tension = from.tension;
        to.continuity = from.continuity;
        to.bias = from.bias;
    }
    return c;
}

namespace {
// After a distance pass, a Bezier group's inner knots share its end's parameter.
void GroupParams(SPLINE* s) {
    // A distance pass gives the three knots rising parameters, say 4, 6 and 9; all become 9.
    // EvaluatePlain counts on this, as it runs the whole curve over the span up to the group's
    // first knot.
    for (size_t k = 0; k + 2 < s->knots.size(); k++)
        if (s->knots[k].kind == SPLINE_BEZIER)
            s->knots[k].param = s->knots[k + 1].param = s->knots[k + 2].param;
}
}  // namespace

// Sets each parameter to the length of the straight steps from the first knot. Points (0,0,0),
// (3,4,0) and (3,4,2) get 0, 5 and 7. A knot that holds no PT adds nothing.
void spl_euclid_pt(SPLINE* s) {
    for (size_t k = 0; k < s->knots.size(); k++) {
        if (k == 0) {
            s->knots[0].param = 0;
            continue;
        }
        auto* a = dynamic_cast<PT*>(s->knots[k - 1].value.Object());
        auto* b = dynamic_cast<PT*>(s->knots[k].value.Object());
        const double d = a && b ? std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) +
                                            (a->z - b->z) * (a->z - b->z))
                                : 0;
        s->knots[k].param = s->knots[k - 1].param + d;
    }
    GroupParams(s);
}

void spl_euclid_xform(SPLINE* s) {
    // The test looks at current.value, which must therefore still hold a TFORM when this is
    // called.
    if (s->current.value.type != KV_OBJ || !dynamic_cast<TFORM*>(s->current.value.Object()))
        k_error("spl_euclid_xform: spline requires XFORMs");
    for (size_t k = 0; k < s->knots.size(); k++) {
        if (k == 0) {
            s->knots[0].param = 0;
            continue;
        }
        auto* a = dynamic_cast<TFORM*>(s->knots[k - 1].value.Object());
        auto* b = dynamic_cast<TFORM*>(s->knots[k].value.Object());
        double d = 0;
        // Only the origins are measured, so a pure rotation adds no length. A move adds none
        // either: its knot gets the same parameter as the one before.
        if (a && b && s->knots[k].kind != SPLINE_MOVETO) {
            const XFORM_DATA &va = a->values, &vb = b->values;
            d = std::sqrt((va.ox - vb.ox) * (va.ox - vb.ox) + (va.oy - vb.oy) * (va.oy - vb.oy) +
                          (va.oz - vb.oz) * (va.oz - vb.oz));
        }
        s->knots[k].param = s->knots[k - 1].param + d;
    }
    GroupParams(s);
}

// ---- the commands ------------------------------------------------------------------------------------------

namespace {

struct KEYWORD {
    const char* name;
    int code;
};
// Keyword codes share one number range with the segment kinds. The codes 5, 6, 8, 9 and 10
// announce a number to follow; the others are the kinds themselves.
const KEYWORD kKnotKeywords[] = {{"moveto", SPLINE_MOVETO}, {"lineto", SPLINE_LINETO},  {"bezier", SPLINE_BEZIER},
                                 {"mspline", SPLINE_MSPLINE}, {"time", 5},              {"increment", 6},
                                 {"tension", 8},            {"bias", 9},                {"continuity", 10},
                                 {"tcb", SPLINE_TCB}};

// Returns 0 for anything that is no keyword, so no entry of the table may use 0. Case is ignored.
// An unknown string goes on to the parser's value check and is refused there.
int KeywordCode(const KVAL* v) {
    if (v->type != KV_STRING)
        return 0;
    const CString text = kval_chars(v);
    for (const KEYWORD& k : kKnotKeywords)
        if (text.CompareNoCase(k.name) == 0)
            return k.code;
    return 0;
}

}  // namespace

// Gathers pointers to the running command's list values. The list is rewound first, so that
// reading begins at its first value.
SPLINE* cmd_spline(int listCount, double time, double increment, double tension, double continuity,
                   double bias, int dynamic) {
    std::vector<const KVAL*> items;
    list_restart();
    for (int i = 0; i < listCount; i++)
        items.push_back(list_next_value());
    return spline_from_values(items, time, increment, tension, continuity, bias, dynamic);
}

// Reads the items from left to right as a small state machine: a keyword changes the state, a
// value makes a knot from it. Settings hold from the next value on and never reach back. The
// finished spline is prepared and put on the reference list.
SPLINE* spline_from_values(const std::vector<const KVAL*>& items, double time, double increment,
                           double tension, double continuity, double bias, int dynamic) {
    KPTR<SPLINE> s = new SPLINE;
    s->dynamic = static_cast<BYTE>(dynamic != 0);
    s->knots.reserve(items.size());
    double t = time;
    int pending = SPLINE_MSPLINE;
    int quantity = 0;      // a keyword waiting for its value
    int bezierLeft = 0;    // values still owed to a Bezier group
    bool afterGroup = false;
    double groupTime = 0;
    for (const KVAL* item : items) {
        // Tested before keywords, so a word right after "time" is reported as a missing number and
        // not taken as a new setting.
        if (quantity) {
            if (!IsNumber(*item))
                SplineError("Numeric spline value required");
            const double q = Number(*item);
            switch (quantity) {
            case 5:
                // Equal times are allowed and give a jump; going back is refused, because
                // evaluation scans the parameters in order. Before the first knot any time will
                // do.
                if (!s->knots.empty() && q < s->knots.back().time)
                    SplineError("Time values must not decrease");
                t = q;
                break;
            case 6:
                if (q < 0)
                    SplineError("Increment must not be negative");
                increment = q;
                break;
            case 8:
                if (q < -1 || q > 1)
                    SplineError("Tension must be in range -1.0 to 1.0");
                tension = q;
                break;
            case 9:
                if (q < -1 || q > 1)
                    SplineError("Bias must be in range -1.0 to 1.0");
                bias = q;
                break;
            case 10:
                if (q < -1 || q > 1)
                    SplineError("Continuity must be in range -1.0 to 1.0");
                continuity = q;
                break;
            }
            quantity = 0;
            continue;
        }
        if (const int code = KeywordCode(item)) {
            if (code == 5 || code == 6 || code == 8 || code == 9 || code == 10) {
                quantity = code;
                continue;
            }
            // Number settings may stand inside a Bezier group, but a new kind may not, as the
            // group would be left short of points.
            if (bezierLeft)
                SplineError("Bezier curves must have four values");
            pending = code;
            afterGroup = false;
            continue;
        }
        if (item->type != KV_INT && item->type != KV_DOUBLE && item->type != KV_OBJ)
            SplineError("Spline value required");
        if (!s->knots.empty()) {
            const KVAL& first = s->knots[0].value;
            if (first.type != KV_OBJ && item->type == KV_OBJ)
                SplineError("Numeric spline value required");
            if (first.type == KV_OBJ) {
                KOBJ* a = first.Object();
                KOBJ* b = item->type == KV_OBJ ? item->Object() : nullptr;
                // The class must be exactly that of the first knot; a derived class is refused
                // too.
                if (!b || !a || b->GetRuntimeClass() != a->GetRuntimeClass())
                    k_command_error(ROUTINE(cmd_spline), "Object of type %s required",
                                    a ? static_cast<LPCSTR>(a->GetClassName()) : "null");
            }
        }
        int kind = pending;
        // After a complete group the pending kind is still control. A further value without a new
        // keyword would be a fifth point, so each group needs its own "bezier".
        if (afterGroup && kind == SPLINE_CONTROL)
            SplineError("Bezier curves must have four values");
        // The first value is the start point whatever keyword precedes it. "bezier" 0 1 2 3 gives
        // a move to 0, a Bezier knot 1 that leaves two values owed, and controls 2 and 3 that
        // bring the debt to 0.
        if (s->knots.empty()) {
            kind = SPLINE_MOVETO;
        } else if (kind == SPLINE_BEZIER) {
            bezierLeft = 2;
            groupTime = t;
        } else if (kind == SPLINE_CONTROL) {
            t = groupTime;
            if (--bezierLeft == 0)
                afterGroup = true;
        }
        KNOT& k = s->knots.emplace_back();
        k.kind = static_cast<BYTE>(kind);
        k.time = k.param = t;
        k.tension = tension;
        k.continuity = continuity;
        k.bias = bias;
        kval_copy(item, &k.value);
        k.value.paramIndex = 0;
        // The first knot is always a move; the kind pending before it carries on to the next.
        if (s->knots.size() > 1 || kind != SPLINE_MOVETO)
            pending = kind == SPLINE_BEZIER ? SPLINE_CONTROL : kind;
        // The clock steps once per group, after its last control. With increment 1 a start at 0 is
        // followed by three knots at 1, and the next value falls at 2.
        if (kind != SPLINE_BEZIER && kind != SPLINE_CONTROL)
            t += increment;
        else if (kind == SPLINE_CONTROL && bezierLeft == 0)
            t += increment;
    }
    // The list may end within a group, which only shows here.
    if (bezierLeft)
        SplineError("Bezier curves must have four values");
    if (s->knots.empty())
        SplineError("Spline value required");
    const KNOT& first = s->knots[0];
    s->current.time = s->current.param = first.time;
    s->current.tension = first.tension;
    s->current.continuity = first.continuity;
    s->current.bias = first.bias;
    // As in MakeSubspline, current needs a quaternion of its own, since evaluation writes into it.
    if (KQUAT* q = Quat(first.value))
        kval_set_object(new KQUAT(q->q), &s->current.value);
    else
        kval_copy(&first.value, &s->current.value);
    {
        // The destructor clears the name even when Prepare throws, so later mismatch errors name
        // splineval again.
        struct Preparing {
            Preparing() { g_preparingFor = ROUTINE(cmd_spline); }
            ~Preparing() { g_preparingFor = nullptr; }
        } preparing;
        s->Prepare();
    }
    SPLINE* raw = s;
    // Listed while s still holds its count, so that the object outlives the KPTR being cleared on
    // the next line.
    KOBJ::AddToReferenceList(raw);
    s = nullptr;
    return raw;
}

// Sets the knot parameters for this call, prepares where needed, evaluates, and then settles where
// a resulting node belongs. The pointer returned leads into the spline itself, so its contents
// last only until the next evaluation.
KVAL* cmd_splineval(SPLINE* s, double time, int normalize, int attach, int geometric) {
    set_spline_evaluation(1);
    try {
        // Starts again from the given times, because an earlier geometric or normalized call has
        // left its own parameters in the knots.
        for (KNOT& k : s->knots)
            k.param = k.time;
        if (geometric) {
            KOBJ* first = s->knots.empty() || s->knots[0].value.type != KV_OBJ ? nullptr : s->knots[0].value.Object();
            if (dynamic_cast<PT*>(first))
                spl_euclid_pt(s);
            else if (dynamic_cast<TFORM*>(first))
                spl_euclid_xform(s);
            else
                EvalError("Scaling based on distance applies to PT or TFORM splines");
        }
        if (normalize && s->Count() > 1) {
            const double a = s->knots.front().param, b = s->knots.back().param;
            // Maps the range to 0..1: times 2, 4, 6 become 0, 0.5, 1. If all times are equal the
            // step is skipped, which avoids a division by zero.
            if (b != a)
                for (KNOT& k : s->knots)
                    k.param = (k.param - a) / (b - a);
        }
        // Follows the parameter changes because subsplines and child splines copy the parameters
        // when they are made. A dynamic spline is rebuilt for each evaluation and released after
        // it, so changes to its knots' objects are picked up.
        if (s->dynamic || (!s->template_action && IsObjectSpline(s)))
            s->Prepare();
        s->current.time = s->current.param = time;
        spline_evaluate(s);
        if (s->dynamic)
            s->Release();
        // A node made by the evaluation joins the current hierarchy, or leaves it without attach.
        if (auto* node = s->current.value.type == KV_OBJ ? dynamic_cast<DNODE*>(s->current.value.Object()) : nullptr) {
            if (attach && !node->GetParent())
                AttachNode(node, nullptr, 0, ROUTINE(cmd_splineval));
            else if (!attach && node->GetParent())
                RemoveNode(node, 1, ROUTINE(cmd_splineval));
        }
    } catch (...) {
        set_spline_evaluation(0);
        throw;
    }
    set_spline_evaluation(0);
    return &s->current.value;
}

namespace {

int cmd_spline_wrapper(KVAL* a, int n) {
    // The list values come first and the fixed arguments after them. An empty list still takes up
    // one slot: n = 3 puts time at a[3], n = 0 puts it at a[1].
    const int at = n > 0 ? n : 1;
    kval_set_object(cmd_spline(n, kval_double(&a[at]), kval_double(&a[at + 1]), kval_double(&a[at + 2]),
                               kval_double(&a[at + 3]), kval_double(&a[at + 4]), kval_int(&a[at + 5])),
                    &a[0]);
    return 0;
}

int cmd_splineval_wrapper(KVAL* a, int) {
    auto* s = dynamic_cast<SPLINE*>(a[0].Object());
    if (!s)
        k_param_error(ROUTINE(cmd_splineval), 0, "Spline required");
    // The result replaces a[0], the slot that held the spline, while cmd_splineval's pointer leads
    // into that spline. Holding it and copying the value out first keeps both valid until the slot
    // is written.
    KPTR<SPLINE> hold = s;
    KVAL result;
    kval_copy(cmd_splineval(s, kval_double(&a[1]), kval_int(&a[2]), kval_int(&a[3]), kval_int(&a[4])), &result);
    kval_copy(&result, &a[0]);
    return 0;
}

// The all-null entry marks the end of the table.
const K_BINDING kSplineBindings[] = {{"spline", cmd_spline_wrapper, ROUTINE(cmd_spline), nullptr},
                                     {"splineval", cmd_splineval_wrapper, ROUTINE(cmd_splineval), nullptr},
                                     {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_spline_commands() { k_plug_commands(kSplineBindings); }
